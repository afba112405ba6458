/*
 * WriteReport records the path that the parameterless OpenWindow opens, so a report must be
 * written first; CloseWindow clears the file tree before destroying the window and also copes with
 * a window never opened.
 */
#include "WindowFixture.h"

#include "browse/uDirectoryList.h"
#include "platform/CheckTree.h"

void WindowTest::WriteReport(const QString &path, const QList<FixtureRow> &rows) {
    m_path = path;
    WriteSqlReport(m_path, rows);
}

void WindowTest::OpenWindow() {
    w = std::make_unique<TMainForm>(m_path);
    ASSERT_TRUE(WaitFor([&] { return w->ReportRoot() != nullptr; }));
}

void WindowTest::CloseWindow() {
    if (w)
        w->FilesTree().Clear();
    w.reset();
}

CheckNode *WindowTest::NodeNamed(CheckTree &tree, const QString &name) {
    // Nodes without a record are skipped.
    for (CheckNode *n = tree.GetNext(nullptr); n; n = tree.GetNext(n))
        if (RecordOfNode(tree, n) && RecordOfNode(tree, n)->Name().toString() == name)
            return n;
    return nullptr;
}
