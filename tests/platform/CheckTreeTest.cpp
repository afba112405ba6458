#include "platform/CheckTree.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <thread>
#include <vector>

namespace {

// Records every checking and checked event as "+name" / "name!".
struct Recorder {
    CheckTree &tree;
    QStringList events;
    std::map<CheckNode *, QString> names;

    explicit Recorder(CheckTree &t) : tree(t) { Attach(); }
    void Attach()
    {
        tree.OnChecking = [this](CheckNode *n, CheckState &, bool &) { events << "+" + names[n]; };
        tree.OnChecked = [this](CheckNode *n) { events << names[n] + "!"; };
    }
    CheckNode *Add(CheckNode *parent, const QString &name)
    {
        CheckNode *n = tree.AddChild(parent, nullptr);
        names[n] = name;
        return n;
    }
};

QString Counts(CheckTree &tree, CheckNode *node)
{
    int t = 0, u = 0, p = 0;
    tree.ChildStateCounts(node, &t, &u, &p);
    return QString("%1/%2/%3").arg(t).arg(u).arg(p);
}

} // namespace

TEST(CheckTree, WalksLevelsAndRecords)
{
    CheckTree tree;
    int a = 1, b = 2;
    CheckNode *top = tree.AddChild(nullptr, &a);
    CheckNode *c1 = tree.AddChild(top, &b);
    CheckNode *c2 = tree.AddChild(top, nullptr);
    CheckNode *g = tree.AddChild(c2, nullptr);
    EXPECT_EQ(tree.FirstChild(nullptr), top);
    EXPECT_EQ(tree.FirstChild(top), c1);
    EXPECT_EQ(tree.NextSibling(c1), c2);
    EXPECT_EQ(tree.NextSibling(c2), nullptr);
    EXPECT_EQ(tree.Parent(top), nullptr);
    EXPECT_EQ(tree.Parent(g), c2);
    EXPECT_EQ(tree.Level(top), 0);
    EXPECT_EQ(tree.Level(g), 2);
    EXPECT_EQ(tree.ChildCount(top), 2);
    EXPECT_EQ(tree.ChildCount(nullptr), 1);
    EXPECT_EQ(tree.TotalCount(), 4);
    EXPECT_EQ(tree.Record(top), &a);
    EXPECT_EQ(tree.Record(c1), &b);
    EXPECT_EQ(tree.GetCheckType(g), CheckType::TriState);
    QList<CheckNode *> order;
    for (CheckNode *n = tree.GetNext(nullptr); n; n = tree.GetNext(n))
        order << n;
    EXPECT_EQ(order, (QList<CheckNode *>{top, c1, c2, g}));
}

// Ticking one child reaches every ancestor through the normal path; the node's
// own checked event comes after the ancestors'. Hidden siblings count.
TEST(CheckTree, AncestorsTrackThroughNormalPathWithHiddenNodes)
{
    CheckTree tree;
    Recorder r(tree);
    CheckNode *root = r.Add(nullptr, "root");
    CheckNode *dir = r.Add(root, "dir");
    CheckNode *sub = r.Add(dir, "sub");
    CheckNode *file = r.Add(dir, "file");
    tree.SetHidden(file, true);
    CheckNode *leaf = r.Add(sub, "leaf");

    EXPECT_TRUE(tree.SetCheckState(leaf, CheckState::Ticked));
    EXPECT_EQ(r.events, QStringList({"+leaf", "+sub", "sub!", "+dir", "dir!", "+root", "root!", "leaf!"}));
    EXPECT_EQ(tree.GetCheckState(sub), CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(dir), CheckState::PartlyTicked); // the hidden file is unticked
    EXPECT_EQ(tree.GetCheckState(root), CheckState::PartlyTicked);

    r.events.clear();
    EXPECT_TRUE(tree.SetCheckState(file, CheckState::Ticked));
    // dir is now ticked as a whole, and so is root.
    EXPECT_EQ(r.events, QStringList({"+file", "+dir", "dir!", "+root", "root!", "file!"}));
    EXPECT_EQ(tree.GetCheckState(dir), CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(root), CheckState::Ticked);

    // Setting a state that is already there raises nothing.
    r.events.clear();
    EXPECT_FALSE(tree.SetCheckState(file, CheckState::Ticked));
    EXPECT_TRUE(r.events.isEmpty());
}

