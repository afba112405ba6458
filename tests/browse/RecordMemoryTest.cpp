// The shared blocks that hold records.
#include "browse/uRecordMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Slot = std::pair<unsigned char *, size_t>;

unsigned char TagOf(const Slot &slot) {
    return static_cast<unsigned char>((reinterpret_cast<uintptr_t>(slot.first) >> 2) ^ slot.second);
}

// Slots whose bytes are no longer their own tag: two slots overlapped.
int Overwritten(const Slot &slot) {
    int bad = 0;
    for (size_t i = 0; i < slot.second; ++i)
        bad += slot.first[i] != TagOf(slot);
    return bad;
}

// Allocates and frees at random, sizes in and past the shared blocks' range;
// what is alive at the end is handed back.
void Churn(unsigned seed, std::vector<Slot> &alive, int &overwritten, int &misaligned) {
    std::mt19937 random(seed);
    for (int i = 0; i < 100000; ++i) {
        if (!alive.empty() && random() % 3 == 0) {
            const size_t at = random() % alive.size();
            overwritten += Overwritten(alive[at]);
            FreeRecordMemory(alive[at].first, alive[at].second);
            alive[at] = alive.back();
            alive.pop_back();
            continue;
        }
        const size_t bytes = 61 + random() % 1100;
        Slot slot{static_cast<unsigned char *>(AllocateRecordMemory(bytes)), bytes};
        misaligned += reinterpret_cast<uintptr_t>(slot.first) % 4 != 0;
        std::fill(slot.first, slot.first + bytes, TagOf(slot));
        alive.push_back(slot);
    }
}

} // namespace

// Two threads at once: no slot is handed out twice, each keeps what was
// written to it, and once all are freed every block has gone back.
TEST(RecordMemory, SlotsStayApartAcrossThreadsAndBlocksGoBack) {
    const size_t before = RecordMemoryBlocks();
    std::vector<Slot> first, second;
    int overwritten[2] = {0, 0}, misaligned[2] = {0, 0};
    std::thread a([&] { Churn(1, first, overwritten[0], misaligned[0]); });
    std::thread b([&] { Churn(2, second, overwritten[1], misaligned[1]); });
    a.join();
    b.join();
    EXPECT_GT(RecordMemoryBlocks(), before);
    for (const std::vector<Slot> *alive : {&first, &second})
        for (const Slot &slot : *alive) {
            overwritten[0] += Overwritten(slot);
            FreeRecordMemory(slot.first, slot.second);
        }
    EXPECT_EQ(overwritten[0] + overwritten[1], 0);
    EXPECT_EQ(misaligned[0] + misaligned[1], 0);
    EXPECT_EQ(RecordMemoryBlocks(), before);
}
