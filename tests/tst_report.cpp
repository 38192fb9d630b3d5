// The report engine: template files, value formats, preparation with a data row,
// PDF output checked with poppler's tools, the preview window, direct print and
// the designer.
#include "bills/DefPreview2.h"
#include "system/apperror.h"
#include "ui/modal.h"
#include "dataset/clientdataset.h"
#include "report/reportdataset.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"
#include "report/reportformat.h"
#include "report/reportpreview.h"
#include "report/reportrenderer.h"
#include "ui/gridprinter.h"
#include "support/pdftext.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "system/appdirs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QImageReader>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The page size pdfinfo reports, in millimetres.
QSizeF pdfPageSize(const QString &pdf)
{
    // Runs pdfinfo for up to 30 s and reads the "Page size: W x H pts" line from its output.
    // Points become millimetres through 25.4 / 72; for example, 566.93 x 283.46 pts gives 200 x
    // 100 mm. When the line is absent, for instance because the tool is missing or failed, the
    // result is an empty QSizeF, so the callers' size comparisons fail rather than crash.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The pattern is static, so it is compiled once for every call. Each capture takes digits and
    // dots only, which matches the decimal point sizes pdfinfo prints.
    static const QRegularExpression re(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const auto m = re.match(out);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * (25.4 / 72.0) : QSizeF();
}

// The first page of a PDF rasterised by pdftoppm at 'dpi'.
QImage pdfImage(const QString &pdf, int dpi)
{
    // With -singlefile, pdftoppm writes exactly base + ".png", with no page number in the name, so
    // the path read back at the end is known in advance.
    const QString base = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-singlefile"), pdf, base});
    // A time-out of 60 s or a non-zero exit ends the whole test run with pdftoppm's error output.
    // The function never returns an image that was not produced.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftoppm failed: %s", p.readAllStandardError().constData());
    return QImage(base + QStringLiteral(".png"));
}

// Words inside a box (centre inside), joined from left to right.
QString textIn(const QList<PdfWord> &words, const QRectF &mm)
{
    // A word belongs to the box when its centre lies inside, so a glyph that overhangs the edge
    // slightly still counts. The words are sorted by their left edge only and joined with no
    // separator. Single spaced characters and Chinese runs therefore reassemble into one string,
    // but words on two lines of one box are mixed by x.
    QList<PdfWord> in;
    for (const PdfWord &w : words)
        if (mm.contains(w.mm.center()))
            in << w;
    std::sort(in.begin(), in.end(), [](const PdfWord &a, const PdfWord &b) { return a.mm.left() < b.mm.left(); });
    QString s;
    for (const PdfWord &w : in)
        s += w.text;
    return s;
}

// Returns the first word whose text matches exactly, as a pointer into the given list, or nullptr.
// The pointer is valid only while that list lives.
const PdfWord *findWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// A bill template over a solid red "scanned form".
const char *kBillTemplate = R"({
  "format": "qxpd-report", "version": 1,
  "page": {"width": 200, "height": 100},
  "items": [
    {"name": "Picture1", "kind": "picture", "x": 0, "y": 0, "w": 200, "h": 100, "file": "blank.png"},
    {"name": "Memo1", "kind": "text", "x": 20, "y": 10, "w": 80, "h": 8, "text": "[CPName]",
     "font": {"family": "宋体", "size": 12}},
    {"name": "Memo2", "kind": "text", "x": 20, "y": 30, "w": 80, "h": 8, "text": "[CPDate]",
     "format": "date:yyyy年M月d日", "font": {"family": "黑体", "size": 10.5}},
    {"name": "Memo3", "kind": "text", "x": 110, "y": 30, "w": 70, "h": 8, "text": "[XiaoxieJiner]",
     "format": "number:#,##0.00", "align": "right"},
    {"name": "Memo4", "kind": "text", "x": 20, "y": 45, "w": 160, "h": 8, "text": "人民币[DaxieJiner]"},
    {"name": "Digits1", "kind": "digits", "x": 130, "y": 60, "w": 60, "h": 8, "field": "XiaoxieJiner",
     "cells": 12, "pitch": 5, "currency": "¥", "font": {"family": "黑体", "size": 12}},
    {"name": "Hidden1", "kind": "text", "x": 20, "y": 80, "w": 60, "h": 8, "text": "HIDDENTEXT", "visible": false},
    {"name": "Line1", "kind": "line", "x": 20, "y": 90, "w": 60, "h": 0, "width": 0.5},
    {"name": "Shape1", "kind": "box", "x": 120, "y": 80, "w": 50, "h": 10}
  ]
})";

QVariantMap billRow()
{
    return {{QStringLiteral("CPName"), QStringLiteral("ACME机械公司")},
            {QStringLiteral("CPDate"), QDate(2026, 3, 9)},
            {QStringLiteral("XiaoxieJiner"), 1234567.5},
            {QStringLiteral("DaxieJiner"), QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元伍角整")}};
}

// The thresholds leave room for the colour shifts of rasterising. Red is the picture's fill and
// white is bare paper, so one pixel tells whether the scanned form was drawn.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool isWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name. All files the tests write go into m_dir. initTestCase puts the red picture and the
// bill template there first, and most tests read them.
class TestReport : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir removes the folder and everything in it when the test object is destroyed at
    // the end of the run.
    QTemporaryDir m_dir;
    QString m_template; // path of the bill template in m_dir

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase();
    void badTemplatesGiveClearErrors_data();
    void badTemplatesGiveClearErrors();
    void damagedFilesNeverCrash();
    void saveAndLoadRoundTrip();
    void failedSaveKeepsOldFile();
    void formats_data();
    void formats();
    void digitCells_data();
    void digitCells();
    void prepareFaults_data();
    void prepareFaults();
    void clientDataSetRow();
    void pdfShowsValuesWherePlaced();
    void spacingAndWrapInPdf();
    void textStaysInItsBox_data();
    void textStaysInItsBox();
    void latinWordsWrapWhole();
    void pdfTextLayerIsTheText_data();
    void pdfTextLayerIsTheText();
    void pictureOnlyWhenVisible();
    void wideFormKeepsItsPageSize();
    void previewWindow();
    void wholePageFitsTheView_data();
    void wholePageFitsTheView();
    void previewWithoutPicture1();
    void directPrintNeverPrintsPicture1();
    void designerMovesByExactDistance();
    void designerMouseDragAndEdits();
    void designerUndoSteps();
    void designEntryPoint();
    void designerAddsPictureBesideTemplate();
    void designerRefusesAPictureInChinese_data();
    void designerRefusesAPictureInChinese();
    void designerFailedSaveKeepsEdits();
    void noLinkBelowTheProgramFolder_data();
    void noLinkBelowTheProgramFolder();
    void designerNeverSavesThroughALink();
    void picturesAndTemplatesAreRegularFilesOnly_data();
    void picturesAndTemplatesAreRegularFilesOnly();
    void aTemplateOfManyItemsLoadsInLinearTime();
    void printToFileNeverWaitsOrFollowsALink_data();
    void printToFileNeverWaitsOrFollowsALink();
    void printDialogRefusesAPipeOrALink_data();
    void printDialogRefusesAPipeOrALink();
};

// The picture is saved as blank.png beside the template because Picture1's "file" is resolved
// relative to the template's folder. The template's file name is Chinese, so every test that loads
// it also passes a non-ASCII path.
void TestReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(path(QStringLiteral("blank.png"))));
    m_template = path(QStringLiteral("现金支票.rmf"));
    QVERIFY(writeFile(m_template, kBillTemplate));
}

void TestReport::badTemplatesGiveClearErrors_data()
{
    // Each row gives the bytes of a template file and a fragment that the load error must contain.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fault");
    // head is a valid template up to the opening of "items". item() appends the given item text
    // and closes the array and the object, so in those rows only the item is at fault.
    const QByteArray head = R"({"format": "qxpd-report", "version": 1, "page": {"width": 100, "height": 50}, "items": [)";
    auto item = [&](const char *json) { return head + json + "]}"; };
    // Bytes that are not JSON at all and an empty file give the same "not a valid template"
    // message.
    QTest::addRow("not json") << QByteArray("PK\x03\x04 binary") << "不是有效的模板文件";
    QTest::addRow("empty") << QByteArray() << "不是有效的模板文件";
    QTest::addRow("other json") << QByteArray(R"({"a": 1})") << "不是本系统的报表模板";
    QTest::addRow("newer version") << QByteArray(R"({"format": "qxpd-report", "version": 2, "page": {"width": 100, "height": 50}})")
                                   << "高于本程序支持的版本";
    QTest::addRow("no page") << QByteArray(R"({"format": "qxpd-report", "version": 1})") << "page";
    QTest::addRow("tiny page") << QByteArray(R"({"format": "qxpd-report", "version": 1, "page": {"width": 1, "height": 50}})")
                               << "页面大小";
    QTest::addRow("items not array") << QByteArray(R"({"format": "qxpd-report", "version": 1, "page": {"width": 100, "height": 50}, "items": 3})")
                                     << "items";
    QTest::addRow("unknown kind") << item(R"({"name": "A", "kind": "chart", "x": 0, "y": 0, "w": 1, "h": 1})") << "chart";
    QTest::addRow("no name") << item(R"({"kind": "text", "x": 0, "y": 0, "w": 1, "h": 1})") << "没有名称";
    QTest::addRow("duplicate name") << item(R"({"name": "A", "kind": "box", "x": 0, "y": 0, "w": 1, "h": 1},
                                              {"name": "A", "kind": "box", "x": 0, "y": 0, "w": 1, "h": 1})")
                                    << "重复";
    QTest::addRow("x is text") << item(R"({"name": "A", "kind": "box", "x": "1", "y": 0, "w": 1, "h": 1})") << "不是数字";
    QTest::addRow("missing h") << item(R"({"name": "A", "kind": "box", "x": 0, "y": 0, "w": 1})") << "缺失";
    QTest::addRow("negative box") << item(R"({"name": "A", "kind": "box", "x": 0, "y": 0, "w": -1, "h": 1})") << "不能为负";
    QTest::addRow("digits no cells") << item(R"({"name": "D", "kind": "digits", "x": 0, "y": 0, "w": 1, "h": 1, "field": "F", "pitch": 4})")
                                     << "缺失";
    QTest::addRow("digits no field") << item(R"({"name": "D", "kind": "digits", "x": 0, "y": 0, "w": 1, "h": 1, "cells": 3, "pitch": 4})")
                                     << "金额字段";
    QTest::addRow("zero pitch") << item(R"({"name": "D", "kind": "digits", "x": 0, "y": 0, "w": 1, "h": 1, "field": "F", "cells": 3, "pitch": 0})")
                                << "格宽";
    QTest::addRow("bad format") << item(R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 1, "h": 1, "text": "[A]", "format": "money"})")
                                << "格式";
    QTest::addRow("bad number pattern") << item(R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 1, "h": 1, "text": "[A]", "format": "number:abc"})")
                                        << "数字格式";
    QTest::addRow("empty column") << item(R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 1, "h": 1, "text": "a[]b"})") << "[]";
    QTest::addRow("bad color") << item(R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 1, "h": 1, "color": "red"})") << "颜色";
    QTest::addRow("bad align") << item(R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 1, "h": 1, "align": "middle"})") << "align";
    QTest::addRow("font size") << item(R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 1, "h": 1, "font": {"size": 0}})") << "字号";
    // A parent-folder path, an absolute path and a drive-letter path are all refused with the same
    // message, which requires the picture to be in the template's folder.
    QTest::addRow("picture outside folder") << item(R"({"name": "P", "kind": "picture", "x": 0, "y": 0, "w": 1, "h": 1, "file": "../x.png"})")
                                            << "必须在模板所在文件夹内";
    QTest::addRow("absolute picture") << item(R"({"name": "P", "kind": "picture", "x": 0, "y": 0, "w": 1, "h": 1, "file": "/etc/x.png"})")
                                      << "必须在模板所在文件夹内";
    QTest::addRow("drive picture") << item(R"({"name": "P", "kind": "picture", "x": 0, "y": 0, "w": 1, "h": 1, "file": "C:\\x.png"})")
                                   << "必须在模板所在文件夹内";
}

// Each row is written to one file name, and load must throw an AppError. QFAIL is reached only if
// load returned.
void TestReport::badTemplatesGiveClearErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    const QString file = path(QStringLiteral("坏模板.rmf"));
    QVERIFY(writeFile(file, content));
    try {
        ReportTemplate::load(file);
        QFAIL("a faulty template was accepted");
    } catch (const AppError &e) {
        // The message has to name the file in native separators and also contain the row's fault
        // fragment, so a user can find both the file and the reason.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
    }
}