// Unticking a parent pushes the state to every loaded descendant, hidden ones
// included, each with its own events.
TEST(CheckTree, DescendantsTrackThroughNormalPath)
{
    CheckTree tree;
    Recorder r(tree);
    CheckNode *top = r.Add(nullptr, "top");
    CheckNode *dir = r.Add(top, "dir");
    CheckNode *a = r.Add(dir, "a");
    CheckNode *b = r.Add(dir, "b");
    tree.SetHidden(b, true);
    CheckNode *other = r.Add(top, "other");
    for (CheckNode *n : {top, dir, a, b, other})
        tree.SetCheckStateDirect(n, CheckState::Ticked);
    EXPECT_TRUE(r.events.isEmpty());

    EXPECT_TRUE(tree.SetCheckState(dir, CheckState::Unticked));
    EXPECT_EQ(r.events, QStringList({"+dir", "+a", "a!", "+b", "b!", "+top", "top!", "dir!"}));
    EXPECT_EQ(tree.GetCheckState(a), CheckState::Unticked);
    EXPECT_EQ(tree.GetCheckState(b), CheckState::Unticked);
    EXPECT_EQ(tree.GetCheckState(top), CheckState::PartlyTicked);
    EXPECT_EQ(tree.GetCheckState(other), CheckState::Ticked);

    // Partly ticked is not pushed down.
    tree.SetCheckStateDirect(top, CheckState::Ticked);
    r.events.clear();
    EXPECT_TRUE(tree.SetCheckState(top, CheckState::PartlyTicked));
    EXPECT_EQ(r.events, QStringList({"+top", "top!"}));
    EXPECT_EQ(tree.GetCheckState(other), CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(dir), CheckState::Unticked);
}

TEST(CheckTree, DetachedHandlersStillTrackAndReattachWorks)
{
    CheckTree tree;
    Recorder r(tree);
    CheckNode *p = r.Add(nullptr, "p");
    CheckNode *a = r.Add(p, "a");
    CheckNode *b = r.Add(p, "b");
    tree.SetHidden(b, true);

    tree.OnChecking = {};
    tree.OnChecked = {};
    EXPECT_TRUE(tree.SetCheckState(p, CheckState::Ticked));
    EXPECT_EQ(tree.GetCheckState(a), CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(b), CheckState::Ticked);
    EXPECT_TRUE(tree.SetCheckState(b, CheckState::Unticked));
    EXPECT_EQ(tree.GetCheckState(p), CheckState::PartlyTicked);
    EXPECT_TRUE(r.events.isEmpty());

    // Only the checked handler attached again.
    tree.OnChecked = [&](CheckNode *n) { r.events << r.names[n] + "!"; };
    EXPECT_TRUE(tree.SetCheckState(a, CheckState::Unticked));
    EXPECT_EQ(r.events, QStringList({"p!", "a!"}));
    EXPECT_EQ(tree.GetCheckState(p), CheckState::Unticked);

    r.events.clear();
    r.Attach();
    EXPECT_TRUE(tree.SetCheckState(a, CheckState::Ticked));
    EXPECT_EQ(r.events, QStringList({"+a", "+p", "p!", "a!"}));
}

TEST(CheckTree, CheckingHandlerMayVetoOrChangeTheState)
{
    CheckTree tree;
    CheckNode *p = tree.AddChild(nullptr, nullptr);
    CheckNode *a = tree.AddChild(p, nullptr);
    CheckNode *b = tree.AddChild(p, nullptr);
    CheckNode *c = tree.AddChild(p, nullptr);
    int checked = 0;
    tree.OnChecked = [&](CheckNode *) { ++checked; };
    tree.OnChecking = [&](CheckNode *n, CheckState &, bool &allowed) {
        if (n == b)
            allowed = false;
    };

    // A veto on the node itself: nothing changes, no checked event.
    EXPECT_FALSE(tree.SetCheckState(b, CheckState::Ticked));
    EXPECT_EQ(tree.GetCheckState(b), CheckState::Unticked);
    EXPECT_EQ(checked, 0);

    // A veto inside the cascade keeps that child; the parent follows the rest.
    EXPECT_TRUE(tree.SetCheckState(p, CheckState::Ticked));
    EXPECT_EQ(tree.GetCheckState(a), CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(b), CheckState::Unticked);
    EXPECT_EQ(tree.GetCheckState(c), CheckState::Ticked);
    EXPECT_EQ(checked, 3); // p, a, c
    EXPECT_EQ(Counts(tree, p), "2/1/0");

    // The handler may turn the requested state into another one.
    tree.OnChecking = [&](CheckNode *n, CheckState &s, bool &) {
        if (n == c)
            s = CheckState::PartlyTicked;
    };
    EXPECT_TRUE(tree.SetCheckState(c, CheckState::Unticked));
    EXPECT_EQ(tree.GetCheckState(c), CheckState::PartlyTicked);
    EXPECT_EQ(tree.GetCheckState(p), CheckState::PartlyTicked);
    EXPECT_EQ(Counts(tree, p), "1/1/1");
}

