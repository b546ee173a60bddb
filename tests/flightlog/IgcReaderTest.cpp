// The IGC reader on a table of record forms, on every kind of malformed B record, and on the
// real logs' peculiarities.
#include "flightlog/Igc.h"
#include "tests/flightlog/IgcText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace flightlog {
namespace {

constexpr UtcSeconds k20190715 = 1563148800;

std::string Join(const std::vector<std::string>& lines, const char* eol = "\r\n") {
    std::string text;
    for (const std::string& l : lines)
        text += l + eol;
    return text;
}

IgcLog Read(const std::string& text) {
    IgcLog log;
    ReadIgc(text, log);
    return log;
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(VYL_IGC_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether some problem names this line and says this.
bool HasProblem(const IgcLog& log, int line, const std::string& words) {
    for (const LogProblem& p : log.problems)
        if (p.line == line && p.reason.find(words) != std::string::npos) return true;
    return false;
}

std::string Problems(const IgcLog& log) {
    std::string all;
    for (const LogProblem& p : log.problems)
        all += std::to_string(p.line) + ": " + p.reason + "\n";
    return all;
}

const char* const kGoodB = "B1101355206343N00006198WA0058700558";

TEST(IgcReader, ReadsTheFieldsOfABRecord) {
    const IgcLog log = Read(Join({"AXXX", "HFDTE150719", kGoodB,
                                  "B1201364530000S17030500EV-001200000"})); // an hour on, far away
    ASSERT_EQ(log.fixes.size(), 2u) << Problems(log);
    EXPECT_TRUE(log.problems.empty()) << Problems(log);
    const Fix& f = log.fixes[0];
    EXPECT_EQ(f.time, k20190715 + 11 * 3600 + 1 * 60 + 35);
    EXPECT_NEAR(f.lat, 52.0 + 6.343 / 60.0, 1e-12);
    EXPECT_NEAR(f.lon, -(6.198 / 60.0), 1e-12);
    EXPECT_EQ(f.pressureAlt, 587);
    EXPECT_EQ(f.gnssAlt, 558);
    EXPECT_EQ(f.alt, 587.0);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.line, 3);
    EXPECT_TRUE(f.newSegment);
    const Fix& g = log.fixes[1];
    EXPECT_NEAR(g.lat, -45.5, 1e-12);
    EXPECT_NEAR(g.lon, 170.0 + 30.5 / 60.0, 1e-12);
    EXPECT_EQ(g.pressureAlt, -12);
    EXPECT_FALSE(g.valid);
    EXPECT_EQ(log.records, 2);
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
        const IgcLog log = Read(Join({"AXXX", c.header, "B1200004600000N01200000EA0100001000"}));
        if (c.day == 0) {
            EXPECT_TRUE(log.fixes.empty());
            EXPECT_NE(log.skipped.find("no date"), std::string::npos) << log.skipped;
            EXPECT_TRUE(HasProblem(log, 2, "HFDTE")) << Problems(log);
        } else {
            ASSERT_EQ(log.fixes.size(), 1u) << log.skipped;
            EXPECT_EQ(log.fixes[0].time, c.day + 12 * 3600);
        }
    }
}

TEST(IgcReader, ExtensionsFromTheIRecordAddDigitsToThePosition) {
    // FXA in 36-38, one more digit of latitude minutes in 39, of longitude minutes in 40.
    const std::string i = "I033638FXA3939LAD4040LOD";
    const IgcLog log = Read(Join({"AXXX", "HFDTE150719", i, std::string(kGoodB) + "02357",
                                  "B1101365206343N00006198WA0058700558"}));
    ASSERT_EQ(log.fixes.size(), 2u) << Problems(log);
    EXPECT_EQ(log.extensions, 3);
    EXPECT_NEAR(log.fixes[0].lat, 52.0 + 6.3435 / 60.0, 1e-12);
    EXPECT_NEAR(log.fixes[0].lon, -(6.1987 / 60.0), 1e-12);
    // A record cut before its extensions keeps its fix, at the precision it has.
    EXPECT_NEAR(log.fixes[1].lat, 52.0 + 6.343 / 60.0, 1e-12);
    EXPECT_TRUE(log.problems.empty()) << Problems(log);

    // Malformed I records are noted and their extensions ignored; the fixes stay.
    for (const std::string bad : {"I0336", "I023638FXA3035LAD", "I02363XFXA", "I013936LAD"}) {
        SCOPED_TRACE(bad);
        const IgcLog b = Read(Join({"AXXX", "HFDTE150719", bad, std::string(kGoodB) + "02357"}));
        ASSERT_EQ(b.fixes.size(), 1u);
        EXPECT_NEAR(b.fixes[0].lat, 52.0 + 6.343 / 60.0, 1e-12);
        EXPECT_TRUE(HasProblem(b, 3, "I record")) << Problems(b);
    }
}

TEST(IgcReader, TimeGoesOnPastMidnight) {
    const IgcLog log =
        Read(Join({"AXXX", "HFDTE150719", "B2359584600000N01200000EA0100001000",
                   "B2359594600000N01200000EA0100001000", "B0000004600000N01200000EA0100001000",
                   "B0000014600000N01200000EA0100001000"}));
    ASSERT_EQ(log.fixes.size(), 4u) << Problems(log);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(log.fixes[i].time, log.fixes[i - 1].time + 1);
    EXPECT_EQ(log.fixes[2].time, k20190715 + 86400);
    EXPECT_FALSE(log.fixes[2].newSegment);
}

TEST(IgcReader, FixesWhoseTimeDoesNotAdvanceAreDropped) {
    const IgcLog log =
        Read(Join({"AXXX", "HFDTE150719", "B1200004600000N01200000EA0100001000",
                   "B1200004600001N01200000EA0100001000", "B1200014600002N01200000EA0100001000",
                   "B1200104600003N01200000EA0100001000", "B1200054600004N01200000EA0100001000",
                   "B1200114600005N01200000EA0100001000"}));
    ASSERT_EQ(log.fixes.size(), 4u) << Problems(log);
    EXPECT_EQ(log.fixes[1].line, 5);
    EXPECT_EQ(log.fixes[3].line, 8);
    EXPECT_TRUE(HasProblem(log, 4, "does not advance")) << Problems(log);
    EXPECT_TRUE(HasProblem(log, 7, "backwards")) << Problems(log);
    EXPECT_EQ(log.records, 6);
}

TEST(IgcReader, TheRealLogWithoutTimeIncrementKeepsTheFirst150Fixes) {
    const IgcLog log = Read(ReadFile("no_time_increment.igc"));
    EXPECT_EQ(log.records, 200);
    ASSERT_EQ(log.fixes.size(), 150u);
    ASSERT_EQ(log.problems.size(), 1u) << Problems(log);
    EXPECT_EQ(log.problems[0].line, 153);
    EXPECT_NE(log.problems[0].reason.find("does not advance"), std::string::npos);
    EXPECT_NE(log.problems[0].reason.find("50 records, lines 153-202"), std::string::npos)
        << log.problems[0].reason;
}

TEST(IgcReader, LineEndsDoNotMatter) {
    const std::vector<std::string> lines = {"AXXX", "HFDTE150719", kGoodB,
                                            "B1101365206343N00006198WA0058800558"};
    const IgcLog crlf = Read(Join(lines, "\r\n"));
    const IgcLog lf = Read(Join(lines, "\n"));
    std::string noFinalEnd = Join(lines, "\n");
    noFinalEnd.pop_back();
    const IgcLog last = Read(noFinalEnd);
    for (const IgcLog* log : {&crlf, &lf, &last}) {
        ASSERT_EQ(log->fixes.size(), 2u) << Problems(*log);
        EXPECT_TRUE(log->problems.empty()) << Problems(*log);
        EXPECT_EQ(log->fixes[1].pressureAlt, 588);
        EXPECT_EQ(log->fixes[1].line, 4);
    }
    // The real logs: napret in CR LF, new_date_format in LF with the newer date form.
    const IgcLog napret = Read(ReadFile("napret.igc"));
    EXPECT_EQ(napret.fixes.size(), 5380u);
    EXPECT_TRUE(napret.problems.empty()) << Problems(napret);
    const IgcLog newDate = Read(ReadFile("new_date_format.igc"));
    ASSERT_EQ(newDate.fixes.size(), 107u);
    EXPECT_EQ(newDate.fixes[0].time, 1522713600 + 12 * 3600); // 2018-04-03 12:00:00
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
        {"b1101365206343N00006198WA0058800558", "not an IGC record"},
        {"\x01\x02 junk", "not an IGC record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const IgcLog log = Read(Join({"AXXX", "HFDTE150719", "B1101355206343N00006198WA0058700558",
                                      c.record, "B1101375206343N00006198WA0058900558"}));
        ASSERT_EQ(log.fixes.size(), 2u) << Problems(log);
        EXPECT_EQ(log.fixes[1].line, 5);
        if (c.reason) {
            ASSERT_EQ(log.problems.size(), 1u) << Problems(log);
            EXPECT_TRUE(HasProblem(log, 4, c.reason)) << Problems(log);
        } else {
            EXPECT_TRUE(log.problems.empty()) << Problems(log);
        }
    }
}

