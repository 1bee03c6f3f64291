#pragma once
// Errors raised by the program's own code. Every one carries a message fit to
// show the adviser; the application-level handler shows it in a message box.
#include <QString>
#include <stdexcept>

class EError : public std::runtime_error {
public:
    explicit EError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The request never got an answer: refused, unknown host, time-out, TLS failure.
class ETransportError : public EError {
public:
    using EError::EError;
};

// The server turned the request down; the message is its own text.
class ERefusedError : public EError {
public:
    using EError::EError;
};

// An index or client ID outside the list it should be in.
class ERangeError : public EError {
public:
    using EError::EError;
};

// A reply that does not have the shape its parser reads.
class EParseError : public EError {
public:
    using EError::EError;
};

// The message of any exception, as the adviser should read it.
QString ErrorText(const std::exception &e);
