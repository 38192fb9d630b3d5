/*
 * Reads, checks and writes the JSON report template files and opens the picture files they name.
 * load reaches the file through confinedFolder, reads a regular file of at most MaxFileSize bytes
 * and passes the bytes to fromJson. fromJson checks the header, reads the page and each item
 * through readItem and its Reader, and then runs validate. save runs validate, then passes
 * toJson's text to SafeFile::write; writeItem leaves out several members that equal the defaults
 * readItem falls back to. Every fault ends in an AppError whose message names the file, and
 * fileName, set by load, is the base from which folder, picturePath, picture and openFolder
 * resolve files.
 */
#include "report/reporttemplate.h"

#include "system/apperror.h"
#include "system/picturedata.h"
#include "report/reportformat.h"
#include "system/appdirs.h"
#include "system/safedir.h"
#include "system/safefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// Written by toJson and required exactly by fromJson; a file with any other "format" is refused.
const QString kFormatName = QStringLiteral("qxpd-report");
// The newest version read; fromJson refuses any higher whole number, and toJson always writes this
// one.
constexpr int kVersion = 1;

// Every format fault goes through here, so its message starts with the template prefix that load
// uses to tell its own errors from the errors it wraps.
[[noreturn]] void fail(const QString &origin, const QString &why)
{
    throw AppError(QStringLiteral("报表模板文件 %1 有误：%2").arg(QDir::toNativeSeparators(origin), why));
}

// The file names of the kinds, the inverse of the parse in readItem; a value outside the enum
// gives an empty string.
QString kindText(ReportItem::Kind k)
{
    switch (k) {
    case ReportItem::Text: return QStringLiteral("text");
    case ReportItem::Digits: return QStringLiteral("digits");
    case ReportItem::Picture: return QStringLiteral("picture");
    case ReportItem::Line: return QStringLiteral("line");
    case ReportItem::Box: return QStringLiteral("box");
    }
    return {};
}

// Reads the members of one item, with the name for error messages.
struct Reader
{
    // Held by reference, so the object must outlive the Reader; the font Reader in readItem refers
    // to the local fo, which lives until that case ends.
    const QJsonObject &o;
    QString origin;
    // Names the thing being read in messages; readItem replaces it with the item's name once that
    // is known.
    QString where;

    [[noreturn]] void bad(const QString &key, const QString &what) const
    {
        fail(origin, QStringLiteral("%1 的 \"%2\" %3").arg(where, key, what));
    }
    // A missing key gives def unless required; a present key must be a finite JSON number, so "10"
    // written as a string is refused, not converted.
    double number(const QString &key, double def, bool required = false) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required)
                bad(key, QStringLiteral("缺失"));
            return def;
        }
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            bad(key, QStringLiteral("不是数字"));
        return v.toDouble();
    }
    QString string(const QString &key, const QString &def = QString()) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return def;
        if (!v.isString())
            bad(key, QStringLiteral("不是文字"));
        return v.toString();
    }
    bool boolean(const QString &key, bool def) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return def;
        if (!v.isBool())
            bad(key, QStringLiteral("应为 true 或 false"));
        return v.toBool();
    }
    // A missing key reads as black; anything else must be '#' and exactly six hex digits, so
    // "#fff" or "red" is refused.
    QColor color(const QString &key) const
    {
        const QString s = string(key, QStringLiteral("#000000"));
        static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!re.match(s).hasMatch())
            bad(key, QStringLiteral("应为 #rrggbb 形式的颜色"));
        return QColor(s);
    }
    // A missing key gives def; otherwise the value must equal one option's name exactly, case
    // included. A non-string value reads as an empty string, matches nothing and is refused.
    template<typename E>
    E choice(const QString &key, E def, std::initializer_list<std::pair<const char *, E>> options) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return def;
        for (const auto &[name, value] : options)
            if (v.toString() == QLatin1String(name))
                return value;
        bad(key, QStringLiteral("的值 \"%1\" 无效").arg(v.toVariant().toString()));
    }
};

