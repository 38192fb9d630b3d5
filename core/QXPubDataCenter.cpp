/*
 * Picker routines: each opens a query, labels its columns and shows a modal help dialog that hands
 * the chosen key and name back through reference arguments. Flat lists go through TfrmCommonHelp,
 * trees read with a ParentID column through TfrmTreeCommonHelp, and bills through
 * TfrmBillIDSelectDefine. The two unit pickers share selectUnit, which starts from LastCustomID,
 * remembers the last pick there and gives the caller the dataset positioned on the chosen row.
 */
#include "core/QXPubDataCenter.h"

#include "core/BillIDSelectDefineFrm.h"
#include "core/CommonHelpFrm.h"
#include "core/TreeCommonHelpFrm.h"
#include "core/dmConnection.h"
#include "core/uPubVar.h"

#include <QWidget>
#include <initializer_list>
#include <memory>

// ---------------------------------------------------------------------------
// Picker routines

namespace {

// A column name and the label it shows in the dialog; the name is taken as Latin-1 text.
struct Caption
{
    const char *field;
    QString caption;
};

// Columns the query does not return are skipped, so one caption list serves both unit queries
// although only the own-unit query has ZFPassword.
void setCaptions(ClientDataSet *ds, std::initializer_list<Caption> captions)
{
    for (const Caption &c : captions)
        if (Field *f = ds->findField(QString::fromLatin1(c.field)))
            f->setDisplayLabel(c.caption);
}

// Returns what Pick returns; the dataset is freed when the function ends, so callers keep only Key
// and Name.
bool selectFlat(const QString &sql, std::initializer_list<Caption> captions, const QString &caption,
                QVariant &Key, QVariant &Name)
{
    std::unique_ptr<ClientDataSet> ds(OpenQuery(sql));
    setCaptions(ds.get(), captions);
    TfrmCommonHelp dlg;
    return dlg.Pick(ds.get(), Key, Name, caption);
}

// Unlike the other pickers it returns the dataset, which the caller then owns and must free;
// Picked reports the dialog's result.
ClientDataSet *selectUnit(const QString &sql, bool withAppend, bool hidePassword, const QString &caption,
                          bool &Picked, QVariant &CustomID, QVariant &Name)
{
    Picked = false;
    // An empty or null key starts the dialog at the unit picked last: CustomID empty with
    // LastCustomID "C01" opens on C01.
    if (CustomID.isNull() || CustomID.toString().isEmpty())
        CustomID = LastCustomID;
    std::unique_ptr<ClientDataSet> ds(OpenQuery(sql));
    setCaptions(ds.get(), {{"CustomID", QStringLiteral("编号  ")},
                           {"CustomName", QStringLiteral("名称")},
                           {"ZongBankName", QStringLiteral("银行总行")},
                           {"BankName", QStringLiteral("开户银行")},
                           {"BankAcc", QStringLiteral("银行账号")},
                           {"BankHangHao", QStringLiteral("银行行号")},
                           {"SPSheng", QStringLiteral("省份")},
                           {"SPShi", QStringLiteral("城市")},
                           {"ZFPassword", QStringLiteral("支付密码")}});
    if (hidePassword)
        if (Field *f = ds->findField(QStringLiteral("ZFPassword")))
            f->setVisible(false); // a secret: neither a column nor searched by the keyword
    {
        // Scoped so the dialog is destroyed before the dataset is positioned and handed back.
        TfrmCommonHelp dlg;
        // The append button is shown only for the customer picker, which passes withAppend true.
        if (withAppend)
            dlg.findChild<QWidget *>(QStringLiteral("spbtnAppend"))->show();
        Picked = dlg.Pick(ds.get(), CustomID, Name, caption);
        // Only a real pick updates LastCustomID; a cancel leaves the remembered unit as it was.
        if (Picked)
            LastCustomID = CustomID.toString();
    }
    // Positions the dataset on whatever CustomID holds after the dialog, so the caller can read
    // that unit's other columns such as BankAcc.
    ds->locate(QStringLiteral("CustomID"), CustomID);
    return ds.release();
}

// Both tree queries return ParentID beside key and name; the tree dialog also gets a caption for
// its root.
bool selectTree(const QString &sql, std::initializer_list<Caption> captions, const QString &caption,
                const QString &rootCaption, QVariant &Key, QVariant &Name)
{
    std::unique_ptr<ClientDataSet> ds(OpenQuery(sql));
    setCaptions(ds.get(), captions);
    TfrmTreeCommonHelp dlg;
    return dlg.Pick(ds.get(), Key, Name, caption, rootCaption, 0);
}

} // namespace