// Direct writes raise no events and push nothing, but the counts follow, so a
// later normal change computes the parent from every child.
TEST(CheckTree, DirectSetKeepsCountsForLaterTracking)
{
    CheckTree tree;
    Recorder r(tree);
    CheckNode *p = r.Add(nullptr, "p");
    CheckNode *a = r.Add(p, "a");
    CheckNode *b = r.Add(p, "b");
    CheckNode *c = r.Add(p, "c");
    tree.SetCheckStateDirect(a, CheckState::Ticked);
    tree.SetCheckStateDirect(b, CheckState::TickedPressed);
    EXPECT_TRUE(r.events.isEmpty());
    EXPECT_EQ(tree.GetCheckState(p), CheckState::Unticked);
    EXPECT_EQ(Counts(tree, p), "2/1/0");

    tree.SetCheckStateDirect(p, CheckState::PartlyTicked);
    EXPECT_EQ(tree.GetCheckState(c), CheckState::Unticked);

    EXPECT_TRUE(tree.SetCheckState(c, CheckState::Ticked));
    EXPECT_EQ(tree.GetCheckState(p), CheckState::Ticked);
    EXPECT_EQ(r.events, QStringList({"+c", "+p", "p!", "c!"}));
}

TEST(CheckTree, DeleteAndClearKeepCountsRight)
{
    CheckTree tree;
    CheckNode *p = tree.AddChild(nullptr, nullptr);
    CheckNode *a = tree.AddChild(p, nullptr);
    CheckNode *b = tree.AddChild(p, nullptr);
    CheckNode *c = tree.AddChild(p, nullptr);
    tree.AddChild(b, nullptr);
    tree.SetCheckState(a, CheckState::Ticked);
    tree.SetCheckStateDirect(c, CheckState::PartlyTicked);
    EXPECT_EQ(Counts(tree, p), "1/1/1");
    tree.SetFocused(b);
    tree.SetSelected(b, true);

    tree.DeleteNode(b);
    EXPECT_EQ(Counts(tree, p), "1/0/1");
    EXPECT_EQ(tree.ChildCount(p), 2);
    EXPECT_EQ(tree.TotalCount(), 3);
    EXPECT_EQ(tree.Focused(), nullptr);
    EXPECT_EQ(tree.SelectedCount(), 0);

    // With b gone, ticking c makes every child ticked.
    tree.SetCheckState(c, CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(p), CheckState::Ticked);

    // Deleting children keeps the parent's state and its has-children flag.
    tree.SetHasChildren(p, true);
    tree.DeleteChildren(p);
    EXPECT_EQ(Counts(tree, p), "0/0/0");
    EXPECT_EQ(tree.GetCheckState(p), CheckState::Ticked);
    EXPECT_TRUE(tree.HasChildren(p));
    CheckNode *d = tree.AddChild(p, nullptr);
    EXPECT_EQ(Counts(tree, p), "0/1/0");
    tree.SetCheckState(d, CheckState::Unticked);
    tree.SetCheckState(d, CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(p), CheckState::Ticked);

    tree.AddChild(nullptr, nullptr);
    EXPECT_EQ(Counts(tree, nullptr), "1/1/0");
    tree.Clear();
    EXPECT_EQ(tree.TotalCount(), 0);
    EXPECT_EQ(tree.FirstChild(nullptr), nullptr);
    EXPECT_EQ(Counts(tree, nullptr), "0/0/0");
}

