// The list grids driven with real input events (clicks on cells, typing, Enter,
// Escape, Tab, arrows, the bar buttons, the keyword box) in 会计科目, 客户信息,
// 地区分类 and 新票据登记. Every step is compared with a plain list of the rows
// that does the same: the rows shown, the current record and column, an open
// cell editor and its text, the dataset's current record, and after 保存 the
// table. The clerk's reported sequences come first, then generated ones.
#include "core/BaseToolFrm.h"
#include "core/TreeGridDoubleFrm.h"
#include "core/TreeGridFrm.h"
#include "dataset/clientdataset.h"
#include "support/keyword.h"
#include "support/testfixture.h"
#include "system/windowfactory.h"
#include "ui/datagrid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// ---------------------------------------------------------------------------
// The plain list: records with their values, the rows shown (filtered and
// ordered as the window orders them), the current record and column, the
// clerk's pending edit and an open editor.

struct PlainRecord
{
    int id = 0;
    QHash<QString, QString> values;
};

struct PlainList
{
    QString key;               // the key column (order and identity in the table)
    QStringList columns;       // fields shown, left to right
    QStringList editable;      // fields the grid edits
    QStringList searched;      // fields the keyword is looked for in
    QList<PlainRecord> records;
    QList<int> shown;          // ids of the rows shown, top to bottom
    int current = -1;          // id of the current record
    QString column;            // field of the current cell
    std::optional<QHash<QString, QString>> pending; // edited values of the current record, not yet posted
    bool editor = false;
    QString editorText;
    bool editorSelected = false; // the editor's text is selected: a key replaces it
    QString keyword;
    std::function<bool(const PlainRecord &)> scope; // rows the window shows at all (a tree node)
    int nextId = 1;

    PlainRecord *record(int id)
    {
        for (PlainRecord &r : records)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    QString value(int id, const QString &field)
    {
        if (pending && id == current)
            return pending->value(field);
        PlainRecord *r = record(id);
        return r ? r->values.value(field) : QString();
    }
    int row() const { return int(shown.indexOf(current)); }
    int columnIndex() const { return int(columns.indexOf(column)); }
    bool isEditable(const QString &f) const { return editable.contains(f); }

    bool accepts(const PlainRecord &r) const
    {
        if (scope && !scope(r))
            return false;
        if (keyword.isEmpty())
            return true;
        for (const QString &f : searched)
            if (r.values.value(f).contains(keyword))
                return true;
        return false;
    }

    // The rows are read again from the records; the kept record stays current,
    // else its nearest neighbour that stays (after it first), else the same place.
    void rebuild(int keep)
    {
        const QList<int> before = shown;
        QList<const PlainRecord *> rows;
        for (const PlainRecord &r : records)
            if (accepts(r))
                rows << &r;
        std::stable_sort(rows.begin(), rows.end(), [this](const PlainRecord *a, const PlainRecord *b) {
            return a->values.value(key) < b->values.value(key);
        });
        shown.clear();
        for (const PlainRecord *r : rows)
            shown << r->id;
        const int oldRow = int(before.indexOf(keep));
        if (shown.contains(keep)) {
            current = keep;
            return;
        }
        if (oldRow >= 0)
            for (int d = 1; d < before.size(); ++d) {
                if (oldRow + d < before.size() && shown.contains(before.at(oldRow + d))) {
                    current = before.at(oldRow + d);
                    return;
                }
                if (oldRow - d >= 0 && shown.contains(before.at(oldRow - d))) {
                    current = before.at(oldRow - d);
                    return;
                }
            }
        current = shown.isEmpty() ? -1 : shown.at(std::clamp(oldRow, 0, int(shown.size()) - 1));
    }

    void commitEditor()
    {
        if (!editor)
            return;
        editor = false;
        if (!pending)
            pending = record(current)->values;
        (*pending)[column] = editorText;
    }
    void post()
    {
        if (!pending)
            return;
        record(current)->values = *pending;
        pending.reset();
        rebuild(current);
    }
    void postEdits()
    {
        commitEditor();
        post();
    }
    int add(const QHash<QString, QString> &values)
    {
        PlainRecord r;
        r.id = nextId++;
        r.values = values;
        records << r;
        return r.id;
    }
    void removeCurrent()
    {
        editor = false;
        pending.reset();
        const int at = row();
        records.removeIf([this](const PlainRecord &r) { return r.id == current; });
        shown.removeAt(at);
        current = shown.isEmpty() ? -1 : shown.at(std::min(at, int(shown.size()) - 1));
    }

    // The clerk's actions, as the grid answers them.
    void click(int row, const QString &field)
    {
        const int target = shown.at(row);
        commitEditor();
        if (target != current)
            post();
        current = target;
        column = field;
    }
    void arrow(int step)
    {
        const int r = row();
        const int to = std::clamp(r + step, 0, int(shown.size()) - 1);
        if (to == r)
            return;
        click(to, column);
    }
    void typeChar(const QString &ch)
    {
        if (editor) {
            editorText = editorSelected ? ch : editorText + ch;
            editorSelected = false;
            return;
        }
        if (current < 0 || !isEditable(column))
            return;
        editor = true;
        editorText = ch;
        editorSelected = false;
    }
    void type(const QString &text)
    {
        for (const QChar &c : text)
            typeChar(QString(c));
    }
    void enter() { commitEditor(); }
    void escape() { editor = false; }
    void tab()
    {
        const bool wasEditing = editor;
        commitEditor();
        column = columns.at(columnIndex() + 1);
        if (wasEditing && isEditable(column)) {
            editor = true;
            editorText = value(current, column);
            editorSelected = true;
        }
    }
};

// ---------------------------------------------------------------------------
// The window and its grid, driven through real events.

struct Driven
{
    TfrmBaseTool *window = nullptr;
    DataGrid *grid = nullptr;
    QTableView *view = nullptr;
    ClientDataSet *dataSet = nullptr;

