/*
 * Turns failures into an ErrorCause (a kind plus the object concerned) and then into text for the
 * user. SqliteErrorCause reads SQLite result codes, and for the generic code it parses the English
 * message. SystemErrorCause reads errno or Windows codes. CauseOf rethrows a caught exception and
 * sends it to whichever of these fits. ReasonText puts the Russian sentence from CauseText above
 * the trimmed detail. ErrorMessage falls back to the exception's bare text when the kind is Other.
 */
#include "report/ErrorReason.h"

#include "report/ESQLite3.h"

#include <QRegularExpression>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// "main.struct_drive_table" names the table struct_drive_table.
QString WithoutSchema(const QString &name) {
    // Only these two schema prefixes are stripped, so an attached schema's name stays in front of
    // the object.
    for (const char *schema : {"main.", "temp."})
        if (name.startsWith(QLatin1String(schema)))
            return name.mid(static_cast<qsizetype>(std::strlen(schema)));
    return name;
}

// SQLite's generic error (code 1) says what is missing only in its message.
struct MessageForm {
    const char *pattern; // the object's name is the first capture, when it has one
    ErrorKind kind;
};
// Each pattern is anchored at the start of the message, and the first form that matches wins. The
// no-column form with two captures must stay a separate entry, because FromMessage joins its table
// and column only when a second capture exists.
const MessageForm kMessageForms[] = {
    {R"(^no such table: (\S+))", ErrorKind::NoSuchTable},
    {R"(^no such column: (\S+))", ErrorKind::NoSuchColumn},
    {R"(^table (\S+) has no column named (\S+))", ErrorKind::NoSuchColumn},
    {R"(^no such (?:index|view|trigger|module|function): (\S+))", ErrorKind::NoSuchObject},
    {R"(^cannot modify (\S+) because it is a view)", ErrorKind::ViewNotTable},
    {R"(^views may not be indexed)", ErrorKind::ViewNotTable},
    {R"(^(\S+) is not a table)", ErrorKind::ViewNotTable},
    {R"(^(?:table|index|view|trigger) (\S+) already exists)", ErrorKind::NameTaken},
    {R"(^there is already (?:a table|an index) named (\S+))", ErrorKind::NameTaken},
    {R"(^database disk image is malformed)", ErrorKind::Corrupt},
};

// For example, "no such table: main.nodes" matches the first form and yields {NoSuchTable,
// "nodes"}. A message that matches no form yields the default cause, Other with no object.
ErrorCause FromMessage(const QString &message) {
    for (const MessageForm &form : kMessageForms) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(form.pattern)).match(message);
        if (!m.hasMatch())
            continue;
        // Forms without a capture give an empty captured(1), so the object stays empty and
        // CauseText picks its wording without a name.
        QString object = WithoutSchema(m.captured(1));
        // For example, "table main.t has no column named c" captures "main.t" and "c", and the
        // object becomes "t.c".
        if (m.lastCapturedIndex() >= 2) // "table T has no column named C"
            object = WithoutSchema(m.captured(1)) + QLatin1Char('.') + m.captured(2);
        return {form.kind, object};
    }
    return {};
}

// Puts object names in guillemets so that a table or column name stands apart from the Russian
// sentence around it.
QString Named(const QString &object) { return QStringLiteral("«%1»").arg(object); }

} // namespace

ErrorCause SqliteErrorCause(int code, const QString &message) {
    // Masking keeps the primary code, so extended codes land in their primary case. For example,
    // SQLITE_IOERR_WRITE (778 = 0x30A) masks to 10, which is SQLITE_IOERR, and gives IoError.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return {ErrorKind::DiskFull, {}};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {ErrorKind::Busy, {}};
    case SQLITE_READONLY:
        return {ErrorKind::ReadOnly, {}};
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {ErrorKind::NoAccess, {}};
    case SQLITE_CANTOPEN:
        return {ErrorKind::CannotOpen, {}};
    case SQLITE_NOTADB:
        return {ErrorKind::NotADatabase, {}};
    case SQLITE_CORRUPT:
        return {ErrorKind::Corrupt, {}};
    case SQLITE_IOERR:
        return {ErrorKind::IoError, {}};
    // The generic code carries no reason of its own; only the message text tells a missing table
    // from a view or a taken name.
    case SQLITE_ERROR:
        return FromMessage(message);
    // Any other code stays Other, and the message then shows only the exception's own text as the
    // detail.
    default:
        return {};
    }
}

