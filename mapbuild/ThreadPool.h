#pragma once
// The builder's threads: each takes the next log until all are done or the build is stopped,
// with its heap in large pages (Heap.h), while the calling thread reports progress. Standard
// C++.

#include "mapbuild/Heap.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mapbuild {

// Runs work(logIndex, thread) over every log on `threads` threads until stop() says so,
// calling tick from the calling thread every 50 ms meanwhile. done counts the logs finished.
template <class Work>
void RunPass(std::size_t logs, unsigned threads, std::atomic<std::size_t>& done,
             const std::function<bool()>& stop, const std::function<void()>& tick, Work work) {
    std::atomic<std::size_t> next{0};
    const auto loop = [&](unsigned t) {
        for (std::size_t i; (!stop || !stop()) && (i = next.fetch_add(1)) < logs;) {
            work(i, t);
            done.fetch_add(1);
        }
    };
    if (threads <= 1 && !tick) {
        loop(0);
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const LargePageHeap heap(LargePageHeap::Thread::Worker);
            loop(t);
            std::lock_guard lock(mutex);
            if (--running == 0) finished.notify_one();
        });
    {
        std::unique_lock lock(mutex);
        while (
            !finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
            lock.unlock();
            if (tick) tick();
            lock.lock();
        }
    }
    for (auto& th : pool)
        th.join();
}

} // namespace mapbuild
