// Maps from outside, in the real window: whatever a file holds and whatever happens to it
// while it is shown, the window stays up, nothing blocks, no more than a map is read, and a
// file that cannot be used is named to the user with the reason.
#include "tests/support/FormFixture.h"

#include "mapfile/MapFormat.h"
#include "platform/RadioGroup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::PixelIs;
using testsupport::SameImage;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr std::uint8_t kCell = 0x8F; // class 8, weight 15: palette entry 5
constexpr QRgb kCellColour = mapview::kDefaultClimbPalette[5];

// In the window as it starts (800 x 450, centre 600/600, zoom 1) the cell of row r, column c
// is the pixel (10 + c - 300, 10 + r - 400), and an airport at column 650, row 580 is marked
// by a filled circle around (360, 190).
constexpr int kProbeX = 360, kProbeY = 190;
const std::string kProbeLine = "650 580\n";

int ScreenY(int row) {
    return 10 + row - 400;
}

// Bytes this process has read through system calls so far.
std::int64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

mapfile::MapBuilder Uniform(std::int64_t length = mapfile::kCompleteFileSize) {
    mapfile::MapBuilder b = testsupport::UniformMap(kCell);
    b.length = length;
    return b;
}

// A complete map whose airport list, from offset 100, is `list`, however far it runs into
// the information text and the grid.
std::vector<std::uint8_t> MapWithList(const std::string& list) {
    std::vector<std::uint8_t> bytes = mapfile::MapBuilder{}.bytes();
    for (std::size_t i = 0; i < list.size(); ++i)
        bytes[static_cast<std::size_t>(mapfile::kAirportListOffset) + i] =
            static_cast<std::uint8_t>(list[i]);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Ends the process if a step blocks, so that a hang shows as a failure instead of a stall.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
};

class HostileFiles : public testsupport::FormFixture {
protected:
    // Opens path as File > Open... does, then draws once more with the airports marked when
    // the header allows it, and lets the posted message boxes come up.
    bool OpenAndDraw(const std::string& path) {
        const bool opened = form->OpenMapFile(path);
        if (form->CheckBox2->isEnabled()) form->CheckBox2->setChecked(true);
        if (opened) form->DrawMap();
        QCoreApplication::processEvents();
        return opened;
    }

    // A refusal: one message naming the file and the reason, and the map shown before stays.
    void ExpectRefused(const std::string& path, const std::string& reason,
                       const std::string& shown) {
        ASSERT_EQ(messages.size(), 1u);
        const std::string text = messages[0].toStdString();
        EXPECT_NE(text.find('"' + path + '"'), std::string::npos) << text;
        EXPECT_NE(text.find(reason), std::string::npos) << text;
        EXPECT_EQ(form->ViewState.MapFileName, shown);
        EXPECT_TRUE(exceptions.empty());
    }
};

TEST_F(HostileFiles, WhatIsNoRegularFileIsRefusedAtOnceNamingTheReason) {
    const std::string good = WriteMap(Uniform());
    ASSERT_TRUE(OpenAndDraw(good));
    const QImage before = form->Canvas().image().copy();

    const std::string fifo = dir.file("pipe.vyl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.vyl");
    std::filesystem::create_directory(folder);
    const std::pair<std::string, std::string> cases[] = {
        {folder, "not a regular file"},
        {fifo, "not a regular file"}, // no writer: opening must not wait for one
        {"/dev/zero", "not a regular file"},
        {dir.file("missing.vyl"), "No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        messages.clear();
        const Watchdog watchdog(30);
        EXPECT_FALSE(OpenAndDraw(path));
        ExpectRefused(path, reason, good);
        EXPECT_TRUE(SameImage(form->Canvas().image(), before));
    }
}

TEST_F(HostileFiles, FileWithoutReadPermissionIsRefusedNamingTheReason) {
    if (geteuid() == 0) {
        // Permissions do not bind root: run this test again as nobody in a child process.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter =
            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                                nullptr};
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only async-signal-safe calls between fork and exec.
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(77);
            execv(argv[0], argv.data());
            _exit(77);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "running as root, and the test program cannot be started as "
                            "nobody (uid 65534), so file permissions cannot be checked";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed when run as nobody";
        return;
    }
    const std::string good = WriteMap(Uniform(), "good.vyl");
    ASSERT_TRUE(OpenAndDraw(good));
    const std::string locked = WriteMap(Uniform(), "locked.vyl");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    messages.clear();
    EXPECT_FALSE(OpenAndDraw(locked));
    ExpectRefused(locked, "Permission denied", good);

    // Losing the permission while the map is shown counts as losing the map.
    ASSERT_EQ(chmod(good.c_str(), 0), 0);
    messages.clear();
    form->FormPaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("Permission denied")) << messages[0].toStdString();
    EXPECT_TRUE(PixelIs(form->Canvas(), 10, 10, kWhite));
}

