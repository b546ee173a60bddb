#pragma once
// The geographic model and the centre readout: the latitude and longitude of a grid position
// in degrees, minutes and seconds, computed in the 80-bit extended format.

#include "mapfile/MapFormat.h"

#include <cstdint>
#include <string>

namespace mapview {

struct Dms {
    std::int32_t deg = 0;
    std::int32_t min = 0;
    std::int32_t sec = 0;
    friend bool operator==(const Dms&, const Dms&) = default;
};

struct CentreReadout {
    Dms lat;
    Dms lon;
    // False when the scale factor is zero, not finite, or so small that the seconds (or the
    // minutes and degrees they carry into) leave the 32-bit range: no position to show.
    bool latValid = false;
    bool lonValid = false;
};

CentreReadout ComputeCentreReadout(const mapfile::TMapHeader& header, std::int32_t centreRow,
                                   std::int32_t centreCol);

// "Lat     %02d  %02d  %02d  N" and "Long  %02d  %02d  %02d  E"; without a position the
// fields show as "--".
std::string FormatLatitude(const CentreReadout& r);
std::string FormatLongitude(const CentreReadout& r);

} // namespace mapview
