/*
 * Keeps check-box nodes in pooled blocks addressed by 32-bit links, with each parent's child list
 * and state tallies held in a side vector so that a tri-state parent is decided in O(1).
 * Structural edits (AddChild, DeleteNode, DeleteChildren, Sort) relink nodes and keep the tallies
 * and m_total in step, then tell the listener unless an update block is open. State changes run
 * through ChangeState, which asks OnChecking, cascades to children and then settles ancestors from
 * their tallies. Every deletion bumps m_deletions; code that calls a handler compares it
 * afterwards to learn whether nodes it holds may have been freed.
 */
#include "platform/CheckTree.h"

#include "platform/MemoryPoison.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

// 24 bytes: a large folder holds a node in each view for every child. Nodes
// name each other by their place in the tree's pool (0: none). Siblings are
// linked one way; a node that has had children keeps their first and last
// and their counts beside the nodes, so that a file's node carries none.
struct CheckNode {
    // Opaque to the tree: only stored and handed back, never read through.
    void *record = nullptr;
    quint32 parent = 0;
    quint32 next = 0;
    quint32 counts = 0; // 1-based slot of its ChildCounts; 0 while it has none
    CheckState state = CheckState::Unticked;
    CheckType type = CheckType::TriState;
    // The four flags share one byte; with the 22 bytes of fields above, the node pads to 24 on
    // 64-bit builds.
    bool hidden : 1 = false;
    bool hasChildren : 1 = false;
    bool expanded : 1 = false;
    bool selected : 1 = false;
};
// Checked only where pointers are 8 bytes.
static_assert(sizeof(void *) != 8 || sizeof(CheckNode) == 24, "a node grew");

namespace {

// Pressed variants fold into these three, which is all the tallies and tracking compare.
enum class Plain { Unticked, Ticked, Partly };

Plain PlainOf(CheckState s)
{
    switch (s) {
    case CheckState::Ticked:
    case CheckState::TickedPressed:
        return Plain::Ticked;
    case CheckState::PartlyTicked:
    case CheckState::PartlyTickedPressed:
        return Plain::Partly;
    default:
        return Plain::Unticked;
    }
}

// Blocks are aligned to their size, so a node finds its block's header
// (which takes the block's first slot) from its own address. A link is the
// block's number above kBlockShift bits and the slot below them.
constexpr size_t kBlockBytes = size_t(1) << 17;
// With 128 KiB blocks and 24-byte nodes this is 5461 slots, slot 0 taken by the header.
constexpr size_t kBlockNodes = kBlockBytes / sizeof(CheckNode);
constexpr int kBlockShift = 13;
// kSlotMask is 8191, so link (3 << 13) | 10 = 24586 names slot 10 of block 3.
constexpr quint32 kSlotMask = (quint32(1) << kBlockShift) - 1;
static_assert(kBlockNodes <= kSlotMask + 1, "a block's slots fit below the shift");

// Sits in slot 0 of every block, so slot 0 is never a node and link 0 (block 0's header) can mean
// none.
struct BlockHeader {
    quint32 number;
};

// Every block is aligned to kBlockBytes even when fewer slots are asked for, as block 0's two are,
// so LinkOf's masking finds the header for any block. Failure throws std::bad_alloc rather than
// returning null.
CheckNode *AllocateBlock(quint32 number, size_t nodes)
{
    void *memory = nullptr;
#ifdef Q_OS_WIN
    // Windows has no posix_memalign; its aligned blocks need their own free.
    memory = _aligned_malloc(nodes * sizeof(CheckNode), kBlockBytes);
    if (!memory)
        throw std::bad_alloc();
#else
    if (posix_memalign(&memory, kBlockBytes, nodes * sizeof(CheckNode)) != 0)
        throw std::bad_alloc();
#endif
    new (memory) BlockHeader{number};
    return static_cast<CheckNode *>(memory);
}

// A freed node stays unreadable until it is handed out again.
void Poison(CheckNode *node, bool poisoned) { PoisonMemory(node, sizeof(CheckNode), poisoned); }

void FreeBlock(CheckNode *block, size_t nodes)
{
    // Freed slots inside may still be poisoned, so the whole block is made readable before the
    // allocator takes it back.
    PoisonMemory(block, nodes * sizeof(CheckNode), false);
#ifdef Q_OS_WIN
    _aligned_free(block);
#else
    std::free(block);
#endif
}

} // namespace