// The object is passed through whatever the kind is, so CauseText can name the file or folder even
// for kinds whose sentence ignores it.
ErrorCause SystemErrorCause(int code, const QString &object) {
    ErrorKind kind = ErrorKind::Other;
#ifdef _WIN32
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        kind = ErrorKind::DiskFull;
        break;
    case ERROR_WRITE_PROTECT:
        kind = ErrorKind::ReadOnly;
        break;
    case ERROR_ACCESS_DENIED:
        kind = ErrorKind::NoAccess;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        kind = ErrorKind::InUse;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        kind = ErrorKind::CannotOpen;
        break;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
        kind = ErrorKind::IoError;
        break;
    default:
        break;
    }
#else
    // Here EBUSY and ETXTBSY count as Busy. InUse and its "close it in the other program" wording
    // are reached only through the Windows codes above.
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        kind = ErrorKind::DiskFull;
        break;
    case EROFS:
        kind = ErrorKind::ReadOnly;
        break;
    case EACCES:
    case EPERM:
        kind = ErrorKind::NoAccess;
        break;
    case EBUSY:
    case ETXTBSY:
        kind = ErrorKind::Busy;
        break;
    case ENOENT:
    case ENOTDIR:
        kind = ErrorKind::CannotOpen;
        break;
    case EISDIR:
        kind = ErrorKind::NotAFile;
        break;
    case EIO:
        kind = ErrorKind::IoError;
        break;
    default:
        break;
    }
#endif
    return {kind, object};
}

// The value belongs to the last failed call only, so it must be read before any other system call
// can overwrite it.
int LastSystemError() {
#ifdef _WIN32
    return static_cast<int>(GetLastError());
#else
    return errno;
#endif
}

