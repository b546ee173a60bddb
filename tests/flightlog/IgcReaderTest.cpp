// The IGC reader on a table of record forms, on every kind of malformed B record, on times
// out of line and logs over two days, and on the real logs' peculiarities.
#include "flightlog/LogReader.h"
#include "tests/flightlog/IgcText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace flightlog {
namespace {

constexpr UtcSeconds k20190715 = 1563148800;
constexpr UtcSeconds kDay = 86400;

std::string Join(const std::vector<std::string>& lines, const char* eol = "\r\n") {
    std::string text;
    for (const std::string& l : lines)
        text += l + eol;
    return text;
}

Track Read(const std::string& text) {
    Track track;
    ReadLog(text, track);
    return track;
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(VYL_IGC_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether some problem names this line and says this.
bool HasProblem(const Track& track, int line, const std::string& words) {
    for (const LogProblem& p : track.problems)
        if (p.line == line && p.reason.find(words) != std::string::npos) return true;
    return false;
}

std::string Problems(const Track& track) {
    std::string all;
    for (const LogProblem& p : track.problems)
        all += std::to_string(p.line) + ": " + p.reason + "\n";
    return all;
}

const char* const kGoodB = "B1101355206343N00006198WA0058700558";

TEST(IgcReader, ReadsTheFieldsOfABRecord) {
    const Track track = Read(Join({"AXXX", "HFDTE150719", kGoodB,
                                   "B1201364530000S17030500EV-001200000"})); // an hour on, far away
    ASSERT_EQ(track.points.size(), 2u) << Problems(track);
    EXPECT_TRUE(track.problems.empty()) << Problems(track);
    const TrackPoint& f = track.points[0];
    EXPECT_EQ(f.time, k20190715 + 11 * 3600 + 1 * 60 + 35);
    EXPECT_NEAR(f.lat, 52.0 + 6.343 / 60.0, 1e-12);
    EXPECT_NEAR(f.lon, -(6.198 / 60.0), 1e-12);
    EXPECT_EQ(f.alt, 587.0); // the pressure altitude, not the GNSS altitude (558)
    EXPECT_EQ(f.line, 3);
    EXPECT_TRUE(f.newSegment);
    EXPECT_EQ(f.engineNoise, -1);
    EXPECT_EQ(f.enginePower, -1);
    const TrackPoint& g = track.points[1];
    EXPECT_NEAR(g.lat, -45.5, 1e-12);
    EXPECT_NEAR(g.lon, 170.0 + 30.5 / 60.0, 1e-12);
    EXPECT_EQ(g.alt, -12.0); // a void fix with an altitude is kept
    EXPECT_EQ(track.records, 2);
    EXPECT_FALSE(track.gnssAltitude);
    EXPECT_FALSE(track.engineSensor);
    EXPECT_TRUE(track.aircraftType.empty());
}

TEST(IgcReader, ReadsTheDateInEveryForm) {
    struct Case {
        const char* header;
        UtcSeconds day; // 0: no date
    } cases[] = {
        {"HFDTE150719", k20190715},
        {"HFDTEDATE:150719,01", k20190715},
        {"HFDTEDATE: 150719", k20190715},
        {"HFDTEDATE:150719", k20190715},
        {"HODTE150719", k20190715},
        {"HFDTE150799", 931996800},  // two-digit years from 80 on are the 1900s
        {"HFDTE290220", 1582934400}, // a leap day
        {"HFDTE290219", 0},          // not a leap year
        {"HFDTE320719", 0},
        {"HFDTE151319", 0},
        {"HFDTE15O719", 0},
        {"HFDTE1507", 0},
        {"HFDTE1507190", 0}, // seven digits
        {"HFDTEDATE:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const Track track = Read(Join({"AXXX", c.header, "B1200004600000N01200000EA0100001000"}));
        if (c.day == 0) {
            EXPECT_TRUE(track.points.empty());
            EXPECT_NE(track.skipped.find("no date"), std::string::npos) << track.skipped;
            EXPECT_TRUE(HasProblem(track, 2, "HFDTE")) << Problems(track);
        } else {
            ASSERT_EQ(track.points.size(), 1u) << track.skipped;
            EXPECT_EQ(track.points[0].time, c.day + 12 * 3600);
        }
    }
}

TEST(IgcReader, ReadsTheAircraftTypeInEveryForm) {
    struct Case {
        std::vector<std::string> headers;
        const char* type;
    } cases[] = {
        {{"HFGTYGLIDERTYPE:ASW 28-18"}, "ASW 28-18"},
        {{"HPGTYGLIDERTYPE: LS 8 neo  "}, "LS 8 neo"},
        {{"HFGTY:Discus 2b"}, "Discus 2b"},
        {{"HFGTYGLIDERTYPE Ventus 3"}, "Ventus 3"}, // no colon
        {{"HFGTYGLIDERTYPEDuo Discus"}, "Duo Discus"},
        {{"HFGTYGliderType:\tArcus M"}, "Arcus M"},
        {{"HFGTYGLIDERTYPE:"}, ""},
        {{"HFPLTPILOTINCHARGE: nobody"}, ""},
        {{"HFGTYGLIDERTYPE:", "HPGTYGLIDERTYPE:JS3"}, "JS3"}, // the first that names one
        {{"HFGTYGLIDERTYPE:ASG 29", "HFGTY:Ka 8"}, "ASG 29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers[0]);
        std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
        lines.insert(lines.end(), c.headers.begin(), c.headers.end());
        lines.push_back(kGoodB);
        const Track track = Read(Join(lines));
        EXPECT_EQ(track.aircraftType, c.type);
        EXPECT_EQ(track.points.size(), 1u) << Problems(track);
    }
    EXPECT_EQ(Read(ReadFile("new_zealand.igc")).aircraftType, "some_glider");
    EXPECT_EQ(Read(ReadFile("napret.igc")).aircraftType, "test_glider");
}

TEST(IgcReader, ExtensionsFromTheIRecordAddDigitsToThePosition) {
    // FXA in 36-38, one more digit of latitude minutes in 39, of longitude minutes in 40.
    const std::string i = "I033638FXA3939LAD4040LOD";
    const Track track = Read(Join({"AXXX", "HFDTE150719", i, std::string(kGoodB) + "02357",
                                   "B1101365206343N00006198WA0058700558"}));
    ASSERT_EQ(track.points.size(), 2u) << Problems(track);
    EXPECT_NEAR(track.points[0].lat, 52.0 + 6.3435 / 60.0, 1e-12);
    EXPECT_NEAR(track.points[0].lon, -(6.1987 / 60.0), 1e-12);
    // A record cut before its extensions keeps its fix, at the precision it has.
    EXPECT_NEAR(track.points[1].lat, 52.0 + 6.343 / 60.0, 1e-12);
    EXPECT_TRUE(track.problems.empty()) << Problems(track);

    // Malformed I records are noted and their extensions ignored; the fixes stay.
    for (const std::string bad : {"I0336", "I023638FXA3035LAD", "I02363XFXA", "I013936LAD"}) {
        SCOPED_TRACE(bad);
        const Track b = Read(Join({"AXXX", "HFDTE150719", bad, std::string(kGoodB) + "02357"}));
        ASSERT_EQ(b.points.size(), 1u);
        EXPECT_NEAR(b.points[0].lat, 52.0 + 6.343 / 60.0, 1e-12);
        EXPECT_TRUE(HasProblem(b, 3, "I record")) << Problems(b);
    }
}

TEST(IgcReader, EngineNoiseAndPowerAreReadAndScaledTo999) {
    struct Case {
        const char* iRecord; // nullptr: none
        const char* extension;
        int noise, power;
    } cases[] = {
        {"I013638ENL", "123", 123, -1},
        {"I013638MOP", "040", -1, 40},
        {"I023638ENL3941MOP", "050900", 50, 900},
        {"I023638FXA3941ENL", "012345", 345, -1}, // after another extension
        {"I013636ENL", "9", 999, -1},             // one digit: 0..9
        {"I013637ENL", "50", 505, -1},            // two digits: 50 of 99
        {"I013639ENL", "5000", 500, -1},          // four digits: 5000 of 9999
        {"I013639MOP", "9999", -1, 999},
        {"I013638ENL", "1x3", -1, -1}, // not digits on this record
        {"I013638ENL", "", -1, -1},    // the record ends before
        {"I013638FXA", "123", -1, -1}, // declared, but not an engine sensor
        {nullptr, "123", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.iRecord ? c.iRecord : "no I record") + " " + c.extension);
        std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
        if (c.iRecord) lines.push_back(c.iRecord);
        lines.push_back(std::string(kGoodB) + c.extension);
        const Track track = Read(Join(lines));
        ASSERT_EQ(track.points.size(), 1u) << Problems(track);
        EXPECT_EQ(track.points[0].engineNoise, c.noise);
        EXPECT_EQ(track.points[0].enginePower, c.power);
        EXPECT_EQ(track.engineSensor, c.noise >= 0 || c.power >= 0);
    }

    // A later I record replaces the columns of the one before.
    const Track track = Read(Join({"AXXX", "HFDTE150719", "I013638ENL", std::string(kGoodB) + "100",
                                   "I013638FXA", "B1101365206343N00006198WA0058700558100"}));
    ASSERT_EQ(track.points.size(), 2u) << Problems(track);
    EXPECT_EQ(track.points[0].engineNoise, 100);
    EXPECT_EQ(track.points[1].engineNoise, -1);
    EXPECT_TRUE(track.engineSensor);

    // The real southern log records ENL in 39-41: quiet, with an engine run at full noise.
    const Track nz = Read(ReadFile("new_zealand.igc"));
    EXPECT_TRUE(nz.engineSensor);
    int quiet = 0, loud = 0;
    for (const TrackPoint& p : nz.points) {
        quiet += p.engineNoise >= 0 && p.engineNoise < 100;
        loud += p.engineNoise == 999;
    }
    EXPECT_GT(quiet, 5000);
    EXPECT_GT(loud, 50);
}

// Logs whose times step back: which fixes are dropped and which day the rest are put on.
TEST(IgcReader, TimesOutOfLineAndLogsOverTwoDays) {
    // A piece of a log: a header line, or `count` fixes from a second of the day on, one
    // every `step` seconds, expected kept on `day` (days after the log's date) or dropped.
    struct Piece {
        const char* header;
        long start;
        int count;
        int step;
        int day;                       // kDropped: every fix of the piece is dropped
        const char* problem = nullptr; // said at the piece's first line
    };
    constexpr int kDropped = -1;
    auto fixes = [](long start, int count, int step, int day, const char* problem = nullptr) {
        return Piece{nullptr, start, count, step, day, problem};
    };
    auto dropped = [](long start, int count, const char* problem) {
        return Piece{nullptr, start, count, 1, kDropped, problem};
    };
    auto header = [](const char* text) { return Piece{text, 0, 0, 0, 0}; };
    const long h10 = 10 * 3600;
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a fix every 20 s", {fixes(h10, 200, 20, 0)}},
        {"past midnight", {fixes(kDay - 100, 100, 1, 0), fixes(0, 100, 1, 1)}},
        {"two fixes before midnight", {fixes(kDay - 2, 2, 1, 0), fixes(0, 50, 1, 1)}},
        {"three fixes after midnight", {fixes(kDay - 100, 100, 1, 0), fixes(0, 3, 1, 1)}},
        // One record an hour ahead made every fix after it go backwards.
        {"one fix an hour ahead",
         {fixes(h10, 100, 1, 0), dropped(h10 + 3700, 1, "ahead"), fixes(h10 + 101, 1600, 1, 0)}},
        {"three fixes an hour ahead",
         {fixes(h10, 100, 1, 0), dropped(h10 + 3700, 3, "ahead"), fixes(h10 + 103, 100, 1, 0)}},
        {"forty fixes three hours ahead",
         {fixes(h10, 100, 1, 0), dropped(h10 + 100 + 3 * 3600, 40, "ahead"),
          fixes(h10 + 140, 100, 1, 0)}},
        {"one fix 13 h ahead",
         {fixes(h10, 100, 1, 0), dropped(h10 + 13 * 3600, 1, "ahead"),
          fixes(h10 + 101, 100, 1, 0)}},
        {"the first fix ahead", {dropped(h10 + 3600, 1, "ahead"), fixes(h10, 100, 1, 0)}},
        {"the last fix ahead", {fixes(h10, 100, 1, 0), fixes(h10 + 3600, 1, 1, 0)}},
        {"one fix an hour behind",
         {fixes(h10, 100, 1, 0), dropped(h10 - 3500, 1, "backwards"), fixes(h10 + 101, 100, 1, 0)}},
        {"one fix 13 h behind",
         {fixes(14 * 3600, 100, 1, 0), dropped(3600, 1, "backwards"),
          fixes(14 * 3600 + 101, 100, 1, 0)}},
        {"one fix behind at 20 s",
         {fixes(h10, 50, 20, 0), dropped(h10 + 500, 1, "backwards"), fixes(h10 + 1000, 50, 20, 0)}},
        {"twenty fixes 3 h behind",
         {fixes(h10, 100, 1, 0), dropped(h10 - 3 * 3600, 20, "backwards"),
          fixes(h10 + 120, 100, 1, 0)}},
        {"a step back of minutes",
         {fixes(h10, 600, 1, 0), dropped(h10 + 299, 300, "backwards"),
          fixes(h10 + 600, 100, 1, 0)}},
        // The recorder was left on and flew again on the next day, with no new date.
        {"a restart on the next day",
         {fixes(h10, 3600, 1, 0), fixes(8 * 3600, 3600, 1, 1, "next day")}},
        {"a restart whose time passes the day before's",
         {fixes(h10, 600, 1, 0), fixes(7 * 3600, 4 * 3600, 1, 1, "next day")}},
        {"a restart, then past midnight",
         {fixes(16 * 3600, 600, 1, 0), fixes(13 * 3600, 660, 60, 1, "next day"),
          fixes(0, 10, 60, 2)}},
        {"a second date",
         {fixes(h10, 100, 1, 0), header("HFDTE160719"), fixes(9 * 3600, 100, 1, 1)}},
        {"a second date, two days on",
         {fixes(h10, 100, 1, 0), header("HFDTE170719"), fixes(16 * 3600, 100, 1, 2)}},
        {"the same date again",
         {fixes(h10, 100, 1, 0), header("HFDTE150719"), fixes(h10 + 100, 100, 1, 0)}},
        {"a second date after midnight",
         {fixes(kDay - 100, 100, 1, 0), fixes(0, 100, 1, 1), header("HFDTE160719"),
          fixes(100, 100, 1, 1)}},
        {"a second date and past midnight",
         {fixes(h10, 100, 1, 0), header("HFDTE160719"), fixes(kDay - 100, 100, 1, 1),
          fixes(0, 100, 1, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
        std::vector<std::pair<int, UtcSeconds>> expected;  // line and time of each point
        std::vector<std::pair<int, const char*>> problems; // line and words
        for (const Piece& piece : c.pieces) {
            const int first = static_cast<int>(lines.size()) + 1;
            if (piece.header) lines.push_back(piece.header);
            for (int i = 0; i < piece.count; ++i) {
                const long second = piece.start + static_cast<long>(i) * piece.step;
                lines.push_back(test::BRecord(second, 46.0, 12.0, 1000, 1050));
                if (piece.day != kDropped)
                    expected.emplace_back(static_cast<int>(lines.size()),
                                          k20190715 + piece.day * kDay + second % kDay);
            }
            if (piece.problem) problems.emplace_back(first, piece.problem);
        }
        const Track track = Read(Join(lines));
        ASSERT_EQ(track.points.size(), expected.size()) << Problems(track);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(track.points[i].line, expected[i].first) << Problems(track);
            ASSERT_EQ(track.points[i].time, expected[i].second) << "line " << expected[i].first;
        }
        // A run of fixes dropped for one reason is one problem.
        EXPECT_EQ(track.problems.size(), problems.size()) << Problems(track);
        for (const auto& [line, words] : problems)
            EXPECT_TRUE(HasProblem(track, line, words)) << line << " " << words << "\n"
                                                        << Problems(track);
    }
}

// The date comes after the first fixes, which were logged on it too: the fixes after it that
// go back in time must be put in order with them (the fuzzer found them left out of order).
TEST(IgcReader, ADateAfterTheFirstFixesHoldsForThem) {
    const long h10 = 10 * 3600;
    for (const char* badDateFirst : {"", "HFDTE320719"}) {
        SCOPED_TRACE(badDateFirst);
        std::vector<std::string> lines = {"AXXX"};
        if (*badDateFirst) lines.push_back(badDateFirst);
        const int first = static_cast<int>(lines.size()) + 1;
        for (int s = 11; s <= 15; ++s)
            lines.push_back(test::BRecord(h10 + s, 46.0, 12.0, 1000, 1050));
        lines.push_back("HFDTE150719");
        for (int s = 0; s < 20; ++s)
            lines.push_back(test::BRecord(h10 + s, 46.0, 12.0, 1000, 1050));
        const Track track = Read(Join(lines));
        ASSERT_EQ(track.points.size(), 20u) << Problems(track);
        for (std::size_t i = 0; i < track.points.size(); ++i)
            EXPECT_EQ(track.points[i].time, k20190715 + h10 + static_cast<long>(i));
        EXPECT_TRUE(HasProblem(track, first, "ahead")) << Problems(track);
    }
}

TEST(IgcReader, FixesWhoseTimeDoesNotAdvanceAreDropped) {
    const Track track =
        Read(Join({"AXXX", "HFDTE150719", "B1200004600000N01200000EA0100001000",
                   "B1200004600001N01200000EA0100001000", "B1200014600002N01200000EA0100001000",
                   "B1200104600003N01200000EA0100001000", "B1200054600004N01200000EA0100001000",
                   "B1200114600005N01200000EA0100001000"}));
    ASSERT_EQ(track.points.size(), 4u) << Problems(track);
    EXPECT_EQ(track.points[1].line, 5);
    EXPECT_EQ(track.points[3].line, 8);
    EXPECT_TRUE(HasProblem(track, 4, "does not advance")) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 7, "backwards")) << Problems(track);
    EXPECT_EQ(track.records, 6);
}

TEST(IgcReader, TheRealLogWithoutTimeIncrementKeepsTheFirst150Fixes) {
    const Track track = Read(ReadFile("no_time_increment.igc"));
    EXPECT_EQ(track.records, 200);
    ASSERT_EQ(track.points.size(), 150u);
    ASSERT_EQ(track.problems.size(), 1u) << Problems(track);
    EXPECT_EQ(track.problems[0].line, 153);
    EXPECT_NE(track.problems[0].reason.find("does not advance"), std::string::npos);
    EXPECT_NE(track.problems[0].reason.find("50 records, lines 153-202"), std::string::npos)
        << track.problems[0].reason;
}

TEST(IgcReader, LineEndsDoNotMatter) {
    const std::vector<std::string> lines = {"AXXX", "HFDTE150719", kGoodB,
                                            "B1101365206343N00006198WA0058800558"};
    const Track crlf = Read(Join(lines, "\r\n"));
    const Track lf = Read(Join(lines, "\n"));
    std::string noFinalEnd = Join(lines, "\n");
    noFinalEnd.pop_back();
    const Track last = Read(noFinalEnd);
    for (const Track* track : {&crlf, &lf, &last}) {
        ASSERT_EQ(track->points.size(), 2u) << Problems(*track);
        EXPECT_TRUE(track->problems.empty()) << Problems(*track);
        EXPECT_EQ(track->points[1].alt, 588.0);
        EXPECT_EQ(track->points[1].line, 4);
    }
    // The real logs: napret in CR LF, new_date_format in LF with the newer date form.
    const Track napret = Read(ReadFile("napret.igc"));
    EXPECT_EQ(napret.points.size(), 5380u);
    EXPECT_TRUE(napret.problems.empty()) << Problems(napret);
    const Track newDate = Read(ReadFile("new_date_format.igc"));
    ASSERT_EQ(newDate.points.size(), 107u);
    EXPECT_EQ(newDate.points[0].time, 1522713600 + 12 * 3600); // 2018-04-03 12:00:00
}

TEST(IgcReader, EveryKindOfMalformedBRecordIsSkippedWithItsLine) {
    struct Case {
        const char* record;
        const char* reason;
    } cases[] = {
        {"B110136520634", "too short"},
        {"", nullptr}, // an empty line is nothing
        {"B11013652063", "too short"},
        {"B1101365206343N00006198WA005880055", "too short"},
        {"B11O1365206343N00006198WA0058800558", "time is not a number"},
        {"B1161365206343N00006198WA0058800558", "time is out of range"},
        {"B2401365206343N00006198WA0058800558", "time is out of range"},
        {"B1101605206343N00006198WA0058800558", "time is out of range"},
        {"B11013652O6343N00006198WA0058800558", "latitude is not a number"},
        {"B110136 206343N00006198WA0058800558", "latitude is not a number"},
        {"B1101365260343N00006198WA0058800558", "latitude minutes over 59"},
        {"B1101369106343N00006198WA0058800558", "latitude over 90"},
        {"B1101369000001N00006198WA0058800558", "latitude over 90"},
        {"B1101365206343X00006198WA0058800558", "neither N nor S"},
        {"B1101365206343N0000619BWA0058800558", "longitude is not a number"},
        {"B1101365206343N00060198WA0058800558", "longitude minutes over 59"},
        {"B1101365206343N18100000WA0058800558", "longitude over 180"},
        {"B1101365206343N00006198QA0058800558", "neither E nor W"},
        {"B1101365206343N00006198WX0058800558", "validity"},
        {"B1101365206343N00006198WA005880055X", "altitude is not a number"},
        {"B1101365206343N00006198WA00-8800558", "altitude is not a number"},
        {"B1101360000000N00000000EA0058800558", "no position"},
        {"B1101365206343N00006198WV0000000000", "without altitude"},
        {"B1101365206343N00006198WV0000000558", nullptr}, // a void fix with a GNSS altitude
        {"b1101365206343N00006198WA0058800558", "not an IGC record"},
        {"\x01\x02 junk", "not an IGC record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const Track track = Read(Join({"AXXX", "HFDTE150719", "B1101355206343N00006198WA0058700558",
                                       c.record, "B1101375206343N00006198WA0058900558"}));
        const std::size_t kept = c.reason || !*c.record ? 2u : 3u;
        ASSERT_EQ(track.points.size(), kept) << Problems(track);
        EXPECT_EQ(track.points.back().line, 5);
        if (c.reason) {
            ASSERT_EQ(track.problems.size(), 1u) << Problems(track);
            EXPECT_TRUE(HasProblem(track, 4, c.reason)) << Problems(track);
        } else {
            EXPECT_TRUE(track.problems.empty()) << Problems(track);
        }
    }
}

TEST(IgcReader, VoidFixesWithoutAltitudeAreDroppedAsOneRun) {
    using test::BRecord;
    std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
    for (int i = 0; i < 10; ++i)
        lines.push_back(i >= 3 && i < 7 ? BRecord(43200 + i, 46.0, 12.0, 0, 0, 'V')
                                        : BRecord(43200 + i, 46.0, 12.0, 800, 850));
    const Track track = Read(Join(lines));
    ASSERT_EQ(track.points.size(), 6u) << Problems(track);
    ASSERT_EQ(track.problems.size(), 1u) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 6, "4 records, lines 6-9")) << Problems(track);
    for (const TrackPoint& p : track.points)
        EXPECT_EQ(p.alt, 800.0);
}

