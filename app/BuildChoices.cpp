#include "app/BuildChoices.h"

#include "app/OpenDialog.h"
#include "fileio/Files.h"
#include "flightlog/LogReader.h"
#include "flightlog/PolarTable.h"
#include "mapbuild/Build.h"
#include "mapbuild/LogFiles.h"
#include "terrain/Terrain.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// "*.igc, *.gpx"
std::string JoinedPatterns() {
    std::string text;
    for (const std::string& p : flightlog::FlightLogPatterns())
        text += (text.empty() ? "" : ", ") + p;
    return text;
}

std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Shown(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// "LAT,LON": northern latitudes and eastern longitudes only, as the map format holds them.
std::optional<std::pair<double, double>> ParseCentre(const QString& text, QString& error) {
    const QStringList parts = text.split(QLatin1Char(','));
    bool latOk = false, lonOk = false;
    const double lat = parts.size() == 2 ? parts[0].trimmed().toDouble(&latOk) : 0.0;
    const double lon = parts.size() == 2 ? parts[1].trimmed().toDouble(&lonOk) : 0.0;
    if (!latOk || !lonOk) {
        error = QStringLiteral("The centre \"%1\" is no position: give the latitude and the "
                               "longitude in decimal degrees, e.g. 46.2, 12.8.")
                    .arg(text);
        return std::nullopt;
    }
    if (lat < 0 || lat > 90 || lon < 0 || lon > 180) {
        error = QStringLiteral("The centre \"%1\" cannot be written: maps hold northern "
                               "latitudes (0 to 90) and eastern longitudes (0 to 180) only.")
                    .arg(text);
        return std::nullopt;
    }
    return std::make_pair(lat, lon);
}

} // namespace

BuildChoices LoadBuildChoices() {
    const auto s = ViewerSettings();
    BuildChoices c;
    s->beginGroup(QStringLiteral("build"));
    c.logs = s->value(QStringLiteral("logs")).toStringList();
    c.airports = s->value(QStringLiteral("airports")).toString();
    const int from = s->value(QStringLiteral("polarFrom"), 0).toInt();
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
    BuildRequest r;
    if (c.logs.isEmpty()) {
        error = QStringLiteral("Add the flight logs to build from: IGC files, or folders that "
                               "hold them.");
        return std::nullopt;
    }
    std::vector<std::string> given;
    for (const QString& log : c.logs)
        given.push_back(Local(log));
    r.logs = mapbuild::ExpandLogArguments(given);
    if (r.logs.empty()) {
        error = QStringLiteral("There are no flight logs (%1) in %2.")
                    .arg(QString::fromStdString(JoinedPatterns()), c.logs.join(", "));
        return std::nullopt;
    }

    switch (c.polarFrom) {
    case BuildChoices::PolarFrom::GliderType:
        break;
    case BuildChoices::PolarFrom::Table: {
        const flightlog::PolarEntry* entry = flightlog::PolarEntryByName(c.polarName.toStdString());
        if (!entry) {
            error = QStringLiteral("The polar table has no \"%1\".").arg(c.polarName);
            return std::nullopt;
        }
        r.polar = flightlog::PolarOf(*entry);
        r.polarName = entry->name;
        break;
    }
    case BuildChoices::PolarFrom::Points: {
        std::string why;
        r.polar = flightlog::ParsePolar(c.polarPoints.toStdString(), why);
        if (!r.polar) {
            error = QStringLiteral("The polar \"%1\" cannot be used: %2.")
                        .arg(c.polarPoints, QString::fromStdString(why));
            return std::nullopt;
        }
        break;
    }
    }

    if (!c.automaticPlacement) {
        r.centre = ParseCentre(c.centre, error);
        if (!r.centre) return std::nullopt;
    }

    // The same parsers as vyl-build's options, so that a choice means the same in both.
    // The same parsers as vyl-build's options, so that a choice means the same in both; each
    // reason names what it parses ("months: expected ...").
    const std::pair<const QString*,
                    bool (*)(std::string_view, flightlog::TimeFilter&, std::string&)>
        filters[] = {{&c.months, flightlog::ParseMonths},
                     {&c.dates, flightlog::ParseDates},
                     {&c.hoursAfterSunrise, flightlog::ParseHoursAfterSunrise}};
    for (const auto& [field, parse] : filters) {
        const QString text = field->trimmed();
        if (text.isEmpty()) continue;
        std::string why;
        if (!parse(text.toStdString(), r.timeFilter, why)) {
            error = QStringLiteral("The filter \"%1\" cannot be used: %2.")
                        .arg(text, QString::fromStdString(why));
            return std::nullopt;
        }
    }

    if (c.triggerPoints && c.terrain.trimmed().isEmpty()) {
        error = QStringLiteral("Thermals are placed at their trigger points with a terrain model: "
                               "choose one, or place them where they were flown.");
        return std::nullopt;
    }
    if (!c.terrain.trimmed().isEmpty()) {
        std::string why;
        r.terrain = terrain::Terrain::Open(Local(c.terrain.trimmed()), why);
        if (!r.terrain) {
            error = QStringLiteral("The terrain model cannot be used.\n\n%1")
                        .arg(QString::fromLocal8Bit(why.c_str()));
            return std::nullopt;
        }
        r.triggerPoints = c.triggerPoints;
    }

    if (!c.airports.isEmpty()) {
        r.airportsPath = Local(c.airports);
        fileio::Error failure;
        const std::optional<std::string> text = fileio::ReadFile(r.airportsPath, failure);
        if (!text) {
            error = QStringLiteral("The airport file cannot be used.\n\n%1")
                        .arg(QString::fromLocal8Bit(failure.message().c_str()));
            return std::nullopt;
        }
        r.airports = cup::ReadCup(*text);
        if (r.airports->waypoints.empty() && !text->empty() && !r.airports->problems.empty()) {
            error = QStringLiteral("The airport file %1 holds no waypoint that can be read (%2).")
                        .arg(c.airports, QString::fromStdString(r.airports->problems.front()));
            return std::nullopt;
        }
    }

    if (c.output.trimmed().isEmpty()) {
        error = QStringLiteral("Choose the map file to write.");
        return std::nullopt;
    }
    r.output = Local(c.output);
    // Said now rather than after the whole build has run.
    const QFileInfo folder(QFileInfo(c.output).absolutePath());
    if (!folder.isDir()) {
        error = QStringLiteral("The map %1 cannot be written: the folder %2 does not exist.")
                    .arg(Shown(r.output), folder.filePath());
        return std::nullopt;
    }
    if (!folder.isWritable()) {
        error = QStringLiteral("The map %1 cannot be written: the folder %2 is not writable.")
                    .arg(Shown(r.output), folder.filePath());
        return std::nullopt;
    }
    return r;
}
