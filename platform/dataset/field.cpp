// Field: one column of a dataset seen through its cursor, and the conversion of
// values to a field's type and to its text.
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"

#include "system/apperror.h"
#include "settings/formatsettings.h"

#include <cmath>

namespace fieldvalue {

// Converts a value to the in-memory type of a field. Null and Empty become Null.
QVariant convertValue(FieldType type, const QVariant &v, const QString &fieldName)
{
    // Null is checked before the type, so a Null of any type comes out as the dataset's Null.
    // Values of other types fall through to the case for the field's type.
    if (v.isNull())
        return dsNull();
    switch (type) {
    case FieldType::String:
        // Dates and date-times are turned into text through the format settings, so stored text
        // matches what the application shows. A double keeps 15 significant digits: 0.1 becomes
        // "0.1", not its binary expansion.
        if (v.typeId() == QMetaType::QDate)
            return FormatSettings::formatDate(v.toDate());
        if (v.typeId() == QMetaType::QDateTime)
            return FormatSettings::formatDateTime(v.toDateTime());
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    case FieldType::Integer: {
        // A double is rounded half away from zero by llround, so 2.5 gives 3 and -2.5 gives -3.
        // NaN and infinities are refused because llround has no defined result for them.
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(d));
            return qlonglong(std::llround(d));
        }
        // Other numbers and bools convert directly (true gives 1). Text is trimmed, and blank text
        // becomes Null. Anything toLongLong rejects throws, "12.0" and "1e3" included.
        if (isNumericType(v) || v.typeId() == QMetaType::Bool)
            return v.toLongLong();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return n;
    }
    case FieldType::Float: {
        if (isNumericType(v) || v.typeId() == QMetaType::Bool)
            return v.toDouble();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
        return d;
    }
    case FieldType::Boolean: {
        // Any non-zero number is true. Text is trimmed and lower-cased before it is matched
        // against the two word lists, so " YES " gives true. The error message quotes the text as
        // it was given, untrimmed.
        if (v.typeId() == QMetaType::Bool || isNumericType(v))
            return v.toBool();
        const QString s = v.toString().trimmed().toLower();
        if (s.isEmpty())
            return dsNull();
        if (s == u"1" || s == u"true" || s == u"t" || s == u"y" || s == u"yes")
            return true;
        if (s == u"0" || s == u"false" || s == u"f" || s == u"n" || s == u"no")
            return false;
        throw AppError(QStringLiteral("'%1' is not a valid boolean value").arg(v.toString()));
    }
    case FieldType::Date: {
        // An invalid date or date-time is stored as Null rather than kept. A date-time keeps only
        // its date part.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v : dsNull();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : dsNull();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        const QDate d = FormatSettings::parseDate(s);
        if (!d.isValid())
            throw AppError(QStringLiteral("'%1' is not a valid date").arg(s));
        return d;
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? v : dsNull();
        // A plain date becomes the start of that day in local time.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? QVariant(v.toDate().startOfDay()) : dsNull();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        const QDateTime dt = FormatSettings::parseDateTime(s);
        if (!dt.isValid())
            throw AppError(QStringLiteral("'%1' is not a valid date and time").arg(s));
        return dt;
    }
    case FieldType::Blob:
        // A text value becomes its UTF-8 bytes through QVariant's conversion.
        return v.toByteArray();
    }
    // Reached only when the type holds a value outside the enumeration; the value is then returned
    // unconverted. The field name appears in no message.
    Q_UNUSED(fieldName);
    return v;
}

// Null gives empty text for every type. A Date or DateTime field holding another kind of value
// (text, say) falls back to toString.
QString textOf(FieldType type, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (type) {
    case FieldType::Date:
        return v.typeId() == QMetaType::QDate ? FormatSettings::formatDate(v.toDate()) : v.toString();
    case FieldType::DateTime:
        return v.typeId() == QMetaType::QDateTime ? FormatSettings::formatDateTime(v.toDateTime()) : v.toString();
    case FieldType::Float:
        // Floats always show up to 15 significant digits here; no fixed number of decimals is
        // applied.
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Boolean:
        // Boolean text is the fixed English words, whatever the format settings.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    // String and Integer fields: a stored date or double is still formatted as convertValue writes
    // it into a String field.
    default:
        if (v.typeId() == QMetaType::QDate)
            return FormatSettings::formatDate(v.toDate());
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
}

} // namespace fieldvalue

using namespace fieldvalue;

// ---------------------------------------------------------------- Field

QString Field::fieldName() const { return m_ds->p->defs.at(m_index).name; }
FieldType Field::dataType() const { return m_ds->p->defs.at(m_index).type; }
int Field::size() const { return m_ds->p->defs.at(m_index).size; }

// An empty display label falls back to the field's name.
QString Field::displayLabel() const
{
    const FieldDef &d = m_ds->p->defs.at(m_index);
    return d.displayLabel.isEmpty() ? d.name : d.displayLabel;
}

// Changing the label resets the dataset's views so headers are rebuilt. While the dataset's
// controls are disabled, no signal is sent.
void Field::setDisplayLabel(const QString &label)
{
    m_ds->p->defs[m_index].displayLabel = label;
    if (!m_ds->controlsDisabled())
        emit m_ds->dataReset();
}