// Every cut of a valid file, and every single byte changed to a quote or a brace,
// either loads or gives the file's error: never a crash.
void TestReport::damagedFilesNeverCrash()
{
    // Loads and prepares many broken variants of the bill template. It also collects every refusal
    // whose message does not name the file.
    const QByteArray good(kBillTemplate);
    const QString file = path(QStringLiteral("damaged.rmf"));
    // true: loaded and prepared; false: refused with the file's error (whose
    // text must name the file). Any other failure escapes and fails the test.
    QStringList unnamed;
    // QFAIL cannot be used in this lambda because it expands to a plain return, and the lambda
    // returns bool. QTest::qFail records the failure and the lambda then returns false itself.
    auto loads = [&](const QByteArray &content) {
        if (!writeFile(file, content)) {
            QTest::qFail("cannot write the template", __FILE__, __LINE__);
            return false;
        }
        // Preparing with billRow also runs the checks that are made only with a row, such as the
        // picture file and the columns. Any exception other than AppError leaves the lambda and
        // fails the test.
        try {
            ReportEngine e;
            e.loadFromFile(file);
            e.setRow(billRow());
            e.prepare();
            return true;
        } catch (const AppError &err) {
            if (!err.message().contains(QStringLiteral("damaged.rmf")))
                unnamed << err.message();
            return false;
        }
    };
    // The unchanged file must load, or every later result in this test would mean nothing.
    QVERIFY(loads(good));
    // A file cut short (the template ends with its closing brace) is never
    // taken as a template.
    for (int n = 0; n < good.size(); n += 7)
        QVERIFY2(!loads(good.left(n)), qPrintable(QStringLiteral("cut at %1").arg(n)));
    // A changed byte may still give a valid template or not; both happen here.
    int loaded = 0, refused = 0;
    // Every 11th byte is replaced in turn by a quote, a closing brace and the digit 1. The ternary
    // chooses which counter to increment.
    for (int i = 0; i < good.size(); i += 11) {
        for (char c : {'"', '}', '1'}) {
            QByteArray bad = good;
            bad[i] = c;
            ++(loads(bad) ? loaded : refused);
        }
    }
    // Both counters must be non-zero, which shows that the variants covered both outcomes. The
    // last check fails with all the unnamed messages joined by '|'.
    QVERIFY(loaded > 0);
    QVERIFY(refused > 0);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('|')));
}

void TestReport::saveAndLoadRoundTrip()
{
    // The bill template has 9 items: Picture1, Memo1 to Memo4, Digits1, Hidden1, Line1 and Shape1.
    const ReportTemplate t = ReportTemplate::load(m_template);
    QCOMPARE(t.items.size(), 9);
    QCOMPARE(t.pageSize, QSizeF(200, 100));
    const ReportItem *digits = t.item(QStringLiteral("Digits1"));
    QVERIFY(digits);
    QCOMPARE(digits->cells, 12);
    QCOMPARE(digits->currency, QStringLiteral("¥"));
    QCOMPARE(digits->font.family, QStringLiteral("黑体"));
    QCOMPARE(t.item(QStringLiteral("Memo3"))->align, ReportItem::Right);
    QCOMPARE(t.item(QStringLiteral("Hidden1"))->visible, false);
    // columns() lists the names found between brackets in the text. "人民币[DaxieJiner]" gives just
    // DaxieJiner; the literal prefix is not a column.
    QCOMPARE(t.item(QStringLiteral("Memo4"))->columns(), QStringList{QStringLiteral("DaxieJiner")});

    const QString copy = path(QStringLiteral("copy.rmf"));
    t.save(copy);
    const ReportTemplate back = ReportTemplate::load(copy);
    // The saved copy loads to a template equal to the one it was saved from, as compared by
    // operator==.
    QVERIFY(back == t);
    // Writing again gives the same bytes: nothing drifts between saves.
    const QByteArray first = readFile(copy);
    back.save(copy);
    QCOMPARE(readFile(copy), first);

    try {
        ReportTemplate::load(path(QStringLiteral("nowhere.rmf")));
        QFAIL("a missing file was loaded");
    } catch (const AppError &e) {
        QVERIFY(e.message().contains(QStringLiteral("nowhere.rmf")));
    }
}

void TestReport::failedSaveKeepsOldFile()
{
    // items[1] is Memo1 and items[2] is Memo2, so giving Memo1 Memo2's name makes the save throw.
    // The bytes on disk must then be those read before the save.
    const QString file = path(QStringLiteral("keep.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    const QByteArray before = readFile(file);
    ReportTemplate t = ReportTemplate::load(file);
    t.items[1].name = t.items[2].name; // duplicate names: not a valid template
    QVERIFY_THROWS_EXCEPTION(AppError, t.save(file));
    QCOMPARE(readFile(file), before);

    // A folder that does not exist: the error names the file.
    ReportTemplate ok = ReportTemplate::load(file);
    try {
        // The parent folders do not exist, so the save must throw an AppError whose message names
        // x.rmf.
        ok.save(path(QStringLiteral("no/such/folder/x.rmf")));
        QFAIL("saving into a missing folder succeeded");
    } catch (const AppError &e) {
        QVERIFY(e.message().contains(QStringLiteral("x.rmf")));
    }
    // No file named after a template with a further suffix may remain in the folder after either
    // failed save.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.rmf.*")}, QDir::Files), QStringList());
}

void TestReport::formats_data()
{
    // Each row is a value, a format string and the exact text expected. An empty format means the
    // default for the value's type.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addRow("date default") << QVariant(QDate(2026, 3, 9)) << "" << "2026-03-09";
    QTest::addRow("date text") << QVariant(QStringLiteral("2026-03-09")) << "date:yyyy年M月d日" << "2026年3月9日";
    QTest::addRow("date padded") << QVariant(QDate(2026, 3, 9)) << "date:yyyy/MM/dd" << "2026/03/09";
    QTest::addRow("date parts") << QVariant(QDate(2026, 11, 29)) << "date:yy MM dd" << "26 11 29";
    // Only the date letters are used here: h, m, s and a come out literally.
    QTest::addRow("date letters") << QVariant(QDate(2026, 3, 9)) << "date:yyyy hmsa" << "2026 hmsa";
    QTest::addRow("datetime") << QVariant(QDateTime(QDate(2026, 3, 9), QTime(0, 0))) << "" << "2026-03-09";
    // A null date, like an empty string, gives empty text whatever the format.
    QTest::addRow("null date") << QVariant(QMetaType(QMetaType::QDate)) << "date:yyyy" << "";
    QTest::addRow("empty text") << QVariant(QString()) << "number:0.00" << "";
    QTest::addRow("grouping") << QVariant(1234567.5) << "number:#,##0.00" << "1,234,567.50";
    QTest::addRow("small") << QVariant(0.5) << "number:#,##0.00" << "0.50";
    QTest::addRow("prefix") << QVariant(12.0) << "number:¥0.00" << "¥12.00";
    QTest::addRow("suffix") << QVariant(12.0) << "number:0元" << "12元";
    QTest::addRow("negative") << QVariant(-1234.5) << "number:#,##0.00" << "-1,234.50";
    // 0.125 is exact in binary and rounds half away from zero to 0.13. The double nearest 2.675
    // lies just below it, so that value rounds down to 2.67. 2.5 with no decimals becomes 3.
    QTest::addRow("half away") << QVariant(0.125) << "number:0.00" << "0.13";
    QTest::addRow("stored below") << QVariant(2.675) << "number:0.00" << "2.67";
    QTest::addRow("to units") << QVariant(2.5) << "number:0" << "3";
    // The string is trimmed of blanks and read as a number before it is formatted.
    QTest::addRow("number text") << QVariant(QStringLiteral(" 88.8 ")) << "number:0.00" << "88.80";
    QTest::addRow("double default") << QVariant(1234.5) << "" << "1234.5";
    QTest::addRow("text default") << QVariant(QStringLiteral("abc")) << "" << "abc";
    // "¤" prints the report's currency sign (here "HK$").
    QTest::addRow("currency sign") << QVariant(1234.5) << "number:¤#,##0.00" << "HK$1,234.50";
    QTest::addRow("currency sign, negative") << QVariant(-3.0) << "number:¤#,##0.00" << "-HK$3.00";
    QTest::addRow("currency sign after") << QVariant(7.0) << "number:0.00 ¤" << "7.00 HK$";
}

void TestReport::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // The fourth argument, "HK$", is the report's currency sign, which a "¤" in the pattern prints
    // in either position, with the minus sign ahead of it.
    QCOMPARE(ReportFormat::formatValue(value, format, QString(), QStringLiteral("HK$")), text);
}

void TestReport::digitCells_data()
{
    // Each expected list holds one string per cell, counted from the left. Amounts are laid out as
    // whole cents, right-aligned, with the currency sign in the cell just before the first digit.
    // For example, 1234.5 in 8 cells is 123450, six digits, so "¥" takes cell 2 and cell 1 stays
    // empty.
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QStringList>("expected"); // from the left
    QTest::addColumn<QString>("sign");         // the report's currency sign ("" = as set by default)
    QTest::addRow("sign and digits") << QVariant(1234.5) << 8 << "¥" << QStringList{"", "¥", "1", "2", "3", "4", "5", "0"} << "";
    // Below one yuan the yuan cell still shows 0, so 0.5 is "050". A single cent, 0.01, is "001".
    QTest::addRow("below one") << QVariant(0.5) << 5 << "¥" << QStringList{"", "¥", "0", "5", "0"} << "";
    QTest::addRow("one cent") << QVariant(0.01) << 4 << "" << QStringList{"", "0", "0", "1"} << "";
    // 99999.99 is seven digits, and with its sign it fills all 8 cells exactly. 2.675 comes out as
    // 267 for the binary reason shown in the formats rows.
    QTest::addRow("exactly full") << QVariant(99999.99) << 8 << "¥" << QStringList{"¥", "9", "9", "9", "9", "9", "9", "9"} << "";
    QTest::addRow("rounded") << QVariant(2.675) << 4 << "" << QStringList{"", "2", "6", "7"} << "";
    // Zero and a null value leave every cell empty, with no sign and no zeros.
    QTest::addRow("zero") << QVariant(0.0) << 4 << "¥" << QStringList{"", "", "", ""} << "";
    QTest::addRow("null") << QVariant() << 3 << "¥" << QStringList{"", "", ""} << "";
    QTest::addRow("text amount") << QVariant(QStringLiteral("12.3")) << 5 << "" << QStringList{"", "1", "2", "3", "0"} << "";
    // A minus sign takes a cell of its own between the currency sign and the digits: -5.00 in 6
    // cells is "", ¥, -, 5, 0, 0.
    QTest::addRow("negative") << QVariant(-5.0) << 6 << "¥" << QStringList{"", "¥", "-", "5", "0", "0"} << "";
    // The digits need every cell: the sign is left out, every digit prints.
    QTest::addRow("full width, no sign") << QVariant(999999999.99) << 11 << "¤"
                                         << QStringList{"9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9"} << "HK$";
    QTest::addRow("eight digits in eight cells") << QVariant(123456.78) << 8 << "¥"
                                                 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << "";
    QTest::addRow("minus fills the row") << QVariant(-9999.99) << 7 << "¥"
                                         << QStringList{"-", "9", "9", "9", "9", "9", "9"} << "";
    // "¤" is the report's currency sign; any other text is the item's own.
    QTest::addRow("the bill's sign") << QVariant(101.0) << 8 << "¤" << QStringList{"", "", "HK$", "1", "0", "1", "0", "0"} << "HK$";
    QTest::addRow("yuan by default") << QVariant(101.0) << 7 << "¤" << QStringList{"", "￥", "1", "0", "1", "0", "0"} << "";
    QTest::addRow("own sign kept") << QVariant(101.0) << 7 << "¥" << QStringList{"", "¥", "1", "0", "1", "0", "0"} << "$";
    QTest::addRow("no sign") << QVariant(101.0) << 7 << "" << QStringList{"", "", "1", "0", "1", "0", "0"} << "$";
}

void TestReport::digitCells()
{
    QFETCH(QVariant, amount);
    QFETCH(int, cells);
    QFETCH(QString, currency);
    QFETCH(QStringList, expected);
    QFETCH(QString, sign);
    // The item is built in code. Its width is cells x 4 mm, matching the 4 mm pitch, so every cell
    // lies inside the box.
    ReportTemplate t;
    t.pageSize = QSizeF(100, 50);
    ReportItem it;
    it.name = QStringLiteral("D");
    it.kind = ReportItem::Digits;
    it.rect = QRectF(10, 10, cells * 4, 6);
    it.field = QStringLiteral("Amount");
    it.cells = cells;
    it.pitch = 4;
    it.currency = currency;
    t.items << it;
    ReportEngine e;
    e.setTemplate(t);
    // An empty sign column keeps the engine's default sign, so only the rows that name one call
    // setCurrencySign.
    if (!sign.isEmpty())
        e.setCurrencySign(sign);
    // The row key is lower case while the item's field is "Amount". This works only because column
    // lookup ignores case.
    e.setRow(QVariantMap{{QStringLiteral("amount"), amount}}); // column names ignore case
    e.prepare();
    QCOMPARE(e.pages().size(), 1);
    QCOMPARE(e.pages()[0].items[0].cellTexts, expected);
}

// These faults can only be found once a row is there, so the template loads and prepare throws.
// For example, 123456.78 is 8 digits plus "¥", which is 9 cells, and the item has 7.
void TestReport::prepareFaults_data()
{
    QTest::addColumn<QString>("itemJson");
    QTest::addColumn<QString>("fault");
    QTest::addRow("unknown column") << R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 9, "h": 9, "text": "x[NoSuchColumn]"})"
                                    << "NoSuchColumn";
    QTest::addRow("amount too wide") << R"({"name": "D", "kind": "digits", "x": 0, "y": 0, "w": 9, "h": 9, "field": "Amount", "cells": 7, "pitch": 1, "currency": "¥"})"
                                     << "只有 7 格";
    QTest::addRow("not a date") << R"({"name": "T", "kind": "text", "x": 0, "y": 0, "w": 9, "h": 9, "text": "[Name]", "format": "date:yyyy"})"
                                << "不是日期";
    QTest::addRow("not an amount") << R"({"name": "D", "kind": "digits", "x": 0, "y": 0, "w": 9, "h": 9, "field": "Name", "cells": 8, "pitch": 1})"
                                   << "不是金额";
    QTest::addRow("missing picture") << R"({"name": "P", "kind": "picture", "x": 0, "y": 0, "w": 9, "h": 9, "file": "gone.png"})"
                                     << "gone.png";
}

