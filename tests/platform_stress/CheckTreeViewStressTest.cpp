// A worker adds and deletes thousands of nodes of a shown view inside an
// update block while the main thread sits in a modal loop and keeps poking
// the view. Meant to run under AddressSanitizer: any read of a freed node or
// record by the view is reported there.
#include "platform/CheckTreeView.h"
#include "platform/ThreadHandover.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <memory>
#include <random>
#include <vector>

namespace {

// The records belong to the test, as node records belong to the program:
// whoever deletes a node frees its record too.
void FreeRecords(CheckTree &tree, CheckNode *node)
{
    // Children are freed before the node itself, depth first. With node nullptr the walk covers
    // the top level and its subtrees, and the `if` keeps it from deleting a record of the null
    // node.
    for (CheckNode *c = tree.FirstChild(node); c; c = tree.NextSibling(c))
        FreeRecords(tree, c);
    if (node)
        delete static_cast<QString *>(tree.Record(node));
}

// Each record is a heap QString such as "node 7" for n = 7, owned by the test. It must be freed
// with FreeRecords before its node is deleted or cleared.
CheckNode *AddNamed(CheckTree &tree, CheckNode *parent, int n)
{
    return tree.AddChild(parent, new QString(QString("node %1").arg(n)));
}

// Counts the rows the view should show. A hidden node adds nothing, not even its subtree. A shown
// node adds 1, plus its children's rows only when it is expanded. For example, a shown, expanded
// parent with two shown leaves gives 3, and the same parent collapsed gives 1.
int ShownRows(CheckTree &tree, CheckNode *parent)
{
    int rows = 0;
    for (CheckNode *c = tree.FirstChild(parent); c; c = tree.NextSibling(c))
        if (!tree.IsHidden(c))
            rows += 1 + (tree.IsExpanded(c) ? ShownRows(tree, c) : 0);
    return rows;
}

// One worker's job: many random changes, each picked among the live nodes.
void Churn(CheckTree &tree, unsigned seed, int operations)
{
    // Each round passes its own seed, so a round's changes repeat from run to run.
    std::mt19937 rng(seed);
    // live must never hold a deleted node, because pick would hand it back. Every operation that
    // deletes nodes therefore rebuilds the list through relist.
    std::vector<CheckNode *> live;
    for (CheckNode *n = tree.GetNext(nullptr); n; n = tree.GetNext(n))
        live.push_back(n);
    auto pick = [&]() -> CheckNode * {
        // On an empty tree pick yields nullptr, and the `!n` test below then forces an add.
        return live.empty() ? nullptr : live[rng() % live.size()];
    };
    auto relist = [&] {
        live.clear();
        for (CheckNode *n = tree.GetNext(nullptr); n; n = tree.GetNext(n))
            live.push_back(n);
    };
    // The choice of op splits 100 as follows: add 45, delete a node 30, delete its children 5, set
    // the check state 8, toggle expansion 5, focus and select 4, sort 2, clear 1.
    for (int i = 0; i < operations; ++i) {
        if (i % 100 == 0)
            QThread::usleep(300); // let the main thread poke the frozen view meanwhile
        const unsigned op = rng() % 100;
        CheckNode *n = pick();
        if (op < 45 || !n) {
            // A quarter of the adds go to the top level. The rest go under the picked node, which
            // is also the top level when n is null.
            CheckNode *parent = rng() % 4 == 0 ? nullptr : n;
            CheckNode *child = AddNamed(tree, parent, i);
            // About one child in three is added hidden, so ShownRows and the view both have hidden
            // subtrees to skip.
            tree.SetHidden(child, rng() % 3 == 0);
            if (rng() % 2)
                tree.SetExpanded(child, true);
            // Adding frees nothing, so the new node is appended without a full relist.
            live.push_back(child);
        } else if (op < 75) {
            // The records are freed first because, once DeleteNode has run, neither n's record nor
            // its children can be reached.
            FreeRecords(tree, n);
            tree.DeleteNode(n);
            relist();
        } else if (op < 80) {
            // Only the children's records are freed here, since n itself stays in the tree.
            for (CheckNode *c = tree.FirstChild(n); c; c = tree.NextSibling(c))
                FreeRecords(tree, c);
            tree.DeleteChildren(n);
            relist();
        } else if (op < 88) {
            tree.SetCheckState(n, rng() % 2 ? CheckState::Ticked : CheckState::Unticked);
        } else if (op < 93) {
            tree.SetExpanded(n, !tree.IsExpanded(n));
        } else if (op < 97) {
            tree.SetFocused(n);
            tree.ClearSelection();
            tree.SetSelected(n, true);
        } else if (op < 99) {
            // The comparator is a three-way compare of node addresses, giving an order that is
            // arbitrary but consistent.
            tree.Sort(nullptr, [](CheckNode *x, CheckNode *y) { return x < y ? -1 : x > y ? 1 : 0; }, rng() % 2);
        } else {
            // Every record is freed through the top level before Clear drops every node. The local
            // list is emptied to match.
            FreeRecords(tree, nullptr);
            tree.Clear();
            live.clear();
        }
    }
}

// Sends a left press at a random viewport point, then a random key, then a hit-test and a paint.
// qMax(1, …) keeps the modulo from dividing by zero while the viewport has no size.
void Poke(CheckTreeView &view, std::mt19937 &rng)
{
    QWidget *vp = view.viewport();
    const QPoint pos(rng() % qMax(1, vp->width()), rng() % qMax(1, vp->height()));
    QMouseEvent press(QEvent::MouseButtonPress, pos, vp->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    static const int keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_Right, Qt::Key_Left,
                               Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home};
    // The index is rng() % 8 because the keys array holds exactly 8 entries.
    QKeyEvent key(QEvent::KeyPress, keys[rng() % 8], Qt::NoModifier);
    QApplication::sendEvent(&view, &key);
    // The result is discarded; only the lookup on a possibly changing tree matters.
    view.NodeAt(pos);
    // repaint paints at once, not later as update would, so the paint runs while the worker may be
    // in the middle of a change.
    vp->repaint();
}

} // namespace

