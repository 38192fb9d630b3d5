#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

// A plain ini file, read and written one value at a time: every call opens the
// file, does its work and closes it again, so nothing is cached between calls.
// Sections and keys compare without regard to letter case; the file keeps its
// order, its other lines and comments; values are taken as they stand (no
// quoting, no lists), and the file is written as UTF-8 (a file in the old
// Chinese code page, GBK, is read as such). Writes go through SafeFile: a
// failed write leaves the file as it was and raises.
//
// Only a regular file up to MaxFileSize is read, never through a link and never
// waiting on a named pipe or a device: any other file raises AppError "设置文件
// <file> 不能使用：<reason>" (for a read as for a write); a missing file reads
// as empty.
class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    const QString &path() const { return m_path; }

    // The value, or def when the file, the section or the key is missing.
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Writes the value, creating file, section or key as needed; throws AppError when
    // the file cannot be written or the value holds a line break (nothing is written).
    void writeString(const QString &section, const QString &key, const QString &value) const;
    // Writes several values of one section in a single rewrite of the file, with
    // the same result as writing them one after another in the given order; when
    // the file holds every value already, it is left untouched. When a value holds
    // a line break or the file cannot be written, nothing is written.
    void writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values) const;
    bool sectionExists(const QString &section) const;
    QStringList sectionNames() const;
    // Keys of a section in file order.
    QStringList keys(const QString &section) const;
    // Removes a key; nothing happens when it is missing.
    void deleteKey(const QString &section, const QString &key) const;
    // Removes a whole section with its keys.
    void eraseSection(const QString &section) const;

    // The text of an ini file's bytes: UTF-8 (a leading byte-order mark
    // dropped), or else the Chinese code page (GB18030, a superset of GBK).
    // ok (when given) is false when the bytes are neither.
    static QString decode(QByteArray bytes, bool *ok = nullptr);

private:
    QString m_path;
};