void TestReport::prepareFaults()
{
    QFETCH(QString, itemJson);
    QFETCH(QString, fault);
    const QString file = path(QStringLiteral("fault.rmf"));
    // The template holds just the row's item, on a 100 x 50 mm page.
    QVERIFY(writeFile(file, (R"({"format": "qxpd-report", "version": 1, "page": {"width": 100, "height": 50}, "items": [)" + itemJson + "]}").toUtf8()));
    ReportEngine e;
    e.loadFromFile(file);
    e.setRow(QVariantMap{{QStringLiteral("Amount"), 123456.78}, {QStringLiteral("Name"), QStringLiteral("abc")}});
    try {
        e.prepare();
        QFAIL("the fault was not reported");
    } catch (const AppError &err) {
        QVERIFY2(err.message().contains(fault), qPrintable(err.message()));
        QVERIFY2(err.message().contains(QStringLiteral("fault.rmf")), qPrintable(err.message()));
    }
    // A failed prepare leaves the engine not prepared, so no half-built pages remain from the
    // failed attempt.
    QVERIFY(!e.isPrepared());
    // Hidden, the faulty item is not printed and not looked at.
    e.setObjectVisible(e.reportTemplate().items[0].name, false);
    e.prepare();
    QVERIFY(e.isPrepared());
    QCOMPARE(e.pages()[0].items.size(), 0);
}

// The bill's one-row client dataset as the report's row: raw values of the
// current row (also while it is being edited), NULL as nothing, names without case.
void TestReport::clientDataSetRow()
{
    ClientDataSet cds;
    cds.addFieldDef(QStringLiteral("CPName"), FieldType::String, 60);
    cds.addFieldDef(QStringLiteral("CPDate"), FieldType::Date);
    cds.addFieldDef(QStringLiteral("XiaoxieJiner"), FieldType::Float);
    cds.addFieldDef(QStringLiteral("DaxieJiner"), FieldType::String, 100);
    cds.createDataSet();
    // The template's name "row.rmf" is used only for messages. Item A asks for "cpname" in lower
    // case to show that dataset fields are also matched without case.
    ReportTemplate t = ReportTemplate::fromJson(R"({"format": "qxpd-report", "version": 1,
        "page": {"width": 100, "height": 50}, "items": [
        {"name": "A", "kind": "text", "x": 0, "y": 0, "w": 50, "h": 5, "text": "[cpname]/[CPDate]/[DaxieJiner]"},
        {"name": "B", "kind": "text", "x": 0, "y": 5, "w": 50, "h": 5, "text": "[CPDate]", "format": "date:yyyy年M月d日"},
        {"name": "D", "kind": "digits", "x": 0, "y": 10, "w": 40, "h": 5, "field": "XiaoxieJiner", "cells": 8, "pitch": 5}]})",
                                                  QStringLiteral("row.rmf"));
    ReportEngine e;
    e.setTemplate(t);
    // The row is read from the dataset when each prepare runs. Later changes to the dataset show
    // up without another setRow call.
    e.setRow(reportRowFromDataSet(&cds));
    // On an empty dataset every column is NULL and prints as nothing, which leaves only the two
    // slashes of item A.
    e.prepare(); // no row yet: every column reads as NULL
    QCOMPARE(e.pages()[0].items[0].text, QStringLiteral("//"));

    cds.append();
    cds.fieldByName(QStringLiteral("CPName"))->setValue(QStringLiteral("某某公司"));
    cds.fieldByName(QStringLiteral("CPDate"))->setAsDate(QDate(2026, 12, 1));
    cds.fieldByName(QStringLiteral("XiaoxieJiner"))->setAsFloat(8800.05);
    cds.post();
    cds.edit();
    // This edit is not posted, yet the next prepare must show it, because the row reads the
    // current record buffer.
    cds.fieldByName(QStringLiteral("CPName"))->setValue(QStringLiteral("某某有限公司")); // still being edited
    e.prepare();
    // CPDate uses the default date form, yyyy-MM-dd. DaxieJiner was never set, so it is NULL and
    // prints nothing after the last slash.
    QCOMPARE(e.pages()[0].items[0].text, QStringLiteral("某某有限公司/2026-12-01/"));
    QCOMPARE(e.pages()[0].items[1].text, QStringLiteral("2026年12月1日"));
    // 8800.05 becomes 880005 cents, six digits in 8 cells. The item has no currency, so the two
    // leading cells stay empty.
    QCOMPARE(e.pages()[0].items[2].cellTexts.join(u','), QStringLiteral(",,8,8,0,0,0,5"));

    // reportTemplate() gives a reference to the engine's own template. Changing the text to an
    // unknown column makes the next prepare throw.
    e.reportTemplate().items[0].text = QStringLiteral("[NoSuchColumn]");
    QVERIFY_THROWS_EXCEPTION(AppError, e.prepare());
}

void TestReport::pdfShowsValuesWherePlaced()
{
    ReportEngine e;
    e.loadFromFile(m_template);
    e.setRow(billRow());
    e.prepare();
    const QString pdf = path(QStringLiteral("bill.pdf"));
    e.exportPdf(pdf);
    // To look at the page: QXPD_KEEP_RENDER=<file> keeps an image and the PDF.
    if (qEnvironmentVariableIsSet("QXPD_KEEP_RENDER")) {
        e.renderImage(0, 150).save(qEnvironmentVariable("QXPD_KEEP_RENDER"));
        QFile::copy(pdf, qEnvironmentVariable("QXPD_KEEP_RENDER") + QStringLiteral(".pdf"));
    }

    const QSizeF size = pdfPageSize(pdf);
    // The PDF page must be the template's 200 x 100 mm, within half a millimetre.
    QVERIFY(qAbs(size.width() - 200) < 0.5 && qAbs(size.height() - 100) < 0.5);

    const QList<PdfWord> words = pdfWords(pdf);
    const ReportTemplate &t = e.reportTemplate();
    // Returns the rect of a template item in millimetres, which are the same units as PdfWord::mm.
    auto box = [&](const char *name) { return t.item(QString::fromLatin1(name))->rect; };

    // Left-aligned payee: starts at the item's left edge, inside its box.
    const PdfWord *name = findWord(words, QStringLiteral("ACME机械公司"));
    QVERIFY2(name, "payee not found in the PDF");
    // Memo1 is left-aligned, so its word must start within 0.8 mm of x = 20. The box is widened by
    // 0.5 mm on each side to allow for the extent of the glyphs.
    QVERIFY(qAbs(name->mm.left() - 20) < 0.8);
    QVERIFY(box("Memo1").adjusted(-0.5, -0.5, 0.5, 0.5).contains(name->mm));

    QCOMPARE(textIn(words, box("Memo2")), QStringLiteral("2026年3月9日"));

    // Right-aligned amount: ends at the item's right edge.
    const PdfWord *amount = findWord(words, QStringLiteral("1,234,567.50"));
    QVERIFY2(amount, "amount not found in the PDF");
    // Memo3 spans x = 110 to 180 and is right-aligned, so the amount must end within 0.8 mm of
    // 180.
    QVERIFY(qAbs(amount->mm.right() - 180) < 0.8);
    QVERIFY(box("Memo3").adjusted(-0.5, -0.5, 0.5, 0.5).contains(amount->mm));

    QCOMPARE(textIn(words, box("Memo4")), QStringLiteral("人民币壹佰贰拾叁万肆仟伍佰陆拾柒元伍角整"));

    // Digit cells: one digit a cell, right-aligned, the sign before the first digit.
    QCOMPARE(textIn(words, box("Digits1")), QStringLiteral("¥123456750"));
    // The words whose centres lie inside Digits1 are collected, and the rightmost of them is found
    // below.
    QList<PdfWord> cellWords;
    for (const PdfWord &w : words)
        if (box("Digits1").contains(w.mm.center()))
            cellWords << w;
    QString all;
    for (const PdfWord &w : cellWords)
        all += w.text;
    // Each digit centred in its cell: the 分 cell is the last 5 mm of the box.
    const PdfWord *last = nullptr;
    for (const PdfWord &w : cellWords)
        if (!last || w.mm.right() > last->mm.right())
            last = &w;
    QVERIFY(last);
    // Neighbouring digits may arrive as one word, so the centre of the last character is estimated
    // as the word's right edge minus half of its average character width. Digits1 runs from 130 to
    // 190 mm with a 5 mm pitch, so the last cell spans 185 to 190.
    const double lastCharCentre = last->mm.right() - (last->mm.width() / last->text.size()) / 2;
    QVERIFY2(lastCharCentre > 185 && lastCharCentre < 190, qPrintable(QString::number(lastCharCentre)));

    // Hidden items print nothing.
    QVERIFY(!findWord(words, QStringLiteral("HIDDENTEXT")));
}

// The PDF's text is what was printed, character for character, so that an archived
// bill can be searched and copied: the digits of a bill number and ideographs that
// share their shape with a radical (月, 民, 角) included.
void TestReport::pdfTextLayerIsTheText_data()
{
    // Each row is a font family, a bold flag and a character spacing, applied to all six texts.
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<double>("spacing");
    QTest::addRow("宋体") << QStringLiteral("宋体") << false << 0.0;
    QTest::addRow("黑体") << QStringLiteral("黑体") << false << 0.0;
    QTest::addRow("黑体 bold") << QStringLiteral("黑体") << true << 0.0;
    QTest::addRow("宋体 spaced") << QStringLiteral("宋体") << false << 0.5;
    QTest::addRow("other family") << QStringLiteral("Arial") << false << 0.0;
}

void TestReport::pdfTextLayerIsTheText()
{
    QFETCH(QString, font);
    QFETCH(bool, bold);
    QFETCH(double, spacing);
    // Each text gets its own item, 12 mm below the last, starting at y = 10. Each item is 180 mm
    // wide and 10 mm high and uses the row's font and spacing.
    const QStringList texts = {QStringLiteral("No.ZP-2026-03-05-0001"), QStringLiteral("2026年3月9日"),
                               QStringLiteral("人民币叁角整"), QStringLiteral("¥1234.50"),
                               QStringLiteral("中国农业银行北京分行"), QStringLiteral("(ABC)0200001234567890123")};
    QJsonArray items;
    for (int i = 0; i < texts.size(); ++i)
        items.append(QJsonObject{{"name", QStringLiteral("T%1").arg(i)}, {"kind", "text"}, {"x", 10}, {"y", 10 + i * 12},
                                 {"w", 180}, {"h", 10}, {"text", texts[i]}, {"spacing", spacing},
                                 {"font", QJsonObject{{"family", font}, {"size", 12}, {"bold", bold}}}});
    const QJsonObject doc{{"format", "qxpd-report"}, {"version", 1},
                          {"page", QJsonObject{{"width", 200}, {"height", 90}}}, {"items", items}};
    ReportEngine e;
    e.setTemplate(ReportTemplate::fromJson(QJsonDocument(doc).toJson(), QStringLiteral("text.rmf")));
    e.prepare();
    const QString pdf = path(QStringLiteral("text.pdf"));
    e.exportPdf(pdf);
    const QList<PdfWord> words = pdfWords(pdf);
    for (int i = 0; i < texts.size(); ++i) {
        // The text is read back from a full-width band exactly as high as its item, so only that
        // item's words are joined and compared character for character.
        const QString got = textIn(words, QRectF(0, 10 + i * 12, 200, 10));
        QCOMPARE(got, texts[i]);
    }
}

