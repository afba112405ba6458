/*
 * Test helpers for the Windows suite. They run the child program through QProcess and read its
 * answers line by line, drive reg.exe to export, delete and import keys, and build a folder
 * reachable both by a drive path and by a UNC path. They use Wine's kernel32 exports to map paths
 * to the host, read and write small reports through the SQLite helpers, and list and make folders
 * with extended-length paths. Child, ProcessKiller, RegistryKeyGuard and TestShare undo their
 * changes in their destructors, so each must outlive the checks that rely on it.
 */
#include "WindowsSupport.h"

#include "export/uSaveReport.h"
#include "platform/ReportAccess.h"
#include "marks/uComments.h"
#include "report/uCheckHelper.h"
#include "report/utLoadThread.h"
#include "support/ReportBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <stdexcept>
#include <windows.h>

namespace {

using ToUnixName = char *(CDECL *)(const WCHAR *);
using ToDosName = WCHAR *(CDECL *)(const char *);

// Looks the export up by name in kernel32 and casts it to F. The result is null when kernel32 has
// no such export, so callers check it before calling.
template <typename F> F WineExport(const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32"), name)));
}

// Wine's names are allocated on the process heap.
struct WineHeapText {
    // Frees the name on every way out of the caller's scope, early returns included.
    void *p;
    ~WineHeapText() { HeapFree(GetProcessHeap(), 0, p); }
};

// The child program is expected beside the running test executable.
QString ChildProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kiln-windows-child.exe"));
}

// A random 128-bit id keeps scratch files of parallel runs apart, giving names like
// "kiln-windows-<32 hex digits>.reg".
QString ScratchFile(const QString &suffix) {
    return QDir::temp().filePath(QStringLiteral("kiln-windows-%1%2")
                                     .arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
}

} // namespace

// Decided by whether ntdll exports wine_get_version.
bool RunningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
}

Child::Child(const QStringList &args) : m_process(std::make_unique<QProcess>()) {
    // stderr goes straight to the test's output, so stdout carries only the child's answer lines.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(ChildProgram(), args);
    // A failed start is not reported here; it shows later as an empty ReadLine.
    m_process->waitForStarted(30000);
}

Child::~Child() {
    // Waits after the kill, so the process and its handles are gone before the next check runs.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(30000);
    }
}

// Waits until a full line is buffered. If the child ended with nothing left, the result is empty.
// After a timeout, whatever partial text is buffered comes back instead.
QString Child::ReadLine(int timeoutMs) {
    while (!m_process->canReadLine()) {
        if (m_process->state() == QProcess::NotRunning && !m_process->bytesAvailable())
            return {};
        if (!m_process->waitForReadyRead(timeoutMs))
            break;
    }
    if (!m_process->canReadLine())
        return QString::fromUtf8(m_process->readAll()).trimmed();
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

int Child::Finish() {
    // Closing stdin is the child's cue to end.
    m_process->closeWriteChannel();
    // A child that answered and ended at once may already have been reaped
    // while its answer was read; waitForFinished then says false.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(30000))
        return -1;
    // A crash or kill gives -1, kept apart from the child's own exit code 1, which it uses for
    // "held".
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void Child::Kill() {
    m_process->kill();
    m_process->waitForFinished(30000);
}

ProcessKiller::~ProcessKiller() {
    // If the process has already ended, OpenProcess fails and there is nothing left to do.
    const SystemFile process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(m_pid)));
    if (!process)
        return;
    TerminateProcess(process.get(), 9);
    // Waits so the program is really gone before the test's folder is removed.
    WaitForSingleObject(process.get(), 30000);
}

RegAnswer RunReg(const QStringList &args) {
    QProcess reg;
    // Merging stderr into stdout lets output hold the tool's error text as well.
    reg.setProcessChannelMode(QProcess::MergedChannels);
    reg.start(QStringLiteral("reg.exe"), args);
    RegAnswer answer;
    // If the tool does not end within 60 s, the answer keeps exitCode -1 and empty output.
    if (!reg.waitForFinished(60000))
        return answer;
    answer.exitCode = reg.exitStatus() == QProcess::NormalExit ? reg.exitCode() : -1;
    // The console's code page, as the tool writes into a pipe.
    answer.output = QString::fromLocal8Bit(reg.readAll());
    return answer;
}

