#include "core/SelectDirectoryFrm.h"

#include "ui_SelectDirectoryFrm.h"

#include "ui/modal.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

TfrmSelectDirectory::TfrmSelectDirectory(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmSelectDirectory>())
    , m_icons(std::make_unique<QFileIconProvider>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Folders only, with the desktop's icons; the model watches what it has read,
    // so the tree follows folders made or removed while it is open.
    m_model = new QFileSystemModel(this);
    m_model->setObjectName(QStringLiteral("BackupShellModel"));
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setIconProvider(m_icons.get()); // the desktop's folder icons, the style's where it has none
    m_model->setRootPath(QString()); // the machine's roots: "/" here, the drives on Windows
    ui->BackupShellTreeView->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        ui->BackupShellTreeView->hideColumn(c);
    // The folder the dialog starts on is scrolled to again as the folders above
    // it are read (in the background), until the operator takes over the tree.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString &) {
        if (m_pending.isEmpty())
            return;
        const QModelIndex i = m_model->index(m_pending);
        if (i.isValid())
            ui->BackupShellTreeView->scrollTo(i, QAbstractItemView::PositionAtCenter);
    });
    ui->BackupShellTreeView->installEventFilter(this);
    ui->BackupShellTreeView->viewport()->installEventFilter(this);

    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Centred on the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

TfrmSelectDirectory::~TfrmSelectDirectory()
{
    // The model reads icons from the provider while it lives: it goes first.
    ui->BackupShellTreeView->setModel(nullptr);
    delete m_model;
}

QTreeView *TfrmSelectDirectory::BackupShellTreeView() const { return ui->BackupShellTreeView; }

QString TfrmSelectDirectory::TreePath() const
{
    const QModelIndex i = ui->BackupShellTreeView->currentIndex();
    if (!i.isValid())
        return {};
    return m_model->filePath(i);
}

bool TfrmSelectDirectory::SetTreePath(const QString &Folder)
{
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return false;
    const QModelIndex i = m_model->index(QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()));
    if (!i.isValid())
        return false;
    m_pending = m_model->filePath(i);
    ui->BackupShellTreeView->setCurrentIndex(i);
    ui->BackupShellTreeView->scrollTo(i, QAbstractItemView::PositionAtCenter);
    return true;
}

bool TfrmSelectDirectory::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        m_pending.clear();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSelectDirectory::SelectPath(QString &Path)
{
    Path.clear();
    ui->BackupShellTreeView->setFocus();
    // The command may run under the hourglass; choosing a folder is not waiting.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    int result = QDialog::Rejected;
    try {
        result = Modal::exec(this);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    if (result == QDialog::Accepted)
        Path = TreePath();
}

void TfrmSelectDirectory::btnOKClick()
{
    if (TreePath().isEmpty())
        return;
    done(QDialog::Accepted);
}

void TfrmSelectDirectory::btnCancelClick() { done(QDialog::Rejected); }
