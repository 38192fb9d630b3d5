// The grid over a dataset, its keyword filter and the tree over a coded dataset.
#include "dataset/clientdataset.h"
#include "dataset/datasetloader.h"
#include "dataset/rowvalues_p.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "ui/gridrowheader.h"
#include "support/windows.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

class TestDataGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsFollowFields();
    void footerCountsVisibleRows();
    void currentRowFollowsBothWays();
    void doubleClickOnEmptyGrid();
    void layoutRoundTrip();
    void layoutIgnoresUnknownAndKeepsMissingCaption();
    void bestFitWidensToContent();
    void bestFitLaysOutFewCells_data();
    void bestFitLaysOutFewCells();
    void bestFitMeasuresEveryKindOfCell_data();
    void bestFitMeasuresEveryKindOfCell();
    void textCellDrawnAsTheStyleDrawsIt_data();
    void textCellDrawnAsTheStyleDrawsIt();
    void gridDrawnAsTheStyleDrawsIt();
    void rowsGoneKeepTheRowHeightsOfTheirRecords();
    void columnsChangedWhileHiddenArePlacedWhenShown_data();
    void columnsChangedWhileHiddenArePlacedWhenShown();
    void scatteredFilterKeepsTheCurrentRecord();
    void keywordMatches_data();
    void keywordMatches();
    void keywordTimerWaitsForTheLastKeystroke();
    void treeBuildsFromParentCodes();
    void treeFollowsDataSetAndBack();
    void treeSurvivesCycles();
};

// Cities: code, name, province, parent code; a hidden remark.
static void fillCities(ClientDataSet &ds)
{
    ds.addFieldDef("Code", FieldType::String, 15);
    ds.addFieldDef("Name", FieldType::String, 40);
    ds.addFieldDef("Amount", FieldType::Float);
    ds.addFieldDef("Opened", FieldType::Date);
    ds.addFieldDef("ParentID", FieldType::String, 15);
    ds.addFieldDef("Secret", FieldType::String, 20);
    ds.createDataSet();
    ds.field(5)->setVisible(false);
    struct R
    {
        const char *code, *name;
        double amount;
        QDate opened;
        const char *parent, *secret;
    };
    const R rows[] = {
        {"001", "北京市", 10.5, QDate(2026, 1, 2), "0", "pw-one"},
        {"002", "上海市", 2000, QDate(2025, 12, 31), "0", "pw-two"},
        {"001001", "Haidian", 0, QDate(), "001", "x"},
        {"001002", "朝阳区", -3, QDate(2026, 6, 1), "001", "y"},
    };
    for (const R &r : rows) {
        ds.append();
        ds.field(0)->setValue(QString::fromUtf8(r.code));
        ds.field(1)->setValue(QString::fromUtf8(r.name));
        ds.field(2)->setValue(r.amount);
        if (r.opened.isValid())
            ds.field(3)->setValue(r.opened);
        ds.field(4)->setValue(QString::fromUtf8(r.parent));
        ds.field(5)->setValue(QString::fromUtf8(r.secret));
        ds.post();
    }
    ds.mergeChangeLog();
    ds.first();
}

// Numbered rows: N is the row's number from 0, T its text.
static void fillNumbers(ClientDataSet &ds, int rows)
{
    ds.addFieldDef("N", FieldType::Integer);
    ds.addFieldDef("T", FieldType::String, 10);
    ds.createDataSet();
    for (int i = 0; i < rows; ++i) {
        ds.append();
        ds.field(0)->setValue(i);
        ds.field(1)->setValue(QStringLiteral("r%1").arg(i));
        ds.post();
    }
    ds.mergeChangeLog();
    ds.first();
}

// The numbers the grid shows, top to bottom.
static QList<int> shownNumbers(const DataGrid &g)
{
    QList<int> out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out << g.model()->index(r, 0).data(Qt::EditRole).toInt();
    return out;
}

// The grid over ds, shown in a window of its own.
static bool showOn(DataGrid &g, ClientDataSet &ds)
{
    g.resize(400, 600);
    g.setDataSet(&ds);
    g.show();
    return QTest::qWaitForWindowExposed(&g);
}

// Columns hidden, moved and widened while the grid is hidden, and a record
// moved to: shown again, the scroll bars span the columns as they are now and
// the record is in sight.
void TestDataGrid::columnsChangedWhileHiddenArePlacedWhenShown_data()
{
    QTest::addColumn<bool>("captions");
    QTest::newRow("with captions") << true;
    QTest::newRow("without captions") << false;
}

void TestDataGrid::columnsChangedWhileHiddenArePlacedWhenShown()
{
    QFETCH(bool, captions);
    ClientDataSet ds;
    fillCities(ds);
    for (int i = 0; i < 300; ++i) {
        ds.append();
        ds.field(0)->setValue(QStringLiteral("9%1").arg(i, 4, 10, QLatin1Char('0')));
        ds.post();
    }
    ds.first();
    DataGrid g;
    g.view()->horizontalHeader()->setVisible(captions);
    QVERIFY(showOn(g, ds));
    for (int c = 0; c < 5; ++c)
        g.setColumnWidth(c, 200);
    QTableView *v = g.view();
    // Scrolled by columns: all but the last, which alone fits in sight.
    QTRY_COMPARE(v->horizontalScrollBar()->maximum(), 4);
    QCOMPARE(v->verticalScrollBar()->value(), 0);

    g.hide();
    g.setColumnVisible(1, false);
    g.setColumnVisible(2, false);
    g.moveColumn(4, 0);
    g.setColumnWidth(0, 300);
    QVERIFY(ds.locate("Code", QStringLiteral("90250")));
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(v->horizontalHeader()->length(), 700);
    QCOMPARE(v->horizontalScrollBar()->maximum(), 2);
    QCOMPARE(v->currentIndex().row(), 254);
    QVERIFY(v->verticalScrollBar()->value() > 0);
    QVERIFY(v->viewport()->rect().contains(v->visualRect(v->currentIndex())));
    if (captions)
        QCOMPARE(v->horizontalHeader()->geometry().bottom() + 1, v->viewport()->geometry().top());
}

