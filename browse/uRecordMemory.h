#pragma once
// Memory for node records. A large folder holds a million records of 70 to
// 100 bytes; a general-purpose allocator adds 8 to 16 bytes to each. Here
// sizes are rounded up to 4 bytes and come from shared blocks of up to
// 64 KiB, which go back to the heap once their last record is freed. Any
// thread.
#include <cstddef>

// Memory of at least 4-byte alignment; throws std::bad_alloc.
void *AllocateRecordMemory(std::size_t bytes);
// bytes as given to AllocateRecordMemory.
void FreeRecordMemory(void *memory, std::size_t bytes);
// Shared blocks held now (for tests).
std::size_t RecordMemoryBlocks();
