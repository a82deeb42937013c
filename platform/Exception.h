#pragma once

#include <QString>
#include <exception>

namespace platform {

// The error type that the application object's exception display understands;
// anything else is shown as an Exception with an empty message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A file exists but cannot be opened for reading.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

// A file cannot be created or written.
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// Index past the end of a list of objects.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// Index past the end of a string list.
class EStringListError : public Exception
{
public:
    using Exception::Exception;
};

// A date control's limits or date given in an order it cannot hold.
class EDateTimeError : public Exception
{
public:
    using Exception::Exception;
};

// The text an error shows in a log line or a box: ours carry it, others give what().
inline QString messageOf(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    return own ? own->message() : QString::fromLocal8Bit(error.what());
}

} // namespace platform
