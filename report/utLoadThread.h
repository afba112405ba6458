#pragma once
// Preparation of a report: the viewer's indexes and marks table are added on
// every opening, inside one transaction, with fixed progress texts and, for
// an index being built, how far it is.
#include "report/ErrorReason.h"
#include "report/ReportStamp.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

struct sqlite3;

// One step: the progress shown before it (-1: the text stays) and its statement.
struct PreparationStep {
    int percent;
    const char *sql;
};

// In order: the eight indexes on struct_drive_table, the marks table and its
// two indexes.
extern const std::array<PreparationStep, 11> kPreparationSteps;

// The busy text of the preparation without a percentage, with its trailing blank.
QString PreparationCaption();
// "Подготовка отчета. Пожалуйста подождите. N%"
QString PreparationText(int percent);
// The busy text while index number (1-based, of kIndexCount) is built.
QString IndexBuildText(int percent, const char *sql, int number, int indexPercent);
// The busy text while the pages are checked.
QString PageCheckText(int percent);

// Why a preparation failed: the step (a Russian phrase for the user), the
// engine's error text, and whether the report can be shown at all (its tree
// table is missing or lacks a column the viewer needs to show a tree).
struct PreparationFailure {
    QString step;
    QString error;
    // What is wrong, for the user's sentence: the tree table's or the marks
    // table's flaw when a check found one, else the error's.
    ErrorCause cause;
    bool cannotShow = false;
    // The file refused a write (SQLite's "readonly"): the plain reason is
    // that it cannot be written, which the viewer can tell better.
    bool writeRefused = false;
};

// What the viewer knows of the file's state before a preparation, and
// what the preparation learns.
struct WholeState {
    // In: the stamp under which the viewer last saw the file whole.
    std::optional<ReportStamp> seenWhole;
    // Out: the stamp of the state this run left and knows whole; empty when
    // the run failed or the file has no stamp.
    std::optional<ReportStamp> now;
    // Out: this run read the file's pages (built indexes or checked them).
    bool readWhole = false;
};

// How long a connection to the report waits for another viewer or program
// to let go of the file before a read, write or save fails as busy.
inline constexpr int kReportBusyTimeoutMs = 5000;

// Opens a connection of its own on an existing file and runs every step,
// calling setText with each progress text. A report whose schema this run
// left unchanged (prepared before) gets a quick check of its pages instead,
// since no index creation read them, unless its stamp is the one under which
// it was last seen whole. Any failure stops at that step and returns false,
// filling *failure when given; the changes of this run are then discarded,
// since the transaction is never committed.
bool PrepareReport(const QString &path, const std::function<void(const QString &text)> &setText,
                   PreparationFailure *failure = nullptr, WholeState *whole = nullptr);

// Checks that the tree table exists with every column the viewer needs to
// show a tree (the ones it only shows may be missing); false with the
// reason (and its cause, when asked) otherwise.
bool TreeTableUsable(sqlite3 *db, QString *reason, ErrorCause *cause = nullptr);
// Lets the connection read the columns the viewer only shows, and those only
// the searches select, from a tree table that lacks them, as empty ones;
// returns the names of the shown ones that are missing. Raises ESQLite3.
QStringList StandInForShownColumns(sqlite3 *db);
// Checks that the marks table is a table with the columns the viewer
// writes; false with the reason otherwise.
bool MarksTableUsable(sqlite3 *db, QString *reason, ErrorCause *cause = nullptr);