// index is 0-based and messages count from 1. The name is read first so that every later message
// names the item; members a kind does not use are not read and keep their ReportItem defaults.
ReportItem readItem(const QJsonObject &o, const QString &origin, int index)
{
    ReportItem it;
    Reader r{o, origin, QStringLiteral("第 %1 个项目").arg(index + 1)};
    it.name = r.string(QStringLiteral("name"));
    if (it.name.trimmed().isEmpty())
        fail(origin, QStringLiteral("第 %1 个项目没有名称").arg(index + 1));
    r.where = QStringLiteral("项目 %1").arg(it.name);
    const QString kind = r.string(QStringLiteral("kind"));
    // Any other kind is refused here, including a missing one, which reads as an empty string.
    if (kind == QLatin1String("text")) it.kind = ReportItem::Text;
    else if (kind == QLatin1String("digits")) it.kind = ReportItem::Digits;
    else if (kind == QLatin1String("picture")) it.kind = ReportItem::Picture;
    else if (kind == QLatin1String("line")) it.kind = ReportItem::Line;
    else if (kind == QLatin1String("box")) it.kind = ReportItem::Box;
    else r.bad(QStringLiteral("kind"), QStringLiteral("的值 \"%1\" 无效").arg(kind));

    // All four are required; their ranges are left to validate.
    it.rect = QRectF(r.number(QStringLiteral("x"), 0, true), r.number(QStringLiteral("y"), 0, true),
                     r.number(QStringLiteral("w"), 0, true), r.number(QStringLiteral("h"), 0, true));
    it.visible = r.boolean(QStringLiteral("visible"), true);

    switch (it.kind) {
    case ReportItem::Text:
    case ReportItem::Digits: {
        // Without a font object the ReportFont defaults stay. An object overrides only the family
        // and size it holds, while bold, italic and underline fall back to false.
        const QJsonValue fv = o.value(QStringLiteral("font"));
        if (!fv.isUndefined()) {
            if (!fv.isObject())
                r.bad(QStringLiteral("font"), QStringLiteral("应为对象"));
            const QJsonObject fo = fv.toObject();
            Reader fr{fo, origin, r.where + QStringLiteral(" 的字体")};
            it.font.family = fr.string(QStringLiteral("family"), it.font.family);
            it.font.size = fr.number(QStringLiteral("size"), it.font.size);
            it.font.bold = fr.boolean(QStringLiteral("bold"), false);
            it.font.italic = fr.boolean(QStringLiteral("italic"), false);
            it.font.underline = fr.boolean(QStringLiteral("underline"), false);
        }
        it.color = r.color(QStringLiteral("color"));
        it.align = r.choice(QStringLiteral("align"), ReportItem::Left,
                            {{"left", ReportItem::Left}, {"center", ReportItem::Center}, {"right", ReportItem::Right}});
        it.valign = r.choice(QStringLiteral("valign"), ReportItem::Middle,
                             {{"top", ReportItem::Top}, {"middle", ReportItem::Middle}, {"bottom", ReportItem::Bottom}});
        it.spacing = r.number(QStringLiteral("spacing"), 0);
        if (it.kind == ReportItem::Text) {
            it.text = r.string(QStringLiteral("text"));
            it.format = r.string(QStringLiteral("format"));
            it.wrap = r.boolean(QStringLiteral("wrap"), false);
        } else {
            it.field = r.string(QStringLiteral("field"));
            // int() drops the fraction, so 12.7 becomes 12 before validate's 1..20 check.
            it.cells = int(r.number(QStringLiteral("cells"), 0, true));
            it.pitch = r.number(QStringLiteral("pitch"), 0, true);
            it.currency = r.string(QStringLiteral("currency"));
        }
        break;
    }
    case ReportItem::Picture:
        it.file = r.string(QStringLiteral("file"));
        it.keepAspect = r.boolean(QStringLiteral("keepAspect"), false);
        break;
    case ReportItem::Line:
    case ReportItem::Box:
        it.lineWidth = r.number(QStringLiteral("width"), 0.2);
        it.color = r.color(QStringLiteral("color"));
        break;
    }
    return it;
}

// Any value other than Center or Right is written as "left".
QString alignText(ReportItem::HAlign a)
{
    return a == ReportItem::Center ? QStringLiteral("center") : a == ReportItem::Right ? QStringLiteral("right")
                                                                                       : QStringLiteral("left");
}
QString valignText(ReportItem::VAlign a)
{
    return a == ReportItem::Top ? QStringLiteral("top") : a == ReportItem::Bottom ? QStringLiteral("bottom")
                                                                                  : QStringLiteral("middle");
}

