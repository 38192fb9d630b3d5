#pragma once
// The one exception type of the system: a failure carrying the text shown to the user.
#include <QString>
#include <exception>

class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    // A failure about one column of a table (a value missing where one is
    // required): the window that knows the column's caption can name it.
    AppError(QString message, QString field)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_field(std::move(field))
    {
    }
    const QString &message() const noexcept { return m_message; }
    // The column the failure is about; empty when it is about none in particular.
    const QString &field() const noexcept { return m_field; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    QString m_field;
};

// Text of any exception, for the error box and for wrapping into another message.
QString exceptionMessage(const std::exception &e);
