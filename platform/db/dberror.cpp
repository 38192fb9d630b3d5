/*
 * Turns SQLite result codes and messages into the text users see, and says why a database file
 * cannot be opened. reword keeps constraint failures as statement errors, worded from the part of
 * the engine message after its first colon, and passes failures of the database itself to
 * DbUnavailable::wording. DbUnavailable stores the reason, file, engine message and reason text;
 * its with… and asReading variants copy all of these through the private constructor and replace
 * only the text or one field. unopenable checks the path with QFileInfo and, on Unix, with lstat
 * and open.
 */
#include "db/dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcDatabase, "qxpd.db")

namespace {
// The column a CHECK expression is about: its first identifier that is not a function
// name or keyword.
QString checkedColumn(const QString &expr)
{
    // Group 2 matches a "(" after the name, which marks a function call. For "length(code) <= 8",
    // "length" is skipped and "code" is returned.
    static const QRegularExpression ident(QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*)(\s*\()?)"));
    static const QStringList keywords{QStringLiteral("IS"), QStringLiteral("NOT"), QStringLiteral("NULL"),
                                      QStringLiteral("OR"), QStringLiteral("AND"), QStringLiteral("GLOB"),
                                      QStringLiteral("LIKE"), QStringLiteral("IN"), QStringLiteral("BETWEEN")};
    auto it = ident.globalMatch(expr);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!m.captured(2).isEmpty())
            continue; // a function
        // Keywords are compared upper-cased, so a lower-case "is not null" is skipped as well.
        if (keywords.contains(m.captured(1).toUpper()))
            continue;
        return m.captured(1);
    }
    // Empty when every identifier is a function or a keyword; the caller then shows the whole text
    // after the colon.
    return {};
}

QString afterColon(const QString &msg)
{
    // For "NOT NULL constraint failed: t.col" the result is "t.col". A message with no colon gives
    // an empty string.
    const qsizetype i = msg.indexOf(QLatin1Char(':'));
    return i < 0 ? QString() : msg.mid(i + 1).trimmed();
}
} // namespace

namespace DbError {

QString reword(int code, const QString &msg)
{
    // Only the full extended codes pick a constraint wording. A bare SQLITE_CONSTRAINT falls to
    // default, and reasonOf refuses it, so it is returned unchanged.
    switch (code) {
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("字段 %1 的值不能为 NULL").arg(afterColon(msg));
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("违反唯一约束, 出现重复键: %1").arg(afterColon(msg));
    case SQLITE_CONSTRAINT_CHECK: {
        const QString col = checkedColumn(afterColon(msg));
        return QStringLiteral("字段 %1 的值超出长度或格式不符").arg(col.isEmpty() ? afterColon(msg) : col);
    }
    default: {
        DbUnavailable::Reason reason;
        // Database failures get the same wording as DbUnavailable, but without a file name.
        if (DbUnavailable::reasonOf(code, reason))
            return DbUnavailable::wording(reason, QString(), msg, code);
        return msg;
    }
    }
}

} // namespace DbError

// ---------------------------------------------------------------- DbUnavailable

DbUnavailable::DbUnavailable(Reason reason, const QString &file, const QString &engineMessage, int extendedCode)
    : AppError(wording(reason, file, engineMessage, extendedCode)), m_reason(reason), m_file(file),
      m_engineMessage(engineMessage), m_reasonText(message())
{
}

// Every field except the text is copied, including m_whileReading.
DbUnavailable::DbUnavailable(const DbUnavailable &from, const QString &text)
    : AppError(text), m_reason(from.m_reason), m_file(from.m_file), m_engineMessage(from.m_engineMessage),
      m_whileReading(from.m_whileReading), m_reasonText(from.m_reasonText)
{
}

QString DbUnavailable::reasonText() const { return m_reasonText; }

DbUnavailable DbUnavailable::withNotDone(const QString &what) const
{
    // The line is built on m_reasonText rather than message(), so calling it again replaces the
    // earlier not-done line instead of adding another.
    return DbUnavailable(*this, m_reasonText + QLatin1Char('\n') + what);
}

DbUnavailable DbUnavailable::withText(const QString &text) const { return DbUnavailable(*this, text); }

DbUnavailable DbUnavailable::withReason(const QString &reasonText) const
{
    DbUnavailable copy(*this, reasonText);
    // Setting the reason text too lets a later withNotDone add its line under the caller's reason.
    copy.m_reasonText = reasonText;
    return copy;
}

DbUnavailable DbUnavailable::asReading(bool reading) const
{
    DbUnavailable copy(*this, message());
    copy.m_whileReading = reading;
    return copy;
}

