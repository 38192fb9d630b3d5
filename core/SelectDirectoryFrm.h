#pragma once
// The folder dialog of the database backup: a tree of this machine's folders
// with 确定 and 取消.
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TfrmSelectDirectory;
}
class QFileIconProvider;
class QFileSystemModel;
class QTreeView;

class TfrmSelectDirectory : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectDirectory(QWidget *parent = nullptr);
    ~TfrmSelectDirectory() override;

    // Shows the dialog modally; Path is the selected folder after OK, empty
    // after Cancel or closing.
    void SelectPath(QString &Path);

    // The folder selected in the tree (empty when none is).
    QString TreePath() const;
    // Selects a folder in the tree and scrolls to it; false when the tree does
    // not hold it (a folder that does not exist).
    bool SetTreePath(const QString &Folder);

    QTreeView *BackupShellTreeView() const;

    // 确定 closes with OK only while a folder is selected; 取消 closes with Cancel.
    void btnOKClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmSelectDirectory> ui;
    std::unique_ptr<QFileIconProvider> m_icons;
    QFileSystemModel *m_model = nullptr;
    QString m_pending; // the folder to keep in view while the tree is read
};
