#pragma once
// Memory in large pages. A thread's heap in 2 MB pages where the kernel gives them on request
// (transparent huge pages in "madvise" mode). The analysis's buffers take megabytes, and each 4 KB
// page first touched costs a fault: with a few logs the faults took as long as the analysis itself.
// Linux and glibc; elsewhere, or under a sanitizer's allocator, it does nothing.

#include <cstddef>
#include <utility>
#include <vector>

namespace mapbuild {

class LargePageHeap {
public:
    enum class Thread { Main, Worker };
    // For the calling thread, whose heap is glibc's main one (Main) or its own arena (Worker).
    explicit LargePageHeap(Thread thread);
    ~LargePageHeap();
    LargePageHeap(const LargePageHeap&) = delete;
    LargePageHeap& operator=(const LargePageHeap&) = delete;

private:
    void* probe_ = nullptr;
    void* filler_ = nullptr;
};

// Room for many small records kept a while (a season's air samples, tens of megabytes), in
// blocks that grow with what is kept: a few logs take little; large blocks come in large pages,
// which are made at a small part of the cost of ordinary ones. Freed all at once at its end.
class LargePageArena {
public:
    LargePageArena() = default;
    ~LargePageArena();
    LargePageArena(const LargePageArena&) = delete;
    LargePageArena& operator=(const LargePageArena&) = delete;
    LargePageArena(LargePageArena&& other) noexcept;
    LargePageArena& operator=(LargePageArena&&) = delete;

    // Room for count objects of a trivially copyable T, until the arena ends.
    template <class T> T* take(std::size_t count) {
        return static_cast<T*>(bytes(count * sizeof(T), alignof(T)));
    }

private:
    void* bytes(std::size_t size, std::size_t align);

    std::vector<std::pair<void*, std::size_t>> blocks_;
    std::size_t taken_ = 0; // bytes of all blocks
    char* next_ = nullptr;
    std::size_t left_ = 0; // bytes
};

} // namespace mapbuild