std::optional<QStringList> ExportedLines(const QString &key) {
    const QString file = ScratchFile(QStringLiteral(".reg"));
    // "/y" overwrites without asking. A missing key makes the export exit non-zero, which gives
    // nullopt.
    const RegAnswer exported = RunReg({QStringLiteral("export"), key, QDir::toNativeSeparators(file),
                                       QStringLiteral("/y")});
    QFile in(file);
    if (exported.exitCode != 0 || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(file);
    // UTF-16 with its byte order mark.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    bool inKey = false;
    // The first "[...]" header opens the key's own section, and the next header starts a subkey,
    // so reading stops there. The file's first line comes before any header and is skipped.
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('['))) {
            if (inKey)
                break;
            inKey = true;
            continue;
        }
        if (inKey && !line.isEmpty())
            lines << line;
    }
    return lines;
}

RegistryKeyGuard::RegistryKeyGuard(const QString &key) : m_key(key) {
    const QString backup = ScratchFile(QStringLiteral(".reg"));
    // A backup is kept only when the export succeeds, that is, when the key existed.
    if (RunReg({QStringLiteral("export"), key, QDir::toNativeSeparators(backup), QStringLiteral("/y")}).exitCode == 0)
        m_backup = backup;
    // The test starts with no key at all.
    RunReg({QStringLiteral("delete"), key, QStringLiteral("/f")});
}

RegistryKeyGuard::~RegistryKeyGuard() {
    // Deleting before the import restores exactly the saved key, without anything the test added.
    RunReg({QStringLiteral("delete"), m_key, QStringLiteral("/f")});
    if (!m_backup.isEmpty()) {
        RunReg({QStringLiteral("import"), QDir::toNativeSeparators(m_backup)});
        QFile::remove(m_backup);
    }
}

TestShare::TestShare() {
    // The name is "kiln-" followed by the first 12 hex digits of a fresh id.
    const QString name = QStringLiteral("kiln-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (RunningUnderWine()) {
        // Wine finds \\SERVER\SHARE in its device folder's unc\SERVER\SHARE;
        // a server of another name than localhost, as shares mostly are.
        const auto toUnix = WineExport<ToUnixName>("wine_get_unix_file_name");
        const auto toDos = WineExport<ToDosName>("wine_get_dos_file_name");
        if (!toUnix || !toDos)
            return;
        const WineHeapText driveC{toUnix(L"C:\\")};
        if (!driveC.p)
            return;
        // ".../dosdevices/c:/" -> ".../dosdevices/unc/kilnserver/NAME"
        QString devices = QFile::decodeName(static_cast<const char *>(driveC.p));
        // The search starts at -2 to skip the trailing slash: ".../dosdevices/c:/" becomes
        // ".../dosdevices".
        devices = devices.left(devices.lastIndexOf(QLatin1Char('/'), -2));
        const QByteArray unixFolder = QFile::encodeName(devices + QStringLiteral("/unc/kilnserver/") + name);
        const WineHeapText dos{toDos(unixFolder.constData())};
        if (!dos.p)
            return;
        m_local = QString::fromWCharArray(static_cast<const wchar_t *>(dos.p));
        if (!QDir().mkpath(m_local))
            return;
        // From here on the folder exists, so the destructor removes it even when no UNC path is
        // reached.
        m_remove = true;
        m_unc = QStringLiteral("\\\\kilnserver\\") + name;
    } else {
        // The administrative share of drive C: (an administrator's, when enabled).
        m_local = QDir::toNativeSeparators(QDir::temp().filePath(name));
        if (!QDir().mkpath(m_local))
            return;
        m_remove = true;
        // This needs a drive-letter path. For example, "C:\Temp\kiln-x" becomes
        // "\\localhost\C$\Temp\kiln-x".
        if (m_local.size() < 3 || m_local.at(1) != QLatin1Char(':'))
            return;
        const QString unc = QStringLiteral("\\\\localhost\\%1$%2").arg(m_local.at(0), m_local.mid(2));
        if (QFileInfo(unc).isDir())
            m_unc = unc;
    }
    // The UNC path is kept only if it actually reaches a folder; otherwise Unc() stays empty.
    if (!m_unc.isEmpty() && !QFileInfo(m_unc).isDir())
        m_unc.clear();
}

TestShare::~TestShare() {
    if (m_remove)
        QDir(m_local).removeRecursively();
    // The server's folder goes with its last share.
    if (m_remove && RunningUnderWine())
        QDir().rmdir(QFileInfo(m_local).absolutePath());
}