// Also returns symbol and remark through PickEx, so it builds its own dialog instead of using
// selectFlat.
bool SelectBiZhong(QVariant &Key, QVariant &Name, QVariant &Symbol, QVariant &Remark)
{
    std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral(" Select A.SID,A.BZName,A.BZFuHao,A.Remark From BiZhong A ")));
    setCaptions(ds.get(), {{"SID", QStringLiteral("币种编号    ")},
                           {"BZName", QStringLiteral("币种名称    ")},
                           {"BZFuHao", QStringLiteral("币种符号    ")},
                           {"Remark", QStringLiteral("备注       ")}});
    TfrmCommonHelp dlg;
    return dlg.PickEx(ds.get(), Key, Name, Symbol, Remark, QStringLiteral("选择币种类型"), QString(), QString());
}

bool SelectZhaiYao(QVariant &Key, QVariant &Name)
{
    return selectFlat(QStringLiteral(" Select A.SID,A.ZYName,A.ZYZJM From ZhaiYao A "),
                      {{"SID", QStringLiteral("编号    ")},
                       {"ZYName", QStringLiteral("名称    ")},
                       {"ZYZJM", QStringLiteral("助记码  ")}},
                      QStringLiteral("选择用途摘要"), Key, Name);
}

bool SelectKM(QVariant &Key, QVariant &Name)
{
    return selectFlat(QStringLiteral(" Select A.SID,A.KMName From KM A "),
                      {{"SID", QStringLiteral("科目编号    ")}, {"KMName", QStringLiteral("科目名称    ")}},
                      QStringLiteral("选择会计科目"), Key, Name);
}

ClientDataSet *SelectCustomer(bool &Picked, QVariant &CustomID, QVariant &Name)
{
    return selectUnit(QStringLiteral(" Select A.CustomID,A.CustomName,A.ZongBankName,A.BankName,A.BankAcc,A.BankHangHao, "
                                     "A.SPSheng,A.SPShi From SPDanWei A "),
                      true, false, QStringLiteral("选择客户信息"), Picked, CustomID, Name);
}

// Own units include the payment password column, so it is hidden; no append button here.
ClientDataSet *SelectCPDanWei(bool &Picked, QVariant &CustomID, QVariant &Name)
{
    return selectUnit(QStringLiteral(" Select A.CustomID,A.CustomName,A.ZongBankName,A.BankName,A.BankAcc,A.BankHangHao,  "
                                     "A.SPSheng,A.SPShi,A.ZFPassword From CPDanWei A "),
                      false, true, QStringLiteral("选择本单位信息"), Picked, CustomID, Name);
}

bool SelectDQType(QVariant &Key, QVariant &Name)
{
    return selectTree(QStringLiteral(" Select DQTypeID,DQTypeName,ParentID From  DQType "),
                      {{"DQTypeID", QStringLiteral("编号  ")}, {"DQTypeName", QStringLiteral("名称")}},
                      QStringLiteral("选择地区"), QStringLiteral("地区分类"), Key, Name);
}

bool SelectBank(QVariant &Key, QVariant &Name)
{
    return selectTree(QStringLiteral(" Select SID,BankName,ParentID From  Banks "),
                      {{"SID", QStringLiteral("编号  ")}, {"BankName", QStringLiteral("名称")}},
                      QStringLiteral("选择银行"), QStringLiteral("基本银行"), Key, Name);
}

// Columns is one comma list of alternating field name and caption, as SelectPiaoJu builds it.
bool SelectBillByDate(const QString &SQL, const QString &Columns, const QString &PJTypeID, QString &BillID,
                      const QString &Caption)
{
    TfrmBillIDSelectDefine dlg; // no owner window: owned by the application
    return dlg.Pick(BillID, PJTypeID, Caption, SQL, Columns);
}

bool SelectPiaoJu(const QString &PJTypeID, QString &BillID, const QString &Caption)
{
    // The query reads every PiaoJu row; PJTypeID is only passed on to the dialog.
    return SelectBillByDate(
        QStringLiteral(" Select A.BillID,A.CPDate,A.State,A.SPName,A.SPBankAcc,A.SPBankName,   A.CPName,A.CPBankAcc,"
                       "A.CPBankName,A.CreateManName,A.PJTypeID,A.PJTypeName, A.YSBillID,A.Remark  From PiaoJu A "),
        QStringLiteral("BillID,流水号,CPDate,日期,SPName,收票人全称,SPBankAcc,收票人账号,SPBankName,收票人开户银行,"
                       "CPName,出票人全称,CPBankAcc,出票人账号,CPBankName,出票人开户银行,CreateManName,制单员,"
                       "PJTypeID,票据类型,PJTypeName,票据类型名称,State,票据状态,Remark,备注,YSBillID,原始单据号"),
        PJTypeID, BillID, Caption);
}
