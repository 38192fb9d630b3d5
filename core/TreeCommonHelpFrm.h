#pragma once
// The tree picker: a coded hierarchy as a tree beside a keyword-filtered list
// of the selected node's children.
#include <QDialog>
#include <QVariant>
#include <memory>

namespace Ui {
class TfrmTreeCommonHelp;
}
class ClientDataSet;
class Field;
class KeywordFilter;
class QAction;
class QKeyEvent;
class QTreeWidgetItem;

// Works on copies of the caller's data: the tree (cdsLeft, with a root record
// of its own) and the list (cdsGrid). Codes are segments of three characters;
// the parent's code is in "ParentID".
class TfrmTreeCommonHelp : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTreeCommonHelp(QWidget *parent = nullptr);
    ~TfrmTreeCommonHelp() override;

    // True when a list row or (by double-click) a tree node was chosen; Key
    // gets the code and Name the name. MinLength: a row or node whose trimmed
    // code has this length cannot be chosen.
    bool Pick(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, const QString &Caption,
              const QString &RootCaption, int MinLength);

    ClientDataSet *cdsLeft = nullptr;
    ClientDataSet *cdsGrid = nullptr;
    QAction *actOk = nullptr;
    // Enables OK when the list is not empty and the current row's trimmed code
    // is not MinLength characters long.
    void actOkUpdate();

    // Virtual operations, in this order.
    virtual void SetTreeImages();
    virtual void EnsureRootRecord();

    // The code of the tree's current node, read by the tree filter.
    static QString CurrentTreeCode;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void PrepareGrid();
    bool KeywordFilterRecord(ClientDataSet &ds);
    bool cdsGridFilterRecord(ClientDataSet &ds);
    void timChangeTimer();
    void dbtvTreeChange();
    void dbtvTreeDblClick(QTreeWidgetItem *node);
    void FormShow();

    std::unique_ptr<Ui::TfrmTreeCommonHelp> ui;
    KeywordFilter *m_keyword = nullptr;
    Field *m_keyField = nullptr;
    Field *m_nameField = nullptr;
    QString m_keyFieldName, m_listFieldName;
    QString m_parentFieldName = QStringLiteral("ParentID");
    QString m_rootCaption;
    int m_minLength = 0;
    QString m_initialKey;
    QString m_pickedCode, m_pickedText;
    bool m_nodePicked = false;
};
