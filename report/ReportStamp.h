#pragma once
// What tells one state of a report file from another without reading it
// through: its size, its modification time and SQLite's file change
// counter, which every commit in rollback-journal mode increments. The
// viewer keeps the stamp of the state it last read whole in its own cache
// folder, never in the report, so that an unchanged file is not checked
// page by page at every opening.
#include <QString>

#include <optional>

struct ReportStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    quint32 changeCounter = 0;
    bool operator==(const ReportStamp &) const = default;
};

// The stamp of the file at path now. Nothing when it cannot be read, is no
// SQLite database, or is in WAL mode: there commits leave the main file's
// size, time and counter alone, so the stamp would not see them.
std::optional<ReportStamp> ReadReportStamp(const QString &path);

// <cache folder>/seen-whole.ini: where the stamps are kept.
QString SeenWholeStore();

// The stamp under which the report at path was last seen whole; nothing
// when none is kept.
std::optional<ReportStamp> SeenWholeStamp(const QString &path, const QString &store = SeenWholeStore());

// Keeps stamp as the report's whole state; only the most recently kept
// reports stay, so the store stays small.
void RememberSeenWhole(const QString &path, const ReportStamp &stamp, const QString &store = SeenWholeStore());
