// Bills a clerk can trust: the amount as typed (a second click into the amount
// box, the stub's plain amount box), what saving refuses to issue, what printing
// and preview put on the form (a full row of digits, the currency's sign, the
// payment password, unsaved edits asked about first, no scanned form needed for
// a direct print), the currency symbol and headings of the shown bill, and a
// missing value named by its caption. Driven through the windows as the main
// window opens them; the database read with SQL, the print read back from the PDF.
#include "bills/BaseToolPiaoJuFrm.h"
#include "bills/BillFace.h"
#include "bills/DefPreview2.h"
#include "bills/sncCurrency.h"
#include "core/BillIDSelectDefineFrm.h"
#include "core/MainFrm.h"
#include "core/PubConstant.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "report/reportengine.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "system/clock.h"
#include "ui/datagrid.h"
#include "ui/modal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Picker dialogs: OK on the row holding 'text' (any column), or on the first row;
// the bill picker (查询) on the bill of that number.
int pickBill(QDialog *d, const QString &text)
{
    if (auto *bills = qobject_cast<TfrmBillIDSelectDefine *>(d)) {
        if (!bills->cdsData->locate(QStringLiteral("BillID"), text))
            return QDialog::Rejected;
        QTest::keyClick(d, Qt::Key_Return);
        return d->result();
    }
    return pickRow(d, text);
}

} // namespace

