#include "platform/CheckTreeAccessible.h"
#include "platform/CheckTreeView.h"
#include "SendKey.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <map>
#include <vector>

namespace {

// What reached the bridge: the event, the cell it names and, for a state
// change, whether the check changed.
struct Sent {
    QAccessible::Event type;
    int child;
    bool checked;
    QString value; // of a value change
};
std::vector<Sent> g_sent;

void Record(QAccessibleEvent *event)
{
    bool checked = false;
    QString value;
    if (event->type() == QAccessible::StateChanged)
        checked = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().checked;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
    g_sent.push_back({event->type(), event->child(), checked, value});
}

// Stands where the platform's bridge would: the offscreen platform has none.
struct Listening {
    CheckTreeEventSink previous;
    Listening()
    {
        previous = SetCheckTreeEventSink(Record);
        g_sent.clear();
    }
    ~Listening() { SetCheckTreeEventSink(previous); }
    std::vector<int> Children(QAccessible::Event type, bool checkedOnly = false)
    {
        for (int turn = 0; turn < 3; ++turn) // an action, then its announcement
            QApplication::processEvents();
        std::vector<int> children;
        for (const Sent &s : g_sent)
            if (s.type == type && (!checkedOnly || s.checked))
                children.push_back(s.child);
        g_sent.clear();
        return children;
    }
    // The value changes sent, as "child: text".
    QStringList Said()
    {
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        QStringList said;
        for (const Sent &s : g_sent)
            if (s.type == QAccessible::ValueChanged)
                said << QStringLiteral("%1: %2").arg(s.child).arg(s.value);
        g_sent.clear();
        return said;
    }
};

// docs (expanded) with report.txt ticked and photos (a folder, collapsed,
// with one child) unticked; docs is partly ticked; notes.txt beside docs
// has no box. Shown with the given column captions (none: a plain tree).
struct Fixture {
    CheckTree tree;
    CheckTreeView view;
    CheckNode *docs, *report, *photos, *photo, *notes;
    std::map<CheckNode *, QString> names;

    explicit Fixture(const QStringList &columns = {})
    {
        docs = Add(nullptr, "docs");
        report = Add(docs, "report.txt");
        photos = Add(docs, "photos");
        photo = Add(photos, "cat.jpg");
        notes = Add(nullptr, "notes.txt");
        tree.SetExpanded(docs, true);
        tree.SetCheckState(report, CheckState::Ticked);
        tree.SetCheckType(notes, CheckType::None);
        view.SetTree(&tree);
        if (!columns.isEmpty())
            view.SetColumns(columns, {});
        view.OnGetText = [this](CheckNode *n, int column) {
            return column == 0 ? names[n] : QStringLiteral("%1:%2").arg(names[n]).arg(column);
        };
        view.resize(400, 200);
        view.show();
        QApplication::processEvents();
    }
    CheckNode *Add(CheckNode *parent, const QString &name)
    {
        CheckNode *n = tree.AddChild(parent, nullptr);
        names[n] = name;
        return n;
    }
    QAccessibleInterface *Iface() { return QAccessible::queryAccessibleInterface(&view); }
    QAccessibleTableInterface *Table() { return Iface()->tableInterface(); }
    QAccessibleInterface *Cell(int row, int column = 0) { return Table()->cellAt(row, column); }
    int Columns() { return Table()->columnCount(); }
};

TEST(CheckTreeAccessible, RowsNamesAndStatesOfTheFolderTree)
{
    Fixture f;
    QAccessibleInterface *iface = f.Iface();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Tree);
    ASSERT_NE(f.Table(), nullptr);
    EXPECT_EQ(f.Table()->rowCount(), 4); // cat.jpg is inside the collapsed folder
    EXPECT_EQ(f.Table()->columnCount(), 1);
    EXPECT_EQ(iface->childCount(), 4);

