/*
 * Keeps a build's choices in the viewer's settings between runs and turns them into a request the
 * map builder can run. Loading and saving use the same keys in the same group. ParseBuildChoices
 * fills in the plain values, checks the request, parses the typed fields into it and then opens
 * what it names, stopping at the first fault with a sentence for the user. The request is returned
 * only when all these steps have passed, so a caller gets a complete one or an error text.
 */
#include "app/BuildChoices.h"

#include "app/OpenDialog.h"

#include <QFile>
#include <QSettings>

namespace {

// The library takes paths as byte strings, so they are encoded as Qt encodes file names for the
// system; a plain toStdString() would give UTF-8 whatever the system expects.
std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The library's reasons as a sentence of the message box.
QString Sentence(const std::string& reason) {
    // "cannot open a.tif" becomes "Cannot open a.tif."; a reason that already ends in a full stop
    // keeps just that one. The test for empty text protects text[0].
    QString text = QString::fromLocal8Bit(reason.c_str());
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// The polar, the centre and the time filter, each worded by its field.
bool ParseFields(const BuildChoices& c, mapbuild::BuildRequest& r, QString& error) {
    // Fields are written into r as they are parsed, so after a false return r may be partly filled
    // and must be dropped, as ParseBuildChoices does.
    std::string why;
    const QString polar = c.polarFrom == BuildChoices::PolarFrom::Table    ? c.polarName
                          : c.polarFrom == BuildChoices::PolarFrom::Points ? c.polarPoints
                                                                           : QString();
    // With GliderType the text is empty and r's polar is left alone. With Points an empty box
    // still goes to the parser, so it is not silently taken for the glider type.
    if (!polar.isEmpty() || c.polarFrom != BuildChoices::PolarFrom::GliderType) {
        if (!mapbuild::ParsePolarChoice(polar.toStdString(), r, why)) {
            // One arg() call with both texts replaces them in a single pass: a "%2" typed by the
            // user stays as typed instead of being filled with the reason.
            error = QStringLiteral("The polar \"%1\" cannot be used: %2.")
                        .arg(polar, QString::fromStdString(why));
            return false;
        }
    }
    // With automatic placement r.centre stays unset and the centre's text is not parsed, so a
    // half-typed centre left in the greyed field cannot stop the build.
    if (!c.automaticPlacement) {
        std::pair<double, double> centre;
        if (!mapbuild::ParseCentre(c.centre.toStdString(), centre, why)) {
            error =
                QStringLiteral("The centre \"%1\" %2.").arg(c.centre, QString::fromStdString(why));
            return false;
        }
        r.centre = centre;
    }
    // The same parsers as vyl-build's options, so that a choice means the same in both; each
    // reason names what it parses ("months: expected ...").
    const std::pair<const QString*,
                    bool (*)(std::string_view, flightlog::TimeFilter&, std::string&)>
        filters[] = {{&c.months, flightlog::ParseMonths},
                     {&c.dates, flightlog::ParseDates},
                     {&c.hoursAfterSunrise, flightlog::ParseHoursAfterSunrise}};
    for (const auto& [field, parse] : filters) {
        const QString text = field->trimmed();
        // An empty field sets no limit. With months "5-7" and the other two empty, only
        // ParseMonths runs; the parsers share r.timeFilter, so the limits add up in it.
        if (text.isEmpty()) continue;
        if (!parse(text.toStdString(), r.timeFilter, why)) {
            error = QStringLiteral("The filter \"%1\" cannot be used: %2.")
                        .arg(text, QString::fromStdString(why));
            return false;
        }
    }
    return true;
}

} // namespace

BuildChoices LoadBuildChoices() {
    const auto s = ViewerSettings();
    BuildChoices c;
    s->beginGroup(QStringLiteral("build"));
    c.logs = s->value(QStringLiteral("logs")).toStringList();
    c.airports = s->value(QStringLiteral("airports")).toString();
    const int from = s->value(QStringLiteral("polarFrom"), 0).toInt();
    // The number is checked before the cast: a stored 7 or -1 leaves the default, GliderType. A
    // value added to the enum after Points needs this bound moved, and the existing numbers must
    // stay, since they are what is stored.
    if (from >= 0 && from <= static_cast<int>(BuildChoices::PolarFrom::Points))
        c.polarFrom = static_cast<BuildChoices::PolarFrom>(from);
    c.polarName = s->value(QStringLiteral("polarName")).toString();
    c.polarPoints = s->value(QStringLiteral("polarPoints")).toString();
    c.automaticPlacement = s->value(QStringLiteral("automaticPlacement"), true).toBool();
    c.centre = s->value(QStringLiteral("centre")).toString();
    c.months = s->value(QStringLiteral("months")).toString();
    c.dates = s->value(QStringLiteral("dates")).toString();
    c.hoursAfterSunrise = s->value(QStringLiteral("hoursAfterSunrise")).toString();
    c.terrain = s->value(QStringLiteral("terrain")).toString();
    c.triggerPoints = s->value(QStringLiteral("triggerPoints"), false).toBool();
    c.output = s->value(QStringLiteral("output")).toString();
    return c;
}

// Each key here must match its twin in LoadBuildChoices, or that choice falls back to its default
// in the next run.
void SaveBuildChoices(const BuildChoices& c) {
    const auto s = ViewerSettings();
    s->beginGroup(QStringLiteral("build"));
    s->setValue(QStringLiteral("logs"), c.logs);
    s->setValue(QStringLiteral("airports"), c.airports);
    s->setValue(QStringLiteral("polarFrom"), static_cast<int>(c.polarFrom));
    s->setValue(QStringLiteral("polarName"), c.polarName);
    s->setValue(QStringLiteral("polarPoints"), c.polarPoints);
    s->setValue(QStringLiteral("automaticPlacement"), c.automaticPlacement);
    s->setValue(QStringLiteral("centre"), c.centre);
    s->setValue(QStringLiteral("months"), c.months);
    s->setValue(QStringLiteral("dates"), c.dates);
    s->setValue(QStringLiteral("hoursAfterSunrise"), c.hoursAfterSunrise);
    s->setValue(QStringLiteral("terrain"), c.terrain);
    s->setValue(QStringLiteral("triggerPoints"), c.triggerPoints);
    s->setValue(QStringLiteral("output"), c.output);
}

std::optional<BuildRequest> ParseBuildChoices(const BuildChoices& c, QString& error) {
    BuildRequest b;
    mapbuild::BuildRequest& r = b.request;
    for (const QString& log : c.logs)
        r.inputs.push_back(Local(log));
    if (!c.airports.isEmpty()) r.airports = Local(c.airports);
    r.terrain = Local(c.terrain.trimmed());
    r.triggerPoints = c.triggerPoints;
    // A blank output leaves r.output at its default, for CheckRequest to judge.
    if (!c.output.trimmed().isEmpty()) r.output = Local(c.output);
    // Faults that the dialog's own controls can cause are worded in its terms; the rest take the
    // library's wording.
    switch (mapbuild::CheckRequest(r)) {
    case mapbuild::RequestFault::None:
        break;
    case mapbuild::RequestFault::NoInputs:
        error = QStringLiteral("Add the flight logs to build from: IGC files, or folders that "
                               "hold them.");
        return std::nullopt;
    case mapbuild::RequestFault::NoOutput:
        error = QStringLiteral("Choose the map file to write.");
        return std::nullopt;
    case mapbuild::RequestFault::TriggerWithoutTerrain:
        error = QStringLiteral("Thermals are placed at their trigger points with a terrain model: "
                               "choose one, or place them where they were flown.");
        return std::nullopt;
    default: // choices of the command line only
        error = Sentence(mapbuild::CommandLineReason(mapbuild::CheckRequest(r), r));
        return std::nullopt;
    }
    if (!ParseFields(c, r, error)) return std::nullopt;
    std::string why;
    // Opening comes last, when the request also holds the parsed fields. What it opens travels
    // with the request in b, so the build can use it without opening it again.
    if (!mapbuild::OpenRequest(r, b.opened, why)) {
        error = Sentence(why);
        return std::nullopt;
    }
    return b;
}