class TestBillIssuing : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<MsgBoxRecorder> boxes;
    std::unique_ptr<ModalHandler> modal;
    QString pickText; // the row the next picker chooses
    // Answers the dialogs other than pickers while set (the preview, the bill picker).
    std::function<int(QDialog *)> otherDialog;
    TfrmMain *mainWnd = nullptr;
    QTemporaryDir tmp;
    int printed = 0;

    void pick(TfrmBaseToolPiaoJu *w, const QString &button, const QString &row = QString())
    {
        pickText = row;
        auto *a = w->findChild<QAction *>(button);
        QVERIFY2(a, qPrintable(button));
        a->trigger();
        pickText.clear();
    }
    static void chooseSubKind(QWidget *w, const QString &sub)
    {
        auto *box = child<QComboBox>(w, QStringLiteral("cmbZPType"));
        QVERIFY(box);
        box->setCurrentIndex(box->findText(sub));
        emit box->textActivated(sub);
    }
    static void setColumn(TfrmBaseToolPiaoJu *w, const QString &column, const QVariant &value)
    {
        w->cdsData->setReadOnly(false);
        if (w->cdsData->state() == DataSetState::Browse)
            w->cdsData->edit();
        w->cdsData->fieldByName(column)->setValue(value);
        w->cdsData->post();
        w->cdsData->edit();
    }
    static double amount(TfrmBaseToolPiaoJu *w) { return w->cdsData->fieldByName("XiaoxieJiner")->asFloat(); }
    static QString column(TfrmBaseToolPiaoJu *w, const QString &name)
    {
        return w->cdsData->fieldByName(name)->asString();
    }
    // A bill of the kind with the sample drawer (and payee), an amount and a
    // sub-kind, saved; returns its BillID.
    QString savedBill(TfrmBaseToolPiaoJu *w, double value, const QString &subKind = QString())
    {
        pick(w, QStringLiteral("dbedtCPBankNameButton"));
        if (w->findChild<QAction *>(QStringLiteral("dbedtSPNameButton")))
            pick(w, QStringLiteral("dbedtSPNameButton"));
        if (!subKind.isEmpty())
            chooseSubKind(w, subKind);
        setColumn(w, QStringLiteral("XiaoxieJiner"), value);
        click(w, QStringLiteral("bbtnSave"));
        return column(w, QStringLiteral("BillID"));
    }
    // Prints directly (打印) into a PDF; its text, or a null text when nothing printed.
    QString print(TfrmBaseToolPiaoJu *w, const QString &button = QStringLiteral("bbtnPrint"))
    {
        const QString pdf = tmp.filePath(QStringLiteral("bill%1.pdf").arg(printed + 1));
        bool done = false;
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            done = true;
            return true;
        });
        click(w, button);
        Modal::setPrintHandler({});
        if (!done)
            return QString();
        ++printed;
        if (qEnvironmentVariableIsSet("QXPD_SHOTS"))
            QFile::copy(pdf, qEnvironmentVariable("QXPD_SHOTS") + QStringLiteral("/issuing-%1.pdf").arg(printed));
        return pdfText(pdf, PdfSpacing::Joined); // a text wrapped in its box reads as one
    }
    // The digit-cell amount box of the face, clicked into as an operator does:
    // a first click on cell 'first' focuses it, a second on cell 'second'.
    static TsncCustomCurrencyEdit *clickAmountBox(TfrmBaseToolPiaoJu *w, int first, int second)
    {
        auto *edit = child<TsncCustomCurrencyEdit>(w, QStringLiteral("dbCedtXiaoxie"));
        const SncCellGeometry g = edit->geometryNow();
        const int frame = (edit->width() - edit->contentsRect().width()) / 2;
        auto cellX = [&](int i) { return frame + g.cellLeft(i) + g.cellWidth / 2; };
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(cellX(first), edit->height() / 2));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(cellX(second), edit->height() / 2));
        return edit;
    }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>(true);
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
        boxes = std::make_unique<MsgBoxRecorder>();
        modal = std::make_unique<ModalHandler>([this](QDialog *d) {
            if (otherDialog && !d->findChild<QAction *>(QStringLiteral("actOk")))
                return otherDialog(d);
            return pickBill(d, pickText);
        });
        AppCaptionText = QStringLiteral("管理系统V1.49");
        mainWnd = makeMain(QSize(1280, 860)).release();
        QVERIFY(QTest::qWaitForWindowActive(mainWnd));
        printed = 0;
    }
    void cleanup()
    {
        for (TfrmBase *f : mainWnd->ChildForms())
            f->SetAskOnClose(false);
        delete mainWnd;
        mainWnd = nullptr;
        Modal::setPrintHandler({});
        modal.reset();
        boxes.reset();
        folder.reset();
    }

    // Clicking into the amount box a second time may leave the caret left of the
    // shown "0": typing still replaces the zero (500 gives 500.00, words and all).
    void amountTypedAfterASecondClick_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<int>("secondClick"); // 15 cells, the units cell is 12
        QTest::addColumn<bool>("afterNew");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("cheque, left of the zero") << "TfrmZhiPiao" << 11 << false << "500" << 500.0 << "伍佰元整";
        QTest::newRow("cheque, first cell") << "TfrmZhiPiao" << 0 << false << "500" << 500.0 << "伍佰元整";
        QTest::newRow("wire, after 新增") << "TfrmDianHuiPZ" << 10 << true << "1000000" << 1000000.0 << "壹佰万元整";
        QTest::newRow("credit voucher, decimals") << "TfrmDaiJiPZ" << 11 << false << "12.5" << 12.5 << "壹拾贰元伍角整";
    }
    void amountTypedAfterASecondClick()
    {
        QFETCH(QString, cls);
        QFETCH(int, secondClick);
        QFETCH(bool, afterNew);
        QFETCH(QString, keys);
        QFETCH(double, value);
        QFETCH(QString, words);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        if (afterNew) {
            savedBill(w, 88);
            click(w, QStringLiteral("bbtnAdd"));
            QCOMPARE(amount(w), 0.0);
        }
        TsncCustomCurrencyEdit *edit = clickAmountBox(w, 12, secondClick);
        QVERIFY(edit->hasFocus());
        for (const QChar c : keys)
            QTest::keyClick(edit, c == u'.' ? Qt::Key_Period : Qt::Key(c.unicode()), Qt::NoModifier);
        QCOMPARE(amount(w), value);
        QCOMPARE(column(w, QStringLiteral("DaxieJiner")), words);
        QCOMPARE(edit->Value(), value);
    }

    // One digit typed into the amount is one change of the bill: the face shows
    // the bill again once, on a new bill as on a stored one opened again.
    void oneDigitRefreshesTheFaceOnce_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("cheque, new bill") << "TfrmZhiPiao" << false << 5.0 << "伍元整";
        QTest::newRow("cheque, saved bill reopened") << "TfrmZhiPiao" << true << 885.0 << "捌佰捌拾伍元整";
        QTest::newRow("cash slip, new bill") << "TfrmXJJiaoNaDan" << false << 5.0 << "伍元整";
    }
    void oneDigitRefreshesTheFaceOnce()
    {
        QFETCH(QString, cls);
        QFETCH(bool, reopened);
        QFETCH(double, value);
        QFETCH(QString, words);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        if (reopened) {
            savedBill(w, 88);
            QCOMPARE(w->cdsData->state(), DataSetState::Browse);
        }
        TsncCustomCurrencyEdit *edit = clickAmountBox(w, 12, 12);
        QVERIFY(edit->hasFocus());
        const int before = w->Face()->refreshCount();
        QTest::keyClick(edit, Qt::Key_5, Qt::NoModifier);
        QCOMPARE(w->Face()->refreshCount() - before, 1);
        QCOMPARE(amount(w), value);
        QCOMPARE(column(w, QStringLiteral("DaxieJiner")), words);
        // the face shows it: the capital-amount label follows the typed digit
        QCOMPARE(child<QLabel>(w, QStringLiteral("dblbDaxie"))->text(), words);
    }

    // The stub's plain amount box takes a finite decimal number rounded to two
    // decimals on its text; the cells, the words, the register and the print agree.
    void stubAmountEntry_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("value");  // the amount after leaving the box
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("shown"); // the stub box after leaving it
        QTest::addColumn<QString>("refusal"); // the warning a refused text gets
        for (const char *cls : {"TfrmZhiPiao", "TfrmDaiJiPZ"}) {
            const QString k = QString::fromLatin1(cls);
            QTest::addRow("%s 1.005", cls) << k << "1.005" << true << 1.01 << "壹元零壹分" << "￥1.01" << "";
            QTest::addRow("%s 2.675", cls) << k << "2.675" << true << 2.68 << "贰元陆角捌分" << "￥2.68" << "";
            QTest::addRow("%s 1,234.5", cls) << k << "1,234.5" << true << 1234.5 << "壹仟贰佰叁拾肆元伍角整" << "￥1,234.50" << "";
            QTest::addRow("%s -3", cls) << k << "-3" << true << -3.0 << "负叁元整" << "-￥3.00" << "";
            QTest::addRow("%s inf", cls) << k << "inf" << false << 7.0 << "柒元整" << "￥7.00"
                                         << "“inf”不是有效的金额：金额应为数字，最多两位小数。";
            QTest::addRow("%s nan", cls) << k << "nan" << false << 7.0 << "柒元整" << "￥7.00"
                                         << "“nan”不是有效的金额：金额应为数字，最多两位小数。";
            QTest::addRow("%s 1e5", cls) << k << "1e5" << false << 7.0 << "柒元整" << "￥7.00"
                                         << "“1e5”不是有效的金额：金额应为数字，最多两位小数。";
        }
    }
    void stubAmountEntry()
    {
        QFETCH(QString, cls);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, value);
        QFETCH(QString, words);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        pick(w, QStringLiteral("dbedtCPBankNameButton"));
        if (cls == QLatin1String("TfrmZhiPiao"))
            chooseSubKind(w, QStringLiteral("转帐"));
        auto *stub = child<QLineEdit>(w, QStringLiteral("dbedtXiaoxie2"));
        QVERIFY(stub);
        auto type = [&](const QString &text) {
            stub->setFocus();
            stub->selectAll();
            QTest::keyClicks(stub, text);
            child<QLineEdit>(w, QStringLiteral("dbedtYSBillID"))->setFocus(); // the box is left
        };
        type(QStringLiteral("7"));
        QCOMPARE(amount(w), 7.0);
        boxes->clear();
        type(typed);
        if (taken) {
            QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        } else {
            QCOMPARE(boxes->texts(), QStringList{refusal});
            QCOMPARE(boxes->boxes.first().icon, QMessageBox::Warning);
        }
        QCOMPARE(amount(w), value);
        QCOMPARE(column(w, QStringLiteral("DaxieJiner")), words);
        QCOMPARE(stub->text(), shown);
        QCOMPARE(child<TsncCustomCurrencyEdit>(w, QStringLiteral("dbCedtXiaoxie"))->Value(), value);
        if (value <= 0)
            return; // not issued: see savingRefuses
        boxes->clear();
        click(w, QStringLiteral("bbtnSave"));
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(folder->value(QStringLiteral("SELECT XiaoxieJiner FROM PiaoJu")).toDouble(), value);
        QCOMPARE(folder->value(QStringLiteral("SELECT DaxieJiner FROM PiaoJu")).toString(), words);
        const QString text = print(w);
        QVERIFY2(text.contains(words), qPrintable(text));
        QVERIFY2(text.contains(shown), qPrintable(text)); // the stub's amount
    }

    // Saving issues the bill: an amount not above zero, or wider than the form's
    // digit cells, is refused with the amount and the limit; nothing is written
    // and the window keeps the bill as it was.
    void savingRefuses_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "TfrmZhiPiao" << "XiaoxieJiner" << 0.0 << "出票金额 0.00 必须大于 0.00,不能保存!";
        QTest::newRow("negative") << "TfrmZhiPiao" << "XiaoxieJiner" << -100.0
                                  << "出票金额 -100.00 必须大于 0.00,不能保存!";
        QTest::newRow("ten integer digits") << "TfrmZhiPiao" << "XiaoxieJiner" << 1000000000.0
                                            << "出票金额 1,000,000,000.00 超出票面金额栏 11 格，最大只能为 "
                                               "999,999,999.99,不能保存!";
        QTest::newRow("wire transfer, too wide") << "TfrmDianHuiPZ" << "XiaoxieJiner" << 12345678901.5
                                                 << "出票金额 12,345,678,901.50 超出票面金额栏 11 格，最大只能为 "
                                                    "999,999,999.99,不能保存!";
        QTest::newRow("cash slip denomination") << "TfrmXJJiaoNaDan" << "ZSMoney1" << 10000000.0
                                                << "一百元金额 10,000,000.00 超出票面金额栏 9 格，最大只能为 "
                                                   "9,999,999.99,不能保存!";
    }
    void savingRefuses()
    {
        QFETCH(QString, cls);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, message);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        pick(w, QStringLiteral("dbedtCPBankNameButton"));
        setColumn(w, QStringLiteral("ZhaiYao"), QStringLiteral("一个新的用途"));
        if (field != QLatin1String("XiaoxieJiner"))
            setColumn(w, QStringLiteral("XiaoxieJiner"), 100.0);
        setColumn(w, field, value);
        const int purposes = folder->value(QStringLiteral("SELECT COUNT(*) FROM ZhaiYao")).toInt();
        boxes->clear();
        click(w, QStringLiteral("bbtnSave"));
        QCOMPARE(boxes->texts(), QStringList{message});
        QCOMPARE(boxes->boxes.first().icon, QMessageBox::Warning);
        // nothing written
        QCOMPARE(folder->value(QStringLiteral("SELECT COUNT(*) FROM PiaoJu")).toInt(), 0);
        QCOMPARE(folder->value(QStringLiteral("SELECT COUNT(*) FROM ZhaiYao")).toInt(), purposes);
        // the window keeps the bill, not issued, still to be saved
        QCOMPARE(w->cdsData->fieldByName(field)->asFloat(), value);
        QCOMPARE(column(w, QStringLiteral("State")), StateDraft);
        w->UpdateControls();
        QVERIFY(w->findChild<QAction *>(QStringLiteral("bbtnSave"))->isEnabled());
        QVERIFY(!w->findChild<QAction *>(QStringLiteral("bbtnPrint"))->isEnabled());
        // corrected, it is issued
        setColumn(w, field, 100.0);
        boxes->clear();
        click(w, QStringLiteral("bbtnSave"));
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(folder->value(QStringLiteral("SELECT State FROM PiaoJu")).toString(), StateIssued);
    }

    // The widest amount a form holds prints every digit: the sign gives way.
    void fullWidthAmountPrints_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("subKind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("words");
        const QString nines = QStringLiteral("玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
        QTest::newRow("cheque") << "TfrmZhiPiao" << "转帐" << 999999999.99 << "99999999999" << nines;
        QTest::newRow("deposit slip") << "TfrmJinZhangS" << "回单" << 999999999.99 << "99999999999" << nines;
        QTest::newRow("wire transfer") << "TfrmDianHuiPZ" << "" << 123456789.12 << "12345678912"
                                       << "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分";
    }
    void fullWidthAmountPrints()
    {
        QFETCH(QString, cls);
        QFETCH(QString, subKind);
        QFETCH(double, value);
        QFETCH(QString, cells);
        QFETCH(QString, words);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        savedBill(w, value, subKind);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        const QString text = print(w);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QVERIFY2(text.contains(cells), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("￥") + cells), qPrintable(text));
        QVERIFY2(text.contains(words), qPrintable(text));
    }

    // The cash slip's 9-cell denomination rows hold 9,999,999.99: a full row prints.
    void fullDenominationRowPrints()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmXJJiaoNaDan"));
        QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("ZSNum1")), QStringLiteral("99999"));
        QCOMPARE(w->cdsData->fieldByName("ZSMoney1")->asFloat(), 9999900.0);
        savedBill(w, 100.0);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        const QString text = print(w);
        QVERIFY2(text.contains(QStringLiteral("999990000")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("￥999990000")), qPrintable(text));
    }

    // Printing or previewing an issued bill with unsaved edits asks first: Yes
    // saves and prints the saved bill, No prints the stored bill and keeps the
    // edits in the window, Cancel prints nothing.
    void printAsksAboutUnsavedEdits_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("printedWords"); // empty: nothing printed
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("print, yes") << "bbtnPrint" << int(QMessageBox::Yes) << "贰佰元整" << 200.0 << 200.0;
        QTest::newRow("print, no") << "bbtnPrint" << int(QMessageBox::No) << "壹佰元整" << 100.0 << 200.0;
        QTest::newRow("print, cancel") << "bbtnPrint" << int(QMessageBox::Cancel) << "" << 100.0 << 200.0;
        QTest::newRow("preview, yes") << "bbtnPreview" << int(QMessageBox::Yes) << "贰佰元整" << 200.0 << 200.0;
        QTest::newRow("preview, no") << "bbtnPreview" << int(QMessageBox::No) << "壹佰元整" << 100.0 << 200.0;
        QTest::newRow("preview, cancel") << "bbtnPreview" << int(QMessageBox::Cancel) << "" << 100.0 << 200.0;
    }
    void printAsksAboutUnsavedEdits()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QString, printedWords);
        QFETCH(double, stored);
        QFETCH(double, shown);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmDianHuiPZ"));
        const QString id = savedBill(w, 100);
        setColumn(w, QStringLiteral("XiaoxieJiner"), 200.0);
        boxes->clear();
        boxes->answer(QMessageBox::StandardButton(answer));
        QString words;
        otherDialog = [&](QDialog *d) {
            if (auto *p = dynamic_cast<TfrmDefPreview2 *>(d))
                for (const PreparedItem &it : p->RMReport1->pages().value(0).items)
                    if (it.item.text.contains(QStringLiteral("[DaxieJiner]")))
                        words = it.text;
            return int(QDialog::Accepted);
        };
        if (button == QLatin1String("bbtnPrint")) {
            const QString text = print(w);
            if (!text.isNull())
                words = text.contains(QStringLiteral("贰佰元整")) ? QStringLiteral("贰佰元整")
                        : text.contains(QStringLiteral("壹佰元整")) ? QStringLiteral("壹佰元整") : text;
        } else {
            click(w, button);
        }
        otherDialog = {};
        QCOMPARE(boxes->texts().value(0), MsgDataModified);
        QCOMPARE(boxes->boxes.value(0).buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(words, printedWords);
        QCOMPARE(folder->value("SELECT XiaoxieJiner FROM PiaoJu WHERE BillID = '" + id + "'").toDouble(), stored);
        QCOMPARE(amount(w), shown);
        w->UpdateControls();
        QCOMPARE(w->Modified(), answer != int(QMessageBox::Yes));
        // without edits nothing is asked
        if (answer == int(QMessageBox::Yes)) {
            boxes->clear();
            QVERIFY(!print(w).isNull());
            QVERIFY(boxes->boxes.isEmpty());
        }
    }

    // A direct print never reads the scanned form's picture: without the file it prints.
    void directPrintWithoutThePicture()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmZhiPiao"));
        savedBill(w, 1234, QStringLiteral("转帐"));
        QVERIFY(QFile::remove(folder->path() + QStringLiteral("Report/中国工商银行/转帐支票.png")));
        const QString text = print(w);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QVERIFY2(text.contains(QStringLiteral("壹仟贰佰叁拾肆元整")), qPrintable(text));
        // the preview, which shows the form, says the file is missing
        otherDialog = [](QDialog *) { return int(QDialog::Accepted); };
        click(w, QStringLiteral("bbtnPreview"));
        otherDialog = {};
        QCOMPARE(boxes->boxes.size(), 1);
        QVERIFY2(boxes->texts().first().contains(QStringLiteral("转帐支票.png")), qPrintable(boxes->texts().first()));
    }

    // The payment password prints only while "是否填写密码" is ticked; it is
    // stored either way.
    void passwordPrintsOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void passwordPrintsOnlyWhenTicked()
    {
        QFETCH(bool, ticked);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmZhiPiao"));
        child<QCheckBox>(w, QStringLiteral("cxCheckBox1"))->setChecked(ticked);
        savedBill(w, 500, QStringLiteral("现金"));
        QCOMPARE(folder->value(QStringLiteral("SELECT ZFPassword FROM PiaoJu")).toString(),
                 QStringLiteral("1234567890123456"));
        const QString text = print(w);
        QVERIFY2(text.contains(QStringLiteral("伍佰元整")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("1234567890123456")), ticked);
        // the tick is the window's: changed after saving, it rules the next print
        child<QCheckBox>(w, QStringLiteral("cxCheckBox1"))->setChecked(!ticked);
        const QString again = print(w);
        QVERIFY2(again.contains(QStringLiteral("伍佰元整")), qPrintable(again));
        QCOMPARE(again.contains(QStringLiteral("1234567890123456")), !ticked);
    }

    // The sign before the printed amount is the bill's currency's (BiZhong.BZFuHao).
    void currencySignInPrint_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("sign");
        QTest::newRow("人民币") << "人民币" << "￥";
        QTest::newRow("港币") << "港币" << "HK$";
        QTest::newRow("美元") << "美元" << "$";
    }
    void currencySignInPrint()
    {
        QFETCH(QString, currency);
        QFETCH(QString, sign);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmZhiPiao"));
        pick(w, QStringLiteral("dbedtCPBankNameButton"));
        chooseSubKind(w, QStringLiteral("转帐"));
        setColumn(w, QStringLiteral("XiaoxieJiner"), 101.0);
        pick(w, QStringLiteral("dbedtBiZhongButton"), currency);
        QCOMPARE(column(w, QStringLiteral("BiZhongName")), currency);
        child<QCheckBox>(w, QStringLiteral("ckbBiZhong"))->setChecked(true);
        click(w, QStringLiteral("bbtnSave"));
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        const QString text = print(w);
        QVERIFY2(text.contains(sign + QStringLiteral("10100")), qPrintable(text));   // the digit cells
        QVERIFY2(text.contains(sign + QStringLiteral("101.00")), qPrintable(text));  // the stub
        QVERIFY2(text.contains(currency + QStringLiteral("壹佰零壹元整")), qPrintable(text));
        if (sign != QStringLiteral("￥"))
            QVERIFY2(!text.contains(QStringLiteral("￥")), qPrintable(text));
    }

    // The amount boxes show the symbol of the shown bill's currency after 新增,
    // 复制 and reopening a stored bill.
    void symbolFollowsTheShownBill_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<QString>("stub");
        QTest::newRow("新增") << "new" << "￥" << false << "￥0.00";
        QTest::newRow("复制") << "copy" << "￥" << false << "￥5.00";
        QTest::newRow("reopening a 港币 bill") << "reopen HK" << "HK$" << true << "HK$5.00";
        QTest::newRow("reopening a 人民币 bill") << "reopen RMB" << "￥" << false << "￥8.00";
    }
    void symbolFollowsTheShownBill()
    {
        QFETCH(QString, action);
        QFETCH(QString, symbol);
        QFETCH(bool, aligned);
        QFETCH(QString, stub);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmZhiPiao"));
        const QString rmb = savedBill(w, 8, QStringLiteral("转帐"));
        click(w, QStringLiteral("bbtnAdd"));
        setColumn(w, QStringLiteral("XiaoxieJiner"), 5.0);
        pick(w, QStringLiteral("dbedtBiZhongButton"), QStringLiteral("港币"));
        auto *box = child<TsncCustomCurrencyEdit>(w, QStringLiteral("dbCedtXiaoxie"));
        QCOMPARE(box->CurrencySymbol(), QStringLiteral("HK$"));
        click(w, QStringLiteral("bbtnSave"));
        const QString hk = column(w, QStringLiteral("BillID"));
        QCOMPARE(box->CurrencySymbol(), QStringLiteral("HK$")); // reloaded after the save
        if (action == QLatin1String("new")) {
            click(w, QStringLiteral("bbtnAdd"));
        } else if (action == QLatin1String("copy")) {
            click(w, QStringLiteral("bbtnCopy"));
        } else if (action == QLatin1String("reopen HK")) {
            w->OpenBill(rmb);
            QCOMPARE(box->CurrencySymbol(), QStringLiteral("￥"));
            w->OpenBill(hk);
        } else {
            w->OpenBill(rmb);
        }
        QCOMPARE(box->CurrencySymbol(), symbol);
        QCOMPARE(box->CurrencySymbolAligned(), aligned);
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("dbedtXiaoxie2"))->text(), stub);
    }

    // A reopened bill shows the headings of its own bank and sub-kind.
    void headingsFollowTheReopenedBill_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("storedSub");
        QTest::addColumn<QString>("windowSub");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("templateFile");
        QTest::newRow("cash cheque") << "TfrmZhiPiao" << "现金" << "转帐" << "中国建设银行现金支票" << "中国建设银行现金支票存根"
                                     << "中国建设银行\\现金支票.rmf";
        QTest::newRow("bank acceptance draft") << "TfrmHuiPiaoCD" << "银行" << "商业" << "中国建设银行银行承兑汇票"
                                               << "中国建设银行银行承兑汇票" << "中国建设银行\\银行承兑汇票.rmf";
        QTest::newRow("deposit slip receipt") << "TfrmJinZhangS" << "回单" << "贷方凭证" << "中国建设银行银行进帐单(回单)"
                                              << "中国建设银行银行进帐单(回单)" << "中国建设银行\\银行进帐单回单.rmf";
    }
    void headingsFollowTheReopenedBill()
    {
        QFETCH(QString, cls);
        QFETCH(QString, storedSub);
        QFETCH(QString, windowSub);
        QFETCH(QString, face);
        QFETCH(QString, stub);
        QFETCH(QString, templateFile);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        const QString id = savedBill(w, 10, storedSub);
        folder->exec("UPDATE PiaoJu SET ZhongHangName = '中国建设银行' WHERE BillID = '" + id + "'");
        click(w, QStringLiteral("bbtnAdd"));
        pick(w, QStringLiteral("dbedtCPBankNameButton"));
        chooseSubKind(w, windowSub);
        QVERIFY(child<QLabel>(w, QStringLiteral("lbZPHeader"))->text().contains(windowSub));
        boxes->answer(QMessageBox::No);
        // reopened as 查询 opens it
        pick(w, QStringLiteral("bbtnQuery"), id);
        QCOMPARE(column(w, QStringLiteral("BillID")), id);
        QCOMPARE(child<QLabel>(w, QStringLiteral("lbZPHeader"))->text(), face);
        QCOMPARE(child<QLabel>(w, QStringLiteral("lbZPHeader2"))->text(), stub);
        QCOMPARE(w->Bill()->TemplateFile, templateFile);
    }

    // A voided bill is the record of a spoiled form: from 作废 on, its figures,
    // names, dates and purpose cannot be changed, its remark can; a save of it
    // stores the void state and the remark and nothing else, whether saved right
    // after 作废 or reopened later.
    void voidedBillKeepsItsFigures_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("right after 作废") << false;
        QTest::newRow("void saved, reopened") << true;
    }
    void voidedBillKeepsItsFigures()
    {
        QFETCH(bool, reopened);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmZhiPiao"));
        setColumn(w, QStringLiteral("ZhaiYao"), QStringLiteral("货款"));
        const QString id = savedBill(w, 100000000.0, QStringLiteral("转帐"));
        const int purposes = folder->value(QStringLiteral("SELECT COUNT(*) FROM ZhaiYao")).toInt();
        click(w, QStringLiteral("bbtnBlankOut"));
        if (reopened) {
            click(w, QStringLiteral("bbtnSave"));
            QCOMPARE(folder->value("SELECT State FROM PiaoJu WHERE BillID = '" + id + "'").toString(), StateVoid);
            pick(w, QStringLiteral("bbtnQuery"), id);
            QCOMPARE(column(w, QStringLiteral("State")), StateVoid);
        }
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));

        // typed into the amount cells and the purpose: nothing changes
        auto *amountBox = clickAmountBox(w, 12, 12);
        for (const Qt::Key key : {Qt::Key_9, Qt::Key_0})
            QTest::keyClick(amountBox, key, Qt::NoModifier);
        auto *purpose = child<QLineEdit>(w, QStringLiteral("dbedtZhaiYao"));
        purpose->setFocus();
        QTest::keyClicks(purpose, QStringLiteral("x"));
        auto *remark = child<QLineEdit>(w, QStringLiteral("dbedtRemark"));
        remark->setFocus();
        QTest::sendKeyEvent(QTest::Click, remark, Qt::Key_unknown, QStringLiteral("填错作废"), Qt::NoModifier);
        QCOMPARE(amount(w), 100000000.0);
        QCOMPARE(column(w, QStringLiteral("ZhaiYao")), QStringLiteral("货款"));
        // the pickers of the figures and names are off
        w->UpdateControls();
        for (const char *picker : {"dbedtCPBankNameButton", "dbedtSPNameButton", "dbedtZhaiYaoButton", "dbedtBiZhongButton"})
            QVERIFY2(!w->findChild<QAction *>(QLatin1String(picker))->isEnabled(), picker);

        click(w, QStringLiteral("bbtnSave"));
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(folder->rows("SELECT State, XiaoxieJiner, DaxieJiner, ZhaiYao, Remark FROM PiaoJu WHERE BillID = '"
                              + id + "'"),
                 (QList<QVariantList>{{StateVoid, 100000000.0, QStringLiteral("壹亿元整"), QStringLiteral("货款"),
                                       QStringLiteral("填错作废")}}));
        QCOMPARE(folder->value(QStringLiteral("SELECT COUNT(*) FROM ZhaiYao")).toInt(), purposes);
        QCOMPARE(folder->value(QStringLiteral("SELECT COUNT(*) FROM ZhaiYao WHERE ZYName = '货款x'")).toInt(), 0);
    }

    // "字段值不能为空！,不能保存!" names the field by the caption the window shows.
    void missingValueNamesItsField()
    {
        // A database that requires the payee's name (the bill number, the one column
        // the shipped schema requires, is drawn anew before a save when it is missing).
        const QString create = folder->value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'PiaoJu'")).toString();
        const QString payee = QStringLiteral("SPName VARCHAR(100) COLLATE NOCASE ");
        QVERIFY(create.contains(payee));
        QString strict = create;
        strict.replace(payee, payee + QStringLiteral("NOT NULL "));
        strict.replace(QStringLiteral("CREATE TABLE PiaoJu"), QStringLiteral("CREATE TABLE PiaoJuStrict"));
        folder->exec(strict);
        folder->exec(QStringLiteral("DROP TABLE PiaoJu"));
        folder->exec(QStringLiteral("ALTER TABLE PiaoJuStrict RENAME TO PiaoJu"));

        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, QStringLiteral("TfrmDianHuiPZ"));
        pick(w, QStringLiteral("dbedtCPBankNameButton"));
        setColumn(w, QStringLiteral("XiaoxieJiner"), 100.0);
        setColumn(w, QStringLiteral("SPName"), QVariant());
        boxes->clear();
        click(w, QStringLiteral("bbtnSave"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("字段值不能为空！,不能保存!（字段：全称）")});
        QCOMPARE(folder->value(QStringLiteral("SELECT COUNT(*) FROM PiaoJu")).toInt(), 0);
        QCOMPARE(column(w, QStringLiteral("State")), StateDraft);
    }
};

QTEST_MAIN(TestBillIssuing)
#include "tst_billissuing.moc"
