#pragma once
// The eleven bill kinds as one table: everything that tells one bill window from
// another only as data (kind code, window class, captions, template names, ini
// keys, how the headings and the issue date read, how the window is dressed).
//
// Who reads it:
//   - the bill base window (TfrmBaseToolPiaoJu) reads the row of its kind when a
//     bill window is constructed with its kind code; from it come the per-window
//     strings, the remembered drawer's ini keys, the headings, the template path,
//     the issue date text, the sub-kinds of the sub-kind box, the stub's
//     visibility, the bottom strip and the colours of the face;
//   - whatever must open "the window of a bill's kind" (the bill query reopening a
//     stored bill, the blank bill register listing the kinds) maps the kind code
//     to the window class here and constructs that class through the window
//     factory, e.g.
//         const QString cls = BillKinds::windowClassFor(row.PJTypeID);
//         auto *w = dynamic_cast<TfrmBaseToolPiaoJu *>(WindowFactory::construct(cls, owner));
//     instead of keeping a list of its own.
//
// The kind name stored in a bill (PJTypeName) is not here: it is BillClass's
// BillClassName of the code, read from the database when a window starts.
#include <QList>
#include <QString>
#include <QStringList>

struct BillKind
{
    // How the headings name the sub-kind: not at all, before the bill name
    // (cheque, acceptance draft), or in parentheses after it (deposit slip).
    // The template file name places the sub-kind the same way.
    enum class Headings { Plain, SubKindBefore, SubKindInParentheses };
    // How the issue date reads on the face: capital year, month and day words,
    // or figures "yyyy 年 mm 月 dd 日".
    enum class IssueDate { Capital, Figures };

    QString code;         // "001".."011": BillClass.BillClassSID, PiaoJu.PJTypeID
    QString windowClass;  // "TfrmZhiPiao": class, window factory name and menu window key
    QString caption;      // window caption "支票"
    QString title;        // bill name of the face heading (TitleText); empty on the cash slip
    QString stub;         // bill name of the stub heading (StubText)
    QString templateName; // template base name without sub-kind and ".rmf": "支票"
    QString templateBase{}; // the cheque's TemplateBase "支票.rmf"; empty for the other kinds
    QStringList subKinds{}; // items of the sub-kind box (PJChildName); empty: no sub-kinds
    QString iniStem;      // PJCreate keys <stem>EndCustomID and <stem>Type; the mail
                          // transfer uses the wire transfer's "DianHui"
    Headings headings = Headings::Plain;
    IssueDate issueDate = IssueDate::Figures;
    bool stubShown = false;   // the stub panel beside the face
    bool remarkOnFace = false; // the remark box sits on the face, not in the bottom strip
    QString makerCaption;     // caption of CreateManName in the bottom strip
    QString ink;              // the form's ink colour (labels, lines), "#rrggbb"
    QString paper;            // the face's background colour, "#rrggbb"
    // Digit cells of the amount on the bank's printed form (亿 千 百 十 万 千 百 十
    // 元 角 分): an amount that needs more is not issued.
    int amountCells = 11;
    // Digit cells of each denomination's amount (ZSMoney1..13) on the printed
    // form; 0 for the kinds that have none.
    int denominationCells = 0;
    // Days from the issue date to the due date of a new bill (HPDaoQiRi, shown
    // and kept in capital words in HPDaoQiRiDX); 0 for the kinds without one.
    int dueDays = 0;
    // The empty bill loaded for 新增 and 复制 keeps the head-office bank the
    // window had (the acceptance draft), instead of none; a stored bill opened
    // always takes its own.
    bool keepsBankOnOpen = false;
    // The payment password (ZFPassword) prints only when the operator asks for
    // it ("是否填写密码" on the cheque); otherwise the template reads it empty.
    bool passwordOnRequest = false;

    // The template file a new window starts with, directly below Report\: "支票.rmf".
    QString initialTemplate() const;
    // The template file name (no folder) for a sub-kind: "现金支票.rmf",
    // "银行进帐单回单.rmf", "电汇凭证.rmf" (kinds without sub-kinds ignore it).
    // The caller passes a sub-kind fit for a file name.
    QString templateFileName(const QString &subKind) const;
    // A heading: the head-office bank, then the name with the sub-kind placed as
    // the kind wants it ("中国工商银行" + "转帐" + "支票", "...银行进帐单(回单)").
    QString heading(const QString &bank, const QString &subKind, const QString &name) const;
};

namespace BillKinds {

// Every kind, in code order "001".."011".
const QList<BillKind> &all();
// The kind of a code; nullptr when no kind has it.
const BillKind *byCode(const QString &code);
// The kind whose window class this is (compared without regard to letter case,
// as window keys are); nullptr when none.
const BillKind *byWindowClass(const QString &windowClass);
// The window class of a kind code ("011" -> "TfrmHuiPiaoWT"); empty when no kind
// has the code.
QString windowClassFor(const QString &code);

} // namespace BillKinds