TEST_F(HostileFiles, ShortFilesOpenAndDrawWhatTheyHold) {
    struct Case {
        const char* name;
        std::string header;
        std::int64_t length;
        int lastDrawnRow; // the last grid row drawn, -1 for none
    } cases[] = {
        {"header only", "1 56 30 12 15 1852.0 1022.0", 31, -1},
        {"cut at 99", "1 56 30 12 15 1852.0 1022.0", 99, -1},
        {"cut at 100", "1 56 30 12 15 1852.0 1022.0", 100, -1},
        {"cut at 800", "1 56 30 12 15 1852.0 1022.0", 800, -1},
        {"cut at 999", "1 56 30 12 15 1852.0 1022.0", 999, -1},
        {"cut at 1000", "1 56 30 12 15 1852.0 1022.0", 1000, -1},
        {"cut mid-grid", "1 56 30 12 15 1852.0 1022.0", mapfile::CellOffset(500, 0), 499},
        {"cut mid-row", "1 56 30 12 15 1852.0 1022.0", mapfile::CellOffset(500, 200), 499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm();
        messages.clear();
        mapfile::MapBuilder b = Uniform(c.length);
        b.header = c.header;
        b.airports = kProbeLine; // no end line: the reader runs on to the end of the file
        const std::string path = WriteMap(b, std::string(c.name) + ".vyl");
        ASSERT_TRUE(OpenAndDraw(path));
        EXPECT_EQ(form->ViewState.MapFileName, path);
        EXPECT_TRUE(exceptions.empty());
        // One box says how much of the grid the file holds.
        ASSERT_EQ(messages.size(), 1u);
        const std::string text = messages[0].toStdString();
        EXPECT_NE(text.find('"' + path + "\" holds only part of a map: " +
                            (c.lastDrawnRow < 0 ? std::string("none")
                                                : std::to_string(c.lastDrawnRow + 1)) +
                            " of its 1200 grid rows"),
                  std::string::npos)
            << text;
        // Cells the file holds are drawn, the rest of the map area stays background.
        if (c.lastDrawnRow >= 0) {
            EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(c.lastDrawnRow), kCellColour));
        }
        const int firstBlank = c.lastDrawnRow >= 0 ? c.lastDrawnRow + 1 : 400;
        EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(firstBlank), kWhite));
        // The airport list reaches the probe airport whenever the file holds its line.
        if (c.length >= mapfile::kAirportListOffset + 8) {
            EXPECT_TRUE(PixelIs(form->Canvas(), kProbeX, kProbeY, kBlack));
        }
    }
}

TEST_F(HostileFiles, FilesTooShortForAHeaderAreNoMaps) {
    for (const std::string& bytes :
         {std::string(), std::string("1"), std::string("1 56 30 12 15")}) {
        SCOPED_TRACE(bytes);
        MakeForm();
        messages.clear();
        const std::string path = dir.file("short.vyl");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(OpenAndDraw(path));
        ExpectRefused(path, "is not a map", "");
    }
}

TEST_F(HostileFiles, FilesFarLongerThanAMapReadOnlyWhatAMapNeeds) {
    // A map without the end line of its airport list, grown to 8 GB of holes: the list reader
    // would run through all of it at every redraw if it read on to the end of the file.
    const std::string sparse = dir.file("sparse.vyl");
    mapfile::MapBuilder b = Uniform();
    b.airports = kProbeLine;
    ASSERT_TRUE(b.write(sparse));
    ASSERT_EQ(truncate(sparse.c_str(), std::int64_t{8} << 30), 0);
    // 16 MB of carriage returns: text mode drops them all, so the header scan and the
    // information text would read on to the end of the file.
    const std::string returns = dir.file("returns.vyl");
    WriteBytes(returns, std::vector<std::uint8_t>(std::size_t{16} << 20, 13));

    const std::int64_t before = BytesRead();
    ASSERT_TRUE(OpenAndDraw(sparse));
    EXPECT_TRUE(PixelIs(form->Canvas(), 20, 20, kCellColour));
    EXPECT_TRUE(PixelIs(form->Canvas(), kProbeX, kProbeY, kBlack));
    // Nothing but carriage returns is no map; the header scan stops where a map's would.
    EXPECT_FALSE(OpenAndDraw(returns));
    ExpectRefused(returns, "is not a map", sparse);
    // Each open and redraw reads at most a map's 1.4 MB per reader; reading on would have
    // taken 32 MB for the carriage returns alone.
    EXPECT_LT(BytesRead() - before, std::int64_t{16} << 20);
    EXPECT_TRUE(exceptions.empty());
}