void TestDataGrid::rowsGoneKeepTheRowHeightsOfTheirRecords()
{
    ClientDataSet ds;
    fillNumbers(ds, 12);
    DataGrid g;
    QVERIFY(showOn(g, ds));
    auto *rows = qobject_cast<GridRowHeader *>(g.view()->verticalHeader());
    QVERIFY(rows);
    QVERIFY(rows->takesRemovals());
    const int h = rows->defaultSectionSize();

    // Alike rows: a row deleted anywhere leaves every row where it belongs.
    QVERIFY(ds.locate("N", 3));
    ds.remove();
    QVERIFY(ds.locate("N", 0));
    ds.remove();
    QCOMPARE(shownNumbers(g), (QList<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(rows->count(), 10);
    QCOMPARE(rows->length(), 10 * h);
    QCOMPARE(g.view()->rowViewportPosition(9), 9 * h);
    QCOMPARE(g.view()->currentIndex().row(), 0);
    QCOMPARE(g.view()->visualRect(g.view()->currentIndex()).top(), 0);

    // A row the clerk made taller and a hidden row keep to their records when
    // rows above them go.
    g.setRowSizing(true);
    rows->resizeSection(5, 3 * h); // N = 7
    g.view()->setRowHidden(7, true); // N = 9
    QVERIFY(ds.locate("N", 2));
    ds.remove();
    QCOMPARE(shownNumbers(g), (QList<int>{1, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(rows->sectionSize(4), 3 * h);
    QCOMPARE(rows->sectionSize(5), h);
    QVERIFY(g.view()->isRowHidden(6));
    QVERIFY(!g.view()->isRowHidden(7));
    QCOMPARE(rows->length(), 7 * h + 3 * h);
    QCOMPARE(g.view()->rowViewportPosition(5), 4 * h + 3 * h);

    // The same again once the rows are alike again.
    g.view()->setRowHidden(6, false);
    rows->resizeSection(4, h);
    QVERIFY(ds.locate("N", 4));
    ds.remove();
    QCOMPARE(shownNumbers(g), (QList<int>{1, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(rows->length(), 8 * h);
    QCOMPARE(g.view()->rowViewportPosition(7), 7 * h);
    while (!ds.isEmpty())
        ds.remove();
    QCOMPARE(rows->count(), 0);
    QCOMPARE(rows->length(), 0);
}

void TestDataGrid::scatteredFilterKeepsTheCurrentRecord()
{
    ClientDataSet ds;
    fillNumbers(ds, 200);
    DataGrid g;
    QVERIFY(showOn(g, ds));
    QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(ds.locate("N", 150));
    const QPersistentModelIndex kept = g.model()->index(150, 1), gone = g.model()->index(151, 1);
    QSignalSpy removed(g.model(), &QAbstractItemModel::rowsRemoved);

    // Every third row stays: one change for the views, not one per row.
    ds.setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName("N")->asInteger() % 3 == 0; });
    ds.setFiltered(true);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(g.model()->rowCount(), 67);
    QCOMPARE(g.view()->verticalHeader()->count(), 67);
    QCOMPARE(shownNumbers(g).mid(0, 4), (QList<int>{0, 3, 6, 9}));
    QCOMPARE(shownNumbers(g).last(), 198);
    QCOMPARE(ds.fieldByName("N")->asInteger(), 150);
    QCOMPARE(g.view()->currentIndex().row(), 50);
    QCOMPARE(kept.row(), 50);
    QCOMPARE(kept.data().toString(), QStringLiteral("r150"));
    QVERIFY(!gone.isValid());

    // Back to every row, still on the same record.
    ds.setFiltered(false);
    QCOMPARE(g.model()->rowCount(), 200);
    QCOMPARE(g.view()->verticalHeader()->count(), 200);
    QCOMPARE(shownNumbers(g).mid(148, 4), (QList<int>{148, 149, 150, 151}));
    QCOMPARE(g.view()->currentIndex().row(), 150);
    QCOMPARE(kept.row(), 150);

    // The current record filtered out: the cursor and the grid agree on its neighbour.
    ds.setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName("N")->asInteger() % 2 == 1; });
    ds.setFiltered(true);
    QCOMPARE(g.model()->rowCount(), 100);
    QVERIFY(ds.fieldByName("N")->asInteger() % 2 == 1);
    QCOMPARE(g.view()->currentIndex().row(), ds.recNo());
    QVERIFY(!kept.isValid());
}

void TestDataGrid::columnsFollowFields()
{
    ClientDataSet ds;
    fillCities(ds);
    ds.field(1)->setDisplayLabel("名称");
    DataGrid g;
    g.setDataSet(&ds);
    QCOMPARE(g.columnCount(), 6);
    QCOMPARE(g.columnCaption(1), QStringLiteral("名称"));
    QCOMPARE(g.view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(g.columnCaption(0), QStringLiteral("Code"));
    QVERIFY(g.isColumnVisible(0));
    QVERIFY(!g.isColumnVisible(5)); // the field's Visible flag hides its column
    QCOMPARE(g.visibleColumns(), QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(g.view()->model()->rowCount(), 4);
    g.setHeaderCentered(-1);
    QCOMPARE(g.view()->model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::Alignment(Qt::AlignCenter));

    // A new packet with other fields rebuilds the columns on its own.
    ClientDataSet other;
    other.addFieldDef("X", FieldType::Integer);
    other.createDataSet();
    ds.setData(other.data());
    QCOMPARE(g.columnCount(), 1);
    QCOMPARE(g.columnFieldName(0), QStringLiteral("X"));
}

void TestDataGrid::footerCountsVisibleRows()
{
    ClientDataSet ds;
    fillCities(ds);
    DataGrid g;
    g.setDataSet(&ds);
    QVERIFY(!g.hasFooter());
    g.setFooterCountField("Code");
    QCOMPARE(g.footerText(), QStringLiteral("4"));
    ds.setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName("ParentID")->asString() == "0"; });
    ds.setFiltered(true);
    QCOMPARE(g.footerText(), QStringLiteral("2"));
    QCOMPARE(g.view()->model()->rowCount(), 2);
}

void TestDataGrid::currentRowFollowsBothWays()
{
    ClientDataSet ds;
    fillCities(ds);
    DataGrid g;
    g.setDataSet(&ds);
    ds.setRecNo(2);
    QCOMPARE(g.view()->currentIndex().row(), 2);
    g.view()->setCurrentIndex(g.view()->model()->index(3, 1));
    QCOMPARE(ds.recNo(), 3);
    QCOMPARE(ds.fieldByName("Code")->asString(), QStringLiteral("001002"));
}

void TestDataGrid::doubleClickOnEmptyGrid()
{
    ClientDataSet ds;
    ds.addFieldDef("A", FieldType::String, 5);
    ds.createDataSet();
    DataGrid g;
    g.setReadOnly(true);
    g.setDataSet(&ds);
    g.resize(300, 200);
    g.show();
    QSignalSpy spy(&g, &DataGrid::doubleClicked);
    QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(spy.count(), 1);
}

void TestDataGrid::layoutRoundTrip()
{
    ClientDataSet ds;
    fillCities(ds);
    DataGrid a;
    a.setDataSet(&ds);
    a.setColumnCaption(1, "城市");
    a.setColumnWidth(1, 177);
    a.setColumnVisible(2, false);
    a.setColumnVisible(5, true); // the hidden field stays hidden
    QVERIFY(!a.isColumnVisible(5));
    a.moveColumn(3, 0);
    const QString layout = a.saveLayout();

    DataGrid b;
    b.setDataSet(&ds);
    b.restoreLayout(layout);
    QCOMPARE(b.columnCaption(1), QStringLiteral("城市"));
    QCOMPARE(b.columnWidth(1), 177);
    QVERIFY(!b.isColumnVisible(2));
    QVERIFY(!b.isColumnVisible(5));
    QCOMPARE(b.visibleColumns(), a.visibleColumns());
    QCOMPARE(b.visibleColumns().first(), 3);
    QCOMPARE(b.saveLayout(), layout);
}

void TestDataGrid::layoutIgnoresUnknownAndKeepsMissingCaption()
{
    ClientDataSet ds;
    fillCities(ds);
    DataGrid g;
    g.setDataSet(&ds);
    g.restoreLayout(R"({"version":1,"columns":[
        {"field":"Nope","caption":"x","visible":false,"width":50,"position":0},
        {"field":"name","visible":false},
        {"field":"Code","caption":"编号","position":2}]})");
    QCOMPARE(g.columnCount(), 6);                      // nothing created or removed
    QCOMPARE(g.columnCaption(1), QStringLiteral("Name")); // no caption stored: unchanged
    QVERIFY(!g.isColumnVisible(1));
    QCOMPARE(g.columnCaption(0), QStringLiteral("编号"));
    QCOMPARE(g.columnPosition(0), 2);
    g.restoreLayout("not a layout");                   // ignored
    QCOMPARE(g.columnCaption(0), QStringLiteral("编号"));
    // A stored layout never brings a hidden field (a secret) onto the screen.
    g.restoreLayout(R"({"columns":[{"field":"Secret","visible":true}]})");
    QVERIFY(!g.isColumnVisible(5));
}

void TestDataGrid::bestFitWidensToContent()
{
    ClientDataSet ds;
    fillCities(ds);
    ds.setRecNo(0);
    ds.edit();
    ds.fieldByName("Name")->setValue(QString(60, QChar(0x5317)));
    ds.post();
    DataGrid g;
    g.setDataSet(&ds);
    g.setColumnWidth(1, 20);
    g.bestFit();
    QVERIFY(g.columnWidth(1) > g.view()->fontMetrics().horizontalAdvance(QString(50, QChar(0x5317))));

    // Every fit measures afresh: the long name gone, the column narrows to the others.
    ds.setRecNo(0);
    ds.edit();
    ds.fieldByName("Name")->setValue(QStringLiteral("北京市"));
    ds.post();
    g.bestFit();
    QVERIFY(g.columnWidth(1) < g.view()->fontMetrics().horizontalAdvance(QString(10, QChar(0x5317))));
}

namespace {

// Rows of one text each: 'Text' is what the rows hold, a few thousand of them (a
// null string: Null). Loaded as a query's rows are (texts kept as UTF-8, those a
// column repeats shared), or appended and posted one by one.
void fillTexts(ClientDataSet &ds, const QStringList &texts, bool loaded)
{
    if (loaded) {
        FieldDef n, text;
        n.name = QStringLiteral("N");
        n.type = FieldType::Integer;
        text.name = QStringLiteral("Text");
        text.type = FieldType::String;
        text.size = 200;
        const QList<FieldDef> fields{n, text};
        DataSetLoader loader(ds);
        loader.begin(fields);
        auto *layout = new rowstore::RowLayout(fields);
        RowValues::Builder b(2, layout);
        for (int i = 0; i < texts.size(); ++i) {
            b.addInt(i);
            if (texts.at(i).isNull()) {
                b.addNull();
            } else {
                const QByteArray u = texts.at(i).toUtf8();
                b.addUtf8(u.constData(), u.size());
            }
            loader.addRow(b.finish());
        }
        layout->freeze();
        loader.finish();
        ds.first();
        return;
    }
    ds.addFieldDef("N", FieldType::Integer);
    ds.addFieldDef("Text", FieldType::String, 200);
    ds.createDataSet();
    for (int i = 0; i < texts.size(); ++i) {
        ds.append();
        ds.field(0)->setValue(i);
        if (!texts.at(i).isNull())
            ds.field(1)->setValue(texts.at(i));
        ds.post();
    }
    ds.mergeChangeLog();
    ds.first();
}

} // namespace

// A fit gives every column the width Qt's own fit gives it (the same rows measured,
// the widest text as the delegate lays it out), but lays out only a few cells: the
// widest ones, and the texts whose width is not that of their characters.
void TestDataGrid::bestFitLaysOutFewCells_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("loaded"); // as a query's rows, else appended one by one
    QTest::addColumn<int>("scrollTo"); // -1: the grid is not shown
    QTest::addColumn<int>("mostLaidOut");
    const QString city[] = {QStringLiteral("北京"), QStringLiteral("石家庄"), QStringLiteral("乌鲁木齐"),
                            QStringLiteral("上海")};
    QStringList names, codes, words, beyond, joined, repeated, nulls;
    for (int i = 0; i < 3000; ++i) {
        // Names of 2 to 24 characters, all different; the longest first comes at 700.
        names << city[i % 4] + QString(i == 700 ? 22 : 2 + (i * 7919) % 19, QChar(0x534E)) + QString::number(i);
        codes << QStringLiteral("ZP-2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
        // Words with kerning pairs and ligatures, whose widths are not their characters'.
        const QString parts[] = {QStringLiteral("AVA"), QStringLiteral("office"), QStringLiteral("WAT"),
                                 QStringLiteral("fi"), QStringLiteral("To."), QStringLiteral("mm")};
        QString w;
        for (int k = 0; k < 2 + i % 5; ++k)
            w += parts[(i + k * 7) % 6];
        words << w + QString::number(i % 97);
        beyond << (i == 2500 ? QString(60, QChar(0x6C49)) : QStringLiteral("短%1").arg(i));
        // Marks, a character beyond the basic plane, lines and tabs: each laid out.
        joined << (i % 4 == 0   ? QStringLiteral("e\u0301t\u00E9%1").arg(i % 5)
                   : i % 4 == 1 ? QString::fromUcs4(U"\U0001F600 %1").arg(i % 5)
                   : i % 4 == 2 ? QStringLiteral("上\n海市%1").arg(i % 5)
                                : QStringLiteral("a\tb%1").arg(i % 5));
        // A few names over and over (shared by the rows), the longest only far down.
        repeated << (i == 2800 ? QStringLiteral("中国工商银行股份有限公司福州分行营业部") : city[i % 4] + city[i % 3]);
        nulls << (i % 3 ? QString() : QStringLiteral("备注%1").arg(i % 50));
    }
    for (const bool loaded : {false, true}) {
        const char *as = loaded ? ", loaded" : "";
        QTest::addRow("names%s", as) << names << loaded << -1 << 4;
        QTest::addRow("names, scrolled to the middle%s", as) << names << loaded << 1500 << 4;
        QTest::addRow("codes of one width%s", as) << codes << loaded << -1 << 4;
        QTest::addRow("kerned words%s", as) << words << loaded << -1 << 4;
        QTest::addRow("the widest beyond the rows measured%s", as) << beyond << loaded << -1 << 4;
        QTest::addRow("texts laid out whole%s", as) << joined << loaded << -1 << 24;
        QTest::addRow("a few names repeated%s", as) << repeated << loaded << -1 << 4;
        QTest::addRow("mostly Null%s", as) << nulls << loaded << -1 << 4;
    }
}

void TestDataGrid::bestFitLaysOutFewCells()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, loaded);
    QFETCH(int, scrollTo);
    QFETCH(int, mostLaidOut);
    ClientDataSet ours, qts;
    fillTexts(ours, texts, loaded);
    fillTexts(qts, texts, loaded);
    DataGrid g, reference;
    MeasureCounter counter, referenceCounter;
    g.view()->setStyle(&counter);
    reference.view()->setStyle(&referenceCounter);
    g.setDataSet(&ours);
    reference.setDataSet(&qts);
    if (scrollTo >= 0) {
        for (DataGrid *grid : {&g, &reference}) {
            grid->resize(400, 300);
            grid->show();
            QVERIFY(QTest::qWaitForWindowExposed(grid));
            grid->view()->scrollTo(grid->model()->index(scrollTo, 1), QAbstractItemView::PositionAtTop);
        }
    }
    counter.laidOut = 0;
    g.bestFit();
    reference.view()->resizeColumnsToContents();
    for (int c = 0; c < 2; ++c)
        QCOMPARE(g.columnWidth(c), reference.columnWidth(c));
    QVERIFY2(counter.laidOut <= mostLaidOut, qPrintable(QString::number(counter.laidOut)));
    QVERIFY(referenceCounter.laidOut > 900); // Qt's fit lays out every different text
}