// Members equal to what readItem falls back to (visible true, black, zero spacing, empty format or
// currency, false flags) are left out; name, kind, rectangle, font family and size, and both
// alignments are always written.
QJsonObject writeItem(const ReportItem &it)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), it.name);
    o.insert(QStringLiteral("kind"), kindText(it.kind));
    o.insert(QStringLiteral("x"), it.rect.x());
    o.insert(QStringLiteral("y"), it.rect.y());
    o.insert(QStringLiteral("w"), it.rect.width());
    o.insert(QStringLiteral("h"), it.rect.height());
    if (!it.visible)
        o.insert(QStringLiteral("visible"), false);
    // Named once for the two branches that may write it; HexRgb drops any alpha.
    const QString color = it.color.name(QColor::HexRgb);
    switch (it.kind) {
    case ReportItem::Text:
    case ReportItem::Digits: {
        QJsonObject f;
        f.insert(QStringLiteral("family"), it.font.family);
        f.insert(QStringLiteral("size"), it.font.size);
        if (it.font.bold) f.insert(QStringLiteral("bold"), true);
        if (it.font.italic) f.insert(QStringLiteral("italic"), true);
        if (it.font.underline) f.insert(QStringLiteral("underline"), true);
        o.insert(QStringLiteral("font"), f);
        if (color != QLatin1String("#000000"))
            o.insert(QStringLiteral("color"), color);
        o.insert(QStringLiteral("align"), alignText(it.align));
        o.insert(QStringLiteral("valign"), valignText(it.valign));
        if (it.spacing != 0)
            o.insert(QStringLiteral("spacing"), it.spacing);
        if (it.kind == ReportItem::Text) {
            o.insert(QStringLiteral("text"), it.text);
            if (!it.format.isEmpty())
                o.insert(QStringLiteral("format"), it.format);
            if (it.wrap)
                o.insert(QStringLiteral("wrap"), true);
        } else {
            o.insert(QStringLiteral("field"), it.field);
            o.insert(QStringLiteral("cells"), it.cells);
            o.insert(QStringLiteral("pitch"), it.pitch);
            if (!it.currency.isEmpty())
                o.insert(QStringLiteral("currency"), it.currency);
        }
        break;
    }
    case ReportItem::Picture:
        o.insert(QStringLiteral("file"), it.file);
        if (it.keepAspect)
            o.insert(QStringLiteral("keepAspect"), true);
        break;
    case ReportItem::Line:
    case ReportItem::Box:
        o.insert(QStringLiteral("width"), it.lineWidth);
        if (color != QLatin1String("#000000"))
            o.insert(QStringLiteral("color"), color);
        break;
    }
    return o;
}

// The column references of a text: "[Name]"; "[[" and "]]" are literal brackets.
QStringList textColumns(const QString &text)
{
    // Example: "人民币[DaxieJiner]" gives {"DaxieJiner"}, "[[a]]" gives nothing, and "[ Name ]" gives
    // "Name".
    QStringList cols;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'[') {
            if (i + 1 < text.size() && text[i + 1] == u'[') {
                ++i;
                continue;
            }
            const int close = text.indexOf(u']', i + 1);
            // An unclosed "[" ends the scan, and the rest of the text yields no more references.
            if (close < 0)
                break;
            // Trimmed, so "[ ]" gives an empty name, which validate refuses.
            cols << text.mid(i + 1, close - i - 1).trimmed();
            i = close;
        } else if (text[i] == u']' && i + 1 < text.size() && text[i + 1] == u']') {
            ++i;
        }
    }
    return cols;
}

} // namespace

QString ReportItem::kindName(Kind k) { return kindText(k); }

QStringList ReportItem::columns() const
{
    // A digits item returns its field as stored, untrimmed; picture, line and box items read no
    // columns.
    if (kind == Text)
        return textColumns(text);
    if (kind == Digits)
        return {field};
    return {};
}