// Character spacing puts each character its distance from the last (date boxes on
// the forms); right alignment ends the last character at the edge; wrapping
// keeps lines inside the box.
void TestReport::textStaysInItsBox_data()
{
    // The last three columns are the layout flags expected: a smaller font was used, the text is
    // on more than one line, and some text had to be left out.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("align");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("clipped");
    // Nineteen characters at 9 pt measure about 61 mm. In a 53.5 mm box that does not wrap, the
    // font must shrink while the text stays on one line, whatever the alignment.
    const QString bank = QStringLiteral("中国工商银行股份有限公司北京中关村支行"); // 19 characters
    const QString payee = QStringLiteral("深圳市南山区粤海街道科技园智能制造设备供应链管理有限公司"); // 28
    QTest::addRow("short name as it stands") << QStringLiteral("示例贸易有限公司") << 60.0 << 6.0 << 10.5 << false << "left"
                                             << false << false << false;
    // 61 mm at 9 pt in the cheque's 53.5 mm box: a smaller font on one line.
    QTest::addRow("bank name shrinks") << bank << 53.5 << 5.6 << 9.0 << false << "left" << true << false << false;
    QTest::addRow("centred name shrinks") << bank << 53.5 << 5.6 << 9.0 << false << "center" << true << false << false;
    QTest::addRow("right-aligned name shrinks") << bank << 53.5 << 5.6 << 9.0 << false << "right" << true << false << false;
    // Too long for one line even at the smallest size: broken into two lines.
    QTest::addRow("long name wraps") << payee + payee.left(10) << 53.5 << 7.4 << 10.0 << false << "left" << true << true
                                     << false;
    // In a 20 mm high box the wrapped payee fits at its own 9.5 pt. In a 9 mm box it must also
    // shrink.
    QTest::addRow("wrapping item at its size") << payee << 46.0 << 20.0 << 9.5 << true << "left" << false << true << false;
    QTest::addRow("wrapping item shrinks") << payee << 46.0 << 9.0 << 9.5 << true << "left" << true << true << false;
    // The digits row gets a spacing of 0.6 mm in the test body, and with it the 16 digits need a
    // smaller font in 30 mm.
    QTest::addRow("spaced digits shrink") << QStringLiteral("1234567890123456") << 30.0 << 6.4 << 11.0 << false << "left"
                                          << true << false << false;
    // Not even the smallest font on lines of the box fits: what fits is kept, inside.
    QTest::addRow("cut off at the box") << payee + payee << 20.0 << 5.0 << 9.0 << true << "left" << true << true << true;
}

// A text item's text lies inside its box on the page (the renderer's layout and the
// words of the PDF it draws), shrinking, wrapping and at last clipping as needed.
void TestReport::textStaysInItsBox()
{
    QFETCH(QString, text);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(double, size);
    QFETCH(bool, wrap);
    QFETCH(QString, align);
    QFETCH(bool, shrunk);
    QFETCH(bool, wrapped);
    QFETCH(bool, clipped);
    ReportItem it;
    it.name = QStringLiteral("T");
    it.kind = ReportItem::Text;
    it.rect = QRectF(20, 10, w, h);
    it.text = text;
    it.font.size = size;
    it.wrap = wrap;
    it.align = align == QLatin1String("center") ? ReportItem::Center
               : align == QLatin1String("right") ? ReportItem::Right : ReportItem::Left;
    // Only the row whose text starts with '1', the digits row, gets character spacing.
    if (text.startsWith(u'1'))
        it.spacing = 0.6;

    // The layout on a 600 dpi device.
    QImage device(8, 8, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    const double k = 600 / 25.4;
    const QRectF box(it.rect.x() * k, it.rect.y() * k, it.rect.width() * k, it.rect.height() * k);
    const ReportRenderer::TextLayout layout = ReportRenderer::layoutText(it, text, box, &device, k);
    QVERIFY(!layout.lines.isEmpty());
    // Each line rect must lie inside the box, give or take 0.01 mm, to allow for rounding.
    const QRectF inside = box.adjusted(-0.01 * k, -0.01 * k, 0.01 * k, 0.01 * k);
    for (const QRectF &r : layout.lineRects)
        QVERIFY2(inside.contains(r), qPrintable(QStringLiteral("line %1,%2 %3x%4 outside the box")
                                                     .arg(r.x() / k).arg(r.y() / k).arg(r.width() / k).arg(r.height() / k)));
    QCOMPARE(layout.shrunk, shrunk);
    QCOMPARE(layout.wrapped, wrapped);
    QCOMPARE(layout.clipped, clipped);
    // The shrunk flag must agree with the size itself, and the size can never fall below the
    // renderer's smallest font.
    QCOMPARE(layout.size < size, shrunk);
    QVERIFY(layout.size >= ReportRenderer::kMinimumFontSize);
    // When text is cut off the layout must be at the smallest size, and the lines joined must be a
    // proper prefix of the text: nothing reordered, nothing invented. The PDF check is skipped
    // because the whole text is not printed.
    if (clipped) {
        QCOMPARE(layout.size, ReportRenderer::kMinimumFontSize);
        QVERIFY(layout.lines.join(QString()).size() < text.size());
        QVERIFY(text.startsWith(layout.lines.join(QString())));
        return;
    }
    // Without clipping, the lines joined must give the whole text with nothing added or lost.
    QCOMPARE(layout.lines.join(QString()), text);

    // The PDF: every word of the text within the box, the whole text there.
    ReportTemplate t;
    t.pageSize = QSizeF(120, 50);
    t.items << it;
    ReportEngine e;
    e.setTemplate(t);
    e.prepare();
    const QString pdf = path(QStringLiteral("fit.pdf"));
    e.exportPdf(pdf);
    QString printed;
    for (const PdfWord &word : pdfWords(pdf)) {
        QVERIFY2(it.rect.adjusted(-0.3, -0.6, 0.3, 0.6).contains(word.mm),
                 qPrintable(QStringLiteral("%1 at %2,%3-%4,%5").arg(word.text).arg(word.mm.left()).arg(word.mm.top())
                                .arg(word.mm.right()).arg(word.mm.bottom())));
        printed += word.text;
    }
    QCOMPARE(printed, text);
}

// A remark in Latin letters breaks between words, without blanks at the breaks;
// Chinese text around it breaks anywhere.
void TestReport::latinWordsWrapWhole()
{
    // A wrapping item 40 x 30 mm at 9 pt, laid out on the same 600 dpi image as the box tests.
    ReportItem it;
    it.name = QStringLiteral("R");
    it.kind = ReportItem::Text;
    it.rect = QRectF(0, 0, 40, 30);
    it.font.size = 9;
    it.wrap = true;
    const QString text = QStringLiteral("Paid in two instalments per contract SZNS-2026-HT-000123456 按合同分期付款");
    QImage device(8, 8, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    const double k = 600 / 25.4;
    const ReportRenderer::TextLayout l =
        ReportRenderer::layoutText(it, text, QRectF(0, 0, 40 * k, 30 * k), &device, k);
    // The remark must fit after wrapping alone, with no smaller font and nothing cut off. The
    // failure message shows the lines joined by '|'.
    QVERIFY2(l.wrapped && !l.clipped && !l.shrunk, qPrintable(l.lines.join('|')));
    for (const QString &line : l.lines) {
        // No line may start or end with a blank, so the blanks at the breaks are dropped.
        QVERIFY2(!line.startsWith(u' ') && !line.endsWith(u' '), qPrintable(l.lines.join('|')));
    }
    const QString joined = l.lines.join(u'|');
    // Joined with '|', a word split across two lines would contain a '|'. Each Latin word,
    // including the long contract number, must therefore stay whole on one line.
    for (const QString &word : {QStringLiteral("instalments"), QStringLiteral("contract"),
                                QStringLiteral("SZNS-2026-HT-000123456")})
        QVERIFY2(joined.contains(word), qPrintable(joined));
    // Once the blanks are removed from both sides, the lines must hold every other character of
    // the text in order.
    QCOMPARE(l.lines.join(u' ').remove(u' '), QString(text).remove(u' '));
}

void TestReport::spacingAndWrapInPdf()
{
    // S has a spacing of 5 mm, so each letter starts 5 mm after the last one ends. R is
    // right-aligned with a spacing of 4 mm, so M must end at 80 + 60 = 140 and the gap before it
    // is 4 mm: the spacing goes between characters, not after the last. W wraps ten characters at
    // the top of a 20 mm square.
    ReportTemplate t = ReportTemplate::fromJson(R"({"format": "qxpd-report", "version": 1,
        "page": {"width": 150, "height": 60}, "items": [
        {"name": "S", "kind": "text", "x": 10, "y": 10, "w": 60, "h": 6, "text": "XYZ", "spacing": 5},
        {"name": "R", "kind": "text", "x": 80, "y": 10, "w": 60, "h": 6, "text": "KLM", "spacing": 4, "align": "right"},
        {"name": "W", "kind": "text", "x": 10, "y": 25, "w": 20, "h": 20, "text": "壹贰叁肆伍陆柒捌玖拾", "wrap": true,
         "valign": "top", "font": {"size": 12}}]})",
                                                  QStringLiteral("spacing.rmf"));
    ReportEngine e;
    e.setTemplate(t);
    e.prepare();
    const QString pdf = path(QStringLiteral("spacing.pdf"));
    e.exportPdf(pdf);
    const QList<PdfWord> words = pdfWords(pdf);
    const PdfWord *x = findWord(words, QStringLiteral("X"));
    const PdfWord *y = findWord(words, QStringLiteral("Y"));
    const PdfWord *z = findWord(words, QStringLiteral("Z"));
    QVERIFY(x && y && z);
    // Each gap is measured from one letter's right edge to the next letter's left edge, so it
    // should equal the spacing within 0.4 mm.
    QVERIFY(qAbs(x->mm.left() - 10) < 0.5);
    QVERIFY2(qAbs(y->mm.left() - x->mm.right() - 5) < 0.4, qPrintable(QString::number(y->mm.left() - x->mm.right())));
    QVERIFY(qAbs(z->mm.left() - y->mm.right() - 5) < 0.4);
    const PdfWord *m = findWord(words, QStringLiteral("M"));
    const PdfWord *l = findWord(words, QStringLiteral("L"));
    QVERIFY(m && l);
    QVERIFY2(qAbs(m->mm.right() - 140) < 0.5, qPrintable(QString::number(m->mm.right())));
    QVERIFY(qAbs(m->mm.left() - l->mm.right() - 4) < 0.4);

    // Ten 12-point characters (4.2 mm each) in a 20 mm box: lines of four, four and two.
    QList<PdfWord> lines;
    // The search box is 1 mm larger on every side than W's item. Each line is read as one word
    // because the text has no blanks.
    for (const PdfWord &w : words)
        if (QRectF(9, 24, 22, 22).contains(w.mm.center()))
            lines << w;
    QCOMPARE(lines.size(), 3);
    QString all;
    for (const PdfWord &w : lines) {
        QVERIFY(w.mm.left() > 9.5 && w.mm.right() < 30.5);
        all += w.text;
    }
    QCOMPARE(all, QStringLiteral("壹贰叁肆伍陆柒捌玖拾"));
    // The second line's top may overlap the first line's bottom by no more than half a millimetre,
    // so the two lines are stacked, not drawn over each other.
    QVERIFY(lines[1].mm.top() > lines[0].mm.bottom() - 0.5);
}

// The bill is exported twice, once with Picture1 and once with it hidden, and then compared pixel
// by pixel at 50 dpi.
void TestReport::pictureOnlyWhenVisible()
{
    ReportEngine e;
    e.loadFromFile(m_template);
    e.setRow(billRow());
    e.prepare();
    const QString withPic = path(QStringLiteral("with.pdf"));
    e.exportPdf(withPic);
    // setObjectVisible returns true because Picture1 exists in the template.
    QVERIFY(e.setObjectVisible(QStringLiteral("Picture1"), false));
    e.prepare();
    const QString without = path(QStringLiteral("without.pdf"));
    e.exportPdf(without);

    const int dpi = 50;
    const QImage a = pdfImage(withPic, dpi);
    const QImage b = pdfImage(without, dpi);
    QVERIFY(!a.isNull() && !b.isNull());
    // Converts millimetres to a pixel index at 50 dpi. For example, (195, 95) mm gives pixel (383,
    // 187), inside a page of about 394 x 197 px.
    auto px = [&](const QImage &img, double xmm, double ymm) { return img.pixel(int(xmm / 25.4 * dpi), int(ymm / 25.4 * dpi)); };
    // Away from every text: the scanned form shows only when Picture1 is visible.
    for (const QPointF &p : {QPointF(5, 5), QPointF(100, 70), QPointF(195, 95)}) {
        QVERIFY(isRed(px(a, p.x(), p.y())));
        QVERIFY(isWhite(px(b, p.x(), p.y())));
    }
    // The line and the box print either way.
    const QRgb line = px(b, 50, 90);
    QVERIFY(qRed(line) < 128 && qGreen(line) < 128);
    // The values print either way.
    QCOMPARE(textIn(pdfWords(without), QRectF(20, 10, 80, 8)), QStringLiteral("ACME机械公司"));
}

