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

// Whatever File > Open... is given that is no map, or no file at all: one message naming the
// file and the reason, at once, and the window keeps the map it showed, its picture and texts.
TEST_F(HostileFiles, WhatIsNoMapIsRefusedAtOnceAndChangesNothing) {
    mapfile::MapBuilder first = Uniform();
    first.info = "first map";
    const std::string good = WriteMap(first, "good.vyl");
    ASSERT_TRUE(OpenAndDraw(good));
    form->RadioGroup3->setItemIndex(2);
    form->DrawMap();
    const mapfile::TMapHeader header = form->ViewState.Header;
    const QImage picture = form->Canvas().image().copy();
    const QString title = form->windowTitle(), latitude = form->Label1->text();

    auto file = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    const std::string fifo = dir.file("pipe.vyl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.vyl");
    std::filesystem::create_directory(folder);
    const std::string numbers = " of the 7 numbers a map starts with.";
    const std::pair<std::string, std::string> cases[] = {
        {file("passwd", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/nologin\n"),
         "is not a map: its header holds none" + numbers},
        {file("empty.vyl", ""), "is not a map: its header holds none" + numbers},
        {file("three.vyl", "0 47 10 abc"), "is not a map: its header holds 3" + numbers},
        {file("six.vyl", "1 56 30 12 15 1852.0"), "is not a map: its header holds 6" + numbers},
        {folder, "not a regular file"},
        {fifo, "not a regular file"}, // no writer: opening must not wait for one
        {"/dev/zero", "not a regular file"},
        {dir.file("missing.vyl"), "No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        ClearLogs();
        const Watchdog watchdog(30);
        OpenThroughDialog(path);
        QCoreApplication::processEvents();
        ExpectRefused(path, reason, good);
        EXPECT_EQ(form->ViewState.Header, header);
        EXPECT_EQ(form->ViewState.InfoText.substr(0, 9), "first map");
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->Label1->text(), latitude);
        EXPECT_TRUE(SameImage(form->Canvas().image(), picture));
        EXPECT_EQ(draws, 0);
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

// A map cut short anywhere opens after one message saying how much of the grid it holds; the
// cells it holds are drawn, those past its end are no data, and its airports are marked as
// far as its list reaches.
TEST_F(HostileFiles, ShortFilesOpenAndDrawWhatTheyHold) {
    struct Case {
        const char* name;
        std::int64_t length;
        const char* rows; // as the message gives them
    } cases[] = {
        {"header only", 31, "none"},
        {"cut at 99", 99, "none"},
        {"cut at 100", 100, "none"},
        {"cut at 800", 800, "none"},
        {"cut at 999", 999, "none"},
        {"cut at 1000", 1000, "none"},
        {"cut above the view", mapfile::CellOffset(250, 600), "250"},
        {"cut mid-grid", mapfile::CellOffset(500, 0), "500"},
        {"cut mid-row", mapfile::CellOffset(500, 700), "500"},
        {"one row short", mapfile::CellOffset(1199, 0), "1199"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm();
        mapfile::MapBuilder b = Uniform(c.length);
        b.airports = kProbeLine; // no end line: the reader runs on to the end of the file
        const std::string path = WriteMap(b, std::string(c.name) + ".vyl");
        ClearLogs();
        ASSERT_TRUE(form->OpenMapFile(path));
        EXPECT_EQ(draws, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->ViewState.MapFileName, path);
        EXPECT_TRUE(exceptions.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  QString("\"%1\" holds only part of a map: %2 of its 1200 grid rows (the file has "
                          "%3 bytes, a whole map 1441000). The cells past its end show as no data.")
                      .arg(QString::fromStdString(path), c.rows)
                      .arg(c.length));

        const bool listHeld = c.length >= mapfile::kAirportListOffset + 8;
        form->CheckBox2->setChecked(true);
        form->DrawMap();
        // Every cell of the view (rows 400 to 799, columns 300 to 899) in its colour when the
        // file holds it, background past the end; the airport's mark aside.
        int wrong = 0;
        QPoint first;
        for (int y = 10; y < 410; ++y)
            for (int x = 10; x < 610; ++x) {
                if (listHeld && std::abs(x - kProbeX) <= 8 && std::abs(y - kProbeY) <= 8) continue;
                const bool held = mapfile::CellOffset(400 + y - 10, 300 + x - 10) < c.length;
                if (!PixelIs(form->Canvas(), x, y, held ? kCellColour : kWhite) && wrong++ == 0)
                    first = {x, y};
            }
        EXPECT_EQ(wrong, 0) << "first at " << first.x() << "," << first.y();
        if (mapfile::CellOffset(799, 899) >= c.length) {
            EXPECT_TRUE(form->CellTipAt({609, 409}).startsWith("No data"));
        }
        if (listHeld) {
            EXPECT_TRUE(PixelIs(form->Canvas(), kProbeX, kProbeY, kBlack));
        }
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
        // Every overlay at every zoom: the scale drives the lines of latitude and longitude;
        // whatever they draw, the map's cells still fill most of the map area.
        for (int axis = 1; axis <= 2; ++axis) {
            form->RadioGroup3->setItemIndex(axis);
            for (int zoom = 1; zoom <= 4; ++zoom) {
                form->DrawMap();
                int cells = 0;
                for (int y = 10; y < 410; y += 3)
                    for (int x = 10; x < 610; x += 3)
                        cells += PixelIs(form->Canvas(), x, y, kCellColour) ? 1 : 0;
                EXPECT_GT(cells, 200 * 133 * 3 / 4) << "axis " << axis << ", zoom " << zoom;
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

    // Deleted: the map area is cleared inside its frame and the loss said once, naming the
    // file; once the file is back its map is drawn, and a later loss is said again.
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE("loss " + std::to_string(loss));
        std::filesystem::remove(path);
        form->FormPaint();
        form->FormPaint();
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.size(), static_cast<std::size_t>(loss));
        EXPECT_TRUE(messages.back().contains(QString::fromStdString(path)));
        EXPECT_TRUE(messages.back().contains("No such file or directory"));
        EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(700), kWhite));
        EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kBlack));
        ASSERT_TRUE(Uniform().write(path));
        form->FormPaint();
        EXPECT_TRUE(PixelIs(form->Canvas(), 20, ScreenY(700), kCellColour));
    }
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
