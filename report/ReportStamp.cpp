#include "report/ReportStamp.h"
#include "platform/FileKey.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

// Reports whose stamps are kept; a report seen less recently is checked
// whole at its next opening, as if never seen.
constexpr int kKeptReports = 32;

// The database header: its magic text, the read and write versions
// (1: rollback journal, 2: WAL) and the change counter.
constexpr char kMagic[] = "SQLite format 3";
constexpr int kHeaderBytes = 28;
constexpr int kWriteVersion = 18;
constexpr int kReadVersion = 19;
constexpr int kChangeCounter = 24;

// One key per file, however the path names it.
QString KeyOf(const QString &path) {
    const QByteArray name = FileKeyPath(path).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(32));
}

QString ToText(const ReportStamp &s, qint64 keptMs) {
    return QStringLiteral("%1 %2 %3 %4").arg(s.size).arg(s.modifiedMs).arg(s.changeCounter).arg(keptMs);
}

// The stamp and the time it was kept; nothing when the text is not one.
std::optional<std::pair<ReportStamp, qint64>> FromText(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 4)
        return std::nullopt;
    bool ok[4] = {};
    ReportStamp s;
    s.size = parts[0].toLongLong(&ok[0]);
    s.modifiedMs = parts[1].toLongLong(&ok[1]);
    s.changeCounter = parts[2].toUInt(&ok[2]);
    const qint64 kept = parts[3].toLongLong(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || s.size < 0)
        return std::nullopt;
    return std::make_pair(s, kept);
}

} // namespace

std::optional<ReportStamp> ReadReportStamp(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(kHeaderBytes);
    if (header.size() != kHeaderBytes || !header.startsWith(QByteArray(kMagic, sizeof kMagic)) ||
        header[kWriteVersion] != 1 || header[kReadVersion] != 1)
        return std::nullopt;
    ReportStamp s;
    // Of the open file, so that size and time belong to the same file as the header.
    s.size = file.size();
    s.modifiedMs = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    const auto byte = [&header](int i) { return static_cast<quint32>(static_cast<unsigned char>(header[i])); };
    s.changeCounter = byte(kChangeCounter) << 24 | byte(kChangeCounter + 1) << 16 | byte(kChangeCounter + 2) << 8 |
                      byte(kChangeCounter + 3);
    return s;
}

QString SeenWholeStore() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/seen-whole.ini");
}

std::optional<ReportStamp> SeenWholeStamp(const QString &path, const QString &store) {
    const QSettings kept(store, QSettings::IniFormat);
    const auto entry = FromText(kept.value(KeyOf(path)).toString());
    if (!entry)
        return std::nullopt;
    return entry->first;
}

void RememberSeenWhole(const QString &path, const ReportStamp &stamp, const QString &store) {
    QSettings kept(store, QSettings::IniFormat);
    const QString key = KeyOf(path);
    if (const auto entry = FromText(kept.value(key).toString()); entry && entry->first == stamp)
        return;
    std::vector<std::pair<qint64, QString>> byAge;
    // Later than every other stamp, also within one millisecond: the age
    // alone decides which goes.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString &other : kept.childKeys()) {
        if (other == key)
            continue;
        const auto entry = FromText(kept.value(other).toString());
        byAge.emplace_back(entry ? entry->second : 0, other);
        now = std::max(now, byAge.back().first + 1);
    }
    kept.setValue(key, ToText(stamp, now));
    byAge.emplace_back(now, key);
    if (byAge.size() <= kKeptReports)
        return;
    std::sort(byAge.begin(), byAge.end(), std::greater<>());
    for (size_t i = kKeptReports; i < byAge.size(); ++i)
        kept.remove(byAge[i].second);
}
