#pragma once
// The back/forward history of the folders visited in the folder tree. An
// entry names a folder-tree node and the id of its record; nodes are only
// compared here, never followed, so an entry may outlive its node safely.
#include <QtGlobal>
#include <functional>
#include <vector>

struct CheckNode;

class TNavigationHistory {
public:
    struct Entry {
        CheckNode *node = nullptr; // none: the empty first entry of a new history
        qint64 id = 0;
    };

    // A history that belongs to no report: no entries at all.
    TNavigationHistory() = default;

    // A new history of the report opened as `owner`: one empty entry, current.
    void Reset(quintptr owner);
    // Frees every entry (the report was closed).
    void Clear();
    quintptr Owner() const { return m_owner; }
    bool IsEmpty() const { return m_entries.empty(); }

    // A visit to node: the forward part goes; the node is appended after the
    // current entry, or stored in the empty first entry. Returns whether an
    // entry was appended (then there is a previous one).
    bool RecordVisit(CheckNode *node, qint64 id);

    // Moves to the nearest earlier (later) entry that alive() accepts and
    // returns it; entries that it rejects are dropped on the way. Null when
    // there is none; the current entry stays then.
    using AliveTest = std::function<bool(const Entry &)>;
    const Entry *Back(const AliveTest &alive);
    const Entry *Forward(const AliveTest &alive);

    bool CurrentHoldsNode() const;
    bool HasPrevious() const { return m_current > 0; }
    bool HasNext() const { return m_current + 1 < m_entries.size(); }
    const Entry *Current() const;
    const std::vector<Entry> &Entries() const { return m_entries; }
    std::size_t CurrentIndex() const { return m_current; }

    // Drops the entries whose node is among `doomed` (nodes about to be
    // deleted), and an entry that then repeats the one before it. The
    // current entry moves to the nearest survivor before it, else after it;
    // when none survives the history starts over with an empty entry.
    void DropNodes(const std::function<bool(CheckNode *)> &doomed);

private:
    void DropAt(std::size_t index);

    std::vector<Entry> m_entries;
    std::size_t m_current = 0;
    quintptr m_owner = 0;
};