TEST(IgcReader, PressureAltitudeMissingOrStuckAtZeroGivesWayToGnss) {
    using test::BRecord;
    // No pressure sensor: every pressure altitude 0, the GNSS altitude is used.
    std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
    for (int i = 0; i < 10; ++i)
        lines.push_back(BRecord(43200 + i, 46.0, 12.0, 0, 800 + i));
    Track track = Read(Join(lines));
    ASSERT_EQ(track.points.size(), 10u);
    EXPECT_TRUE(track.gnssAltitude);
    EXPECT_EQ(track.points[3].alt, 803.0);
    EXPECT_TRUE(track.problems.empty()) << Problems(track);

    // A pressure altitude stuck at 0 now and then: the GNSS altitude with the usual offset.
    lines.resize(2);
    for (int i = 0; i < 10; ++i)
        lines.push_back(BRecord(43200 + i, 46.0, 12.0, i == 4 || i == 5 ? 0 : 700 + i, 760 + i));
    track = Read(Join(lines));
    ASSERT_EQ(track.points.size(), 10u) << Problems(track);
    EXPECT_FALSE(track.gnssAltitude);
    EXPECT_EQ(track.points[3].alt, 703.0);
    EXPECT_NEAR(track.points[4].alt, 704.0, 1e-9);
    EXPECT_NEAR(track.points[5].alt, 705.0, 1e-9);
}

