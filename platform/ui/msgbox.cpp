#include "ui/msgbox.h"

#include <QAbstractButton>
#include <QApplication>

namespace {
MsgBox::Handler g_handler;
}

namespace MsgBox {

QMessageBox::StandardButton show(QWidget *parent, const Request &req)
{
    if (g_handler)
        return g_handler(req);
    QMessageBox box(req.icon, req.title.isEmpty() ? QApplication::applicationDisplayName() : req.title, req.text,
                    req.buttons, parent);
    // The operators read Chinese: the buttons say so whatever language Qt itself runs in.
    static const struct
    {
        QMessageBox::StandardButton button;
        const char16_t *text;
    } kTexts[] = {{QMessageBox::Ok, u"确定"},       {QMessageBox::Cancel, u"取消"},
                  {QMessageBox::Yes, u"是(&Y)"},    {QMessageBox::No, u"否(&N)"},
                  {QMessageBox::YesToAll, u"全部是"}, {QMessageBox::NoToAll, u"全部否"},
                  {QMessageBox::Abort, u"中止"},     {QMessageBox::Retry, u"重试"},
                  {QMessageBox::Ignore, u"忽略"},    {QMessageBox::Close, u"关闭"}};
    for (const auto &t : kTexts)
        if (QAbstractButton *b = box.button(t.button))
            b->setText(QString::fromUtf16(t.text));
    if (req.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(req.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    return show(parent, {QMessageBox::Question, title, text, buttons, def});
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void error(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void plain(QWidget *parent, const QString &text)
{
    show(parent, {QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QMessageBox::Ok});
}

void setHandler(Handler h) { g_handler = std::move(h); }

} // namespace MsgBox
