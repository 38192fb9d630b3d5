/*
 * The wait window draws its own picture when it is built. findFolderPicture paints a 64-by-64
 * folder with a magnifying glass into a transparent pixmap, and the constructor puts that pixmap
 * on the Animate1 label. The window is then fixed at its designed size and centred on the primary
 * screen's available area.
 */
#include "core/TiShiFrm.h"

#include "ui_TiShiFrm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace {
// A still picture of a folder being searched: a folder with a magnifying glass.
QPixmap findFolderPicture()
{
    const int size = 64;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(0xe8, 0xb8, 0x4a), edge(0xa0, 0x78, 0x20);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(body.darker(110));
    QPainterPath tab;
    tab.moveTo(4, 14);
    tab.lineTo(22, 14);
    tab.lineTo(26, 19);
    tab.lineTo(4, 19);
    tab.closeSubpath();
    // The tab is drawn first, in a darker shade; the body drawn next from y 18 covers its lower
    // edge, which ends at y 19.
    p.drawPath(tab);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 18, 46, 32), 3, 3);
    // The glass over the folder's corner.
    p.setBrush(QColor(0xdd, 0xee, 0xff, 200));
    p.setPen(QPen(QColor(0x30, 0x40, 0x50), 3));
    p.drawEllipse(QRectF(30, 26, 20, 20));
    p.setPen(QPen(QColor(0x30, 0x40, 0x50), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(48, 44), QPointF(58, 56));
    return pm;
}
} // namespace

TfrmTiShi::TfrmTiShi(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfrmTiShi>())
{
    ui->setupUi(this);
    ui->Animate1->setPixmap(findFolderPicture());
    // The size is fixed before centring, so alignedRect uses the final size.
    setFixedSize(size());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

TfrmTiShi::~TfrmTiShi() = default;
