// vyl-build: a thermal map (.vyl) from IGC flight logs, or a partial map (.vylp) of some logs
// for merging later, or the merge of partial maps.
#include "cli/Arguments.h"
#include "flightlog/PolarTable.h"
#include "flightlog/TimeFilter.h"
#include "mapbuild/BuildRequest.h"
#include "mapbuild/Heap.h"
#include "mapbuild/Report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

// Printed as it stands, line breaks and columns included. Nothing ties this text to the parser: an
// option added, renamed or dropped in ParseRequestOption or ParseArguments has to be changed here
// by hand too.
const char* const kHelp = R"(Usage:
  vyl-build [options] LOG... -o MAP.vyl
  vyl-build --partial OUT.vylp --origin LAT,LON [options] LOG...
  vyl-build --merge A.vylp B.vylp ... -o MAP.vyl [--airports FILE.cup]
  vyl-build --tiles DIR [options] LOG...
  vyl-build --partial OUT.vylp --tiled [options] LOG...
  vyl-build --merge --tiles DIR A.vylp B.vylp ...
  vyl-build --list-polars

Builds a thermal map for the viewer from flight logs (IGC, or GPX tracks of phone apps and
watches): the seconds observed and the vertical speed of the air, added up over the map's
250 m cells, each flight counted once however often its log is given. A LOG that is a folder
is searched for *.igc and *.gpx files.