namespace {

// Where a file below the program folder is reached from: the program folder; any
// other file from the template's folder. relative receives the path below that root.
QString confinedRoot(const QString &absolute, const QString &templateFolder, QString *relative)
{
    // The program folder is tried first, so a file below it is walked from the program folder even
    // when it is also below the template folder.
    const QString program = AppDirs::programDir();
    if (absolute.startsWith(program) && absolute.size() > program.size()) {
        *relative = absolute.mid(program.size());
        return program;
    }
    // Example: folder "/home/u/T" becomes base "/home/u/T/", so "/home/u/T/img/a.png" gives
    // relative "img/a.png" under root "/home/u/T". The size test keeps the folder itself from
    // matching with an empty remainder.
    const QString base = templateFolder.endsWith(u'/') ? templateFolder : templateFolder + u'/';
    if (absolute.startsWith(base) && absolute.size() > base.size()) {
        *relative = absolute.mid(base.size());
        return templateFolder;
    }
    // Outside both roots, the file's own folder is the root and only the file name is relative.
    const QFileInfo info(absolute);
    *relative = info.fileName();
    return info.absolutePath();
}

// The folder holding a file, opened from its root down without following a link.
SafeDir confinedFolder(const QString &absolute, const QString &templateFolder, QString *name)
{
    QString relative;
    const QString root = confinedRoot(absolute, templateFolder, &relative);
    // The folder returned holds the file, and *name is what the caller then looks up in it, as
    // load and picture do.
    return SafeDir::openBelow(root, QString()).parentOf(relative, name);
}

} // namespace

ReportTemplate ReportTemplate::load(const QString &path)
{
    // shown is the path as given, used in messages; absolute is what is walked and stored in
    // fileName.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    auto unopened = [&](const QString &why) {
        throw AppError(QStringLiteral("报表模板文件 %1 无法打开：%2").arg(shown, why));
    };
    QByteArray bytes;
    try {
        QString name;
        // The folder passed is the file's own, so unless the file lies below the program folder,
        // the root is that folder and name is the bare file name.
        const SafeDir folder = confinedFolder(absolute, QFileInfo(absolute).absolutePath(), &name);
        const SafeDir::Entry e = folder.entry(name);
        switch (e.kind) {
        case SafeDir::Kind::Missing: throw AppError(QStringLiteral("报表模板文件 %1 不存在").arg(shown));
        // unopened throws, so none of these cases runs on into the next.
        case SafeDir::Kind::Link: unopened(QStringLiteral("这是一个符号链接"));
        case SafeDir::Kind::Folder:
        case SafeDir::Kind::Other: unopened(QStringLiteral("这不是一个普通文件"));
        case SafeDir::Kind::Regular: break;
        }
        // The size is checked before reading, and readFile is capped at the same limit.
        if (e.size > MaxFileSize)
            fail(path, QStringLiteral("文件过大"));
        bytes = folder.readFile(name, MaxFileSize);
    } catch (const AppError &e) {
        // Messages that already name the template (missing, not a regular file, too large) pass
        // through unchanged; anything else raised while opening is wrapped once as the reason the
        // file cannot be opened.
        if (e.message().startsWith(QStringLiteral("报表模板文件 ")))
            throw;
        unopened(e.message());
    }
    // fromJson leaves fileName empty; setting it here makes pictures resolve against this file's
    // folder.
    ReportTemplate t = fromJson(bytes, path);
    t.fileName = absolute;
    return t;
}

ReportTemplate ReportTemplate::fromJson(const QByteArray &json, const QString &origin)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // The position is the offset the JSON parser reports.
    if (err.error != QJsonParseError::NoError)
        fail(origin, QStringLiteral("不是有效的模板文件（%1，位置 %2）").arg(err.errorString()).arg(err.offset));
    if (!doc.isObject())
        fail(origin, QStringLiteral("不是有效的模板文件"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormatName)
        fail(origin, QStringLiteral("不是本系统的报表模板"));
    const QJsonValue ver = root.value(QStringLiteral("version"));
    // Example: 1 passes; 1.5 fails the floor test, 0 fails the lower bound, and "1" as a string
    // fails the type test. 2 passes here and is refused on the next line as too new.
    if (!ver.isDouble() || ver.toDouble() != std::floor(ver.toDouble()) || ver.toDouble() < 1)
        fail(origin, QStringLiteral("版本号无效"));
    if (ver.toDouble() > kVersion)
        fail(origin, QStringLiteral("模板版本 %1 高于本程序支持的版本 %2").arg(ver.toInt()).arg(kVersion));

    ReportTemplate t;
    const QJsonValue page = root.value(QStringLiteral("page"));
    if (!page.isObject())
        fail(origin, QStringLiteral("缺少页面大小 \"page\""));
    const QJsonObject po = page.toObject();
    Reader pr{po, origin, QStringLiteral("页面")};
    t.pageSize = QSizeF(pr.number(QStringLiteral("width"), 0, true), pr.number(QStringLiteral("height"), 0, true));

    const QJsonValue items = root.value(QStringLiteral("items"));
    // A missing "items" reads as an empty array, which gives a page with no items; any other value
    // that is not an array is refused.
    if (!items.isUndefined() && !items.isArray())
        fail(origin, QStringLiteral("\"items\" 应为数组"));
    const QJsonArray arr = items.toArray();
    for (int i = 0; i < arr.size(); ++i) {
        if (!arr[i].isObject())
            fail(origin, QStringLiteral("第 %1 个项目不是对象").arg(i + 1));
        t.items << readItem(arr[i].toObject(), origin, i);
    }
    // The ranges are checked once over the parsed whole, with the same checks save runs before
    // writing.
    t.validate(origin);
    return t;
}