TEST(IgcReader, PressureAltitudeMissingOrStuckAtZeroGivesWayToGnss) {
    using test::BRecord;
    // No pressure sensor: every pressure altitude 0, the GNSS altitude is used.
    std::vector<std::string> lines = {"AXXX", "HFDTE150719"};
    for (int i = 0; i < 10; ++i)
        lines.push_back(BRecord(43200 + i, 46.0, 12.0, 0, 800 + i));
    IgcLog log = Read(Join(lines));
    ASSERT_EQ(log.fixes.size(), 10u);
    EXPECT_TRUE(log.gnssAltitude);
    EXPECT_EQ(log.fixes[3].alt, 803.0);

    // A pressure altitude stuck at 0 now and then: the GNSS altitude with the usual offset.
    lines.resize(2);
    for (int i = 0; i < 10; ++i)
        lines.push_back(BRecord(43200 + i, 46.0, 12.0, i == 4 || i == 5 ? 0 : 700 + i, 760 + i));
    log = Read(Join(lines));
    ASSERT_EQ(log.fixes.size(), 10u) << Problems(log);
    EXPECT_FALSE(log.gnssAltitude);
    EXPECT_EQ(log.fixes[3].alt, 703.0);
    EXPECT_NEAR(log.fixes[4].alt, 704.0, 1e-9);
    EXPECT_NEAR(log.fixes[5].alt, 705.0, 1e-9);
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
    const IgcLog log = Read(Join(lines));
    // Lost: the spike (line 8), the position 111 km off (line 11), and five fixes after the
    // lasting jump before the track starts anew at its sixth (line 20).
    EXPECT_EQ(log.fixes.size(), 13u) << Problems(log);
    EXPECT_TRUE(HasProblem(log, 8, "absurd climb")) << Problems(log);
    EXPECT_TRUE(HasProblem(log, 11, "position jumps")) << Problems(log);
    EXPECT_TRUE(HasProblem(log, 15, "absurd climb")) << Problems(log);
    EXPECT_TRUE(HasProblem(log, 20, "new stretch")) << Problems(log);
    int segments = 0;
    for (const Fix& f : log.fixes)
        segments += f.newSegment;
    EXPECT_EQ(segments, 2);
    EXPECT_EQ(log.fixes.back().alt, 4019.0);
}