    struct Row {
        const char *name;
        bool checkable, checked, mixed, expandable, expanded;
    };
    const Row rows[] = {
        {"docs", true, true, true, true, true}, // partly: checked and mixed
        {"report.txt", true, true, false, false, false},
        {"photos", true, false, false, true, false},
        {"notes.txt", false, false, false, false, false},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(rows[r].name);
        QAccessibleInterface *cell = f.Cell(r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell, iface->child(r));
        EXPECT_EQ(iface->indexOfChild(cell), r);
        EXPECT_EQ(cell->parent(), iface);
        EXPECT_EQ(cell->role(), QAccessible::TreeItem);
        EXPECT_EQ(cell->text(QAccessible::Name), rows[r].name);
        const QAccessible::State s = cell->state();
        EXPECT_EQ(bool(s.checkable), rows[r].checkable);
        EXPECT_EQ(bool(s.checked), rows[r].checked);
        EXPECT_EQ(bool(s.checkStateMixed), rows[r].mixed);
        EXPECT_EQ(bool(s.expandable), rows[r].expandable);
        EXPECT_EQ(bool(s.expanded), rows[r].expanded);
        EXPECT_EQ(bool(s.collapsed), rows[r].expandable && !rows[r].expanded);
        EXPECT_EQ(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                  rows[r].checkable);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), r);
        // The cell lies on its row, where a pointer finds it again.
        const QRect rect = cell->rect();
        EXPECT_EQ(rect.top(), f.view.viewport()->mapToGlobal(f.view.NodeRect(f.view.NodeAtRow(r)).topLeft()).y());
        EXPECT_EQ(iface->childAt(rect.left() + 60, rect.center().y()), cell);
    }
    EXPECT_EQ(f.Cell(4), nullptr);

    // Opening the folder shows its child in the next row; the cell of a
    // row follows what the row shows.
    QAccessibleInterface *fourth = f.Cell(3);
    f.tree.SetExpanded(f.photos, true);
    EXPECT_EQ(f.Table()->rowCount(), 5);
    EXPECT_EQ(fourth->text(QAccessible::Name), "cat.jpg");
    EXPECT_TRUE(f.Cell(2)->state().expanded);
}

TEST(CheckTreeAccessible, FileListColumnsAndHeaders)
{
    Fixture f({"Name", "Size", "Type"});
    EXPECT_EQ(f.Table()->columnCount(), 3);
    EXPECT_EQ(f.Iface()->childCount(), 4 * 3);
    EXPECT_EQ(f.Table()->columnDescription(1), "Size");
    QAccessibleInterface *size = f.Iface()->child(1 * 3 + 1);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size, f.Cell(1, 1));
    EXPECT_EQ(size->text(QAccessible::Name), "report.txt:1");
    EXPECT_FALSE(size->state().checkable); // the box is in the first column only
    EXPECT_TRUE(f.Cell(1, 0)->state().checked);
    const auto headers = size->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), "Size");
    // The columns lie side by side as the header shows them.
    EXPECT_EQ(f.Cell(1, 2)->rect().left(), f.Cell(1, 1)->rect().right() + 1);
    EXPECT_EQ(f.Iface()->childAt(f.Cell(2, 2)->rect().center().x(), f.Cell(2, 2)->rect().center().y()), f.Cell(2, 2));
}

TEST(CheckTreeAccessible, SelectionFollowsTheTree)
{
    Fixture f;
    f.tree.SetSelected(f.photos, true);
    EXPECT_EQ(f.Table()->selectedRows(), QList<int>{2});
    EXPECT_TRUE(f.Table()->isRowSelected(2));
    EXPECT_TRUE(f.Cell(2)->state().selected);
    EXPECT_FALSE(f.Cell(1)->state().selected);
    EXPECT_EQ(f.Table()->selectedCellCount(), 1);
}

TEST(CheckTreeAccessible, CheckChangesAreAnnouncedForTheRowsSeen)
{
    Fixture f;
    Listening bus;
    for (int r = 0; r < 4; ++r)
        f.Cell(r); // a screen reader has looked at every row
    bus.Children(QAccessible::StateChanged);

    // Ticking docs ticks photos and leaves report.txt ticked: docs and
    // photos change, each once, however many changes the cascade made.
    f.tree.SetCheckState(f.docs, CheckState::Ticked);
    EXPECT_EQ(bus.Children(QAccessible::StateChanged, true), (std::vector<int>{0, 2}));
    EXPECT_TRUE(f.Cell(2)->state().checked);

    // A change made and undone before the loop turns is no news.
    f.tree.SetCheckState(f.report, CheckState::Unticked);
    f.tree.SetCheckState(f.report, CheckState::Ticked);
    EXPECT_EQ(bus.Children(QAccessible::StateChanged, true), (std::vector<int>{}));

    // A job changes the tree inside an update block: nothing may be read
    // meanwhile, and the change is told when the block closes.
    f.tree.BeginUpdate();
    QApplication::processEvents();
    EXPECT_EQ(f.Table()->rowCount(), 0);
    EXPECT_FALSE(f.Cell(0) && f.Cell(0)->isValid());
    f.tree.SetCheckState(f.photos, CheckState::Unticked);
    EXPECT_EQ(bus.Children(QAccessible::StateChanged, true), (std::vector<int>{}));
    f.tree.EndUpdate();
    EXPECT_EQ(bus.Children(QAccessible::StateChanged, true), (std::vector<int>{0, 2}));
    EXPECT_TRUE(f.Cell(0)->state().checkStateMixed);

    // Another node in a row is not a change of its check.
    f.tree.DeleteNode(f.report);
    EXPECT_EQ(bus.Children(QAccessible::StateChanged, true), (std::vector<int>{}));
}

