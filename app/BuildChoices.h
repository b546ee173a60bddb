#pragma once
// File > Build Map from Flight Logs...: what the user chose in the dialog, kept between runs as
// the Open dialog keeps its folder, and the build those choices ask for, checked before any log
// is read.

#include "mapbuild/BuildRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

struct BuildChoices {
    enum class PolarFrom { GliderType = 0, Table = 1, Points = 2 };

    QStringList logs; // files and folders, as listed
    QString airports; // a CUP waypoint file; empty for none
    PolarFrom polarFrom = PolarFrom::GliderType;
    QString polarName;   // an entry of the polar table
    QString polarPoints; // "V1,S1,V2,S2,V3,S3"
    bool automaticPlacement = true;
    QString centre; // "LAT,LON" in decimal degrees
    // The season and the time of day, as vyl-build's --months, --dates and
    // --hours-after-sunrise take them; each empty for all.
    QString months;             // "5-7", "11-2"
    QString dates;              // "2025-05-01..2025-07-31"
    QString hoursAfterSunrise;  // "2-6"
    QString terrain;            // a terrain model; empty for none
    bool triggerPoints = false; // thermals at their trigger points, with a terrain model
    QString output;             // the map file to write

    bool operator==(const BuildChoices&) const = default;
};

// The choices of the last build started, in this run or an earlier one.
BuildChoices LoadBuildChoices();
void SaveBuildChoices(const BuildChoices& choices);

// A build the choices ask for: the request vyl-build would fill from the same choices, and what
// it names opened and checked.
struct BuildRequest {
    mapbuild::BuildRequest request;
    mapbuild::OpenedRequest opened;
};

// The request, or nothing with error saying what is missing or wrong (naming the file and the
// reason where a file is at fault).
std::optional<BuildRequest> ParseBuildChoices(const BuildChoices& choices, QString& error);
