// The eleven bill windows: opened as the main window opens them, filled from the
// sample data through the pickers, saved, printed to PDF through the print
// seam; the database row, the PDF text, the remembered drawer and sub-kind, the
// headings, the date texts and what the cheque, the acceptance draft, the cash
// slip and the deposit slip add.
#include "bills/BaseToolPiaoJuFrm.h"
#include "bills/BillFace.h"
#include "bills/BillKinds.h"
#include "bills/DefPreview2.h"
#include "report/reportengine.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "core/dmDataAccess.h"
#include "core/MainFrm.h"
#include "ui/modal.h"
#include "bills/sncCurrency.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "core/uPubVar.h"
#include "system/safefile.h"
#include "system/windowfactory.h"
#include "bills/wqLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

struct Kind
{
    QString item; // the main window's command
    QString cls;
    QString code;
    QString stem;
    QString drawerBox; // the box whose button opens the drawer picker
    bool payee;
    QString subKind;   // chosen sub-kind, empty for kinds without one
    QString templateName;
    QString caption;   // the window's caption
};

const QList<Kind> &kinds()
{
    static const QList<Kind> k = {
        {"dxBarLargeButton2", "TfrmZhiPiao", "001", "ZhiPiao", "dbedtCPBankName", true, "转帐", "转帐支票", "支票"},
        {"dxBarLargeButton3", "TfrmJinZhangS", "002", "JinZhang", "dbedtCPBankName", true, "回单", "银行进帐单回单", "进帐单"},
        {"dxBarLargeButton49", "TfrmDaiJiPZ", "003", "DaiJiPZ", "dbedtCPBankName", true, "", "贷记凭证", "贷记凭证"},
        {"bbtnBaoSun", "TfrmDianHuiPZ", "004", "DianHui", "dbedtCPBankName", true, "", "电汇凭证", "电汇凭证"},
        {"dxBarLargeButton4", "TfrmXinHuiPZ", "005", "DianHui", "dbedtCPBankName", true, "", "信汇凭证", "信汇凭证"},
        {"dxBarLargeButton25", "TfrmNeiBuZhuanZD", "006", "NeiBuZhuanZD", "dbedtCPBankName", true, "", "内部转账结算单", "内部转账结算单"},
        {"dxBarLargeButton18", "TfrmHuiPiaoSQS", "007", "HuiPiaoSQS", "dbedtCPName", true, "", "汇票申请书", "汇票申请书"},
        {"dxBarLargeButton19", "TfrmWeiTuoShouKuanPZ", "008", "WeiTuoShouKuanPZ", "dbedtCPBankName", true, "", "委托收款凭证", "委托收款凭证"},
        {"dxBarLargeButton21", "TfrmHuiPiaoCD", "009", "HuiPiaoCD", "dbedtCPBankName", true, "银行", "银行承兑汇票", "承兑汇票"},
        {"dxBarLargeButton45", "TfrmXJJiaoNaDan", "010", "XJJiaoNaDan", "dbedtCPBankName", false, "", "现金交纳单", "现金交纳单"},
        {"dxBarLargeButton54", "TfrmHuiPiaoWT", "011", "HuiPiaoWT", "dbedtCPName", true, "", "汇票委托书", "汇票委托书"},
    };
    return k;
}

} // namespace

class TestBillWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<MsgBoxRecorder> boxes;
    std::unique_ptr<ModalHandler> modal;
    TfrmMain *mainWnd = nullptr;
    QTemporaryDir shots;

    static QString text(QWidget *w, const QString &name)
    {
        if (auto *l = w->findChild<QLabel *>(name))
            return l->text();
        if (auto *e = w->findChild<QLineEdit *>(name))
            return e->text();
        return QStringLiteral("<none>");
    }
    // The operator chooses a sub-kind from the list.
    static void chooseSubKind(QWidget *w, const QString &sub)
    {
        auto *box = child<QComboBox>(w, QStringLiteral("cmbZPType"));
        QVERIFY(box);
        box->setCurrentIndex(box->findText(sub));
        emit box->textActivated(sub);
    }
    // Gives the bill an amount it can be issued with, as the amount box writes it.
    static void setAmount(TfrmBaseToolPiaoJu *w, double amount = 100.0)
    {
        w->cdsData->setReadOnly(false);
        if (w->cdsData->state() == DataSetState::Browse)
            w->cdsData->edit();
        w->cdsData->fieldByName("XiaoxieJiner")->setAsFloat(amount);
        w->cdsData->post();
        w->cdsData->edit();
    }
    // Types an amount into the digit-cell box as an operator does.
    static void typeAmount(QWidget *w, const QString &keys)
    {
        auto *edit = child<TsncCustomCurrencyEdit>(w, QStringLiteral("dbCedtXiaoxie"));
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClicks(edit, keys);
    }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>(true);
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        Clock::setNow(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        boxes = std::make_unique<MsgBoxRecorder>();
        modal = std::make_unique<ModalHandler>(acceptPicker);
        AppCaptionText = QStringLiteral("管理系统V1.49");
        mainWnd = makeMain(QSize(1280, 860)).release();
    }
    void cleanup()
    {
        delete mainWnd;
        mainWnd = nullptr;
        Modal::setPrintHandler({});
        modal.reset();
        boxes.reset();
        folder.reset();
    }

    void fillSavePrint_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kinds().size(); ++i)
            QTest::newRow(qPrintable(kinds().at(i).cls)) << i;
    }

    // The kinds table: a code gives its window class and the window class its
    // kind, in code order; the window the factory builds for a code is of that
    // kind, with its caption and its template names.
    void kindsTable()
    {
        QCOMPARE(BillKinds::all().size(), kinds().size());
        for (int i = 0; i < kinds().size(); ++i) {
            const Kind &k = kinds().at(i);
            QCOMPARE(BillKinds::all().at(i).code, k.code);
            const BillKind *kind = BillKinds::byCode(k.code);
            QVERIFY2(kind, qPrintable(k.code));
            QCOMPARE(kind->windowClass, k.cls);
            QCOMPARE(kind->caption, k.caption);
            QCOMPARE(kind->iniStem, k.stem);
            QCOMPARE(kind->templateFileName(k.subKind), k.templateName + ".rmf");
            QCOMPARE(BillKinds::windowClassFor(k.code), k.cls);
            QCOMPARE(BillKinds::byWindowClass(k.cls), kind);
            QCOMPARE(BillKinds::byWindowClass(k.cls.toUpper()), kind); // window keys ignore case
            std::unique_ptr<QWidget> w(WindowFactory::construct(BillKinds::windowClassFor(k.code), mainWnd));
            auto *bill = dynamic_cast<TfrmBaseToolPiaoJu *>(w.get());
            QVERIFY2(bill, qPrintable(k.cls));
            QCOMPARE(QString::fromLatin1(bill->metaObject()->className()), k.cls);
            QCOMPARE(bill->Kind(), kind);
            QCOMPARE(bill->windowTitle(), k.caption);
        }
        QCOMPARE(BillKinds::byCode("012"), nullptr);
        QCOMPARE(BillKinds::byCode(""), nullptr);
        QCOMPARE(BillKinds::windowClassFor("012"), QString());
        QCOMPARE(BillKinds::byWindowClass("TfrmPJQuery"), nullptr);
        // headings and template names place the sub-kind as the kind wants
        QCOMPARE(BillKinds::byCode("002")->heading("B", "回单", "银行进帐单"), QStringLiteral("B银行进帐单(回单)"));
        QCOMPARE(BillKinds::byCode("001")->heading("B", "现金", "支票存根"), QStringLiteral("B现金支票存根"));
        QCOMPARE(BillKinds::byCode("004")->heading("B", "现金", "电汇凭证"), QStringLiteral("B电汇凭证"));
        QCOMPARE(BillKinds::byCode("001")->templateFileName(""), QStringLiteral("支票.rmf"));
        QCOMPARE(BillKinds::byCode("010")->initialTemplate(), QStringLiteral("现金交纳单.rmf"));
    }

    // Every kind: drawer and payee from the sample data, an amount, save, print.
    void fillSavePrint()
    {
        QFETCH(int, index);
        const Kind k = kinds().at(index);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, k.cls);
        QVERIFY(w);
        QCOMPARE(w->Bill()->BillTypeID, k.code);
        QCOMPARE(w->Bill()->BillTypeName,
                 folder->value("SELECT BillClassName FROM BillClass WHERE BillClassSID = '" + k.code + "'").toString());
        // nothing remembered yet: the template lies directly under Report/
        QVERIFY(!w->Bill()->TemplateFile.contains(QLatin1Char('\\')));

        click(w, k.drawerBox + "Button");
        QCOMPARE(w->Bill()->LastDrawerID, QStringLiteral("000001"));
        QCOMPARE(w->Bill()->HeadBankName, QStringLiteral("中国工商银行"));
        if (k.payee)
            click(w, "dbedtSPNameButton");
        if (!k.subKind.isEmpty())
            chooseSubKind(w, k.subKind);
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\") + k.templateName + ".rmf");
        typeAmount(w, QStringLiteral("12345"));
        QCOMPARE(w->cdsData->fieldByName("XiaoxieJiner")->asFloat(), 12345.0);
        QCOMPARE(w->cdsData->fieldByName("DaxieJiner")->asString(), QStringLiteral("壹万贰仟叁佰肆拾伍元整"));
        QVERIFY(child<QLabel>(w, "dblbDaxie")->text().contains(QStringLiteral("壹万贰仟叁佰肆拾伍元整")));

        w->UpdateControls();
        QVERIFY(w->Modified());
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        const QString billID = w->cdsData->fieldByName("BillID")->asString();
        const QList<QVariantList> rows = folder->rows(
            "SELECT State, PJTypeID, CPName, SPName, XiaoxieJiner, DaxieJiner, ZhongHangName, PJChildName, "
            "CPDate, CreateMan FROM PiaoJu WHERE BillID = '" + billID + "'");
        QCOMPARE(rows.size(), 1);
        const QVariantList r = rows.first();
        QCOMPARE(r.at(0).toString(), StateIssued);
        QCOMPARE(r.at(1).toString(), k.code);
        QCOMPARE(r.at(2).toString(), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(r.at(3).toString(), k.payee ? QStringLiteral("示例材料供应有限公司") : QString());
        QCOMPARE(r.at(4).toDouble(), 12345.0);
        QCOMPARE(r.at(5).toString(), QStringLiteral("壹万贰仟叁佰肆拾伍元整"));
        QCOMPARE(r.at(6).toString(), QStringLiteral("中国工商银行"));
        QCOMPARE(r.at(7).toString(), k.subKind);
        QCOMPARE(r.at(8).toString(), QStringLiteral("2026-01-01"));
        QCOMPARE(r.at(9).toString(), QStringLiteral("0001"));
        // the save click remembers drawer and sub-kind
        QCOMPARE(ReadIniString("PJCreate", k.stem + "EndCustomID"), QStringLiteral("000001"));
        QCOMPARE(ReadIniString("PJCreate", k.stem + "Type"), k.subKind);

        // print to PDF through the print seam
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath("bill.pdf");
        int printed = 0;
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            ++printed;
            return true;
        });
        w->UpdateControls();
        click(w, "bbtnPrint");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(printed, 1);
        if (qEnvironmentVariableIsSet("QXPD_SHOTS"))
            QFile::copy(pdf, qEnvironmentVariable("QXPD_SHOTS") + '/' + k.cls + ".pdf");
        const QString t = pdfText(pdf);
        QVERIFY2(t.contains(QStringLiteral("示例贸易有限公司")) || t.contains(QStringLiteral("0200001234567890123")),
                 qPrintable(t));
        QVERIFY2(t.contains(QStringLiteral("壹万贰仟叁佰肆拾伍元整")), qPrintable(t));
        QVERIFY2(t.contains(QStringLiteral("1234500")), qPrintable(t));
        if (k.payee)
            QVERIFY2(t.contains(QStringLiteral("示例材料供应有限公司")), qPrintable(t));
        QVERIFY2(t.contains(QStringLiteral("2026")) || t.contains(QStringLiteral("贰零贰陆")), qPrintable(t));

        // a look at the window
        w->resize(1100, 620);
        w->grab().save(shots.filePath(k.cls + ".png"));
        if (qEnvironmentVariableIsSet("QXPD_SHOTS"))
            w->grab().save(qEnvironmentVariable("QXPD_SHOTS") + '/' + k.cls + ".png");
        w->close();
    }

    // A new window starts with the remembered drawer and sub-kind; the wire and
    // mail transfers share theirs.
    void rememberedDrawer_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("opened");
        QTest::newRow("mail then wire") << "TfrmXinHuiPZ" << "TfrmDianHuiPZ";
        QTest::newRow("wire then mail") << "TfrmDianHuiPZ" << "TfrmXinHuiPZ";
        QTest::newRow("cheque") << "TfrmZhiPiao" << "TfrmZhiPiao";
    }
    void rememberedDrawer()
    {
        QFETCH(QString, saved);
        QFETCH(QString, opened);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, saved);
        click(w, "dbedtCPBankNameButton");
        if (saved == QLatin1String("TfrmZhiPiao"))
            chooseSubKind(w, QStringLiteral("现金"));
        click(w, "bbtnSave");
        w->close();
        TfrmBaseToolPiaoJu *n = openWindow<TfrmBaseToolPiaoJu>(mainWnd, opened);
        QCOMPARE(n->Bill()->LastDrawerID, QStringLiteral("000001"));
        QCOMPARE(n->cdsData->fieldByName("CPName")->asString(), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(n->cdsData->fieldByName("CPBankAcc")->asString(), QStringLiteral("0200001234567890123"));
        QCOMPARE(n->Bill()->HeadBankName, QStringLiteral("中国工商银行"));
        if (opened == QLatin1String("TfrmZhiPiao")) {
            QCOMPARE(n->Bill()->SubType, QStringLiteral("现金"));
            QCOMPARE(n->cdsData->fieldByName("PJChildName")->asString(), QStringLiteral("现金"));
            QCOMPARE(n->Bill()->TemplateFile, QStringLiteral("中国工商银行\\现金支票.rmf"));
            QCOMPARE(text(n, "lbZPHeader"), QStringLiteral("中国工商银行现金支票"));
            QCOMPARE(text(n, "lbZPHeader2"), QStringLiteral("中国工商银行现金支票存根"));
        }
    }

    // A head-office bank stored with blanks: trimmed in the headings at creation
    // and at a drawer pick, as stored after a sub-kind change and in the folder.
    void bankWithBlanks()
    {
        folder->exec("UPDATE CPDanWei SET ZongBankName = '  中国工商银行 ' WHERE CustomID = '000001'");
        WriteIniString("PJCreate", "ZhiPiaoEndCustomID", "000001");
        WriteIniString("PJCreate", "ZhiPiaoType", "转帐");
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("中国工商银行转帐支票"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("  中国工商银行 \\转帐支票.rmf"));
        chooseSubKind(w, QStringLiteral("现金"));
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("  中国工商银行 现金支票"));
        QCOMPARE(text(w, "lbZPHeader2"), QStringLiteral("  中国工商银行 现金支票存根"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("  中国工商银行 \\现金支票.rmf"));
        QCOMPARE(w->cdsData->fieldByName("PJChildName")->asString(), QStringLiteral("现金"));
        click(w, "dbedtCPBankNameButton");
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("中国工商银行现金支票"));
        // deposit slip: the copy in parentheses
        WriteIniString("PJCreate", "JinZhangEndCustomID", "000001");
        WriteIniString("PJCreate", "JinZhangType", "回单");
        TfrmBaseToolPiaoJu *d = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmJinZhangS");
        QCOMPARE(text(d, "lbZPHeader"), QStringLiteral("中国工商银行银行进帐单(回单)"));
        chooseSubKind(d, QStringLiteral("贷方凭证"));
        QCOMPARE(text(d, "lbZPHeader2"), QStringLiteral("  中国工商银行 银行进帐单(贷方凭证)"));
        QCOMPARE(d->Bill()->TemplateFile, QStringLiteral("  中国工商银行 \\银行进帐单贷方凭证.rmf"));
    }

    // 新增 empties the head-office bank: a sub-kind switch then composes the
    // headings without a bank and a template path with an empty bank folder.
    void subKindAfterNew()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        click(w, "dbedtCPBankNameButton");
        chooseSubKind(w, QStringLiteral("现金"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\现金支票.rmf"));
        setAmount(w);
        click(w, "bbtnAdd");
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\现金支票.rmf")); // kept without a switch
        chooseSubKind(w, QStringLiteral("转帐"));
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("转帐支票"));
        QCOMPARE(text(w, "lbZPHeader2"), QStringLiteral("转帐支票存根"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("\\转帐支票.rmf"));
        click(w, "dbedtCPBankNameButton");
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("中国工商银行转帐支票"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\转帐支票.rmf"));
    }

    // The preview shows the bill over the picture of the blank form.
    void previewWithForm()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        click(w, "dbedtCPBankNameButton");
        chooseSubKind(w, QStringLiteral("现金"));
        click(w, "dbedtSPNameButton");
        setAmount(w);
        click(w, "bbtnSave");
        w->UpdateControls();
        QStringList shown;
        QImage page;
        ModalHandler look([&](QDialog *d) {
            shown << QString::fromLatin1(d->metaObject()->className());
            if (auto *preview = dynamic_cast<TfrmDefPreview2 *>(d); preview && preview->RMReport1) {
                preview->RMReport1->prepare();
                page = preview->RMReport1->renderImage(0, 60);
            }
            d->accept();
            return int(QDialog::Accepted);
        });
        click(w, "bbtnPreview");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(shown, QStringList{QStringLiteral("TfrmDefPreview2")});
        QVERIFY(!page.isNull());
        // the form's ink shows on the page: the picture is there
        QCOMPARE(page.size(), QSize(qRound(240 / 25.4 * 60), qRound(80 / 25.4 * 60)));
        int inked = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                inked += (c.red() > c.green() + 40); // the cash cheque's brown
            }
        QVERIFY2(inked > 200, qPrintable(QString::number(inked)));
    }

    // The picker buttons of each window: which boxes carry one and which picker
    // each opens (the cheque's stub subjects are plain boxes; the draft
    // commission picks its drawer from the name box).
    void pickerButtons_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QStringList>("buttons");
        const QString drawer = QStringLiteral("=选择本单位信息"), payee = QStringLiteral("=选择客户信息"),
                      purpose = QStringLiteral("=选择用途摘要"), subject = QStringLiteral("=选择会计科目"),
                      currency = QStringLiteral("=选择币种类型");
        const QStringList transfer{"dbedtBiZhong" + currency,   "dbedtCPBankName" + drawer, "dbedtCPName" + drawer,
                                   "dbedtSPBankName" + payee,   "dbedtSPName" + payee,      "dbedtZhaiYao" + purpose};
        QTest::newRow("001") << "TfrmZhiPiao"
                             << QStringList{"dbedtBiZhong" + currency, "dbedtCPBankName" + drawer,
                                            "dbedtKMD" + subject,      "dbedtKMJ" + subject,
                                            "dbedtSPName" + payee,     "dbedtSPName2" + payee,
                                            "dbedtZhaiYao" + purpose,  "dbedtZhaiYao2" + purpose};
        const QStringList bothBlocks{"dbedtBiZhong" + currency,   "dbedtCPBankName" + drawer, "dbedtCPBankName2" + drawer,
                                     "dbedtCPName" + drawer,      "dbedtCPName2" + drawer,    "dbedtSPBankName" + payee,
                                     "dbedtSPBankName2" + payee,  "dbedtSPName" + payee,      "dbedtSPName2" + payee,
                                     "dbedtZhaiYao" + purpose};
        QTest::newRow("002") << "TfrmJinZhangS" << bothBlocks + QStringList{"dbedtKMD" + subject, "dbedtKMJ" + subject};
        QTest::newRow("003") << "TfrmDaiJiPZ" << bothBlocks;
        QTest::newRow("004") << "TfrmDianHuiPZ" << transfer;
        QTest::newRow("005") << "TfrmXinHuiPZ" << transfer;
        QTest::newRow("006") << "TfrmNeiBuZhuanZD" << transfer;
        QTest::newRow("007") << "TfrmHuiPiaoSQS"
                             << QStringList{"dbedtBiZhong" + currency, "dbedtCPName" + drawer,   "dbedtKMD" + subject,
                                            "dbedtKMJ" + subject,      "dbedtSPBankName" + payee, "dbedtSPName" + payee,
                                            "dbedtZhaiYao" + purpose};
        QTest::newRow("008") << "TfrmWeiTuoShouKuanPZ" << transfer;
        QTest::newRow("009") << "TfrmHuiPiaoCD"
                             << QStringList{"dbedtBiZhong" + currency, "dbedtCPBankName" + drawer, "dbedtCPName" + drawer,
                                            "dbedtSPBankName" + payee, "dbedtSPName" + payee};
        QTest::newRow("010") << "TfrmXJJiaoNaDan"
                             << QStringList{"dbedtBiZhong" + currency, "dbedtCPBankName" + drawer, "dbedtCPName" + drawer,
                                            "dbedtZhaiYao" + purpose};
        QTest::newRow("011") << "TfrmHuiPiaoWT"
                             << QStringList{"dbedtBiZhong" + currency, "dbedtCPName" + drawer,   "dbedtKMD" + subject,
                                            "dbedtKMJ" + subject,      "dbedtSPBankName" + payee, "dbedtSPName" + payee,
                                            "dbedtZhaiYao" + purpose};
    }
    void pickerButtons()
    {
        QFETCH(QString, cls);
        QFETCH(QStringList, buttons);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        QVERIFY(w);
        QString title;
        ModalHandler look([&](QDialog *d) {
            title = d->windowTitle();
            return int(QDialog::Rejected);
        });
        QStringList got;
        for (QLineEdit *box : w->findChildren<QLineEdit *>()) {
            if (!box->objectName().startsWith(QLatin1String("dbedt")))
                continue;
            for (QAction *a : box->actions()) {
                QCOMPARE(a->objectName(), box->objectName() + QStringLiteral("Button"));
                title.clear();
                a->trigger();
                got << box->objectName() + '=' + title;
            }
        }
        got.sort();
        buttons.sort();
        QCOMPARE(got, buttons);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
    }

    // A picker closed without a choice changes nothing.
    void cancelledPickers()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmHuiPiaoWT");
        ModalHandler cancel([](QDialog *d) {
            d->reject();
            return int(QDialog::Rejected);
        });
        for (const char *button : {"dbedtCPNameButton", "dbedtSPNameButton", "dbedtSPBankNameButton",
                                   "dbedtZhaiYaoButton", "dbedtKMJButton", "dbedtKMDButton", "dbedtBiZhongButton"})
            click(w, QString::fromLatin1(button));
        QCOMPARE(w->Bill()->LastDrawerID, QString());
        QCOMPARE(w->cdsData->fieldByName("CPName")->asString(), QString());
        QCOMPARE(w->cdsData->fieldByName("SPName")->asString(), QString());
        QCOMPARE(w->cdsData->fieldByName("BiZhongName")->asString(), QStringLiteral("人民币"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("汇票委托书.rmf"));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // The draft commission: the drawer from the name box; the bank box beside the
    // paying place belongs to the payee.
    void draftCommissionBoxes()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmHuiPiaoWT");
        QVERIFY(!w->findChild<QAction *>("dbedtCPBankNameButton"));
        click(w, "dbedtSPBankNameButton");
        QCOMPARE(w->cdsData->fieldByName("SPBankName")->asString(), QStringLiteral("中国建设银行上海浦东支行"));
        QCOMPARE(text(w, "dbedtSPSheng"), QStringLiteral("上海市"));
        QCOMPARE(text(w, "dbedtSPShi"), QStringLiteral("上海"));
        QCOMPARE(w->cdsData->fieldByName("CPName")->asString(), QString());
    }

    // A typed sub-kind reaches the template path only as part of a file name.
    void typedSubKindIsAFileName()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        click(w, "dbedtCPBankNameButton");
        auto *box = child<QComboBox>(w, "cmbZPType");
        box->lineEdit()->setText(QString());
        QTest::keyClicks(box->lineEdit(), QStringLiteral("../..\\x/"));
        QCOMPARE(w->Bill()->SubType, QStringLiteral("../..\\x/"));
        QVERIFY(!w->Bill()->TemplateFile.contains(QStringLiteral("..")));
        QCOMPARE(w->Bill()->TemplateFile.count(QLatin1Char('\\')), 1);
        QVERIFY(!w->Bill()->TemplateFile.contains(QLatin1Char('/')));
    }

    // Loading a stored bill moves the sub-kind box, but that is no operator's change.
    void loadingIsNoSubKindChange()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        click(w, "dbedtCPBankNameButton");
        chooseSubKind(w, QStringLiteral("现金"));
        setAmount(w);
        click(w, "bbtnSave");
        const QString cash = w->cdsData->fieldByName("BillID")->asString();
        click(w, "bbtnAdd");
        chooseSubKind(w, QStringLiteral("转帐"));
        QCOMPARE(w->Bill()->SubType, QStringLiteral("转帐"));
        setAmount(w);
        click(w, "bbtnSave");
        w->OpenBill(cash);
        QCOMPARE(child<QComboBox>(w, "cmbZPType")->currentText(), QStringLiteral("现金"));
        QCOMPARE(w->Bill()->SubType, QStringLiteral("转帐"));
        // a reopened bill prints through its own bank's and sub-kind's template
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\现金支票.rmf"));
    }

    // Currency symbols: one one-byte character or "￥" stand next to the number,
    // longer symbols in the first cell; the cheque's stub shows the symbol.
    void currencySymbol_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("aligned");
        QTest::newRow("yuan") << QStringLiteral("￥") << false;
        QTest::newRow("dollar") << QStringLiteral("$") << false;
        QTest::newRow("HK$") << QStringLiteral("HK$") << true;
        QTest::newRow("euro") << QStringLiteral("€") << true;
        QTest::newRow("J￥") << QStringLiteral("J￥") << true;
    }
    void currencySymbol()
    {
        QFETCH(QString, symbol);
        QFETCH(bool, aligned);
        QCOMPARE(BillFace::symbolAligned(symbol), aligned);
        const QString sid = folder->value("SELECT SID FROM BiZhong WHERE BZFuHao = '" + symbol + "'").toString();
        if (sid.isEmpty())
            return;
        // only this currency in the list, so the picker's first row is it
        folder->exec("DELETE FROM BiZhong WHERE SID <> '" + sid + "'");
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        typeAmount(w, QStringLiteral("1234"));
        click(w, "dbedtBiZhongButton");
        auto *edit = child<TsncCustomCurrencyEdit>(w, "dbCedtXiaoxie");
        QCOMPARE(edit->CurrencySymbol(), symbol);
        QCOMPARE(edit->CurrencySymbolAligned(), aligned);
        QCOMPARE(text(w, "dbedtXiaoxie2"), symbol + QStringLiteral("1,234.00"));
        const QString name = folder->value("SELECT BZName FROM BiZhong WHERE SID = '" + sid + "'").toString();
        QCOMPARE(w->cdsData->fieldByName("BiZhongName")->asString(), name);
        // 显示币种: the currency's name before the words, at once
        child<QCheckBox>(w, "ckbBiZhong")->setChecked(true);
        QCOMPARE(w->cdsData->fieldByName("DaxieJiner")->asString(), name + QStringLiteral("壹仟贰佰叁拾肆元整"));
        child<QCheckBox>(w, "ckbBiZhong")->setChecked(false);
        QCOMPARE(w->cdsData->fieldByName("DaxieJiner")->asString(), QStringLiteral("壹仟贰佰叁拾肆元整"));
    }

    void plainAmountFormat()
    {
        QCOMPARE(BillFace::formatPlainAmount(1234567.5, QStringLiteral("HK$")), QStringLiteral("HK$1,234,567.50"));
        QCOMPARE(BillFace::formatPlainAmount(-12.3, QStringLiteral("$")), QStringLiteral("-$12.30"));
        QCOMPARE(BillFace::formatPlainAmount(0, QStringLiteral("￥")), QStringLiteral("￥0.00"));
        QCOMPARE(BillFace::formatPlainAmount(999.995, QStringLiteral("￥")), QStringLiteral("￥1,000.00"));
    }

    // Date texts: capital on the cheque, the credit voucher and the draft,
    // figures elsewhere; the stub's label in figures; a null date shows today.
    void dateTexts_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("expected");
        const QString capital = QStringLiteral("贰零贰陆 年 零叁 月 零玖 日 ");
        const QString figures = QStringLiteral("2026 年 03 月 09 日");
        QTest::newRow("cheque") << "TfrmZhiPiao" << capital;
        QTest::newRow("credit voucher") << "TfrmDaiJiPZ" << capital;
        QTest::newRow("acceptance draft") << "TfrmHuiPiaoCD" << capital;
        QTest::newRow("wire transfer") << "TfrmDianHuiPZ" << figures;
        QTest::newRow("deposit slip") << "TfrmJinZhangS" << figures;
        QTest::newRow("cash slip") << "TfrmXJJiaoNaDan" << figures;
    }
    void dateTexts()
    {
        QFETCH(QString, cls);
        QFETCH(QString, expected);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, cls);
        w->cdsData->edit();
        w->cdsData->fieldByName("CPDate")->setAsDate(QDate(2026, 3, 9));
        w->cdsData->post();
        QCOMPARE(text(w, "dbdeCPDate"), expected);
        QCOMPARE(text(w, "lbCPDate"), QStringLiteral("2026 年 03 月 09 日"));
        QCOMPARE(w->cdsData->fieldByName("CPDateYear")->asString(), QStringLiteral("贰零贰陆"));
        // The longest date text (three words for month and day) shows whole in its box.
        w->cdsData->edit();
        w->cdsData->fieldByName("CPDate")->setAsDate(QDate(2026, 12, 22));
        w->cdsData->post();
        auto *box = child<QLineEdit>(w, "dbdeCPDate");
        // text area: inside the frame and margins (4 pixels), left of the picker button
        int textRight = box->width() - 4;
        for (const QToolButton *b : box->findChildren<QToolButton *>())
            if (b->isVisible())
                textRight = qMin(textRight, b->geometry().left());
        const int needed = 4 + box->fontMetrics().horizontalAdvance(box->text());
        QVERIFY2(needed <= textRight, qPrintable(QStringLiteral("\"%1\" needs %2 pixels, the box shows %3")
                                                     .arg(box->text())
                                                     .arg(needed)
                                                     .arg(textRight)));
        w->cdsData->edit();
        w->cdsData->fieldByName("CPDate")->clear();
        w->cdsData->post();
        QCOMPARE(text(w, "lbCPDate"), QStringLiteral("2026 年 01 月 01 日"));
    }

    // The ini keys are written by the save click, also when the save fails, and
    // not by a save reached through the close question.
    void iniKeysOnlyBySaveClick()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmDianHuiPZ");
        click(w, "dbedtCPBankNameButton");
        typeAmount(w, QStringLiteral("5"));
        w->UpdateControls();
        boxes->answer(QMessageBox::Yes);
        w->close();
        QCOMPARE(ReadIniString("PJCreate", "DianHuiEndCustomID"), QString());
        QCOMPARE(folder->value("SELECT COUNT(*) FROM PiaoJu").toInt(), 1); // saved all the same

        TfrmBaseToolPiaoJu *f = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmDianHuiPZ");
        click(f, "dbedtCPBankNameButton");
        // a text too long for its column makes the save fail
        f->cdsData->edit();
        f->cdsData->fieldByName("Remark")->setAsString(QString(300, QLatin1Char('x')));
        f->cdsData->post();
        click(f, "bbtnSave");
        QVERIFY(!boxes->boxes.isEmpty()); // the save's error
        QCOMPARE(ReadIniString("PJCreate", "DianHuiEndCustomID"), QStringLiteral("000001"));
    }

    // A save click rewrites the settings file once, and not at all when it holds
    // what the save remembers already; the other remembered keys stay as they were.
    void saveClickRewritesTheSettingsOnce()
    {
        WriteIniString("PJCreate", "ZhiPiaoEndCustomID", "000009");
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmDianHuiPZ");
        click(w, "dbedtCPBankNameButton");
        setAmount(w);
        int rewrites = 0;
        const QString ini = folder->iniPath();
        // Saves, counting the writes of the settings file.
        const auto save = [&] {
            SafeFile::setDiskSpaceHandler([&](const QString &path, qint64 size) {
                if (QFileInfo(path).fileName() == QFileInfo(ini).fileName())
                    ++rewrites;
                return size;
            });
            click(w, "bbtnSave");
            SafeFile::setDiskSpaceHandler({});
        };
        save();
        QCOMPARE(folder->value("SELECT COUNT(*) FROM PiaoJu WHERE State = '1'").toInt(), 1);
        QCOMPARE(rewrites, 1);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains("[PJCreate]\r\nZhiPiaoEndCustomID=000009\r\nDianHuiEndCustomID=000001\r\nDianHuiType=\r\n"),
                 qPrintable(text));

        // The next bill of the same drawer.
        click(w, "bbtnAdd");
        setAmount(w, 200.0);
        rewrites = 0;
        save();
        QCOMPARE(folder->value("SELECT COUNT(*) FROM PiaoJu WHERE State = '1'").toInt(), 2);
        QCOMPARE(rewrites, 0);
        QCOMPARE(ReadIniString("PJCreate", "DianHuiEndCustomID"), QStringLiteral("000001"));
    }

    // Text being typed into a box of a saved bill counts as a change: 保存 is
    // enabled before the box is left, and saving stores the text.
    void typingIntoASavedBillEnablesSave()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmDianHuiPZ");
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        click(w, "dbedtCPBankNameButton");
        setAmount(w);
        click(w, "bbtnSave");
        w->UpdateControls();
        QVERIFY(!w->findChild<QAction *>("bbtnSave")->isEnabled());
        auto *remark = child<QLineEdit>(w, "dbedtRemark");
        remark->setFocus();
        QTest::keyClicks(remark, QStringLiteral("urgent"));
        QVERIFY(remark->hasFocus());
        w->UpdateControls();
        QVERIFY(w->findChild<QAction *>("bbtnSave")->isEnabled());
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(folder->value("SELECT Remark FROM PiaoJu").toString(), QStringLiteral("urgent"));
        w->UpdateControls();
        QVERIFY(!w->findChild<QAction *>("bbtnSave")->isEnabled());
    }

    // The cheque stub's plain amount box edits the amount: left, it writes the
    // column; a save while it is still being typed into stores what it holds.
    void chequeStubAmount()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        click(w, "dbedtCPBankNameButton");
        auto *stub = child<QLineEdit>(w, "dbedtXiaoxie2");
        stub->setFocus();
        stub->selectAll();
        QTest::keyClicks(stub, QStringLiteral("1234.5"));
        child<QLineEdit>(w, "dbedtRemark")->setFocus(); // the box is left
        QCOMPARE(w->cdsData->fieldByName("XiaoxieJiner")->asFloat(), 1234.5);
        QCOMPARE(w->cdsData->fieldByName("DaxieJiner")->asString(), QStringLiteral("壹仟贰佰叁拾肆元伍角整"));
        QCOMPARE(child<TsncCustomCurrencyEdit>(w, "dbCedtXiaoxie")->Value(), 1234.5);
        QCOMPARE(stub->text(), QStringLiteral("￥1,234.50"));
        // a save while the box still has the focus
        stub->setFocus();
        stub->selectAll();
        QTest::keyClicks(stub, QStringLiteral("500"));
        click(w, "bbtnSave");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(folder->value("SELECT XiaoxieJiner FROM PiaoJu").toDouble(), 500.0);
        QCOMPARE(folder->value("SELECT DaxieJiner FROM PiaoJu").toString(), QStringLiteral("伍佰元整"));
        // typing into the saved bill's box enables 保存 at once
        w->UpdateControls();
        QVERIFY(!w->findChild<QAction *>("bbtnSave")->isEnabled());
        stub->setFocus();
        stub->selectAll();
        QTest::keyClicks(stub, QStringLiteral("600"));
        w->UpdateControls();
        QVERIFY(w->findChild<QAction *>("bbtnSave")->isEnabled());
    }

    // Cheque: the payment password shows only while "是否填写密码" is ticked, as
    // a password field; it is stored either way.
    void chequePassword()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        w->show();
        click(w, "dbedtCPBankNameButton");
        auto *box = child<QLineEdit>(w, "dbedtZFPassword");
        auto *caption = child<QLabel>(w, "lbPassword");
        QVERIFY(!box->isVisible() && !caption->isVisible());
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        child<QCheckBox>(w, "cxCheckBox1")->setChecked(true);
        QVERIFY(box->isVisible() && caption->isVisible());
        QCOMPARE(box->text(), QStringLiteral("1234567890123456"));
        child<QCheckBox>(w, "cxCheckBox1")->setChecked(false);
        QVERIFY(!box->isVisible());
        child<QCheckBox>(w, "cxCheckBox2")->setChecked(true); // 是否限额 changes nothing
        setAmount(w);
        click(w, "bbtnSave");
        QCOMPARE(folder->value("SELECT ZFPassword FROM PiaoJu").toString(), QStringLiteral("1234567890123456"));
    }

    // Acceptance draft: due 180 days ahead, in capital words without blanks.
    void acceptanceDueDate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("words");
        QTest::newRow("common year") << QDate(2026, 1, 1) << QDate(2026, 6, 30) << QStringLiteral("贰零贰陆年零陆月零叁拾日");
        QTest::newRow("leap year") << QDate(2028, 1, 1) << QDate(2028, 6, 29) << QStringLiteral("贰零贰捌年零陆月贰拾玖日");
    }
    void acceptanceDueDate()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, due);
        QFETCH(QString, words);
        Clock::setNow(QDateTime(today, QTime(8, 0)));
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmHuiPiaoCD");
        QCOMPARE(w->cdsData->fieldByName("HPDaoQiRi")->asDate(), due);
        QCOMPARE(w->cdsData->fieldByName("HPDaoQiRiDX")->asString(), words);
        QCOMPARE(text(w, "dbdeHPDaoQiRi"), words);
        // the issue date does not move the due date
        w->cdsData->edit();
        w->cdsData->fieldByName("CPDate")->setAsDate(today.addDays(3));
        w->cdsData->post();
        QCOMPARE(w->cdsData->fieldByName("HPDaoQiRi")->asDate(), due);
        // a payee's bank number comes with the payee
        click(w, "dbedtSPNameButton");
        QCOMPARE(w->cdsData->fieldByName("SPBankHangHao")->asString(), QStringLiteral("105290000456"));
        QCOMPARE(w->cdsData->fieldByName("CPBankHangHao")->asString(), QString());
    }

    // A reopened draft prints through its own bank's and sub-kind's template,
    // and a sub-kind chosen for it composes with its own bank, not with the
    // last drawer's.
    void reopenedDraftTemplate()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmHuiPiaoCD");
        click(w, "dbedtCPBankNameButton");
        chooseSubKind(w, QStringLiteral("商业"));
        setAmount(w);
        click(w, "bbtnSave");
        const QString commercial = w->cdsData->fieldByName("BillID")->asString();
        click(w, "bbtnAdd");
        chooseSubKind(w, QStringLiteral("银行"));
        setAmount(w);
        click(w, "bbtnSave");
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\银行承兑汇票.rmf"));
        folder->exec("UPDATE PiaoJu SET ZhongHangName = '中国建设银行' WHERE BillID = '" + commercial + "'");
        w->OpenBill(commercial);
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国建设银行\\商业承兑汇票.rmf"));
        QCOMPARE(w->Bill()->HeadBankName, QStringLiteral("中国建设银行"));
        QCOMPARE(w->Bill()->SubType, QStringLiteral("银行"));
        chooseSubKind(w, QStringLiteral("银行"));
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("中国建设银行银行承兑汇票"));
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国建设银行\\银行承兑汇票.rmf"));
        // the empty load of 新增 leaves the path and the bank alone
        click(w, "bbtnAdd");
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国建设银行\\银行承兑汇票.rmf"));
        QCOMPARE(w->Bill()->HeadBankName, QStringLiteral("中国建设银行"));
        // 新增 gives a fresh due date, 复制 keeps the copied draft's
        w->OpenBill(commercial);
        w->cdsData->edit();
        w->cdsData->fieldByName("HPDaoQiRi")->setAsDate(QDate(2026, 2, 3));
        w->cdsData->post();
        QCOMPARE(text(w, "dbdeHPDaoQiRi"), QStringLiteral("贰零贰陆年零贰月零叁日"));
        click(w, "bbtnCopy");
        QCOMPARE(w->cdsData->fieldByName("HPDaoQiRi")->asDate(), QDate(2026, 2, 3));
        QCOMPARE(w->cdsData->fieldByName("HPDaoQiRiDX")->asString(), QStringLiteral("贰零贰陆年零贰月零叁日"));
        boxes->answer(QMessageBox::No);
        click(w, "bbtnAdd");
        QCOMPARE(w->cdsData->fieldByName("HPDaoQiRi")->asDate(), QDate(2026, 6, 30));
    }

    // Cash slip: counts make exact amounts; a count that is not a number is
    // refused alone.
    void cashSlipCounts()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmXJJiaoNaDan");
        auto *fifty = child<QLineEdit>(w, "ZSNum2");
        QTest::keyClicks(fifty, QStringLiteral("3"));
        QCOMPARE(w->cdsData->fieldByName("ZSNum2")->asInteger(), 3);
        QCOMPARE(w->cdsData->fieldByName("ZSMoney2")->asFloat(), 150.0);
        QTest::keyClicks(fifty, QStringLiteral("0"));
        QCOMPARE(w->cdsData->fieldByName("ZSMoney2")->asFloat(), 1500.0);
        auto *dime = child<QLineEdit>(w, "ZSNum10");
        QTest::keyClicks(dime, QStringLiteral("3"));
        QCOMPARE(w->cdsData->fieldByName("ZSMoney10")->asFloat(), 0.3);
        QTest::keyClicks(child<QLineEdit>(w, "ZSNum12"), QStringLiteral("7"));
        QCOMPARE(w->cdsData->fieldByName("ZSMoney12")->asFloat(), 0.14);
        // a pending edit elsewhere in the row, then a letter in a count
        auto *remark = child<QLineEdit>(w, "dbedtRemark");
        QTest::keyClicks(remark, QStringLiteral("memo"));
        QTest::keyClicks(dime, QStringLiteral("x"));
        QCOMPARE(dime->text(), QStringLiteral("3"));
        QCOMPARE(w->cdsData->fieldByName("ZSNum10")->asInteger(), 3);
        QCOMPARE(remark->text(), QStringLiteral("memo"));
        w->cdsData->updateRecord(); // the remark box writes what it holds
        QCOMPARE(w->cdsData->fieldByName("Remark")->asString(), QStringLiteral("memo"));
        QVERIFY(boxes->boxes.isEmpty());
        // emptying a count empties its amount
        fifty->selectAll();
        QTest::keyClick(fifty, Qt::Key_Backspace);
        QCOMPARE(w->cdsData->fieldByName("ZSMoney2")->asFloat(), 0.0);
        // the words follow the total only
        QCOMPARE(w->cdsData->fieldByName("DaxieJiner")->asString(), QString());
        // a stored slip whose amounts do not match its counts loads unchanged
        click(w, "dbedtCPBankNameButton");
        setAmount(w);
        click(w, "bbtnSave");
        const QString id = w->cdsData->fieldByName("BillID")->asString();
        folder->exec("UPDATE PiaoJu SET ZSNum1 = 2, ZSMoney1 = 7 WHERE BillID = '" + id + "'");
        w->OpenBill(id);
        QCOMPARE(w->cdsData->fieldByName("ZSMoney1")->asFloat(), 7.0);
        QCOMPARE(w->cdsData->changeCount(), 0);
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("中国工商银行"));
        QCOMPARE(text(w, "wqLabel1").trimmed(), QStringLiteral("现金交纳单"));
    }

    // The operator types into a count box that has the focus: a letter is
    // refused and the box shows the stored count again.
    void cashSlipLetterInFocusedCount()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmXJJiaoNaDan");
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        auto *dime = child<QLineEdit>(w, "ZSNum10");
        dime->setFocus();
        QVERIFY(dime->hasFocus());
        QTest::keyClicks(dime, QStringLiteral("4"));
        QCOMPARE(w->cdsData->fieldByName("ZSMoney10")->asFloat(), 0.4);
        QTest::keyClicks(dime, QStringLiteral("x"));
        QCOMPARE(dime->text(), QStringLiteral("4"));
        QCOMPARE(w->cdsData->fieldByName("ZSNum10")->asInteger(), 4);
        // typing goes on from the stored count
        QTest::keyClicks(dime, QStringLiteral("2"));
        QCOMPARE(w->cdsData->fieldByName("ZSNum10")->asInteger(), 42);
        QCOMPARE(w->cdsData->fieldByName("ZSMoney10")->asFloat(), 4.2);
        QVERIFY(boxes->boxes.isEmpty());
    }

    // Deposit slip: the company's own account is the payee (CP columns on the
    // right block), the customer the drawer (SP columns on the left).
    void depositSlipRoles()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmJinZhangS");
        click(w, "dbedtCPNameButton");
        click(w, "dbedtSPBankNameButton");
        QCOMPARE(w->cdsData->fieldByName("CPName")->asString(), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(w->cdsData->fieldByName("SPName")->asString(), QStringLiteral("示例材料供应有限公司"));
        QCOMPARE(text(w, "dbedtCPName2"), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(text(w, "dbedtSPBankAcc2"), QStringLiteral("31001234500050012345"));
        // no copy chosen yet: the headings end in "()"
        QCOMPARE(text(w, "lbZPHeader"), QStringLiteral("中国工商银行银行进帐单()"));
        // without a copy the template is none of the two: printing says so
        setAmount(w);
        click(w, "bbtnSave");
        w->UpdateControls();
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国工商银行\\银行进帐单.rmf"));
        boxes->clear();
        click(w, "bbtnPrint");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("报表模板文件不存在！")});
        boxes->clear();
        // typing in the stub's 11-cell box edits the same amount
        auto *stub = child<TsncCustomCurrencyEdit>(w, "dbCedtXiaoxie2");
        stub->setFocus();
        QTest::keyClick(stub, Qt::Key_Delete, Qt::ControlModifier); // from zero
        QTest::keyClicks(stub, QStringLiteral("88"));
        QCOMPARE(child<TsncCustomCurrencyEdit>(w, "dbCedtXiaoxie")->Value(), 88.0);
        QCOMPARE(w->cdsData->fieldByName("DaxieJiner")->asString(), QStringLiteral("捌拾捌元整"));
    }

    // Every picker and calendar of every kind opens from the keyboard: Alt+Down
    // and F4 with the caret in its box, as a combo box or a date edit opens.
    void pickersOpenFromTheKeyboard_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kinds().size(); ++i)
            QTest::newRow(qPrintable(kinds().at(i).cls)) << i;
    }
    void pickersOpenFromTheKeyboard()
    {
        QFETCH(int, index);
        const Kind &k = kinds().at(index);
        QStringList opened;
        ModalHandler picker([&](QDialog *d) {
            opened << d->windowTitle();
            return int(QDialog::Rejected);
        });
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, k.cls);
        QVERIFY(w);
        w->show();
        QStringList boxes;
        for (QLineEdit *box : w->findChildren<QLineEdit *>()) {
            if (!box->isVisibleTo(w) || !box->findChild<QAction *>(box->objectName() + "Button"))
                continue;
            boxes << box->objectName();
            box->setFocus();
            for (const auto &[key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
                const qsizetype before = opened.size();
                QTest::keyClick(box, key, mods);
                QVERIFY2(opened.size() == before + 1,
                         qPrintable(box->objectName() + (key == Qt::Key_F4 ? " F4" : " Alt+Down")));
            }
        }
        // the drawer, the payee (but on the cash slip), the date: at least
        QVERIFY(boxes.contains(k.drawerBox));
        QCOMPARE(boxes.contains(QStringLiteral("dbedtSPName")), k.payee);
        QVERIFY(boxes.contains(QStringLiteral("dbdeCPDate")));
        QVERIFY(opened.contains(QStringLiteral("选择日期")));
        // a plain box opens nothing
        const qsizetype before = opened.size();
        auto *plain = child<QLineEdit>(w, "dbedtYSBillID");
        QVERIFY(plain);
        plain->setFocus();
        QTest::keyClick(plain, Qt::Key_F4);
        QTest::keyClick(plain, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(opened.size(), before);
    }

    // A date is typed: shown as it is typed while the caret is in its box,
    // taken on Enter, a text that is no date refused with a message and the
    // stored date kept.
    void dateIsTyped()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        w->show();
        QApplication::setActiveWindow(w->window());
        auto *box = child<QLineEdit>(w, "dbdeCPDate");
        QVERIFY(!box->isReadOnly());
        box->setFocus();
        QCOMPARE(box->text(), QStringLiteral("2026-01-01"));
        QCOMPARE(box->selectedText(), QStringLiteral("2026-01-01"));
        QTest::keyClicks(box, QStringLiteral("2026-12-25"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w->cdsData->fieldByName("CPDate")->asDate(), QDate(2026, 12, 25));
        QCOMPARE(box->text(), QStringLiteral("2026-12-25")); // the caret is still in it
        QCOMPARE(boxes->texts(), QStringList());
        child<QLineEdit>(w, "dbedtYSBillID")->setFocus();
        QCOMPARE(box->text(), QStringLiteral("贰零贰陆 年 壹拾贰 月 贰拾伍 日 "));
        box->setFocus();
        QCOMPARE(box->text(), QStringLiteral("2026-12-25"));

        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2026-02-30"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(boxes->texts(),
                 QStringList{QStringLiteral("“2026-02-30”不是有效的日期：日期应写作 年-月-日，如 2026-12-25。")});
        QCOMPARE(w->cdsData->fieldByName("CPDate")->asDate(), QDate(2026, 12, 25));
        boxes->clear();

        // left for the next box: the date is taken and shown in its words
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2027-1-5"));
        child<QLineEdit>(w, "dbedtYSBillID")->setFocus();
        QCOMPARE(w->cdsData->fieldByName("CPDate")->asDate(), QDate(2027, 1, 5));
        QCOMPARE(box->text(), QStringLiteral("贰零贰柒 年 零壹 月 零伍 日 "));
        QCOMPARE(boxes->texts(), QStringList());
    }

    // Ctrl+Ins (新增) works with the caret in the remark, which would take the
    // key as Copy: the typed remark is asked about, then a new bill is drawn.
    void addKeyWorksInTheRemark()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmZhiPiao");
        w->show();
        click(w, "dbedtCPBankNameButton");
        setAmount(w);
        click(w, "bbtnSave");
        w->UpdateControls();
        const QString saved = w->cdsData->fieldByName("BillID")->asString();
        QVERIFY(!saved.isEmpty());
        boxes->clear();
        auto *remark = child<QLineEdit>(w, "dbedtRemark");
        QVERIFY(remark);
        QApplication::setActiveWindow(w->window());
        remark->setFocus();
        QVERIFY(remark->hasFocus());
        QTest::keyClicks(remark, "abc");
        boxes->answer(QMessageBox::No);
        QTest::keyClick(remark, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(boxes->texts().size(), 1); // the unsaved remark
        QVERIFY(w->cdsData->fieldByName("BillID")->asString() != saved);
        QCOMPARE(folder->value(QStringLiteral("SELECT Remark FROM PiaoJu WHERE BillID = '%1'").arg(saved)).toString(), QString());
    }

    // The void stamp covers none of the face's boxes and amount cells, and the
    // stub's boxes show their texts whole (the longest sample account and names).
    void stampAndStubLeaveTheFiguresReadable_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("cheque") << 0;
        QTest::newRow("deposit slip") << 1;
    }
    void stampAndStubLeaveTheFiguresReadable()
    {
        QFETCH(int, index);
        const Kind &k = kinds().at(index);
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, k.cls);
        w->show();
        click(w, k.drawerBox + "Button");
        if (k.payee)
            click(w, "dbedtSPNameButton");
        auto *stamp = child<QLabel>(w, "imgZuoFei");
        QVERIFY(stamp);
        QWidget *face = stamp->parentWidget();
        for (QWidget *box : face->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const bool input = qobject_cast<QLineEdit *>(box) || qobject_cast<QComboBox *>(box)
                               || qobject_cast<TsncCustomCurrencyEdit *>(box)
                               || box->objectName().startsWith(QLatin1String("sncCurrencyLabel"))
                               || box->objectName() == QLatin1String("dblbDaxie");
            const QRect r = stamp->geometry(), b = box->geometry();
            if (input && box->isVisibleTo(w))
                QVERIFY2(!r.intersects(b), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 under the stamp at %6,%7")
                                                          .arg(box->objectName())
                                                          .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())
                                                          .arg(r.x()).arg(r.y())));
        }
        auto *stub = child<QWidget>(w, "PanelLeft");
        if (!stub->isVisibleTo(w))
            return;
        for (QLineEdit *box : stub->findChildren<QLineEdit *>()) {
            if (!box->isVisibleTo(w) || box->text().isEmpty())
                continue;
            int textRight = box->width() - 4;
            for (const QToolButton *b : box->findChildren<QToolButton *>())
                if (b->isVisible())
                    textRight = qMin(textRight, b->geometry().left());
            const int needed = 4 + box->fontMetrics().horizontalAdvance(box->text());
            QVERIFY2(needed <= textRight && box->geometry().right() < stub->width(),
                     qPrintable(QStringLiteral("%1 \"%2\" needs %3 pixels, shows %4")
                                    .arg(box->objectName(), box->text())
                                    .arg(needed)
                                    .arg(textRight)));
        }
    }

    // The void stamp and the capital-amount label follow the bill.
    void voidStamp()
    {
        TfrmBaseToolPiaoJu *w = openWindow<TfrmBaseToolPiaoJu>(mainWnd, "TfrmWeiTuoShouKuanPZ");
        w->show();
        click(w, "dbedtCPBankNameButton");
        setAmount(w);
        click(w, "bbtnSave");
        w->UpdateControls();
        QVERIFY(!child<QLabel>(w, "imgZuoFei")->isVisible());
        QVERIFY(child<QLabel>(w, "dblbDaxie")->isVisible());
        click(w, "bbtnBlankOut");
        w->UpdateControls();
        QVERIFY(child<QLabel>(w, "imgZuoFei")->isVisible());
    }
};

QTEST_MAIN(TestBillWindows)
#include "tst_billwindows.moc"
