/*
 * Builds the bill-kind table once and answers lookups against it, along with each kind's rules for
 * placing the sub-kind in headings and template file names. makeTable spells out one row per kind
 * with designated initializers, so a field a row omits keeps its default from BillKind. all()
 * holds the result in a function-local static, and byCode, byWindowClass and windowClassFor all
 * scan that same list. The pointers they return therefore stay valid for the rest of the program.
 * heading and templateFileName switch on the row's Headings value, so two kinds sharing a value
 * name their sub-kind the same way.
 */
#include "bills/BillKinds.h"

#include "core/PubConstant.h"

namespace {

using H = BillKind::Headings;
using D = BillKind::IssueDate;

// Rows come out in the order written here, and all() and both lookups keep that order; when two
// rows matched, the earlier one would win.
QList<BillKind> makeTable()
{
    // Every row but the cheque's takes this maker caption; the cheque sets its own "经手：".
    const QString maker = QStringLiteral("经手人：");
    // A field a row leaves out keeps its default: no template base, no sub-kinds,
    // 11 amount cells, no denomination cells, no due date, the bank of the bill
    // opened, the payment password printed as stored.
    return {
        {.code = PJTypeZhiPiao,
         .windowClass = "TfrmZhiPiao",
         .caption = "支票",
         .title = "支票",
         .stub = "支票存根",
         .templateName = "支票",
         .templateBase = "支票.rmf",
         .subKinds = {"现金", "转帐"},
         .iniStem = "ZhiPiao",
         .headings = H::SubKindBefore,
         .issueDate = D::Capital,
         .stubShown = true,
         .remarkOnFace = false,
         .makerCaption = "经手：",
         .ink = "#1f6e43",
         .paper = "#f3f9f5",
         .passwordOnRequest = true},
        {.code = PJTypeJinZhangS,
         .windowClass = "TfrmJinZhangS",
         .caption = "进帐单",
         .title = "银行进帐单",
         .stub = "银行进帐单",
         .templateName = "银行进帐单",
         .subKinds = {"回单", "贷方凭证"},
         .iniStem = "JinZhang",
         .headings = H::SubKindInParentheses,
         .issueDate = D::Figures,
         .stubShown = true,
         .remarkOnFace = true,
         .makerCaption = maker,
         .ink = "#1a4f8b",
         .paper = "#f3f6fb"},
        {.code = PJTypeDaiJiPZ,
         .windowClass = "TfrmDaiJiPZ",
         .caption = "贷记凭证",
         .title = "贷记凭证",
         .stub = "贷记凭证",
         .templateName = "贷记凭证",
         .iniStem = "DaiJiPZ",
         .headings = H::Plain,
         .issueDate = D::Capital,
         .stubShown = true,
         .remarkOnFace = true,
         .makerCaption = maker,
         .ink = "#b02222",
         .paper = "#fcf4f4"},
        {.code = PJTypeDianHuiPZ,
         .windowClass = "TfrmDianHuiPZ",
         .caption = "电汇凭证",
         .title = "电汇凭证",
         .stub = "电汇凭证",
         .templateName = "电汇凭证",
         .iniStem = "DianHui",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#1a4f8b",
         .paper = "#f3f6fb"},
        {.code = PJTypeXinHuiPZ,
         .windowClass = "TfrmXinHuiPZ",
         .caption = "信汇凭证",
         .title = "信汇凭证",
         .stub = "信汇凭证",
         .templateName = "信汇凭证",
         .iniStem = "DianHui",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#1f6e43",
         .paper = "#f3f9f5"},
        {.code = PJTypeNeiBuZhuanZD,
         .windowClass = "TfrmNeiBuZhuanZD",
         .caption = "内部转账结算单",
         .title = "内部转账结算单",
         .stub = "内部转账结算单",
         .templateName = "内部转账结算单",
         .iniStem = "NeiBuZhuanZD",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = true,
         .makerCaption = maker,
         .ink = "#3b4a8c",
         .paper = "#f4f5fa"},
        {.code = PJTypeHuiPiaoSQS,
         .windowClass = "TfrmHuiPiaoSQS",
         .caption = "汇票申请书",
         .title = "汇票申请书",
         .stub = "汇票申请书",
         .templateName = "汇票申请书",
         .iniStem = "HuiPiaoSQS",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#1f5c7a",
         .paper = "#f2f7f9"},
        {.code = PJTypeWeiTuoShouKuanPZ,
         .windowClass = "TfrmWeiTuoShouKuanPZ",
         .caption = "委托收款凭证",
         .title = "委托收款凭证",
         .stub = "委托收款凭证",
         .templateName = "委托收款凭证",
         .iniStem = "WeiTuoShouKuanPZ",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#7a3e00",
         .paper = "#faf6f1"},
        {.code = PJTypeHuiPiaoCD,
         .windowClass = "TfrmHuiPiaoCD",
         .caption = "承兑汇票",
         .title = "承兑汇票",
         .stub = "承兑汇票",
         .templateName = "承兑汇票",
         .subKinds = {"商业", "银行"},
         .iniStem = "HuiPiaoCD",
         .headings = H::SubKindBefore,
         .issueDate = D::Capital,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#2b4c9b",
         .paper = "#f3f5fb",
         .dueDays = 180,
         .keepsBankOnOpen = true},
        // The cash slip's headings show the bank alone; its bill name stands in a
        // fixed second heading of the form.
        {.code = PJTypeXJJiaoNaDan,
         .windowClass = "TfrmXJJiaoNaDan",
         .caption = "现金交纳单",
         .title = "",
         .stub = "",
         .templateName = "现金交纳单",
         .iniStem = "XJJiaoNaDan",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#7a3e00",
         .paper = "#faf6f1",
         .amountCells = 11,
         .denominationCells = 9},
        {.code = PJTypeHuiPiaoWT,
         .windowClass = "TfrmHuiPiaoWT",
         .caption = "汇票委托书",
         .title = "汇票委托书",
         .stub = "汇票委托书",
         .templateName = "汇票委托书",
         .iniStem = "HuiPiaoWT",
         .headings = H::Plain,
         .issueDate = D::Figures,
         .stubShown = false,
         .remarkOnFace = false,
         .makerCaption = maker,
         .ink = "#5a3d8a",
         .paper = "#f6f3fa"},
    };
}

} // namespace