// Where the bridge raises no toggle event for a tree row, each batch of
// changed checks is also said in words, once; elsewhere nothing more is sent.
TEST(CheckTreeAccessible, CheckChangesAreSpokenOncePerBatchWhereAsked)
{
    Fixture f;
    const bool before = SpeakCheckChanges(true);
    Listening bus;
    for (int r = 0; r < 4; ++r)
        f.Cell(r);
    bus.Said();

    const struct {
        CheckNode *Fixture::*node;
        CheckState state;
        QString said;
    } steps[] = {
        {&Fixture::docs, CheckState::Ticked, QStringLiteral("0: docs: отмечено; изменены отметки еще строк: 1")},
        {&Fixture::photos, CheckState::Unticked,
         QStringLiteral("0: docs: отмечено частично; изменены отметки еще строк: 1")},
        {&Fixture::photos, CheckState::PartlyTicked, QStringLiteral("2: photos: отмечено частично")},
        {&Fixture::report, CheckState::Unticked, QStringLiteral("1: report.txt: не отмечено")}, // docs stays partly
    };
    for (const auto &step : steps) {
        f.tree.SetCheckState(f.*step.node, step.state);
        EXPECT_EQ(bus.Said(), QStringList{step.said});
    }

    SpeakCheckChanges(false);
    f.tree.SetCheckState(f.docs, CheckState::Unticked);
    EXPECT_EQ(bus.Said(), QStringList{});
    SpeakCheckChanges(before);
}

TEST(CheckTreeAccessible, ActionsTickAndFocusLikeTheUser)
{
    Fixture f;
    int checking = 0;
    f.tree.OnChecking = [&](CheckNode *, CheckState &, bool &) { ++checking; };
    Listening bus;
    QAccessibleInterface *photos = f.Cell(2);
    photos->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(f.tree.GetCheckState(f.photos), CheckState::Unticked); // not inside the caller's call
    EXPECT_EQ(bus.Children(QAccessible::StateChanged, true), (std::vector<int>{2}));
    EXPECT_EQ(f.tree.GetCheckState(f.photos), CheckState::Ticked);
    EXPECT_GE(checking, 1); // through the handlers, as a click

    f.Cell(3)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); // no box
    QApplication::processEvents();
    EXPECT_EQ(f.tree.GetCheckState(f.notes), CheckState::Unticked);

    EXPECT_TRUE(f.Table()->selectRow(1));
    QApplication::processEvents();
    EXPECT_EQ(f.tree.Focused(), f.report);
    EXPECT_TRUE(f.tree.IsSelected(f.report));
}

TEST(CheckTreeAccessible, FocusMovesWithTheFocusedRow)
{
    Fixture f;
    Listening bus;
    f.view.activateWindow();
    f.view.setFocus();
    f.tree.SetFocused(f.docs);
    QApplication::processEvents();
    if (!f.view.hasFocus())
        GTEST_SKIP() << "this platform gives no window the keyboard focus";
    bus.Children(QAccessible::Focus);

    Key(&f.view, Qt::Key_Down);
    EXPECT_EQ(bus.Children(QAccessible::Focus), (std::vector<int>{1}));
    EXPECT_EQ(f.Iface()->focusChild(), f.Cell(1));
    EXPECT_TRUE(f.Cell(1)->state().focused);
    EXPECT_FALSE(f.Cell(0)->state().focused);

    Key(&f.view, Qt::Key_End);
    Key(&f.view, Qt::Key_Space); // no box on notes.txt: focus only
    EXPECT_EQ(bus.Children(QAccessible::Focus), (std::vector<int>{3}));

    // Taking the focus back says again where it is.
    f.view.clearFocus();
    QApplication::processEvents();
    bus.Children(QAccessible::Focus);
    f.view.setFocus();
    const std::vector<int> again = bus.Children(QAccessible::Focus);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), 3);
}

} // namespace
