#pragma once
// A tree of check-box nodes: plain data that a CheckTreeView shows and that
// workers may change inside an update block while the main thread waits.
#include "platform/CheckState.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct CheckNode;
class CheckTreeListener;

enum class CheckType : unsigned char { None, CheckBox, TriState };

class CheckTree {
public:
    CheckTree();
    ~CheckTree();
    CheckTree(const CheckTree &) = delete;
    CheckTree &operator=(const CheckTree &) = delete;

    // Structure. A null parent means the top level. A new node is the last
    // child, unticked, with the tri-state check box.
    CheckNode *AddChild(CheckNode *parent, void *record);
    void DeleteNode(CheckNode *node);
    void DeleteChildren(CheckNode *node);
    void Clear();
    CheckNode *FirstChild(CheckNode *parent) const;
    CheckNode *NextSibling(CheckNode *node) const;
    CheckNode *Parent(CheckNode *node) const; // null for a top-level node
    int ChildCount(CheckNode *parent) const;
    int Level(CheckNode *node) const; // 0 for the top level
    int TotalCount() const;
    void *Record(CheckNode *node) const;
    void SetRecord(CheckNode *node, void *record);
    CheckNode *LastChild(CheckNode *parent) const;
    CheckNode *PrevSibling(CheckNode *node) const;
    // Pre-order walk over the whole tree (hidden and collapsed nodes too).
    CheckNode *GetNext(CheckNode *node) const;
    // Whether node lies inside the subtree of ancestor (ancestor included).
    bool IsInSubtree(CheckNode *node, CheckNode *ancestor) const;
    // Whether node is still in the tree; compares addresses only (O(n)).
    bool Contains(CheckNode *node) const;
    // A node's name in 4 bytes (0 for none), for records that keep their
    // node small; NodeAt gives the node back while it lives.
    static quint32 LinkOf(const CheckNode *node);
    CheckNode *NodeAt(quint32 link) const;

    // Flags. Adding a child sets the parent's has-children flag; only
    // SetHasChildren clears it (deleting children leaves it as it was).
    void SetHidden(CheckNode *node, bool hidden);
    bool IsHidden(CheckNode *node) const;
    void SetHasChildren(CheckNode *node, bool has);
    bool HasChildren(CheckNode *node) const;
    // Expanding asks OnExpanding first; the node expands only when allowed.
    void SetExpanded(CheckNode *node, bool expanded);
    bool IsExpanded(CheckNode *node) const;
    CheckNode *Focused() const;
    // Asks OnFocusChanging, moves the focus when allowed, then OnFocusChanged.
    bool SetFocused(CheckNode *node);
    void SetSelected(CheckNode *node, bool selected);
    bool IsSelected(CheckNode *node) const;
    void ClearSelection();
    int SelectedCount() const;

    // Checks.
    void SetCheckType(CheckNode *node, CheckType type);
    CheckType GetCheckType(CheckNode *node) const;
    CheckState GetCheckState(CheckNode *node) const;
    // How many children of node (null: the top level) are ticked, unticked
    // and partly ticked; pressed states count with their plain state.
    void ChildStateCounts(CheckNode *node, int *ticked, int *unticked, int *partly) const;
    // No events, no tracking of parent or children.
    void SetCheckStateDirect(CheckNode *node, CheckState state);
    // The normal path: OnChecking (may veto or change the state), the change,
    // automatic tri-state tracking of loaded descendants and ancestors (each
    // through this same path), then OnChecked. Returns whether it changed.
    bool SetCheckState(CheckNode *node, CheckState state);

    // Update blocks nest and may be opened or closed on any thread.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const;

    // Stable merge sort of the children of every node; compare < 0 puts
    // the first node first in ascending order.
    using Compare = std::function<int(CheckNode *, CheckNode *)>;
    void Sort(CheckNode *parent, const Compare &compare, bool ascending, bool recursive = true);

