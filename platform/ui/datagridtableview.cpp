#include "ui/datagridtableview.h"

#include "dataset/datasetmodel.h"
#include "ui/grideditors.h"

#include <QAbstractItemDelegate>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

// The widths of a font's characters, each asked once. A text's width by its
// characters is the sum of their widths: never less than the text's width as laid
// out, which kerning and ligatures only narrow. A text with a character that is laid
// out with its neighbours in other ways (other scripts, marks, surrogate pairs) or
// on lines of its own (line breaks, tabs and other control characters) has none:
// of() gives -1.
class CharWidths
{
public:
    explicit CharWidths(const QFont &font) : m_metrics(font) {}
    qreal of(const QString &text)
    {
        qreal w = 0;
        for (const QChar c : text) {
            float &known = slot(c.unicode());
            if (known == Unknown)
                known = laidOutAlone(c) ? float(m_metrics.horizontalAdvance(c)) : Joined;
            if (known == Joined)
                return -1;
            w += known;
        }
        return w;
    }
    // The same of a text given as UTF-8 (-1 also for bytes that are no UTF-8, and
    // for characters beyond the basic plane, which are laid out as pairs).
    qreal ofUtf8(const char *bytes, qsizetype size)
    {
        qreal w = 0;
        const auto *p = reinterpret_cast<const uchar *>(bytes);
        const uchar *end = p + size;
        while (p < end) {
            char16_t u = *p;
            if (u < 0x80) {
                ++p;
            } else if ((u & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                u = char16_t((u & 0x1F) << 6 | (p[1] & 0x3F));
                if (u < 0x80)
                    return -1;
                p += 2;
            } else if ((u & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                u = char16_t((u & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
                if (u < 0x800 || QChar::isSurrogate(u))
                    return -1;
                p += 3;
            } else {
                return -1;
            }
            float &known = slot(u);
            if (known == Unknown)
                known = laidOutAlone(QChar(u)) ? float(m_metrics.horizontalAdvance(QChar(u))) : Joined;
            if (known == Joined)
                return -1;
            w += known;
        }
        return w;
    }

private:
    static constexpr float Unknown = -1;
    static constexpr float Joined = -2;
    static bool laidOutAlone(QChar c)
    {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSurrogate() || c.isMark()
            || c.unicode() == QChar::LineSeparator || c.unicode() == QChar::ParagraphSeparator)
            return false;
        switch (c.script()) {
        case QChar::Script_Common: case QChar::Script_Latin: case QChar::Script_Greek:
        case QChar::Script_Cyrillic: case QChar::Script_Han: case QChar::Script_Hiragana:
        case QChar::Script_Katakana: case QChar::Script_Hangul: case QChar::Script_Bopomofo:
            return true;
        default:
            return false;
        }
    }
    float &slot(char16_t u)
    {
        std::unique_ptr<float[]> &page = m_pages[u >> 8];
        if (!page) {
            page.reset(new float[256]);
            std::fill_n(page.get(), 256, Unknown);
        }
        return page[u & 0xff];
    }
    QFontMetricsF m_metrics;
    std::array<std::unique_ptr<float[]>, 256> m_pages; // by the high byte of a character
};

} // namespace

void DataGridTableView::fitColumnsToContents(int sample)
{
    QAbstractItemModel *m = model();
    QHeaderView *h = horizontalHeader();
    QHeaderView *v = verticalHeader();
    if (!m)
        return;
    ensurePolished();
    // The rows measured, those Qt's own fit measures: the rows in sight, then one
    // above them after every odd number measured (while there are rows above),
    // else one below.
    const int rowCount = m->rowCount();
    QList<int> rows;
    rows.reserve(std::min(rowCount, sample));
    auto take = [&](int visual) {
        const int logical = v->logicalIndex(visual);
        if (!v->isSectionHidden(logical))
            rows << logical;
    };
    int above = std::max(0, v->visualIndexAt(0));
    int bottom = v->visualIndexAt(viewport()->height());
    if (!isVisible() || bottom < 0)
        bottom = rowCount - 1;
    int below = above;
    for (; below <= bottom && rows.size() < sample; ++below)
        take(below);
    --below; // the last row taken below
    while (rows.size() < sample && (above > 0 || below < rowCount - 1)) {
        if ((rows.size() % 2 && above > 0) || below == rowCount - 1)
            take(--above);
        else
            take(++below);
    }

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    CharWidths widths(option.font);
    const QFontMetricsF metrics(option.font);
    auto *delegate = dynamic_cast<DataGridDelegate *>(itemDelegate());

    // The texts of the columns measured on their text, each by the widths of its
    // characters: a plain column of text, of numbers or dates. The values of a
    // field without a get-text hook are read where the dataset keeps them, row by
    // row: a stored text is measured there, a text its rows share once; the text
    // of another value (a number, a date) is asked of the model once for each
    // value. Every other text is asked of the model.
    struct Column
    {
        int column;
        int field = -1;                 // read where the dataset keeps it; -1: asked of the model
        bool text = false;              // the field is a text, shown as stored
        QList<QPair<qreal, int>> texts; // width by the characters, row
        QList<int> joined;              // rows whose texts have no width by their characters
        const void *pool = nullptr;     // the shared texts last met, and their widths by number
        std::vector<float> shared;
        QHash<QPair<int, quint64>, float> values; // widths of the other values' texts
        void add(qreal w, int row)
        {
            if (w < 0)
                joined << row;
            else
                texts.append({w, row});
        }
    };
    auto askModel = [&](int row, int c) {
        return widths.of(m->data(m->index(row, c), Qt::DisplayRole).toString());
    };
    const auto *stored = qobject_cast<const DataSetModel *>(m);
    const ClientDataSet *ds = stored ? stored->dataSet() : nullptr;
    std::vector<Column> columns;
    int fieldsRead = 0; // the row's fields read: up to the last one wanted
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QAbstractItemDelegate *d = itemDelegateForColumn(c) ? itemDelegateForColumn(c) : itemDelegate();
        Column col;
        col.column = c;
        if (d == delegate && delegate->column(c).kind == GridColumnEditor::Text) {
            const Field *f = ds ? stored->fieldForColumn(c) : nullptr;
            if (f && !f->hasOnGetText()) {
                col.field = f->index();
                col.text = f->dataType() == FieldType::String;
                fieldsRead = std::max(fieldsRead, col.field + 1);
            }
        } else {
            col.field = -2; // measured by its delegate
        }
        columns.push_back(std::move(col));
    }
    if (fieldsRead > 0) {
        QVarLengthArray<RowCell, 64> cells(fieldsRead);
        for (const int row : std::as_const(rows)) {
            const bool read = ds->storedCellsAt(stored->dataSetRow(row), cells.data(), fieldsRead);
            for (Column &col : columns) {
                if (col.field < 0)
                    continue;
                const RowCell &cell = cells[col.field];
                if (!read) {
                    col.add(askModel(row, col.column), row);
                } else if (!col.text) {
                    // A number or a date: its text is the same for the same value.
                    quint64 bits = quint64(cell.i);
                    if (cell.type == RowCell::Double)
                        std::memcpy(&bits, &cell.d, sizeof bits);
                    else if (cell.type != RowCell::Int && cell.type != RowCell::Bool && cell.type != RowCell::Date
                             && cell.type != RowCell::DateTime && cell.type != RowCell::Null) {
                        col.add(askModel(row, col.column), row);
                        continue;
                    }
                    const QPair<int, quint64> key(cell.type, bits);
                    auto known = col.values.constFind(key);
                    if (known == col.values.cend())
                        known = col.values.insert(key, float(askModel(row, col.column)));
                    col.add(*known, row);
                } else if (cell.type != RowCell::Null && cell.type != RowCell::Utf8 && cell.type != RowCell::Shared) {
                    col.add(askModel(row, col.column), row);
                } else if (cell.type == RowCell::Utf8) {
                    col.add(widths.ofUtf8(cell.bytes, cell.size), row);
                } else if (cell.type == RowCell::Shared) {
                    if (cell.pool != col.pool) {
                        col.pool = cell.pool;
                        col.shared.clear();
                    }
                    if (cell.number >= col.shared.size())
                        col.shared.resize(cell.number + 1, -2);
                    float &w = col.shared[cell.number];
                    if (w == -2)
                        w = float(widths.of(*cell.text));
                    col.add(w, row);
                } else {
                    col.add(0, row); // Null: empty
                }
            }
        }
    }

    for (Column &col : columns) {
        const int c = col.column;
        QAbstractItemDelegate *d = itemDelegateForColumn(c) ? itemDelegateForColumn(c) : itemDelegate();
        int content = 0;
        if (col.field == -2) {
            for (const int row : std::as_const(rows))
                content = std::max(content, d->sizeHint(option, m->index(row, c)).width());
        } else if (col.field == -1) {
            for (const int row : std::as_const(rows))
                col.add(askModel(row, c), row);
        }
        // The widest text as laid out: texts taken widest by their characters
        // first, until none left can be wider than the widest found (after a
        // dozen laid out, none wider by a pixel: kerning narrows every text of a
        // column of codes alike).
        auto narrower = [](const QPair<qreal, int> &a, const QPair<qreal, int> &b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        };
        QList<QPair<qreal, int>> &texts = col.texts;
        std::make_heap(texts.begin(), texts.end(), narrower);
        QSet<QString> seen;
        qreal widest = -1;
        int widestRow = -1;
        for (auto end = texts.end(); end != texts.begin(); --end) {
            std::pop_heap(texts.begin(), end, narrower);
            const QPair<qreal, int> &t = *(end - 1);
            if (widestRow >= 0 && (t.first <= widest + 0.05 || (seen.size() >= 12 && t.first <= widest + 1)))
                break;
            const QString text = m->data(m->index(t.second, c), Qt::DisplayRole).toString();
            if (seen.contains(text))
                continue;
            seen.insert(text);
            const qreal w = metrics.horizontalAdvance(text);
            if (w > widest) {
                widest = w;
                widestRow = t.second;
            }
        }
        if (widestRow >= 0)
            content = std::max(content, d->sizeHint(option, m->index(widestRow, c)).width());
        for (const int row : std::as_const(col.joined)) {
            const QModelIndex index = m->index(row, c);
            const QString text = m->data(index, Qt::DisplayRole).toString();
            if (seen.contains(text))
                continue;
            seen.insert(text);
            content = std::max(content, d->sizeHint(option, index).width());
        }
        if (showGrid())
            content += 1;
        const int header = h->isHidden() ? 0 : h->sectionSizeHint(c);
        h->resizeSection(c, qBound(h->minimumSectionSize(), std::max(content, header), h->maximumSectionSize()));
    }
}