// Nodes are kept in blocks and a deleted node's room is handed out again:
// a new node must start as fresh as the first one did, in every field.
TEST(CheckTree, ANodeMadeInTheRoomOfADeletedOneStartsFresh)
{
    CheckTree tree;
    CheckNode *keep = tree.AddChild(nullptr, nullptr);
    std::vector<CheckNode *> gone;
    for (int i = 0; i < 5000; ++i) { // more than one block
        CheckNode *n = tree.AddChild(keep, &gone);
        tree.AddChild(n, nullptr);
        tree.SetHidden(n, true);
        tree.SetHasChildren(n, true);
        tree.SetExpanded(n, true);
        tree.SetSelected(n, true);
        tree.SetCheckType(n, CheckType::CheckBox);
        tree.SetCheckStateDirect(n, CheckState::PartlyTickedPressed);
        gone.push_back(n);
    }
    tree.DeleteChildren(keep);
    EXPECT_EQ(tree.SelectedCount(), 0);
    for (int i = 0; i < 5000; ++i) {
        CheckNode *n = tree.AddChild(keep, nullptr);
        ASSERT_EQ(tree.Record(n), nullptr);
        ASSERT_FALSE(tree.IsHidden(n) || tree.IsExpanded(n) || tree.IsSelected(n));
        ASSERT_EQ(tree.GetCheckType(n), CheckType::TriState);
        ASSERT_EQ(tree.GetCheckState(n), CheckState::Unticked);
        ASSERT_EQ(tree.FirstChild(n), nullptr);
        ASSERT_EQ(tree.ChildCount(n), 0);
        ASSERT_FALSE(tree.HasChildren(n));
    }
    EXPECT_EQ(Counts(tree, keep), "0/5000/0");
    EXPECT_EQ(tree.TotalCount(), 5001);
    // Emptied and filled again after the blocks were given back.
    tree.Clear();
    CheckNode *again = tree.AddChild(nullptr, nullptr);
    EXPECT_EQ(tree.TotalCount(), 1);
    EXPECT_EQ(tree.GetCheckState(again), CheckState::Unticked);
}

// After any mix of adds, deletions of the first, last, middle or only child,
// and sorts, the children walk as a plain reference list does: forwards,
// from the last child, and back from any of them.
TEST(CheckTree, SiblingLinksHoldThroughAddsDeletesAndSorts)
{
    CheckTree tree;
    CheckNode *parent = tree.AddChild(nullptr, nullptr);
    std::vector<CheckNode *> expected;
    unsigned seed = 7;
    auto random = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The sort key rides in the record.
    auto key = [&](CheckNode *n) { return static_cast<int>(reinterpret_cast<quintptr>(tree.Record(n))); };
    auto add = [&] {
        CheckNode *n = tree.AddChild(parent, reinterpret_cast<void *>(quintptr(random(50))));
        expected.push_back(n);
    };
    auto check = [&](int step) {
        std::vector<CheckNode *> forward;
        for (CheckNode *c = tree.FirstChild(parent); c; c = tree.NextSibling(c))
            forward.push_back(c);
        ASSERT_EQ(forward, expected) << "step " << step;
        ASSERT_EQ(tree.LastChild(parent), expected.empty() ? nullptr : expected.back()) << "step " << step;
        // Going back walks from the first sibling: a few places per step.
        for (int probe = 0; probe < 3 && !expected.empty(); ++probe) {
            const size_t at = probe == 0 ? 0 : probe == 1 ? expected.size() - 1 : random(unsigned(expected.size()));
            ASSERT_EQ(tree.PrevSibling(expected[at]), at ? expected[at - 1] : nullptr) << "step " << step;
        }
        ASSERT_EQ(tree.ChildCount(parent), static_cast<int>(expected.size())) << "step " << step;
        for (CheckNode *c : expected)
            ASSERT_EQ(tree.Parent(c), parent) << "step " << step;
    };
    // Nodes come in blocks of a few thousand: the list reaches over several,
    // and freed places anywhere are taken again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5000; ++i)
            add();
        check(-1);
        for (int step = 0; step < 2000; ++step) {
            const unsigned op = random(10);
            if (op < 5 || expected.empty()) {
                add();
            } else if (op < 9) {
                // Ends and the only child come up often with small lists.
                const unsigned at = op == 5 ? 0 : op == 6 ? static_cast<unsigned>(expected.size() - 1)
                                                          : random(static_cast<unsigned>(expected.size()));
                tree.DeleteNode(expected[at]);
                expected.erase(expected.begin() + at);
            } else {
                tree.Sort(parent, [&](CheckNode *a, CheckNode *b) { return key(a) - key(b); }, true);
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](CheckNode *a, CheckNode *b) { return key(a) < key(b); });
            }
            check(step);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Emptied, the tree gives its blocks back; the next round starts afresh.
        tree.Clear();
        expected.clear();
        EXPECT_EQ(tree.TotalCount(), 0);
        parent = tree.AddChild(nullptr, nullptr);
        EXPECT_EQ(tree.Parent(parent), nullptr);
    }
}