TEST(IgcReader, APressureAltitudeStuckWhileTheGnssAltitudeMovesGivesWayToGnss) {
    using test::BRecord;
    // 600 fixes, 10 minutes; `pressure` and `gnss` give each fix's altitudes.
    auto log = [](auto pressure, auto gnss) {
        std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
        for (int i = 0; i < 600; ++i)
            lines.push_back(BRecord(43200 + i, 46.0 + i * 1e-5, 12.0, pressure(i), gnss(i)));
        return Read(Join(lines));
    };
    const auto climbing = [](int i) { return 500 + i / 3; }; // 200 m in the 10 minutes
    // The receiver's jitter on the ground: a few metres either way.
    const auto jitter = [](int i) { return 450 + (i * 7919) % 11 - 5; };

    // Stuck all log while the GNSS altitude climbs.
    Track track = log([](int) { return 512; }, climbing);
    EXPECT_TRUE(track.gnssAltitude);
    EXPECT_EQ(track.points[300].alt, climbing(300));
    EXPECT_TRUE(HasProblem(track, 3, "pressure altitude stuck at 512 m")) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 3, "GNSS altitude used")) << Problems(track);

    // Stuck from half-way on: the problem names where it starts.
    track = log([&](int i) { return i < 300 ? 480 + i / 3 : 580; }, climbing);
    EXPECT_TRUE(track.gnssAltitude);
    EXPECT_TRUE(HasProblem(track, 303, "stuck at 580 m")) << Problems(track);

    // Standing on the ground: both flat, the pressure altitude is kept.
    track = log([](int) { return 400; }, jitter);
    EXPECT_FALSE(track.gnssAltitude);
    EXPECT_EQ(track.points[300].alt, 400.0);
    EXPECT_TRUE(track.problems.empty()) << Problems(track);

    // Both moving: nothing stuck.
    track = log([&](int i) { return climbing(i) - 40; }, climbing);
    EXPECT_FALSE(track.gnssAltitude);
    EXPECT_TRUE(track.problems.empty()) << Problems(track);

    // The real logs: their pressure altitudes work, on the ground in the middle too.
    for (const char* name : {"napret.igc", "flight_with_middle_landing.igc", "new_zealand.igc",
                             "new_date_format.igc"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Read(ReadFile(name)).gnssAltitude);
    }
}

