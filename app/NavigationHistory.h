#pragma once
// The back/forward history of the folders visited in the folder tree and of
// the pages of search results shown. A folder entry holds the id of the
// folder's record, never a node: the release worker may free a visited
// folder, and Prev finds it again by its id. A page entry holds the number
// the search keeps the page under.
#include <QtGlobal>
#include <functional>
#include <vector>

class TNavigationHistory {
public:
    struct Entry {
        qint64 id = 0;
        bool set = false; // false: the empty first entry of a new history
        quint64 page = 0; // nonzero: a page of search results, id unused
        bool operator==(const Entry &) const = default;
    };

    // A history that belongs to no report: no entries at all.
    TNavigationHistory() = default;

    // A new history of the report opened as `owner`: one empty entry, current.
    void Reset(quintptr owner);
    // Frees every entry (the report was closed).
    void Clear();
    quintptr Owner() const { return m_owner; }
    bool IsEmpty() const { return m_entries.empty(); }

    // A visit to the folder with this id: the forward part goes; the id is
    // appended after the current entry, or stored in the empty first entry.
    // Returns whether an entry was appended (then there is a previous one).
    // Visiting the folder the current entry holds adds nothing.
    bool RecordVisit(qint64 id);
    // The same for a page of search results shown.
    bool RecordPage(quint64 page);

    // Moves to the nearest earlier (later) entry that reachable() accepts and
    // returns it; entries that it rejects are dropped on the way. Null when
    // there is none; the current entry stays then.
    using Reachable = std::function<bool(const Entry &)>;
    const Entry *Back(const Reachable &reachable);
    const Entry *Forward(const Reachable &reachable);

    bool CurrentIsSet() const;
    bool HasPrevious() const { return m_current > 0; }
    bool HasNext() const { return m_current + 1 < m_entries.size(); }
    const Entry *Current() const;
    const std::vector<Entry> &Entries() const { return m_entries; }
    std::size_t CurrentIndex() const { return m_current; }

private:
    bool Record(const Entry &entry);
    void DropAt(std::size_t index);

    std::vector<Entry> m_entries;
    std::size_t m_current = 0;
    quintptr m_owner = 0;
};
