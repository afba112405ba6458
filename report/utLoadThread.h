#pragma once
// Preparation of a report: the viewer's indexes and marks table are added on
// every opening, inside one transaction, with fixed progress texts.
#include <QString>
#include <array>
#include <functional>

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

// Opens a connection of its own on an existing file and runs every step,
// calling setText with each progress text. Any failure stops at that step and
// returns false; the changes of this run are then discarded, since the
// transaction is never committed.
bool PrepareReport(const QString &path, const std::function<void(const QString &text)> &setText);
