// vyl-render: opens a map in the real main window off-screen, sets the controls as a user
// would, and writes the client area to a PNG. Prints the centre readout, one label a line.
#include "app/Unit1.h"
#include "mapview/ColorMaps.h"
#include "mapview/DisplayOptions.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

const char* const kUsage =
    "usage: vyl-render MAP -o OUT.png [--size WxH] [--zoom 1-4] [--centre COL,ROW]\n"
    "                  [--offset M/S] [--colors 3|10|thermals] [--background white|black]\n"
    "                  [--axis none|km|latlon] [--airports] [--no-time-info] [--legend]\n"
    "  --offset M/S  the climb-rate offset as the window shows it beside \"Offset\",\n"
    "                -2.5 to 2.5 m/s in steps of 0.5 (default 0.0)\n";

struct Options {
    std::string map;
    std::string out;
    std::optional<std::pair<int, int>> size;
    int zoom = 1;
    std::optional<std::pair<int, int>> centre;
    int offset = 0; // the offset bar's position: -2 * the offset in m/s
    int colors = 1;
    int background = 0;
    int axis = 0;
    bool airports = false;
    bool noTimeInfo = false;
    bool legend = false;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "vyl-render: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

int ParseInt(const std::string& text, const std::string& what, int lo, int hi) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        Fail(what + " must be a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", not \"" + text + "\"");
    return static_cast<int>(v);
}

// The offset bar's position for an offset in m/s as the window shows it.
int ParseOffset(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double metres = std::strtod(text.c_str(), &end);
    const auto steps = mapview::OffsetStepsForMetres(metres);
    if (text.empty() || *end != '\0' || errno != 0 || !steps)
        Fail("--offset must be a climb-rate offset in m/s from -2.5 to 2.5 in steps of 0.5, "
             "not \"" +
             text + "\"");
    return *steps;
}

std::pair<int, int> ParsePair(const std::string& text, char sep, const std::string& what) {
    const auto at = text.find(sep);
    if (at == std::string::npos) Fail(what + " must look like A" + sep + "B, not \"" + text + "\"");
    return {ParseInt(text.substr(0, at), what, -1000000, 1000000),
            ParseInt(text.substr(at + 1), what, -1000000, 1000000)};
}

int Choice(const std::string& text, const std::string& what,
           std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* n : names) {
        if (text == n) return i;
        ++i;
    }
    Fail("unknown " + what + " \"" + text + "\"");
}

// A row of the colour-map table, by its name on the command line.
int ColorMapOption(const std::string& text) {
    const int index = mapview::ColorMapByOption(text);
    if (index < 0) Fail("unknown colour map \"" + text + "\"");
    return index;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "-o")
            o.out = value();
        else if (a == "--size")
            o.size = ParsePair(value(), 'x', "--size");
        else if (a == "--zoom")
            o.zoom = ParseInt(value(), "--zoom", 1, 4);
        else if (a == "--centre" || a == "--center")
            o.centre = ParsePair(value(), ',', "--centre");
        else if (a == "--offset")
            o.offset = ParseOffset(value());
        else if (a == "--colors")
            o.colors = ColorMapOption(value());
        else if (a == "--background")
            o.background = Choice(value(), "background", {"white", "black"});
        else if (a == "--axis")
            o.axis = Choice(value(), "axis", {"none", "km", "latlon"});
        else if (a == "--airports")
            o.airports = true;
        else if (a == "--no-time-info")
            o.noTimeInfo = true;
        else if (a == "--legend")
            o.legend = true;
        else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (!a.empty() && a[0] == '-')
            Fail("unknown option " + a);
        else if (o.map.empty())
            o.map = a;
        else
            Fail("only one map may be given");
    }
    if (o.map.empty()) Fail("no map given");
    if (o.out.empty()) Fail("no output file given (-o OUT.png)");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees none of our arguments, and so none of its own options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    platform::InitApplication(app);
    std::string failure;
    platform::SetMessageBoxHandler([&](const QString& text) { failure = text.toStdString(); });

    TForm1 form(nullptr); // no sound
    form.show();
    QApplication::processEvents();
    if (!form.OpenMapFile(o.map)) {
        std::fprintf(stderr, "vyl-render: %s\n", failure.c_str());
        return 1;
    }
    if (!failure.empty()) std::fprintf(stderr, "vyl-render: %s\n", failure.c_str());

    if (o.size) form.UserResize(o.size->first, o.size->second);
    for (int z = 1; z < o.zoom; ++z)
        form.UpDown1->press(platform::btNext);
    if (o.centre) {
        form.ScrollBar1->setValue(o.centre->first);
        form.ScrollBar2->setValue(o.centre->second);
    }
    form.ScrollBar3->setValue(o.offset);
    form.RadioGroup1->setItemIndex(o.colors);
    form.RadioGroup2->setItemIndex(o.background);
    form.RadioGroup3->setItemIndex(o.axis);
    if (o.airports) {
        if (form.CheckBox2->isEnabled())
            form.CheckBox2->setChecked(true);
        else
            std::fprintf(stderr, "vyl-render: this map has no airport list; --airports ignored\n");
    }
    if (o.noTimeInfo) form.CheckBox1->setChecked(false);
    QApplication::processEvents();

    form.FormPaint();
    if (o.legend) form.ShowColorMapsutVYL1Click();
    QImage picture(form.ClientWidth(), form.ClientHeight(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    form.surface()->resize(form.ClientWidth(), form.ClientHeight());
    {
        QPainter painter(&picture);
        form.RenderClientArea(painter);
    }
    // Written whole or not at all; the reason comes from the file system or the encoder.
    QSaveFile file(QString::fromLocal8Bit(o.out.c_str()));
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        QImageWriter writer(&file, "png");
        if (!writer.write(picture))
            reason = writer.errorString();
        else if (!file.commit())
            reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "vyl-render: cannot write \"%s\": %s\n", o.out.c_str(),
                     reason.toLocal8Bit().constData());
        return 1;
    }
    for (QLabel* l : {form.Label4, form.Label1, form.Label2})
        std::printf("%s\n", l->text().toUtf8().constData());
    return 0;
}