bool Field::isVisible() const { return m_ds->p->defs.at(m_index).visible; }

void Field::setVisible(bool v)
{
    m_ds->p->defs[m_index].visible = v;
    if (!m_ds->controlsDisabled())
        emit m_ds->dataReset();
}

bool Field::isReadOnly() const { return m_ds->p->defs.at(m_index).readOnly; }
// Unlike the label and visibility, changing the read-only flag emits nothing.
void Field::setReadOnly(bool r) { m_ds->p->defs[m_index].readOnly = r; }
bool Field::isRequired() const { return m_ds->p->defs.at(m_index).required; }
ProviderFlags Field::providerFlags() const { return m_ds->p->defs.at(m_index).providerFlags; }
void Field::setProviderFlags(ProviderFlags f) { m_ds->p->defs[m_index].providerFlags = f; }

QVariant Field::value() const { return m_ds->currentValue(m_index); }

void Field::setValue(const QVariant &v) { m_ds->setFieldValue(m_index, v); }

QVariant Field::oldValue() const
{
    const auto &p = m_ds->p;
    // The row is the test row first, then the edit buffer, then the row at the cursor. With none
    // of them (an empty dataset), the result is Null.
    StoreRow *row = p->testRow ? p->testRow : p->editRow;
    if (!row && p->recNo >= 0 && p->recNo < p->view.size())
        row = p->view.at(p->recNo);
    if (!row)
        return dsNull();
    // Modified and deleted rows answer with the value saved before the change. Inserted rows and
    // rows with a pending owner have no earlier value, so they give Null. Unchanged rows give what
    // is stored.
    if (row->status == RowStatus::Modified || row->status == RowStatus::Deleted)
        return normalised(row->original.value(m_index));
    if (row->status == RowStatus::Inserted || row->pendingOwner)
        return dsNull();
    return normalised(row->values.value(m_index));
}

bool Field::isNull() const { return value().isNull(); }
void Field::clear() { setValue(dsNull()); }
QString Field::asString() const { return textOf(dataType(), value()); }

bool Field::asStringContains(const QString &needle, Qt::CaseSensitivity cs) const
{
    // A stored text value is searched where it lies; everything else (edit
    // buffer, numbers, dates, Null) through its text.
    if (dataType() == FieldType::String) {
        const ClientDataSet::Private *d = m_ds->p.get();
        const StoreRow *row = d->testRow;
        // Only in Browse state is the cursor's stored row searched, since in edit or insert the
        // current value is in the edit buffer. When textContains gives no answer, the whole text
        // is searched instead.
        if (!row && d->state == DataSetState::Browse && d->recNo >= 0 && d->recNo < d->view.size())
            row = d->view.at(d->recNo);
        if (row)
            if (const std::optional<bool> found = row->values.textContains(m_index, needle, cs))
                return *found;
    }
    return asString().contains(needle, cs);
}

void Field::setAsString(const QString &s)
{
    // A String field keeps the text exactly, spaces and empty text included. For other types,
    // blank text means Null; any other text is passed on for setValue to convert, which may throw.
    if (dataType() == FieldType::String)
        setValue(s);
    else
        setValue(s.trimmed().isEmpty() ? dsNull() : QVariant(s));
}

double Field::asFloat() const
{
    const QVariant v = value();
    // Null reads as 0.0. Text that will not convert throws from convertValue; asInteger and
    // asBoolean behave the same way with 0 and false.
    if (v.isNull())
        return 0.0;
    return convertValue(FieldType::Float, v, fieldName()).toDouble();
}

void Field::setAsFloat(double v) { setValue(v); }

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    return convertValue(FieldType::Integer, v, fieldName()).toLongLong();
}

void Field::setAsInteger(qlonglong v) { setValue(v); }

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    return convertValue(FieldType::Boolean, v, fieldName()).toBool();
}

void Field::setAsBoolean(bool v) { setValue(v); }

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Text that cannot be parsed gives an invalid date here rather than an exception.
    return FormatSettings::parseDate(v.toString());
}

void Field::setAsDate(const QDate &d) { setValue(d.isValid() ? QVariant(d) : dsNull()); }

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return FormatSettings::parseDateTime(v.toString());
}

void Field::setAsDateTime(const QDateTime &dt) { setValue(dt.isValid() ? QVariant(dt) : dsNull()); }

// The get-text hook may rewrite the text. text() passes false (the text for editing) and
// displayText() passes true (the text for showing).
QString Field::text() const
{
    QString t = asString();
    if (m_onGetText)
        m_onGetText(const_cast<Field &>(*this), t, false);
    return t;
}

QString Field::displayText() const
{
    QString t = asString();
    if (m_onGetText)
        m_onGetText(const_cast<Field &>(*this), t, true);
    return t;
}

// Replacing the hook resets the views so the text they show is read again.
void Field::setOnGetText(FieldGetTextHook hook)
{
    m_onGetText = std::move(hook);
    if (!m_ds->controlsDisabled())
        emit m_ds->dataReset();
}

bool Field::hasOnGetText() const { return bool(m_onGetText); }
FieldGetTextHook Field::onGetText() const { return m_onGetText; }
// Setting the change hook sends no signal.
void Field::setOnChange(FieldChangeHook hook) { m_onChange = std::move(hook); }
bool Field::hasOnChange() const { return bool(m_onChange); }
