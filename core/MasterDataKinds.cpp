/*
 * Holds the one table of master-data windows. makeTable builds it at the first call of all(), and
 * all later calls share that list; byWindowClass returns a pointer into it, so such pointers stay
 * valid for the program's life. unitColumns and contactColumns are shared by the customer and
 * own-account windows, which put them in different orders. linkedButtons turns a row's button
 * names into the bar's items.
 */
#include "core/MasterDataKinds.h"

#include <QAction>

namespace {

using E = TListColumn::Editor;

// The columns of customers and own accounts up to the bank number.
QList<TListColumn> unitColumns()
{
    // Both unit windows begin their columns with these nine; what follows differs between them.
    return {
        {.field = "CustomID", .caption = "编号", .readOnly = true},
        {.field = "CustomName", .caption = "名称"},
        {.field = "SimpName", .caption = "简称", .hidden = true},
        {.field = "ZongBankName", .caption = "银行总行名称", .editor = E::Pick},
        {.field = "BankName", .caption = "开户银行名称"},
        {.field = "BankAcc", .caption = "开户银行账号"},
        {.field = "SPSheng", .caption = "银行所属省份", .editor = E::Pick},
        {.field = "SPShi", .caption = "银行所属城市", .editor = E::Pick},
        {.field = "BankHangHao", .caption = "银行行号"},
    };
}

// The contact columns of customers and own accounts, all hidden.
QList<TListColumn> contactColumns()
{
    // Every contact column starts hidden in both unit windows.
    return {
        {.field = "Mobile", .caption = "手机号", .hidden = true},
        {.field = "Tel", .caption = "联系电话", .hidden = true},
        {.field = "ContactMan", .caption = "联系人", .hidden = true},
        {.field = "Post", .caption = "邮编", .hidden = true},
        {.field = "Address", .caption = "地址", .hidden = true},
        {.field = "Email", .caption = "电子邮箱", .hidden = true},
        {.field = "SuiAcc", .caption = "税号", .hidden = true},
    };
}

QList<MasterDataKind> makeTable()
{
    // The payment password is a secret in both unit lists: masked, never searched.
    const TListColumn remark{.field = "Remark", .caption = "备注"};
    const TListColumn password{.field = "ZFPassword", .caption = "支付密码", .editor = E::Password};
    // The customers get a hidden copy of the password column, while the own accounts show it; both
    // keep the Password editor.
    TListColumn hiddenPassword = password;
    hiddenPassword.hidden = true;

    // The five coded trees come first, then the three lists. Regions use five 3-character levels
    // (codes of 3, 6, … 15 characters); the other trees set one level of 3. The lists leave
    // listField, rootCaption, codeLevels and buttons at the struct's defaults. Banks list only
    // refresh, save and exit, so no add or delete button is linked. Customers order their columns
    // units, hidden password, contacts, remark; own accounts units, password, remark, contacts.
    return {
        // Coded trees.
        {.windowClass = "TfrmDiQuType",
         .caption = "地区分类",
         .table = "DQType",
         .keyField = "DQTypeID",
         .listField = "DQTypeName",
         .rootCaption = "地区分类",
         .codeLevels = {3, 3, 3, 3, 3},
         .columns = {{.field = "DQTypeID", .caption = "编号", .readOnly = true},
                     {.field = "DQTypeName", .caption = "名称"},
                     {.field = "TelQuHao", .caption = "电话区号"},
                     {.field = "Remark", .caption = "备注"},
                     {.field = "OutID", .caption = "外码"}}},
        {.windowClass = "TfrmZhaiYao",
         .caption = "用途信息",
         .table = "ZhaiYao",
         .keyField = "SID",
         .listField = "ZYName",
         .rootCaption = "用途摘要",
         .codeLevels = {3},
         .columns = {{.field = "SID", .caption = "编号", .readOnly = true},
                     {.field = "ZYName", .caption = "名称"},
                     {.field = "ZYZJM", .caption = "助记码"},
                     {.field = "IsSysDefine", .caption = "是否内定", .editor = E::Flag},
                     {.field = "Remark", .caption = "备注"}}},
        {.windowClass = "TfrmBiZhong",
         .caption = "币种类型",
         .table = "BiZhong",
         .keyField = "SID",
         .listField = "BZName",
         .rootCaption = "币种类型",
         .codeLevels = {3},
         .columns = {{.field = "SID", .caption = "编号", .readOnly = true},
                     {.field = "BZName", .caption = "名称"},
                     {.field = "BZFuHao", .caption = "币种符号"},
                     {.field = "IsSysDefine", .caption = "是否内定", .editor = E::Flag},
                     {.field = "Remark", .caption = "备注"}}},
        {.windowClass = "TfrmPJType",
         .caption = "票据类型",
         .table = "BillClass",
         .keyField = "BillClassSID",
         .listField = "BillClassName",
         .rootCaption = "票据类型",
         .codeLevels = {3},
         .columns = {{.field = "BillClassSID", .caption = "编号", .readOnly = true},
                     {.field = "BillClassName", .caption = "名称"},
                     {.field = "IsSysDefine", .caption = "是否内定", .readOnly = true, .editor = E::Flag},
                     {.field = "Remark", .caption = "备注"}}},
        // Nothing in the program adds or removes a bank (their names name the
        // template folders): only the mnemonic code can be changed.
        {.windowClass = "TfrmBanks",
         .caption = "银行信息",
         .table = "Banks",
         .keyField = "SID",
         .listField = "BankName",
         .rootCaption = "基本银行",
         .codeLevels = {3},
         .buttons = {"bbtnRefresh", "bbtnSave", "bbtnExit"},
         .columns = {{.field = "SID", .caption = "编号", .readOnly = true},
                     {.field = "BankName", .caption = "名称", .readOnly = true},
                     {.field = "ZYZJM", .caption = "助记码"},
                     {.field = "IsSysDefine", .caption = "是否内定", .readOnly = true, .editor = E::Flag},
                     {.field = "Remark", .caption = "备注", .readOnly = true}}},

        // Keyword-filtered lists.
        {.windowClass = "TfrmCustomer",
         .caption = "客户信息",
         .table = "SPDanWei",
         .keyField = "CustomID",
         .columns = unitColumns() << hiddenPassword << contactColumns() << remark},
        {.windowClass = "TfrmCPDanWei",
         .caption = "本单位信息",
         .table = "CPDanWei",
         .keyField = "CustomID",
         .columns = unitColumns() << password << remark << contactColumns()},
        {.windowClass = "TfrmKM",
         .caption = "会计科目",
         .table = "KM",
         .keyField = "SID",
         .columns = {{.field = "SID", .caption = "编号"},
                     {.field = "KMName", .caption = "名称"},
                     {.field = "KMZJM", .caption = "简称"},
                     {.field = "Remark", .caption = "备注"}}},
    };
}

} // namespace

// The outer loop walks buttons, so the result follows buttons' order, not the bar's; a name
// matching no item is skipped and one matching several adds each, e.g. the banks' three names
// against a full bar give three items.
QList<QAction *> MasterDataKind::linkedButtons(const QList<QAction *> &barItems) const
{
    QList<QAction *> linked;
    for (const QString &name : buttons)
        for (QAction *a : barItems)
            if (a->objectName() == name)
                linked << a;
    return linked;
}

const QList<MasterDataKind> &MasterDataKinds::all()
{
    // A function-local static: built once at the first call, with initialisation the language
    // makes thread-safe.
    static const QList<MasterDataKind> table = makeTable();
    return table;
}

// Returns the first row that matches.
const MasterDataKind *MasterDataKinds::byWindowClass(const QString &windowClass)
{
    for (const MasterDataKind &k : all())
        if (k.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}
