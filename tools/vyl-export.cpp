// vyl-export: a map for other programs. A GeoTIFF for GIS programs, the strongest thermal spots
// as CUP waypoints for flight computers, a PNG in the viewer's colours with a world file, and a
// KMZ for Google Earth. Several maps (an archive's tiles) give a GeoTIFF each, a virtual mosaic
// over them and one list of spots. The outputs and their rules are the export library's; this
// reads the command line into its request and runs it.
#include "cli/Arguments.h"
#include "export/ExportRequest.h"
#include "mapview/ColorMaps.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vylexport::ExportFormat;
using vylexport::ExportFormats;

// "[--geotiff OUT.tif]", with the outputs that build on it inside its brackets.
std::string Synopsis(const ExportFormat& f) {
    std::string s = std::string(" [--") + f.key + " " + f.value;
    for (const ExportFormat& g : ExportFormats())
        if (g.needs && std::string(g.needs) == f.key) s += Synopsis(g);
    return s + "]";
}

// Words refilled into lines of at most width characters.
std::string Wrapped(const std::string& text, std::size_t width) {
    std::string out, line, word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') {
            word += text[i];
            continue;
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    }
    return out + line + "\n";
}

std::string Usage() {
    std::string one = "usage: vyl-export MAP", several = "       vyl-export MAP...";
    std::string options, single;
    for (const ExportFormat& f : ExportFormats()) {
        const bool top = f.needs == nullptr;
        // Synopses longer than the option lines go on under the map.
        if (top && f.stage == vylexport::ExportStage::FromMaps) {
            const std::string part = Synopsis(f);
            if (one.size() - one.rfind('\n') - 1 + part.size() > 84)
                one += "\n" + std::string(std::string_view("usage: vyl-export MAP").size(), ' ');
            one += part;
        }
        if (top && !f.oneMap) several += Synopsis(f);
        std::string option = std::string(top ? "  --" : "    --") + f.key + " " + f.value;
        option.resize(std::max<std::size_t>(option.size() + 1, 22), ' ');
        options += option + f.help;
        if (f.oneMap) single += std::string(single.empty() ? "" : ", ") + "--" + f.key;
    }
    // "--a and --b", or "--a, --b and --c".
    if (const auto last = single.rfind(", "); last != std::string::npos)
        single.replace(last, 2, " and ");
    return one + "\n" + several + "\n\n" + options + "  -h, --help          this text\n\n" +
           Wrapped(single + " take one map. A map that cannot be read stops the export before "
                            "anything is written. Each output is written to a temporary file "
                            "and renamed when complete.",
                   84);
}

vylexport::ExportRequest Parse(const cli::Program& program, int argc, char** argv) {
    vylexport::ExportRequest r;
    cli::Arguments args(program, argc, argv);
    while (args.next()) {
        bool output = false;
        for (const ExportFormat& f : ExportFormats())
            if (!output && args.option(std::string("--") + f.key)) {
                r.outputs[f.key] = args.value();
                output = true;
            }
        if (output) continue;
        if (args.positional())
            r.maps.push_back(args.text());
        else if (args.option("--terrain"))
            r.terrain = args.value();
        else if (args.option("--min-climb"))
            r.spots.minClimb =
                args.number({vylexport::kMinClimbLimits.lo, vylexport::kMinClimbLimits.hi});
        // --min-weight: the option's first name, kept for the scripts that use it.
        else if (args.option("--min-time-info", "--min-weight"))
            r.spots.minTimeInformation = static_cast<int>(args.whole(
                vylexport::kMinTimeInformationLimits.lo, vylexport::kMinTimeInformationLimits.hi));
        else if (args.option("--max"))
            r.spots.max = static_cast<int>(
                args.whole(vylexport::kMaxSpotsLimits.lo, vylexport::kMaxSpotsLimits.hi));
        else if (args.option("--colors")) {
            const std::string name = args.value();
            r.colours.colorMap = mapview::ColorMapByOption(name);
            if (r.colours.colorMap < 0) args.fail("unknown colour map \"" + name + "\"");
        } else if (args.option("--offset"))
            r.colours.offset = *mapview::OffsetStepsForMetres(
                args.number({vylexport::kOffsetLimits.lo, vylexport::kOffsetLimits.hi,
                             vylexport::kOffsetStep, "a climb-rate offset in m/s"}));
        else if (args.flag("-h", "--help"))
            program.help();
        else
            args.unknown();
    }
    if (const std::string why = CheckExport(r, vylexport::ExportWording::CommandLine); !why.empty())
        args.fail(why);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const std::string usage = Usage();
    const cli::Program program("vyl-export", usage);
    const vylexport::ExportRequest request = Parse(program, argc, argv);
    // Pictures with text (the KMZ's legend) need fonts, which need a Gui application; no screen.
    std::unique_ptr<QGuiApplication> app;
    int qtArgc = 1; // Qt sees none of our arguments, and so none of its own options
    char* qtArgv[] = {argv[0], nullptr};
    if (DrawsText(request)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // What Qt says of the environment as it starts (no runtime folder, say) is no concern
        // of the export's, and standard error is for the export's own messages.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
        qInstallMessageHandler(previous);
    }
    const vylexport::ExportReport report = RunExport(request, [&](const vylexport::ExportEvent& e) {
        if (e.kind == vylexport::ExportEvent::Wrote)
            std::printf("%s\n", e.text.c_str());
        else
            program.warn(e.text);
    });
    return report.ok() ? cli::kExitOk : cli::kExitFailure;
}
