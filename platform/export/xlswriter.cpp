// libgsf pulls in glib, whose headers use names Qt defines as macros: include it first.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "export/xlswriter.h"

#include <QCoreApplication>

#include "system/apperror.h"
#include "system/safefile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Record types used here.
enum : quint16 {
    // Record type identifiers written into each record header by record(); each record body below
    // follows the layout of its type.
    rtBOF = 0x0809,
    rtEOF = 0x000A,
    rtINTERFACEHDR = 0x00E1,
    rtMMS = 0x00C1,
    rtINTERFACEEND = 0x00E2,
    rtWRITEACCESS = 0x005C,
    rtCODEPAGE = 0x0042,
    rtDSF = 0x0161,
    rtTABID = 0x013D,
    rtFNGROUPCOUNT = 0x009C,
    rtWINDOWPROTECT = 0x0019,
    rtPROTECT = 0x0012,
    rtPASSWORD = 0x0013,
    rtPROT4REV = 0x01AF,
    rtPROT4REVPASS = 0x01BC,
    rtWINDOW1 = 0x003D,
    rtBACKUP = 0x0040,
    rtHIDEOBJ = 0x008D,
    rtDATEMODE = 0x0022,
    rtPRECISION = 0x000E,
    rtREFRESHALL = 0x01B7,
    rtBOOKBOOL = 0x00DA,
    rtFONT = 0x0031,
    rtFORMAT = 0x041E,
    rtXF = 0x00E0,
    rtSTYLE = 0x0293,
    rtUSESELFS = 0x0160,
    rtBOUNDSHEET = 0x0085,
    rtSST = 0x00FC,
    rtCONTINUE = 0x003C,
    rtEXTSST = 0x00FF,
    rtDEFCOLWIDTH = 0x0055,
    rtCOLINFO = 0x007D,
    rtDIMENSIONS = 0x0200,
    rtLABELSST = 0x00FD,
    rtNUMBER = 0x0203,
    rtBOOLERR = 0x0205,
    rtWINDOW2 = 0x023E,
};

// The largest record body record() accepts; the shared string table is split into CONTINUE records
// to stay under it.
constexpr int MaxRecordData = 8224;

// Cell formats (XF indexes): 15 style XFs come first, then the cell XFs.
constexpr quint16 XfGeneral = 15;
// Cell XF indexes used by the cell records. They must match the order in which workbookStream
// writes the XF records: 15 style XFs, then general, date, date-time and header.
constexpr quint16 XfDate = 16;
constexpr quint16 XfDateTime = 17;
constexpr quint16 XfHeader = 18;
// Custom number format indexes: the FORMAT records define them, and XFs 16 and 17 point to them.
constexpr quint16 FmtDate = 164;
constexpr quint16 FmtDateTime = 165;

// Appends little-endian fields to a record body.
class Buf
{
public:
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    // Copies the double's IEEE bits and writes them little-endian, byte by byte.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
    }
    // Writes UTF-16 code units, so a character outside the BMP takes two units and counts as 2 in
    // s.size().
    void utf16(const QString &s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
    // XLUnicodeString with a 16-bit length, always stored as UTF-16.
    void unicodeString(const QString &s)
    {
        u16(quint16(s.size()));
        u8(0x01);
        utf16(s);
    }
    // ShortXLUnicodeString: 8-bit length.
    void shortUnicodeString(const QString &s)
    {
        u8(quint8(s.size()));
        u8(0x01);
        utf16(s);
    }
};

// Each record is a 4-byte header (the type, then the body length, both 16-bit little-endian)
// followed by the body.
void record(QByteArray &stream, quint16 type, const QByteArray &body)
{
    Q_ASSERT(body.size() <= MaxRecordData);
    char h[4];
    qToLittleEndian(type, h);
    qToLittleEndian(quint16(body.size()), h + 2);
    stream.append(h, 4);
    stream.append(body);
}

void record(QByteArray &stream, quint16 type, const Buf &b) { record(stream, type, b.data); }

