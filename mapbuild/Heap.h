#pragma once
// A thread's heap in 2 MB pages where the kernel gives them on request (transparent huge pages
// in "madvise" mode). The analysis's buffers take megabytes, and each 4 KB page first touched
// costs a fault: with a few logs the faults took as long as the analysis itself. Linux and
// glibc; elsewhere, or under a sanitizer's allocator, it does nothing.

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

} // namespace mapbuild