quint32 CheckTree::LinkOf(const CheckNode *node) { return NodePool::LinkOf(node); }

CheckNode *CheckTree::NodeAt(quint32 link) const { return m_pool.At(link); }

CheckTree::NodePool::NodePool()
{
    // Block 0: its header and the root.
    m_blocks.push_back(AllocateBlock(0, 2));
    // The root is slot 1 of block 0, so its link is 1.
    new (m_blocks[0] + 1) CheckNode;
}

CheckTree::NodePool::~NodePool()
{
    // Each block is freed with the slot count it was allocated with: 2 for block 0, kBlockNodes
    // for the rest.
    for (size_t i = 0; i < m_blocks.size(); ++i)
        FreeBlock(m_blocks[i], i ? kBlockNodes : 2);
}

CheckNode *CheckTree::NodePool::Root() const { return m_blocks[0] + 1; }

CheckNode *CheckTree::NodePool::At(quint32 link) const
{
    // The high bits pick the block, the low 13 bits the slot; no bounds are checked, so the link
    // must come from LinkOf on a live node, or be 0.
    return link ? m_blocks[link >> kBlockShift] + (link & kSlotMask) : nullptr;
}

quint32 CheckTree::NodePool::LinkOf(const CheckNode *node)
{
    if (!node)
        return 0;
    const auto address = reinterpret_cast<quintptr>(node);
    // Masking the low 17 bits gives the block start, whose header holds the block number; the slot
    // is the byte distance divided by 24, e.g. 240 bytes in is slot 10.
    const quintptr base = address & ~quintptr(kBlockBytes - 1);
    const quint32 number = reinterpret_cast<const BlockHeader *>(base)->number;
    return (number << kBlockShift) | static_cast<quint32>((address - base) / sizeof(CheckNode));
}

CheckNode *CheckTree::NodePool::NewBlock()
{
    // Links are 32 bits: block numbers stop where they would overflow.
    if (m_blocks.size() >= (size_t(1) << (32 - kBlockShift)))
        throw std::bad_alloc();
    m_blocks.push_back(AllocateBlock(static_cast<quint32>(m_blocks.size()), kBlockNodes));
    m_usedInLast = 1; // the header's slot
    return m_blocks.back();
}

CheckNode *CheckTree::NodePool::Make()
{
    CheckNode *slot = nullptr;
    // Freed links are reused last in, first out before any fresh slot is taken.
    if (!m_free.empty()) {
        slot = At(m_free.back());
        m_free.pop_back();
    } else {
        // Block 0 holds only the root, so the first Make always opens block 1; after that a new
        // block comes only once the last one has all 5461 slots used.
        CheckNode *block = m_blocks.size() == 1 || m_usedInLast == kBlockNodes ? NewBlock() : m_blocks.back();
        slot = block + m_usedInLast++;
    }
    // The slot may still be poisoned from its last Free; it must be readable before placement new
    // writes the defaults.
    Poison(slot, false);
    ++m_live;
    return new (slot) CheckNode;
}

void CheckTree::NodePool::Free(CheckNode *node)
{
    // The link is read from the block header before the node is destroyed and poisoned; the header
    // slot is not touched.
    const quint32 link = LinkOf(node);
    node->~CheckNode();
    Poison(node, true);
    m_free.push_back(link);
    --m_live;
}

void CheckTree::NodePool::ReleaseIfEmpty()
{
    // m_live counts only nodes from Make, so the root never keeps it above 0.
    if (m_live != 0 || m_blocks.size() == 1)
        return;
    for (size_t i = 1; i < m_blocks.size(); ++i)
        FreeBlock(m_blocks[i], kBlockNodes);
    m_blocks.resize(1);
    m_free.clear();
    m_free.shrink_to_fit();
    // With one block and m_usedInLast at 0, the next Make takes the single-block branch and opens
    // a fresh block 1.
    m_usedInLast = 0;
}