// The folder loader sets 100,000 children one by one; each must cost O(depth).
TEST(CheckTree, ManyChildrenSetOneByOne)
{
    CheckTree tree;
    CheckNode *root = tree.AddChild(nullptr, nullptr);
    CheckNode *dir = tree.AddChild(root, nullptr);
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        tree.SetHidden(tree.AddChild(dir, nullptr), i % 2 == 0);
    int checking = 0, checked = 0;
    tree.OnChecking = [&](CheckNode *, CheckState &, bool &) { ++checking; };
    tree.OnChecked = [&](CheckNode *) { ++checked; };
    int i = 0;
    for (CheckNode *c = tree.FirstChild(dir); c; c = tree.NextSibling(c), ++i) {
        tree.SetCheckState(c, CheckState::Ticked);
        if (i == 0) {
            EXPECT_EQ(tree.GetCheckState(dir), CheckState::PartlyTicked);
            EXPECT_EQ(tree.GetCheckState(root), CheckState::PartlyTicked);
        }
    }
    EXPECT_EQ(tree.GetCheckState(dir), CheckState::Ticked);
    EXPECT_EQ(tree.GetCheckState(root), CheckState::Ticked);
    // Each child once, dir and root twice (partly, then ticked).
    EXPECT_EQ(checking, n + 4);
    EXPECT_EQ(checked, n + 4);
}

TEST(CheckTree, StableSortBothDirections)
{
    struct Case {
        bool ascending;
        const char *expected;
    };
    // Keys with ties: a1 a2 a3 share key 1, b1 b2 share key 2, c has 0.
    for (const Case &tc : {Case{true, "c a1 a2 a3 b1 b2"}, Case{false, "b1 b2 a1 a2 a3 c"}}) {
        CheckTree tree;
        std::map<CheckNode *, std::pair<int, QString>> keys;
        CheckNode *parent = tree.AddChild(nullptr, nullptr);
        const std::pair<int, QString> input[] = {{2, "b1"}, {1, "a1"}, {0, "c"}, {1, "a2"}, {2, "b2"}, {1, "a3"}};
        for (const auto &k : input) {
            keys[tree.AddChild(parent, nullptr)] = k;
            keys[tree.AddChild(nullptr, nullptr)] = k; // the top level is sorted too
        }
        tree.Sort(nullptr, [&](CheckNode *x, CheckNode *y) { return keys[x].first - keys[y].first; }, tc.ascending);
        for (CheckNode *owner : {parent, static_cast<CheckNode *>(nullptr)}) {
            QStringList got;
            for (CheckNode *n = tree.FirstChild(owner); n; n = tree.NextSibling(n))
                if (n != parent)
                    got << keys[n].second;
            EXPECT_EQ(got.join(' '), tc.expected) << (tc.ascending ? "ascending" : "descending");
            if (owner) {
                EXPECT_NE(tree.PrevSibling(tree.LastChild(owner)), nullptr);
                EXPECT_EQ(tree.NextSibling(tree.LastChild(owner)), nullptr);
            }
        }
    }

    // Not recursive: only the given node's children move.
    CheckTree tree;
    CheckNode *p = tree.AddChild(nullptr, nullptr);
    CheckNode *x = tree.AddChild(p, nullptr);
    CheckNode *y = tree.AddChild(p, nullptr);
    CheckNode *x1 = tree.AddChild(x, nullptr);
    CheckNode *x2 = tree.AddChild(x, nullptr);
    auto reverse = [&](CheckNode *l, CheckNode *r) {
        auto rank = [&](CheckNode *n) { return n == x ? 0 : n == y ? 1 : n == x1 ? 0 : 1; };
        return rank(r) - rank(l);
    };
    tree.Sort(p, reverse, true, false);
    EXPECT_EQ(tree.FirstChild(p), y);
    EXPECT_EQ(tree.FirstChild(x), x1);
    tree.Sort(p, reverse, true, true);
    EXPECT_EQ(tree.FirstChild(x), x2);
    EXPECT_EQ(tree.LastChild(x), x1);
}

