// vyl-render: opens a map in the real main window off-screen, sets the controls as a user
// would, and writes the client area to a PNG. Prints the centre readout, one label a line.
#include "app/Unit1.h"
#include "cli/Arguments.h"
#include "fileio/Files.h"
#include "mapview/DisplayOptions.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"
#include "tools/DisplayArgs.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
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

// "COL,ROW" and "WxH": two whole numbers as large as a view can be asked for.
std::pair<int, int> WholePair(cli::Arguments& args, char sep, const char* form) {
    const auto [a, b] = args.split(sep, form);
    const cli::Range range{-1000000, 1000000, 1};
    return {static_cast<int>(args.number(a, range)), static_cast<int>(args.number(b, range))};
}

Options Parse(const cli::Program& program, int argc, char** argv) {
    Options o;
    cli::Arguments args(program, argc, argv);
    while (args.next()) {
        if (args.positional()) {
            if (!o.map.empty()) args.fail("only one map may be given");
            o.map = args.text();
        } else if (args.option("-o"))
            o.out = args.value();
        else if (args.option("--size"))
            o.size = WholePair(args, 'x', "WxH");
        else if (args.option("--zoom"))
            o.zoom = static_cast<int>(args.whole(1, 4));
        else if (args.option("--centre", "--center"))
            o.centre = WholePair(args, ',', "COL,ROW");
        else if (args.option("--offset"))
            o.offset = tools::OffsetArgument(args);
        else if (args.option("--colors"))
            o.colors = tools::ColorMapArgument(args);
        else if (args.option("--background"))
            o.background = args.choice("background", {"white", "black"});
        else if (args.option("--axis"))
            o.axis = args.choice("axis", {"none", "km", "latlon"});
        else if (args.flag("--airports"))
            o.airports = true;
        else if (args.flag("--no-time-info"))
            o.noTimeInfo = true;
        else if (args.flag("--legend"))
            o.legend = true;
        else if (args.flag("-h", "--help"))
            program.help();
        else
            args.unknown();
    }
    if (o.map.empty()) args.fail("no map given");
    if (o.out.empty()) args.fail("no output file given (-o OUT.png)");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const cli::Program program("vyl-render", kUsage);
    const Options o = Parse(program, argc, argv);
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
    if (!form.OpenMapFile(o.map)) program.fail(failure);
    if (!failure.empty()) program.warn(failure);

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
            program.warn("this map has no airport list; --airports ignored");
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
    // Encoded first, then written whole or not at all; the reason comes from the encoder or
    // the file system.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter writer(&png, "png");
    std::string reason;
    fileio::Error error;
    if (!writer.write(picture))
        reason = writer.errorString().toStdString();
    else if (!fileio::WriteFileAtomically(
                 o.out,
                 std::string_view(png.data().constData(), static_cast<std::size_t>(png.size())),
                 error))
        reason = error.reason.empty() ? error.action : error.reason;
    if (!reason.empty()) program.fail("cannot write \"" + o.out + "\": " + reason);
    for (QLabel* l : {form.Label4, form.Label1, form.Label2})
        std::printf("%s\n", l->text().toUtf8().constData());
    return cli::kExitOk;
}