// m_pool is declared before m_root, so the root exists when its address is taken.
CheckTree::CheckTree() : m_root(m_pool.Root()) {}

CheckNode *CheckTree::ParentOf(const CheckNode *node) const { return m_pool.At(node->parent); }
CheckNode *CheckTree::FirstOf(const CheckNode *node) const
{
    // The slot number is 1-based so that 0 can mean none.
    return node->counts ? m_pool.At(m_counts[node->counts - 1].first) : nullptr;
}
CheckNode *CheckTree::NextOf(const CheckNode *node) const { return m_pool.At(node->next); }

CheckTree::ChildCounts CheckTree::CountsOf(const CheckNode *node) const
{
    return node->counts ? m_counts[node->counts - 1] : ChildCounts{};
}

CheckTree::ChildCounts &CheckTree::CountsSlot(CheckNode *node)
{
    // A reused slot may hold an earlier parent's tallies, so it is zeroed; a new slot's number is
    // the vector size, i.e. index plus one.
    if (!node->counts) {
        if (!m_freeCounts.empty()) {
            node->counts = m_freeCounts.back();
            m_freeCounts.pop_back();
            m_counts[node->counts - 1] = {};
        } else {
            m_counts.emplace_back();
            node->counts = static_cast<quint32>(m_counts.size());
        }
    }
    return m_counts[node->counts - 1];
}

// Only all, ticked and partly move; the unticked count is derived as the rest, so an unticked
// child changes only all.
void CheckTree::Count(CheckNode *parent, CheckState state, int delta)
{
    ChildCounts &counts = CountsSlot(parent);
    counts.all += delta;
    switch (PlainOf(state)) {
    case Plain::Ticked: counts.ticked += delta; break;
    case Plain::Partly: counts.partly += delta; break;
    case Plain::Unticked: break;
    }
}

void CheckTree::DropCounts(CheckNode *node)
{
    // Only the number goes to the free list; the slot's contents stay until CountsSlot reuses and
    // zeroes it.
    if (node->counts) {
        m_freeCounts.push_back(node->counts);
        node->counts = 0;
    }
}

void CheckTree::ReleaseIfEmpty()
{
    m_pool.ReleaseIfEmpty();
    // Once no node is left, the root's slot and both vectors go too, assigned empty so their
    // capacity is released.
    if (m_total != 0)
        return;
    DropCounts(m_root);
    m_counts = {};
    m_freeCounts = {};
}

CheckTree::~CheckTree()
{
    // The listener is taken out first, so the deletions below notify none.
    if (CheckTreeListener *l = m_listener.exchange(nullptr))
        l->TreeDestroyed();
    DeleteChildren(nullptr);
}

CheckNode *CheckTree::Owner(CheckNode *parent) const
{
    return parent ? parent : m_root;
}

void CheckTree::NotifyStructure()
{
    // Inside an update block nothing is sent; the listener learns of the end through UpdateEnded
    // when the last block closes.
    if (m_updates.load() == 0)
        if (CheckTreeListener *l = m_listener.load())
            l->TreeChanged();
}

void CheckTree::NotifyRepaint()
{
    if (m_updates.load() == 0)
        if (CheckTreeListener *l = m_listener.load())
            l->TreeRepaint();
}

CheckNode *CheckTree::AddChild(CheckNode *parent, void *record)
{
    CheckNode *owner = Owner(parent);
    CheckNode *node = m_pool.Make();
    const quint32 link = NodePool::LinkOf(node);
    node->record = record;
    node->parent = NodePool::LinkOf(owner);
    ChildCounts &children = CountsSlot(owner);
    // The last link makes appending O(1); an empty list gets the node as first too.
    if (children.last)
        m_pool.At(children.last)->next = link;
    else
        children.first = link;
    children.last = link;
    owner->hasChildren = true;
    // A new node is Unticked, so only all grows here.
    Count(owner, node->state, +1);
    ++m_total;
    NotifyStructure();
    return node;
}