// Only templateName is used here, never templateBase, so the cheque's initial template is "支票" +
// ".rmf" = "支票.rmf".
QString BillKind::initialTemplate() const
{
    return templateName + QStringLiteral(".rmf");
}

QString BillKind::templateFileName(const QString &subKind) const
{
    // Cheque with "现金" gives "现金" + "支票" + ".rmf" = "现金支票.rmf". Deposit slip with "回单" gives
    // "银行进帐单回单.rmf". An empty sub-kind on either kind collapses to the initial template name.
    switch (headings) {
    case Headings::SubKindBefore:
        return subKind + templateName + QStringLiteral(".rmf");
    case Headings::SubKindInParentheses:
        return templateName + subKind + QStringLiteral(".rmf");
    case Headings::Plain:
        break;
    }
    // Reached for Plain kinds whatever sub-kind is passed, and for any Headings value outside the
    // cases above.
    return initialTemplate();
}

QString BillKind::heading(const QString &bank, const QString &subKind, const QString &name) const
{
    // Built by plain concatenation with no separators, so the bank string must carry any spacing
    // the caller wants.
    switch (headings) {
    case Headings::SubKindBefore:
        return bank + subKind + name;
    case Headings::SubKindInParentheses:
        // Bank "中国工商银行", sub-kind "回单" and name "银行进帐单" give "中国工商银行银行进帐单(回单)". The parentheses
        // are ASCII, and an empty sub-kind still leaves "()" at the end.
        return bank + name + QStringLiteral("(") + subKind + QStringLiteral(")");
    case Headings::Plain:
        break;
    }
    // For the cash slip, whose title and stub names are empty, this yields the bank alone.
    return bank + name;
}

namespace BillKinds {

const QList<BillKind> &all()
{
    // Initialised on the first call, which C++ guarantees happens only once even across threads;
    // the table is never modified afterwards.
    static const QList<BillKind> table = makeTable();
    return table;
}

const BillKind *byCode(const QString &code)
{
    // The codes are compared exactly, so " 001" or "1" finds nothing. The returned pointer
    // addresses the row inside the static table, and the caller must not delete it.
    for (const BillKind &k : all())
        if (k.code == code)
            return &k;
    return nullptr;
}

const BillKind *byWindowClass(const QString &windowClass)
{
    // Unlike byCode, this comparison ignores letter case, so "tfrmzhipiao" finds the cheque row.
    for (const BillKind &k : all())
        if (k.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString windowClassFor(const QString &code)
{
    const BillKind *k = byCode(code);
    // An unknown code yields a null QString, which is also empty, so callers can test it with
    // isEmpty().
    return k ? k->windowClass : QString();
}

} // namespace BillKinds
