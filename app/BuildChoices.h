#pragma once
// File > Build Map from Flight Logs...: what the user chose in the dialog, kept between runs as
// the Open dialog keeps its folder, and the build those choices ask for, checked before any log
// is read.

#include "cup/Cup.h"
#include "flightlog/Polar.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BuildChoices {
    enum class PolarFrom { GliderType = 0, Table = 1, Points = 2 };

    QStringList logs; // files and folders, as listed
    QString airports; // a CUP waypoint file; empty for none
    PolarFrom polarFrom = PolarFrom::GliderType;
    QString polarName;   // an entry of the polar table
    QString polarPoints; // "V1,S1,V2,S2,V3,S3"
    bool automaticPlacement = true;
    QString centre; // "LAT,LON" in decimal degrees
    QString output; // the map file to write

    bool operator==(const BuildChoices&) const = default;
};

// The choices of the last build started, in this run or an earlier one.
BuildChoices LoadBuildChoices();
void SaveBuildChoices(const BuildChoices& choices);

// A build the choices ask for, as vyl-build would run it with the same choices.
struct BuildRequest {
    std::vector<std::string> logs; // every log, folders searched
    std::optional<std::pair<double, double>> centre;
    std::optional<flightlog::Polar> polar; // none: each log's glider type picks
    std::string polarName;                 // the table's entry, when chosen by name
    std::string airportsPath;
    std::optional<cup::CupFile> airports;
    std::string output;
};

// The request, or nothing with error saying what is missing or wrong (naming the file and the
// reason where a file is at fault).
std::optional<BuildRequest> ParseBuildChoices(const BuildChoices& choices, QString& error);
