#pragma once
// Preparation of a report: the viewer's indexes and marks table are added on
// every opening, inside one transaction, with fixed progress texts.
#include "report/ErrorReason.h"

#include <QString>
#include <array>
#include <functional>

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

// Why a preparation failed: the step (a Russian phrase for the user), the
// engine's error text, and whether the report can be shown at all (its tree
// table is missing or lacks a column the viewer reads).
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

// The columns of struct_drive_table that every folder load reads.
extern const std::array<const char *, 11> kTreeColumns;

// Opens a connection of its own on an existing file and runs every step,
// calling setText with each progress text. A report whose schema this run
// left unchanged (prepared before) gets a quick check of its pages instead,
// since no index creation read them. Any failure stops at that step and
// returns false, filling *failure when given; the changes of this run are
// then discarded, since the transaction is never committed.
bool PrepareReport(const QString &path, const std::function<void(const QString &text)> &setText,
                   PreparationFailure *failure = nullptr);

// Checks that the tree table exists with every column the viewer reads;
// false with the reason (and its cause, when asked) otherwise.
bool TreeTableUsable(sqlite3 *db, QString *reason, ErrorCause *cause = nullptr);
// Checks that the marks table is a table with the columns the viewer
// writes; false with the reason otherwise.
bool MarksTableUsable(sqlite3 *db, QString *reason, ErrorCause *cause = nullptr);
