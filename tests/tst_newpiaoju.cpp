// The blank bill register 新票据登记, driven through its controls as the main
// window opens it, over a fresh database: ranges of paper numbers, keys, the
// drawer account, saves that fail and succeed, deletions, the keyword filter,
// the Excel export and the printed grid.
#include "bills/BlankRegister.h"
#include "bills/NewPiaoJuFrm.h"
#include "core/MainFrm.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "support/keyword.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "support/xlsreader.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "ui/checkboxdelegate.h"
#include "ui/datagrid.h"
#include "ui/gridprinter.h"
#include "ui/modal.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

QStringList numbers(int from, int to, int width)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QString::number(n).rightJustified(width, u'0');
    return out;
}

} // namespace

class TestNewPiaoJu : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<MsgBoxRecorder> boxes;
    std::unique_ptr<ModalHandler> modal;
    std::function<int(QDialog *)> onDialog;
    TfrmMain *mainWnd = nullptr;

    // Opens the register through the main window's command; the first sample
    // account is chosen as the drawer account unless withDrawer is false.
    TfrmNewPiaoJu *open(bool withDrawer = true)
    {
        QAction *command = mainWnd->BarItem(QStringLiteral("bbtnMyAccounts"));
        if (!command)
            return nullptr;
        command->trigger();
        for (TfrmBase *f : mainWnd->ChildForms())
            if (f->FormKey() == QStringLiteral("TfrmNewPiaoJu")) {
                auto *w = qobject_cast<TfrmNewPiaoJu *>(f);
                if (w && withDrawer && w->DrawerBankAcc.isEmpty())
                    w->findChild<QAction *>(QStringLiteral("edtCPBankNameButton"))->trigger();
                return w;
            }
        return nullptr;
    }
    static QLineEdit *box(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QLatin1String(name)); }
    static void click(QWidget *w, const char *action)
    {
        auto *a = w->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    // Types the two numbers and presses 开始添加.
    static void addRange(TfrmNewPiaoJu *w, const QString &begin, const QString &end)
    {
        box(w, "edtBegin")->setText(begin);
        box(w, "edtEnd")->setText(end);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cxButton1")), Qt::LeftButton);
    }
    // Makes a kind the current one in the list, as a click on it does.
    static void chooseKind(TfrmNewPiaoJu *w, const QString &code)
    {
        QVERIFY(w->cdsLeft->locate(QStringLiteral("BillClassSID"), code));
    }
    static void chooseRow(TfrmNewPiaoJu *w, const QString &sid)
    {
        QVERIFY(w->cdsGrid->locate(QStringLiteral("SID"), sid));
    }
    // Stored rows of a kind as "SID PJSID", in key order.
    QStringList stored(const QString &kind = QStringLiteral("001")) const
    {
        QStringList out;
        for (const QVariantList &r : folder->rows(
                 "SELECT SID, PJSID FROM NewPiaoJu WHERE PJTypeID = '" + kind + "' ORDER BY SID"))
            out << r.at(0).toString() + ' ' + r.at(1).toString();
        return out;
    }
    int storedCount() const { return folder->value("SELECT count(*) FROM NewPiaoJu").toInt(); }
    // A row put into the database directly (the trigger gives it a BillID).
    void insertRow(const QString &sid, const QString &kind, const QString &pjsid,
                   const QString &bankName = QString(), const QString &billID = QString()) const
    {
        auto q = [](QString t) { return "'" + t.replace('\'', "''") + "'"; };
        folder->exec(QStringLiteral("INSERT INTO NewPiaoJu (SID, BillID, PJTypeID, PJTypeName, BankName, PJSID, State) "
                                    "VALUES (%1, %2, %3, 'x', %4, %5, '0')")
                         .arg(q(sid), billID.isEmpty() ? QStringLiteral("NULL") : q(billID), q(kind), q(bankName),
                              q(pjsid)));
    }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>();
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        LastCustomID.clear();
        Clock::setNow(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        boxes = std::make_unique<MsgBoxRecorder>();
        onDialog = acceptPicker;
        modal = std::make_unique<ModalHandler>([this](QDialog *d) { return onDialog(d); });
        AppCaptionText = QStringLiteral("管理系统V1.49");
        mainWnd = makeMain(QSize(1280, 860)).release();
    }
    void cleanup()
    {
        delete mainWnd;
        mainWnd = nullptr;
        Modal::setPrintHandler({});
        Modal::setFileHandler({});
        modal.reset();
        boxes.reset();
        folder.reset();
    }

    // The command opens the window on the first kind with its lists, columns and bar.
    void opensFromCommand()
    {
        TfrmNewPiaoJu *w = open(false);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("新票据登记"));
        QCOMPARE(w->lbMainCaption->text(), QStringLiteral("新票据登记"));

        auto *left = w->findChild<DataGrid *>(QStringLiteral("dbgDataLeft"));
        QVERIFY(left);
        QCOMPARE(w->cdsLeft->recordCount(), 11);
        QCOMPARE(w->cdsLeft->fieldByName("BillClassSID")->asString(), QStringLiteral("001"));
        QStringList leftCaptions;
        for (int c : left->visibleColumns())
            leftCaptions << left->columnCaption(c);
        QCOMPARE(leftCaptions, QStringList({"票据类型编号", "票据类型名称"}));
        QVERIFY(left->isReadOnly());

        auto *grid = w->findChild<DataGrid *>(QStringLiteral("dbgData"));
        QVERIFY(grid);
        QVERIFY(grid->isReadOnly());
        QStringList captions;
        for (int c : grid->visibleColumns())
            captions << grid->columnCaption(c);
        QCOMPARE(captions, QStringList({"流水号", "票据类型编号", "开户银行", "开户行账号", "票据号码", "总行名称",
                                        "银行行号", "状态"}));
        const int currency = grid->columnForField("BiZhongName");
        QVERIFY(currency >= 0);
        QCOMPARE(grid->columnCaption(currency), QStringLiteral("币种"));
        QVERIFY(!grid->isColumnVisible(currency));
        QCOMPARE(grid->footerCountField(), QStringLiteral("PJSID"));
        QVERIFY(qobject_cast<CheckBoxDelegate *>(grid->view()->itemDelegateForColumn(grid->columnForField("State"))));

        QStringList bar;
        for (QAction *a : w->BarManager->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        QCOMPARE(bar, QStringList({"bbtnSave", "bbtnRefresh", "|", "bbtnDelDetail", "bbtnExcel", "bbtnPrint",
                                   "bbtnExit"}));
        // an empty register: nothing to save, print, export or delete
        w->UpdateControls();
        QVERIFY(!w->Modified());
        QVERIFY(!w->bbtnSave->isEnabled());
        QVERIFY(!w->bbtnPrint->isVisible());
        QVERIFY(!w->bbtnExcel->isVisible());
        QVERIFY(!w->bbtnDelDetail->isVisible());
        QVERIFY(boxes->boxes.isEmpty());

        // the same command brings the open window back instead of a second one
        QCOMPARE(open(false), w);
    }

    void addRange_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("paperNumbers");
        QTest::addColumn<bool>("boxesEmptied");
        QTest::newRow("0001 to 0010") << "0001" << "0010" << numbers(1, 10, 4) << true;
        QTest::newRow("8 to 12") << "8" << "12" << QStringList({"08", "09", "10", "11", "12"}) << true;
        QTest::newRow("8 to 0012") << "8" << "0012" << QStringList({"0008", "0009", "0010", "0011", "0012"}) << true;
        QTest::newRow("blanks around") << " 7 " << " 9 " << QStringList({"7", "8", "9"}) << true;
        QTest::newRow("one number") << "0100" << "0100" << QStringList({"0100"}) << true;
        QTest::newRow("begin empty") << "" << "5" << QStringList() << false;
        QTest::newRow("begin 0") << "0" << "5" << QStringList() << false;
    }

    // One row per paper number, padded to the end box's length, saved at once.
    void addRange()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QStringList, paperNumbers);
        QFETCH(bool, boxesEmptied);
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        addRange(w, begin, end);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));

        QStringList expected;
        for (int i = 0; i < paperNumbers.size(); ++i)
            expected << QString::number(i + 1).rightJustified(6, u'0') + ' ' + paperNumbers.at(i);
        QCOMPARE(stored(), expected);
        QCOMPARE(folder->value("SELECT count(*) FROM NewPiaoJu WHERE PJTypeName = '支票' AND State = '0'").toInt(),
                 paperNumbers.size());
        // every row has a BillID of its own
        QCOMPARE(folder->value("SELECT count(DISTINCT BillID) FROM NewPiaoJu").toInt(), paperNumbers.size());
        QCOMPARE(w->cdsGrid->recordCount(), paperNumbers.size());
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QCOMPARE(w->findChild<DataGrid *>("dbgData")->footerText(), QString::number(paperNumbers.size()));
        QCOMPARE(box(w, "edtBegin")->text(), boxesEmptied ? QString() : begin);
        QCOMPARE(box(w, "edtEnd")->text(), boxesEmptied ? QString() : end);
        w->UpdateControls();
        QVERIFY(!w->bbtnSave->isEnabled());
        QCOMPARE(w->bbtnPrint->isVisible(), !paperNumbers.isEmpty());
        QCOMPARE(w->bbtnDelDetail->isVisible(), !paperNumbers.isEmpty());
    }

    void refusedRange_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("withDrawer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("letter in the begin") << "12a" << "20" << true
                                             << "起始号码“12a”中有非数字的字符，号码只能由数字 0-9 组成！";
        QTest::newRow("letter in the end") << "3" << "5a" << true
                                           << "结束号码“5a”中有非数字的字符，号码只能由数字 0-9 组成！";
        QTest::newRow("sign in the end") << "3" << "-5" << true
                                         << "结束号码“-5”中有非数字的字符，号码只能由数字 0-9 组成！";
        QTest::newRow("end below begin") << "12" << "8" << true << "结束号码 8 小于起始号码 12，请重新输入！";
        QTest::newRow("too many digits") << "1" << "1234567890123456789" << true
                                         << "结束号码“1234567890123456789”太长，号码最多 18 位！";
        QTest::newRow("no drawer account") << "1" << "5" << false
                                           << "没有选择本单位账户，请先点击“银行帐号”或“开户银行”旁的按钮选择账户！";
    }

    // A range that cannot be added is refused with a warning naming what is
    // wrong: nothing is added or saved (a deletion waiting in the grid stays
    // waiting) and the boxes keep what was typed.
    void refusedRange()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, withDrawer);
        QFETCH(QString, warning);
        insertRow("000001", "001", "11");
        insertRow("000002", "001", "12");
        TfrmNewPiaoJu *w = open(withDrawer);
        QVERIFY(w);
        chooseRow(w, "000002");
        click(w, "bbtnDelDetail");

        addRange(w, begin, end);
        QCOMPARE(boxes->texts(), QStringList({warning}));
        QCOMPARE(boxes->boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(boxes->boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(stored(), QStringList({"000001 11", "000002 12"}));
        QCOMPARE(w->cdsGrid->recordCount(), 1);
        QCOMPARE(w->cdsGrid->changeCount(), 1);
        QCOMPARE(box(w, "edtBegin")->text(), begin);
        QCOMPARE(box(w, "edtEnd")->text(), end);
        w->UpdateControls();
        QVERIFY(w->Modified());
    }

    // Rows added before a drawer account is chosen carry empty bank fields; the
    // chosen account applies to every later range, whichever kind.
    void drawerAccount()
    {
        TfrmNewPiaoJu *w = open(false);
        QVERIFY(w);
        // no row is ever registered without its account
        addRange(w, "1", "1");
        QCOMPARE(boxes->texts(),
                 QStringList({"没有选择本单位账户，请先点击“银行帐号”或“开户银行”旁的按钮选择账户！"}));
        QCOMPARE(storedCount(), 0);
        boxes->clear();

        click(w, "edtCPBankNameButton");
        QCOMPARE(box(w, "edtCPBankName")->text(), QStringLiteral("中国工商银行北京海淀支行"));
        QCOMPARE(box(w, "edtCPBankAcc")->text(), QStringLiteral("0200001234567890123"));
        QCOMPARE(LastCustomID, QStringLiteral("000001"));
        // typing into the boxes is not possible: what they show is what is registered
        QVERIFY(box(w, "edtCPBankName")->isReadOnly());
        QVERIFY(box(w, "edtCPBankAcc")->isReadOnly());

        addRange(w, "2", "2");
        chooseKind(w, "004");
        QCOMPARE(w->WhereText, QStringLiteral("PJTypeID = '004'"));
        addRange(w, "3", "3");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(folder->rows("SELECT SID, PJTypeID, PJTypeName, ZongBankName, BankName, BankAcc, BankHangHao "
                              "FROM NewPiaoJu ORDER BY SID"),
                 QList<QVariantList>({{"000001", "001", "支票", "中国工商银行", "中国工商银行北京海淀支行",
                                       "0200001234567890123", "102100000123"},
                                      {"000002", "004", "电汇凭证", "中国工商银行", "中国工商银行北京海淀支行",
                                       "0200001234567890123", "102100000123"}}));
        // the other account button opens the same picker
        box(w, "edtCPBankName")->clear();
        click(w, "edtCPBankAccButton");
        QCOMPARE(box(w, "edtCPBankName")->text(), QStringLiteral("中国工商银行北京海淀支行"));
    }

    // The account picker opens from the keyboard as a bill's pickers do: Alt+Down
    // and F4 with the caret in either box, and F4 there is not the main window's
    // command of the same key (电汇凭证).
    void drawerAccountFromTheKeyboard()
    {
        TfrmNewPiaoJu *w = open(false);
        QVERIFY(w);
        mainWnd->show();
        QApplication::setActiveWindow(mainWnd);
        QStringList opened;
        onDialog = [&](QDialog *d) {
            opened << d->windowTitle();
            return acceptPicker(d);
        };
        for (const char *name : {"edtCPBankAcc", "edtCPBankName"})
            for (const auto &[key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
                box(w, "edtCPBankName")->clear();
                box(w, "edtCPBankAcc")->clear();
                box(w, name)->setFocus();
                const qsizetype before = opened.size();
                QTest::keyClick(box(w, name), key, mods);
                const QString what = QLatin1String(name) + (key == Qt::Key_F4 ? " F4" : " Alt+Down");
                QVERIFY2(opened.size() == before + 1, qPrintable(what));
                QCOMPARE(box(w, "edtCPBankAcc")->text(), QStringLiteral("0200001234567890123"));
            }
        for (TfrmBase *f : mainWnd->ChildForms())
            QVERIFY2(f->FormKey() != QStringLiteral("TfrmDianHuiPZ"), "F4 opened 电汇凭证");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
    }

    // Keys follow the largest stored key of any kind; after the largest was
    // deleted and saved, the next range takes its key again.
    void keysContinue()
    {
        insertRow("000002", "001", "70");
        insertRow("000005", "002", "71");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        addRange(w, "1", "2");
        QCOMPARE(stored(), QStringList({"000002 70", "000006 1", "000007 2"}));

        chooseRow(w, "000007");
        click(w, "bbtnDelDetail");
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000002 70", "000006 1"}));
        addRange(w, "9", "9");
        QCOMPARE(stored(), QStringList({"000002 70", "000006 1", "000007 9"}));

        // a deletion not yet saved still holds its key: the next key follows it
        chooseRow(w, "000007");
        click(w, "bbtnDelDetail");
        addRange(w, "10", "10");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000002 70", "000006 1", "000008 10"}));
    }

    // 删行 marks the window modified at once when a stored row goes; deleting the
    // added rows a failed save left in the grid takes their changes away again.
    void deleteMarksModified()
    {
        insertRow("000001", "001", "80");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        QVERIFY(!w->Modified());
        chooseRow(w, "000001");
        click(w, "bbtnDelDetail");
        QVERIFY(w->Modified());
        QCOMPARE(w->cdsGrid->changeCount(), 1);
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(storedCount(), 0);
        QVERIFY(!w->Modified());

        folder->exec("CREATE TRIGGER refuse BEFORE INSERT ON NewPiaoJu BEGIN SELECT RAISE(ABORT, 'refused'); END");
        addRange(w, "1", "2");
        QCOMPARE(boxes->texts(), QStringList({"refused,不能保存!"}));
        QVERIFY(w->Modified());
        // the rows not saved have no key yet
        QVERIFY(w->cdsGrid->locate(QStringLiteral("PJSID"), QStringLiteral("1")));
        QVERIFY(w->cdsGrid->fieldByName("SID")->isNull());
        click(w, "bbtnDelDetail");
        QVERIFY(w->Modified());
        QCOMPARE(w->cdsGrid->changeCount(), 1);
        QVERIFY(w->cdsGrid->locate(QStringLiteral("PJSID"), QStringLiteral("2")));
        click(w, "bbtnDelDetail");
        QVERIFY(!w->Modified());
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QCOMPARE(w->cdsGrid->recordCount(), 0);
        QCOMPARE(storedCount(), 0);
    }

    // A failed save keeps its rows in the grid and the range in the boxes; 保存
    // stores them later, and the next range follows their keys.
    void failedSaveKeepsRows()
    {
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        folder->exec("CREATE TRIGGER refuse BEFORE INSERT ON NewPiaoJu BEGIN SELECT RAISE(ABORT, 'refused'); END");
        addRange(w, "1", "3");
        QCOMPARE(boxes->texts(), QStringList({"refused,不能保存!"}));
        QCOMPARE(boxes->boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(storedCount(), 0);
        QCOMPARE(w->cdsGrid->recordCount(), 3);
        QCOMPARE(w->cdsGrid->changeCount(), 3);
        QCOMPARE(box(w, "edtBegin")->text(), QStringLiteral("1"));
        QCOMPARE(box(w, "edtEnd")->text(), QStringLiteral("3"));
        w->UpdateControls();
        QVERIFY(w->Modified());
        QVERIFY(w->bbtnSave->isEnabled());

        boxes->clear();
        folder->exec("DROP TRIGGER refuse");
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000001 1", "000002 2", "000003 3"}));
        addRange(w, "4", "5");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000001 1", "000002 2", "000003 3", "000004 4", "000005 5"}));
        w->UpdateControls();
        QVERIFY(!w->Modified());
    }

    // The next key follows the largest key of digits by number, read through
    // the index on the key's number (one entry, however large the register).
    void keysFollowTheLargestNumberFromTheIndex()
    {
        QString plan;
        for (const QVariantList &r : folder->rows("EXPLAIN QUERY PLAN " + TBlankRegister::largestKeySql()))
            plan += r.last().toString() + ';';
        QCOMPARE(plan, QStringLiteral("SCAN NewPiaoJu USING INDEX NewPiaoJu_SID_Number;"));
        insertRow("000005", "001", "1");
        insertRow("99", "002", "2");                  // short, and the largest number
        insertRow("9999A", "002", "3");               // no number
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        addRange(w, "7", "8");
        QCOMPARE(boxes->texts(), QStringList());
        QCOMPARE(stored(), (QStringList{"000005 1", "000100 7", "000101 8"}));
        // the rows added follow the rows read, in key order, without sorting again
        QCOMPARE(w->cdsGrid->recordCount(), 3);
        QStringList shown;
        for (int r = 0; r < 3; ++r)
            shown << w->cdsGrid->displayTextAt(r, w->cdsGrid->fieldByName("SID")->index());
        QCOMPARE(shown, (QStringList{"000005", "000100", "000101"}));
    }

    void keysUsedUp_data()
    {
        QTest::addColumn<QString>("largest"); // the largest key stored
        QTest::addColumn<QString>("end");     // the range 1 to end
        QTest::addColumn<QString>("refusal"); // empty: stored
        QTest::newRow("used up") << "999999" << "1"
                                 << "新票据登记的流水号已用完：流水号最多 6 位，已用到 999999，不能再登记新的号码,不能保存!";
        QTest::newRow("too few left") << "999998" << "3"
                                      << "新票据登记的流水号只剩 1 个（流水号最多 6 位，已用到 999998），登记不下这 3 "
                                         "个号码,不能保存!请一次登记不超过 1 个号码。";
        QTest::newRow("the last one") << "999998" << "1" << "";
    }
    // A register whose keys are used up says so; the range stays in the boxes
    // and nothing is stored.
    void keysUsedUp()
    {
        QFETCH(QString, largest);
        QFETCH(QString, end);
        QFETCH(QString, refusal);
        insertRow(largest, "002", "1");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        addRange(w, "1", end);
        QCOMPARE(boxes->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        QCOMPARE(storedCount(), refusal.isEmpty() ? 2 : 1);
        if (refusal.isEmpty()) {
            QCOMPARE(stored(), QStringList{"999999 1"});
            return;
        }
        QCOMPARE(box(w, "edtEnd")->text(), end);
        QCOMPARE(w->cdsGrid->changeCount(), end.toInt());
    }

    void rangeLimit_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("rows");
        QTest::newRow("10001 numbers") << "1" << "10001" << 0;
        QTest::newRow("a hundred million") << "1" << "99999999" << 0;
        QTest::newRow("10000 numbers") << "5" << "10004" << 10000;
    }

    // At most 10,000 numbers a click: a larger range is refused with a message
    // naming the limit, and nothing is added or saved.
    void rangeLimit()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(int, rows);
        insertRow("000001", "001", "1");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        chooseRow(w, "000001");
        click(w, "bbtnDelDetail"); // a deletion waiting for the next save
        addRange(w, begin, end);
        if (rows == 0) {
            QCOMPARE(boxes->boxes.size(), 1);
            QCOMPARE(boxes->boxes.first().icon, QMessageBox::Warning);
            QVERIFY2(boxes->boxes.first().text.contains(QStringLiteral("一次最多登记 10000 个号码")),
                     qPrintable(boxes->texts().join('|')));
            QCOMPARE(stored(), QStringList({"000001 1"}));
            QCOMPARE(w->cdsGrid->recordCount(), 0);
            QCOMPARE(w->cdsGrid->changeCount(), 1);
            QCOMPARE(box(w, "edtBegin")->text(), begin);
            QCOMPARE(box(w, "edtEnd")->text(), end);
        } else {
            QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
            QCOMPARE(storedCount(), rows);
            QCOMPARE(folder->rows("SELECT min(SID), max(SID), min(PJSID), max(PJSID), count(DISTINCT BillID) "
                                  "FROM NewPiaoJu"),
                     QList<QVariantList>({{"000002", "010001", "00005", "10004", 10000}}));
            QCOMPARE(w->cdsGrid->recordCount(), rows);
        }
    }

    // A stored key that is no number stops the save that numbers the added rows:
    // the error is shown, the database stays as it was, and the rows and the
    // range wait in the window, as after any failed save.
    void errorDuringAddShown()
    {
        insertRow("000001", "001", "1");
        insertRow("000002", "002", "2");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        chooseRow(w, "000001");
        click(w, "bbtnDelDetail");
        // The table cannot be read when the new keys are drawn.
        folder->exec("ALTER TABLE NewPiaoJu RENAME TO NewPiaoJuGone");
        addRange(w, "5", "6");
        folder->exec("ALTER TABLE NewPiaoJuGone RENAME TO NewPiaoJu");
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes.first().icon, QMessageBox::Critical);
        QVERIFY2(boxes->boxes.first().text.contains(QStringLiteral("NewPiaoJu")),
                 qPrintable(boxes->texts().join('|')));
        QCOMPARE(box(w, "edtBegin")->text(), QStringLiteral("5"));
        QCOMPARE(box(w, "edtEnd")->text(), QStringLiteral("6"));
        QCOMPARE(w->cdsGrid->recordCount(), 2);
        QCOMPARE(w->cdsGrid->changeCount(), 3);
        QCOMPARE(storedCount(), 2);
    }

    // A stored key that is no number (an older program's) is passed over: the
    // range is numbered after the largest numeric key, with no English box.
    void keyThatIsNoNumberPassedOver()
    {
        insertRow("000001", "001", "1");
        insertRow("ABC", "002", "2"); // under another kind
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        addRange(w, "5", "6");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000001 1", "000002 5", "000003 6"}));
        QCOMPARE(storedCount(), 4);
    }

    // A row refused halfway through a range takes back the rows appended before it.
    void errorWhileAppendingTakesRowsBack()
    {
        insertRow("000001", "001", "1");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        int posted = 0;
        w->cdsGrid->setHook(DataSetEvent::BeforePost, [&](ClientDataSet &) {
            if (++posted == 3)
                throw AppError(QStringLiteral("第三行被拒绝"));
        });
        addRange(w, "5", "9");
        QCOMPARE(boxes->texts(), QStringList({"第三行被拒绝"}));
        QCOMPARE(w->cdsGrid->recordCount(), 1);
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QCOMPARE(box(w, "edtBegin")->text(), QStringLiteral("5"));
        QCOMPARE(box(w, "edtEnd")->text(), QStringLiteral("9"));
        QCOMPARE(stored(), QStringList({"000001 1"}));
    }

    void deleteExactlyThatRow_data()
    {
        QTest::addColumn<bool>("addedHere");
        QTest::newRow("rows read from the database") << false;
        QTest::newRow("rows added and saved in this window") << true;
    }

    // 删行 then 保存 deletes exactly the current row in the database, also a row
    // this window added and saved without a reload since.
    void deleteExactlyThatRow()
    {
        QFETCH(bool, addedHere);
        if (!addedHere) {
            insertRow("000001", "001", "1");
            insertRow("000002", "001", "2");
            insertRow("000003", "001", "3");
        }
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        if (addedHere)
            addRange(w, "1", "3");
        QCOMPARE(stored(), QStringList({"000001 1", "000002 2", "000003 3"}));

        chooseRow(w, "000002");
        click(w, "bbtnDelDetail");
        QCOMPARE(w->cdsGrid->recordCount(), 2);
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000001 1", "000003 3"}));

        // and once more for a row 开始添加 saved without a reload in between
        QVERIFY(w->cdsGrid->locate(QStringLiteral("SID"), QStringLiteral("000003")));
        addRange(w, "4", "4");
        chooseRow(w, "000003");
        click(w, "bbtnDelDetail");
        chooseRow(w, "000004");
        click(w, "bbtnDelDetail");
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored(), QStringList({"000001 1"}));
    }

    // The keyword filter narrows the grid 500 ms after typing to the rows that
    // hold the text, case-sensitive, in a field shown in the grid.
    void keywordFilter_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("sids");
        QTest::newRow("bank") << "浦东" << QStringList({"000002"});
        QTest::newRow("paper number") << "2003" << QStringList({"000003"});
        QTest::newRow("case counts") << "ABC" << QStringList();
        QTest::newRow("lower case") << "abc" << QStringList({"000003"});
        QTest::newRow("row id is not shown") << "NPTEST" << QStringList();
        QTest::newRow("kind name is not shown") << "示例" << QStringList();
        QTest::newRow("empty box") << "" << QStringList({"000001", "000002", "000003"});
    }
    void keywordFilter()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, sids);
        insertRow("000001", "001", "2001", "建行海淀", "NPTEST1");
        insertRow("000002", "001", "2002", "建行浦东", "NPTEST2");
        insertRow("000003", "001", "2003", "abc银行", "NPTEST3");
        folder->exec("UPDATE NewPiaoJu SET PJTypeName = '示例'");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        auto *edit = box(w, "edtPosition");
        edit->setText(QStringLiteral("x"));
        edit->setText(keyword);
        QVERIFY(runOutKeywordDelay(w));
        QTRY_VERIFY_WITH_TIMEOUT(w->cdsGrid->filtered() == !keyword.isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(w->cdsGrid->recordCount(), int(sids.size()), 3000);
        QStringList shown;
        for (w->cdsGrid->first(); !w->cdsGrid->eof(); w->cdsGrid->next())
            shown << w->cdsGrid->fieldByName("SID")->asString();
        QCOMPARE(shown, sids);
        w->UpdateControls();
        QCOMPARE(w->bbtnPrint->isVisible(), !sids.isEmpty());
        QCOMPARE(w->bbtnExcel->isVisible(), !sids.isEmpty());
    }

    // A kind code with a quote in it reaches the database as a quoted literal.
    void kindCodeQuoted()
    {
        folder->exec("INSERT INTO BillClass (BillClassSID, BillClassName, ParentID, LevelNum) "
                     "VALUES ('9''1', '引号类', '0', 1)");
        insertRow("000001", "9'1", "1");
        insertRow("000002", "001", "2");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        chooseKind(w, "9'1");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(w->WhereText, QStringLiteral("PJTypeID = '9''1'"));
        QCOMPARE(w->cdsGrid->recordCount(), 1);
        addRange(w, "5", "5");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(stored("9''1"), QStringList({"000001 1", "000003 5"}));
    }

    // Excel: the shown columns under their captions and the rows, then opened.
    void excelExport()
    {
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        click(w, "edtCPBankNameButton");
        addRange(w, "0007", "0008");
        QTemporaryDir tmp;
        const QString path = tmp.filePath("register.xls");
        Modal::setFileHandler([&](const Modal::FileRequest &) { return path; });
        ShellRecorder shell;
        w->UpdateControls();
        QVERIFY(w->bbtnExcel->isVisible());
        click(w, "bbtnExcel");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(shell.requests.size(), 1);
        const XlsSheet s = readXlsFirstSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QStringList header, first;
        for (int c = 0; c < 8; ++c) {
            header << s.cell(0, c).value.toString();
            first << s.cell(1, c).value.toString();
        }
        QCOMPARE(header, QStringList({"流水号", "票据类型编号", "开户银行", "开户行账号", "票据号码", "总行名称",
                                      "银行行号", "状态"}));
        QCOMPARE(first, QStringList({"000001", "001", "中国工商银行北京海淀支行", "0200001234567890123", "0007",
                                     "中国工商银行", "102100000123", "0"}));
        QCOMPARE(s.rows.size(), 3);
    }

    // 打印: a preview of the grid as a printed table; the page setup changes the
    // pages, and printing from the preview prints what it shows.
    void printPreview()
    {
        for (int i = 1; i <= 120; ++i)
            insertRow(QString::number(i).rightJustified(6, u'0'), "001", QString::number(5000 + i), "中国工商银行北京海淀支行");
        folder->exec("UPDATE NewPiaoJu SET State = '1' WHERE SID = '000001'");
        TfrmNewPiaoJu *w = open();
        QVERIFY(w);
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath("grid.pdf");
        int previews = 0, portraitPages = 0, landscapePages = 0, printed = 0;
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            ++printed;
            return true;
        });
        onDialog = [&](QDialog *d) {
            if (auto *setup = qobject_cast<QPageSetupDialog *>(d)) {
                setup->printer()->setPageOrientation(QPageLayout::Landscape);
                return int(QDialog::Accepted);
            }
            auto *preview = qobject_cast<GridPrintPreview *>(d);
            if (!preview)
                return int(QDialog::Rejected);
            ++previews;
            portraitPages = preview->pageCount();
            preview->findChild<QAction *>("actPageSetup")->trigger();
            landscapePages = preview->pageCount();
            preview->findChild<QAction *>("actPrint")->trigger();
            return int(QDialog::Rejected);
        };
        w->UpdateControls();
        QVERIFY(w->bbtnPrint->isVisible());
        click(w, "bbtnPrint");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(previews, 1);
        QVERIFY2(portraitPages >= 2, qPrintable(QString::number(portraitPages)));
        QVERIFY2(landscapePages > portraitPages, qPrintable(QString::number(landscapePages)));
        QCOMPARE(printed, 1);
        QCOMPARE(w->dxComponentPrinterMain->printer()->pageLayout().orientation(), QPageLayout::Landscape);

        const QString text = pdfText(pdf, PdfSpacing::AsLaidOut); // the footer's blanks are its own
        QVERIFY2(text.contains(QStringLiteral("新票据登记（支票）")), qPrintable(text.left(400)));
        QCOMPARE(text.count(QStringLiteral("票据号码")), landscapePages); // the header on every page
        QVERIFY(text.contains(QStringLiteral("000001")));
        QVERIFY(text.contains(QStringLiteral("5120")));
        QVERIFY(text.contains(QStringLiteral("中国工商银行北京海淀支行")));
        QVERIFY(!text.contains(QStringLiteral("币种")));
        QVERIFY(text.contains(QStringLiteral("第 %1 页，共 %1 页").arg(landscapePages)));
        if (qEnvironmentVariableIsSet("QXPD_SHOTS"))
            QFile::copy(pdf, qEnvironmentVariable("QXPD_SHOTS") + "/register-grid.pdf");
    }

    // ---- the register without a window -------------------------------------------

    void registerRefusals_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("10,000 numbers") << "1" << "10000" << true << "";
        QTest::newRow("10,001 numbers")
            << "1" << "10001" << true << "一次最多登记 10000 个号码，起始号码 1 到结束号码 10001 共 10001 个，请分段登记！";
        QTest::newRow("the widest numbers, 10,001")
            << "999999999999989999" << "999999999999999999" << true
            << "一次最多登记 10000 个号码，起始号码 999999999999989999 到结束号码 999999999999999999 共 10001 个，请分段登记！";
        QTest::newRow("a letter") << "12a" << "20" << true << "起始号码“12a”中有非数字的字符，号码只能由数字 0-9 组成！";
        QTest::newRow("a blank inside") << "1" << "2 0" << true << "结束号码“2 0”中有非数字的字符，号码只能由数字 0-9 组成！";
        QTest::newRow("19 digits") << "1" << "1000000000000000000" << true << "结束号码“1000000000000000000”太长，号码最多 18 位！";
        QTest::newRow("end below begin") << "12" << "8" << true << "结束号码 8 小于起始号码 12，请重新输入！";
        QTest::newRow("no account") << "1" << "2" << false
                                    << "没有选择本单位账户，请先点击“银行帐号”或“开户银行”旁的按钮选择账户！";
        QTest::newRow("a zero: nothing to add") << "0" << "5" << true << "";
    }
    // A range is checked by the register itself: what it refuses adds nothing.
    void registerRefusals()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, account);
        QFETCH(QString, refusal);
        TBlankRegister reg;
        reg.loadKinds();
        reg.load(QStringLiteral("001"));
        TBlankRegister::Account drawer;
        if (account)
            drawer = {QStringLiteral("中国工商银行"), QStringLiteral("中国工商银行北京海淀支行"),
                      QStringLiteral("0200001234567890123"), QStringLiteral("102100000123")};
        QCOMPARE(reg.rangeRefusal(begin, end, drawer), refusal);
        if (begin == u"0")
            QVERIFY(!reg.addRange(begin, end, QStringLiteral("001"), QStringLiteral("支票"), drawer));
        QCOMPARE(reg.rows()->recordCount(), 0);
        QVERIFY(!reg.hasChanges());
    }

    // The rows a range makes carry the kind, the account and the padded paper
    // number, and no key until saved; the save numbers them once, inside its
    // write lock, after what another program stored in the meantime.
    void registerNumbersInsideTheSave()
    {
        insertRow("000001", "002", "1");
        TBlankRegister reg;
        reg.loadKinds();
        QCOMPARE(reg.kinds()->recordCount(), 11);
        reg.load(QStringLiteral("001"));
        QCOMPARE(reg.condition(), QStringLiteral("PJTypeID = '001'"));
        const TBlankRegister::Account drawer{QStringLiteral("中国工商银行"), QStringLiteral("海淀支行"),
                                             QStringLiteral("0200001234567890123"), QStringLiteral("102100000123")};
        QVERIFY(reg.addRange(QStringLiteral("8"), QStringLiteral("0012"), QStringLiteral("001"), QStringLiteral("支票"),
                             drawer));
        ClientDataSet *rows = reg.rows();
        QCOMPARE(rows->recordCount(), 5);
        QStringList papers, ids;
        for (int r = 0; r < rows->recordCount(); ++r) {
            rows->setRecNo(r);
            papers << rows->fieldByName("PJSID")->asString();
            ids << rows->fieldByName("BillID")->asString();
            QVERIFY(rows->fieldByName("SID")->isNull());
            QCOMPARE(rows->fieldByName("PJTypeID")->asString(), QStringLiteral("001"));
            QCOMPARE(rows->fieldByName("PJTypeName")->asString(), QStringLiteral("支票"));
            QCOMPARE(rows->fieldByName("ZongBankName")->asString(), QStringLiteral("中国工商银行"));
            QCOMPARE(rows->fieldByName("BankName")->asString(), QStringLiteral("海淀支行"));
            QCOMPARE(rows->fieldByName("BankAcc")->asString(), QStringLiteral("0200001234567890123"));
            QCOMPARE(rows->fieldByName("BankHangHao")->asString(), QStringLiteral("102100000123"));
            QCOMPARE(rows->fieldByName("State")->asString(), QStringLiteral("0"));
        }
        QCOMPARE(papers, (QStringList{"0008", "0009", "0010", "0011", "0012"}));
        ids.removeDuplicates();
        QCOMPARE(ids.size(), 5);
        QCOMPARE(storedCount(), 1); // nothing stored before the save

        // another program stores rows meanwhile; a refused save gives no keys
        insertRow("000002", "003", "2");
        folder->exec("CREATE TRIGGER refuse BEFORE INSERT ON NewPiaoJu BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(AppError, reg.save());
        QVERIFY(reg.hasChanges());
        for (int r = 0; r < rows->recordCount(); ++r) {
            rows->setRecNo(r);
            QVERIFY(rows->fieldByName("SID")->isNull());
        }
        folder->exec("DROP TRIGGER refuse");
        insertRow("000003", "004", "3");
        reg.save();
        QVERIFY(!reg.hasChanges());
        QCOMPARE(stored(), (QStringList{"000004 0008", "000005 0009", "000006 0010", "000007 0011", "000008 0012"}));
        // the register shows the keys they were stored with, in key order
        QStringList shown;
        for (int r = 0; r < rows->recordCount(); ++r) {
            rows->setRecNo(r);
            shown << rows->fieldByName("SID")->asString() + ' ' + rows->fieldByName("PJSID")->asString();
        }
        QCOMPARE(shown, stored());

        // a stored row deleted goes with the next save; an added one leaves no trace
        QVERIFY(rows->locate(QStringLiteral("SID"), QStringLiteral("000005")));
        QVERIFY(reg.removeCurrent());
        QVERIFY(reg.addRange(QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("001"), QStringLiteral("支票"),
                             drawer));
        QVERIFY(rows->locate(QStringLiteral("PJSID"), QStringLiteral("20")));
        QVERIFY(!reg.removeCurrent());
        QCOMPARE(rows->changeCount(), 1);
        reg.save();
        QCOMPARE(stored(), (QStringList{"000004 0008", "000006 0010", "000007 0011", "000008 0012"}));
    }

    // A row deleted here and by another program meanwhile: the save succeeds,
    // the other deletions and the added rows are stored with it.
    void registerDeletionOfGoneRow()
    {
        insertRow("000001", "001", "1");
        insertRow("000002", "001", "2");
        insertRow("000003", "001", "3");
        TBlankRegister reg;
        reg.load(QStringLiteral("001"));
        ClientDataSet *rows = reg.rows();
        for (const char *sid : {"000002", "000003"}) {
            QVERIFY(rows->locate(QStringLiteral("SID"), QString::fromLatin1(sid)));
            QVERIFY(reg.removeCurrent());
        }
        const TBlankRegister::Account drawer{QStringLiteral("中国工商银行"), QStringLiteral("海淀支行"),
                                             QStringLiteral("0200001234567890123"), QStringLiteral("102100000123")};
        QVERIFY(reg.addRange(QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("001"), QStringLiteral("支票"),
                             drawer));
        folder->exec("DELETE FROM NewPiaoJu WHERE SID = '000002'");
        reg.save();
        QVERIFY(!reg.hasChanges());
        QCOMPARE(stored(), (QStringList{"000001 1", "000004 7"}));
    }
};

QTEST_MAIN(TestNewPiaoJu)
#include "tst_newpiaoju.moc"