namespace {

// Bills of every kind of value: numbers and dates repeated over the rows (Null
// now and then), a number shown through a get-text hook that reads another field
// of its row, a text through one, a password, a long hidden text. Loaded as a
// query's rows are, or appended and posted one by one.
void fillKinds(ClientDataSet &ds, bool loaded)
{
    const QList<QPair<const char *, FieldType>> defs{
        {"N", FieldType::Integer},     {"Amount", FieldType::Float},  {"Day", FieldType::Date},
        {"Stamp", FieldType::DateTime}, {"Rate", FieldType::Integer},  {"Name", FieldType::String},
        {"Code", FieldType::String},   {"Secret", FieldType::String}, {"Remark", FieldType::String}};
    const int rows = 2000;
    auto value = [](int i, int f) -> QVariant {
        switch (f) {
        case 0: return i == 700 ? qlonglong(123456789012) : qlonglong(i % 37 * 1000003);
        case 1: return i % 11 == 0 ? QVariant() : QVariant(i % 50 * 12345.5 + (i == 900 ? 987654321 : 0.25));
        case 2: return i % 13 == 0 ? QVariant() : QVariant(QDate(2020, 1 + i % 12, 1 + i % 28));
        case 3: return QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(i % 24, 0));
        case 4: return qlonglong(i % 9);
        case 5: return QStringLiteral("北京") + QString(i % 17, QChar(0x534E));
        case 6: return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        case 7: return QString(80, QLatin1Char('s'));
        default: return i % 4 ? QVariant() : QVariant(QStringLiteral("备注%1").arg(i % 40));
        }
    };
    if (loaded) {
        QList<FieldDef> fields;
        for (const auto &[name, type] : defs) {
            FieldDef d;
            d.name = QString::fromLatin1(name);
            d.type = type;
            d.size = type == FieldType::String ? 100 : 0;
            fields << d;
        }
        DataSetLoader loader(ds);
        loader.begin(fields);
        auto *layout = new rowstore::RowLayout(fields);
        RowValues::Builder b(int(fields.size()), layout);
        for (int i = 0; i < rows; ++i) {
            for (int f = 0; f < fields.size(); ++f) {
                const QVariant v = value(i, f);
                if (v.isNull())
                    b.addNull();
                else
                    b.add(v);
            }
            loader.addRow(b.finish());
        }
        layout->freeze();
        loader.finish();
    } else {
        for (const auto &[name, type] : defs)
            ds.addFieldDef(name, type, type == FieldType::String ? 100 : 0);
        ds.createDataSet();
        for (int i = 0; i < rows; ++i) {
            ds.append();
            for (int f = 0; f < int(defs.size()); ++f)
                if (!value(i, f).isNull())
                    ds.field(f)->setValue(value(i, f));
            ds.post();
        }
        ds.mergeChangeLog();
    }
    ds.field(7)->setVisible(false);
    // The rate of the longest names is shown in words: the same rate is shown
    // otherwise in other rows.
    Field *name = ds.field(5);
    ds.field(4)->setOnGetText([name](Field &, QString &text, bool) {
        if (name->asString().size() == 18)
            text = QStringLiteral("（停用的费率）");
    });
    ds.field(6)->setOnGetText([](Field &, QString &text, bool) { text = QStringLiteral("编号 ") + text; });
    ds.first();
}

} // namespace