void TestReport::wholePageFitsTheView_data()
{
    // Two forms wider than high and A4 upright, so the whole-page zoom is checked for both shapes.
    QTest::addColumn<QSizeF>("pageMm");
    QTest::newRow("cheque, wide") << QSizeF(240, 80);
    QTest::newRow("deposit slip, wide") << QSizeF(210, 93);
    QTest::newRow("A4, tall") << QSizeF(210, 297);
}

// 整页 shows the whole page as large as the view holds it, whatever the page's
// shape: a wide form at 100 % already inside the view is enlarged too.
void TestReport::wholePageFitsTheView()
{
    QFETCH(QSizeF, pageMm);
    ReportTemplate t;
    t.pageSize = pageMm;
    ReportItem it;
    it.name = QStringLiteral("Memo1");
    it.kind = ReportItem::Text;
    it.rect = QRectF(10, 10, 30, 6);
    it.text = QStringLiteral("X");
    t.items << it;
    ReportEngine report;
    report.setTemplate(t);
    TfrmDefPreview2 w;
    // The window is set to a normal state so that the resizes below decide its size. It is shown
    // and exposed before any zoom is computed.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1600, 1000);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // As in the preview window test, the window gets the report before the report is prepared.
    w.setReport(&report);
    report.prepare();
    QCoreApplication::processEvents();
    // The viewport of the graphics view inside the preview's view is the visible area that the
    // page must fit.
    QWidget *viewport = w.RMPreview1->view()->findChild<QGraphicsView *>()->viewport();
    // On screen, one millimetre is zoomFactor x logical dpi / 25.4 pixels. For example, at zoom 1
    // and 96 dpi that is 3.78 px per mm, so a 240 mm page is about 907 px wide.
    auto pageOnScreen = [&] {
        const double px = w.RMPreview1->zoomFactor() * w.logicalDpiX() / 25.4;
        return QSizeF(pageMm.width() * px, pageMm.height() * px);
    };
    // frSpeedButton1 is the whole-page button. The events are processed so the new zoom is in
    // place before it is measured.
    w.findChild<QToolButton *>(QStringLiteral("frSpeedButton1"))->click();
    QCoreApplication::processEvents();
    const QSizeF page = pageOnScreen();
    const QSize room = viewport->size();
    // inside the view, and filling it across or down (the preview keeps a small margin)
    QVERIFY2(page.width() <= room.width() && page.height() <= room.height(),
             qPrintable(QStringLiteral("page %1 x %2 in %3 x %4").arg(page.width()).arg(page.height())
                            .arg(room.width()).arg(room.height())));
    // At least one side must reach 90 % of the viewport, so a page that already fitted at 100 % is
    // also enlarged.
    QVERIFY2(page.width() >= room.width() * 0.9 || page.height() >= room.height() * 0.9,
             qPrintable(QStringLiteral("page %1 x %2 in %3 x %4").arg(page.width()).arg(page.height())
                            .arg(room.width()).arg(room.height())));
    // a window made larger keeps the whole page in view
    w.resize(1200, 900);
    QCoreApplication::processEvents();
    const QSizeF smaller = pageOnScreen();
    QVERIFY(smaller.width() <= viewport->width() && smaller.height() <= viewport->height());
}

void TestReport::wideFormKeepsItsPageSize()
{
    // A wide form (wider than high) must come out with its own width and height,
    // not turned.
    ReportTemplate t;
    t.pageSize = QSizeF(240, 80);
    ReportItem it;
    it.name = QStringLiteral("Memo1");
    it.kind = ReportItem::Text;
    // The item sits near the bottom-right corner of the 240 x 80 mm page. On a turned page the
    // word could not land in the rect checked below.
    it.rect = QRectF(200, 70, 30, 6);
    it.text = QStringLiteral("CORNER");
    t.items << it;
    ReportEngine e;
    e.setTemplate(t);
    e.prepare();
    const QString pdf = path(QStringLiteral("wide.pdf"));
    e.exportPdf(pdf);
    const QSizeF size = pdfPageSize(pdf);
    QVERIFY2(qAbs(size.width() - 240) < 0.5 && qAbs(size.height() - 80) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    const PdfWord *w = findWord(pdfWords(pdf), QStringLiteral("CORNER"));
    QVERIFY(w);
    QVERIFY(QRectF(199.5, 69.5, 31, 7).contains(w->mm));

    // Printed through the print dialog, which puts its default paper in place of the
    // form's (as Qt's dialog does with a custom size): the form's size still holds.
    const QString printed = path(QStringLiteral("wide-printed.pdf"));
    // The handler receives the printer that print() would show in the dialog, and returning true
    // accepts it. Setting Letter paper here copies what the dialog does to a custom size, and the
    // report must still print 240 x 80 mm.
    Modal::setPrintHandler([&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        return true;
    });
    const bool done = e.print(nullptr);
    // The handler is cleared at once, so later prints in this test run do not pick it up.
    Modal::setPrintHandler({});
    QVERIFY(done);
    const QSizeF printedSize = pdfPageSize(printed);
    QVERIFY2(qAbs(printedSize.width() - 240) < 0.5 && qAbs(printedSize.height() - 80) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(printedSize.width()).arg(printedSize.height())));
}

void TestReport::previewWindow()
{
    // The recorder collects every message box shown while it lives. The test ends by requiring
    // that none was shown.
    MsgBoxRecorder boxes;
    ReportEngine report;
    report.loadFromFile(m_template);
    report.setRow(billRow());
    TfrmDefPreview2 w;
    QCOMPARE(w.windowTitle(), QStringLiteral("报表预览"));
    // Pairs of object name and Chinese tool tip, one for each toolbar button of the window, all
    // checked before any report is attached.
    const QList<std::pair<const char *, const char *>> hints = {
        {"frSpeedButton2", "缩放至100%"}, {"frSpeedButton1", "缩放至整页显示"}, {"frSpeedButton3", "缩放至页面宽度"},
        {"frSpeedButton4", "首页"},       {"frSpeedButton5", "上页"},         {"frSpeedButton6", "下页"},
        {"frSpeedButton7", "末页"},       {"frSpeedButton10", "打印"},        {"frSpeedButton11", "退出"}};
    for (const auto &[name, hint] : hints) {
        auto *b = w.findChild<QToolButton *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        QCOMPARE(b->toolTip(), QString::fromUtf8(hint));
    }
    auto *zoom100 = w.findChild<QToolButton *>(QStringLiteral("frSpeedButton2"));
    auto *zoomPage = w.findChild<QToolButton *>(QStringLiteral("frSpeedButton1"));
    auto *check = w.findChild<QCheckBox *>(QStringLiteral("ckIsPrintPic"));
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("不打印模板底图"));
    // At first the form is printed, since the box is unchecked, and the 100 % zoom button is down.
    QVERIFY(!check->isChecked());
    QVERIFY(zoom100->isChecked());

    w.setReport(&report);
    report.prepare();
    QCOMPARE(w.RMPreview1->pageCount(), 1);
    // Picture1 is the first prepared item, so it is drawn beneath every other item.
    QVERIFY(report.pages()[0].items[0].item.name == QStringLiteral("Picture1"));

    // Zoom group: one button down; activation brings back 100 %.
    zoomPage->click();
    QVERIFY(zoomPage->isChecked() && !zoom100->isChecked());
    QVERIFY(!w.RMPreview1->isZoom100());
    w.FormActivate();
    QVERIFY(zoom100->isChecked() && !zoomPage->isChecked());
    QVERIFY(w.RMPreview1->isZoom100());

    // The check box hides the scanned form and prepares the page again; unchecking shows it.
    int prepared = 0;
    // Counts the prepares caused by the check box. Each click must prepare once and give pages
    // with or without Picture1.
    connect(&report, &ReportEngine::prepared, this, [&] { ++prepared; });
    check->click();
    QCOMPARE(prepared, 1);
    QVERIFY(!report.findObject(QStringLiteral("Picture1"))->visible);
    for (const PreparedItem &pi : report.pages()[0].items)
        QVERIFY(pi.item.name != QStringLiteral("Picture1"));
    check->click();
    QCOMPARE(prepared, 2);
    QCOMPARE(report.pages()[0].items[0].item.name, QStringLiteral("Picture1"));

    // Printing from the window prints what the check box says: to a PDF here.
    check->click();
    const QString pdf = path(QStringLiteral("from-preview.pdf"));
    Modal::setPrintHandler([&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    w.findChild<QToolButton *>(QStringLiteral("frSpeedButton10"))->click();
    Modal::setPrintHandler({});
    // After printing, the window reports that it printed and is back at 100 %. Pixel (3, 3) at 30
    // dpi, about 2.5 mm from the corner, must be white, which shows that the form was left out.
    QVERIFY(w.printed());
    QVERIFY(zoom100->isChecked() && w.RMPreview1->isZoom100());
    QCOMPARE(textIn(pdfWords(pdf), QRectF(20, 10, 80, 8)), QStringLiteral("ACME机械公司"));
    QVERIFY(isWhite(pdfImage(pdf, 30).pixel(3, 3)));

    // 退出 closes with OK.
    w.show();
    w.findChild<QToolButton *>(QStringLiteral("frSpeedButton11"))->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(boxes.boxes.isEmpty());
}

// Here the template has no Picture1, so the check box has nothing to hide: clicking it causes no
// prepare and the one text item stays.
void TestReport::previewWithoutPicture1()
{
    const QString file = path(QStringLiteral("nopic.rmf"));
    QVERIFY(writeFile(file, R"({"format": "qxpd-report", "version": 1, "page": {"width": 100, "height": 50},
        "items": [{"name": "Memo1", "kind": "text", "x": 5, "y": 5, "w": 50, "h": 6, "text": "[CPName]"}]})"));
    ReportEngine report;
    report.loadFromFile(file);
    report.setRow(billRow());
    TfrmDefPreview2 w;
    w.setReport(&report);
    report.prepare();
    int prepared = 0;
    connect(&report, &ReportEngine::prepared, this, [&] { ++prepared; });
    w.findChild<QCheckBox *>(QStringLiteral("ckIsPrintPic"))->click();
    QCOMPARE(prepared, 0);
    QCOMPARE(report.pages()[0].items.size(), 1);

    // The entry point previews it modally; nothing printed.
    ModalHandler modal([](QDialog *d) {
        auto *preview = qobject_cast<TfrmDefPreview2 *>(d);
        if (!preview || preview->RMPreview1->pageCount() != 1)
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);
    });
    // Even with the preview accepted, RunBillReport returns false for Preview, because nothing was
    // printed.
    QVERIFY(!RunBillReport(file, reportRowFromMap(billRow()), ReportOutput::Preview));
}