// Finds the node's predecessor by walking its siblings: nodes are deleted
// one at a time only rarely, whole lists go by DeleteChildren.
void CheckTree::Unlink(CheckNode *node)
{
    CheckNode *owner = ParentOf(node);
    ChildCounts &children = CountsSlot(owner);
    const quint32 link = NodePool::LinkOf(node);
    // before stays 0 when node heads the list, so removing a lone child leaves first and last both
    // 0.
    quint32 before = 0;
    if (children.first == link) {
        children.first = node->next;
    } else {
        CheckNode *prev = m_pool.At(children.first);
        while (prev->next != link)
            prev = NextOf(prev);
        prev->next = node->next;
        before = NodePool::LinkOf(prev);
    }
    if (children.last == link)
        children.last = before;
    // The node leaves the owner's tally under its current state; the owner keeps its slot even
    // when empty.
    Count(owner, node->state, -1);
    node->parent = node->next = 0;
}

// Frees node and everything below it without recursion: damaged reports can
// give very deep chains.
void CheckTree::FreeSubtree(CheckNode *node)
{
    CheckNode *cur = node;
    while (cur) {
        if (CheckNode *child = FirstOf(cur)) {
            // Each descent pops the first child off cur's list, so a node is freed only once its
            // list is empty, and the climb by parent link picks up the next child. With A over B
            // and C: B freed, back to A, C freed, back to A, A freed.
            m_counts[cur->counts - 1].first = child->next;
            child->next = 0;
            cur = child;
            continue;
        }
        // The top of the walk climbs to null, so the walk never leaves node's subtree.
        CheckNode *up = cur == node ? nullptr : ParentOf(cur);
        // Neither the focus nor the selection count may keep a freed node.
        if (cur == m_focused)
            m_focused = nullptr;
        if (cur->selected)
            --m_selected;
        --m_total;
        DropCounts(cur);
        m_pool.Free(cur);
        cur = up;
    }
}

void CheckTree::DeleteNode(CheckNode *node)
{
    if (!node || node == m_root)
        return;
    // Bumped before the frees so any epoch taken earlier differs afterwards.
    ++m_deletions;
    Unlink(node);
    FreeSubtree(node);
    ReleaseIfEmpty();
    NotifyStructure();
}

void CheckTree::DeleteChildren(CheckNode *node)
{
    CheckNode *owner = Owner(node);
    CheckNode *child = FirstOf(owner);
    if (!child)
        return;
    ++m_deletions;
    // All children go, so the owner's whole slot is dropped at once rather than counted down per
    // child.
    DropCounts(owner);
    while (child) {
        CheckNode *next = NextOf(child);
        // Cut from its siblings so FreeSubtree does not walk into them.
        child->next = 0;
        FreeSubtree(child);
        child = next;
    }
    ReleaseIfEmpty();
    NotifyStructure();
}

void CheckTree::Clear()
{
    DeleteChildren(nullptr);
}

CheckNode *CheckTree::FirstChild(CheckNode *parent) const { return FirstOf(Owner(parent)); }
CheckNode *CheckTree::LastChild(CheckNode *parent) const
{
    const CheckNode *owner = Owner(parent);
    return owner->counts ? m_pool.At(m_counts[owner->counts - 1].last) : nullptr;
}
CheckNode *CheckTree::NextSibling(CheckNode *node) const { return node ? NextOf(node) : nullptr; }
// A walk from the first sibling: only the odd caller goes backwards.
CheckNode *CheckTree::PrevSibling(CheckNode *node) const
{
    if (!node)
        return nullptr;
    CheckNode *prev = nullptr;
    // O(siblings before node), as it scans the list from its head.
    for (CheckNode *c = FirstOf(ParentOf(node)); c && c != node; c = NextOf(c))
        prev = c;
    return prev;
}

CheckNode *CheckTree::Parent(CheckNode *node) const
{
    CheckNode *parent = node ? ParentOf(node) : nullptr;
    // Top-level nodes answer null rather than the root.
    return parent != m_root ? parent : nullptr;
}