    // Handlers; assign an empty function to detach.
    std::function<void(CheckNode *node, CheckState &newState, bool &allowed)> OnChecking;
    std::function<void(CheckNode *node)> OnChecked;
    std::function<void(CheckNode *node, bool &allowed)> OnExpanding;
    std::function<void(CheckNode *node, bool &allowed)> OnCollapsing;
    std::function<void(CheckNode *oldNode, CheckNode *newNode, bool &allowed)> OnFocusChanging;
    std::function<void(CheckNode *node)> OnFocusChanged;

    // For the view adapter.
    void SetListener(CheckTreeListener *listener);
    CheckTreeListener *Listener() const;
    // Grows whenever nodes are deleted: a handler that ran may have freed
    // nodes its caller still holds when this changed across the call.
    quint64 DeletionEpoch() const;

private:
    // A parent's first and last child, and its children by plain state, so
    // that its tri-state is known in O(1); the unticked ones are the rest.
    // Files never have children, so these live beside the nodes and only
    // parents hold a slot.
    struct ChildCounts {
        quint32 first = 0;
        quint32 last = 0;
        int all = 0;
        int ticked = 0;
        int partly = 0;
    };
    ChildCounts CountsOf(const CheckNode *node) const; // zeros for a node without children
    ChildCounts &CountsSlot(CheckNode *node);           // made on first need
    void Count(CheckNode *parent, CheckState state, int delta);
    void DropCounts(CheckNode *node);
    void ReleaseIfEmpty();

    void ApplyState(CheckNode *node, CheckState state);
    bool ChangeState(CheckNode *node, CheckState state, bool trackDown, bool trackUp);
    void TrackAncestors(CheckNode *node, quint64 epoch);
    void FreeSubtree(CheckNode *node);
    void Unlink(CheckNode *node);
    void NotifyStructure();
    void NotifyRepaint();
    CheckNode *Owner(CheckNode *parent) const;
    CheckNode *ParentOf(const CheckNode *node) const;
    CheckNode *FirstOf(const CheckNode *node) const;
    CheckNode *NextOf(const CheckNode *node) const;

    // Nodes come in blocks: a folder of a million children costs a few
    // hundred allocations, not a million, and no allocator header per node.
    // Nodes link to each other by their 32-bit place in the pool, not by
    // pointers.
    class NodePool {
    public:
        NodePool();
        ~NodePool();
        NodePool(const NodePool &) = delete;
        NodePool &operator=(const NodePool &) = delete;
        // The root lives in a block of its own that is never given back.
        CheckNode *Root() const;
        CheckNode *Make();
        void Free(CheckNode *node);
        // Gives the blocks back once no node but the root is alive.
        void ReleaseIfEmpty();
        // A link and the node it names; link 0 names no node.
        CheckNode *At(quint32 link) const;
        static quint32 LinkOf(const CheckNode *node);

    private:
        CheckNode *NewBlock();
        std::vector<CheckNode *> m_blocks; // block k holds links k << 13 and up
        std::vector<quint32> m_free;
        size_t m_usedInLast = 0;
        size_t m_live = 0;
    };

    NodePool m_pool;
    std::vector<ChildCounts> m_counts;
    std::vector<quint32> m_freeCounts;
    CheckNode *m_root;
    CheckNode *m_focused = nullptr;
    int m_total = 0;
    int m_selected = 0;
    quint64 m_deletions = 0;
    std::atomic<int> m_updates{0};
    std::atomic<CheckTreeListener *> m_listener{nullptr};
};

// Told about update blocks and changes; called on the thread that made them.
class CheckTreeListener {
public:
    virtual ~CheckTreeListener() = default;
    virtual void UpdateBegun() = 0;  // the first block opened
    virtual void UpdateEnded() = 0;  // the last block closed
    virtual void TreeChanged() = 0;  // outside any block
    // Only states or flags changed, not which nodes exist; outside any block.
    virtual void TreeRepaint() { TreeChanged(); }
    // The tree is being destroyed: forget it.
    virtual void TreeDestroyed() {}
};
