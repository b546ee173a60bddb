// The GPX reader through ReadLog: the forms phone apps and watches write (GPX 1.0 and 1.1,
// namespaces, zones, fractions of a second, comments), points that lack what the analysis
// needs, and the same repair as IGC logs (order, repeats, GNSS spikes).
#include "flightlog/LogReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flightlog {
namespace {

// Small GPX texts are built in memory, parsed into a Track, and the track's points, skipped text
// and problems are compared with what each case expects. Gpx wraps the output of Point, or
// hand-written XML, in a complete document, and Read hands that to ReadLog. The layout of the
// wrapper matters, because one test checks the line number reported for a bad point. The last test
// needs no track and checks only which file names count as flight logs. The constant is midnight
// UTC of 15 July 2019, to which cases add seconds of the day.
constexpr UtcSeconds k20190715 = 1563148800;

std::string Gpx(const std::string& points,
                const std::string& open = "<gpx version=\"1.1\" creator=\"XCTrack 0.9\" "
                                          "xmlns=\"http://www.topografix.com/GPX/1/1\">") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + open +
           "\n<trk><name>x</name><trkseg>\n" + points + "</trkseg></trk>\n</gpx>\n";
}

// Ends in a line break, so that successive points sit on successive lines. The time is inserted
// unchecked, which lets cases pass malformed ones.
std::string Point(const char* time, double ele = 1000.0, double lat = 46.0, double lon = 12.0) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele><time>%s</time></trkpt>\n", lat,
                  lon, ele, time);
    return text;
}

// A log that gives no points is not an error here: callers look at skipped and problems in the
// returned track.
Track Read(const std::string& text) {
    Track track;
    ReadLog(text, track);
    return track;
}

std::string Problems(const Track& track) {
    std::string all;
    for (const LogProblem& p : track.problems)
        all += std::to_string(p.line) + ": " + p.reason + "\n";
    return all;
}

TEST(GpxReader, ReadsTheFormsAppsAndWatchesWrite) {
    // 11:01:35 UTC, in seconds since 1970.
    const UtcSeconds t0 = k20190715 + 11 * 3600 + 60 + 35;
    // Zones are converted to UTC and fractions cut, not rounded: 13:01:35.250+02:00 gives t0,
    // 06:01:37-0500 gives t0 + 2, and 11:01:36.9, with no zone, counts as UTC and gives t0 + 1.
    // The trkpt inside the comment must not become a point, nor the time inside CDATA replace the
    // real one.
    const struct {
        const char* what;
        std::string text;
        std::vector<UtcSeconds> times;
    } cases[] = {
        {"GPX 1.1",
         Gpx(Point("2019-07-15T11:01:35Z") + Point("2019-07-15T11:01:36Z")),
         {t0, t0 + 1}},
        {"fractions and zones",
         Gpx(Point("2019-07-15T13:01:35.250+02:00") + Point("2019-07-15T11:01:36.9") +
             Point("2019-07-15T06:01:37-0500")),
         {t0, t0 + 1, t0 + 2}},
        {"GPX 1.0, a prefix, single quotes, a comment and CDATA",
         "<?xml version='1.0'?><gpx:gpx version='1.0' creator='Watch'><!-- <trkpt lat='1'> -->"
         "<gpx:trk><gpx:trkseg><gpx:trkpt lon='12.0' lat='46.0'><gpx:ele> 1000 </gpx:ele>"
         "<gpx:time>2019-07-15T11:01:35Z</gpx:time><![CDATA[<time>x</time>]]></gpx:trkpt>"
         "</gpx:trkseg></gpx:trk></gpx:gpx>",
         {t0}},
        {"over midnight, two segments",
         Gpx(Point("2019-07-15T23:59:59Z") + "</trkseg><trkseg>" + Point("2019-07-16T00:00:01Z")),
         {k20190715 + 86399, k20190715 + 86401}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Track track = Read(c.text);
        ASSERT_TRUE(track.skipped.empty()) << track.skipped;
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(track.points.size(), c.times.size()) << Problems(track);
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(track.points[i].time, c.times[i]);
            EXPECT_DOUBLE_EQ(track.points[i].lat, 46.0);
            EXPECT_DOUBLE_EQ(track.points[i].lon, 12.0);
            EXPECT_DOUBLE_EQ(track.points[i].alt, 1000.0);
        }
        // The ele value is reported as a GNSS altitude.
        EXPECT_TRUE(track.gnssAltitude);
        EXPECT_TRUE(track.problems.empty()) << Problems(track);
    }
    // The recorder comes from the creator attribute of the gpx tag.
    EXPECT_EQ(Read(cases[0].text).recorder, "XCTrack 0.9");
}