TEST(IgcReader, AGapOfMoreThanFiveMinutesStartsANewStretch) {
    using test::BRecord;
    const IgcLog log = Read(Join({"AXXX", "HFDTE150719", BRecord(43200, 46, 12, 1000, 1000),
                                  BRecord(43200 + kMaxGapSeconds, 46.01, 12, 1000, 1000),
                                  BRecord(43201 + 2 * kMaxGapSeconds, 46.02, 12, 1000, 1000)}));
    ASSERT_EQ(log.fixes.size(), 3u) << Problems(log);
    EXPECT_TRUE(log.fixes[0].newSegment);
    EXPECT_FALSE(log.fixes[1].newSegment);
    EXPECT_TRUE(log.fixes[2].newSegment);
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
        const IgcLog log = Read(c.bytes);
        EXPECT_TRUE(log.fixes.empty());
        EXPECT_NE(log.skipped.find(c.skipped), std::string::npos) << log.skipped;
    }
}

TEST(IgcReader, ProblemsStayFewOnHostileInput) {
    // A million bad records alternating in kind must not make a million problems.
    std::string text = "AXXX\nHFDTE150719\n";
    for (int i = 0; i < 200000; ++i)
        text += i % 2 ? "B12\n" : "B1161365206343N00006198WA0058800558\n";
    const IgcLog log = Read(text);
    EXPECT_EQ(log.records, 200000);
    EXPECT_LE(log.problems.size(), 201u);
    EXPECT_NE(log.problems.back().reason.find("further problems"), std::string::npos);
}

TEST(IgcReader, SouthernLogGoesOnPastMidnight) {
    const IgcLog log = Read(ReadFile("new_zealand.igc"));
    ASSERT_FALSE(log.fixes.empty()) << log.skipped;
    EXPECT_EQ(log.extensions, 8);
    EXPECT_LT(log.fixes.front().lat, -38.0);
    EXPECT_GT(log.fixes.front().lon, 176.0);
    // It starts at 23:48 on 6 November 2009 and ends on the 7th.
    EXPECT_EQ(log.fixes.front().time, 1257465600 + 23 * 3600 + 48 * 60 + 8);
    EXPECT_GT(log.fixes.back().time, 1257465600 + 86400);
    for (std::size_t i = 1; i < log.fixes.size(); ++i)
        ASSERT_GT(log.fixes[i].time, log.fixes[i - 1].time);
}

} // namespace
} // namespace flightlog
