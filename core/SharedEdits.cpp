/*
 * Helps a list window save rows whose keys other programs may have stored in the meantime. Each
 * helper walks a cloned cursor (allRows), so the window's filter, index and current row stay
 * untouched. SaveOfferingFreeKeys drives the loop: it runs save, and on failure asks
 * AddedRowsWithStoredKeys which added rows collide with stored keys. OfferFreeKeys then lets the
 * operator move each of those rows to a free key through SetRowKey, and the save is retried.
 * AskBeforeDropping and LargerKey stand alone.
 */
#include "core/SharedEdits.h"

#include "core/BaseFrm.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "dataset/clientdataset.h"
#include "db/sqldialect.h"
#include "system/apperror.h"
#include "ui/msgbox.h"

#include <memory>

namespace {
// A cursor over every row of ds, its filter and index left out.
std::unique_ptr<ClientDataSet> allRows(ClientDataSet *ds)
{
    auto all = std::make_unique<ClientDataSet>();
    all->cloneCursor(ds, false);
    return all;
}
} // namespace

QList<TakenKey> AddedRowsWithStoredKeys(ClientDataSet *ds, const QString &table, const QString &keyField)
{
    QList<TakenKey> added;
    if (!ds->isActive())
        return added;
    const auto all = allRows(ds);
    Field *kf = all->fieldByName(keyField);
    // Only rows added since the last save (Inserted) that have a key are counted; rows that were
    // read or edited already own their stored key.
    for (all->first(); !all->eof(); all->next())
        if (all->updateStatus() == RowStatus::Inserted && !kf->isNull())
            added << TakenKey{all->bookmark(), kf->asString()};
    QList<TakenKey> taken;
    for (const TakenKey &t : added) {
        // One Count query runs per added row, with the key quoted by SqlDialect::quote.
        const QVariant n = QueryValue(QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ")
                                      + keyField + QStringLiteral(" = ") + SqlDialect::quote(t.key));
        // NVL turns a Null count into 0, so only a positive count marks the key as taken.
        if (NVL(n, 0).toLongLong() > 0)
            taken << t;
    }
    return taken;
}

QStringList KeysInDataSet(ClientDataSet *ds, const QString &keyField)
{
    QStringList keys;
    if (!ds->isActive())
        return keys;
    const auto all = allRows(ds);
    // Values are read by row number and column instead of by moving the cursor; Null keys are
    // skipped.
    const int kf = all->fieldByName(keyField)->index();
    for (int r = 0; r < all->recordCount(); ++r) {
        const QVariant v = all->valueAt(r, kf);
        if (!v.isNull())
            keys << v.toString();
    }
    return keys;
}

void SetRowKey(ClientDataSet *ds, qint64 bookmark, const QString &keyField, const QString &key)
{
    const auto all = allRows(ds);
    // An unknown bookmark, such as a row since removed, makes the call do nothing.
    if (!all->gotoBookmark(bookmark))
        return;
    // The key column may be closed to typing; the window itself changes it here.
    Field *f = all->fieldByName(keyField);
    const bool readOnly = f->isReadOnly();
    // The read-only flag is restored on both paths, so the column stays closed to typing
    // afterwards; on failure the edit is cancelled before the rethrow.
    f->setReadOnly(false);
    try {
        all->edit();
        f->setAsString(key);
        all->post();
    } catch (...) {
        all->cancel();
        f->setReadOnly(readOnly);
        throw;
    }
    f->setReadOnly(readOnly);
}

bool OfferFreeKeys(TfrmBase *window, ClientDataSet *ds, const QList<TakenKey> &taken, const QString &keyField,
                   const std::function<QString(const TakenKey &)> &nextFree)
{
    for (const TakenKey &t : taken) {
        // Rows are handled in order; rows already moved in earlier passes keep their new key even
        // when a later row is declined.
        const QString free = nextFree(t);
        if (free.isEmpty()) {
            MsgBox::warning(window, MsgTitleHint,
                            QStringLiteral("编号“%1”已被其他用户使用,不能保存!\n"
                                           "请刷新窗口后重新添加；窗口中已录入的内容仍然保留。")
                                .arg(t.key));
            return false;
        }
        const auto answer =
            MsgBox::question(window, MsgTitleHint,
                             QStringLiteral("编号“%1”已被其他用户使用,不能保存!\n是否改用下一个空闲编号“%2”并保存？")
                                 .arg(t.key, free),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Yes is the default button; any other answer stops and leaves the remaining rows
        // untouched.
        if (answer != QMessageBox::Yes)
            return false;
        SetRowKey(ds, t.bookmark, keyField, free);
    }
    return true;
}

bool SaveOfferingFreeKeys(TfrmBase *window, ClientDataSet *ds, const QString &table, const QString &keyField,
                          const std::function<void()> &save,
                          const std::function<QString(const TakenKey &)> &nextFree)
{
    // attempt counts failed saves. Collisions are looked up after failures 0 to 2, so there are at
    // most three offers. The fourth failure (attempt 3) skips the lookup and raises, so save runs
    // at most four times.
    for (int attempt = 0;; ++attempt) {
        QList<TakenKey> taken;
        try {
            save();
            return true;
        } catch (const SaveRefusal &e) {
            // A SaveRefusal is never treated as a key collision, even when added keys are stored.
            throw AppError(e.message());
        } catch (const std::exception &e) {
            try {
                // A failing lookup counts as no collision, so the caller sees the original save
                // error.
                taken = attempt < 3 ? AddedRowsWithStoredKeys(ds, table, keyField) : QList<TakenKey>();
            } catch (const std::exception &) {
                taken.clear();
            }
            if (taken.isEmpty())
                throw AppError(exceptionMessage(e));
        }
        if (!OfferFreeKeys(window, ds, taken, keyField, nextFree))
            return false;
    }
}

bool AskBeforeDropping(TfrmBase *window, bool changed)
{
    if (!changed)
        return true;
    // Ask-on-close is forced on so that QuerySave asks, and it is restored on both the normal and
    // the raising path; Modified is set to true and left so.
    const bool ask = window->AskOnClose();
    window->SetModified(true);
    window->SetAskOnClose(true);
    bool goOn = false;
    try {
        goOn = window->QuerySave();
    } catch (...) {
        window->SetAskOnClose(ask);
        throw;
    }
    window->SetAskOnClose(ask);
    return goOn;
}

QString LargerKey(const QString &a, const QString &b)
{
    // StrToIntZero counts non-numeric text as 0: LargerKey("abc", "5") gives "5", and
    // LargerKey("007", "7") gives "007", the first on a tie.
    return StrToIntZero(b) > StrToIntZero(a) ? b : a;
}
