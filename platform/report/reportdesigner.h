#pragma once
// The template designer: the page at scale with the background picture
// ("Picture1") underneath; items are selected, moved (mouse, arrow keys by 0.1 mm,
// with Shift by 1 mm), resized, added (from the list of the bill's columns),
// deleted and edited (every property, numerically in mm); undo and redo; the
// template is saved atomically.

#include "report/reporttemplate.h"

#include <QDialog>
#include <QStringList>

class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // Opens the template at 'path' (throws AppError when it cannot be loaded);
    // 'columns' are the columns of the dataset the template prints from.
    ReportDesigner(const QString &path, const QStringList &columns, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Opens the designer modally on a template file (through the modal seam).
    // Returns whether the template was saved at least once. A template that
    // cannot be loaded raises AppError.
    static bool designFile(const QString &path, const QStringList &columns, QWidget *parent = nullptr);

    // The template as edited.
    const ReportTemplate &document() const;
    QString filePath() const;
    bool isModified() const;

    // Operations of the designer's commands (also used by tests).
    void selectItem(const QString &name); // empty: no selection
    QString selectedItem() const;
    void moveSelected(double dxMm, double dyMm);
    void setItemRect(const QString &name, const QRectF &rectMm);
    void replaceItem(const QString &name, const ReportItem &item); // edit properties
    QString addTextItem(const QString &column);  // returns the new item's name
    void deleteSelected();
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // Saves to the template file; shows the error and returns false when it fails.
    bool save();
    // Whether the template was saved at least once.
    bool wasSaved() const;

    // Closing (Esc, the close button, 退出) asks whether to save unsaved changes.
    void reject() override;

private:
    struct Private;
    Private *d;
};
