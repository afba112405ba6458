/*
 * Keeps a vector of entries and an index to the current one. Reset starts a history with one empty
 * entry, and Clear frees it. Record cuts the forward part, then appends the new entry or fills the
 * empty first entry. Back and Forward skip the entries the caller rejects and drop them through
 * DropAt, which keeps the index inside the vector and merges neighbours that became equal.
 */
#include "app/NavigationHistory.h"

void TNavigationHistory::Reset(quintptr owner) {
    m_entries.assign(1, Entry{});
    m_current = 0;
    m_owner = owner;
}

void TNavigationHistory::Clear() {
    m_entries.clear();
    m_current = 0;
    m_owner = 0;
}

bool TNavigationHistory::RecordVisit(qint64 id) { return Record(Entry{id, true, 0}); }

bool TNavigationHistory::RecordPage(quint64 page) { return Record(Entry{0, true, page}); }

bool TNavigationHistory::Record(const Entry &entry) {
    if (m_entries.empty())
        m_entries.assign(1, Entry{});
    // A repeat of the current entry returns before the erase below, so the forward part stays.
    if (m_entries[m_current] == entry)
        return false;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_entries.end());
    // Only a set current entry gets a successor; the unset first entry is overwritten instead, and
    // false says no previous entry exists.
    if (m_entries[m_current].set) {
        m_entries.push_back(entry);
        ++m_current;
        return true;
    }
    m_entries[m_current] = entry;
    return false;
}

const TNavigationHistory::Entry *TNavigationHistory::Back(const Reachable &reachable) {
    if (!CurrentIsSet())
        return nullptr;
    while (m_current > 0) {
        const std::size_t i = m_current - 1;
        if (m_entries[i].set && reachable(m_entries[i])) {
            m_current = i;
            return &m_entries[i];
        }
        DropAt(i);
    }
    return nullptr;
}

const TNavigationHistory::Entry *TNavigationHistory::Forward(const Reachable &reachable) {
    while (m_current + 1 < m_entries.size()) {
        const std::size_t i = m_current + 1;
        if (m_entries[i].set && reachable(m_entries[i])) {
            m_current = i;
            return &m_entries[i];
        }
        DropAt(i);
    }
    return nullptr;
}

bool TNavigationHistory::CurrentIsSet() const {
    const Entry *e = Current();
    return e && e->set;
}

const TNavigationHistory::Entry *TNavigationHistory::Current() const {
    return m_current < m_entries.size() ? &m_entries[m_current] : nullptr;
}

void TNavigationHistory::DropAt(std::size_t index) {
    if (index >= m_entries.size())
        return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_entries.empty()) {
        m_entries.assign(1, Entry{});
        m_current = 0;
        return;
    }
    // With entries A, B, C and current 2, dropping index 1 leaves A, C with current 1, still on C.
    if (index < m_current || (index == m_current && m_current > 0))
        --m_current;
    if (m_current >= m_entries.size())
        m_current = m_entries.size() - 1;
    // K, L, K with L gone would make Prev stay on K.
    for (std::size_t i = m_entries.size(); i-- > 1;) {
        // Scanning from the end means that erasing index i shifts only entries already checked.
        if (m_entries[i].set && m_entries[i] == m_entries[i - 1]) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            if (i <= m_current && m_current > 0)
                --m_current;
        }
    }
}
