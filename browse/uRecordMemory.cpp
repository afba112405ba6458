#include "browse/uRecordMemory.h"

#include "platform/MemoryPoison.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <mutex>
#include <new>

namespace {

// A size's first block is small, so that a size few names have costs
// little; each further block doubles, up to the largest.
constexpr std::size_t kFirstBlockBytes = std::size_t(1) << 11;
constexpr std::size_t kLargestBlockBytes = std::size_t(1) << 16;
constexpr std::size_t kGrain = 4;
// Names longer than a few hundred characters are rare: malloc serves them.
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kGrain + 1;
constexpr std::size_t kHeaderBytes = 64;

// At the start of every block.
struct Block {
    Block *prev = nullptr; // among its class's blocks that have a free slot
    Block *next = nullptr;
    unsigned char *freed = nullptr; // freed slots; each holds the next one
    std::size_t bytes = 0;
    std::size_t slotBytes = 0;
    std::size_t capacity = 0;
    std::size_t live = 0;
    std::size_t bumped = 0; // slots handed out from the never-used rest
};
static_assert(sizeof(Block) <= kHeaderBytes, "the header fits its room");
static_assert(kFirstBlockBytes >= kHeaderBytes + kLargest, "every block holds a slot");

class Blocks {
public:
    void *Allocate(std::size_t slotClass) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Block *block = m_open[slotClass];
        if (!block)
            block = NewBlock(slotClass);
        unsigned char *slot = block->freed ? block->freed
                                           : reinterpret_cast<unsigned char *>(block) + kHeaderBytes +
                                                 block->bumped * block->slotBytes;
        PoisonMemory(slot, block->slotBytes, false);
        if (slot == block->freed)
            std::memcpy(&block->freed, slot, sizeof slot);
        else
            ++block->bumped;
        if (++block->live == block->capacity)
            Unlink(block, slotClass);
        return slot;
    }

    void Free(void *memory, std::size_t slotClass) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto *slot = static_cast<unsigned char *>(memory);
        auto *block = reinterpret_cast<Block *>(*--m_blocks.upper_bound(reinterpret_cast<quintptr>(slot)));
        if (block->live == block->capacity)
            Link(block, slotClass);
        if (--block->live == 0) {
            Unlink(block, slotClass);
            m_blocks.erase(reinterpret_cast<quintptr>(block));
            --m_classBlocks[slotClass];
            PoisonMemory(block, block->bytes, false);
            std::free(block);
            return;
        }
        std::memcpy(slot, &block->freed, sizeof slot);
        block->freed = slot;
        // A freed record stays unreadable until its slot is handed out again.
        PoisonMemory(slot, block->slotBytes, true);
    }

    std::size_t Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.size();
    }

private:
    Block *NewBlock(std::size_t slotClass) {
        // Plain malloc: aligned blocks would cost the heap up to twice
        // their size. A slot finds its block by address in m_blocks.
        const std::size_t bytes = std::min(kFirstBlockBytes << std::min<std::size_t>(m_classBlocks[slotClass], 5),
                                           kLargestBlockBytes);
        void *memory = std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        try {
            m_blocks.insert(reinterpret_cast<quintptr>(memory));
        } catch (...) {
            std::free(memory);
            throw;
        }
        auto *block = new (memory) Block;
        block->bytes = bytes;
        block->slotBytes = slotClass * kGrain;
        block->capacity = (bytes - kHeaderBytes) / block->slotBytes;
        ++m_classBlocks[slotClass];
        PoisonMemory(static_cast<unsigned char *>(memory) + kHeaderBytes, bytes - kHeaderBytes, true);
        Link(block, slotClass);
        return block;
    }

    void Link(Block *block, std::size_t slotClass) {
        block->prev = nullptr;
        block->next = m_open[slotClass];
        if (block->next)
            block->next->prev = block;
        m_open[slotClass] = block;
    }

    void Unlink(Block *block, std::size_t slotClass) {
        if (block->prev)
            block->prev->next = block->next;
        else
            m_open[slotClass] = block->next;
        if (block->next)
            block->next->prev = block->prev;
        block->prev = block->next = nullptr;
    }

    std::mutex m_mutex;
    Block *m_open[kClasses] = {};
    std::size_t m_classBlocks[kClasses] = {};
    std::set<quintptr> m_blocks; // their addresses
};

// Never destroyed: records may be freed during the program's exit.
Blocks &Shared() {
    static Blocks *blocks = new Blocks;
    return *blocks;
}

std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }

} // namespace

void *AllocateRecordMemory(std::size_t bytes) {
    if (bytes > kLargest || bytes < sizeof(void *)) {
        void *memory = std::malloc(bytes ? bytes : 1);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
    return Shared().Allocate(ClassOf(bytes));
}

void FreeRecordMemory(void *memory, std::size_t bytes) {
    if (!memory)
        return;
    if (bytes > kLargest || bytes < sizeof(void *)) {
        std::free(memory);
        return;
    }
    Shared().Free(memory, ClassOf(bytes));
}

std::size_t RecordMemoryBlocks() { return Shared().Count(); }
