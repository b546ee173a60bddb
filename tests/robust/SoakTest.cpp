// Long use of the real window: random pans, zooms, resizes and option changes, each redrawing
// at once, while the map is now and then replaced by another or cut short. Neither memory
// nor open files may grow once the first redraws have warmed everything up.
//
// VYL_SOAK_REDRAWS sets the number of redraws (default 3000; the full soak is 100000), and
// VYL_SOAK_SEED the seed of the random steps.
#include "app/Unit1.h"
#include "mapfile/MapBuilder.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VYL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYL_ASAN 1
#endif
#endif
#ifdef VYL_ASAN
// From the sanitizer runtime; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr long kWarmUpRedraws = 1000;

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

std::int64_t ResidentBytes() {
    // The heap's free pages go back to the system first, so that what is counted is memory
    // in use, not memory the allocator keeps at hand.
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

int OpenDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Heap in use; under AddressSanitizer the resident size also holds its quarantine of freed
// blocks, which fills up over a long run, so the allocator's own count is used there.
std::int64_t HeapInUse() {
#ifdef VYL_ASAN
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
}

mapfile::MapBuilder Map(int seed) {
    mapfile::MapBuilder b;
    b.airports = "650 580\n700 700\n300 900\n0 0\n";
    b.info = "Soak map " + std::to_string(seed);
    b.cell = [seed](int row, int col) {
        return static_cast<std::uint8_t>((row * 13 + col * 7 + seed * 101) & 0xFF);
    };
    return b;
}

TEST(Soak, RandomUseKeepsMemoryAndDescriptorsFlat) {
    const long redraws = EnvNumber("VYL_SOAK_REDRAWS", 3000);
    ASSERT_GT(redraws, kWarmUpRedraws) << "the soak needs more redraws than its warm-up";
    std::mt19937 rng(static_cast<std::uint32_t>(EnvNumber("VYL_SOAK_SEED", 7)));
    auto pick = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };

    testsupport::TempDir dir;
    const std::string path = dir.file("map.vyl");
    const std::string staged = dir.file("staged.vyl");
    ASSERT_TRUE(Map(0).write(path));

    long messages = 0, exceptions = 0;
    const platform::MessageBoxFn previousBox =
        platform::SetMessageBoxHandler([&messages](const QString&) { ++messages; });
    const platform::ExceptionBoxFn previousException =
        platform::SetExceptionBoxHandler([&exceptions](const QString&) { ++exceptions; });

    {
        // Without a player the cues are silent; a recorder would grow with every click.
        TForm1 form(nullptr);
        long draws = 0;
        form.OnDrawMap = [&draws] { ++draws; };
        ASSERT_TRUE(form.OpenMapFile(path));
        form.CheckBox3->setChecked(true); // Auto Redraw: every change below redraws
        form.CheckBox2->setChecked(true);

        std::int64_t rssStart = 0, heapStart = 0;
        int fdStart = 0;
        long nextCheck = kWarmUpRedraws;
        int version = 0, truncations = 0;
        const auto started = std::chrono::steady_clock::now();
        while (draws < redraws) {
            const int step = pick(0, 99);
            if (step < 35) {
                QScrollBar* bar = pick(0, 1) ? form.ScrollBar1 : form.ScrollBar2;
                bar->setValue(pick(bar->minimum(), bar->maximum()));
            } else if (step < 47) {
                form.UpDown1->press(pick(0, 1) ? platform::btNext : platform::btPrev);
            } else if (step < 55) {
                // Beyond the size limits too: the window holds itself within them.
                form.UserResize(pick(350, 1400), pick(400, 1200));
            } else if (step < 63) {
                form.ScrollBar3->setValue(pick(-5, 5));
            } else if (step < 75) {
                platform::RadioGroup* groups[] = {form.RadioGroup1, form.RadioGroup2,
                                                  form.RadioGroup3};
                platform::RadioGroup* g = groups[pick(0, 2)];
                g->setItemIndex(pick(0, g->count() - 1));
            } else if (step < 85) {
                QCheckBox* box = pick(0, 1) ? form.CheckBox1 : form.CheckBox2;
                box->setChecked(!box->isChecked());
            } else if (step < 95) {
                form.FormPaint();
            } else if (step < 97) {
                // Another map takes the place of the one shown, as a copy renamed over it.
                ASSERT_TRUE(Map(++version).write(staged));
                std::filesystem::rename(staged, path);
            } else if (step < 98) {
                const int length = pick(0, static_cast<int>(mapfile::kCompleteFileSize));
                ASSERT_EQ(truncate(path.c_str(), length), 0);
                ++truncations;
            } else {
                QCoreApplication::processEvents();
            }

            if (draws >= nextCheck) {
                QCoreApplication::processEvents();
                if (nextCheck == kWarmUpRedraws) {
                    rssStart = ResidentBytes();
                    heapStart = HeapInUse();
                    fdStart = OpenDescriptors();
                } else {
                    ASSERT_EQ(OpenDescriptors(), fdStart) << "after " << draws << " redraws";
                }
                nextCheck += std::max(1000L, redraws / 20);
            }
        }
        QCoreApplication::processEvents();
        const std::int64_t rssEnd = ResidentBytes();
        const std::int64_t heapEnd = HeapInUse();
        const int fdEnd = OpenDescriptors();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        std::printf("soak: %ld redraws in %.0f s; resident %.2f -> %.2f MiB, heap in use "
                    "%.2f -> %.2f MiB after the first %ld; descriptors %d -> %d; map replaced %d "
                    "and cut short %d times\n",
                    draws, seconds, double(rssStart) / kMiB, double(rssEnd) / kMiB,
                    double(heapStart) / kMiB, double(heapEnd) / kMiB, kWarmUpRedraws, fdStart,
                    fdEnd, version, truncations);
        EXPECT_EQ(fdEnd, fdStart);
        EXPECT_LE(heapEnd - heapStart, kMiB);
#ifndef VYL_ASAN
        EXPECT_LE(rssEnd - rssStart, kMiB);
#endif
        EXPECT_EQ(exceptions, 0);
        // Replacing the map by a rename never leaves a moment without a file to open.
        EXPECT_EQ(messages, 0);
    }
    platform::SetMessageBoxHandler(previousBox);
    platform::SetExceptionBoxHandler(previousException);
}

} // namespace