bool DbUnavailable::reasonOf(int code, Reason &reason)
{
    // Masking to the low byte maps each extended code by its primary code, so SQLITE_IOERR_WRITE
    // gives DiskError.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: reason = Reason::Busy; return true;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: reason = Reason::Damaged; return true;
    case SQLITE_FULL: reason = Reason::Full; return true;
    case SQLITE_READONLY: reason = Reason::ReadOnly; return true;
    case SQLITE_CANTOPEN: reason = Reason::CannotOpen; return true;
    case SQLITE_IOERR: reason = Reason::DiskError; return true;
    default: return false;
    }
}

QString DbUnavailable::wording(Reason reason, const QString &file, const QString &msg, int code)
{
    // The name is padded with a space on both sides, so with no file the sentence simply closes
    // up. CannotOpen puts in a single space instead.
    const QString named = file.isEmpty() ? QString() : QLatin1Char(' ') + QDir::toNativeSeparators(file) + QLatin1Char(' ');
    switch (reason) {
    case Reason::Busy:
        return QStringLiteral("数据库正被其他程序使用，请稍后再试 (%1)").arg(msg);
    case Reason::Damaged: {
        // A NOTADB code, or with code 0 the engine's message, tells "no database" from "damaged".
        const QString what = (code & 0xff) == SQLITE_NOTADB || msg.contains(QLatin1String("not a database"))
                                 ? QStringLiteral("数据库文件%1不是有效的数据库，可能已经损坏 (%2)。")
                                 : QStringLiteral("数据库文件%1已经损坏 (%2)。");
        return what.arg(named, msg)
               + QStringLiteral("为免损坏扩大，程序重新启动之前不再写入这个文件。请管理员用最近的备份还原数据库。");
    }
    case Reason::Full:
        return QStringLiteral("磁盘空间不足 (%1)").arg(msg);
    case Reason::ReadOnly:
        return QStringLiteral("数据库文件%1是只读的 (%2)，不能写入。请管理员检查这个文件和它所在文件夹的写入权限。")
            .arg(named, msg);
    case Reason::CannotOpen:
        return QStringLiteral("无法打开数据库文件%1(%2)。请管理员检查这个文件和它所在文件夹是否存在、能否写入。")
            .arg(named.isEmpty() ? QStringLiteral(" ") : named, msg);
    case Reason::DiskError:
        return QStringLiteral("磁盘读写错误 (%1)").arg(msg);
    }
    // Reached only for a value outside the enum.
    return msg;
}

QString DbError::unopenable(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString elsewhere = QStringLiteral("请管理员把数据库文件放回原处，或在设置（QXPD.ini 的 DBConnection）中改用另一个数据库文件。");
    const QFileInfo fi(path);
    // exists() follows the link, so a link whose target is gone is a link that does not exist.
    if (fi.isSymLink() && !fi.exists())
        return QStringLiteral("无法打开数据库：%1 是一个符号链接，它指向的 %2 不存在。").arg(shown, QDir::toNativeSeparators(fi.symLinkTarget()))
               + elsewhere;
    if (!fi.exists()) {
#ifdef Q_OS_UNIX
        // Not missing: a folder on its way that this account may not enter.
        struct stat st;
        // A missing-looking path can be a folder on the way that denies entry; lstat then fails
        // with EACCES rather than ENOENT.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == EACCES)
            return QStringLiteral("无法打开数据库：本账户没有进入数据库文件 %1 所在文件夹的权限。"
                                  "请管理员给本账户读写这个文件和它所在文件夹的权限。")
                .arg(shown);
#endif
        return QStringLiteral("无法打开数据库: 文件 \"%1\" 不存在").arg(path);
    }
    if (fi.isDir())
        return QStringLiteral("无法打开数据库：%1 是一个文件夹，不是数据库文件。").arg(shown) + elsewhere;
    if (!fi.isFile())
        return QStringLiteral("无法打开数据库：%1 不是普通文件（是管道或设备），不能作为数据库使用。").arg(shown) + elsewhere;
#ifdef Q_OS_UNIX
    // Opened for reading to find out (a regular file: opening it never waits).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno == EACCES || errno == EPERM) {
        // Any other open failure is left for the engine to report, and the result stays empty.
        return QStringLiteral("无法打开数据库：本账户没有读取数据库文件 %1 的权限（这个文件属于另一个账户，或只许它的主人读写）。"
                              "请管理员给本账户读写这个文件的权限。")
            .arg(shown);
    }
#endif
    return {};
}
