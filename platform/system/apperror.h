#pragma once
// The one exception type of the system: a failure carrying the text shown to the user.
#include <QString>
#include <exception>

class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Text of any exception, for the error box and for wrapping into another message.
QString exceptionMessage(const std::exception &e);
