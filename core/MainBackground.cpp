/*
 * Builds the main window's background panel: a label that stretches a picture over the panel, and
 * a context menu of help, minimise, picture change, the accessories, contact, web page and about.
 * m_picture holds the picture last shown. The built-in picture set at construction stays until
 * LoadBackground or ChangeBackground decodes a file, and a failed read puts that picture back.
 * Each menu routine runs inside ErrorBox::guard, so whatever it raises, such as ChangeBackground's
 * unreadable file, goes there.
 */
#include "core/MainBackground.h"

#include "core/Accessories.h"
#include "core/MainPictures.h"
#include "core/MainRoutines.h"
#include "core/QXPubFuncSettings.h"
#include "system/apperror.h"
#include "system/picturedata.h"
#include "system/regularfile.h"
#include "ui/application.h"
#include "ui/modal.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

MainBackground::MainBackground(QWidget *parent, std::function<void()> minimize)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelBackGroud"));
    // Zero margins let the label cover the whole panel.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MainImage = new QLabel(this);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    MainImage->setAlignment(Qt::AlignCenter);
    MainImage->setScaledContents(true);
    // An explicit minimum of one pixel keeps the picture's own size from setting a floor on the
    // label, so the window can be made smaller than the picture.
    MainImage->setMinimumSize(1, 1);
    m_picture = BuiltInBackground();
    MainImage->setPixmap(m_picture);
    layout->addWidget(MainImage);

    PopupMenuMain = new QMenu(this);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    // Makes an action with the given object name and caption, and connects its trigger to fn
    // wrapped in ErrorBox::guard.
    auto popup = [this](const QString &name, const QString &caption, std::function<void()> fn) {
        QAction *a = PopupMenuMain->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [fn] { ErrorBox::guard(fn); });
        return a;
    };
    popup(QStringLiteral("pmHelp"), QStringLiteral("帮助(&H)"), [] { ShowHelp(); });
    popup(QStringLiteral("pmMinimize"), QStringLiteral("最小化"), std::move(minimize));
    PopupMenuMain->addSeparator();
    popup(QStringLiteral("pmBackground"), QStringLiteral("更改背景图案..."), [this] { ChangeBackground(); });
    PopupMenuMain->addSeparator();
    // One item per accessory, named after it. The name is copied into the routine, so
    // startAccessory still gets it after the loop has moved on.
    for (const Accessory &acc : accessories()) {
        const QString name = acc.name;
        popup(name, acc.caption, [name] { startAccessory(name); });
    }
    PopupMenuMain->addSeparator();
    popup(QStringLiteral("pmContact"), QStringLiteral("联系Qixel公司..."), [] { ContactByMail(); });
    popup(QStringLiteral("pmWeb"), QStringLiteral("访问Qixel公司网站..."), [] { OpenWebPage(); });
    popup(QStringLiteral("pmAbout"), QStringLiteral("关于(&A)..."), [this] { ShowAbout(window()); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu opens only while the panel is shown.
        if (isVisible())
            PopupMenuMain->popup(mapToGlobal(pos));
    });
}

namespace {

// The largest picture file taken for the background.
constexpr qint64 MaxPictureFile = 32 * 1024 * 1024;

// The picture of a file of the operator's choice: a regular file (a named pipe
// or a device is refused, never waited on) up to the size above. A null image
// and *why the reason when it cannot be had.
QImage readPicture(const QString &file, QString *why)
{
    QByteArray bytes;
    try {
        // Reading is capped at MaxPictureFile, and the reader's AppError message becomes the
        // reason.
        bytes = RegularFile::read(file, true, nullptr, MaxPictureFile);
    } catch (const AppError &e) {
        *why = e.message();
        return {};
    }
    QString reason;
    const QImage image = PictureData::decode(bytes, &reason);
    // The decoder's reason is prefixed with the file name, written with the platform's separators.
    if (image.isNull())
        *why = QStringLiteral("图片文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), reason);
    return image;
}

} // namespace

void MainBackground::LoadBackground()
{
    const QString name = ReadIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName"));
    // When no picture is named, the built-in one stays.
    if (name.isEmpty())
        return;
    QString why;
    const QImage image = readPicture(name, &why);
    if (image.isNull()) {
        // The message is fixed, and m_picture and the label keep the previous picture.
        ErrorBox::showMessage(QStringLiteral("背景图片不存在,无法装载！"));
        return;
    }
    m_picture = QPixmap::fromImage(image);
    MainImage->setPixmap(m_picture);
}

void MainBackground::ChangeBackground()
{
    const QString file = Modal::getOpenFileName(window(), QStringLiteral("更改背景图案"), QString(),
                                                QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;所有文件 (*)"));
    // An empty name means the dialog was cancelled, and nothing changes.
    if (file.isEmpty())
        return;
    // The label is cleared while the file is read; on failure m_picture is shown again before the
    // reason is raised.
    MainImage->clear();
    QString why;
    const QImage image = readPicture(file, &why);
    if (image.isNull()) {
        MainImage->setPixmap(m_picture);
        throw AppError(why);
    }
    m_picture = QPixmap::fromImage(image);
    MainImage->setPixmap(m_picture);
    // The file is written to the settings only after it decoded, so the next LoadBackground never
    // meets a file this dialog refused.
    WriteIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName"), file);
}

#include "moc_MainBackground.cpp"
