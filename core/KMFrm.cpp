#include "core/KMFrm.h"

#include "core/QXPubFuncKeys.h"
#include "core/SharedEdits.h"

#include "dataset/clientdataset.h"
#include "system/apperror.h"
#include "system/windowfactory.h"
#include "ui/datagrid.h"

#include <QTableView>

QX_REGISTER_WINDOW(TfrmKM)

TfrmKM::TfrmKM(QWidget *owner) : TfrmTreeGridDouble(owner, staticMetaObject.className()) {}

void TfrmKM::LoadData()
{
    TfrmTreeGridDouble::LoadData();
    LoadGridTable();
}

void TfrmKM::bbtnAddClick()
{
    if (!PrepareAdd())
        return;
    const QString id = NextFreeKey();
    cdsGrid->append();
    SetRecordValue(cdsGrid, QStringLiteral("SID"), id);
    cdsGrid->post();
    FocusRecordCell(dbgDataParent, QString(), GridKeyField);
}

void TfrmKM::bbtnRefreshClick()
{
    // Unsaved changes are not dropped without a question.
    if (!AskBeforeDropping(this, HasUnsavedChanges()))
        return;
    LoadData();
}

bool TfrmKM::SaveData()
{
    try {
        PostEdits();
    } catch (const std::exception &e) {
        throw AppError(exceptionMessage(e));
    }
    CheckSubjectCodes();
    return TfrmTreeGridDouble::SaveData();
}

void TfrmKM::CheckSubjectCodes()
{
    if (!cdsGrid->isActive() || cdsGrid->changeCount() == 0)
        return;
    ClientDataSet all;
    all.cloneCursor(cdsGrid, false);
    Field *sid = all.fieldByName(GridKeyField);
    Field *name = all.findField(QStringLiteral("KMName"));
    QHash<QString, QList<qint64>> holders; // a 编号 and the rows that hold it
    QHash<qint64, QString> names;          // a row's 名称
    for (int r = 0; r < all.recordCount(); ++r) {
        all.setRecNo(r);
        holders[sid->asString()] << all.bookmark();
        names.insert(all.bookmark(), name ? name->asString() : QString());
    }
    for (int r = 0; r < all.recordCount(); ++r) {
        all.setRecNo(r);
        const RowStatus status = all.updateStatus();
        const QString code = sid->asString();
        // A subject stored under a 编号 of other characters keeps it until the
        // operator changes it.
        if (status != RowStatus::Inserted
            && !(status == RowStatus::Modified && code != sid->oldValue().toString()))
            continue;
        QString fault;
        if (code.trimmed().isEmpty())
            fault = QStringLiteral("编号 不能为空");
        else if (!IsNumericKey(code))
            fault = QStringLiteral("编号 只能由数字组成");
        else if (holders.value(code).size() > 1) {
            const QList<qint64> &rows = holders[code];
            const QString otherName = names.value(rows.first() == all.bookmark() ? rows.at(1) : rows.first());
            fault = otherName.isEmpty() ? QStringLiteral("编号“%1”已被另一科目使用").arg(code)
                                        : QStringLiteral("编号“%1”已被“%2”使用").arg(code, otherName);
        }
        if (fault.isEmpty())
            continue;
        const QString own = names.value(all.bookmark());
        const int row = ShowRecordCell(all.bookmark(), GridKeyField);
        QString where = row > 0 ? QStringLiteral("第 %1 行").arg(row) : QString();
        if (!own.isEmpty())
            where += QStringLiteral("“%1”").arg(own);
        throw AppError((where.isEmpty() ? QString() : where + QStringLiteral("：")) + fault
                       + QStringLiteral("，不能保存！"));
    }
}

#include "moc_KMFrm.cpp"