// A fit gives every shown column the width Qt's own fit gives it, whatever the
// column holds: numbers and dates (with a column's fixed decimals), texts through
// a get-text hook, a password, Null cells, and the row being edited, which is
// measured on the values in its edit buffer.
void TestDataGrid::bestFitMeasuresEveryKindOfCell_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("edited");
    QTest::newRow("appended") << false << false;
    QTest::newRow("loaded") << true << false;
    QTest::newRow("appended, a row being edited") << false << true;
    QTest::newRow("loaded, a row being edited") << true << true;
}

void TestDataGrid::bestFitMeasuresEveryKindOfCell()
{
    QFETCH(bool, loaded);
    QFETCH(bool, edited);
    ClientDataSet ours, qts;
    fillKinds(ours, loaded);
    fillKinds(qts, loaded);
    DataGrid g, reference;
    for (DataGrid *grid : {&g, &reference}) {
        grid->setDataSet(grid == &g ? &ours : &qts);
        grid->setColumnDecimals(1, 2);
        grid->setColumnPasswordEditor(6);
    }
    if (edited) {
        for (ClientDataSet *ds : {&ours, &qts}) {
            ds->setRecNo(5);
            ds->edit();
            ds->field(0)->setValue(qlonglong(98765432109876));
            ds->field(2)->setValue(QDate(2031, 12, 30));
            ds->field(5)->setValue(QString(40, QChar(0x534E)));
            ds->field(8)->setValue(QStringLiteral("正在编辑的一行的很长的备注"));
        }
    }
    g.bestFit();
    reference.view()->resizeColumnsToContents();
    QVERIFY(!g.isColumnVisible(7));
    for (int c = 0; c < 9; ++c) {
        if (c != 7)
            QCOMPARE(g.columnWidth(c), reference.columnWidth(c));
    }
    // The buffer, not the stored row, is what is measured.
    const QFontMetrics fm = g.view()->fontMetrics();
    QCOMPARE(g.columnWidth(5) > fm.horizontalAdvance(QString(35, QChar(0x534E))), edited);
}