void record16(QByteArray &stream, quint16 type, quint16 value)
{
    Buf b;
    b.u16(value);
    record(stream, type, b);
}

// kind is 0x0005 for the workbook globals and 0x0010 for the worksheet, as the calls below use it;
// the other fields are fixed.
Buf bof(quint16 kind)
{
    Buf b;
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0x00000000);
    b.u32(0x00000006);
    return b;
}

Buf font(bool bold)
{
    Buf b;
    b.u16(240);           // height in twips: 12 points
    b.u16(bold ? 0x0001 : 0); // attributes (old bold flag, kept in step with the weight)
    b.u16(0x7FFF);        // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);             // no super/subscript
    b.u8(0);              // no underline
    b.u8(0);              // family
    b.u8(134);            // GB2312 character set
    b.u8(0);
    b.shortUnicodeString(QStringLiteral("宋体"));
    return b;
}

// style selects the flag word for a style XF or a cell XF; usedAttributes is written as given.
Buf xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 usedAttributes)
{
    Buf b;
    b.u16(fontIndex);
    b.u16(formatIndex);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent
    b.u8(0x20);                     // general alignment, bottom
    b.u8(0);                        // no rotation
    b.u8(0);                        // no indent
    b.u8(usedAttributes);
    b.u32(0);                       // no borders
    b.u32(0);
    b.u16(0x20C0);                  // default pattern colours
    return b;
}

// Excel's date serial (1900 system, with its phantom 29 February 1900).
double dateSerial(const QDate &d)
{
    // Days since 1899-12-30: 2008-03-05 gives 39512, the serial of that day in the 1900 system.
    return double(QDate(1899, 12, 30).daysTo(d));
}

// Only these numeric types become NUMBER cells; any other type, Char included, is written as text
// through toString().
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Replaces each forbidden or control character with _, keeps at most 31 UTF-16 units, and falls
// back to Sheet1 when nothing but blanks remains: "a/b:c" gives "a_b_c".
QString sanitizedSheetName(QString name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    name = name.left(31);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Sheet1");
    return name;
}

// The shared string table split into SST/CONTINUE records, with the positions
// the EXTSST index needs.
struct StringTable
{
    QList<QByteArray> bodies;
    struct Mark
    {
        int body;
        int offset;
    };
    QList<Mark> marks; // one per bucket: where its first string starts
    // Strings per EXTSST bucket, set by build().
    int bucketSize = 8;

    // total is the count of text cells, duplicates included; strings holds each distinct text
    // once. bucketSize grows so that there are at most 128 buckets: 2000 strings give
    // (2000+127)/128 = 16 per bucket and 125 marks.
    void build(const QStringList &strings, quint32 total)
    {
        bucketSize = std::max(8, int((strings.size() + 127) / 128));
        Buf cur;
        // The first body starts with the two counts (8 bytes), so it is never empty, even when
        // there are no strings.
        cur.u32(total);
        cur.u32(quint32(strings.size()));
        auto flush = [&] {
            bodies << cur.data;
            cur.data.clear();
        };
        for (int i = 0; i < strings.size(); ++i) {
            const QString &s = strings.at(i);
            // The string's header (length and flags) is never split; it needs
            // room for itself and the first character.
            const int need = s.isEmpty() ? 3 : 5;
            if (cur.data.size() + need > MaxRecordData)
                flush();
            // The mark is taken after any flush, so it points at where the bucket's first string
            // header actually lands.
            if (i % bucketSize == 0)
                marks << Mark{int(bodies.size()), int(cur.data.size())};
            cur.u16(quint16(s.size()));
            cur.u8(0x01);
            for (int k = 0; k < s.size(); ++k) {
                // A string may be split between characters but never inside one UTF-16 unit; the
                // new CONTINUE body starts with the flag byte again.
                if (cur.data.size() + 2 > MaxRecordData) {
                    flush();
                    cur.u8(0x01); // continued characters repeat the flags
                }
                cur.u16(s.at(k).unicode());
            }
        }
        // cur always holds data at this point, so the last body is never empty.
        flush();
    }
};