Options:
  -o, --output MAP.vyl   the map to write (replaced only once it is complete)
  --origin LAT,LON       centre of the map in decimal degrees (north and east); without it
                         the 300 x 300 km square holding the most observed time
  --polar V1,S1,V2,S2,V3,S3 | NAME
                         the polar of every log: three points of speed (km/h) and sink (m/s),
                         e.g. 90,0.7,130,1.1,170,2.0, or a name of the polar table ("LS 8").
                         Without it each log is read as the aircraft that flew it: its
                         glider type, competition class and recorder, checked against the
                         speed of its circles, pick the kind and the polar; a glider the
                         table does not know takes 80,0.63,120,1.0,160,1.8 (a 15 m standard
                         class)
  --list-polars          the polar table, and exit
  --months M1-M2         only the air of these months, e.g. 5-7, or 11-2 through the new year
  --hours-after-sunrise H1-H2
                         only the air from H1 to H2 hours after the day's sunrise at the
                         sample's place, e.g. 2-6
  --dates FROM..TO       only the air of these days, e.g. 2025-05-01..2025-07-31
                         (months and dates are those of the local solar day)
  --airports FILE.cup    airfields (styles 2, 4, 5) of a CUP waypoint file to mark
  --thermals FILE.csv    also list every thermal found
  --terrain DEM          a terrain model: any raster GDAL reads (GeoTIFF, VRT), heights in m,
                         in any coordinate system; --thermals then gives each thermal its
                         trigger point and its base and top above the ground there
  --trigger-points       with --terrain: each thermal's samples go on the map where its air
                         left the ground (back upwind by the column's lean, see README);
                         samples whose trigger point lies off the model are left out
  --partial OUT.vylp     write the accumulated cells of these logs for a later --merge
                         (needs --origin; every partial of one map needs the same one)
  --merge                the arguments are partial maps to combine (into -o MAP.vyl, or
                         into another partial with --partial)
  --tiles DIR            a map for every tile of a fixed tiling that holds observed time,
                         written into DIR as tile-ROW-COL.vyl (rows 296 km tall from the
                         equator, each cut into tiles 296 km wide at its middle latitude from
                         Greenwich); each is the map --origin of the tile's centre gives
  --tiled                with --partial: one partial for every tile the logs touch, in one
                         file, for --merge --tiles
  --expect LIST          with --merge (may be given again): LIST names logs, one path a line
                         as find prints it (a job's list of logs); the merge refuses when one
                         of them is in no partial, used or skipped, and names it and its LIST
  -j, --jobs N           threads (default: every core)
  --quiet                no progress bar
  --help                 this text

Exit status: 0 when the map was written (problems in some logs are listed), 1 when no map
could be written, 2 for a bad command line.
)";

// Built on the first call and shared from then on, so that Fail and ParseArguments speak for the
// same program.
const cli::Program& Tool() {
    static const cli::Program program("vyl-build", kHelp);
    return program;
}

// For errors met once the command line has been accepted; faults of the command line itself go
// through args.fail. As it does not return, main needs no return after it.
[[noreturn]] void Fail(const std::string& message) {
    Tool().fail(message);
}

void ListPolars() {
    std::printf("Polars of the table: a log's glider type (HFGTYGLIDERTYPE) picks one where its\n"
                "flight agrees, or --polar NAME sets one for every log. Three points of speed and\n"
                "sink each.\n");
    for (const flightlog::PolarEntry& e : flightlog::PolarTable()) {
        std::string also;
        // otherNames is read without a null test, so an entry without other names has to hold an
        // empty string. Several names are parted by '|': "A|B" is printed as "(also A,B)".
        if (*e.otherNames) {
            also = std::string("  (also ") + e.otherNames + ")";
            std::replace(also.begin(), also.end(), '|', ',');
        }
        // The widths only pad: a name longer than 22 characters is printed whole and pushes its
        // row to the right.
        std::printf("  %-22s %-13s %s%s\n", e.name, flightlog::KindName(e.kind),
                    flightlog::DescribePolar(flightlog::PolarOf(e)).c_str(), also.c_str());
    }
    std::printf("A type the table does not know takes the default: %s.\n",
                flightlog::DescribePolar(flightlog::DefaultPolar()).c_str());
}

// The command line as a request: every option parsed here, every rule checked by the library.
struct CommandLine {
    // Holds everything that shapes the map. quiet stays outside it because it only decides whether
    // main's Console may draw a bar.
    mapbuild::BuildRequest request;
    bool quiet = false;
};

// One option of the request; false for an option of no request.
bool ParseRequestOption(cli::Arguments& args, mapbuild::BuildRequest& r) {
    // Refuses an empty value at once, with the option named in the message, rather than leaving an
    // empty path to be met later in the build.
    const auto fileName = [&] {
        std::string name = args.value();
        if (name.empty()) args.fail(args.text() + " needs a file name");
        return name;
    };
    // Filled by whichever parser refuses a value, then put behind the option's name in the
    // message.
    std::string why;
    // Options may come in any order. One that sets a single value overwrites it when given again,
    // so the last one counts; --expect appends instead.
    if (args.option("--output", "-o")) {
        r.output = fileName();
    } else if (args.option("--partial")) {
        r.partial = fileName();
    } else if (args.option("--airports")) {
        r.airports = args.value();
    } else if (args.option("--thermals")) {
        r.thermals = fileName();
    } else if (args.option("--terrain")) {
        r.terrain = fileName();
    } else if (args.flag("--trigger-points")) {
        r.triggerPoints = true;
    } else if (args.option("--origin")) {
        // Parsed into a local first, so r.centre is set only by a valid --origin. main later reads
        // an unset centre as "chosen by the build".
        std::pair<double, double> centre;
        if (!mapbuild::ParseCentre(args.value(), centre, why)) args.fail("--origin " + why);
        r.centre = centre;
    } else if (args.option("--polar")) {
        const std::string v = args.value();
        // A value without a comma can only have been meant as a name, so "LS 9" gets the hint to
        // the list, while a faulty "90,0.7" does not.
        if (!mapbuild::ParsePolarChoice(v, r, why))
            args.fail(
                "--polar \"" + v + "\": " + why +
                (v.find(',') == std::string::npos ? " (vyl-build --list-polars lists them)" : ""));
    } else if (args.option("--months") || args.option("--hours-after-sunrise") ||
               args.option("--dates")) {
        // The argument may carry its value behind '=': "--months=5-7" gives "--months". Without
        // '=' find returns npos and substr keeps the whole text.
        const std::string name = args.text().substr(0, args.text().find('='));
        const std::string v = args.value();
        // The three parsers write into the same timeFilter, so the options can be combined. The
        // last branch takes whatever is neither months nor dates: a further option added to the
        // condition above needs its own case here, or its value is parsed as hours.
        const bool ok = name == "--months" ? flightlog::ParseMonths(v, r.timeFilter, why)
                        : name == "--dates"
                            ? flightlog::ParseDates(v, r.timeFilter, why)
                            : flightlog::ParseHoursAfterSunrise(v, r.timeFilter, why);
        if (!ok) args.fail(name + " \"" + v + "\": " + why);
    } else if (args.flag("--merge")) {
        r.merge = true;
    } else if (args.option("--tiles")) {
        r.tiles = fileName();
    } else if (args.flag("--tiled")) {
        r.tiled = true;
    } else if (args.option("--expect")) {
        r.expect.push_back(fileName());
    } else if (args.option("--jobs", "-j")) {
        // Asks for a whole number from 1 to 1024, so the cast to unsigned changes nothing. Without
        // the option r.jobs keeps the default of BuildRequest.
        r.jobs = static_cast<unsigned>(args.whole(1, 1024));
    } else {
        return false;
    }
    return true;
}

CommandLine ParseArguments(int argc, char** argv) {
    CommandLine c;
    cli::Arguments args(Tool(), argc, argv);
    while (args.next()) {
        // Inputs are only collected here, be they logs, folders or partial maps, so --merge may
        // stand before or after the files it applies to.
        if (args.positional()) {
            c.request.inputs.push_back(args.text());
        } else if (args.flag("--help", "-h")) {
            Tool().help();
        } else if (args.flag("--list-polars")) {
            ListPolars();
            // Leaves before CheckRequest, so the list can be had without logs or an output.
            // Options standing before it have been parsed by then; those after it are not read.
            std::exit(cli::kExitOk);
        } else if (args.flag("--quiet", "-q")) {
            c.quiet = true;
        } else if (!ParseRequestOption(args, c.request)) {
            args.unknown();
        }
    }
    // Only after the loop, since the rules concern the request as a whole and -o may well follow
    // the logs.
    const mapbuild::RequestFault fault = mapbuild::CheckRequest(c.request);
    if (fault != mapbuild::RequestFault::None)
        args.fail(mapbuild::CommandLineReason(fault, c.request));
    return c;
}

// What vyl-build prints while it works: lines on standard output, and a progress bar on
// standard error, only on a terminal and only once the work has taken a moment. The bar is
// taken away while a line is printed and drawn again after it.
class Console {
public:
    // Only standard error is tested, as the bar goes there: with standard output sent to a file
    // the bar still shows on the terminal.
    explicit Console(bool bar) : bar_(bar && isatty(STDERR_FILENO)) {}
    void line(const std::string& text) {
        // Held over erasing, printing and redrawing, so that an update from another thread cannot
        // put a bar into the middle of a line.
        std::lock_guard lock(mutex_);
        clearBar();
        std::printf("  %s\n", text.c_str());
        // Standard output may be buffered while the bar goes out at once; without the flush the
        // text could appear after the new bar and on top of it.
        std::fflush(stdout);
        drawBar();
    }
    void update(double fraction) {
        std::lock_guard lock(mutex_);
        // Stored before the early returns, so that a bar first drawn by line() shows the latest
        // state.
        fraction_ = fraction;
        if (!bar_) return;
        if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500))
            return;
        drawBar();
    }
    // Lasting: with bar_ off, later calls of update() and line() draw no bar, though line() still
    // prints. Calling it again does no harm, which main relies on.
    void finish() {
        std::lock_guard lock(mutex_);
        clearBar();
        bar_ = false;
    }

