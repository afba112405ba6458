#pragma once
// Pools that hand out memory of their own mark what they took back as
// unreadable, so that the address sanitizer still sees a use after free.
// Nothing happens in other builds.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KILN_POISON_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KILN_POISON_MEMORY 1
#endif
#endif
#ifdef KILN_POISON_MEMORY
#include <sanitizer/asan_interface.h>
#endif

inline void PoisonMemory(const volatile void *memory, std::size_t bytes, bool poisoned) {
#ifdef KILN_POISON_MEMORY
    if (poisoned)
        ASAN_POISON_MEMORY_REGION(memory, bytes);
    else
        ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
    (void)poisoned;
#endif
}