namespace {

// A table view that hands out the options of its cells, as its paint event makes them.
class OptionView : public QTableView
{
public:
    QStyleOptionViewItem itemOption() const
    {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        return o;
    }
};

// The pixels two images differ in (every pixel when their sizes differ).
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// The grid's own painter draws a cell of one line of text pixel for pixel as the
// style draws it (the style's own drawing of the same cell is the reference), and
// leaves to the style the cells it does not draw: texts that are elided or break
// into lines, cells with a check box.
void TestDataGrid::textCellDrawnAsTheStyleDrawsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how"); // words: null, right, centre, top, bottom, selected, focus,
                                      // alternate, inactive, disabled, bold, large, check, wrap
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("ours"); // false: left to the style
    const QSize cell(120, 25);
    const QString cjk = QStringLiteral("福州东方文化传媒股份有限公司");
    QTest::newRow("chinese") << cjk << "" << QSize(260, 25) << true;
    QTest::newRow("latin") << QStringLiteral("ZP-2024-07-0012 AVA office") << "" << QSize(200, 25) << true;
    QTest::newRow("amount, right") << QStringLiteral("1234567.89") << "right" << cell << true;
    QTest::newRow("amount, right, selected") << QStringLiteral("-0.50") << "right selected" << cell << true;
    QTest::newRow("centred") << QStringLiteral("已开票") << "centre" << cell << true;
    QTest::newRow("top") << QStringLiteral("上海市") << "top" << QSize(120, 40) << true;
    QTest::newRow("bottom") << QStringLiteral("上海市") << "bottom" << QSize(120, 40) << true;
    QTest::newRow("lower than its text") << QStringLiteral("北京市朝阳区") << "" << QSize(120, 9) << true;
    QTest::newRow("empty") << QString() << "" << cell << true;
    QTest::newRow("empty, current") << QString() << "selected focus" << cell << true;
    QTest::newRow("null") << QString() << "null" << cell << true;
    QTest::newRow("null, selected, alternate") << QString() << "null selected alternate" << cell << true;
    QTest::newRow("selected") << cjk << "selected" << QSize(260, 25) << true;
    QTest::newRow("current") << cjk << "selected focus" << QSize(260, 25) << true;
    QTest::newRow("focus only") << QStringLiteral("2024-01-31") << "focus" << cell << true;
    QTest::newRow("alternate row") << QStringLiteral("2024-01-31") << "alternate" << cell << true;
    QTest::newRow("alternate, selected, inactive") << cjk << "alternate selected inactive" << QSize(260, 25) << true;
    QTest::newRow("inactive, current") << cjk << "selected focus inactive" << QSize(260, 25) << true;
    QTest::newRow("disabled") << QStringLiteral("中国工商银行") << "disabled" << cell << true;
    QTest::newRow("bold") << QStringLiteral("Bold 加粗") << "bold" << cell << true;
    QTest::newRow("large font") << QStringLiteral("大字 Big") << "large" << QSize(160, 40) << true;
    QTest::newRow("mixed scripts") << QStringLiteral("Ab 中文 123 ÄÖ ελληνικά кириллица") << "" << QSize(400, 25) << true;
    QTest::newRow("marks and emoji") << QString::fromUcs4(U"e\u0301t\u00E9 \U0001F600 x") << "" << cell << true;
    QTest::newRow("right to left inside") << QStringLiteral("abc \u05E9\u05DC\u05D5\u05DD 12") << "" << QSize(160, 25) << true;
    QTest::newRow("tab") << QStringLiteral("a\tb") << "" << cell << true;
    QTest::newRow("elided") << cjk << "" << QSize(60, 25) << false;
    QTest::newRow("elided, right, selected") << QStringLiteral("123456789012.34") << "right selected" << QSize(50, 25) << false;
    QTest::newRow("two lines") << QStringLiteral("上\u2028海市") << "" << cell << false;
    QTest::newRow("check box") << QStringLiteral("x") << "check" << cell << false;
    QTest::newRow("wrapped") << QStringLiteral("上海市") << "wrap" << cell << false;
}