    QModelIndex index(int row, const QString &field) const
    {
        return view->model()->index(row, grid->columnForField(field));
    }
    void clickCell(int row, const QString &field) const
    {
        const QModelIndex ix = index(row, field);
        view->scrollTo(ix);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(ix).center());
        settle();
    }
    QWidget *keyTarget() const
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f : view;
    }
    void key(Qt::Key k) const
    {
        QTest::keyClick(keyTarget(), k);
        settle();
    }
    void type(const QString &text) const
    {
        for (const QChar &c : text)
            typeChar(keyTarget(), c);
        settle();
    }
    // A key as the keyboard sends it, also a character that has no key of its own.
    static void typeChar(QWidget *target, QChar c)
    {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
            return;
        }
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QWidget *button(const char *name) const
    {
        window->UpdateControls(); // as the main window's idle pass does
        auto *action = window->findChild<QAction *>(QString::fromLatin1(name));
        return action ? window->BarManager->widgetForAction(action) : nullptr;
    }
    bool canPress(const char *name) const
    {
        QWidget *b = button(name);
        return b && b->isVisible() && b->isEnabled();
    }
    // Clicks a bar button as the clerk does, after the idle pass enabled it.
    void press(const char *name) const
    {
        QWidget *button = this->button(name);
        QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        window->UpdateControls();
    }
    QLineEdit *editor() const
    {
        const QModelIndex cur = view->currentIndex();
        return cur.isValid() ? qobject_cast<QLineEdit *>(view->indexWidget(cur)) : nullptr;
    }
    bool focusInGrid() const
    {
        QWidget *f = QApplication::focusWidget();
        return f == view || view->isAncestorOf(f);
    }
};

QString cellText(const Driven &d, int row, const QString &field)
{
    return d.index(row, field).data(Qt::EditRole).toString();
}

// Compares the grid with the plain list; the text says what differs.
QString difference(const Driven &d, PlainList &p)
{
    const int rows = d.view->model()->rowCount();
    if (rows != p.shown.size())
        return QStringLiteral("rows shown: %1, expected %2").arg(rows).arg(p.shown.size());
    for (int r = 0; r < rows; ++r)
        for (const QString &f : p.columns) {
            const QString got = cellText(d, r, f);
            const QString want = p.value(p.shown.at(r), f);
            if (got != want)
                return QStringLiteral("row %1 %2: \"%3\", expected \"%4\"").arg(r).arg(f, got, want);
        }
    const QModelIndex cur = d.view->currentIndex();
    if (p.current < 0)
        return cur.isValid() && rows > 0 ? QStringLiteral("a current cell in an empty list") : QString();
    if (!cur.isValid())
        return QStringLiteral("no current cell, expected row %1 %2").arg(p.row()).arg(p.column);
    const QString curField = d.grid->columnFieldName(cur.column());
    if (cur.row() != p.row() || curField != p.column)
        return QStringLiteral("current cell row %1 %2, expected row %3 %4")
            .arg(cur.row())
            .arg(curField)
            .arg(p.row())
            .arg(p.column);
    if (d.dataSet->recNo() != cur.row())
        return QStringLiteral("dataset on row %1, grid highlights row %2").arg(d.dataSet->recNo()).arg(cur.row());
    const QModelIndexList selected = d.view->selectionModel()->selectedRows();
    if (selected.size() != 1 || selected.first().row() != cur.row())
        return QStringLiteral("the highlighted row is not the current row");
    QLineEdit *e = d.editor();
    if (bool(e) != p.editor)
        return p.editor ? QStringLiteral("no editor open, expected one with \"%1\"").arg(p.editorText)
                        : QStringLiteral("an editor open with \"%1\"").arg(e->text());
    if (e && e->text() != p.editorText)
        return QStringLiteral("editor holds \"%1\", expected \"%2\"").arg(e->text(), p.editorText);
    return {};
}

#define COMPARE_PLAIN(d, p, step)                                                                                    \
    do {                                                                                                             \
        const QString diff_ = difference(d, p);                                                                      \
        if (!diff_.isEmpty())                                                                                        \
            QFAIL(qPrintable(QStringLiteral("after %1: %2").arg(step, diff_)));                                     \
    } while (0)

} // namespace

class TestGridLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    std::unique_ptr<MdiFrame> m_frame;

    Driven open(const QString &className, const QString &gridName)
    {
        Driven d;
        QWidget *w = WindowFactory::construct(className, &m_frame->window);
        d.window = qobject_cast<TfrmBaseTool *>(w);
        if (!d.window)
            return d;
        d.window->Create(className);
        settle();
        m_frame->window.activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&m_frame->window);
        d.grid = d.window->findChild<DataGrid *>(gridName);
        d.view = d.grid ? d.grid->view() : nullptr;
        d.dataSet = d.grid ? d.grid->dataSet() : nullptr;
        if (d.view) {
            d.view->setFocus();
            settle();
        }
        return d;
    }

    // The plain list of a table as the database holds it.
    PlainList plainOf(const QString &sql, const QStringList &fields, const QString &key)
    {
        PlainList p;
        p.key = key;
        for (const QVariantList &r : m_folder->rows(sql)) {
            QHash<QString, QString> v;
            for (int i = 0; i < fields.size(); ++i)
                v.insert(fields.at(i), r.value(i).isNull() ? QString() : r.value(i).toString());
            p.add(v);
        }
        return p;
    }

    QStringList table(const QString &sql) const
    {
        QStringList out;
        for (const QVariantList &r : m_folder->rows(sql)) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << (v.isNull() ? QString() : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QStringList plainTable(PlainList &p, const QStringList &fields)
    {
        QList<PlainRecord> sorted = p.records;
        std::sort(sorted.begin(), sorted.end(), [&p](const PlainRecord &a, const PlainRecord &b) {
            return a.values.value(p.key) < b.values.value(p.key);
        });
        QStringList out;
        for (const PlainRecord &r : sorted) {
            QStringList cells;
            for (const QString &f : fields)
                cells << r.values.value(f);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    void typeKeyword(const Driven &d, const char *box, const QString &text)
    {
        auto *edit = d.window->findChild<QLineEdit *>(QString::fromLatin1(box));
        QVERIFY(edit);
        auto *filter = d.window->findChild<KeywordFilter *>();
        QVERIFY(filter);
        QTimer *timer = filter->timer();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar &c : text)
            Driven::typeChar(edit, c);
        runOutKeywordDelay(filter); // a filter still waiting fires now
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 3000);
        settle();
    }

    PlainList subjects()
    {
        PlainList p = plainOf(QStringLiteral("select SID, KMName, KMZJM, Remark, KHTypeID from KM order by SID"),
                              {"SID", "KMName", "KMZJM", "Remark", "KHTypeID"}, QStringLiteral("SID"));
        p.columns = QStringList{"SID", "KMName", "KMZJM", "Remark"};
        p.editable = p.columns;
        p.searched = QStringList{"SID", "KMName", "KMZJM", "Remark", "KHTypeID"};
        p.rebuild(-1);
        p.current = p.shown.value(0, -1);
        p.column = QStringLiteral("SID");
        return p;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        m_frame = std::make_unique<MdiFrame>(QSize(1100, 650));
    }

    void cleanup()
    {
        m_frame.reset();
        settle();
        m_boxes.reset();
        m_folder.reset();
    }

    // 会计科目: edit 备注 of 000002, Enter, click 000003, 删除, 保存: 000003 goes.
    void subjectsDeleteTheClickedRow()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        d.clickCell(1, QStringLiteral("Remark"));
        d.type(QStringLiteral("x"));
        d.key(Qt::Key_Return);
        d.clickCell(2, QStringLiteral("Remark"));
        QCOMPARE(d.view->currentIndex().row(), 2);
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000003"));
        d.press("bbtnDelete");
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select SID, KMName, Remark from KM order by SID")),
                 (QStringList{"000001|银行存款|样例数据", "000002|应付账款|x"}));
    }

    // The arrow keys after a post move from the row shown, not from row 1.
    void subjectsArrowKeysFollowTheHighlight()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        d.clickCell(1, QStringLiteral("Remark"));
        d.type(QStringLiteral("y"));
        d.key(Qt::Key_Return);
        d.key(Qt::Key_Down);
        QCOMPARE(d.view->currentIndex().row(), 2);
        QCOMPARE(d.grid->columnFieldName(d.view->currentIndex().column()), QStringLiteral("Remark"));
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000003"));
        d.key(Qt::Key_Up);
        d.key(Qt::Key_Up);
        QCOMPARE(d.view->currentIndex().row(), 0);
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000001"));
        QCOMPARE(cellText(d, 1, QStringLiteral("Remark")), QStringLiteral("y"));
    }

    // Typing after 保存 goes into the cell the clerk was in, not into 编号.
    void subjectsTypingAfterSaveStaysInTheColumn()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        d.clickCell(1, QStringLiteral("Remark"));
        d.type(QStringLiteral("p"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QVERIFY(d.focusInGrid());
        d.type(QStringLiteral("q"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select SID, KMName, Remark from KM order by SID")),
                 (QStringList{"000001|银行存款|样例数据", "000002|应付账款|q", "000003|库存现金|样例数据"}));
    }

    // Down on the last row keeps the cursor there; typing goes into 000003's 备注.
    void subjectsDownOnTheLastRowKeepsTheCell()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        d.clickCell(0, QStringLiteral("Remark"));
        d.type(QStringLiteral("p"));
        d.clickCell(2, QStringLiteral("Remark"));
        d.key(Qt::Key_Down);
        d.type(QStringLiteral("q"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select SID, KMName, Remark from KM order by SID")),
                 (QStringList{"000001|银行存款|p", "000002|应付账款|样例数据", "000003|库存现金|q"}));
    }

    // A row that leaves the filtered list when posted: the clicked record is
    // deleted, found by its identity, not by its row number.
    void subjectsFilteredListDeletesTheClickedRecord()
    {
        m_folder->exec(QStringLiteral("INSERT INTO KM (SID, KMName, KMZJM, Remark, KHTypeID) VALUES "
                                      "('000004', '其他应收款', 'QTYSK', '样例数据', '')"));
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        typeKeyword(d, "edtFilter", QStringLiteral("样例"));
        QCOMPARE(d.view->model()->rowCount(), 4);
        d.clickCell(0, QStringLiteral("Remark"));
        d.type(QStringLiteral("z"));
        d.key(Qt::Key_Return);
        // 000001 no longer matches and leaves the list when the click posts it.
        d.clickCell(2, QStringLiteral("Remark"));
        QCOMPARE(d.view->model()->rowCount(), 3);
        QCOMPARE(d.view->currentIndex().row(), 1);
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000003"));
        d.press("bbtnDelete");
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select SID, Remark from KM order by SID")),
                 (QStringList{"000001|z", "000002|样例数据", "000004|样例数据"}));
    }

    // A bar button clicked with an editor open leaves the keyboard in the grid.
    void subjectsFocusStaysInTheGrid()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        d.clickCell(1, QStringLiteral("KMZJM"));
        d.type(QStringLiteral("ab"));
        QVERIFY(d.editor());
        d.press("bbtnSave");
        QVERIFY(!d.editor());
        QVERIFY(d.focusInGrid());
        d.key(Qt::Key_Down);
        QCOMPARE(d.view->currentIndex().row(), 2);
        d.type(QStringLiteral("c"));
        d.key(Qt::Key_Return);
        QCOMPARE(cellText(d, 2, QStringLiteral("KMZJM")), QStringLiteral("c"));
        d.clickCell(0, QStringLiteral("KMZJM"));
        d.type(QStringLiteral("d"));
        d.press("bbtnAdd");
        QVERIFY(d.focusInGrid());
        d.press("bbtnDelete");
        QVERIFY(d.focusInGrid());
        QCOMPARE(cellText(d, 0, QStringLiteral("KMZJM")), QStringLiteral("d"));
    }

    // 客户信息: the same clicks delete the clicked customer, not the first one.
    void customersDeleteTheClickedRow()
    {
        m_folder->exec(QStringLiteral(
            "INSERT INTO SPDanWei (CustomID, KHTypeID, CustomName, BankName, BankAcc, Remark) VALUES "
            "('000003', '', '示例贸易有限公司', '工商银行', '1001', '样例数据')"));
        Driven d = open(QStringLiteral("TfrmCustomer"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        d.clickCell(1, QStringLiteral("Remark"));
        d.type(QStringLiteral("x"));
        d.key(Qt::Key_Return);
        d.clickCell(2, QStringLiteral("Remark"));
        d.press("bbtnDelete");
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select CustomID, Remark from SPDanWei order by CustomID")),
                 (QStringList{"000001|样例数据", "000002|x"}));
    }

    // 地区分类: editing a row and clicking another, 删除 and 保存 remove the
    // clicked region; typing in another row's 名称 after an edit is kept.
    void regionsDeleteTheClickedRowAndKeepTyping()
    {
        m_folder->exec(QStringLiteral(
            "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum, IsSysDefine) VALUES "
            "('004', '天津市', '0', 1, '0'), ('005', '重庆市', '0', 1, '0')"));
        Driven d = open(QStringLiteral("TfrmDiQuType"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        QCOMPARE(d.view->model()->rowCount(), 5);
        d.clickCell(0, QStringLiteral("Remark"));
        d.type(QStringLiteral("r"));
        d.key(Qt::Key_Return);
        d.clickCell(3, QStringLiteral("DQTypeName"));
        d.type(QStringLiteral("津"));
        d.key(Qt::Key_Return);
        d.clickCell(4, QStringLiteral("DQTypeName"));
        d.press("bbtnDelete");
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select DQTypeID, DQTypeName, Remark from DQType where ParentID = '0' "
                                      "order by DQTypeID")),
                 (QStringList{"001|北京市|r", "002|上海市|", "003|广东省|", "004|津|"}));
        // After the save and its reload the grid is on the neighbour of the
        // deleted region, in the column the clerk was in.
        QCOMPARE(d.view->currentIndex().row(), 3);
        QCOMPARE(d.grid->columnFieldName(d.view->currentIndex().column()), QStringLiteral("DQTypeName"));
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("DQTypeID"))->asString(), QStringLiteral("004"));
        d.type(QStringLiteral("T"));
        d.key(Qt::Key_Return);
        QCOMPARE(cellText(d, 3, QStringLiteral("DQTypeName")), QStringLiteral("T"));
    }

    // 新票据登记: 删行 removes the highlighted row, also after a filter and arrows.
    void registerDeletesTheHighlightedRow()
    {
        m_folder->exec(QStringLiteral(
            "INSERT INTO NewPiaoJu (SID, PJTypeID, PJTypeName, BankName, BankAcc, PJSID, State) VALUES "
            "('000001', '001', '支票', '甲行', '11', '0001', '0'), ('000002', '001', '支票', '乙行', '22', '0002', '0'),"
            "('000003', '001', '支票', '甲行', '11', '0003', '0'), ('000004', '001', '支票', '乙行', '22', '0004', '0')"));
        Driven d = open(QStringLiteral("TfrmNewPiaoJu"), QStringLiteral("dbgData"));
        QVERIFY(d.grid);
        QCOMPARE(d.view->model()->rowCount(), 4);
        d.clickCell(2, QStringLiteral("PJSID"));
        d.key(Qt::Key_Up);
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("PJSID"))->asString(), QStringLiteral("0002"));
        d.press("bbtnDelDetail");
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("PJSID"))->asString(), QStringLiteral("0003"));
        QCOMPARE(d.view->currentIndex().row(), 1);
        typeKeyword(d, "edtPosition", QStringLiteral("甲"));
        QCOMPARE(d.view->model()->rowCount(), 2);
        QCOMPARE(d.view->currentIndex().row(), 1);
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("PJSID"))->asString(), QStringLiteral("0003"));
        d.clickCell(0, QStringLiteral("BankName"));
        d.press("bbtnDelDetail");
        d.press("bbtnSave");
        QCOMPARE(table(QStringLiteral("select SID, PJSID from NewPiaoJu order by SID")),
                 (QStringList{"000003|0003", "000004|0004"}));
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("PJSID"))->asString(), QStringLiteral("0003"));
    }

    // A text too long for its column names the column as the grid shows it and
    // the limit; nothing is saved, the edits stay and the cell is shown.
    void tooLongTextNamesTheColumn_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("table");
        QTest::newRow("region name, 41 Chinese characters")
            << "TfrmDiQuType" << "DQTypeName" << 1 << QString(41, u'区')
            << "名称 最多 40 个字符"
            << "select DQTypeName from DQType where ParentID = '0' order by DQTypeID";
        QTest::newRow("subject short name, 51 letters")
            << "TfrmKM" << "KMZJM" << 2 << QString(51, u'z') << "简称 最多 50 个字符"
            << "select KMZJM from KM order by SID";
    }

    void tooLongTextNamesTheColumn()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, table);
        Driven d = open(className, QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        const QStringList before = this->table(table);
        d.clickCell(row, field);
        d.type(text);
        d.key(Qt::Key_Return);
        d.clickCell(0, field);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(this->table(table), before);
        // The edit is kept and the cell that is too long is the current one.
        QCOMPARE(cellText(d, row, field), text);
        QCOMPARE(d.view->currentIndex().row(), row);
        QCOMPARE(d.grid->columnFieldName(d.view->currentIndex().column()), field);
        // One character less fits.
        m_boxes->clear();
        d.type(text.left(text.size() - 1));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QVERIFY(this->table(table).contains(text.left(text.size() - 1)));
    }

    // 新增 with a keyword in the box: the box is emptied and every record shows,
    // the new record is current in 名称 and what is typed goes into it, also
    // after the keyword box's delay has passed; the record shown before keeps
    // its name.
    void addUnderAKeywordTypesIntoTheNewRecord_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("tableSql");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("客户信息") << "TfrmCustomer" << "7546" << "CustomName"
                              << "select CustomID, CustomName from SPDanWei order by CustomID"
                              << QStringList{"000001|示例材料供应有限公司", "000002|示例科技服务有限公司",
                                             "000003|NEWCUST"};
        QTest::newRow("本单位信息") << "TfrmCPDanWei" << "海淀" << "CustomName"
                               << "select CustomID, CustomName from CPDanWei order by CustomID"
                               << QStringList{"000001|示例贸易有限公司", "000002|NEWCUST"};
        QTest::newRow("会计科目") << "TfrmKM" << "应付" << "KMName" << "select SID, KMName from KM order by SID"
                              << QStringList{"000001|银行存款", "000002|应付账款", "000003|库存现金",
                                             "000004|NEWCUST"};
    }

    void addUnderAKeywordTypesIntoTheNewRecord()
    {
        QFETCH(QString, className);
        QFETCH(QString, keyword);
        QFETCH(QString, nameField);
        QFETCH(QString, tableSql);
        QFETCH(QStringList, stored);
        Driven d = open(className, QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        typeKeyword(d, "edtFilter", keyword);
        QCOMPARE(d.view->model()->rowCount(), 1);
        d.clickCell(0, nameField);
        d.press("bbtnAdd");
        QCOMPARE(d.window->findChild<QLineEdit *>(QStringLiteral("edtFilter"))->text(), QString());
        QCOMPARE(d.view->model()->rowCount(), stored.size());
        const QModelIndex cur = d.view->currentIndex();
        QCOMPARE(cur.row(), stored.size() - 1);
        QCOMPARE(d.grid->columnFieldName(cur.column()), nameField);
        QVERIFY(d.focusInGrid());
        d.type(QStringLiteral("NEW"));
        runOutKeywordDelay(d.window); // the keyword box's delay passes
        d.type(QStringLiteral("CUST"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(tableSql), stored);
        QCOMPARE(d.view->model()->rowCount(), stored.size());
    }

    // A keyword typed and, before its delay is over, a click in the list and
    // typing: the list is filtered when the box loses the focus, before the
    // click is handled. The click landed where another record now stands: it
    // selects and edits nothing, and no record takes the typing. The next
    // click, on the list as it stays, goes to the record in sight.
    void keywordThenTypingAtOnceStaysInOneRecord()
    {
        Driven d = open(QStringLiteral("TfrmCustomer"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        auto *edit = d.window->findChild<QLineEdit *>(QStringLiteral("edtFilter"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("7546"));
        d.clickCell(0, QStringLiteral("CustomName"));
        QCOMPARE(d.view->model()->rowCount(), 1);
        d.type(QStringLiteral("NEW"));
        d.key(Qt::Key_Return);
        QCOMPARE(cellText(d, 0, QStringLiteral("CustomName")), QStringLiteral("示例科技服务有限公司"));
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        d.clickCell(0, QStringLiteral("CustomName"));
        d.type(QStringLiteral("NEW"));
        runOutKeywordDelay(d.window); // the keyword box's delay passes
        d.type(QStringLiteral("CUST"));
        d.key(Qt::Key_Return);
        QCOMPARE(cellText(d, 0, QStringLiteral("CustomName")), QStringLiteral("NEWCUST"));
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select CustomID, CustomName from SPDanWei order by CustomID")),
                 (QStringList{"000001|示例材料供应有限公司", "000002|NEWCUST"}));
    }

    // 会计科目: a 编号 typed that is no code, empty, or another subject's is
    // refused naming the row and the column; the cell is made current, the
    // edit stays, nothing is saved. The reported sequence: 删除, 保存, the
    // cursor on the neighbour's 编号, "zz", Enter, 保存.
    void subjectCodeIsACode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");   // the row typed in
        QTest::addColumn<int>("shown"); // the row the record stands in then, ordered by 编号
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "zz" << 1 << 2 << "第 3 行“应付账款”：编号 只能由数字组成，不能保存！";
        QTest::newRow("digits and a letter") << "00002a" << 1 << 2
                                             << "第 3 行“应付账款”：编号 只能由数字组成，不能保存！";
        QTest::newRow("19 digits") << "1234567890123456789" << 1 << 2
                                   << "第 3 行“应付账款”：编号 有 19 位，最多 6 位，不能保存！";
        QTest::newRow("blank") << " " << 2 << 0 << "第 1 行“库存现金”：编号 不能为空，不能保存！";
        QTest::newRow("another subject's") << "000001" << 2 << 1
                                           << "第 2 行“库存现金”：编号“000001”已被“银行存款”使用，不能保存！";
    }

    void subjectCodeIsACode()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(int, shown);
        QFETCH(QString, message);
        const QString sql = QStringLiteral("select SID, KMName from KM order by SID");
        const QStringList before = table(sql);
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        d.clickCell(row, QStringLiteral("SID"));
        d.type(typed);
        d.key(Qt::Key_Return);
        d.clickCell(0, QStringLiteral("KMName"));
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(table(sql), before);
        QCOMPARE(d.view->currentIndex().row(), shown);
        QCOMPARE(d.grid->columnFieldName(d.view->currentIndex().column()), QStringLiteral("SID"));
        QCOMPARE(cellText(d, shown, QStringLiteral("SID")), typed);
        // What the clerk types next goes into that cell; a code of digits saves.
        m_boxes->clear();
        QVERIFY(d.focusInGrid());
        d.type(QStringLiteral("000009"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(QStringLiteral("select SID from KM where KMName = '%1'")
                           .arg(row == 1 ? QStringLiteral("应付账款") : QStringLiteral("库存现金"))),
                 QStringList{"000009"});
        // 新增 follows it.
        d.press("bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000010"));
    }

    // A 编号 another clerk stored after the window was read is refused naming
    // the code, the row and the subject stored under it; nothing is saved.
    void subjectCodeStoredByAnotherClerk()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        m_folder->exec("INSERT INTO KM (SID, KMName, KHTypeID) VALUES ('000009', '其他应收款', '')");
        d.clickCell(1, QStringLiteral("SID"));
        d.type(QStringLiteral("000009"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("第 3 行“应付账款”：编号“000009”已被其他用户保存的“其他应收款”使用，不能保存！")});
        QCOMPARE(table(QStringLiteral("select SID, KMName from KM order by SID")),
                 (QStringList{"000001|银行存款", "000002|应付账款", "000003|库存现金", "000009|其他应收款"}));
    }

    void subjectCodeAfterDeleteAndSave()
    {
        Driven d = open(QStringLiteral("TfrmKM"), QStringLiteral("dbgDataParent"));
        QVERIFY(d.grid);
        d.clickCell(1, QStringLiteral("SID"));
        d.press("bbtnDelete");
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // The cursor sits in 编号 of the neighbour.
        QCOMPARE(d.grid->columnFieldName(d.view->currentIndex().column()), QStringLiteral("SID"));
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000003"));
        d.type(QStringLiteral("zz"));
        d.key(Qt::Key_Return);
        d.press("bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("第 2 行“库存现金”：编号 只能由数字组成，不能保存！")});
        QCOMPARE(table(QStringLiteral("select SID, KMName from KM order by SID")),
                 (QStringList{"000001|银行存款", "000003|库存现金"}));
        // 新增 proposes the next number, with no English box.
        m_boxes->clear();
        d.press("bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(d.dataSet->fieldByName(QStringLiteral("SID"))->asString(), QStringLiteral("000004"));
    }

    // ---- generated sequences ------------------------------------------------

    void generatedSequences_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<quint32>("seed");
        for (const char *w : {"会计科目", "客户信息", "新票据登记"})
            for (quint32 s = 1; s <= (qstrcmp(w, "会计科目") == 0 ? 60u : 40u); ++s)
                QTest::addRow("%s %u", w, s) << QString::fromUtf8(w) << s;
    }

    // Random clicks, typing, Enter, Escape, Tab, arrows, 新增, 删除/删行, 保存
    // and keywords, each step compared with the plain list.
    void generatedSequences()
    {
        QFETCH(QString, window);
        QFETCH(quint32, seed);
        QRandomGenerator rnd(seed);
        PlainList p;
        QString className, gridName = QStringLiteral("dbgDataParent"), tableSql, addColumn;
        QStringList tableFields;
        const char *keywordBox = "edtFilter";
        const char *deleteButton = "bbtnDelete";
        QStringList keywords{"a", "b"};
        bool canAdd = true, saveReloads = false;
        if (window == QStringLiteral("会计科目")) {
            m_folder->exec(QStringLiteral("INSERT INTO KM (SID, KMName, KMZJM, Remark, KHTypeID) VALUES "
                                          "('000004', '其他应收款', 'QTYSK', 'b', ''), ('000005', '短期借款', 'DQJK', 'ab', '')"));
            className = QStringLiteral("TfrmKM");
            p = subjects();
            tableFields = QStringList{"SID", "KMName", "KMZJM", "Remark"};
            addColumn = QStringLiteral("KMName");
        } else if (window == QStringLiteral("客户信息")) {
            m_folder->exec(QStringLiteral(
                "INSERT INTO SPDanWei (CustomID, KHTypeID, CustomName, BankName, BankAcc, Remark, Tel) VALUES "
                "('000003', '', '示例贸易有限公司', '工商银行', '1001', 'b', 'ab'), ('000004', '', '示例运输公司', "
                "'农业银行', '2002', NULL, NULL)"));
            className = QStringLiteral("TfrmCustomer");
            QStringList all;
            for (const QVariantList &r : m_folder->rows(QStringLiteral("PRAGMA table_info(SPDanWei)")))
                all << r.value(1).toString();
            p = plainOf(QStringLiteral("select %1 from SPDanWei order by CustomID").arg(all.join(u',')), all,
                        QStringLiteral("CustomID"));
            p.columns = QStringList{"CustomID", "CustomName", "ZongBankName", "BankName", "BankAcc",
                                    "SPSheng",  "SPShi",      "BankHangHao",  "Remark"};
            p.editable = p.columns.mid(1);
            p.searched = all;
            p.searched.removeAll(QStringLiteral("ZFPassword")); // a secret is never searched
            tableFields = p.columns + QStringList{"Tel"};
            addColumn = QStringLiteral("CustomName");
        } else {
            m_folder->exec(QStringLiteral(
                "INSERT INTO NewPiaoJu (SID, PJTypeID, PJTypeName, BankName, BankAcc, PJSID, State) VALUES "
                "('000001', '001', '支票', '甲行', '11', '0001', '0'), ('000002', '001', '支票', '乙行', '22', '0002', '0'),"
                "('000003', '001', '支票', '甲行', '11', '0003', '0'), ('000004', '001', '支票', '乙行', '22', '0004', '0'),"
                "('000005', '001', '支票', '甲行', '33', '0005', '0'), ('000006', '001', '支票', '乙行', '33', '0006', '0')"));
            className = QStringLiteral("TfrmNewPiaoJu");
            gridName = QStringLiteral("dbgData");
            p = plainOf(QStringLiteral("select SID, PJTypeID, BankName, BankAcc, PJSID, State from NewPiaoJu order by SID"),
                        {"SID", "PJTypeID", "BankName", "BankAcc", "PJSID", "State"}, QStringLiteral("SID"));
            p.columns = QStringList{"SID", "PJTypeID", "BankName", "BankAcc", "PJSID"};
            p.searched = p.columns;
            tableFields = QStringList{"SID", "BankName", "PJSID"};
            keywordBox = "edtPosition";
            deleteButton = "bbtnDelDetail";
            keywords = QStringList{"甲", "乙"};
            canAdd = false;
            saveReloads = true;
        }
        if (p.current < 0) {
            p.rebuild(-1);
            p.current = p.shown.value(0, -1);
        }
        p.column = p.columns.first();
        tableSql = QStringLiteral("select %1 from %2 order by %3")
                       .arg(tableFields.join(u','),
                            className == QLatin1String("TfrmKM")         ? QStringLiteral("KM")
                            : className == QLatin1String("TfrmCustomer") ? QStringLiteral("SPDanWei")
                                                                         : QStringLiteral("NewPiaoJu"),
                            p.key);
        Driven d = open(className, gridName);
        QVERIFY(d.grid);
        d.window->findChild<KeywordFilter *>()->timer()->setInterval(0);
        d.clickCell(0, p.column);
        COMPARE_PLAIN(d, p, QStringLiteral("opening"));
        int keys = 0;
        const QStringList texts{"a", "b", "ab", "ba"};
        QStringList log;
        for (int step = 0; step < 30; ++step) {
            const int op = rnd.bounded(12);
            QString what;
            if (p.shown.isEmpty() && op != 8 && op != 10)
                continue;
            if (op == 8 && !canAdd)
                continue;
            switch (op) {
            case 0:
            case 1: { // click a cell (not the one an editor is open on)
                const int r = rnd.bounded(int(p.shown.size()));
                const QString f = p.columns.at(rnd.bounded(int(p.columns.size())));
                if (p.editor && r == p.row() && f == p.column)
                    continue;
                what = QStringLiteral("click row %1 %2").arg(r).arg(f);
                d.clickCell(r, f);
                p.click(r, f);
                break;
            }
            case 2:
            case 3: { // type: a new code of full width in 编号 (below the codes 新增 gives), letters elsewhere
                const bool code = p.column == p.key;
                const QString t = code ? QString::number(799999 - keys++) : texts.at(rnd.bounded(4));
                if (code && p.editor)
                    continue;
                what = QStringLiteral("type %1").arg(t);
                d.type(t);
                p.type(t);
                break;
            }
            case 4:
                what = QStringLiteral("Enter");
                d.key(Qt::Key_Return);
                p.enter();
                break;
            case 5:
                what = QStringLiteral("Escape");
                d.key(Qt::Key_Escape);
                p.escape();
                break;
            case 6:
                if (p.columnIndex() >= p.columns.size() - 1)
                    continue;
                what = QStringLiteral("Tab");
                d.key(Qt::Key_Tab);
                p.tab();
                break;
            case 7: {
                const bool down = rnd.bounded(2) == 0;
                what = down ? QStringLiteral("Down") : QStringLiteral("Up");
                d.key(down ? Qt::Key_Down : Qt::Key_Up);
                p.arrow(down ? 1 : -1);
                break;
            }
            case 8: { // 新增: the new code is the grid's, the rest as the plain list does
                what = p.keyword.isEmpty() ? QStringLiteral("新增") : QStringLiteral("新增 under \"%1\"").arg(p.keyword);
                d.press("bbtnAdd");
                p.postEdits();
                // A keyword is emptied first: every record shows, the new one too.
                p.keyword.clear();
                p.rebuild(p.current);
                QCOMPARE(d.window->findChild<QLineEdit *>(QString::fromLatin1(keywordBox))->text(), QString());
                // The new record, also when the keyword hides it.
                QStringList known;
                for (const PlainRecord &r : p.records)
                    known << r.values.value(p.key);
                ClientDataSet all;
                all.cloneCursor(d.dataSet, false);
                const int keyField = all.fieldByName(p.key)->index();
                QStringList added;
                for (int r = 0; r < all.recordCount(); ++r)
                    if (!known.contains(all.valueAt(r, keyField).toString()))
                        added << all.valueAt(r, keyField).toString();
                if (added.size() != 1) {
                    QStringList got;
                    for (int r = 0; r < all.recordCount(); ++r)
                        got << all.valueAt(r, 0).toString();
                    QFAIL(qPrintable(QStringLiteral("after %1: new record not found: %2 / %3")
                                         .arg(log.join(QStringLiteral(", ")), got.join(u','), known.join(u','))));
                }
                const int id = p.add({{p.key, added.first()}});
                p.shown.append(id); // a new row is appended, then posted into its place
                p.rebuild(id);
                QCOMPARE(p.current, id); // in sight and current: typing goes into it
                p.column = addColumn;
                break;
            }
            case 9:
                what = QString::fromLatin1(deleteButton);
                d.press(deleteButton);
                p.removeCurrent();
                break;
            case 10:
                if (!d.canPress("bbtnSave"))
                    continue;
                what = QStringLiteral("保存");
                d.press("bbtnSave");
                p.postEdits();
                QCOMPARE(m_boxes->texts(), QStringList());
                QCOMPARE(table(tableSql), plainTable(p, tableFields));
                if (saveReloads) // read again; the grid goes back to the record it was on
                    p.rebuild(p.current);
                break;
            case 11: { // a keyword, then back to the grid's current cell
                const QString kw = rnd.bounded(3) == 0 ? QString() : keywords.at(rnd.bounded(2));
                what = QStringLiteral("keyword \"%1\"").arg(kw);
                typeKeyword(d, keywordBox, kw);
                p.commitEditor();
                // An empty box emptied again changes nothing: no filtering, no post.
                if (!(kw.isEmpty() && p.keyword.isEmpty())) {
                    p.post();
                    p.keyword = kw;
                    p.rebuild(p.current);
                }
                if (p.current >= 0)
                    d.clickCell(p.row(), p.column);
                else
                    d.view->setFocus();
                break;
            }
            }
            log << what;
            const QString diff = difference(d, p);
            if (!diff.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1\nafter: %2").arg(diff, log.join(QStringLiteral(", ")))));
            if (op >= 8 && op <= 10 && !p.shown.isEmpty())
                QVERIFY2(d.focusInGrid(), qPrintable(log.join(QStringLiteral(", "))));
        }
        // Whatever happened, a save stores what the plain list holds.
        if (d.canPress("bbtnSave"))
            d.press("bbtnSave");
        p.postEdits();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(table(tableSql), plainTable(p, tableFields));
    }
};

QTEST_MAIN(TestGridLink)
#include "tst_gridlink.moc"
