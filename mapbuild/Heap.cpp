#include "mapbuild/Heap.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace mapbuild {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// glibc gives each further thread an arena in a region of this size, aligned to it.
constexpr std::uintptr_t kArenaRegion = std::uintptr_t{64} << 20;
// glibc's chunk: its size word before the memory returned, sizes in steps of 16.
constexpr std::uintptr_t kChunkHeader = 16, kSizeWord = 8;

} // namespace

LargePageHeap::LargePageHeap(Thread thread) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    if (thread == Thread::Main) {
        // The main heap grows in large steps, so that one mark covers a build's buffers, and
        // keeps what one log freed for the next.
        mallopt(M_TOP_PAD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // glibc's largest: buffers below it from the heap
    }
    // The part of the heap below the next large page's boundary already has small pages (its
    // bookkeeping was written there): a block that is never used fills it, so that the heap
    // goes on from the boundary. Its memory untouched, it takes none. The probe's chunk ends
    // 64 bytes past it; the filler's ends 16 bytes short of the boundary, where the rest of the
    // heap's first header goes.
    probe_ = std::malloc(64);
    if (!probe_) return;
    const auto at = reinterpret_cast<std::uintptr_t>(probe_);
    std::uintptr_t boundary = (at + kLargePage - 1) & ~(kLargePage - 1);
    if (boundary - at < 128) boundary += kLargePage;
    const std::uintptr_t end =
        thread == Thread::Main ? 0 : (at & ~(kArenaRegion - 1)) + kArenaRegion;
    if (thread == Thread::Worker && end > boundary)
        ::madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
    filler_ = std::malloc(boundary - at - 64 - kChunkHeader - kSizeWord);
    if (thread == Thread::Main) {
        // The filler grew the heap by the pad: mark what it reaches.
        const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(kLargePage - 1);
        if (top > boundary)
            ::madvise(reinterpret_cast<void*>(boundary), top - boundary, MADV_HUGEPAGE);
    }
#else
    (void)thread;
#endif
}

LargePageHeap::~LargePageHeap() {
    std::free(filler_);
    std::free(probe_);
}

} // namespace mapbuild