void TestDataGrid::textCellDrawnAsTheStyleDrawsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(QSize, size);
    QFETCH(bool, ours);
    const QStringList words = how.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    OptionView view;
    view.setWordWrap(words.contains(QStringLiteral("wrap"))); // the grid's cells do not wrap
    QStyle *style = view.style();
    QCOMPARE(style->metaObject()->className(), "QFusionStyle"); // the style the painter follows
    QStyleOptionViewItem opt = view.itemOption();
    opt.state |= QStyle::State_Enabled | QStyle::State_Active;
    opt.rect = QRect(QPoint(7, 5), size);
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (!words.contains(QStringLiteral("null"))) {
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = text;
    }
    const std::pair<const char *, Qt::Alignment> alignments[] = {
        {"right", Qt::AlignRight | Qt::AlignVCenter}, {"centre", Qt::AlignCenter},
        {"top", Qt::AlignLeft | Qt::AlignTop}, {"bottom", Qt::AlignLeft | Qt::AlignBottom}};
    for (const auto &[word, alignment] : alignments)
        if (words.contains(QLatin1String(word)))
            opt.displayAlignment = alignment;
    const std::pair<const char *, QStyle::StateFlag> states[] = {
        {"selected", QStyle::State_Selected}, {"focus", QStyle::State_HasFocus}};
    for (const auto &[word, state] : states)
        if (words.contains(QLatin1String(word)))
            opt.state |= state;
    if (words.contains(QStringLiteral("inactive")))
        opt.state &= ~QStyle::State_Active;
    if (words.contains(QStringLiteral("disabled")))
        opt.state &= ~QStyle::State_Enabled;
    if (words.contains(QStringLiteral("alternate")))
        opt.features |= QStyleOptionViewItem::Alternate;
    if (words.contains(QStringLiteral("check"))) {
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.checkState = Qt::Checked;
    }
    if (words.contains(QStringLiteral("bold")))
        opt.font.setBold(true);
    if (words.contains(QStringLiteral("large")))
        opt.font.setPixelSize(24);
    opt.fontMetrics = QFontMetrics(opt.font);

    auto draw = [&](const std::function<void(QPainter *)> &paint) {
        QImage image(size + QSize(14, 10), QImage::Format_RGB32);
        image.fill(QColor(0x40, 0x80, 0x20));
        QPainter p(&image);
        paint(&p);
        return image;
    };
    bool drawn = false;
    const QImage mine = draw([&](QPainter *p) { drawn = DataGridDelegate::paintTextCell(p, opt, style); });
    QCOMPARE(drawn, ours);
    if (!ours) {
        QCOMPARE(differingPixels(mine, draw([](QPainter *) {})), 0); // nothing drawn
        return;
    }
    const QImage styles = draw([&](QPainter *p) { style->drawControl(QStyle::CE_ItemViewItem, &opt, p, &view); });
    if (!text.isEmpty())
        QVERIFY(styles != draw([](QPainter *) {})); // a text to compare was drawn
    QCOMPARE(differingPixels(mine, styles), 0);
}