// gsf_init runs once per process, on the first save().
std::once_flag g_gsfInit;

} // namespace

XlsWriter::XlsWriter(const QString &sheetName)
    : m_sheetName(sanitizedSheetName(sheetName))
{
}

// Out-of-range positions raise AppError before anything is stored. Setting a cell again replaces
// its value and clears its header mark.
void XlsWriter::setCell(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw AppError(QStringLiteral("Excel 文件最多 %1 行、%2 列，数据超出范围。").arg(MaxRows).arg(MaxColumns));
    m_cells[{row, column}] = Cell{value, false};
}

void XlsWriter::setHeaderCell(int row, int column, const QString &text)
{
    // The header mark only affects the XF chosen for text cells.
    setCell(row, column, text);
    m_cells[{row, column}].header = true;
}

void XlsWriter::setColumnWidth(int column, int pixels)
{
    // Invalid columns and non-positive widths are silently ignored; the latest width set for a
    // column wins.
    if (column >= 0 && column < MaxColumns && pixels > 0)
        m_widths[column] = pixels;
}

// Builds the workbook stream in two passes. The text cells first fill the shared string table;
// then the globals and the worksheet are written, and the globals' sheet record is patched with
// the offset where the worksheet starts.
QByteArray XlsWriter::workbookStream() const
{
    // Collect the shared strings in first-use order.
    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 stringTotal = 0;
    // Texts longer than MaxTextLength are cut both here and at lookup, so the index key always
    // matches.
    auto textOf = [](const QVariant &v) {
        QString s = v.toString();
        if (s.size() > MaxTextLength)
            s.truncate(MaxTextLength);
        return s;
    };
    enum Kind { Empty, Text, Number, Date, DateTime, Bool };
    // Null and invalid values, and invalid dates, give Empty and no cell record; a NaN or infinite
    // number is written as its text.
    auto kindOf = [](const QVariant &v) -> Kind {
        if (!v.isValid() || v.isNull())
            return Empty;
        const int t = v.typeId();
        if (t == QMetaType::Bool)
            return Bool;
        if (isNumberType(t))
            return std::isfinite(v.toDouble()) ? Number : Text;
        if (t == QMetaType::QDate)
            return v.toDate().isValid() ? Date : Empty;
        if (t == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? DateTime : Empty;
        return Text;
    };
    // Only Text cells go into the table, in map order. Each text cell adds to stringTotal, but a
    // repeated text is stored only once.
    for (const auto &[pos, cell] : m_cells) {
        if (kindOf(cell.value) != Text)
            continue;
        const QString s = textOf(cell.value);
        ++stringTotal;
        if (!stringIndex.contains(s)) {
            stringIndex.insert(s, quint32(strings.size()));
            strings << s;
        }
    }

    // ---- workbook globals
    QByteArray g;
    record(g, rtBOF, bof(0x0005));
    record16(g, rtINTERFACEHDR, 0x04B0);
    record16(g, rtMMS, 0);
    record(g, rtINTERFACEEND, QByteArray());
    {
        Buf b;
        // The writing program's name, at most 109 characters of Latin-1.
        const QByteArray user = QCoreApplication::applicationName().toLatin1().left(109);
        b.u16(quint16(user.size()));
        b.u8(0);
        b.data.append(user);
        // The body is padded with spaces to a fixed 112 bytes.
        while (b.data.size() < 112)
            b.u8(' ');
        record(g, rtWRITEACCESS, b);
    }
    record16(g, rtCODEPAGE, 0x04B0);
    record16(g, rtDSF, 0);
    record16(g, rtTABID, 1);
    record16(g, rtFNGROUPCOUNT, 0x000E);
    record16(g, rtWINDOWPROTECT, 0);
    record16(g, rtPROTECT, 0);
    record16(g, rtPASSWORD, 0);
    record16(g, rtPROT4REV, 0);
    record16(g, rtPROT4REVPASS, 0);
    {
        Buf b;
        b.u16(0x01E0);
        b.u16(0x005A);
        b.u16(0x3FCF);
        b.u16(0x2A4E);
        b.u16(0x0038);
        b.u16(0);
        b.u16(0);
        b.u16(1);
        b.u16(0x0258);
        record(g, rtWINDOW1, b);
    }
    record16(g, rtBACKUP, 0);
    record16(g, rtHIDEOBJ, 0);
    record16(g, rtDATEMODE, 0);
    record16(g, rtPRECISION, 1);
    record16(g, rtREFRESHALL, 0);
    record16(g, rtBOOKBOOL, 0);
    // Fonts 0 to 3 and 5 (Excel skips index 4); font 1 is bold.
    record(g, rtFONT, font(false));
    record(g, rtFONT, font(true));
    record(g, rtFONT, font(false));
    record(g, rtFONT, font(false));
    record(g, rtFONT, font(false));
    {
        Buf b;
        b.u16(FmtDate);
        b.unicodeString(QStringLiteral("yyyy-mm-dd"));
        record(g, rtFORMAT, b);
        Buf c;
        c.u16(FmtDateTime);
        c.unicodeString(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        record(g, rtFORMAT, c);
    }
    // There are exactly 15 style XFs, so the cell XFs that follow get indexes 15 to 18, the values
    // of XfGeneral to XfHeader.
    for (int i = 0; i < 15; ++i)
        record(g, rtXF, xf(0, 0, true, i == 0 ? 0x00 : 0xF4));
    record(g, rtXF, xf(0, 0, false, 0x00));                 // 15: general
    record(g, rtXF, xf(0, FmtDate, false, 0x04));           // 16: date
    record(g, rtXF, xf(0, FmtDateTime, false, 0x04));       // 17: date and time
    record(g, rtXF, xf(1, 0, false, 0x08));                 // 18: header, bold
    {
        Buf b;
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        record(g, rtSTYLE, b);
    }
    record16(g, rtUSESELFS, 1);
    int sheetPosAt = 0;
    {
        Buf b;
        b.u32(0); // patched below
        b.u8(0);
        b.u8(0);
        b.shortUnicodeString(m_sheetName);
        // The BOUNDSHEET body begins right after its 4-byte header, so its first u32, the
        // worksheet offset, sits at g.size() + 4; it is filled in once the globals are complete.
        sheetPosAt = int(g.size()) + 4;
        record(g, rtBOUNDSHEET, b);
    }
    {
        StringTable sst;
        sst.build(strings, stringTotal);
        // Absolute stream offset of each SST or CONTINUE record, which EXTSST needs.
        QList<qsizetype> bodyStart;
        for (int i = 0; i < sst.bodies.size(); ++i) {
            bodyStart << g.size();
            record(g, i == 0 ? rtSST : rtCONTINUE, sst.bodies.at(i));
        }
        Buf e;
        e.u16(quint16(sst.bucketSize));
        for (const auto &m : sst.marks) {
            // For each bucket: its first string's stream offset (record start + 4-byte header +
            // offset in the body), then its offset from the record start, then 0.
            e.u32(quint32(bodyStart.at(m.body) + 4 + m.offset));
            e.u16(quint16(4 + m.offset));
            e.u16(0);
        }
        record(g, rtEXTSST, e);
    }
    record(g, rtEOF, QByteArray());

    // ---- the worksheet
    QByteArray s;
    record(s, rtBOF, bof(0x0010));
    record16(s, rtDEFCOLWIDTH, 8);
    for (const auto &[col, px] : m_widths) {
        Buf b;
        b.u16(quint16(col));
        b.u16(quint16(col));
        // Character units of 1/256, about 7 pixels a character, plus the margin.
        const int width = std::clamp((px * 256 + 128) / 7 + 180, 256, 255 * 256);
        b.u16(quint16(width));
        b.u16(XfGeneral);
        b.u16(0);
        b.u16(0);
        record(s, rtCOLINFO, b);
    }
    {
        // Row and column maxima are one past the last used. The lowest and highest rows are read
        // from the first and last map entries, which relies on the map ordering by row first. An
        // empty sheet writes all zeros.
        int rMin = 0, rMax = 0, cMin = 0, cMax = 0;
        if (!m_cells.empty()) {
            rMin = m_cells.begin()->first.first;
            rMax = m_cells.rbegin()->first.first + 1;
            cMin = MaxColumns;
            for (const auto &[pos, cell] : m_cells) {
                cMin = std::min(cMin, pos.second);
                cMax = std::max(cMax, pos.second + 1);
            }
        }
        Buf b;
        b.u32(quint32(rMin));
        b.u32(quint32(rMax));
        b.u16(quint16(cMin));
        b.u16(quint16(cMax));
        b.u16(0);
        record(s, rtDIMENSIONS, b);
    }
    for (const auto &[pos, cell] : m_cells) {
        const Kind kind = kindOf(cell.value);
        if (kind == Empty)
            continue;
        Buf b;
        b.u16(quint16(pos.first));
        b.u16(quint16(pos.second));
        switch (kind) {
        case Text:
            b.u16(cell.header ? XfHeader : XfGeneral);
            // Looked up with the same truncated text as in the first pass, so the index is always
            // present.
            b.u32(stringIndex.value(textOf(cell.value)));
            record(s, rtLABELSST, b);
            break;
        case Number:
            b.u16(XfGeneral);
            b.f64(cell.value.toDouble());
            record(s, rtNUMBER, b);
            break;
        case Date:
            b.u16(XfDate);
            b.f64(dateSerial(cell.value.toDate()));
            record(s, rtNUMBER, b);
            break;
        case DateTime: {
            const QDateTime dt = cell.value.toDateTime();
            b.u16(XfDateTime);
            // The time of day adds a fraction of a day: 12:00 adds 0.5, so noon on 2008-03-05 is
            // 39512.5.
            b.f64(dateSerial(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0);
            record(s, rtNUMBER, b);
            break;
        }
        case Bool:
            b.u16(XfGeneral);
            b.u8(cell.value.toBool() ? 1 : 0);
            b.u8(0);
            record(s, rtBOOLERR, b);
            break;
        case Empty:
            break;
        }
    }
    {
        Buf b;
        b.u16(0x06B6);
        b.u16(0);
        b.u16(0);
        b.u32(0x00000040);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        record(s, rtWINDOW2, b);
    }
    record(s, rtEOF, QByteArray());

    // The worksheet starts right after the globals, so g.size() is its offset in the joined
    // stream.
    qToLittleEndian(quint32(g.size()), g.data() + sheetPosAt);
    QByteArray stream = g + s;
    // Streams under 4096 bytes would go to the compound file's mini stream,
    // which some readers of workbooks do not accept: pad after the last record.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

void XlsWriter::save(const QString &fileName) const
{
    // The whole workbook stream is built in memory before the compound file is made.
    const QByteArray stream = workbookStream();
    std::call_once(g_gsfInit, [] { gsf_init(); });

    auto fail = [&](const QString &why) {
        return AppError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(fileName), why));
    };
    // The compound file is made in memory, then written like every other file
    // of the program: checked, and over the old one only when complete.
    GsfOutput *out = gsf_output_memory_new();
    // The compound file writes into the memory output out; its one child stream is named Workbook.
    GsfOutfile *ole = gsf_outfile_msole_new(out);
    GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8 *>(stream.constData()));
    // Every object is closed and released even when an earlier step failed; ok ends false if any
    // step failed.
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    // Closing the compound file may already have closed out; it is closed here only if it is still
    // open.
    ok = (gsf_output_is_closed(out) || gsf_output_close(out)) && ok;
    QByteArray bytes;
    // The bytes are copied out before out is released, since that memory belongs to out.
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(out))),
                           qsizetype(gsf_output_size(out)));
    g_object_unref(out);
    if (!ok)
        throw fail(QStringLiteral("工作簿无法生成"));
    SafeFile::write(fileName, bytes, QString(), SafeFile::PrivateMode);
}
