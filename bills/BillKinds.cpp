#include "bills/BillKinds.h"

#include "core/PubConstant.h"

namespace {

using H = BillKind::Headings;
using D = BillKind::IssueDate;

QList<BillKind> makeTable()
{
    const QString maker = QStringLiteral("经手人：");
    // code, window class, caption, title, stub, template name, template base, sub-kinds, ini stem,
    // headings, issue date, stub shown, remark on face, maker caption, ink, paper[, amount cells,
    // denomination cells]
    return {
        {PJTypeZhiPiao, "TfrmZhiPiao", "支票", "支票", "支票存根", "支票", "支票.rmf", {"现金", "转帐"},
         "ZhiPiao", H::SubKindBefore, D::Capital, true, false, "经手：", "#1f6e43", "#f3f9f5"},
        {PJTypeJinZhangS, "TfrmJinZhangS", "进帐单", "银行进帐单", "银行进帐单", "银行进帐单", {},
         {"回单", "贷方凭证"}, "JinZhang", H::SubKindInParentheses, D::Figures, true, true, maker, "#1a4f8b",
         "#f3f6fb"},
        {PJTypeDaiJiPZ, "TfrmDaiJiPZ", "贷记凭证", "贷记凭证", "贷记凭证", "贷记凭证", {}, {}, "DaiJiPZ", H::Plain,
         D::Capital, true, true, maker, "#b02222", "#fcf4f4"},
        {PJTypeDianHuiPZ, "TfrmDianHuiPZ", "电汇凭证", "电汇凭证", "电汇凭证", "电汇凭证", {}, {}, "DianHui",
         H::Plain, D::Figures, false, false, maker, "#1a4f8b", "#f3f6fb"},
        {PJTypeXinHuiPZ, "TfrmXinHuiPZ", "信汇凭证", "信汇凭证", "信汇凭证", "信汇凭证", {}, {}, "DianHui",
         H::Plain, D::Figures, false, false, maker, "#1f6e43", "#f3f9f5"},
        {PJTypeNeiBuZhuanZD, "TfrmNeiBuZhuanZD", "内部转账结算单", "内部转账结算单", "内部转账结算单",
         "内部转账结算单", {}, {}, "NeiBuZhuanZD", H::Plain, D::Figures, false, true, maker, "#3b4a8c", "#f4f5fa"},
        {PJTypeHuiPiaoSQS, "TfrmHuiPiaoSQS", "汇票申请书", "汇票申请书", "汇票申请书", "汇票申请书", {}, {},
         "HuiPiaoSQS", H::Plain, D::Figures, false, false, maker, "#1f5c7a", "#f2f7f9"},
        {PJTypeWeiTuoShouKuanPZ, "TfrmWeiTuoShouKuanPZ", "委托收款凭证", "委托收款凭证", "委托收款凭证",
         "委托收款凭证", {}, {}, "WeiTuoShouKuanPZ", H::Plain, D::Figures, false, false, maker, "#7a3e00",
         "#faf6f1"},
        {PJTypeHuiPiaoCD, "TfrmHuiPiaoCD", "承兑汇票", "承兑汇票", "承兑汇票", "承兑汇票", {}, {"商业", "银行"},
         "HuiPiaoCD", H::SubKindBefore, D::Capital, false, false, maker, "#2b4c9b", "#f3f5fb"},
        // The cash slip's headings show the bank alone; its bill name stands in a
        // fixed second heading of the form.
        {PJTypeXJJiaoNaDan, "TfrmXJJiaoNaDan", "现金交纳单", "", "", "现金交纳单", {}, {}, "XJJiaoNaDan", H::Plain,
         D::Figures, false, false, maker, "#7a3e00", "#faf6f1", 11, 9},
        {PJTypeHuiPiaoWT, "TfrmHuiPiaoWT", "汇票委托书", "汇票委托书", "汇票委托书", "汇票委托书", {}, {},
         "HuiPiaoWT", H::Plain, D::Figures, false, false, maker, "#5a3d8a", "#f6f3fa"},
    };
}

} // namespace

QString BillKind::initialTemplate() const
{
    return templateName + QStringLiteral(".rmf");
}

QString BillKind::templateFileName(const QString &subKind) const
{
    switch (headings) {
    case Headings::SubKindBefore:
        return subKind + templateName + QStringLiteral(".rmf");
    case Headings::SubKindInParentheses:
        return templateName + subKind + QStringLiteral(".rmf");
    case Headings::Plain:
        break;
    }
    return initialTemplate();
}

QString BillKind::heading(const QString &bank, const QString &subKind, const QString &name) const
{
    switch (headings) {
    case Headings::SubKindBefore:
        return bank + subKind + name;
    case Headings::SubKindInParentheses:
        return bank + name + QStringLiteral("(") + subKind + QStringLiteral(")");
    case Headings::Plain:
        break;
    }
    return bank + name;
}

namespace BillKinds {

const QList<BillKind> &all()
{
    static const QList<BillKind> table = makeTable();
    return table;
}

const BillKind *byCode(const QString &code)
{
    for (const BillKind &k : all())
        if (k.code == code)
            return &k;
    return nullptr;
}

const BillKind *byWindowClass(const QString &windowClass)
{
    for (const BillKind &k : all())
        if (k.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString windowClassFor(const QString &code)
{
    const BillKind *k = byCode(code);
    return k ? k->windowClass : QString();
}

} // namespace BillKinds
