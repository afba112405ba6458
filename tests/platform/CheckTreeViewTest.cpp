/*
 * Drives CheckTreeView with synthetic mouse and key events against a CheckTree and checks what the
 * view shows and what it changes in the tree. The tests cover rows following the tree's hidden and
 * expanded flags, focus, selection and check changes passing through the tree's events, header
 * clicks and column colours, freezing during update blocks (including one closed on a worker
 * thread), painting only the rows on screen, and scrolling nodes into view both down and sideways.
 * Fixture builds a five-node tree with named nodes. Its OnGetText records every name the view asks
 * for, so a test can compare what one paint read against the visible rows.
 */
#include "platform/CheckTreeView.h"
#include "SendKey.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <map>
#include <set>

namespace {

// Uses sendEvent rather than postEvent, so the view's handlers have run by the time Click returns.
// With dbl set, a double-click event takes the place of the press, and the release still follows.
void Click(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton, bool dbl = false)
{
    QMouseEvent press(dbl ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, pos, w->mapToGlobal(pos),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The release reports no buttons held, as a real release does after the press set the button.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A small tree: top (expanded) with a, hidden h, b; b has a child b1.
struct Fixture {
    CheckTree tree;
    // Declared after tree, so it is destroyed first and never holds a pointer to a destroyed tree.
    CheckTreeView view;
    CheckNode *top, *a, *h, *b, *b1;
    // Nodes are added with null data, so this map is the only source of their labels; operator[]
    // in OnGetText gives an empty name to a node that is not in it.
    std::map<CheckNode *, QString> names;
    // A multiset, so a name asked for twice in one paint shows up twice, and the expected sets
    // with one of each prove one request per row.
    std::multiset<QString> painted; // names asked for text since the last clear

    // Leaves top expanded, h hidden and b collapsed, so the visible rows start as top, a, b.
    Fixture()
    {
        top = Add(nullptr, "top");
        a = Add(top, "a");
        h = Add(top, "h");
        b = Add(top, "b");
        b1 = Add(b, "b1");
        tree.SetHidden(h, true);
        tree.SetExpanded(top, true);
        view.SetTree(&tree);
        view.SetShowTreeLines(true);
        // Set before show, so the first paint already reads names through it.
        view.OnGetText = [this](CheckNode *n, int) {
            painted.insert(names[n]);
            return names[n];
        };
        view.resize(300, 200);
        view.show();
        // Lets the show, layout and first paint run before a test starts sending input.
        QApplication::processEvents();
    }
    CheckNode *Add(CheckNode *parent, const QString &name)
    {
        // A null parent makes a top-level node.
        CheckNode *n = tree.AddChild(parent, nullptr);
        names[n] = name;
        return n;
    }
    // Reads the rows in display order through NodeAtRow, so it shows what the view has laid out
    // rather than the tree's own order.
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < view.VisibleRowCount(); ++i)
            rows << names[view.NodeAtRow(i)];
        return rows;
    }
    // A point inside the row 40 px right of its centre; the tests rely on a click there focusing
    // and selecting the row without toggling its box.
    QPoint RowPoint(CheckNode *n) { return view.NodeRect(n).center() + QPoint(40, 0); }
    // Clears before a synchronous repaint, so painted then holds exactly the names read during
    // that one paint.
    void Repaint()
    {
        painted.clear();
        view.viewport()->repaint();
    }
};

} // namespace