TEST(CheckTreeViewStress, WorkerChurnsWhileViewIsShownAndModalLoopRuns)
{
    CheckTree tree;
    CheckTreeView view;
    view.SetTree(&tree);
    view.SetShowTreeLines(true);
    // A node without a record reads as "Error" rather than dereferencing null.
    view.OnGetText = [&tree](CheckNode *n, int) {
        auto *name = static_cast<QString *>(tree.Record(n));
        return name ? *name : QString("Error");
    };
    int decorated = 0;
    view.OnAfterItemPaint = [&](QPainter &p, const QRect &r, CheckNode *n) {
        if (tree.Record(n))
            ++decorated;
        p.drawLine(r.topLeft(), r.bottomLeft());
    };
    view.resize(320, 400);
    view.show();

    // Makes 2000 expanded nodes. Every fifth i goes to the top level; the others go under
    // whichever node is first at the top level.
    for (int i = 0; i < 2000; ++i)
        tree.SetExpanded(AddNamed(tree, i % 5 ? tree.FirstChild(nullptr) : nullptr, i), true);

    // The main thread's pokes have their own fixed seed, separate from the worker's.
    std::mt19937 rng(12345);
    int frozenPokes = 0;
    const int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        view.viewport()->repaint();
        Poke(view, rng);
        // Scrolls to the middle shown row, so pokes land away from the top.
        view.ScrollIntoView(view.NodeAtRow(view.VisibleRowCount() / 2));

        QDialog busy;
        const bool workerCloses = round % 2 == 0;
        tree.BeginUpdate();
        tree.BeginUpdate(); // nested, as the handlers do
        ASSERT_TRUE(view.IsFrozen());
        // round is copied because the lambda runs on another thread while the loop moves on. The
        // rest is shared by reference and outlives the worker because of the wait at 183.
        QThread *worker = QThread::create([&, round] {
            tree.BeginUpdate();
            Churn(tree, 1000 + round, 4000);
            tree.EndUpdate();
            tree.EndUpdate();
            if (workerCloses)
                tree.EndUpdate();
            // Accepting busy is what ends busy.exec() at 181 on the main thread.
            PostToOwner(&busy, [&busy] { busy.accept(); }); // as a job's worker closes its busy window
        });
        // The 1 ms timer fires inside busy's modal loop. frozenPokes counts the pokes that landed
        // while the update block was open.
        QTimer poker;
        QObject::connect(&poker, &QTimer::timeout, &view, [&] {
            frozenPokes += view.IsFrozen();
            Poke(view, rng);
        });
        poker.start(1);
        // Starting from a zero-time single shot defers the start until busy.exec() runs the event
        // loop. The worker's accept therefore cannot reach a dialog that is not yet executing.
        QTimer::singleShot(0, worker, [worker] { worker->start(); });
        busy.exec();
        poker.stop();
        // The worker may still be returning after its accept, so it must finish before it is
        // deleted.
        worker->wait();
        delete worker;
        if (!workerCloses)
            tree.EndUpdate();
        // Handles whatever events the unfreeze posted before the row count is compared.
        QApplication::processEvents();

        ASSERT_FALSE(view.IsFrozen());
        // After the churn, the view's row count must agree with a fresh walk of the tree.
        ASSERT_EQ(view.VisibleRowCount(), ShownRows(tree, nullptr)) << "round " << round;
        for (int k = 0; k < 5; ++k)
            Poke(view, rng);
        // Refills a tree that clears and deletions have thinned out, so later rounds still have
        // nodes to work on.
        if (tree.TotalCount() < 500)
            for (int i = 0; i < 1500; ++i)
                AddNamed(tree, nullptr, i);
    }
    EXPECT_GT(decorated, 0);
    // More frozen pokes than rounds means, on average, more than one poke per round reached the
    // view mid-update.
    EXPECT_GT(frozenPokes, rounds);
    // Frees the records still in the tree; the tree and view themselves go at the end of the
    // scope.
    FreeRecords(tree, nullptr);
}

// The program clears and drops trees while their views live on.
TEST(CheckTreeViewStress, ViewOutlivesItsTree)
{
    CheckTreeView view;
    view.resize(200, 200);
    view.show();
    for (int round = 0; round < 3; ++round) {
        auto tree = std::make_unique<CheckTree>();
        for (int i = 0; i < 50; ++i)
            tree->SetExpanded(tree->AddChild(i % 2 ? tree->FirstChild(nullptr) : nullptr, nullptr), true);
        view.SetTree(tree.get());
        view.viewport()->repaint();
        ASSERT_EQ(view.VisibleRowCount(), 50);
        // In round 1 the tree is destroyed with an update block still open.
        if (round == 1)
            tree->BeginUpdate(); // dropped while frozen
        // Destroying the tree must detach it from the view: Tree() is null, the view is not
        // frozen, and painting and hit-tests find nothing.
        tree.reset();
        EXPECT_EQ(view.Tree(), nullptr);
        EXPECT_FALSE(view.IsFrozen());
        view.viewport()->repaint();
        EXPECT_EQ(view.NodeAt(QPoint(5, 5)), nullptr);
    }
}