int CheckTree::ChildCount(CheckNode *parent) const { return CountsOf(Owner(parent)).all; }

int CheckTree::Level(CheckNode *node) const
{
    int level = 0;
    // Counts ancestors below the root: a top-level node is 0, its child 1.
    for (CheckNode *p = Parent(node); p; p = Parent(p))
        ++level;
    return level;
}

int CheckTree::TotalCount() const { return m_total; }
void *CheckTree::Record(CheckNode *node) const { return node ? node->record : nullptr; }

void CheckTree::SetRecord(CheckNode *node, void *record)
{
    // The root's record stays unset.
    if (node && node != m_root)
        node->record = record;
}

CheckNode *CheckTree::GetNext(CheckNode *node) const
{
    if (!node)
        return FirstOf(m_root);
    if (CheckNode *first = FirstOf(node))
        return first;
    // Climbs to the nearest node, itself or an ancestor, with a next sibling; reaching the root
    // ends the walk, so the last node of the last top-level subtree returns null.
    for (CheckNode *n = node; n && n != m_root; n = ParentOf(n))
        if (n->next)
            return NextOf(n);
    return nullptr;
}

// Compares addresses only, so it is safe for a node that may be gone.
bool CheckTree::Contains(CheckNode *node) const
{
    if (!node)
        return false;
    for (CheckNode *n = FirstOf(m_root); n; n = GetNext(n))
        if (n == node)
            return true;
    return false;
}

bool CheckTree::IsInSubtree(CheckNode *node, CheckNode *ancestor) const
{
    // A null ancestor stands for the whole tree, so any real node is inside.
    if (!ancestor)
        return node != nullptr;
    for (CheckNode *n = node; n && n != m_root; n = ParentOf(n))
        if (n == ancestor)
            return true;
    return false;
}

void CheckTree::SetHidden(CheckNode *node, bool hidden)
{
    if (!node || node->hidden == hidden)
        return;
    node->hidden = hidden;
    NotifyStructure();
}

bool CheckTree::IsHidden(CheckNode *node) const { return node && node->hidden; }

void CheckTree::SetHasChildren(CheckNode *node, bool has)
{
    if (!node || node->hasChildren == has)
        return;
    node->hasChildren = has;
    NotifyRepaint();
}

bool CheckTree::HasChildren(CheckNode *node) const
{
    return node && node->hasChildren;
}

void CheckTree::SetExpanded(CheckNode *node, bool expanded)
{
    if (!node || node->expanded == expanded)
        return;
    bool allowed = true;
    // Picked by direction; a handler vetoes by setting allowed to false.
    const auto &ask = expanded ? OnExpanding : OnCollapsing;
    const quint64 epoch = m_deletions;
    if (ask)
        ask(node, allowed);
    // Contains is O(n), so the scan runs only when the handler deleted something.
    if (!allowed || (epoch != m_deletions && !Contains(node)))
        return;
    node->expanded = expanded;
    NotifyStructure();
}

bool CheckTree::IsExpanded(CheckNode *node) const { return node && node->expanded; }

CheckNode *CheckTree::Focused() const { return m_focused; }

bool CheckTree::SetFocused(CheckNode *node)
{
    // Re-focusing the focused node returns true without asking the handler.
    if (node == m_focused)
        return true;
    bool allowed = true;
    const quint64 epoch = m_deletions;
    if (OnFocusChanging)
        OnFocusChanging(m_focused, node, allowed);
    // A null node clears focus and needs no containment check.
    if (!allowed || (node && epoch != m_deletions && !Contains(node)))
        return false;
    m_focused = node;
    if (OnFocusChanged)
        OnFocusChanged(node);
    NotifyRepaint();
    return true;
}

void CheckTree::SetSelected(CheckNode *node, bool selected)
{
    if (!node || node->selected == selected)
        return;
    node->selected = selected;
    m_selected += selected ? 1 : -1;
    NotifyRepaint();
}

bool CheckTree::IsSelected(CheckNode *node) const { return node && node->selected; }
int CheckTree::SelectedCount() const { return m_selected; }