TEST(IgcReader, AbsurdJumpsAreDroppedAndAPersistentOneRestartsTheTrack) {
    using test::BRecord;
    std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
    for (int i = 0; i < 20; ++i) {
        int alt = 1000 + i;
        if (i == 5) alt = 9000;      // a spike: one broken altitude
        if (i >= 12) alt = 4000 + i; // a lasting jump of 3000 m
        lines.push_back(BRecord(43200 + i, 46.0 + (i == 8 ? 1.0 : 0.0), 12.0, alt, alt));
    }
    const Track track = Read(Join(lines));
    // Lost: the spike (line 8), the position 111 km off (line 11), and five fixes after the
    // lasting jump before the track starts anew at its sixth (line 20).
    EXPECT_EQ(track.points.size(), 13u) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 8, "absurd climb")) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 11, "position jumps")) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 15, "absurd climb")) << Problems(track);
    EXPECT_TRUE(HasProblem(track, 20, "new stretch")) << Problems(track);
    int segments = 0;
    for (const TrackPoint& p : track.points)
        segments += p.newSegment;
    EXPECT_EQ(segments, 2);
    EXPECT_EQ(track.points.back().alt, 4019.0);
}

TEST(IgcReader, AGapOfMoreThanFiveMinutesStartsANewStretch) {
    using test::BRecord;
    const Track track = Read(Join({"AXXX", "HFDTE150719", BRecord(43200, 46, 12, 1000, 1000),
                                   BRecord(43200 + kMaxGapSeconds, 46.01, 12, 1000, 1000),
                                   BRecord(43201 + 2 * kMaxGapSeconds, 46.02, 12, 1000, 1000)}));
    ASSERT_EQ(track.points.size(), 3u) << Problems(track);
    EXPECT_TRUE(track.points[0].newSegment);
    EXPECT_FALSE(track.points[1].newSegment);
    EXPECT_TRUE(track.points[2].newSegment);
}

