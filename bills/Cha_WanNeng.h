#pragma once
// The condition builder "万能组合查询条件": the operator composes a search
// condition over the visible columns of a grid, one comparison at a time (field,
// operator, value), the comparisons joined by AND or OR. Execute returns the
// condition as SQL text ready to follow the word Where.
//
//   TCha_WanNeng_fm builder(this);
//   QString where;
//   if (builder.Execute(grid, where)) LoadGrid(where);
//
// Values never change the statement: text is quoted with inner quotes doubled,
// a number field takes only a number, the state and yes/no fields take a choice.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <memory>

#include "dataset/datapacket.h"

namespace Ui {
class TCha_WanNeng_fm;
}
class DataGrid;

class TCha_WanNeng_fm : public QDialog
{
    Q_OBJECT
public:
    // The kind of the chosen field, from its data type; it picks the value editor
    // and how the value is written.
    enum class TFieldKind {
        None,      // no field chosen yet
        Text,      // longer text, memo and any other type: the text box
        StateFlag, // one-character text (the bill state): 已开 / 作废
        Date,      // the date picker
        DateTime,  // the date picker at half width; the time of day plays no part
        Time,      // the time picker
        Integer,   // the text box, an integer only
        Number,    // the text box, a number only
        Logical,   // yes/no: the first or second choice
    };
    // The kind of a field of this type and declared width.
    static TFieldKind KindOf(FieldType type, int size);

    explicit TCha_WanNeng_fm(QWidget *owner = nullptr);
    ~TCha_WanNeng_fm() override;

    // Shows the dialog over View's columns. True with Where := the condition when
    // the operator closes it with 确定; false otherwise, Where unchanged. A failure
    // while the dialog runs gives false.
    bool Execute(DataGrid *View, QString &Where);

    // The condition text built so far, and its readable form ("条件:..." as the
    // status bar shows it).
    QString ConditionText() const { return m_condition; }
    QString StatusText() const;
    TFieldKind Kind() const { return m_kind; }
    // The field of the chosen entry of cmbField (empty when none).
    QString ChosenField() const;

    // The time comparison: the time of day to the minute as a whole, e.g.
    // (EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))<545 for "<" 9:05.
    static QString TimeComparison(const QString &field, const QString &op, const QTime &time);

    // Handlers.
    void FormCreate();
    void FormShow();
    void cmbFieldChange();
    void spbtnADDClick();
    void spbtnANDClick();
    void spbtnORClick();
    void spbtnClearClick();
    void btnOKClick();
    void SpeedButton2Click();
    void StatusBar1MouseMove();

    // The refusals, character for character.
    static QString MsgEmpty();      // "  条件不能为空！  "
    static QString MsgEmptyAnd();   // "   条件不能为空！   "
    static QString MsgEmptyOr();    // "   条件不能为空！  "
    static QString MsgNotText();    // "  必须是字符型字段！  "
    static QString MsgNotInteger(); // the value of an integer field is no integer
    static QString MsgNotNumber();  // the value of a number field is no number

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool emptyInput() const;
    void setStatusText(const QString &text);
    void join(const QString &word, const QString &refusal);

    std::unique_ptr<Ui::TCha_WanNeng_fm> ui;
    QPointer<DataGrid> m_view;
    TFieldKind m_kind = TFieldKind::None;
    int m_dateWidth = 0;
    int m_timeWidth = 0;
    // One entry per column of the view in screen order: caption and field name.
    QStringList m_captions;
    QStringList m_fields;
    // The field of each entry of cmbField (the visible columns, in the same order).
    QStringList m_offered;
    QString m_condition;
    QString m_status;
};
