#pragma once
// Helpers of the Windows suite: a second process, registry keys put back as
// they were, the reg tool's answers, Wine's own ways in, and a small report.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <ostream>

// Failure messages show the text, not its bytes.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// True when the suite runs under Wine rather than Windows.
bool RunningUnderWine();

// kiln-windows-child running one role (see child/WindowsChild.cpp); killed
// when the object goes if it still runs.
class Child {
public:
    explicit Child(const QStringList &args);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Its next line of output, without the line end; empty after a timeout.
    QString ReadLine(int timeoutMs = 30000);
    // Closes its input, its cue to end, and returns its exit code (-1 when it
    // did not end in time).
    int Finish();
    // Ends it as the task manager would (TerminateProcess).
    void Kill();

private:
    std::unique_ptr<QProcess> m_process;
};

// Ends a process known by its id when it goes (a program a child started).
class ProcessKiller {
public:
    explicit ProcessKiller(qint64 pid) : m_pid(pid) {}
    ~ProcessKiller();
    ProcessKiller(const ProcessKiller &) = delete;
    ProcessKiller &operator=(const ProcessKiller &) = delete;

private:
    qint64 m_pid;
};

// Runs reg.exe with args; its exit code and what it wrote.
struct RegAnswer {
    int exitCode = -1;
    QString output;
};
RegAnswer RunReg(const QStringList &args);

// A registry key's values as `reg export` writes them (UTF-16, so every
// character survives): value name ("@" for the default) to its data line,
// for the key itself, not its subkeys. Nothing when the key is missing.
std::optional<QStringList> ExportedLines(const QString &key);

// Saves a key with its subkeys and deletes it; on destruction deletes what
// the test left there and brings the saved key back.
class RegistryKeyGuard {
public:
    explicit RegistryKeyGuard(const QString &key);
    ~RegistryKeyGuard();
    RegistryKeyGuard(const RegistryKeyGuard &) = delete;
    RegistryKeyGuard &operator=(const RegistryKeyGuard &) = delete;

private:
    QString m_key;
    QString m_backup; // empty when the key did not exist
};

// A share made for the test and removed with it: under Wine \\kilnserver\NAME,
// a folder of its "unc" device folder; on Windows \\localhost\C$\..., the
// administrative share of a scratch folder on drive C:. Empty Unc() when no
// share can be reached here.
class TestShare {
public:
    TestShare();
    ~TestShare();
    TestShare(const TestShare &) = delete;
    TestShare &operator=(const TestShare &) = delete;

    QString Unc() const { return m_unc; }     // \\server\share\...
    QString Local() const { return m_local; } // the same folder by a drive letter

private:
    QString m_unc;
    QString m_local;
    bool m_remove = false;
};

// Starts a program of the host system under Wine (chmod, say). Wine tells
// neither its end nor its exit code: the caller waits for its effect.
void StartHostProgram(const QString &program, const QStringList &args);
// The host's path of a Windows path under Wine.
QString HostPath(const QString &windowsPath);

// A report the viewer accepts: the producer's tree table with a folder and
// two files (ids 1, 2, 3), version 1, no marks table yet. Throws on failure.
void WriteSmallReport(const QString &path);

// Prepares the report as an opening does and writes item 2's comment through
// the viewer's main connection, then saves. Throws on failure.
void CommentAndSave(const QString &report, const QString &comment);
// Item id's comment in a report or an export file; a null string without one.
QString StoredComment(const QString &path, qint64 id = 2);

// The system's sentence for an error code, as FormatMessage gives it.
QString SystemText(unsigned long code);
QByteArray FileBytes(const QString &path);
// Every file in folder, hidden ones too, sorted; any form of the path.
QStringList FilesIn(const QString &folder);
// Makes path and the folders above it, any form of the path, any length.
bool MakeFolders(const QString &path);