TEST_F(HostileFiles, HeaderValuesWithoutAPlaceOnEarthAreReportedAndDrawnSafely) {
    struct Case {
        const char* header;
        bool reported; // no centre position can be shown: one message naming the file
    } cases[] = {
        {"1 56 30 12 15 nan NaN", true},
        {"1 56 30 12 15 inf -inf", true},
        {"1 56 30 12 15 1e38 -1e38", false},
        {"1 -56 -30 -12 -15 -1852 -1022", false},
        {"1 999 999 999 999 999999 999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        MakeForm();
        messages.clear();
        mapfile::MapBuilder b = Uniform();
        b.header = c.header;
        b.airports = kProbeLine + "0 0\n";
        const std::string path = WriteMap(b);
        ASSERT_TRUE(OpenAndDraw(path));
        EXPECT_EQ(messages.size(), c.reported ? 1u : 0u);
        if (c.reported && !messages.empty()) {
            EXPECT_TRUE(messages[0].contains(QString::fromStdString(path)));
        }
        // Every overlay at every zoom: the scale drives the lines of latitude and longitude.
        for (int axis = 1; axis <= 2; ++axis) {
            form->RadioGroup3->setItemIndex(axis);
            for (int zoom = 1; zoom <= 4; ++zoom) {
                form->DrawMap();
                EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kBlack)) << "axis " << axis;
                form->UpDown1->press(platform::btNext);
            }
            for (int zoom = 4; zoom > 1; --zoom)
                form->UpDown1->press(platform::btPrev);
        }
        EXPECT_TRUE(exceptions.empty());
    }
}

TEST_F(HostileFiles, MapChangedWhileShown) {
    const std::string path = WriteMap(Uniform());
    mapfile::MapBuilder other;
    other.cell = [](int, int) { return std::uint8_t{0xCF}; }; // class 12: palette entry 9
    const std::string replacement = WriteMap(other, "other.vyl");

    ASSERT_TRUE(OpenAndDraw(path));
    ASSERT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(599), kCellColour));

    // Cut short: what is left is drawn, the rest stays background, and nothing is said.
    ASSERT_EQ(truncate(path.c_str(), mapfile::CellOffset(600, 0)), 0);
    form->FormPaint();
    EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(599), kCellColour));
    EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(600), kWhite));

    // Rewritten in place and replaced by a rename: the next redraw shows the new cells.
    ASSERT_TRUE(Uniform().write(path));
    form->FormPaint();
    EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(700), kCellColour));
    std::filesystem::rename(replacement, path);
    form->FormPaint();
    EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(700), mapview::kDefaultClimbPalette[9]));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.empty());

    // Deleted: the map area is cleared and the loss said once, naming the file.
    std::filesystem::remove(path);
    form->FormPaint();
    form->FormPaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(path)));
    EXPECT_TRUE(messages[0].contains("No such file or directory"));
    EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(700), kWhite));
    EXPECT_TRUE(exceptions.empty());
}

TEST_F(HostileFiles, AirportListsOutOfShapeStillMarkTheirAirports) {
    std::string unterminated = "1 1\n" + kProbeLine; // runs on into the text and the grid
    std::string sevenHundred;
    for (int i = 0; i < 700; ++i)
        sevenHundred += i == 650 ? kProbeLine : "1 1\n";
    sevenHundred += "0 0\n";
    const std::string longLines = std::string(10000, '9') + "\n" + std::string(10000, ' ') + "\n" +
                                  std::string(10000, 'x') + "\n" + kProbeLine + "0 0\n";
    const std::pair<const char*, std::string> cases[] = {
        {"without end line", unterminated},
        {"700 lines", sevenHundred},
        {"lines of 10 kB", longLines},
    };
    for (const auto& [name, list] : cases) {
        SCOPED_TRACE(name);
        MakeForm();
        messages.clear();
        const std::string path = dir.file(std::string(name) + ".vyl");
        WriteBytes(path, MapWithList(list));
        ASSERT_TRUE(OpenAndDraw(path));
        ASSERT_TRUE(form->CheckBox2->isChecked());
        EXPECT_TRUE(PixelIs(form->Canvas(), kProbeX, kProbeY, kBlack));
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(exceptions.empty());
    }
}

} // namespace
