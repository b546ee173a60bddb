#include "mapbuild/Heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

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

namespace {

// size bytes of fresh memory, aligned to `align` and in pages of that size where it is not 0.
void* Map(std::size_t size, std::size_t align) {
    const std::size_t slack = align;
    void* raw =
        ::mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    if (align == 0) return raw;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + align - 1) / align * align;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (aligned + size < start + size + slack)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + slack - aligned);
    void* base = reinterpret_cast<void*>(aligned);
    ::madvise(base, size, MADV_HUGEPAGE);
    return base;
}

} // namespace

LargePageArena::~LargePageArena() {
    for (const auto& [base, size] : blocks_)
        ::munmap(base, size);
}

LargePageArena::LargePageArena(LargePageArena&& other) noexcept
    : blocks_(std::move(other.blocks_)), taken_(other.taken_), next_(other.next_),
      left_(other.left_) {
    other.blocks_.clear();
    other.next_ = nullptr;
    other.left_ = 0;
}

void* LargePageArena::bytes(std::size_t size, std::size_t align) {
    if (size == 0) return next_;
    const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (next_ == nullptr || size + pad > left_) {
        constexpr std::size_t kFirst = std::size_t{256} << 10, kHuge = std::size_t{2} << 20,
                              kLargest = std::size_t{16} << 20;
        std::size_t block = std::max(size, std::clamp(2 * taken_, kFirst, kLargest));
        const std::size_t pageAlign = block >= kHuge ? kHuge : 0;
        const std::size_t unit = pageAlign ? pageAlign : kFirst;
        block = (block + unit - 1) / unit * unit;
        void* base = Map(block, pageAlign);
        blocks_.emplace_back(base, block);
        taken_ += block;
        next_ = static_cast<char*>(base);
        left_ = block;
    } else {
        next_ += pad;
        left_ -= pad;
    }
    void* out = next_;
    next_ += size;
    left_ -= size;
    return out;
}

} // namespace mapbuild
