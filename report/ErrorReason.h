#pragma once
// Why something failed, told to the user: one Russian sentence for what
// happened, with the English text of SQLite or the system kept below it as
// the detail. Every message that carries an error's reason gets it here.
#include <QString>
#include <exception>
#include <stdexcept>

enum class ErrorKind {
    Other,          // nothing the user can be told more plainly than the detail
    DiskFull,
    Busy,           // another connection or program holds a lock on the file
    ReadOnly,       // the file, folder or disk refuses writes
    NoAccess,       // permissions
    InUse,          // another program keeps the file open (Windows)
    ExportInUse,    // the same for the export file, which the export would replace
    CannotOpen,
    NotAFile,       // object: a folder stands where a file is to be written
    NameTaken,      // object: a foreign object holds a name the viewer creates
    NoFolder,       // a folder could not be created
    NotADatabase,
    Corrupt,
    IoError,
    NoSuchTable,    // object: the table
    NoSuchColumn,   // object: the column (and its table when known)
    NoSuchObject,   // object: an index, view or trigger
    ViewNotTable,   // object: the name that is a view where a table belongs
};

struct ErrorCause {
    ErrorKind kind = ErrorKind::Other;
    QString object; // the table, column, file or folder concerned (may be empty)
    bool operator==(const ErrorCause &) const = default;
};

// From SQLite's result code (primary or extended) and its English message.
ErrorCause SqliteErrorCause(int code, const QString &message);
// From a system error code: errno, or on Windows a GetLastError() code.
ErrorCause SystemErrorCause(int code, const QString &object = {});
// The calling thread's last system error code, read right after a failed call.
int LastSystemError();

// The Russian sentence for cause (ends with a full stop; empty for Other).
QString CauseText(const ErrorCause &cause);
// The reason as a message shows it: the Russian sentence, then on a line of
// its own "Подробности: " and detail. lineBreak is "\r" for the message
// dialog; a one-line status note passes a blank.
QString ReasonText(const ErrorCause &cause, const QString &detail, const QString &lineBreak = QStringLiteral("\r"));

// An error of the system's (a file that cannot be written, a folder that
// cannot be made): its cause and the English text, as SQLite's errors carry
// theirs.
class ESystemError : public std::runtime_error {
public:
    ESystemError(const ErrorCause &cause, const QString &detail);
    const ErrorCause &cause() const { return m_cause; }

private:
    ErrorCause m_cause;
};

// The cause of a caught exception (ESQLite3, ESystemError; Other for the rest).
ErrorCause CauseOf(std::exception_ptr error);
// ReasonText for a caught exception, its own text as the detail.
QString ErrorReason(std::exception_ptr error, const QString &lineBreak = QStringLiteral("\r"));
// For a message that is the error alone: ErrorReason when there is a plainer
// thing to say, else the exception's own text as it stands.
QString ErrorMessage(std::exception_ptr error);