void ReportTemplate::validate(const QString &origin) const
{
    // Written as a negated range, so a NaN size fails too, because every comparison with NaN is
    // false.
    if (!(pageSize.width() >= 10 && pageSize.width() <= 2000 && pageSize.height() >= 10 && pageSize.height() <= 2000))
        fail(origin, QStringLiteral("页面大小 %1 x %2 mm 无效（应在 10 到 2000 mm 之间）")
                         .arg(pageSize.width()).arg(pageSize.height()));
    QSet<QString> seen;
    seen.reserve(items.size());
    for (const ReportItem &it : items) {
        const QString where = QStringLiteral("项目 %1").arg(it.name);
        if (it.name.trimmed().isEmpty())
            fail(origin, QStringLiteral("有项目没有名称"));
        // Names are compared exactly, so "Memo1" and "memo1" may both exist.
        if (seen.contains(it.name))
            fail(origin, QStringLiteral("项目名称 %1 重复").arg(it.name));
        seen.insert(it.name);
        const QRectF &r = it.rect;
        if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || std::fabs(r.x()) > 10000 || std::fabs(r.y()) > 10000
            || std::fabs(r.width()) > 10000 || std::fabs(r.height()) > 10000)
            fail(origin, where + QStringLiteral(" 的位置或大小超出范围"));
        // A line may run up or to the left, so only lines may have a negative w or h.
        if (it.kind != ReportItem::Line && (r.width() < 0 || r.height() < 0))
            fail(origin, where + QStringLiteral(" 的宽度和高度不能为负"));
        if (it.kind == ReportItem::Text || it.kind == ReportItem::Digits) {
            if (!(it.font.size > 0 && it.font.size <= 200))
                fail(origin, where + QStringLiteral(" 的字号 %1 无效").arg(it.font.size));
            if (it.font.family.trimmed().isEmpty())
                fail(origin, where + QStringLiteral(" 没有字体名称"));
            if (!(it.spacing >= 0 && it.spacing <= 100))
                fail(origin, where + QStringLiteral(" 的字间距 %1 无效").arg(it.spacing));
        }
        switch (it.kind) {
        case ReportItem::Text: {
            // checkFormat gives an empty string for an accepted format and otherwise the reason,
            // which is added after the item's name.
            if (const QString e = ReportFormat::checkFormat(it.format); !e.isEmpty())
                fail(origin, where + QStringLiteral("：") + e);
            // Only empty references are caught here.
            for (const QString &c : it.columns())
                if (c.isEmpty())
                    fail(origin, where + QStringLiteral(" 的文字中有空的字段引用 \"[]\""));
            break;
        }
        case ReportItem::Digits:
            if (it.field.trimmed().isEmpty())
                fail(origin, where + QStringLiteral(" 没有指定金额字段"));
            // cells was already truncated to a whole number when read.
            if (it.cells < 1 || it.cells > 20)
                fail(origin, where + QStringLiteral(" 的格数 %1 无效（应为 1 到 20）").arg(it.cells));
            if (!(it.pitch > 0 && it.pitch <= 100))
                fail(origin, where + QStringLiteral(" 的格宽 %1 无效").arg(it.pitch));
            break;
        case ReportItem::Picture: {
            const QString f = QDir::fromNativeSeparators(it.file);
            if (f.trimmed().isEmpty())
                fail(origin, where + QStringLiteral(" 没有指定图片文件"));
            // Example: "C:/x.png" fails on the colon, "/x.png" on the leading slash and
            // "img/../x.png" on its ".." segment, while "img/a.png" passes.
            if (QDir::isAbsolutePath(f) || f.startsWith(u'/') || f.contains(u':')
                || f.split(u'/').contains(QStringLiteral("..")))
                fail(origin, where + QStringLiteral(" 的图片文件 %1 必须在模板所在文件夹内").arg(it.file));
            break;
        }
        case ReportItem::Line:
        case ReportItem::Box:
            if (!(it.lineWidth >= 0 && it.lineWidth <= 20))
                fail(origin, where + QStringLiteral(" 的线宽 %1 无效").arg(it.lineWidth));
            break;
        }
    }
}

