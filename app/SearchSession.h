#pragma once
// What the main window keeps of the searches: the pending search statement,
// the records of the page on show, the point of the last right-button press
// over a file-list row, and the extended search dialog.
#include "report/SqliteHandles.h"
#include "search/utContinueSearchThread.h"

#include <QPoint>
#include <QPointer>
#include <memory>
#include <optional>

class TSearchForm;

struct TSearchSession {
    // Stays open between pages; each page continues where the last stopped.
    SqliteStatement statement;
    // Owned here, shown in the file list; freed only when no node refers to it.
    std::unique_ptr<TSearchPage> page;
    std::optional<QPoint> pressPoint; // viewport coordinates of the file list
    QPointer<TSearchForm> form;
};
