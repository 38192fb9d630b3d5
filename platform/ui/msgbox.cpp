#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include "system/apptitle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {
MsgBox::Handler g_handler;

bool staysOnTop(const QWidget *w)
{
    return w && w->isVisible() && w->isWindow() && (w->windowFlags() & Qt::WindowStaysOnTopHint)
           && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

// A shown window that stays on top, the active one first.
QWidget *windowOnTop()
{
    if (QWidget *active = QApplication::activeWindow(); staysOnTop(active))
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (staysOnTop(w))
            return w;
    return nullptr;
}

bool inside(const QWidget *w, const QWidget *window)
{
    for (; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}
} // namespace

namespace MsgBox {

QWidget *ownerFor(QWidget *parent)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return parent && inside(parent, modal) ? parent : modal;
    if (parent)
        return parent;
    return windowOnTop();
}

QMessageBox::StandardButton show(QWidget *parentIn, const Request &reqIn)
{
    Request req = reqIn;
    req.parent = ownerFor(parentIn);
    DialogCursor arrow;
    if (g_handler)
        return g_handler(req);
    QWidget *parent = req.parent;
    const QString title = titleOf(req);
    // A window system shows the program's name for an empty title: one blank
    // keeps the title bar empty.
    QMessageBox box(req.icon, title.isEmpty() ? QStringLiteral(" ") : title, req.text, req.buttons, parent);
    // The box is at least as wide as its title needs, so a window manager does
    // not cut it short.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int need = widthForTitle(title, box.font());
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    if (parent && (parent->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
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

Request untitledError(const QString &text)
{
    Request r{QMessageBox::Critical, QString(), text, QMessageBox::Ok, QMessageBox::Ok};
    r.untitled = true;
    return r;
}

QString titleOf(const Request &req)
{
    if (req.untitled)
        return {};
    return req.title.isEmpty() ? AppTitle::get() : req.title;
}

int widthForTitle(const QString &title, const QFont &font)
{
    // Title bars use a bold face of about the same size; the buttons and the
    // icon of the bar take room of their own.
    QFont bold = font;
    bold.setBold(true);
    bold.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.1 : font.pointSizeF());
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(title) + 6 * fm.height() + 24;
}

} // namespace MsgBox