void TestReport::directPrintNeverPrintsPicture1()
{
    const QString pdf = path(QStringLiteral("direct.pdf"));
    int dialogs = 0;
    // The printer must arrive set for a full page of exactly 200 x 100 mm. If it is not, the
    // handler logs it and returns false, and the print is cancelled.
    Modal::setPrintHandler([&](QPrinter *printer) {
        ++dialogs;
        // The printer comes set up for the form: full page, its size, no margins.
        if (!printer->fullPage() || printer->pageLayout().fullRect(QPageLayout::Millimeter).size().toSize() != QSize(200, 100)) {
            qWarning() << printer->fullPage() << printer->pageLayout();
            return false;
        }
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    bool shown = false;
    // Records any modal dialog. A direct print must not show one, since the only dialog allowed is
    // the print dialog, which goes through the print handler.
    ModalHandler modal([&](QDialog *) {
        shown = true;
        return int(QDialog::Accepted);
    });
    // The bills name templates with "\" between folders.
    QString billPath = m_template;
    // The last '/' becomes '\', so the path mixes both separators as the bills write them, and
    // RunBillReport must still find the file.
    billPath[billPath.lastIndexOf(u'/')] = u'\\';
    const bool printed = RunBillReport(billPath, reportRowFromMap(billRow()), ReportOutput::Print);
    Modal::setPrintHandler({});
    QVERIFY(printed);
    QCOMPARE(dialogs, 1);
    QVERIFY(!shown); // the preview window is never shown for a direct print
    const QImage img = pdfImage(pdf, 30);
    // The white corner shows that Picture1 was left out of the direct print. The digit cells still
    // hold the sign and the nine digits.
    QVERIFY(isWhite(img.pixel(3, 3)));
    QCOMPARE(textIn(pdfWords(pdf), QRectF(130, 60, 60, 8)), QStringLiteral("¥123456750"));

    // The scanned form is not needed for a direct print: a template whose picture
    // file is missing still prints; its preview reports the missing file.
    QTemporaryDir other;
    const QString noScan = other.filePath(QStringLiteral("t.rmf"));
    QVERIFY(QFile::copy(m_template, noScan));
    QFile::remove(pdf);
    Modal::setPrintHandler([&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    QVERIFY(RunBillReport(noScan, reportRowFromMap(billRow()), ReportOutput::Print));
    Modal::setPrintHandler({});
    QCOMPARE(textIn(pdfWords(pdf), QRectF(20, 10, 80, 8)), QStringLiteral("ACME机械公司"));
    try {
        RunBillReport(noScan, reportRowFromMap(billRow()), ReportOutput::Preview);
        QFAIL("a missing scan was not reported");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("blank.png")), qPrintable(e.message()));
    }
    QVERIFY(!shown);

    // Cancelling the print dialog prints nothing.
    QFile::remove(pdf);
    // Returning false cancels the dialog: RunBillReport returns false and no PDF is written.
    Modal::setPrintHandler([](QPrinter *) { return false; });
    QVERIFY(!RunBillReport(m_template, reportRowFromMap(billRow()), ReportOutput::Print));
    Modal::setPrintHandler({});
    QVERIFY(!QFile::exists(pdf));

    // A missing template is reported, naming the file.
    try {
        // A template that does not exist throws an error naming the file.
        RunBillReport(path(QStringLiteral("没有.rmf")), reportRowFromMap(billRow()), ReportOutput::Print);
        QFAIL("a missing template printed");
    } catch (const AppError &e) {
        QVERIFY(e.message().contains(QStringLiteral("没有.rmf")));
    }
}

void TestReport::designerMovesByExactDistance()
{
    const QString file = path(QStringLiteral("design.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    const ReportTemplate original = ReportTemplate::load(file);
    MsgBoxRecorder boxes;
    {
        // The list gives the columns the designer offers. The canvas needs the keyboard focus for
        // the arrow keys to reach it.
        ReportDesigner d(file, {QStringLiteral("CPName"), QStringLiteral("XiaoxieJiner")});
        d.show();
        d.selectItem(QStringLiteral("Memo1"));
        QWidget *canvas = d.findChild<QWidget *>(QStringLiteral("canvas"));
        QVERIFY(canvas);
        canvas->setFocus();
        // 3 x 0.1 mm and 1 x 1 mm to the right, 2 x 0.1 mm up: 1.3 mm right, 0.2 mm up.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Up);
        QTest::keyClick(canvas, Qt::Key_Up);
        // After the save the designer is no longer modified, and wasSaved reports that a save
        // happened.
        QVERIFY(d.isModified());
        QVERIFY(d.save());
        QVERIFY(!d.isModified());
        QVERIFY(d.wasSaved());
    }
    // The designer's scope has ended, so the file on disk is the saved result. Only Memo1's
    // position may differ from the template it started from.
    const ReportTemplate moved = ReportTemplate::load(file);
    ReportTemplate expected = original;
    expected.item(QStringLiteral("Memo1"))->rect.moveTo(21.3, 9.8);
    QCOMPARE(moved.item(QStringLiteral("Memo1"))->rect, QRectF(21.3, 9.8, 80, 8));
    QVERIFY(moved == expected); // nothing else changed

    // Undo restores the item; redo moves it again; saving the undone state gives the original.
    {
        ReportDesigner d(file, {});
        d.selectItem(QStringLiteral("Memo1"));
        // Moving back by -1.3 and +0.2 must give exactly 20 and 10 again, since the document is
        // compared with original using ==.
        d.moveSelected(-1.3, 0.2);
        QCOMPARE(d.document().item(QStringLiteral("Memo1"))->rect, QRectF(20, 10, 80, 8));
        QVERIFY(d.document() == original);
        d.undo();
        QVERIFY(d.document() == moved);
        d.redo();
        QVERIFY(d.document() == original);
        QVERIFY(!d.canRedo());
        // After the undo and redo the document equals original, and saving it leaves a file that
        // loads equal to original.
        QVERIFY(d.save());
    }
    QVERIFY(ReportTemplate::load(file) == original);
    QVERIFY(boxes.boxes.isEmpty());
}

// Undo and redo step by step: the buttons follow, a redone step brings back the
// selection it was undone with, and the oldest steps go beyond 500.
void TestReport::designerUndoSteps()
{
    const QString file = path(QStringLiteral("design3.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    ReportDesigner d(file, {QStringLiteral("CPName")});
    auto *undo = d.findChild<QAction *>(QStringLiteral("actUndo"));
    auto *redo = d.findChild<QAction *>(QStringLiteral("actRedo"));
    QVERIFY(undo && redo);
    // Reads Memo1's x from the designer's current document, so each check sees the state after the
    // last step.
    auto x = [&d] { return d.document().item(QStringLiteral("Memo1"))->rect.x(); };
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    d.selectItem(QStringLiteral("Memo1"));
    d.moveSelected(1, 0);
    QCOMPARE(x(), 21.0);
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    d.undo();
    QCOMPARE(x(), 20.0);
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    // Undoing the only change still leaves the designer modified.
    QVERIFY(d.isModified());

    // The selection is cleared before the redo. The redo selects Memo1 again, and the undo that
    // follows leaves the selection empty.
    d.selectItem(QString());
    d.redo();
    QCOMPARE(x(), 21.0);
    QCOMPARE(d.selectedItem(), QStringLiteral("Memo1"));
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    d.undo();
    QCOMPARE(x(), 20.0);
    QCOMPARE(d.selectedItem(), QString());

    // A new change drops what could be redone.
    d.selectItem(QStringLiteral("Memo1"));
    d.moveSelected(0, 2);
    QVERIFY(!d.canRedo());
    QVERIFY(!redo->isEnabled());
    d.undo();

    // 501 moves of 0.1 mm take x from 20 to 70.1. Only 500 steps can be undone, so the first move
    // stays and x ends at 20.1.
    for (int i = 0; i < 501; ++i)
        d.moveSelected(0.1, 0);
    QCOMPARE(x(), 70.1);
    int steps = 0;
    while (d.canUndo()) {
        d.undo();
        ++steps;
    }
    QCOMPARE(steps, 500);
    QCOMPARE(x(), 20.1);
    QVERIFY(!undo->isEnabled());
}

void TestReport::designerMouseDragAndEdits()
{
    const QString file = path(QStringLiteral("design2.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    const ReportTemplate original = ReportTemplate::load(file);
    MsgBoxRecorder boxes;
    ReportDesigner d(file, {QStringLiteral("CPName"), QStringLiteral("XiaoxieJiner"), QStringLiteral("PJID")});
    d.resize(1400, 900);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QWidget *canvas = d.findChild<QWidget *>(QStringLiteral("canvas"));
    QVERIFY(canvas);
    // k is pixels per millimetre at the canvas's logical dpi. The page's top-left corner sits 12
    // px in from the canvas corner, so at() turns a point in millimetres into a canvas pixel.
    const double k = canvas->logicalDpiX() / 25.4; // zoom 100 %
    const QPointF origin(12, 12);
    auto at = [&](double xmm, double ymm) { return (origin + QPointF(xmm, ymm) * k).toPoint(); };

    // A click on a text selects it; on empty paper, nothing: the scanned form is not
    // taken by the mouse, even when selected, so a drag cannot shift it.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(25, 14));
    QCOMPARE(d.selectedItem(), QStringLiteral("Memo1"));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(150, 20));
    QCOMPARE(d.selectedItem(), QString());
    // List row 0 is Picture1. Even while it is selected, a press and drag on the paper leaves its
    // rect at the full page, and the document stays unmodified.
    d.findChild<QListWidget *>(QStringLiteral("itemList"))->setCurrentRow(0);
    QCOMPARE(d.selectedItem(), QStringLiteral("Picture1"));
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(150, 20));
    {
        // QTest has no drag with a button held, so the move event is sent by hand with the left
        // button given as held.
        QMouseEvent drag(QEvent::MouseMove, at(160, 30), canvas->mapToGlobal(at(160, 30)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &drag);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(160, 30));
    QCOMPARE(d.document().item(QStringLiteral("Picture1"))->rect, QRectF(0, 0, 200, 100));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(25, 14));
    QCOMPARE(d.selectedItem(), QStringLiteral("Memo1"));
    QVERIFY(!d.isModified());

    // Drag it by 10 mm to the right and 5 mm down.
    const QPoint from = at(25, 14);
    const QPoint to = at(35, 19);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    const QRectF r = d.document().item(QStringLiteral("Memo1"))->rect;
    // Whole pixels at screen resolution: within a pixel, in steps of 0.1 mm.
    QVERIFY2(qAbs(r.x() - 30) < 0.35 && qAbs(r.y() - 15) < 0.35, qPrintable(QStringLiteral("%1,%2").arg(r.x()).arg(r.y())));
    QCOMPARE(r.size(), QSizeF(80, 8));
    QCOMPARE(std::round(r.x() * 10) / 10, r.x());
    d.undo();
    QVERIFY(d.document() == original);

    // Resize: Ctrl+arrows by 0.1 mm (with Shift 1 mm), and by the bottom-right handle.
    d.selectItem(QStringLiteral("Memo1"));
    canvas->setFocus();
    // Ctrl+Shift+Right widens by 1 mm and Ctrl+Down adds 0.1 mm of height, giving 81 x 8.1. Each
    // key press is one undo step.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(d.document().item(QStringLiteral("Memo1"))->rect, QRectF(20, 10, 81, 8.1));
    d.undo();
    d.undo();
    // (100, 18) is Memo1's bottom-right corner, where its handle is. Dragging it to (110, 20)
    // resizes to 90 x 10 and keeps the top-left corner.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(100, 18));
    {
        QMouseEvent drag(QEvent::MouseMove, at(110, 20), canvas->mapToGlobal(at(110, 20)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &drag);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(110, 20));
    const QRectF sized = d.document().item(QStringLiteral("Memo1"))->rect;
    QCOMPARE(sized.topLeft(), QPointF(20, 10));
    QVERIFY2(qAbs(sized.width() - 90) < 0.35 && qAbs(sized.height() - 10) < 0.35,
             qPrintable(QStringLiteral("%1 x %2").arg(sized.width()).arg(sized.height())));
    d.undo();
    QVERIFY(d.document() == original);

    // Edit by numbers in the property panel.
    d.selectItem(QStringLiteral("Memo1"));
    auto *spnX = d.findChild<QDoubleSpinBox *>(QStringLiteral("spnX"));
    QVERIFY(spnX);
    // Setting the spin box changes the document at once; this counts as one undo step.
    spnX->setValue(42.5);
    QCOMPARE(d.document().item(QStringLiteral("Memo1"))->rect.x(), 42.5);

    // Add a column, rename it onto an existing name (refused), delete it; all undoable.
    const QString added = d.addTextItem(QStringLiteral("PJID"));
    QCOMPARE(d.document().item(added)->text, QStringLiteral("[PJID]"));
    QCOMPARE(d.selectedItem(), added);
    ReportItem renamed = *d.document().item(added);
    renamed.name = QStringLiteral("Memo2");
    // Renaming onto Memo2, which exists, is refused with one message box naming Memo2, and the
    // item keeps its old name.
    d.replaceItem(added, renamed);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("Memo2")));
    QVERIFY(d.document().item(added));
    // An edit that breaks the format is refused with the reason; the item stays.
    ReportItem badFormat = *d.document().item(added);
    badFormat.format = QStringLiteral("money");
    // The bad format is refused with a second box, and the item's format stays empty.
    d.replaceItem(added, badFormat);
    QCOMPARE(boxes.boxes.size(), 2);
    QVERIFY(d.document().item(added)->format.isEmpty());
    d.deleteSelected();
    QVERIFY(!d.document().item(added));
    // Only three undo steps lead back to original: the delete, the add and the x change. The two
    // refused edits added none.
    d.undo(); // delete
    QVERIFY(d.document().item(added));
    d.undo(); // add
    d.undo(); // x
    QVERIFY(d.document() == original);
    QVERIFY(!d.canUndo());

    // Closing with changes asks; Cancel keeps the designer open, No leaves the file alone.
    d.moveSelected(1, 1);
    d.selectItem(QStringLiteral("Memo1"));
    d.moveSelected(1, 1);
    boxes.clear();
    boxes.answer(QMessageBox::Cancel);
    d.reject();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("模板已经修改，是否保存?"));
    QVERIFY(d.isVisible());
    boxes.answer(QMessageBox::No);
    d.reject();
    QVERIFY(!d.isVisible());
    QVERIFY(ReportTemplate::load(file) == original);
}

void TestReport::designEntryPoint()
{
    const QString file = path(QStringLiteral("entry.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    QStringList offered;
    // The modal handler receives the designer that DesignBillTemplate opens. It records the
    // columns offered in cmbColumns, moves Memo4 down by 1 mm and saves before accepting.
    ModalHandler modal([&](QDialog *dlg) {
        auto *d = qobject_cast<ReportDesigner *>(dlg);
        if (!d)
            return int(QDialog::Rejected);
        auto *columns = d->findChild<QComboBox *>(QStringLiteral("cmbColumns"));
        for (int i = 0; columns && i < columns->count(); ++i)
            offered << columns->itemText(i);
        d->selectItem(QStringLiteral("Memo4"));
        d->moveSelected(0, 1);
        d->save();
        return int(QDialog::Accepted);
    });
    QString billPath = file;
    billPath[billPath.lastIndexOf(u'/')] = u'\\';
    QVERIFY(DesignBillTemplate(billPath, {QStringLiteral("CPName"), QStringLiteral("BillID")}));
    QCOMPARE(offered, (QStringList{QStringLiteral("CPName"), QStringLiteral("BillID")}));
    // Memo4 was at y = 45, so the saved file must show 46.
    QCOMPARE(ReportTemplate::load(file).item(QStringLiteral("Memo4"))->rect.y(), 46.0);
}

void TestReport::designerAddsPictureBesideTemplate()
{
    // The chosen picture lies in another folder. A different file of the same name is already
    // beside the template, so the copy must take a new name.
    QTemporaryDir dir, elsewhere;
    const QString file = dir.filePath(QStringLiteral("t.rmf"));
    QVERIFY(writeFile(file, R"({"format": "qxpd-report", "version": 1, "page": {"width": 120, "height": 60},
        "items": [{"name": "Memo1", "kind": "text", "x": 5, "y": 5, "w": 50, "h": 6, "text": "[CPName]"}]})"));
    const QString scan = elsewhere.filePath(QStringLiteral("scan.png"));
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QVERIFY(img.save(scan));
    // A file of that name already lies beside the template: it is not overwritten.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("scan.png")), "other"));
    // The file handler answers the designer's file request with the scan's path, as if the user
    // had chosen it.
    Modal::setFileHandler([&](const Modal::FileRequest &) { return scan; });
    ReportDesigner d(file, {});
    d.findChild<QAction *>(QStringLiteral("actAddPicture"))->trigger();
    Modal::setFileHandler({});
    const ReportItem *pic = d.document().item(QStringLiteral("Picture1"));
    QVERIFY(pic);
    // The first picture added is the form itself: it covers the whole 120 x 60 mm page and is
    // first in the item list, below everything else. It is copied as scan_1.png, and the existing
    // scan.png keeps its bytes.
    QCOMPARE(pic->rect, QRectF(0, 0, 120, 60)); // the first picture is the form: the whole page
    QCOMPARE(d.document().items.first().name, QStringLiteral("Picture1")); // under everything
    QCOMPARE(pic->file, QStringLiteral("scan_1.png"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("scan.png"))), QByteArray("other"));
    QVERIFY(d.save());
    ReportEngine e;
    e.loadFromFile(file);
    e.setRow(billRow());
    e.prepare();
    // After the save, the engine reads the copied picture: at 30 dpi, pixel (2, 2) is blue.
    QCOMPARE(e.renderImage(0, 30).pixelColor(2, 2), QColor(Qt::blue));
}

void TestReport::designerRefusesAPictureInChinese_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The expected reasons are in Chinese. The last one gives the picture's size in pixels.
    QTest::newRow("a named pipe") << "pipe" << QStringLiteral("这不是一个普通文件");
    QTest::newRow("not a picture") << "text" << QStringLiteral("不是可识别的图片格式");
    QTest::newRow("larger than Qt decodes")
        << "large" << QStringLiteral("图片太大（1000 × 600 像素），超过了能够解码的大小");
}

// The refusal names the file once and gives the reason in Chinese: Qt's own
// reason for a picture it will not decode is English.
void TestReport::designerRefusesAPictureInChinese()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir, elsewhere;
    const QString file = dir.filePath(QStringLiteral("t.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    const QString chosen = elsewhere.filePath(QStringLiteral("scan.png"));
    // The allocation limit is global to QImageReader, so the scope guard puts back the old value
    // however the test ends.
    const int limit = QImageReader::allocationLimit();
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    if (kind == "pipe") {
        if (!makePipe(chosen))
            QSKIP("no named pipes here");
    } else if (kind == "text") {
        QVERIFY(writeFile(chosen, "not a picture"));
    } else {
        QImage img(1000, 600, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(chosen));
        // The limit is in megabytes. A 1000 x 600 picture in 32-bit colour needs 2.4 MB, which is
        // above 1 MB.
        QImageReader::setAllocationLimit(1); // 1 MB: the picture needs 2.4 MB
    }
    PipeWatch watch({chosen});
    MsgBoxRecorder boxes;
    Modal::setFileHandler([&](const Modal::FileRequest &) { return chosen; });
    ReportDesigner d(file, {});
    // The item count before adding is kept, so the refusal can be seen to have added nothing.
    const qsizetype items = d.document().items.size();
    d.findChild<QAction *>(QStringLiteral("actAddPicture"))->trigger();
    Modal::setFileHandler({});
    // The watch must not have waited, so adding the picture never blocked on the chosen path.
    QVERIFY(!watch.waited());
    QCOMPARE(d.document().items.size(), items);
    // There must be exactly one box, naming the file once in native separators and giving the
    // row's reason.
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("图片文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(chosen), reason)});
}

void TestReport::designerFailedSaveKeepsEdits()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.rmf"));
    QVERIFY(writeFile(file, kBillTemplate));
    MsgBoxRecorder boxes;
    ReportDesigner d(file, {});
    d.selectItem(QStringLiteral("Memo1"));
    d.moveSelected(0.1, 0);
    // The template's whole folder is removed under the open designer, so the save cannot write.
    QVERIFY(dir.remove());
    QVERIFY(!d.save());
    QCOMPARE(boxes.boxes.size(), 1);
    // The failed save shows one critical box naming t.rmf. The edit stays in the document, the
    // designer stays modified and wasSaved stays false.
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("t.rmf")));
    QVERIFY(d.isModified());
    QCOMPARE(d.document().item(QStringLiteral("Memo1"))->rect.x(), 20.1);
    QVERIFY(!d.wasSaved());

    // The designer refuses to open what is not a template.
    QVERIFY(writeFile(path(QStringLiteral("junk.rmf")), "junk"));
    // The constructor throws on a file that is not a template, so no designer is created for it.
    QVERIFY_THROWS_EXCEPTION(AppError, ReportDesigner(path(QStringLiteral("junk.rmf")), {}));
}

namespace {

// A program folder of its own for a test: Report/<bank>/ with a template over a
// picture, for two banks; AppDirs points at it while the object lives.
struct ProgramFolder
{
    // A temporary program folder with Report/<bank>/ for two banks. Each bank folder holds a red
    // blank.png and the bill template, with the payee text replaced by the bank's name so the two
    // templates differ in bytes. AppDirs points at this root until the destructor resets it.
    QTemporaryDir dir;
    QString root;
    ProgramFolder()
    {
        root = dir.path() + QLatin1Char('/');
        AppDirs::setProgramDir(root);
        for (const char *bank : {"中国工商银行", "中国银行"}) {
            const QString folder = root + QStringLiteral("Report/") + QString::fromUtf8(bank);
            QDir().mkpath(folder);
            QImage red(200, 100, QImage::Format_RGB32);
            red.fill(Qt::red);
            red.save(folder + QStringLiteral("/blank.png"));
            QVERIFY(writeFile(folder + QStringLiteral("/现金支票.rmf"), QByteArray(kBillTemplate).replace("ACME", bank)));
        }
    }
    ~ProgramFolder() { AppDirs::reset(); }
    QString report(const QString &relative) const { return root + QStringLiteral("Report/") + relative; }
};

// Loads and prepares a template with the bill row. It returns the AppError's message, or an empty
// string when everything succeeded.
QString loadFailure(const QString &file)
{
    try {
        ReportEngine e;
        e.loadFromFile(file);
        e.setRow(billRow());
        e.prepare();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Below the program folder a template and its pictures are reached folder by
// folder from the program folder down, never through a link: a template that
// is a link to another bank's, a bank folder or Report/ itself that is a link,
// a picture in a linked subfolder. Each is refused, naming the reason.
void TestReport::noLinkBelowTheProgramFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("template a link to another bank's") << "template" << QStringLiteral("这是一个符号链接");
    QTest::newRow("bank folder a link") << "bank" << QStringLiteral("这是一个符号链接");
    QTest::newRow("Report/ a link") << "report" << QStringLiteral("这是一个符号链接");
    QTest::newRow("picture in a linked subfolder") << "picture folder" << QStringLiteral("这是一个符号链接");
    QTest::newRow("picture a link") << "picture" << QStringLiteral("这是一个符号链接");
}

void TestReport::noLinkBelowTheProgramFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ProgramFolder program;
    QTemporaryDir elsewhere;
    const QString icbc = program.report(QStringLiteral("中国工商银行/现金支票.rmf"));
    // The template is replaced by a relative link to the other bank's template, which is itself a
    // regular file.
    if (kind == "template") {
        QVERIFY(QFile::remove(icbc));
        QVERIFY(QFile::link(QStringLiteral("../中国银行/现金支票.rmf"), icbc));
    } else if (kind == "bank") {
        // The whole bank folder becomes a link to the other bank's folder, so every file under it
        // is reached through the link.
        QVERIFY(QDir(program.report(QStringLiteral("中国工商银行"))).removeRecursively());
        QVERIFY(QFile::link(program.report(QStringLiteral("中国银行")), program.report(QStringLiteral("中国工商银行"))));
    } else if (kind == "report") {
        // Report/ is moved out of the program folder and a link to it is put in its place.
        QVERIFY(QDir().rename(program.root + QStringLiteral("Report"), elsewhere.path() + QStringLiteral("/Report")));
        QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/Report"), program.root + QStringLiteral("Report")));
    } else {
        // A picture named "sub/shadow" where sub leads out of the bank's folder.
        QImage secret(20, 10, QImage::Format_RGB32);
        secret.fill(Qt::green);
        QVERIFY(secret.save(elsewhere.path() + QStringLiteral("/shadow"), "PNG"));
        QByteArray t = kBillTemplate;
        // The picture the template names is reached either through a subfolder linked out of the
        // bank's folder or through a link to the picture file. In both cases the template itself
        // is a regular file.
        if (kind == "picture folder") {
            QVERIFY(QFile::link(elsewhere.path(), program.report(QStringLiteral("中国工商银行/sub"))));
            t.replace("\"file\": \"blank.png\"", "\"file\": \"sub/shadow\"");
        } else {
            QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/shadow"), program.report(QStringLiteral("中国工商银行/shadow"))));
            t.replace("\"file\": \"blank.png\"", "\"file\": \"shadow\"");
        }
        QVERIFY(writeFile(icbc, t));
    }
    const QString error = loadFailure(icbc);
    // The message must end with the reason, and the five rows share the same reason.
    QVERIFY2(error.endsWith(reason), qPrintable(error));
    // The designer does not open it either.
    if (kind != "picture folder" && kind != "picture")
        QVERIFY_THROWS_EXCEPTION(AppError, ReportDesigner(icbc, {}));
}

// The designer saves the way the template was opened, from the program folder
// down without a link: a bank folder swapped for a link to another bank's while
// the designer is open refuses the save, and the other bank's template is not
// rewritten.
void TestReport::designerNeverSavesThroughALink()
{
    ProgramFolder program;
    MsgBoxRecorder boxes;
    const QString boc = program.report(QStringLiteral("中国银行/现金支票.rmf"));
    const QByteArray other = readFile(boc);
    // The designer opens the template while its path is free of links. After the edit, the bank
    // folder is renamed and a link to the other bank's folder takes its name.
    ReportDesigner d(program.report(QStringLiteral("中国工商银行/现金支票.rmf")), {});
    d.selectItem(QStringLiteral("Memo1"));
    d.moveSelected(1, 0);
    QVERIFY(QDir().rename(program.report(QStringLiteral("中国工商银行")), program.report(QStringLiteral("old"))));
    QVERIFY(QFile::link(program.report(QStringLiteral("中国银行")), program.report(QStringLiteral("中国工商银行"))));
    // The save is refused with one box whose text ends with the link reason. The other bank's
    // template keeps its bytes, and the edit is still unsaved.
    QVERIFY(!d.save());
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.endsWith(QStringLiteral("这是一个符号链接")), qPrintable(boxes.boxes[0].text));
    QCOMPARE(readFile(boc), other);
    QVERIFY(d.isModified());
}

// Pictures are opened as templates are: regular files only, without waiting
// on a named pipe, up to a size; the same for the template itself. Preview
// (prepare) and the designer refuse them at once and never hang.
void TestReport::picturesAndTemplatesAreRegularFilesOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("picture a named pipe") << "fifo picture" << QStringLiteral("这不是一个普通文件");
    QTest::newRow("picture a link to a device") << "device picture" << QStringLiteral("这是一个符号链接");
    QTest::newRow("picture above 32 MB") << "big picture" << QStringLiteral("文件过大（超过 32 MB）");
    QTest::newRow("template a named pipe") << "fifo template" << QStringLiteral("这不是一个普通文件");
}

void TestReport::picturesAndTemplatesAreRegularFilesOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("现金支票.rmf"));
    const QString picture = dir.filePath(QStringLiteral("fifo.png"));
    // The template's picture is renamed to fifo.png. The row then makes that name a pipe, a link
    // to /dev/zero or a 33 MB file, or instead turns the template itself into a pipe.
    QVERIFY(writeFile(file, QByteArray(kBillTemplate).replace("blank.png", "fifo.png")));
    if (kind == "fifo picture") {
        if (!makePipe(picture))
            QSKIP("no named pipes here");
    } else if (kind == "device picture") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), picture));
    } else if (kind == "big picture") {
        QFile big(picture);
        // resize() gives the file a length of 33 MB without writing data, which is above the 32 MB
        // limit.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(33 * 1024 * 1024));
    } else {
        QVERIFY(QFile::remove(file));
        if (!makePipe(file))
            QSKIP("no named pipes here");
    }
    // Both paths are watched, and after each step the watch must not have waited.
    PipeWatch watch({picture, file});
    QElapsedTimer clock;
    clock.start();
    const QString error = loadFailure(file);
    QVERIFY(!watch.waited());
    QVERIFY2(error.endsWith(reason), qPrintable(error));
    // Unless the template itself is a pipe, the designer opens it and still lists Picture1. The
    // load and both designer steps must all finish within 3 s.
    if (kind != "fifo template") {
        // The designer opens the template and shows the item without its picture.
        ReportDesigner d(file, {});
        QVERIFY(d.document().item(QStringLiteral("Picture1")));
        QVERIFY(!watch.waited());
    } else {
        QVERIFY_THROWS_EXCEPTION(AppError, ReportDesigner(file, {}));
        QVERIFY(!watch.waited());
    }
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