private:
    // The caller holds mutex_; locking it again here would be an error, as std::mutex is not
    // recursive. The same goes for clearBar.
    void drawBar() {
        if (!bar_ ||
            (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500)))
            return;
        shown_ = true;
        const int width = 40;
        // Both figures are cut, not rounded: 0.456 gives 18 of 40 marks and 45%. The fraction must
        // not be negative, as the count becomes a string's length; above 1 the resize below cuts
        // the bar back to 40.
        const int filled = static_cast<int>(fraction_ * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(width, '.');
        std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction_ * 100.0));
        std::fflush(stderr);
    }
    // Sixty blanks cover the 47 columns of the bar, and the second return puts the next line at
    // the left edge. shown_ stays set, so drawBar brings the bar back without waiting again.
    void clearBar() {
        if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    }

    // Guards bar_, shown_ and fraction_; start_ is not changed after construction.
    std::mutex mutex_;
    bool bar_;
    bool shown_ = false;
    double fraction_ = 0.0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

int main(int argc, char** argv) {
    // Comes first, so that it exists before the command line is read, and is static, so that it
    // outlives the request, the report and the other locals of main.
    static const mapbuild::LargePageHeap heap(mapbuild::LargePageHeap::Thread::Main);
    const CommandLine c = ParseArguments(argc, argv);
    const mapbuild::BuildRequest& r = c.request;
    mapbuild::OpenedRequest opened;
    std::string error;
    if (!mapbuild::OpenRequest(r, opened, error)) Fail(error);
    // Faulty lines of the airfield file are reported but do not stop the build. At most ten are
    // printed: of 14 problems, ten and then "and 4 more lines left out".
    if (opened.airports) {
        const auto& problems = opened.airports->problems;
        const std::size_t shown = std::min<std::size_t>(problems.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            std::fprintf(stderr, "vyl-build: %s %s\n", r.airports.c_str(), problems[i].c_str());
        if (shown < problems.size())
            std::fprintf(stderr, "vyl-build: %s: and %zu more lines left out\n", r.airports.c_str(),
                         problems.size() - shown);
    }
    std::fflush(stdout);

    Console console(!c.quiet);
    mapbuild::BuildEvents events;
    // Prints past the console and its lock, so the bar is ended first; from the first heading on
    // there is none.
    events.heading = [&](const std::string& text) {
        console.finish();
        std::printf("vyl-build: %s\n", text.c_str());
    };
    events.line = [&](const std::string& text) {
        // The centre chosen is the one to give partials of the same map.
        console.line(text.starts_with("centre: ") && !r.centre
                         ? text + " (give it as --origin to build partials of this map)"
                         : text);
    };
    events.logDone = [&](const mapbuild::LogReport& log) {
        for (const std::string& line : mapbuild::LogLines(log))
            console.line(line);
    };
    events.progress = [&](const mapbuild::BuildProgress& p) { console.update(p.fraction); };
    const mapbuild::BuildReport report = mapbuild::RunBuild(r, opened, events);
    // Before the error is looked at, so that Fail's message does not land on a bar still standing.
    console.finish();
    std::fflush(stdout);
    // Only report.error makes the run fail. Problems in single logs reach the user through logDone
    // and leave the exit status alone.
    if (!report.error.empty()) Fail(report.error);
    return cli::kExitOk;
}