void CheckTree::ClearSelection()
{
    if (m_selected == 0)
        return;
    // Stops as soon as every selected node has been cleared.
    for (CheckNode *n = FirstOf(m_root); n && m_selected > 0; n = GetNext(n))
        if (n->selected) {
            n->selected = false;
            --m_selected;
        }
    NotifyRepaint();
}

void CheckTree::SetCheckType(CheckNode *node, CheckType type)
{
    if (!node || node->type == type)
        return;
    node->type = type;
    NotifyRepaint();
}

CheckType CheckTree::GetCheckType(CheckNode *node) const
{
    return node ? node->type : CheckType::None;
}

CheckState CheckTree::GetCheckState(CheckNode *node) const
{
    return node ? node->state : CheckState::Unticked;
}

void CheckTree::ChildStateCounts(CheckNode *node, int *ticked, int *unticked, int *partly) const
{
    const ChildCounts counts = CountsOf(Owner(node));
    if (ticked)
        *ticked = counts.ticked;
    if (unticked)
        *unticked = counts.all - counts.ticked - counts.partly;
    if (partly)
        *partly = counts.partly;
}

// Every state change goes through here so that the parent's counts stay right.
void CheckTree::ApplyState(CheckNode *node, CheckState state)
{
    // The root's parent link is 0, so its own state is never tallied; top-level nodes are tallied
    // in the root's slot.
    if (CheckNode *parent = ParentOf(node)) {
        Count(parent, node->state, -1);
        Count(parent, state, +1);
    }
    node->state = state;
}

void CheckTree::SetCheckStateDirect(CheckNode *node, CheckState state)
{
    if (!node || node == m_root || node->state == state)
        return;
    ApplyState(node, state);
    NotifyRepaint();
}

bool CheckTree::SetCheckState(CheckNode *node, CheckState state)
{
    if (!node || node == m_root)
        return false;
    return ChangeState(node, state, true, true);
}

// The normal checking path. The cascade downwards does not walk up again
// (the node that started it does that once when its children are done), and
// the walk up stops at the first ancestor that keeps its state, so each
// change costs O(depth) besides the children it has to reach.
bool CheckTree::ChangeState(CheckNode *node, CheckState state, bool trackDown, bool trackUp)
{
    if (node->state == state)
        return false;
    const quint64 epoch = m_deletions;
    bool allowed = true;
    // The handler may rewrite newState; rewriting it to the current state makes the call change
    // nothing.
    CheckState newState = state;
    if (OnChecking)
        OnChecking(node, newState, allowed);
    // A handler that deleted nodes may have taken this one with them.
    if (!allowed || epoch != m_deletions || node->state == newState)
        return false;
    ApplyState(node, newState);
    NotifyRepaint();

    if (node->type == CheckType::TriState) {
        const Plain plain = PlainOf(newState);
        // Partly is not pushed down: children keep their own states.
        if (trackDown && plain != Plain::Partly) {
            const CheckState target = plain == Plain::Ticked ? CheckState::Ticked : CheckState::Unticked;
            for (CheckNode *child = FirstOf(node); child;) {
                // Taken before the recursive call changes anything below child.
                CheckNode *next = NextOf(child);
                if (child->type != CheckType::None && PlainOf(child->state) != plain) {
                    // trackUp is false: children do not settle ancestors one by one;
                    // TrackAncestors below runs once for them all.
                    ChangeState(child, target, true, false);
                    // A deletion may have freed node or its siblings, so nothing more of them is
                    // touched.
                    if (epoch != m_deletions)
                        return true;
                }
                child = next;
            }
        }
        if (trackUp)
            TrackAncestors(node, epoch);
    }
    // The change was applied, so true is returned even though OnChecked is skipped for a node that
    // may be gone.
    if (epoch != m_deletions)
        return true;
    if (OnChecked)
        OnChecked(node);
    return true;
}

