#pragma once
// The check of a whole database file (PRAGMA quick_check) run once per file and run
// of the program, in the background: on a thread of its own with a read-only
// connection of its own, so that the login and the windows are not held while it
// reads every page (seconds on a large file). The first write to the file waits for
// its verdict (dbconnection.h): a damaged file is written no more in this run.
#include <QString>
#include <functional>

namespace IntegrityCheck {

enum class Verdict {
    None,    // no check started in this run (while every check found its file sound, any file is Intact)
    Running, // the check is still reading the file
    Intact,  // the check found nothing
    Damaged, // the check found damage, or the file is no database
    Unknown  // the check could not read the file (a lock, a read error): look again before writing
};

// Starts the check of the file, unless one was started for it in this run: on the
// windows' thread once its event loop runs again (what is being shown is shown
// first), or at once when a write waits for it. A lock
// another program holds is waited for busyMs before the check gives up (Unknown).
void start(const QString &file, int busyMs);
// The verdict on the file so far. With Damaged, message and code receive the
// engine's words and code of the damage.
Verdict verdict(const QString &file, QString *message = nullptr, int *code = nullptr);
// A check not yet begun is taken over by a write, which checks the file on its own
// connection at once (one wait for another program's lock, not two): true when
// taken over; settle() then gives the verdict (not intact: Unknown, looked at again
// by the next write). settle() also records a sound file where the check could not
// read it (Unknown).
bool claim(const QString &file);
// True once after the check gave up on another program's lock (Unknown), with the
// engine's words and code: the write that waited for it fails for the same reason
// rather than wait a second time.
bool takeBusy(const QString &file, QString *message, int *code);
void settle(const QString &file, bool intact);
// Waits until the check of the file, when begun, has ended. On the thread of the windows, with
// mayShowWait, through the waiter (setWaiter): the clerk sees why nothing happens.
void wait(const QString &file, bool mayShowWait);
// Interrupts the checks still running, waits for their threads and forgets every
// verdict (the end of the program, or of its data-access module).
void stopAll();

// Shows the wait for a check to the clerk: returns once done() gives true,
// keeping the windows painted meanwhile. Without one the thread just waits.
using Waiter = std::function<void(const QString &file, const std::function<bool()> &done)>;
void setWaiter(Waiter waiter);

} // namespace IntegrityCheck