TEST(GpxReader, PointsWithoutWhatTheAnalysisNeedsAreDroppedWithTheirLine) {
    // Each faulty point stands between good ones at 11:01:30 and 11:01:40, so only its own defect
    // can cause a drop. The repeated time equals that of the first point.
    const struct {
        const char* what;
        std::string point;
        const char* words;
    } cases[] = {
        {"no time", "<trkpt lat=\"46\" lon=\"12\"><ele>900</ele></trkpt>\n", "no valid time"},
        {"a time without seconds", Point("2019-07-15T11:01Z"), "no valid time"},
        {"an impossible date", Point("2019-02-30T11:01:35Z"), "no valid time"},
        {"no elevation", "<trkpt lat=\"46\" lon=\"12\"><time>2019-07-15T11:01:35Z</time></trkpt>\n",
         "no valid elevation"},
        {"elevation not a number",
         "<trkpt lat=\"46\" lon=\"12\"><ele>high</ele><time>2019-07-15T11:01:35Z</time></trkpt>\n",
         "no valid elevation"},
        {"latitude over 90", Point("2019-07-15T11:01:35Z", 900.0, 91.0), "no valid lat and lon"},
        {"no lon", "<trkpt lat=\"46\"/>\n", "no valid lat and lon"},
        {"0 N 0 E", Point("2019-07-15T11:01:35Z", 900.0, 0.0, 0.0), "0 N 0 E"},
        {"the same time again", Point("2019-07-15T11:01:30Z"), "time does not advance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Line 4 holds the first point, line 5 the one at fault.
        const Track track =
            Read(Gpx(Point("2019-07-15T11:01:30Z") + c.point + Point("2019-07-15T11:01:40Z")));
        // Records counts the dropped point too.
        EXPECT_EQ(track.records, 3);
        ASSERT_EQ(track.points.size(), 2u) << Problems(track);
        ASSERT_EQ(track.problems.size(), 1u) << Problems(track);
        EXPECT_EQ(track.problems[0].line, 5);
        EXPECT_NE(track.problems[0].reason.find(c.words), std::string::npos) << Problems(track);
    }
}

TEST(GpxReader, FilesWithoutUsablePointsSaySo) {
    // A wpt is not a track point, while a trkpt without any data is counted and then reported as
    // unusable.
    const struct {
        std::string text;
        const char* skipped;
    } cases[] = {
        {Gpx(""), "no track points"},
        {"<?xml version=\"1.0\"?><gpx><wpt lat=\"46\" lon=\"12\"/></gpx>", "no track points"},
        {Gpx("<trkpt lat=\"46\" lon=\"12\"/>"), "all 1 lack a position, a time or an elevation"},
        {"<?xml version=\"1.0\"?><kml></kml>", "no A, H or B record"}, // not GPX: read as IGC
    };
    for (const auto& c : cases) {
        const Track track = Read(c.text);
        EXPECT_TRUE(track.points.empty());
        EXPECT_NE(track.skipped.find(c.skipped), std::string::npos) << track.skipped;
    }
}

// Points out of order are put in order and a one-point spike of the satellites' altitude is
// smoothed, as for an IGC log: the repair is one for every format.
TEST(GpxReader, TheTrackGoesThroughTheSameRepairAsIgc) {
    std::string points;
    for (int s = 0; s < 20; ++s) {
        char time[32];
        // The times run 0 to 9, then 30, then 11 to 19.
        const int second = s == 10 ? 30 : s; // one point logged with a wrong time
        std::snprintf(time, sizeof time, "2019-07-15T11:00:%02dZ", second);
        // The spike is 1030 m between neighbours at 1002 and 1003 m. The other altitudes stay at
        // or below 1009.5 m, hence the limit of 1010 below.
        points += Point(time, s == 5 ? 1030.0 : 1000.0 + s * 0.5);
    }
    const Track track = Read(Gpx(points));
    // One of the twenty points is lost, not moved to a new place.
    ASSERT_EQ(track.points.size(), 19u) << Problems(track);
    for (std::size_t i = 1; i < track.points.size(); ++i)
        EXPECT_GT(track.points[i].time, track.points[i - 1].time);
    // Index 5 is still the spiked point, because the wrong time comes later, at s = 10.
    EXPECT_LT(track.points[5].alt, 1010.0) << "the spike stayed";
    EXPECT_FALSE(track.problems.empty());
}

TEST(GpxReader, FlightLogNamesAreIgcAndGpxInAnyCase) {
    for (const char* name : {"a.igc", "b.IGC", "dir/c.gpx", "D.GPX"})
        EXPECT_TRUE(IsFlightLogName(name)) << name;
    // The extension must be the last one and match whole, so a bare gpx without a dot fails as
    // well.
    for (const char* name : {"a.kml", "b.igc.txt", "gpx", "c.xgpx"})
        EXPECT_FALSE(IsFlightLogName(name)) << name;
    EXPECT_EQ(FlightLogPatterns(), (std::vector<std::string>{"*.igc", "*.gpx"}));
}

} // namespace
} // namespace flightlog