// Returns an empty string when not running under Wine, or when Wine cannot map the path.
QString HostPath(const QString &windowsPath) {
    const auto toUnix = WineExport<ToUnixName>("wine_get_unix_file_name");
    if (!toUnix)
        return {};
    const WineHeapText name{toUnix(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(windowsPath).utf16()))};
    return name.p ? QFile::decodeName(static_cast<const char *>(name.p)) : QString();
}

void StartHostProgram(const QString &program, const QStringList &args) {
    // Wine starts a host program that a Windows path names.
    QProcess::startDetached(QStringLiteral("Z:") + QDir::toNativeSeparators(program), args);
}

void WriteSmallReport(const QString &path) {
    // OpenConnection is what creates the report file.
    SqliteConnection db = OpenConnection(path);
    if (!db || sqlite3_errcode(db.get()) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    // Folder 1 holds items 2 and 3, and its childrenSize of 30 is their sizes, 10 + 20.
    ReportBuilder(db.get())
        .Add({.id = 1, .parent = -1, .folder = true, .name = QStringLiteral("Документы"), .childrenSize = 30})
        .Add({.id = 2, .parent = 1, .name = QStringLiteral("отчёт 😀.txt"), .size = 10})
        .Add({.id = 3, .parent = 1, .name = QStringLiteral("plain.txt"), .size = 20})
        .Fact(QStringLiteral("version"), 1);
}

void CommentAndSave(const QString &report, const QString &comment) {
    PreparationFailure failure;
    // Runs the same preparation as an opening, with a progress callback that does nothing.
    if (!PrepareReport(report, [](const QString &) {}, &failure))
        throw std::runtime_error("preparation failed: " + failure.step.toStdString() + ": " +
                                 failure.error.toStdString());
    SqliteConnection db = OpenConnection(report);
    if (!db)
        throw std::runtime_error("cannot open " + report.toStdString());
    // The shared statements belong to this connection only while it lives.
    struct HelperFreer {
        ~HelperFreer() { FreeCheckHelper(); }
    } freer;
    // WriteComment and SaveReport both run inside the transaction begun here.
    ExecStatements(db.get(), "BEGIN TRANSACTION;");
    WriteComment(db.get(), comment, 2);
    SaveReport(db.get());
}

QString StoredComment(const QString &path, qint64 id) {
    SqliteConnection db = OpenReadOnlyConnection(path);
    SqliteStatement st = Prepare(db.get(), "SELECT comment FROM check_and_comment_map WHERE fileID = ?;");
    // Preparation fails when, for example, the comment table is missing; the result is then a null
    // string.
    if (!st)
        return {};
    sqlite3_bind_int64(st.get(), 1, id);
    return sqlite3_step(st.get()) == SQLITE_ROW ? ColumnText(st.get(), 0) : QString();
}

QString SystemText(unsigned long code) {
    wchar_t *raw = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&raw), 0, nullptr);
    // FormatMessage allocated the text with LocalAlloc, and this frees it. On failure n is 0, so
    // the result is empty.
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(raw, &LocalFree);
    // trimmed() removes the line end the system text ends with.
    return QString::fromWCharArray(owned.get(), static_cast<qsizetype>(n)).trimmed();
}

QByteArray FileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FilesIn(const QString &folder) {
    // The system's own listing: it takes every form of a path.
    QStringList names;
    WIN32_FIND_DATAW found{};
    // The extended-length form lets long paths and UNC paths be listed too.
    const std::wstring pattern = ExtendedLengthPath(folder) + L"\\*";
    const HANDLE first = FindFirstFileW(pattern.c_str(), &found);
    if (first == INVALID_HANDLE_VALUE)
        return names;
    const std::unique_ptr<void, decltype(&FindClose)> search(first, &FindClose);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names << QString::fromWCharArray(found.cFileName);
    } while (FindNextFileW(search.get(), &found));
    names.sort();
    return names;
}

bool MakeFolders(const QString &path) {
    const std::wstring full = ExtendedLengthPath(path);
    // Each folder after the volume's root ("\\?\C:\" or "\\?\UNC\server\share\").
    size_t from = full.starts_with(L"\\\\?\\UNC\\") ? full.find(L'\\', full.find(L'\\', 8) + 1) : 6;
    while (from != std::wstring::npos && from < full.size()) {
        const size_t next = full.find(L'\\', from + 1);
        const std::wstring part = full.substr(0, next);
        // A folder that already exists is fine; any other failure stops the loop.
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        // At the last part next is npos, so substr takes the whole path and the loop ends.
        from = next;
    }
    return true;
}