// A template of 100,001 items (a file of 8 MB, within the size a template may
// have) loads and prepares in a moment, not in a minute; a name used twice is
// still found, at the end as well.
void TestReport::aTemplateOfManyItemsLoadsInLinearTime()
{
    // 100001 items of about 80 bytes each make a file of about 8 MB. x = i % 40 x 5 and y = i / 40
    // % 70 keep every item on the 240 x 80 mm page.
    const int n = 100001;
    auto json = [&](bool lastRepeatsFirst) {
        QByteArray out = R"({"format": "qxpd-report", "version": 1, "page": {"width": 240, "height": 80}, "items": [)";
        for (int i = 1; i <= n; ++i) {
            // In the second file the last item is named Memo1 again. The duplicate is one of the
            // last names read, and it must still be reported exactly.
            out += QStringLiteral(R"({"name": "Memo%1", "kind": "text", "x": %2, "y": %3, "w": 40, "h": 5, "text": "[CPName]"})")
                       .arg(i == n && lastRepeatsFirst ? 1 : i)
                       .arg(i % 40 * 5)
                       .arg(i / 40 % 70)
                       .toUtf8();
            out += i < n ? "," : "]}";
        }
        return out;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("many.rmf"));
    QVERIFY(writeFile(file, json(false)));
    QElapsedTimer clock;
    clock.start();
    ReportEngine e;
    e.loadFromFile(file);
    e.setRow(billRow());
    e.prepare();
    // Loading and preparing must take less than 5 s, and every item must be a prepared item on the
    // first page.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(e.pages().first().items.size(), n);

    QVERIFY(writeFile(file, json(true)));
    clock.restart();
    QString error;
    try {
        ReportTemplate::load(file);
    } catch (const AppError &ex) {
        error = ex.message();
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The duplicate found at the end is reported within the same 5 s, with the exact message
    // naming the file and Memo1.
    QCOMPARE(error, QStringLiteral("报表模板文件 %1 有误：项目名称 Memo1 重复").arg(QDir::toNativeSeparators(file)));
}

// A named pipe that a writer must never wait on: should the program still wait in
// open() after the time-out, a reader opens it and drains it, so that the writer
// goes on and waited() answers true (the test fails instead of hanging).
class WriterWatch
{
public:
    // The thread waits up to 5 s for the destructor's signal and, if signalled, leaves without
    // touching the pipe. Otherwise it opens the read end without blocking, which releases a writer
    // waiting in open(), and then reads and discards everything until the writer closes.
    explicit WriterWatch(const QString &pipe)
    {
        m_thread = std::thread([this, pipe] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // With the predicate, wait_for returns true only when m_stopping was set, whether on
            // time or after a spurious wake.
            if (m_stop.wait_for(lock, std::chrono::seconds(5), [this] { return m_stopping; }))
                return;
            lock.unlock();
            // m_waited is set as soon as this open succeeds. It is true only if the watch was
            // still alive 5 s after it started, which the callers' time limits keep well away
            // from.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return;
            m_waited = true;
            char buffer[65536];
            for (;;) {
                // A read of 0 means no writer has the pipe open. A read below 0 means nothing to
                // read yet: the loop sleeps 20 ms and ends if the destructor has asked it to stop.
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n == 0)
                    break; // the writer is done
                if (n < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    std::lock_guard<std::mutex> stopLock(m_mutex);
                    if (m_stopping)
                        break;
                }
            }
            ::close(fd);
        });
    }
    // The flag is set under the mutex before notify_all, so the thread cannot miss it between
    // checking the predicate and sleeping. join() then waits for the thread, which notices the
    // flag either in wait_for or at its next empty read.
    ~WriterWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }
    bool waited() const { return m_waited; }

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    // Atomic, because the watch thread writes it while the test thread reads it through waited().
    std::atomic<bool> m_waited{false};
    std::thread m_thread;
};