TEST(IgcReader, LogsWithoutFixesSaySo) {
    struct Case {
        std::string bytes;
        const char* skipped;
    } cases[] = {
        {"", "empty"},
        {" \r\n\r\n\n", "empty"},
        {std::string("AXXX\r\nHFDTE150719\r\n\0\0\0\x01\x02", 21) + kGoodB, "binary"},
        {"\x7f\x45\x4c\x46\x02\x01\x01\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11", "binary"},
        {"name,lat,lon\nhome,46.1,12.2\n", "not an IGC file"},
        {"AXXX\r\nHFDTE150719\r\nHFPLTPILOT: nobody\r\n", "no B records"},
        {Join({"AXXX", "HFPLTPILOT: nobody", kGoodB}), "no date"},
        {Join({"AXXX", "HFDTE150719", "B12", "B1261365206343N00006198WA0058800558"}),
         "all 2 are malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipped);
        const Track track = Read(c.bytes);
        EXPECT_TRUE(track.points.empty());
        EXPECT_NE(track.skipped.find(c.skipped), std::string::npos) << track.skipped;
    }
}

TEST(IgcReader, ProblemsStayFewOnHostileInput) {
    // A million bad records alternating in kind must not make a million problems.
    std::string text = "AXXX\nHFDTE150719\n";
    for (int i = 0; i < 200000; ++i)
        text += i % 2 ? "B12\n" : "B1161365206343N00006198WA0058800558\n";
    Track track = Read(text);
    EXPECT_EQ(track.records, 200000);
    EXPECT_LE(track.problems.size(), 201u);
    EXPECT_NE(track.problems.back().reason.find("further problems"), std::string::npos);

    // Times jumping back and forth at every fix: the reading stays linear (quadratic, it
    // would take minutes) and the track still rises.
    text = "AXXX\nHFDTE150719\n";
    for (int i = 0; i < 100000; ++i)
        text += test::BRecord(i % 2 ? 36000 + i : 72000 - i, 46.0, 12.0, 1000, 1000) + "\n";
    track = Read(text);
    ASSERT_FALSE(track.points.empty());
    for (std::size_t i = 1; i < track.points.size(); ++i)
        ASSERT_GT(track.points[i].time, track.points[i - 1].time);
    EXPECT_LE(track.problems.size(), 201u);
}

TEST(IgcReader, SouthernLogGoesOnPastMidnight) {
    const Track track = Read(ReadFile("new_zealand.igc"));
    ASSERT_FALSE(track.points.empty()) << track.skipped;
    EXPECT_LT(track.points.front().lat, -38.0);
    EXPECT_GT(track.points.front().lon, 176.0);
    // It starts at 23:48 on 6 November 2009 and ends on the 7th.
    EXPECT_EQ(track.points.front().time, 1257465600 + 23 * 3600 + 48 * 60 + 8);
    EXPECT_GT(track.points.back().time, 1257465600 + 86400);
    for (std::size_t i = 1; i < track.points.size(); ++i)
        ASSERT_GT(track.points[i].time, track.points[i - 1].time);
}

} // namespace
} // namespace flightlog