// A whole grid (texts of every kind, numbers, dates, empty and Null cells, elided
// texts, a check box column, alternate rows, the current row selected and its cell
// with the keyboard) looks the same drawn by the grid's delegate and by the style.
void TestDataGrid::gridDrawnAsTheStyleDrawsIt()
{
    ClientDataSet ds;
    ds.addFieldDef("Code", FieldType::String, 15);
    ds.addFieldDef("Name", FieldType::String, 80);
    ds.addFieldDef("Amount", FieldType::Float);
    ds.addFieldDef("Opened", FieldType::Date);
    ds.addFieldDef("Done", FieldType::String, 1);
    ds.addFieldDef("Remark", FieldType::String, 80);
    ds.createDataSet();
    const QString names[] = {QStringLiteral("北京市"), QStringLiteral("Haidian District"), QString(),
                             QStringLiteral("福州东方文化传媒股份有限公司福州东方文化传媒股份有限公司"),
                             QStringLiteral("AVA office Tō"), QStringLiteral("上\n海市")};
    for (int i = 0; i < 24; ++i) {
        ds.append();
        ds.field(0)->setValue(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        if (i % 7 != 3)
            ds.field(1)->setValue(names[i % 6]);
        ds.field(2)->setValue(i * 1234.5 - 100);
        if (i % 5)
            ds.field(3)->setValue(QDate(2024, 1 + i % 12, 1 + i));
        ds.field(4)->setValue(i % 3 ? QStringLiteral("1") : QStringLiteral("0"));
        if (i % 4)
            ds.field(5)->setValue(QString(i, QChar(0x5907)) + QStringLiteral(" note %1").arg(i));
        ds.post();
    }
    ds.mergeChangeLog();
    ds.setRecNo(4);

    DataGrid g;
    g.resize(560, 420);
    g.setDataSet(&ds);
    g.setColumnCheckBox(4, QStringLiteral("1"), QStringLiteral("0"));
    g.setColumnDecimals(2, 2);
    g.bestFit();
    g.setColumnWidth(1, 150); // the longest names elided
    g.setColumnWidth(5, 120);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.activateWindow();
    g.view()->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&g));
    QVERIFY(g.view()->hasFocus());
    QCOMPARE(g.view()->currentIndex().row(), 4);

    // The style's drawing: text cells drawn by the style, check boxes as the grid draws them.
    class StyleDrawn : public DataGridDelegate
    {
    public:
        using DataGridDelegate::DataGridDelegate;
        void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &index) const override
        {
            if (column(index.column()).kind == GridColumnEditor::Text)
                QStyledItemDelegate::paint(p, o, index);
            else
                DataGridDelegate::paint(p, o, index);
        }
    };
    auto *ours = dynamic_cast<DataGridDelegate *>(g.view()->itemDelegate());
    QVERIFY(ours);
    StyleDrawn reference;
    reference.columns = ours->columns;
    const QImage mine = g.view()->viewport()->grab().toImage();
    g.view()->setItemDelegate(&reference);
    const QImage styles = g.view()->viewport()->grab().toImage();
    g.view()->setItemDelegate(ours);
    QCOMPARE(differingPixels(mine, styles), 0);
    QVERIFY(mine != QImage(mine.size(), mine.format())); // something was drawn
}

