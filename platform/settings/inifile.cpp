#include "settings/inifile.h"

#include "system/apperror.h"
#include "system/safedir.h"
#include "system/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The file's bytes; none when there is no file. A settings file is a regular
// file of its folder, never reached through a link and never waited on (a
// named pipe or a device is refused), and no larger than a settings file gets.
QByteArray readBytes(const QString &path)
{
    const QFileInfo info(path);
    QString why;
    const SafeDir folder = SafeDir::tryOpen(info.absolutePath(), SafeDir::Links::Follow, &why);
    if (!folder.isValid())
        return {};
    auto refuse = [&](const QString &reason) {
        throw AppError(QStringLiteral("设置文件 %1 不能使用：%2").arg(QDir::toNativeSeparators(path), reason));
    };
    try {
        const SafeDir::Entry e = folder.entry(info.fileName());
        switch (e.kind) {
        case SafeDir::Kind::Missing: return {};
        case SafeDir::Kind::Link: refuse(QStringLiteral("它是一个符号链接"));
        case SafeDir::Kind::Folder: refuse(QStringLiteral("它是一个文件夹"));
        case SafeDir::Kind::Other: refuse(QStringLiteral("它不是一个普通文件"));
        case SafeDir::Kind::Regular: break;
        }
        if (e.size > IniFile::MaxFileSize)
            refuse(QStringLiteral("文件过大（超过 %1）").arg(SafeDir::sizeText(IniFile::MaxFileSize)));
        return folder.readFile(info.fileName(), IniFile::MaxFileSize);
    } catch (const AppError &e) {
        if (e.message().startsWith(QStringLiteral("设置文件 ")))
            throw;
        refuse(e.message());
    }
    return {};
}

QStringList readLines(const QString &path)
{
    // A file that is not UTF-8 was written by the old program in the Chinese
    // code page (GBK); it is read as such and written as UTF-8 from then on.
    QString text = IniFile::decode(readBytes(path));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A settings file made read-only is left as it is, as a copy by hand would
// leave it (the system would let the administrator replace it all the same).
void refuseReadOnly(const QString &path)
{
    const QFileInfo info(path);
    QString why;
    const SafeDir folder = SafeDir::tryOpen(info.absolutePath(), SafeDir::Links::Follow, &why);
    if (!folder.isValid())
        return; // the write says why
    SafeDir::Entry e;
    try {
        e = folder.entry(info.fileName());
    } catch (const AppError &) {
        return;
    }
    if (e.kind == SafeDir::Kind::Regular && !(e.mode & 0200))
        throw AppError(QStringLiteral("无法写入文件 %1：文件是只读的，不能覆盖").arg(QDir::toNativeSeparators(path)));
}

void writeLines(const QString &path, const QStringList &lines)
{
    refuseReadOnly(path);
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    SafeFile::write(path, out);
}

// Section name of a "[name]" line, or a null string for other lines.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool isComment(const QString &t) { return t.startsWith(';') || t.startsWith('#'); }

// Key of a "key=value" line (trimmed), or a null string.
QString keyOf(const QString &line, QString *value = nullptr)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith('['))
        return QString();
    const int eq = line.indexOf('=');
    if (eq < 0)
        return QString();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return line.left(eq).trimmed();
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index range [begin, end) of the body of a section, begin being the header line.
bool findSection(const QStringList &lines, const QString &section, int *begin, int *end)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull() && same(s, section)) {
            int j = i + 1;
            while (j < lines.size() && sectionOf(lines[j]).isNull())
                ++j;
            *begin = i;
            *end = j;
            return true;
        }
    }
    return false;
}

} // namespace

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const QStringList lines = readLines(m_path);
    int b, e;
    if (!findSection(lines, section, &b, &e))
        return def;
    for (int i = b + 1; i < e; ++i) {
        QString v;
        const QString k = keyOf(lines[i], &v);
        if (!k.isNull() && same(k, key))
            return v;
    }
    return def;
}

namespace {

// A value is one line: a line break in it would add keys or sections of its own.
void checkOneLine(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw AppError(QStringLiteral("设置 [%1] %2 的值不能包含换行符").arg(section, key));
}

// Sets the key in the lines: replaced in place, appended to its section, or in a
// new section at the end.
void setValue(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + '=' + value;
    int b, e;
    if (!findSection(lines, section, &b, &e)) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << '[' + section + ']' << entry;
        return;
    }
    for (int i = b + 1; i < e; ++i) {
        const QString k = keyOf(lines[i]);
        if (!k.isNull() && same(k, key)) {
            lines[i] = k + '=' + value;
            return;
        }
    }
    // Append after the section's last non-blank line.
    int at = e;
    while (at > b + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, entry);
}

} // namespace

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    checkOneLine(section, key, value);
    QStringList lines = readLines(m_path);
    setValue(lines, section, key, value);
    writeLines(m_path, lines);
}

void IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values) const
{
    for (const auto &[key, value] : values)
        checkOneLine(section, key, value);
    const QStringList before = readLines(m_path);
    QStringList lines = before;
    for (const auto &[key, value] : values)
        setValue(lines, section, key, value);
    // Values the file holds already: nothing to write, nothing to wait for.
    if (lines == before)
        return;
    writeLines(m_path, lines);
}

bool IniFile::sectionExists(const QString &section) const
{
    int b, e;
    return findSection(readLines(m_path), section, &b, &e);
}

QStringList IniFile::sectionNames() const
{
    QStringList out;
    for (const QString &l : readLines(m_path)) {
        const QString s = sectionOf(l);
        if (!s.isNull())
            out << s;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    const QStringList lines = readLines(m_path);
    QStringList out;
    int b, e;
    if (!findSection(lines, section, &b, &e))
        return out;
    for (int i = b + 1; i < e; ++i) {
        const QString k = keyOf(lines[i]);
        if (!k.isNull())
            out << k;
    }
    return out;
}

void IniFile::deleteKey(const QString &section, const QString &key) const
{
    QStringList lines = readLines(m_path);
    int b, e;
    if (!findSection(lines, section, &b, &e))
        return;
    for (int i = b + 1; i < e; ++i) {
        const QString k = keyOf(lines[i]);
        if (!k.isNull() && same(k, key)) {
            lines.removeAt(i);
            writeLines(m_path, lines);
            return;
        }
    }
}

void IniFile::eraseSection(const QString &section) const
{
    QStringList lines = readLines(m_path);
    int b, e;
    if (!findSection(lines, section, &b, &e))
        return;
    lines.erase(lines.begin() + b, lines.begin() + e);
    writeLines(m_path, lines);
}

QString IniFile::decode(QByteArray bytes, bool *ok)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (ok)
        *ok = true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
    if (!gbk.isValid()) {
        if (ok)
            *ok = false;
        return QString::fromLocal8Bit(bytes);
    }
    text = gbk.decode(bytes);
    if (ok && gbk.hasError())
        *ok = false;
    return text;
}
