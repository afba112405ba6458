#pragma once
// The fixture of the main-window tests: settings cleared, a report written
// from rows, a window opened on it and waited for until its root is shown.
#include "AppTestSupport.h"

#include "app/Main.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

class CheckTree;
struct CheckNode;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { CloseWindow(); }

    // Writes the report at path with exactly these rows.
    void WriteReport(const QString &path, const QList<FixtureRow> &rows);
    // Opens a window on the report written last and waits for its root.
    void OpenWindow();
    void OpenWindow(const QString &path, const QList<FixtureRow> &rows) {
        WriteReport(path, rows);
        OpenWindow();
    }
    // The file list lets go of the page records first, then the window goes.
    void CloseWindow();

    // The first node of tree, in its order, whose record has this name.
    static CheckNode *NodeNamed(CheckTree &tree, const QString &name);

    QString m_path;
    std::unique_ptr<TMainForm> w;
};