void CheckTree::TrackAncestors(CheckNode *node, quint64 epoch)
{
    for (CheckNode *p = ParentOf(node); p && p != m_root; p = ParentOf(p)) {
        const ChildCounts counts = CountsOf(p);
        // The walk ends at a parent that is not tri-state, one with no tallied children, or the
        // root.
        if (p->type != CheckType::TriState || counts.all == 0)
            return;
        // Example: 4 children all ticked gives Ticked; none ticked or partly gives Unticked; 2
        // ticked gives PartlyTicked.
        CheckState want = CheckState::PartlyTicked;
        if (counts.ticked == counts.all)
            want = CheckState::Ticked;
        else if (counts.ticked == 0 && counts.partly == 0)
            want = CheckState::Unticked;
        // Compared by plain state, so a pressed ancestor keeps its state when the plain one
        // already fits.
        if (PlainOf(p->state) == PlainOf(want))
            return;
        // The loop does the climbing itself; a veto or a deletion stops it.
        if (!ChangeState(p, want, false, false) || epoch != m_deletions)
            return;
    }
}

void CheckTree::BeginUpdate()
{
    // fetch_add returns the old value, so only the opening of the outermost block notifies.
    if (m_updates.fetch_add(1) == 0)
        if (CheckTreeListener *l = m_listener.load())
            l->UpdateBegun();
}

void CheckTree::EndUpdate()
{
    int cur = m_updates.load();
    // Decrements only while positive, a failed exchange reloading cur. After success cur holds the
    // value before the decrement, so cur == 1 means this call closed the last block; a call at 0
    // changes nothing and notifies nothing.
    while (cur > 0 && !m_updates.compare_exchange_weak(cur, cur - 1)) {
    }
    if (cur == 1)
        if (CheckTreeListener *l = m_listener.load())
            l->UpdateEnded();
}

bool CheckTree::IsUpdating() const { return m_updates.load() > 0; }

namespace {

// Bottom-up merge sort: the right run's head moves before the left one's only
// when the comparison says so strictly, which keeps equal nodes in order
// whatever the comparison does otherwise.
void MergeSort(std::vector<CheckNode *> &v, const CheckTree::Compare &compare, bool ascending)
{
    const size_t n = v.size();
    std::vector<CheckNode *> buf(n);
    // Runs of width 1, 2, 4 and so on are merged from v into buf, then swapped back; n = 5 takes
    // three passes.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                const int c = compare(v[i], v[j]);
                // Descending reverses the test but still takes the left node on a tie.
                const bool rightFirst = ascending ? c > 0 : c < 0;
                buf[k++] = rightFirst ? v[j++] : v[i++];
            }
            while (i < mid)
                buf[k++] = v[i++];
            while (j < hi)
                buf[k++] = v[j++];
        }
        // Each pass fills every index of buf, since its runs cover 0 to n.
        v.swap(buf);
    }
}

} // namespace

void CheckTree::Sort(CheckNode *parent, const Compare &compare, bool ascending, bool recursive)
{
    if (!compare)
        return;
    // An explicit stack instead of recursion, so deep trees need no deep call stack.
    std::vector<CheckNode *> pending{Owner(parent)};
    std::vector<CheckNode *> kids;
    while (!pending.empty()) {
        CheckNode *owner = pending.back();
        pending.pop_back();
        kids.clear();
        for (CheckNode *c = FirstOf(owner); c; c = NextOf(c))
            kids.push_back(c);
        if (kids.size() > 1) {
            MergeSort(kids, compare, ascending);
            for (size_t i = 0; i < kids.size(); ++i)
                kids[i]->next = i + 1 < kids.size() ? NodePool::LinkOf(kids[i + 1]) : 0;
            // The owner has more than one child here, so its slot exists.
            ChildCounts &children = m_counts[owner->counts - 1];
            children.first = NodePool::LinkOf(kids.front());
            children.last = NodePool::LinkOf(kids.back());
        }
        if (recursive)
            for (CheckNode *c : kids)
                if (FirstOf(c))
                    pending.push_back(c);
    }
    // One structure notification covers the whole sort.
    NotifyStructure();
}

void CheckTree::SetListener(CheckTreeListener *listener) { m_listener.store(listener); }
CheckTreeListener *CheckTree::Listener() const { return m_listener.load(); }
quint64 CheckTree::DeletionEpoch() const { return m_deletions; }
