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

bool TNavigationHistory::RecordVisit(CheckNode *node, qint64 id) {
    if (m_entries.empty())
        m_entries.assign(1, Entry{});
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_entries.end());
    if (m_entries[m_current].node) {
        m_entries.push_back(Entry{node, id});
        ++m_current;
        return true;
    }
    m_entries[m_current] = Entry{node, id};
    return false;
}

const TNavigationHistory::Entry *TNavigationHistory::Back(const AliveTest &alive) {
    if (!CurrentHoldsNode())
        return nullptr;
    while (m_current > 0) {
        const std::size_t i = m_current - 1;
        if (m_entries[i].node && alive(m_entries[i])) {
            m_current = i;
            return &m_entries[i];
        }
        DropAt(i);
    }
    return nullptr;
}

const TNavigationHistory::Entry *TNavigationHistory::Forward(const AliveTest &alive) {
    while (m_current + 1 < m_entries.size()) {
        const std::size_t i = m_current + 1;
        if (m_entries[i].node && alive(m_entries[i])) {
            m_current = i;
            return &m_entries[i];
        }
        DropAt(i);
    }
    return nullptr;
}

bool TNavigationHistory::CurrentHoldsNode() const {
    const Entry *e = Current();
    return e && e->node;
}

const TNavigationHistory::Entry *TNavigationHistory::Current() const {
    return m_current < m_entries.size() ? &m_entries[m_current] : nullptr;
}

void TNavigationHistory::DropNodes(const std::function<bool(CheckNode *)> &doomed) {
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        if (m_entries[i].node && doomed(m_entries[i].node))
            DropAt(i);
    }
    // K, L, K with L gone would make Prev stay on K.
    for (std::size_t i = m_entries.size(); i-- > 1;) {
        if (m_entries[i].node && m_entries[i].node == m_entries[i - 1].node && m_entries[i].id == m_entries[i - 1].id)
            DropAt(i);
    }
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
    if (index < m_current || (index == m_current && m_current > 0))
        --m_current;
    if (m_current >= m_entries.size())
        m_current = m_entries.size() - 1;
}