TEST(CheckTree, ExpandAndFocusAskTheirHandlers)
{
    CheckTree tree;
    CheckNode *a = tree.AddChild(nullptr, nullptr);
    CheckNode *b = tree.AddChild(nullptr, nullptr);
    bool allowExpand = false;
    int expanding = 0;
    tree.OnExpanding = [&](CheckNode *n, bool &allowed) {
        ++expanding;
        tree.AddChild(n, nullptr); // a loader adds the children meanwhile
        allowed = allowExpand;
    };
    tree.SetExpanded(a, true);
    EXPECT_FALSE(tree.IsExpanded(a));
    allowExpand = true;
    tree.SetExpanded(a, true);
    EXPECT_TRUE(tree.IsExpanded(a));
    tree.SetExpanded(a, true); // already expanded: not asked again
    EXPECT_EQ(expanding, 2);
    EXPECT_EQ(tree.ChildCount(a), 2);
    tree.OnCollapsing = [](CheckNode *, bool &allowed) { allowed = false; };
    tree.SetExpanded(a, false);
    EXPECT_TRUE(tree.IsExpanded(a));
    tree.OnCollapsing = {};
    tree.SetExpanded(a, false);
    EXPECT_FALSE(tree.IsExpanded(a));

    QStringList log;
    tree.OnFocusChanging = [&](CheckNode *o, CheckNode *n, bool &allowed) {
        log << QString("changing %1>%2").arg(o == a ? "a" : o ? "b" : "-").arg(n == a ? "a" : n ? "b" : "-");
        allowed = n != b;
    };
    tree.OnFocusChanged = [&](CheckNode *n) { log << QString("changed %1").arg(n == a ? "a" : "b"); };
    EXPECT_TRUE(tree.SetFocused(a));
    EXPECT_FALSE(tree.SetFocused(b));
    EXPECT_TRUE(tree.SetFocused(a)); // unchanged: no events
    EXPECT_EQ(tree.Focused(), a);
    EXPECT_EQ(log, QStringList({"changing ->a", "changed a", "changing a>b"}));

    // A focus handler that deletes the node it is asked about.
    tree.OnFocusChanging = [&](CheckNode *, CheckNode *n, bool &) { tree.DeleteNode(n); };
    EXPECT_FALSE(tree.SetFocused(b));
    EXPECT_EQ(tree.Focused(), a);
    EXPECT_EQ(tree.ChildCount(nullptr), 1);
}

namespace {
struct CountingListener : CheckTreeListener {
    std::atomic<int> begun{0}, ended{0}, changed{0};
    void UpdateBegun() override { ++begun; }
    void UpdateEnded() override { ++ended; }
    void TreeChanged() override { ++changed; }
};
} // namespace

TEST(CheckTree, UpdateBlocksNestAcrossThreads)
{
    CheckTree tree;
    CountingListener l;
    tree.SetListener(&l);
    tree.AddChild(nullptr, nullptr);
    EXPECT_EQ(l.changed, 1);
    tree.BeginUpdate();
    tree.BeginUpdate();
    EXPECT_EQ(l.begun, 1);
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            tree.AddChild(nullptr, nullptr);
        tree.EndUpdate();
        tree.EndUpdate();
        tree.EndUpdate(); // one too many is ignored
    });
    worker.join();
    EXPECT_EQ(l.ended, 1);
    EXPECT_EQ(l.changed, 1); // nothing reported inside the block
    EXPECT_FALSE(tree.IsUpdating());
    tree.BeginUpdate();
    EXPECT_TRUE(tree.IsUpdating());
    EXPECT_EQ(l.begun, 2);
    tree.EndUpdate();
    EXPECT_EQ(tree.TotalCount(), 1001);
}
