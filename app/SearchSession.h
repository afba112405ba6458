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
    // Rows it has answered so far, and whether it was reset after its last
    // page: outside a transaction a statement left on a row holds a read
    // lock, which would keep the viewer that writes the report from saving.
    qint64 rowsRead = 0;
    bool rewound = false;
    // Owned here, shown in the file list; freed only when no node refers to it.
    std::unique_ptr<TSearchPage> page;
    std::optional<QPoint> pressPoint; // viewport coordinates of the file list
    QPointer<TSearchForm> form;
};