void TestReport::printToFileNeverWaitsOrFollowsALink_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // Both the bill and the grid print are tried against a pipe, a link, a folder and a plain
    // file. The plain file's empty reason means the print must succeed.
    for (const char *print : {"bill", "grid"}) {
        QTest::addRow("%s to a named pipe", print) << print << "pipe" << QStringLiteral("这不是一个普通文件");
        QTest::addRow("%s to a link", print) << print << "link" << QStringLiteral("这是一个符号链接，不能写入");
        QTest::addRow("%s to a folder", print) << print << "folder" << QStringLiteral("这是一个文件夹");
        QTest::addRow("%s to a file", print) << print << "file" << QString();
    }
}

// The print dialog's "print to file" writes the file as every other file is
// written: never waiting on a pipe, never through a link, only a regular file
// replaced, and whole or not at all.
void TestReport::printToFileNeverWaitsOrFollowsALink()
{
    QFETCH(QString, print);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("票据.pdf"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    const QByteArray otherBytes("someone else's file\n");
    QVERIFY(writeFile(other, otherBytes));
    if (target == "pipe") {
        if (!makePipe(chosen))
            QSKIP("no named pipes here");
    } else if (target == "link") {
        // The link points at other.txt, whose bytes must be unchanged after the print.
        QVERIFY(QFile::link(other, chosen));
    } else if (target == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("票据.pdf")));
    }
    // The watch starts after the target exists, so the 5 s count starts just before printing.
    WriterWatch watch(chosen);
    Modal::setPrintHandler([&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(chosen);
        return true;
    });
    QString error;
    bool printed = false;
    QElapsedTimer clock;
    clock.start();
    try {
        if (print == "bill") {
            ReportEngine e;
            e.loadFromFile(m_template);
            e.setRow(billRow());
            printed = e.print(nullptr);
        } else {
            GridPrinter g;
            g.setTitle(QStringLiteral("票据查询"));
            printed = g.print(nullptr);
        }
    } catch (const AppError &ex) {
        error = ex.message();
    }
    Modal::setPrintHandler({});
    QVERIFY(!watch.waited());
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(readFile(other), otherBytes);
    // A successful print leaves a regular file, not a link, starting with the PDF header. The
    // folder then holds exactly two files: this one and other.txt.
    if (reason.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(printed);
        QVERIFY(QFileInfo(chosen).isFile() && !QFileInfo(chosen).isSymLink());
        QVERIFY(readFile(chosen).startsWith("%PDF-"));
        // Nothing else is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    } else {
        QVERIFY(!printed);
        // For a folder only some error is required. For a pipe or a link the message must be the
        // exact one naming the file and the reason.
        if (target == "folder")
            QVERIFY(!error.isEmpty()); // as the printer said it before
        else
            QCOMPARE(error, QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(chosen), reason));
        // The filter counts files only, so the folder row counts just other.txt, while the pipe
        // and link rows count the untouched target as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                 target == "folder" ? 1 : 2);
    }
}

void TestReport::printDialogRefusesAPipeOrALink_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a named pipe") << "票据.pdf" << "pipe" << QStringLiteral("这不是一个普通文件");
    QTest::newRow("a link") << "票据.pdf" << "link" << QStringLiteral("这是一个符号链接");
    // A new file succeeds. A name ending in a blank is checked as written, so its pipe or dangling
    // link is found by that exact name.
    QTest::newRow("a new file") << "票据.pdf" << "none" << QString();
    // A blank at the end is invisible in a file list; the name checked is the
    // name Qt opens, blank included.
    QTest::newRow("a named pipe, a blank at the end") << "bill.pdf " << "pipe" << QStringLiteral("这不是一个普通文件");
    QTest::newRow("a dangling link, a blank at the end")
        << "bill.pdf " << "dangling" << QStringLiteral("这是一个符号链接");
}

// Qt's print dialog itself opens the output file of "print to file" for writing
// when Print is pressed: on a named pipe it waited for good. The dialog says why
// such a name cannot be used and stays open; a new file is printed to.
void TestReport::printDialogRefusesAPipeOrALink()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString chosen = dir.filePath(name);
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    const QString outside = dir.filePath(QStringLiteral("outside/created_by_print.txt"));
    QVERIFY(writeFile(other, "someone else's file\n"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("outside")));
    if (target == "pipe") {
        if (!makePipe(chosen))
            QSKIP("no named pipes here");
    } else if (target == "link") {
        QVERIFY(QFile::link(other, chosen));
    } else if (target == "dangling") {
        QVERIFY(QFile::link(outside, chosen));
    }
    MsgBoxRecorder boxes;
    WriterWatch watch(chosen);
    bool found = false;
    bool openAfterPrint = false;
    // The shot fires 100 ms into the dialog's modal loop. It chooses the PDF file printer, or the
    // last printer if that entry is missing, enters the name and presses the accept-role buttons.
    // A dialog still open afterwards is rejected, so printDialog returns.
    QTimer::singleShot(100, [&] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        found = true;
        if (auto *printers = dlg->findChild<QComboBox *>(QStringLiteral("printers"))) {
            const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
            printers->setCurrentIndex(pdf >= 0 ? pdf : printers->count() - 1);
        }
        auto *file = dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *buttons = dlg->findChild<QDialogButtonBox *>();
        if (!file || !buttons)
            return;
        file->setText(chosen);
        for (QAbstractButton *b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                b->click();
        openAfterPrint = dlg->isVisible();
        if (openAfterPrint)
            dlg->reject();
    });
    // A question of Qt's own (a file that exists: overwrite?) is answered No, so
    // that a dialog still waiting on the pipe fails the test instead of hanging it.
    QTimer questions;
    questions.setInterval(200);
    // Every 200 ms, any modal message box is rejected.
    QObject::connect(&questions, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
    });
    questions.start();
    // A HighResolution printer is passed through Modal::printDialog, whose return value tells
    // whether the dialog was accepted.
    QPrinter printer(QPrinter::HighResolution);
    const bool accepted = Modal::printDialog(&printer, nullptr);
    QVERIFY(found);
    QVERIFY(!watch.waited());
    QCOMPARE(readFile(other), QByteArray("someone else's file\n"));
    // The dangling link's target must not have been created, so nothing was written through the
    // link.
    QVERIFY(!QFileInfo::exists(outside));
    // A new file name is accepted with no message box, and the printer keeps that name as its
    // output file.
    if (reason.isEmpty()) {
        QVERIFY(accepted);
        QVERIFY(!openAfterPrint);
        QCOMPARE(printer.outputFileName(), chosen);
        QVERIFY(boxes.texts().isEmpty());
    } else {
        // A refused name keeps the dialog open, and it is later rejected by the timer. Exactly one
        // box gives the name and the reason, with quotes around the name when it ends in a blank.
        QVERIFY(openAfterPrint);
        QVERIFY(!accepted);
        // A blank at the end is shown between quotes.
        const QString shown = name.endsWith(u' ') ? QStringLiteral("“%1”").arg(QDir::toNativeSeparators(chosen))
                                                  : QDir::toNativeSeparators(chosen);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("不能打印到文件 %1：%2").arg(shown, reason)});
    }
}

// Creates the application object that the widget tests need and runs every slot of TestReport in
// declaration order.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
