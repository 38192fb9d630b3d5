/*
 * Builds the about box. The constructor fills the labels from the ui form and VersionText, paints
 * a picture into the image label, and installs itself as event filter on every child. A mouse
 * release on any child except spOK, or on the dialog's own area, accepts the dialog, while spOK
 * accepts through its clicked signal. showEvent centres the box after the base class has shown it.
 */
#include "core/Version.h"
#include "ui_Version.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// The picture of the box: a bill on a blue tile with its amount cells and a seal.
QPixmap versionPicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile is inset by one pixel on each side so the 1.5 px outline stays inside the pixmap.
    const QRectF tile(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, QColor(0x4a, 0x7d, 0xc0));
    g.setColorAt(1, QColor(0x1f, 0x4e, 0x8c));
    p.setPen(QPen(QColor(0x17, 0x3b, 0x6b), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(tile, 12, 12);

    // Everything is proportional to the tile: for a 64×64 pixmap the tile is 62 wide, so the bill
    // starts at x = 1 + 8.68 and is 44.64 wide and 31 high.
    const QRectF bill(tile.left() + tile.width() * 0.14, tile.top() + tile.height() * 0.24, tile.width() * 0.72,
                      tile.height() * 0.5);
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x3b), 1.2));
    p.setBrush(QColor(0xfd, 0xfb, 0xf2));
    p.drawRect(bill);
    p.setPen(QPen(QColor(0x2f, 0x5f, 0x9e), 1.2));
    for (int i = 0; i < 3; ++i) {
        // Three lines at 22%, 40% and 58% of the bill's height, running from 6 px in to 55% of its
        // width.
        const qreal y = bill.top() + bill.height() * (0.22 + 0.18 * i);
        p.drawLine(QPointF(bill.left() + 6, y), QPointF(bill.left() + bill.width() * 0.55, y));
    }
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1));
    p.setBrush(Qt::NoBrush);
    // Six square cells, right to left, along the bottom: with the 44.64-wide bill each is about
    // 4.06 px, so the row covers about 24.4 px and ends 4 px short of the right edge.
    const qreal cell = bill.width() / 11;
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(bill.right() - (i + 1) * cell - 4, bill.bottom() - cell - 5, cell, cell));
    // The seal is a circle 26% of the bill's width across, starting 34% in from the right, so it
    // ends 8% short of the right edge.
    const QRectF seal(bill.right() - bill.width() * 0.34, bill.top() + 4, bill.width() * 0.26, bill.width() * 0.26);
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.6));
    p.drawEllipse(seal);
    QFont f = p.font();
    f.setPixelSize(int(seal.height() * 0.55));
    f.setBold(true);
    p.setFont(f);
    p.drawText(seal, Qt::AlignCenter, QStringLiteral("票"));
    return pm;
}

} // namespace

QX_REGISTER_WINDOW(TfrmVersion)

TfrmVersion::TfrmVersion(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::TfrmVersion>())
{
    ui->setupUi(this);
    // A fixed dialog frame with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont name = ui->lbVersion->font();
    name.setPointSizeF(name.pointSizeF() * 1.6);
    name.setBold(true);
    ui->lbVersion->setFont(name);
    ui->lbVersionNo->setText(VersionText);
    // The label is fixed at its minimum size, and the picture is drawn at that same size, so the
    // pixmap and label always match.
    ui->img->setFixedSize(ui->img->minimumSize());
    ui->img->setPixmap(versionPicture(ui->img->minimumSize()));
    connect(ui->spOK, &QPushButton::clicked, this, &QDialog::accept);
    // A click anywhere inside closes the box.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The dialog is never made smaller than the size it already has or the layout's hint.
    setFixedSize(sizeHint().expandedTo(size()));
}

TfrmVersion::~TfrmVersion() = default;

bool TfrmVersion::eventFilter(QObject *watched, QEvent *event)
{
    // Releases on spOK pass on, so the button completes its click and its own connection accepts.
    if (event->type() == QEvent::MouseButtonRelease && watched != ui->spOK) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// This handles releases on the dialog itself, which the filter does not see because it is
// installed only on the children.
void TfrmVersion::mouseReleaseEvent(QMouseEvent *event)
{
    accept();
    event->accept();
}

void TfrmVersion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen *screen = (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()))
        move(screen->availableGeometry().center() - rect().center());
}