// Each sentence takes the object through arg. The "\r" inside the InUse texts breaks the line in
// the message dialog, just as ReasonText's default lineBreak does.
QString CauseText(const ErrorCause &cause) {
    const QString &o = cause.object;
    switch (cause.kind) {
    case ErrorKind::DiskFull:
        return QStringLiteral("На диске нет свободного места.");
    case ErrorKind::Busy:
        // Busy, NoAccess, CannotOpen and ViewNotTable choose between two sentences, because their
        // object can be empty, for example when the cause came from a bare SQLite code.
        return o.isEmpty() ? QStringLiteral("Файл занят: его держит другая программа или другое окно Kiln Viewer.")
                           : QStringLiteral("Файл %1 занят: его держит другая программа или другое окно Kiln Viewer.")
                                 .arg(o);
    case ErrorKind::ReadOnly:
        return QStringLiteral("Файл, папка или диск защищены от записи.");
    case ErrorKind::NoAccess:
        return o.isEmpty() ? QStringLiteral("Нет прав доступа к файлу или папке.")
                           : QStringLiteral("Нет прав доступа: %1.").arg(o);
    case ErrorKind::InUse:
        return QStringLiteral("Файл открыт в другой программе: %1\rЗакройте его там и повторите.").arg(o);
    case ErrorKind::ExportInUse:
        return QStringLiteral("Файл экспорта открыт в другой программе: %1\rЗакройте его там и повторите экспорт. "
                              "Прежний файл экспорта не изменен.")
            .arg(o);
    case ErrorKind::CannotOpen:
        return o.isEmpty() ? QStringLiteral("Файл не удалось открыть: его нет или к нему нет доступа.")
                           : QStringLiteral("Не удалось открыть %1: его нет или к нему нет доступа.").arg(o);
    case ErrorKind::NotAFile:
        return QStringLiteral("На месте файла %1 стоит папка: записать файл туда нельзя.").arg(o);
    case ErrorKind::NameTaken:
        return QStringLiteral("В файле есть посторонний объект %1, имя которого нужно программе: файл изменен "
                              "другой программой.")
            .arg(Named(o));
    case ErrorKind::NoFolder:
        return QStringLiteral("Не удалось создать папку %1.").arg(o);
    case ErrorKind::NotADatabase:
        return QStringLiteral("Файл не является базой данных SQLite: он поврежден или это файл другой программы.");
    case ErrorKind::Corrupt:
        return QStringLiteral("База данных в файле повреждена.");
    case ErrorKind::IoError:
        return QStringLiteral("Ошибка чтения или записи на диске.");
    case ErrorKind::NoSuchTable:
        return QStringLiteral("В файле нет таблицы %1, которая есть в каждом отчете: файл неполон, поврежден "
                              "или не является отчетом.")
            .arg(Named(o));
    case ErrorKind::NoSuchColumn:
        return QStringLiteral("В таблице отчета нет столбца %1: файл неполон, поврежден или не является отчетом.")
            .arg(Named(o));
    case ErrorKind::NoSuchObject:
        return QStringLiteral("В файле нет объекта %1, на который ссылается его схема: файл поврежден.")
            .arg(Named(o));
    case ErrorKind::ViewNotTable:
        return o.isEmpty() ? QStringLiteral("В файле представление (view) стоит там, где отчет хранит таблицу: "
                                            "файл изменен другой программой или не является отчетом.")
                           : QStringLiteral("%1 в файле — представление (view), а не таблица: файл изменен "
                                            "другой программой или не является отчетом.")
                                 .arg(Named(o));
    // Other has no sentence. The empty result makes ReasonText show only the detail.
    case ErrorKind::Other:
        break;
    }
    return {};
}

// For example, DiskFull with the detail " SQLite3 Error 13 - database or disk is full " gives the
// disk-full sentence, then "\r", then "Подробности: SQLite3 Error 13 - database or disk is full".
QString ReasonText(const ErrorCause &cause, const QString &detail, const QString &lineBreak) {
    const QString sentence = CauseText(cause);
    const QString details = detail.trimmed();
    // With no detail the sentence stands alone. For Other that means an empty string.
    if (details.isEmpty())
        return sentence;
    const QString below = QStringLiteral("Подробности: ") + details;
    // With an empty sentence (Other) only the "Подробности:" line is left, without a leading line
    // break.
    return sentence.isEmpty() ? below : sentence + lineBreak + below;
}

// what() carries the detail as UTF-8 bytes, so ExceptionText and CauseOf's generic branch read it
// back unchanged.
ESystemError::ESystemError(const ErrorCause &cause, const QString &detail)
    : std::runtime_error(detail.toStdString()), m_cause(cause) {}

// ESQLite3 and ESystemError are caught before std::exception, since both derive from runtime_error
// and would otherwise fall into the generic branch. A null pointer skips the rethrow and yields
// Other.
ErrorCause CauseOf(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ESQLite3 &e) {
        return SqliteErrorCause(e.code(), e.message());
    } catch (const ESystemError &e) {
        return e.cause();
    } catch (const std::exception &e) {
        // Any other exception's text still goes through the same message forms, so an SQLite
        // message carried in a plain exception is recognised too.
        return FromMessage(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return {};
}

// The detail is the exception's full text; for ESQLite3 that includes the "SQLite3 Error N - "
// prefix, not only the engine's message.
QString ErrorReason(std::exception_ptr error, const QString &lineBreak) {
    return ReasonText(CauseOf(error), ExceptionText(error), lineBreak);
}

QString ErrorMessage(std::exception_ptr error) {
    // When no plainer cause is known, only the exception's own text is shown, without the
    // "Подробности:" prefix.
    return CauseOf(error).kind == ErrorKind::Other ? ExceptionText(error) : ErrorReason(error);
}
