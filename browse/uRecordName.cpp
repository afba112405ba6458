#include "browse/uRecordName.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

RecordName::RecordName(const QString &text) {
    if (text.isEmpty())
        return;
    const size_t bytes = offsetof(Stored, units) + static_cast<size_t>(text.size()) * sizeof(char16_t);
    void *memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    m_stored = static_cast<Stored *>(memory);
    m_stored->length = text.size();
    std::memcpy(m_stored->units, text.utf16(), static_cast<size_t>(text.size()) * sizeof(char16_t));
}

RecordName::~RecordName() { std::free(m_stored); }

QStringView RecordName::View() const {
    return m_stored ? QStringView(m_stored->units, m_stored->length) : QStringView();
}