void TestDataGrid::keywordMatches_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("match");
    QTest::newRow("empty keyword") << 2 << "" << true;
    QTest::newRow("name substring") << 0 << "北" << true;
    QTest::newRow("other row") << 1 << "北" << false;
    QTest::newRow("case counts") << 2 << "haidian" << false;
    QTest::newRow("exact case") << 2 << "Haid" << true;
    QTest::newRow("number as stored") << 1 << "2000" << true;
    QTest::newRow("date as yyyy-MM-dd") << 0 << "2026-01-02" << true;
    QTest::newRow("parent code") << 3 << "001" << true;
    QTest::newRow("invisible field not searched") << 0 << "pw-one" << false;
    QTest::newRow("null is empty text") << 2 << "-" << false;
}

void TestDataGrid::keywordMatches()
{
    QFETCH(int, row);
    QFETCH(QString, keyword);
    QFETCH(bool, match);
    ClientDataSet ds;
    fillCities(ds);
    ds.setRecNo(row);
    QCOMPARE(KeywordFilter::matches(ds, keyword), match);
}

void TestDataGrid::keywordTimerWaitsForTheLastKeystroke()
{
    QLineEdit edit;
    KeywordFilter f(&edit);
    QSignalSpy spy(&f, &KeywordFilter::triggered);
    QCOMPARE(f.timer()->interval(), 500);
    QVERIFY(f.timer()->isSingleShot());
    QVERIFY(!f.timer()->isActive()); // off until something is typed
    edit.setText("a");
    QVERIFY(f.timer()->isActive());
    QTest::qWait(150);
    edit.setText("ab");
    QVERIFY(f.timer()->remainingTime() > 450); // every keystroke starts the delay again
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().first().toString() == "ab", 3000);
    QVERIFY(clock.elapsed() >= 400);
    QVERIFY(!f.timer()->isActive()); // fires once, then waits for the next keystroke
}

void TestDataGrid::treeBuildsFromParentCodes()
{
    ClientDataSet ds;
    fillCities(ds);
    // The root record, its own parent.
    ds.append();
    ds.fieldByName("Code")->setValue("0");
    ds.fieldByName("ParentID")->setValue("0");
    ds.fieldByName("Name")->setValue("地区分类");
    ds.post();
    DBTreeView t;
    t.setKeyField("Code");
    t.setListField("Name");
    t.setParentField("ParentID");
    t.setDataSet(&ds);
    QCOMPARE(t.topLevelItemCount(), 1);
    QTreeWidgetItem *root = t.topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("地区分类"));
    QCOMPARE(t.nodeKey(root), QStringLiteral("0"));
    QCOMPARE(root->childCount(), 2);
    QTreeWidgetItem *bj = t.findNode("001");
    QVERIFY(bj);
    QCOMPARE(bj->parent(), root);
    QCOMPARE(bj->childCount(), 2);
    QCOMPARE(t.findNode("001002")->parent(), bj);
    QCOMPARE(t.allNodes().size(), 5);
}

void TestDataGrid::treeFollowsDataSetAndBack()
{
    ClientDataSet ds;
    fillCities(ds);
    DBTreeView t;
    t.setKeyField("Code");
    t.setListField("Name");
    t.setParentField("ParentID");
    t.setDataSet(&ds);
    QCOMPARE(t.topLevelItemCount(), 2); // no root record: the first level is the top
    QSignalSpy spy(&t, &DBTreeView::changed);
    QVERIFY(ds.locate("Code", "001002"));
    QCOMPARE(t.nodeKey(t.currentItem()), QStringLiteral("001002"));
    QCOMPARE(spy.count(), 1);
    t.setCurrentItem(t.findNode("002"));
    QCOMPARE(ds.fieldByName("Code")->asString(), QStringLiteral("002"));
    QCOMPARE(spy.count(), 2);
    t.blockChanged(true);
    ds.first();
    QCOMPARE(t.nodeKey(t.currentItem()), QStringLiteral("001"));
    QCOMPARE(spy.count(), 2);
}

void TestDataGrid::treeSurvivesCycles()
{
    ClientDataSet ds;
    ds.addFieldDef("Code", FieldType::String, 5);
    ds.addFieldDef("Name", FieldType::String, 5);
    ds.addFieldDef("ParentID", FieldType::String, 5);
    ds.createDataSet();
    const char *rows[][3] = {{"A", "a", "B"}, {"B", "b", "A"}, {"C", "c", "C"}, {"D", "d", "Z"}};
    for (auto &r : rows) {
        ds.append();
        ds.field(0)->setValue(r[0]);
        ds.field(1)->setValue(r[1]);
        ds.field(2)->setValue(r[2]);
        ds.post();
    }
    DBTreeView t;
    t.setKeyField("Code");
    t.setListField("Name");
    t.setParentField("ParentID");
    t.setDataSet(&ds);
    QCOMPARE(t.allNodes().size(), 4); // every row shows once
    QVERIFY(t.findNode("C")->parent() == nullptr);
    QVERIFY(t.findNode("D")->parent() == nullptr);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
