#include "flightlog/PolarTable.h"

namespace flightlog {

// The table is filled in by the change that brings the published polars.
const std::vector<PolarEntry>& PolarTable() {
    static const std::vector<PolarEntry> table;
    return table;
}

const PolarEntry* FindPolarEntry(std::string_view) {
    return nullptr;
}

const PolarEntry* PolarEntryByName(std::string_view) {
    return nullptr;
}

Polar PolarOf(const PolarEntry& e) {
    std::string error;
    return *MakePolar(e.speed, e.sink, error);
}

} // namespace flightlog
