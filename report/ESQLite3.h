#pragma once
// Database errors of the report store.
#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

struct sqlite3;

class ESQLite3 : public std::runtime_error {
public:
    // "SQLite3 Error %d - %s" with the connection's last message, or
    // "SQLite3 Error %d" when no connection is at hand.
    ESQLite3(int code, sqlite3 *db);
    int code() const { return m_code; }
    QString text() const { return QString::fromUtf8(what()); }
    // The engine's message alone (empty without a connection).
    const QString &message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// The text of a caught exception: an ESQLite3's own message, any other's
// what(), "Unknown error" for the rest.
QString ExceptionText(std::exception_ptr error);
