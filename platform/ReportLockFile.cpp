#include "platform/ReportLockFile.h"

#include "platform/FileKey.h"
#include "platform/LocalProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>

#ifdef Q_OS_WIN
#include "platform/ReportAccess.h"

#include <windows.h>
#endif

namespace {

constexpr char kFirstLine[] = "Kiln Viewer lock";

// The lock files this process holds: a second window here finds its own
// process id in the file and must still be told.
std::mutex g_heldGuard;
QSet<QString> g_held;

QString HeldKey(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_WIN
    return absolute.toCaseFolded();
#else
    return absolute;
#endif
}

bool HeldHere(const QString &path) {
    std::lock_guard lock(g_heldGuard);
    return g_held.contains(HeldKey(path));
}

void SetHeldHere(const QString &path, bool held) {
    std::lock_guard lock(g_heldGuard);
    if (held)
        g_held.insert(HeldKey(path));
    else
        g_held.remove(HeldKey(path));
}

QByteArray Content(const LockHolder &holder) {
    QByteArray text(kFirstLine);
    text += "\nuser=" + holder.user.toUtf8();
    text += "\nhost=" + holder.host.toUtf8();
    text += "\npid=" + QByteArray::number(holder.pid);
    text += "\nsince=" + holder.since.toString(Qt::ISODate).toUtf8() + '\n';
    return text;
}

LockHolder Parse(const QByteArray &bytes) {
    LockHolder holder;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kFirstLine)
        return holder;
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "user")
            holder.user = value;
        else if (key == "host")
            holder.host = value;
        else if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "since")
            holder.since = QDateTime::fromString(value, Qt::ISODate);
    }
    holder.known = !holder.host.isEmpty() && holder.pid > 0;
    return holder;
}

bool ReadAll(const QString &path, QByteArray *bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A lock file is a few lines; anything longer is not one of ours.
    *bytes = file.read(4096);
    return true;
}

bool Stale(const QString &path, const LockHolder &holder) {
    if (holder.known && holder.host.compare(CurrentHostName(), Qt::CaseInsensitive) == 0) {
        if (holder.pid == CurrentProcessId())
            return !HeldHere(path);
        return !ProcessAlive(holder.pid);
    }
    // Another computer's processes cannot be asked: its viewer renews the
    // file's time while it runs.
    const QDateTime renewed = QFileInfo(path).lastModified();
    return renewed.isValid() && renewed.msecsTo(QDateTime::currentDateTime()) > ReportLockFile::kStaleAfterMs;
}

// Makes the file anew; false when it is there already or cannot be made.
bool Create(const QString &path, const QByteArray &content, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(content) != content.size() || !file.flush()) {
        *error = file.errorString();
        file.close();
        file.remove();
        return false;
    }
    file.close();
#ifdef Q_OS_WIN
    // Out of the user's sight, as the dot hides it elsewhere.
    SetFileAttributesW(ExtendedLengthPath(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
    return true;
}

#ifdef Q_OS_WIN
// A short (8.3) name and the long one name one file: the lock goes by the long one.
QString LongName(const QString &path) {
    // Wine expands no short name behind the "\\?\" prefix: that form only
    // where the path needs it.
    const std::wstring plain = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring in = plain.size() < MAX_PATH ? plain : ExtendedLengthPath(path);
    const DWORD size = GetLongPathNameW(in.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring out(size, L'\0');
    const DWORD n = GetLongPathNameW(in.c_str(), out.data(), size);
    if (n == 0 || n >= size)
        return path;
    out.resize(n);
    return QString::fromStdWString(out);
}
#endif

} // namespace

QString ReportLockFile::PathFor(const QString &reportPath) {
    // One lock for every path that reaches the file: through a link, and
    // (the file system ignoring letter case there) in other letters.
    const QFileInfo file(FileKeyPath(reportPath));
#ifdef Q_OS_WIN
    const QString name = QFileInfo(LongName(file.absoluteFilePath())).fileName();
#else
    const QString name = file.fileName();
#endif
    return file.dir().filePath(QLatin1Char('.') + name + QStringLiteral(".kiln-lock"));
}

LockHolder ReportLockFile::HolderOf(const QString &reportPath) {
    QByteArray bytes;
    return ReadAll(PathFor(reportPath), &bytes) ? Parse(bytes) : LockHolder{};
}

ReportLockFile::Attempt ReportLockFile::Take(const QString &reportPath) {
    Attempt attempt;
    const QString path = PathFor(reportPath);
    LockHolder me;
    me.user = CurrentUserName();
    me.host = CurrentHostName();
    me.pid = CurrentProcessId();
    me.since = QDateTime::currentDateTimeUtc();
    me.known = true;
    const QByteArray content = Content(me);
    // Again after a stale lock was removed, or when the holder's file went
    // between the two looks; a few rounds at most.
    for (int round = 0; round < 3; ++round) {
        if (Create(path, content, &attempt.error)) {
            SetHeldHere(path, true);
            attempt.outcome = Outcome::Taken;
            attempt.lock.reset(new ReportLockFile(path, content));
            attempt.error.clear();
            return attempt;
        }
        QByteArray bytes;
        if (!ReadAll(path, &bytes)) {
            if (QFileInfo::exists(path))
                break; // there but unreadable: someone's
            attempt.outcome = Outcome::CannotCreate;
            return attempt; // the folder refuses new files
        }
        attempt.holder = Parse(bytes);
        if (!Stale(path, attempt.holder))
            break;
        // Removed only as it was read: another viewer taking it over at
        // the same moment may have made its own already.
        QByteArray again;
        if (ReadAll(path, &again) && again == bytes && !QFile::remove(path)) {
            attempt.error = QStringLiteral("Cannot remove %1").arg(QDir::toNativeSeparators(path));
            attempt.outcome = Outcome::CannotCreate;
            return attempt;
        }
        attempt.tookOver = true;
        attempt.holder = {};
    }
    attempt.outcome = Outcome::HeldElsewhere;
    attempt.error.clear();
    return attempt;
}

ReportLockFile::ReportLockFile(QString path, QByteArray content)
    : m_path(std::move(path)), m_content(std::move(content)) {}

bool ReportLockFile::Renew() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        // Removed by hand or by a cleaner: made again, unless another took it.
        QString error;
        return !QFileInfo::exists(m_path) && Create(m_path, m_content, &error);
    }
    if (file.read(4096) != m_content)
        return false;
    return file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

ReportLockFile::~ReportLockFile() {
    SetHeldHere(m_path, false);
    QByteArray bytes;
    if (ReadAll(m_path, &bytes) && bytes == m_content)
        QFile::remove(m_path);
}
