/*
 * Keeps a name's UTF-16 units in one malloc block, a Stored length header with the units right
 * behind it, freed whole by the destructor.
 */
#include "browse/uRecordName.h"

#include <cstdlib>
#include <cstring>
#include <new>

RecordName::RecordName(const QString &text) {
    if (text.isEmpty())
        return;
    const size_t unitBytes = static_cast<size_t>(text.size()) * sizeof(char16_t);
    void *memory = std::malloc(sizeof(Stored) + unitBytes);
    if (!memory)
        throw std::bad_alloc();
    m_stored = new (memory) Stored{text.size()};
    std::memcpy(UnitsOf(m_stored), text.utf16(), unitBytes);
}

RecordName::~RecordName() { std::free(m_stored); }

QStringView RecordName::View() const {
    // A null block reads as an empty view.
    return m_stored ? QStringView(UnitsOf(m_stored), m_stored->length) : QStringView();
}
