#pragma once
// Routines of the updater that need no window: its settings file, its work
// folders, the names of the programs it starts, and the rules for the files of
// an update list (addresses, dates, names, where each file is installed).
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QLocale>
#include <QString>

class SafeDir;

namespace UpdateFunc {

// The settings file's fixed texts.
inline const QString DefaultServerName = QStringLiteral("Qixel升级服务器");
inline const QString DefaultServerUrl = QStringLiteral("http://update.qixel.example/download/piaoju/");
inline const QString ListName = QStringLiteral("QXPD");

// Program names of this platform: "QXPD", "UpdateQXPD", "UpdateSelf" (with ".exe"
// on Windows). The updater's own name is the application's name.
QString MainProgramName();
QString UpdaterProgramName();
QString SelfUpdateProgramName();

// The updater's settings file: the program folder + the application's name + ".ini".
QString IniPath();
// The value at section/key of the settings file, or def. The key "sys_id" (any
// letter case) stands for section "QXPD", key "htm", whatever section is given.
QString ReadSetting(const QString &section, const QString &key, const QString &def);
// Writes the default server and the "QXPD" section; an existing key keeps its place.
void WriteDefaultSettings();
// Every folder and file below the program folder is reached through the
// program folder's handle (system/safedir.h), opened once: a folder of it that
// is a link, or that another user swaps for one, never leads elsewhere.

// The program folder, opened (a link at the program folder itself is followed:
// that is where the updater was started from).
SafeDir OpenProgramFolder();
// Creates the folder name of the program folder when missing; throws AppError
// "创建目录[<path>]失败！ " when it cannot (something else stands there, or no
// right). Whatever folder or link stands there already is left as it is.
void EnsureFolder(const SafeDir &programFolder, const QString &name);
// The folder name of the program folder (empty: the program folder itself),
// made when missing as EnsureFolder makes it, opened without following a link:
// a link there, or anything but a folder, is refused with AppError.
SafeDir OpenWorkFolder(const SafeDir &programFolder, const QString &name);

// Removes from folder the temporary files the checked writer left there when an
// updater was killed while it downloaded or unpacked (the folder's own entries
// only; a link of such a name is removed itself, never what it points to).
void RemoveStaleTemporaryFiles(const SafeDir &folder);

// The local copy of a listed file: "DLL/" + name for libraries, else the program
// folder + name. False when there is none (a link is none, nor is a file below a
// folder that is a link); else its modification time (local).
bool GetLocalFileTime(const SafeDir &programFolder, const QString &name, QDateTime *time);

// The folder of a file on the server as the list gives it: blanks trimmed, "\"
// taken as "/", one leading separator removed, a trailing "/" added when missing;
// empty stays empty.
QString CleanUpdatePath(const QString &updatePath);

// A list's "datetime" value: the locale's (this machine's) short date and time
// format first, then ISO-like forms ("2024-03-05 14:03:09", "2024/3/5 14:03",
// "2024-03-05T14:03:09"). A two-digit year is read in the window 1950-2049
// (00-49 are 20xx). Invalid when none fits.
QDateTime ParseListDateTime(const QString &text, const QLocale &locale = QLocale::system());
// True when the list's time is later than the local file's, compared at whole seconds.
bool IsNewer(const QDateTime &listed, const QDateTime &local);

// A byte count with thousands separators; zero gives an empty text.
QString FormatByteCount(qint64 n);

// A name from the server is used only when it is a plain file name: not empty,
// no "/" or "\", no "..", no drive or stream colon, no leading dot, no trailing
// dot or blank, no name of a Windows device, no control characters and no
// invisible or direction-changing format characters (U+202E and its kind would
// show the name disguised).
bool IsPlainFileName(const QString &name);
// True when the name, its backup ("<name>.bak") and the checked writer's
// temporary file beside either (a dot, the name, a dot and ten characters) fit
// in a file name of the file system (255 bytes).
bool FitsFileSystem(const QString &name);
// True for a name Windows opens as a device: CON, PRN, AUX, NUL, COM0-9, LPT0-9
// (and COM/LPT with a superscript 1-3), CONIN$, CONOUT$, in any letter case,
// with or without an extension.
bool IsWindowsDeviceName(const QString &name);
// True when a name may stand in a batch file: none of & | < > ^ % " (which the
// command shell would read as commands, redirections or variables).
bool IsBatchSafeName(const QString &name);
// The line of DLL/Reg.bat that registers a library: the registration tool, two
// blanks and the name in double quotes.
QString RegLine(const QString &name);
// The name as it may be shown: a control or format character is written as
// "<U+202E>", so the name cannot pass for another.
QString DisplayName(const QString &name);

// One file of an update list.
struct ListedFile
{
    QString name;       // the section's name
    QString datetime;   // "datetime"
    QString updatePath; // "UpdatePath", as written
    QString sha256;     // "sha256", optional
};
// The largest update list accepted.
inline constexpr qint64 MaxListBytes = qint64(4) * 1024 * 1024;
// Reads an update list from its bytes, once: UTF-8 (or, failing that, the old
// Chinese code page GB18030), ini text with one section per file; keys compare
// without regard to letter case and the first of a repeated key counts. A list
// that is not text, or that holds text but no section, is refused with the
// reason in *why; an empty list gives no files.
bool ParseUpdateList(const QByteArray &bytes, QList<ListedFile> *files, QString *why);

// How a listed file is installed, by its name (blanks trimmed, any letter case).
enum class InstallKind {
    SelfUpdate,        // the updater itself: stays in update/
    SelfUpdatePackage, // the updater as a package: unpacked into update/
    Report,            // ".frf": Report/
    Script,            // ".sql": Data/
    Library,           // ".dll": DLL/, with a registration line
    Package,           // ".cab": unpacked into the program folder
    Plain              // anything else: the program folder
};
InstallKind KindOf(const QString &name);
// The name a listed file is downloaded to in update/. The programs (the updater,
// the main program, the self-update program) always take their own names, in
// whatever letter case the list writes them: the self-update program and the
// updater's replacement of itself look for those, and a second "qxpd" never
// stands beside "QXPD".
QString DownloadName(const QString &name);
// Where installing a listed name puts its file: the folder of the program folder
// ("" for the program folder itself, "Report", "Data", "DLL") and the file's name
// there. For the updater itself, plain or packed: its own file in the program
// folder, which the self-update replaces later.
struct InstallPlace
{
    QString folder;
    QString name;
};
InstallPlace PlaceOf(const QString &name);
// The file in the program folder that installing the name replaces; empty for the
// updater itself, which the self-update program replaces later.
QString InstallTarget(const QString &name);

// True for the programs of the program folder: the main program, the updater and
// the self-update program (any letter case). They are installed executable.
bool IsProgramName(const QString &name);
// The execute bits a program gets.
inline constexpr QFileDevice::Permissions ExecutePermissions =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace UpdateFunc