QByteArray ReportTemplate::toJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormatName);
    root.insert(QStringLiteral("version"), kVersion);
    QJsonObject page;
    page.insert(QStringLiteral("width"), pageSize.width());
    page.insert(QStringLiteral("height"), pageSize.height());
    root.insert(QStringLiteral("page"), page);
    QJsonArray arr;
    for (const ReportItem &it : items)
        arr.append(writeItem(it));
    root.insert(QStringLiteral("items"), arr);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void ReportTemplate::save(const QString &path) const
{
    // Checked first, so an invalid template never reaches the disk.
    validate(path);
    const QString text = QStringLiteral("报表模板文件 %1 无法保存：%2");
    QString name;
    SafeDir folder;
    try {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // Errors from opening the folder are rewrapped with the save message; the same message
        // pattern is passed to SafeFile::write.
        folder = confinedFolder(absolute, QFileInfo(absolute).absolutePath(), &name);
    } catch (const AppError &e) {
        throw AppError(text.arg(QDir::toNativeSeparators(path), e.message()));
    }
    SafeFile::write(folder, name, toJson(), text);
}

QString ReportTemplate::folder() const
{
    // Empty for an unsaved template, which makes picturePath return the file name as written,
    // still relative.
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
}

QString ReportTemplate::picturePath(const ReportItem &item) const
{
    const QString f = QDir::fromNativeSeparators(item.file);
    return folder().isEmpty() ? f : QDir(folder()).filePath(f);
}

SafeDir ReportTemplate::openFolder() const
{
    if (fileName.isEmpty())
        throw AppError(QStringLiteral("模板尚未保存，图片文件的位置未知"));
    QString name;
    // name is discarded: the folder returned is the one holding the template file.
    return confinedFolder(fileName, folder(), &name);
}

QImage ReportTemplate::picture(const ReportItem &item, QString *why) const
{
    // cleanPath removes "." and ".." segments before the absolute test.
    const QString path = QDir::cleanPath(picturePath(item));
    QByteArray bytes;
    try {
        // Only an unsaved template reaches this, because picturePath then returns a relative name.
        if (!QDir::isAbsolutePath(path))
            throw AppError(QStringLiteral("模板尚未保存，图片文件的位置未知"));
        QString name;
        const SafeDir folder = confinedFolder(path, this->folder(), &name);
        bytes = folder.readFile(name, MaxPictureSize);
    } catch (const AppError &e) {
        // The reason alone: the caller names the file.
        const QString prefix = QStringLiteral("无法读取文件 %1：").arg(QDir::toNativeSeparators(path));
        *why = e.message().startsWith(prefix) ? e.message().mid(prefix.size()) : e.message();
        // A null image tells the caller to read *why.
        return {};
    }
    return PictureData::decode(bytes, why, true);
}

ReportItem *ReportTemplate::item(const QString &name)
{
    const int i = indexOf(name);
    // Points into items, so it stays valid only while items is not resized.
    return i < 0 ? nullptr : &items[i];
}

const ReportItem *ReportTemplate::item(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &items[i];
}

int ReportTemplate::indexOf(const QString &name) const
{
    // A linear search with an exact, case-sensitive match; the first match wins, and validate
    // keeps names unique.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return i;
    return -1;
}

QString ReportTemplate::freeName(const QString &prefix) const
{
    // Counts up from 1 with no upper limit and stops because items is finite. Example: with Memo1
    // and Memo2 taken, "Memo" gives "Memo3"; with only Memo2 taken it gives "Memo1".
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (indexOf(name) < 0)
            return name;
    }
}
