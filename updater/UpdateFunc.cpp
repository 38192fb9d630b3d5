/*
 * Names and places of the updater's files: program names with the .exe suffix on Windows, the
 * settings file and its defaults, the opening of work folders, local file times, the parsing of
 * the server's update list and of its date texts, and the checks that a listed name is one plain
 * file name. The list is INI-like text: each [name] section is one file, with datetime, updatepath
 * and sha256 keys. KindOf decides the kind of a listed name, and DownloadName, PlaceOf and
 * InstallTarget all follow from it, so changing the order of its tests changes all three.
 */
#include "updater/UpdateFunc.h"

#include "settings/inifile.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/safedir.h"
#include "system/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace UpdateFunc {

namespace {

QString programName(const QString &base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

bool hasSuffix(const QString &name, QLatin1String suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }

// Characters a name may not hold: controls, and the invisible or
// direction-changing format characters that make a name look like another.
bool isHiddenChar(QChar c)
{
    // Each QChar is tested on its own, so both halves of a surrogate pair are refused, and with
    // them every character outside the Basic Multilingual Plane, emoji included.
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format: // U+202E, U+200B, U+2066..U+2069, U+FEFF, ...
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString MainProgramName() { return programName(QStringLiteral("QXPD")); }
// The updater's name follows the application name, so that name also decides which listed file
// counts as a self-update.
QString UpdaterProgramName() { return programName(QCoreApplication::applicationName()); }
QString SelfUpdateProgramName() { return programName(QStringLiteral("UpdateSelf")); }

namespace {

// A program's name as the program folder spells it, for a name that differs
// from it only in letter case; any other name as it is.
QString programCase(const QString &name)
{
    // On Windows, for example, "qxpd.EXE" becomes "QXPD.exe".
    for (const QString &program : {MainProgramName(), UpdaterProgramName(), SelfUpdateProgramName()})
        if (name.compare(program, Qt::CaseInsensitive) == 0)
            return program;
    return name;
}

} // namespace


QString IniPath() { return AppDirs::programDir() + QCoreApplication::applicationName() + QStringLiteral(".ini"); }

QString ReadSetting(const QString &section, const QString &key, const QString &def)
{
    const IniFile ini(IniPath());
    // The key sys_id is read from QXPD/htm whatever section is asked for; this is the same entry
    // WriteDefaultSettings fills with the list name.
    if (key.compare(QLatin1String("sys_id"), Qt::CaseInsensitive) == 0)
        return ini.readString(QStringLiteral("QXPD"), QStringLiteral("htm"), def);
    return ini.readString(section, key, def);
}

void WriteDefaultSettings()
{
    const IniFile ini(IniPath());
    ini.writeString(QStringLiteral("update"), DefaultServerName, DefaultServerUrl);
    ini.writeString(QStringLiteral("QXPD"), QStringLiteral("htm"), ListName);
    ini.writeString(QStringLiteral("QXPD"), QStringLiteral("no_update"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("QXPD"), QStringLiteral("exe"), MainProgramName());
}

SafeDir OpenProgramFolder() { return SafeDir::open(AppDirs::programDir(), SafeDir::Links::Follow); }

// A folder or a link already present is accepted as it is. When the name is missing, a makeFolder
// that fails still counts if a folder is found there afterwards. A regular file or other entry,
// and any AppError along the way, end in the same failure message.
void EnsureFolder(const SafeDir &programFolder, const QString &name)
{
    bool made = false;
    try {
        const SafeDir::Kind kind = programFolder.entry(name).kind;
        if (kind == SafeDir::Kind::Folder || kind == SafeDir::Kind::Link)
            return;
        if (kind == SafeDir::Kind::Missing)
            made = programFolder.makeFolder(name) || programFolder.entry(name).kind == SafeDir::Kind::Folder;
    } catch (const AppError &) {
        made = false;
    }
    if (!made)
        throw AppError(QStringLiteral("创建目录[") + programFolder.filePath(name) + QStringLiteral("]失败！ "));
}

SafeDir OpenWorkFolder(const SafeDir &programFolder, const QString &name)
{
    // An empty name stands for the program folder itself. Unlike EnsureFolder, a link is refused
    // here.
    if (name.isEmpty())
        return programFolder;
    QString why;
    switch (programFolder.entry(name).kind) {
    case SafeDir::Kind::Missing: EnsureFolder(programFolder, name); break;
    case SafeDir::Kind::Folder: break;
    case SafeDir::Kind::Link: why = QStringLiteral("这是一个符号链接"); break;
    case SafeDir::Kind::Regular:
    case SafeDir::Kind::Other: why = QStringLiteral("这不是一个文件夹"); break;
    }
    if (!why.isEmpty())
        throw AppError(QStringLiteral("无法打开文件夹 %1：%2").arg(QDir::toNativeSeparators(programFolder.filePath(name)), why));
    return programFolder.folder(name);
}

void RemoveStaleTemporaryFiles(const SafeDir &folder)
{
    // Only regular files and links with temporary names are removed; a folder with such a name is
    // left in place.
    for (const QString &name : folder.entryNames()) {
        if (!SafeFile::isTemporaryName(name))
            continue;
        const SafeDir::Kind kind = folder.entry(name).kind;
        if (kind == SafeDir::Kind::Regular || kind == SafeDir::Kind::Link)
            folder.remove(name);
    }
}

bool GetLocalFileTime(const SafeDir &programFolder, const QString &name, QDateTime *time)
{
    try {
        // A .dll name is looked up as written in the DLL subfolder, and any other name in the
        // program folder, respelled by programCase. Anything that is not a regular file gives
        // false, and *time is left unchanged.
        const SafeDir::Entry e = hasSuffix(name, QLatin1String(".dll")) ? programFolder.folder(QStringLiteral("DLL")).entry(name)
                                                                         : programFolder.entry(programCase(name));
        if (e.kind != SafeDir::Kind::Regular)
            return false;
        *time = e.modified;
        return true;
    } catch (const AppError &) {
        return false; // no DLL folder, or one that is no folder of its own
    }
}

// " \sub\dir " becomes "sub/dir/"; an empty or all-blank path stays empty, with no slash added.
QString CleanUpdatePath(const QString &updatePath)
{
    QString p = updatePath.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

namespace {

// Blanks a locale writes in its formats (no-break and narrow no-break spaces) as
// plain blanks, so a list typed by hand is read as well.
QString plainBlanks(QString s)
{
    s.replace(QChar(0x202F), QLatin1Char(' '));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    // simplified also collapses runs of blanks, so the text and the locale formats compare blank
    // for blank.
    return s.simplified();
}

// A format whose year is "yy" and not "yyyy".
bool hasTwoDigitYear(const QString &format)
{
    // "dd.MM.yy" gives true; any format that holds "yyy" gives false.
    const qsizetype at = format.indexOf(QLatin1String("yy"));
    return at >= 0 && !format.contains(QLatin1String("yyy"));
}

// Parses with a format. A two-digit year (read by Qt as 19xx) is moved into the
// window 1950-2049; a four-digit year is read as written.
QDateTime parseWith(const QLocale &locale, const QString &text, const QString &format)
{
    // A two-digit year of 30 that Qt reads as 1930 is moved to 2030, while 75 stays 1975.
    QDateTime dt = locale.toDateTime(text, format);
    if (!hasTwoDigitYear(format))
        return dt;
    if (dt.isValid()) {
        const int year = dt.date().year();
        if (year >= 1900 && year < 1950) {
            const QDate moved(year + 100, dt.date().month(), dt.date().day());
            return moved.isValid() ? QDateTime(moved, dt.time()) : QDateTime();
        }
        return dt;
    }
    // This second attempt reads a text that uses a four-digit year even though the locale's format
    // has two digits.
    QString wide = format;
    wide.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    dt = locale.toDateTime(text, wide);
    if (dt.isValid())
        return dt;
    // A day the 19xx reading makes impossible (29 February 2000): each two-digit
    // number is tried as the year, written out in full.
    static const QRegularExpression twoDigits(QStringLiteral("(?<!\\d)\\d{2}(?!\\d)"));
    // For "29.02.00" in dd.MM.yy, 29 becomes 2029 and 02 becomes 2002, and neither parses; 00
    // becomes 2000, giving "29.02.2000", which parses. The check on the year ensures that the
    // replaced number was the year and not the day or the month.
    for (auto it = twoDigits.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int yy = m.captured().toInt();
        const int year = yy < 50 ? 2000 + yy : 1900 + yy;
        QString full = text;
        full.replace(m.capturedStart(), 2, QString::number(year));
        dt = locale.toDateTime(full, wide);
        if (dt.isValid() && dt.date().year() == year)
            return dt;
    }
    return {};
}

} // namespace

QDateTime ParseListDateTime(const QString &text, const QLocale &locale)
{
    const QString t = plainBlanks(text);
    if (t.isEmpty())
        return {};
    // A year written first in four digits is no short format of any locale.
    static const QRegularExpression yearFirst(QStringLiteral("^\\d{4}[-/.]"));
    // A text starting with a four-digit year skips the locale formats unless the locale's own
    // short date also begins with yyyy. This keeps a text in the fixed forms below from being
    // misread by a day-first locale.
    const bool isoLike = yearFirst.match(t).hasMatch();
    const QString date = plainBlanks(locale.dateFormat(QLocale::ShortFormat));
    const QString time = plainBlanks(locale.timeFormat(QLocale::ShortFormat));
    // The short date and time; with seconds; the date alone.
    QString withSeconds = time;
    // A time format without seconds, such as "H:mm", gets them added as "H:mm:ss".
    if (!time.contains(QLatin1Char('s')))
        withSeconds.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    for (const QString &format : {date + QLatin1Char(' ') + time, date + QLatin1Char(' ') + withSeconds,
                                  date + QStringLiteral(" H:mm:ss"), date + QStringLiteral(" H:mm"), date}) {
        if (isoLike && !date.startsWith(QLatin1String("yyyy")))
            break;
        const QDateTime dt = parseWith(locale, t, format);
        if (dt.isValid())
            return dt;
    }
    static const char *const forms[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
                                        "yyyy.M.d H:m:s", "yyyy.M.d H:m", "yyyy-M-d",       "yyyy/M/d"};
    for (const char *f : forms) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // An ISO text with an offset or a Z is turned into local time, so it compares like the other
    // forms.
    if (dt.isValid())
        return dt.toLocalTime();
    return {};
}

bool IsNewer(const QDateTime &listed, const QDateTime &local)
{
    // Whole seconds are compared, so a listed time that is later only by milliseconds does not
    // count as newer.
    return listed.toSecsSinceEpoch() > local.toSecsSinceEpoch();
}

QString FormatByteCount(qint64 n)
{
    // Zero gives an empty text; 1234567 gives "1,234,567" and -1234 gives "-1,234".
    if (n == 0)
        return QString();
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

bool IsWindowsDeviceName(const QString &name)
{
    // The device is named by the part before the first dot, blanks after it aside:
    // "NUL", "nul.txt" and "Com1 .dll" all open the device.
    QString stem = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (devices.contains(stem))
        return true;
    // The superscript digits ¹, ² and ³ after COM or LPT are also device names.
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar n = stem.at(3);
        return (n >= QLatin1Char('0') && n <= QLatin1Char('9')) || n == QChar(0x00B9) || n == QChar(0x00B2)
               || n == QChar(0x00B3);
    }
    return false;
}

bool IsPlainFileName(const QString &name)
{
    // A name with leading or trailing blanks, or with a leading dot, is refused before any other
    // test.
    if (name.isEmpty() || name != name.trimmed() || name.startsWith(QLatin1Char('.')))
        return false;
    // Windows drops a trailing dot ("UpdateQXPD.ini." is "UpdateQXPD.ini") and
    // opens a device for a device's name.
    if (name.endsWith(QLatin1Char('.')) || IsWindowsDeviceName(name))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (isHiddenChar(c))
            return false;
    return true;
}

bool FitsFileSystem(const QString &name)
{
    // "." + name + ".bak" + "." + a suffix of at most ten characters.
    return QFile::encodeName(name).size() + 1 + 4 + 1 + 10 <= 255;
}

// A hidden character is shown as its code point: U+202E, for example, appears as "<U+202E>".
QString DisplayName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (isHiddenChar(c))
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

bool ParseUpdateList(const QByteArray &bytes, QList<ListedFile> *files, QString *why)
{
    // files is cleared first, so after a false result it may hold only part of the list or
    // nothing.
    files->clear();
    if (bytes.size() > MaxListBytes) {
        *why = QStringLiteral("升级列表超过 %1 字节的上限").arg(MaxListBytes);
        return false;
    }
    bool decoded = false;
    const QString text = IniFile::decode(bytes, &decoded);
    if (!decoded) {
        *why = QStringLiteral("升级列表不是文本");
        return false;
    }
    // A control character makes a list no text, except in a section's name: such
    // a name is refused on its own, as every name that is no plain file name is.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        const bool name = t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
        for (const QChar c : line) {
            // A replacement character fails the list anywhere, a section line included; other
            // control characters except tab and CR fail it only outside section lines.
            if (c == QChar::ReplacementCharacter
                || (!name && ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r')) || c.unicode() == 0x7f))) {
                *why = QStringLiteral("升级列表不是文本");
                return false;
            }
        }
    }
    ListedFile *current = nullptr;
    QStringList seenKeys;
    bool anyText = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        anyText = true;
        // Comment lines count as text, so a list that holds only comments fails below, while an
        // empty or all-blank list succeeds with no files.
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Repeated sections are both kept. The pointer taken to the last element is reassigned
            // right after each append, so it never points into storage the list has moved.
            files->append(ListedFile{line.mid(1, line.size() - 2).trimmed(), {}, {}, {}});
            current = &files->last();
            seenKeys.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before the first section and lines without "=" are ignored.
        if (!current || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (seenKeys.contains(key))
            continue; // the first of a repeated key counts
        // Key names are lowercased. Unknown keys and empty values still count as seen, so a later
        // line with the same key is ignored.
        seenKeys << key;
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("datetime"))
            current->datetime = value;
        else if (key == QLatin1String("updatepath"))
            current->updatePath = value;
        else if (key == QLatin1String("sha256"))
            current->sha256 = value;
    }
    if (anyText && files->isEmpty()) {
        *why = QStringLiteral("升级列表中没有任何文件段");
        return false;
    }
    return true;
}

InstallKind KindOf(const QString &name)
{
    const QString n = name.trimmed();
    const QString self = UpdaterProgramName();
    // The updater's own name is tested before any suffix, and "<updater>.cab" before the general
    // .cab, so these two never become Plain or Package.
    if (n.compare(self, Qt::CaseInsensitive) == 0)
        return InstallKind::SelfUpdate;
    if (n.compare(self + QStringLiteral(".cab"), Qt::CaseInsensitive) == 0)
        return InstallKind::SelfUpdatePackage;
    if (hasSuffix(n, QLatin1String(".frf")))
        return InstallKind::Report;
    if (hasSuffix(n, QLatin1String(".sql")))
        return InstallKind::Script;
    if (hasSuffix(n, QLatin1String(".dll")))
        return InstallKind::Library;
    if (hasSuffix(n, QLatin1String(".cab")))
        return InstallKind::Package;
    return InstallKind::Plain;
}

QString DownloadName(const QString &name)
{
    // Plain names are respelled to match a program's case, a self-update takes the updater's exact
    // name, and every other kind stays as listed.
    return KindOf(name) == InstallKind::Plain ? programCase(name) : KindOf(name) == InstallKind::SelfUpdate ? UpdaterProgramName() : name;
}

InstallPlace PlaceOf(const QString &name)
{
    const QString n = name.trimmed();
    switch (KindOf(n)) {
    case InstallKind::SelfUpdate:
    case InstallKind::SelfUpdatePackage: return {QString(), UpdaterProgramName()};
    case InstallKind::Report: return {QStringLiteral("Report"), n};
    case InstallKind::Script: return {QStringLiteral("Data"), n};
    case InstallKind::Library: return {QStringLiteral("DLL"), n};
    // The four characters of ".cab" are stripped: "QXPD.exe.cab" installs as QXPD.exe in the
    // program folder.
    case InstallKind::Package: return {QString(), programCase(n.left(n.size() - 4))};
    case InstallKind::Plain: break;
    }
    return {QString(), programCase(n)};
}

QString InstallTarget(const QString &name)
{
    const InstallKind kind = KindOf(name);
    // The self-update kinds give an empty target, although PlaceOf names the updater for them.
    if (kind == InstallKind::SelfUpdate || kind == InstallKind::SelfUpdatePackage)
        return QString();
    const InstallPlace place = PlaceOf(name);
    return AppDirs::programDir() + (place.folder.isEmpty() ? QString() : place.folder + QLatin1Char('/')) + place.name;
}

bool IsBatchSafeName(const QString &name)
{
    // A name containing any of these characters is refused.
    static const QString special = QStringLiteral("&|<>^%\"");
    for (const QChar c : name)
        if (special.contains(c))
            return false;
    return true;
}

QString RegLine(const QString &name)
{
    // The name is trimmed and set in double quotes after two blanks.
    return QStringLiteral("tregsvr.exe  \"") + name.trimmed() + QLatin1Char('"');
}

bool IsProgramName(const QString &name)
{
    const QString n = name.trimmed();
    for (const QString &program : {MainProgramName(), UpdaterProgramName(), SelfUpdateProgramName()})
        if (n.compare(program, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace UpdateFunc
