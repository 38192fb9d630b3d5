#pragma once
// One updater at a time in a program folder. A second one would remove the
// first's downloads in flight and its finished files, or install over its
// installation. The lock is the file "UpdateQXPD.lock" of the program folder,
// opened through the folder's handle (never through a link) and locked for as
// long as this object lives; the system releases it when the process ends,
// however it ends, so a killed updater never leaves the folder locked.
#include <QString>

class SafeDir;

class UpdateLock
{
public:
    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

    // The lock file's name in the program folder.
    static QString fileName();

    // Takes the lock of programFolder. False with the reason in *why when
    // another updater holds it, or when the lock file cannot be used.
    bool acquire(const SafeDir &programFolder, QString *why);
    bool isHeld() const;
    void release();

private:
    int m_fd = -1;
#ifdef Q_OS_WIN
    void *m_file = nullptr;
#endif
};