TEST(CheckTreeView, HiddenNodesAreNeverDrawnNorReachedByKeys)
{
    Fixture f;
    EXPECT_EQ(f.Rows(), QStringList({"top", "a", "b"}));
    f.Repaint();
    EXPECT_EQ(f.painted, (std::multiset<QString>{"top", "a", "b"}));

    // b1 appears right after b once b opens, and unhiding h places it in its child position
    // between a and b.
    f.tree.SetExpanded(f.b, true);
    EXPECT_EQ(f.Rows(), QStringList({"top", "a", "b", "b1"}));
    f.tree.SetHidden(f.h, false);
    EXPECT_EQ(f.Rows(), QStringList({"top", "a", "h", "b", "b1"}));
    // Hidden again so that the key steps below have to skip it.
    f.tree.SetHidden(f.h, true);

    Click(f.view.viewport(), f.RowPoint(f.a));
    EXPECT_EQ(f.tree.Focused(), f.a);
    EXPECT_TRUE(f.tree.IsSelected(f.a));
    // Moving the focus also moves the selection: a is deselected and b selected.
    Key(&f.view, Qt::Key_Down);
    EXPECT_EQ(f.tree.Focused(), f.b); // h skipped
    EXPECT_FALSE(f.tree.IsSelected(f.a));
    EXPECT_TRUE(f.tree.IsSelected(f.b));
    // End reaches b1 because b is still expanded, which makes b1 the last visible row.
    Key(&f.view, Qt::Key_End);
    EXPECT_EQ(f.tree.Focused(), f.b1);
    // Neither the Alt nor the Ctrl combination moves the focus; the check below proves both were
    // left alone.
    Key(&f.view, Qt::Key_Left, Qt::AltModifier); // Back belongs to the window
    Key(&f.view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(f.tree.Focused(), f.b1);
    // Left on a collapsed child moves to its parent; on an expanded node it collapses it instead.
    Key(&f.view, Qt::Key_Left); // to the parent
    EXPECT_EQ(f.tree.Focused(), f.b);
    Key(&f.view, Qt::Key_Left); // collapses
    EXPECT_FALSE(f.tree.IsExpanded(f.b));
    Key(&f.view, Qt::Key_Home);
    EXPECT_EQ(f.tree.Focused(), f.top);
    Key(&f.view, Qt::Key_Up); // stays at the first row
    EXPECT_EQ(f.tree.Focused(), f.top);
}

TEST(CheckTreeView, SpaceAndCheckBoxClicksGoThroughTheNormalPath)
{
    Fixture f;
    QStringList log;
    f.tree.OnChecking = [&](CheckNode *n, CheckState &, bool &) { log << "+" + f.names[n]; };
    f.view.OnMouseDown = [&](QMouseEvent *) {
        log << "down focus=" + (f.tree.Focused() ? f.names[f.tree.Focused()] : QString("-"));
    };
    f.view.OnKeyDown = [&](QKeyEvent *e) { log << QString("key %1").arg(e->key() == Qt::Key_Space ? "space" : "?"); };

    // A click on a row: the handler first, then the focus.
    Click(f.view.viewport(), f.RowPoint(f.a));
    EXPECT_EQ(f.tree.Focused(), f.a);
    // Space toggles the focused row. a becomes the only ticked child of top, which makes top
    // PartlyTicked.
    Key(&f.view, Qt::Key_Space);
    EXPECT_EQ(f.tree.GetCheckState(f.a), CheckState::Ticked);
    EXPECT_EQ(f.tree.GetCheckState(f.top), CheckState::PartlyTicked);
    // "down focus=-" shows OnMouseDown ran before the click set any focus. OnChecking then runs
    // for a before its parent top.
    EXPECT_EQ(log, QStringList({"down focus=-", "key space", "+a", "+top"}));
    Key(&f.view, Qt::Key_Space);
    EXPECT_EQ(f.tree.GetCheckState(f.a), CheckState::Unticked);

    // The check box of another row: toggles it without moving the focus.
    log.clear();
    // The box of b, a row other than the focused one.
    const QRect box = f.view.CheckBoxRect(f.b);
    ASSERT_FALSE(box.isEmpty());
    Click(f.view.viewport(), box.center());
    EXPECT_EQ(f.tree.GetCheckState(f.b), CheckState::Ticked);
    EXPECT_EQ(f.tree.GetCheckState(f.b1), CheckState::Ticked); // loaded though collapsed
    EXPECT_EQ(f.tree.Focused(), f.a);
    // The checks run in order: the clicked node, then its child, then the parent whose state is
    // recomputed. top stays PartlyTicked because a and h are unticked.
    EXPECT_EQ(log, QStringList({"down focus=a", "+b", "+b1", "+top"}));

    // Partly ticked goes to ticked, for every child including the hidden one.
    Click(f.view.viewport(), f.view.CheckBoxRect(f.top).center());
    EXPECT_EQ(f.tree.GetCheckState(f.top), CheckState::Ticked);
    EXPECT_EQ(f.tree.GetCheckState(f.h), CheckState::Ticked);
    Click(f.view.viewport(), f.view.CheckBoxRect(f.top).center());
    EXPECT_EQ(f.tree.GetCheckState(f.h), CheckState::Unticked);

    // A veto leaves the box as it was.
    f.tree.OnChecking = [](CheckNode *, CheckState &, bool &allowed) { allowed = false; };
    Click(f.view.viewport(), f.view.CheckBoxRect(f.a).center());
    EXPECT_EQ(f.tree.GetCheckState(f.a), CheckState::Unticked);
}

TEST(CheckTreeView, ExpandButtonAsksTheTreeAndDoubleClickReports)
{
    Fixture f;
    int expanding = 0;
    // Adding a child from inside OnExpanding stands in for loading on demand; the new row must
    // appear in the same expansion.
    f.tree.OnExpanding = [&](CheckNode *n, bool &) {
        ++expanding;
        f.Add(n, "loaded");
    };
    const QRect button = f.view.ExpandButtonRect(f.b);
    ASSERT_FALSE(button.isEmpty());
    // a has no children, so it gets no button.
    EXPECT_TRUE(f.view.ExpandButtonRect(f.a).isEmpty());
    Click(f.view.viewport(), button.center());
    EXPECT_EQ(expanding, 1);
    // "loaded" comes after b1 because AddChild appends.
    EXPECT_EQ(f.Rows(), QStringList({"top", "a", "b", "b1", "loaded"}));
    Click(f.view.viewport(), f.view.ExpandButtonRect(f.b).center());
    EXPECT_EQ(f.Rows(), QStringList({"top", "a", "b"}));

    // Closing the folder that holds the focus hands the focus to the folder.
    Click(f.view.viewport(), f.view.ExpandButtonRect(f.b).center());
    f.tree.SetFocused(f.b1);
    f.tree.SetSelected(f.b1, true);
    Click(f.view.viewport(), f.view.ExpandButtonRect(f.b).center());
    EXPECT_EQ(f.Rows(), QStringList({"top", "a", "b"}));
    EXPECT_EQ(f.tree.Focused(), f.b);
    // The selection moves with the focus: b is selected and b1 no longer is.
    EXPECT_TRUE(f.tree.IsSelected(f.b) && !f.tree.IsSelected(f.b1));
    // A focus outside it stays where it is.
    Click(f.view.viewport(), f.view.ExpandButtonRect(f.b).center());
    f.tree.SetFocused(f.a);
    Click(f.view.viewport(), f.view.ExpandButtonRect(f.b).center());
    EXPECT_EQ(f.tree.Focused(), f.a);

    // A folder without the has-children flag shows no button, even with children.
    f.tree.SetHasChildren(f.b, false);
    EXPECT_TRUE(f.view.ExpandButtonRect(f.b).isEmpty());

    int dbl = 0;
    f.view.OnDblClick = [&] { ++dbl; };
    // The double-click event itself, not two single clicks, is what fires OnDblClick.
    Click(f.view.viewport(), f.RowPoint(f.a), Qt::LeftButton, true);
    EXPECT_EQ(dbl, 1);
}

TEST(CheckTreeView, HeaderClicksAndColumnColour)
{
    CheckTree tree;
    for (int i = 0; i < 3; ++i)
        tree.AddChild(nullptr, nullptr);
    CheckTreeView view;
    view.SetTree(&tree);
    // The widths place column 1 at x 120 to 200 when nothing is scrolled.
    view.SetColumns({"Name", "Size", "Type"}, {120, 80, 80});
    view.SetFullRowSelect(true);
    view.OnGetText = [](CheckNode *, int column) { return QString("c%1").arg(column); };
    QList<QPair<int, Qt::MouseButton>> clicks;
    view.OnHeaderClick = [&](int column, Qt::MouseButton b) { clicks.append({column, b}); };
    view.resize(400, 200);
    view.show();
    QApplication::processEvents();
    ASSERT_TRUE(view.Header()->isVisible());

    QWidget *header = view.Header()->viewport();
    // 40 px into section 1 at half the header's height, in the header viewport's own coordinates.
    const QPoint size(view.Header()->sectionViewportPosition(1) + 40, view.Header()->height() / 2);
    Click(header, size);
    Click(header, size, Qt::RightButton);
    // Both buttons are reported, each with the column under the point.
    EXPECT_EQ(clicks, (QList<QPair<int, Qt::MouseButton>>{{1, Qt::LeftButton}, {1, Qt::RightButton}}));

    const QColor grey(0xF7, 0xF7, 0xF7);
    view.SetColumnColor(1, grey);
    QImage image = view.viewport()->grab().toImage();
    // Three rows plus 10 px lands in empty space, so only the background colour is read. x 150
    // lies in column 1's span; 50 and 250 lie in columns 0 and 2.
    const int below = view.RowHeight() * 3 + 10; // under the last row
    EXPECT_EQ(image.pixelColor(150, below), grey);
    EXPECT_NE(image.pixelColor(50, below), grey);
    EXPECT_NE(image.pixelColor(250, below), grey);
    // An invalid QColor clears the column colour.
    view.SetColumnColor(1, QColor());
    image = view.viewport()->grab().toImage();
    EXPECT_NE(image.pixelColor(150, below), grey);
}

// A worker changes the tree inside an update block: the view reads nothing
// meanwhile and shows what the tree says once the block has closed.
TEST(CheckTreeView, FrozenWhileUpdatingAndRestoredAfterwards)
{
    Fixture f;
    int downs = 0;
    f.view.OnMouseDown = [&](QMouseEvent *) { ++downs; };
    // One click before the update block shows OnMouseDown works and puts the focus on a.
    Click(f.view.viewport(), f.RowPoint(f.a));
    ASSERT_EQ(downs, 1);

    f.tree.BeginUpdate();
    EXPECT_TRUE(f.view.IsFrozen());
    f.Repaint();
    EXPECT_TRUE(f.painted.empty());
    // While frozen the view reads nothing from the tree: no node at a point and no rows at all.
    EXPECT_EQ(f.view.NodeAt(QPoint(40, 5)), nullptr);
    EXPECT_EQ(f.view.VisibleRowCount(), 0);
    // Input is dropped while frozen. downs stays 1, and Space does not move the focus or tick
    // anything.
    Click(f.view.viewport(), QPoint(40, 5));
    Key(&f.view, Qt::Key_Space);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(f.tree.Focused(), f.a);

    CheckNode *fresh = nullptr;
    QThread *worker = QThread::create([&] {
        // Deletes a node the view has already painted and focused, so a thaw that used stale data
        // would show it.
        f.tree.DeleteNode(f.a); // the focused, painted node
        fresh = f.Add(f.b1, "fresh");
        f.tree.SetExpanded(f.b, true);
        f.tree.SetExpanded(f.b1, true);
        f.tree.SetFocused(fresh);
        f.tree.SetSelected(fresh, true);
        f.tree.EndUpdate(); // the last block closes on the worker
    });
    worker->start();
    // Polls every 5 ms and repaints between polls, showing that no paint reads the tree while the
    // worker edits it.
    while (!worker->wait(5)) {
        f.Repaint();
        EXPECT_TRUE(f.painted.empty());
    }
    delete worker;
    // The worker closed the block, yet the view thaws only when the main thread handles events.
    EXPECT_TRUE(f.view.IsFrozen()); // re-attaching waits for the main thread
    QApplication::processEvents();
    ASSERT_FALSE(f.view.IsFrozen());
    // a is gone, and b and b1 are now expanded, so fresh shows under b1.
    EXPECT_EQ(f.Rows(), QStringList({"top", "b", "b1", "fresh"}));
    f.Repaint();
    EXPECT_EQ(f.painted, (std::multiset<QString>{"top", "b", "b1", "fresh"}));
    // Up from fresh lands on b1, so the view's row order matches the rebuilt tree.
    Key(&f.view, Qt::Key_Up);
    EXPECT_EQ(f.tree.Focused(), f.b1);
}

// 100,000 top-level rows: painting asks only for the rows on screen.
TEST(CheckTreeView, PaintsOnlyVisibleRows)
{
    CheckTree tree;
    for (int i = 0; i < 100000; ++i)
        tree.AddChild(nullptr, nullptr);
    CheckTreeView view;
    view.SetTree(&tree);
    view.SetColumns({"Name", "Size"}, {100, 100});
    int asked = 0;
    view.OnGetText = [&](CheckNode *, int) {
        ++asked;
        return QString("x");
    };
    view.resize(300, 300);
    view.show();
    QApplication::processEvents();
    // Every row is counted even though only a few are on screen.
    EXPECT_EQ(view.VisibleRowCount(), 100000);
    Key(&view, Qt::Key_End);
    EXPECT_EQ(tree.Focused(), tree.LastChild(nullptr));
    // End scrolled far enough that the last node sits at the bottom of the viewport.
    EXPECT_EQ(view.NodeAt(QPoint(10, view.viewport()->height() - 2)), tree.LastChild(nullptr));
    asked = 0;
    view.viewport()->repaint();
    // Adds 2 for the part rows at the top and bottom; two columns give up to two text requests per
    // row. For example, a 260 px viewport with 20 px rows gives 15, which allows 30 requests.
    const int onScreen = view.viewport()->height() / view.RowHeight() + 2;
    EXPECT_GT(asked, 0);
    EXPECT_LE(asked, onScreen * 2);
}

TEST(CheckTreeView, OpeningAFolderAtTheBottomBringsItsContentsIntoView)
{
    CheckTree tree;
    CheckNode *last = nullptr;
    for (int i = 0; i < 40; ++i)
        last = tree.AddChild(nullptr, nullptr);
    // The flag gives the childless last node an expand button before anything is loaded.
    tree.SetHasChildren(last, true);
    // Opening loads its children, as the folder loader does.
    tree.OnExpanding = [&](CheckNode *n, bool &) {
        for (int i = 0; i < 5; ++i)
            tree.AddChild(n, nullptr);
    };
    CheckTreeView view;
    view.SetTree(&tree);
    view.SetShowTreeLines(true);
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    const auto inView = [&](CheckNode *n) {
        const QRect r = view.NodeRect(n);
        return r.top() >= 0 && r.bottom() < view.viewport()->height();
    };
    // Places the last node at the bottom edge, so its children would land below the view unless
    // opening scrolls.
    view.ScrollIntoView(last);
    ASSERT_TRUE(inView(last));

    Click(view.viewport(), view.ExpandButtonRect(last).center());
    ASSERT_TRUE(tree.IsExpanded(last));
    EXPECT_TRUE(inView(last));
    EXPECT_TRUE(inView(tree.LastChild(last)));

    // A folder with more contents than fit stays at the top of the view.
    tree.SetExpanded(last, false);
    for (int i = 0; i < 100; ++i)
        tree.AddChild(last, nullptr);
    view.ScrollIntoView(last);
    Click(view.viewport(), view.ExpandButtonRect(last).center());
    // When the contents don't fit, the folder row goes to the top of the view.
    EXPECT_EQ(view.NodeRect(last).top(), 0);
}

TEST(CheckTreeView, ADeepNodeIsBroughtIntoViewSidewaysBoxFirst)
{
    // 30 nested folders in a narrow view: the deepest one's box lies far to
    // the right until it is scrolled to; going back to the top scrolls back.
    CheckTree tree;
    std::vector<CheckNode *> chain;
    for (int i = 0; i < 30; ++i) {
        // Each node is a child of the one before, and the first is top-level.
        chain.push_back(tree.AddChild(chain.empty() ? nullptr : chain.back(), nullptr));
        // TriState gives every node a check box for CheckBoxRect to report.
        tree.SetCheckType(chain.back(), CheckType::TriState);
    }
    for (CheckNode *n : chain)
        tree.SetExpanded(n, true);
    CheckTreeView view;
    view.SetTree(&tree);
    view.SetShowTreeLines(true);
    view.OnGetText = [](CheckNode *, int) { return QStringLiteral("a folder with a long name"); };
    view.resize(200, 300);
    view.show();
    QApplication::processEvents();
    const auto boxInView = [&](CheckNode *n) {
        const QRect box = view.CheckBoxRect(n);
        return box.isValid() && box.left() >= 0 && box.right() < view.viewport()->width();
    };
    ASSERT_FALSE(boxInView(chain.back()));
    view.ScrollIntoView(chain.back());
    EXPECT_TRUE(boxInView(chain.back()));
    view.ScrollIntoView(chain.front());
    EXPECT_TRUE(boxInView(chain.front()));
    // Going back to the first node returns the horizontal scroll to 0.
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
}

TEST(CheckTreeView, ADeepLastRowIsNotLeftUnderTheScrollBarItBrings)
{
    // 15 nested folders that fit the height exactly, opened and brought into
    // view before any of them was painted: the scroll bar that the deepest
    // name needs takes height, and the row must still show whole.
    CheckTree tree;
    std::vector<CheckNode *> chain;
    for (int i = 0; i < 15; ++i) {
        chain.push_back(tree.AddChild(chain.empty() ? nullptr : chain.back(), nullptr));
        tree.SetCheckType(chain.back(), CheckType::TriState);
    }
    CheckTreeView view;
    view.SetTree(&tree);
    view.SetShowTreeLines(true);
    view.OnGetText = [](CheckNode *, int) { return QStringLiteral("a folder with a long name"); };
    // Exactly 15 rows plus the frame and 4 px, so one added horizontal scroll bar is enough to
    // cover the last row.
    view.resize(300, 15 * view.RowHeight() + 2 * view.frameWidth() + 4);
    view.show();
    QApplication::processEvents();
    // Wide enough for the closed tree in this platform's font.
    view.resize(view.width() + view.horizontalScrollBar()->maximum(), view.height());
    QApplication::processEvents();
    ASSERT_EQ(view.horizontalScrollBar()->maximum(), 0);
    // Opening all of them indents the deepest name beyond the width, which brings in a scroll bar
    // that takes height from the viewport.
    for (CheckNode *n : chain)
        tree.SetExpanded(n, true);
    // Called before any paint of the opened tree, so the view has to allow for that scroll bar's
    // height itself.
    view.ScrollIntoView(chain.back());
    QApplication::processEvents();
    const QRect row = view.NodeRect(chain.back());
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), view.viewport()->height() - 1) << "row " << row.top() << " of "
                                                           << view.viewport()->height();
    const QRect box = view.CheckBoxRect(chain.back());
    EXPECT_TRUE(box.left() >= 0 && box.right() < view.viewport()->width());
}
