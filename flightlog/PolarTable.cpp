#include "flightlog/PolarTable.h"

#include <cctype>
#include <string>

namespace flightlog {

namespace {

using K = AircraftKind;

// Sources. Gliders and motor gliders: three points of the type's published polar at the
// reference mass given beside each entry (pilot aboard, no water), as the polar files that
// flight computers carry for the type publish them (the LK8000 polar set, taken from the
// flight manuals and the flight-test measurements of DFVLR and Idaflieg). Paragliders and hang
// gliders: the typical published figures of the class, at about 100 kg all up.
const std::vector<PolarEntry> kTable = {
    // Club class and older standard class: Ka 6 CR at 310 kg, Junior 333 kg, Standard Cirrus
    // 337 kg, Standard Libelle 304 kg, Pegase 344 kg.
    {"Ka 6", K::Glider, {87.35, 141.92, 174.68}, {0.81, 2.03, 3.5}},
    {"SZD-51 Junior", K::Glider, {70, 130, 180}, {0.58, 1.6, 3.6}, "SZD-51|Junior"},
    {"Standard Cirrus", K::Glider, {93.23, 149.17, 205.1}, {0.74, 1.71, 4.2}, "Std Cirrus"},
    {"Standard Libelle", K::Glider, {97, 152.43, 190.54}, {0.79, 1.91, 3.3}, "Std Libelle|H-201"},
    {"Pegase", K::Glider, {85, 105, 175}, {0.62, 0.75, 2.54}},
    // Standard class (15 m, no flaps): Discus b at 325 kg; for the Discus 2 the Discus 2c at
    // 18 m span and 377 kg (the 15 m wing sinks a little more); ASW 24 350 kg, LS 8 325 kg,
    // LAK-19 (15 m) 285 kg.
    {"Discus", K::Glider, {100, 150, 200}, {0.661, 1.439, 3.11}},
    {"Discus 2", K::Glider, {100, 120, 150}, {0.57, 0.76, 1.33}},
    {"ASW 24", K::Glider, {108.82, 142.25, 167.41}, {0.73, 1.21, 1.8}},
    {"LS 8", K::Glider, {70, 115, 173}, {0.51, 0.85, 2.0}},
    {"LAK-19", K::Glider, {100, 120, 150}, {0.64, 0.85, 1.41}},
    // 15 m class (flaps): ASW 20 at 377 kg, ASW 27 357 kg, LS 6 327 kg.
    {"ASW 20", K::Glider, {116.2, 174.3, 213.04}, {0.77, 1.89, 3.3}},
    {"ASW 27", K::Glider, {108.8, 156.4, 211.13}, {0.64, 1.18, 2.5}},
    {"LS 6", K::Glider, {90, 100, 183}, {0.6, 0.658, 1.965}},
    // 18 m class: LS 8-18 at 325 kg, ASW 28-18 345 kg, ASG 29 (the ASG 29E-18) 400 kg.
    {"LS 8-18", K::Glider, {80, 94, 173}, {0.51, 0.56, 2.0}},
    {"ASW 28-18", K::Glider, {65, 107, 165}, {0.47, 0.67, 2.0}},
    {"ASG 29", K::Glider, {90, 95.5, 196.4}, {0.499, 0.51, 2.12}},
    // Open class: Nimbus 4 at 597 kg, ASW 22 BLE 465 kg.
    {"Nimbus 4", K::Glider, {85.1, 127.98, 162.74}, {0.41, 0.75, 1.4}},
    {"ASW 22", K::Glider, {100, 120, 150}, {0.47, 0.63, 1.04}},
    // Two-seaters: ASK 13 at 380 kg, Puchacz 435 kg, Twin II 494 kg, Duo Discus (the Duo
    // Discus T's polar: the airframe without the sustainer flies the same) 615 kg, DG-1000
    // (20 m) 490 kg, Arcus (the Arcus M) 680 kg, ASH 25 602 kg.
    {"ASK 13", K::Glider, {70, 110, 136}, {0.747, 1.453, 2.537}},
    {"SZD-50 Puchacz", K::Glider, {100, 120, 150}, {1.0, 1.42, 2.35}, "SZD-50|Puchacz"},
    {"Grob G 103 Twin II", K::Glider, {90.75, 161.42, 207.54}, {0.74, 1.8, 3.5}, "G 103|Twin II"},
    {"Duo Discus", K::Glider, {103, 152, 200}, {0.64, 1.25, 2.51}},
    {"DG-1000", K::Glider, {100, 120, 150}, {0.59, 0.86, 1.65}},
    {"Arcus", K::Glider, {105, 153, 197}, {0.595, 1.1, 2.0}},
    {"ASH 25", K::Glider, {98.5, 152.18, 196.93}, {0.52, 1.25, 2.3}},
    // Motor gliders, self-launching: DG-400 (15 m) at 440 kg, DG-500M 659 kg, ASH 26E 435 kg,
    // Antares 18S 350 kg, Stemme S10 759 kg; with a sustainer only: Duo Discus T 615 kg.
    {"DG-400", K::MotorGlider, {115, 160.53, 210.22}, {0.76, 1.22, 2.3}},
    {"DG-500M", K::MotorGlider, {115.4, 152.01, 190.02}, {0.71, 1.28, 2.3}},
    {"ASH 26E", K::MotorGlider, {90, 96, 185}, {0.51, 0.53, 2.0}},
    {"Antares", K::MotorGlider, {100, 120, 150}, {0.54, 0.63, 1.07}},
    {"Stemme S10", K::MotorGlider, {125.8, 158.51, 193.74}, {0.82, 1.33, 2.2}, "S10"},
    {"Duo Discus T", K::MotorGlider, {103, 152, 200}, {0.64, 1.25, 2.51}},
    // Paragliders by certification class: the class's typical published figures (EN-C at
    // 95 kg).
    {"Paraglider EN-A", K::Paraglider, {29, 34, 44}, {1.1, 1.3, 2.3}},
    {"Paraglider EN-B", K::Paraglider, {30, 38, 50}, {1.05, 1.15, 1.9}},
    {"Paraglider EN-C", K::Paraglider, {29, 38, 56}, {0.9, 1.01, 2.06}},
    {"Paraglider EN-D", K::Paraglider, {33, 41, 58}, {1.1, 1.2, 2.3}},
    // Hang gliders: a flex wing of intermediate performance (glide about 12 at 45 km/h).
    {"Hang glider", K::HangGlider, {37, 48.1, 73}, {0.95, 1.15, 3.6}, "Flex wing hang glider"},
};

// Lower case without the characters pilots write in type names at will.
bool Ignored(char c) {
    return c == ' ' || c == '-' || c == '.' || c == '_' || c == '/' || c == '\t';
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Normalise(std::string_view s) {
    std::string out;
    for (char c : s)
        if (!Ignored(c)) out += Lower(c);
    return out;
}

// The length of `name` (normalised) matched at the start of `type`, or 0 when `type` does
// not start with it. A name ending in a digit must not run on into another digit.
std::size_t PrefixMatch(std::string_view type, const std::string& name) {
    if (name.empty()) return 0;
    std::size_t t = 0, n = 0;
    while (n < name.size()) {
        while (t < type.size() && Ignored(type[t]))
            ++t;
        if (t >= type.size() || Lower(type[t]) != name[n]) return 0;
        ++t;
        ++n;
    }
    if (IsDigit(name.back()) && t < type.size() && IsDigit(type[t])) return 0;
    return name.size();
}

template <class Visit> void ForEachName(const PolarEntry& e, Visit visit) {
    visit(std::string_view(e.name));
    std::string_view rest(e.otherNames);
    while (!rest.empty()) {
        const auto bar = rest.find('|');
        visit(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
}

const PolarEntry* ByName(std::string_view name) {
    for (const PolarEntry& e : kTable)
        if (Normalise(e.name) == name) return &e;
    return nullptr;
}

// "en-b", "EN B", "(EN C)": the certification class of a paraglider, or 0.
char EnClass(const std::string& lower) {
    char found = 0;
    for (std::size_t i = 0; i + 2 < lower.size(); ++i) {
        if (lower[i] != 'e' || lower[i + 1] != 'n') continue;
        if (i > 0 && std::isalpha(static_cast<unsigned char>(lower[i - 1]))) continue;
        std::size_t j = i + 2;
        if (lower[j] == ' ' || lower[j] == '-' || lower[j] == '_' || lower[j] == '.') ++j;
        if (j >= lower.size() || lower[j] < 'a' || lower[j] > 'd') continue;
        if (j + 1 < lower.size() && std::isalpha(static_cast<unsigned char>(lower[j + 1])))
            continue;
        if (found != 0 && found != lower[j]) return 0; // two classes: no telling which
        found = lower[j];
    }
    return found;
}

// The class entries for types that name no entry at their start but say what they are.
const PolarEntry* ByGenericWords(std::string_view type) {
    std::string lower;
    for (char c : type)
        lower += Lower(c);
    const std::string flat = Normalise(type);
    const auto has = [&](const char* word) { return flat.find(word) != std::string::npos; };
    const bool hangWords =
        has("hangglider") || has("hanggleiter") || has("deltaplan") || has("drachen");
    const bool rigid = has("rigidwing") || has("starrfl") || (has("rigid") && hangWords);
    const char en = EnClass(lower);
    const int kinds = (hangWords || rigid ? 1 : 0) + (en != 0 ? 1 : 0);
    if (kinds != 1) return nullptr; // nothing said, or a paraglider class and a hang glider
    if (rigid) return ByName("rigidwinghangglider");
    if (hangWords) return ByName("hangglider");
    return ByName(std::string("paraglideren") + en);
}

} // namespace

const std::vector<PolarEntry>& PolarTable() {
    return kTable;
}

const PolarEntry* FindPolarEntry(std::string_view aircraftType) {
    const PolarEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const PolarEntry& e : kTable)
        ForEachName(e, [&](std::string_view name) {
            const std::size_t n = PrefixMatch(aircraftType, Normalise(name));
            if (n > bestLength) {
                best = &e;
                bestLength = n;
            }
        });
    return best ? best : ByGenericWords(aircraftType);
}

const PolarEntry* PolarEntryByName(std::string_view name) {
    const std::string wanted = Normalise(name);
    if (wanted.empty()) return nullptr;
    for (const PolarEntry& e : kTable) {
        bool hit = false;
        ForEachName(e, [&](std::string_view n) { hit = hit || Normalise(n) == wanted; });
        if (hit) return &e;
    }
    return nullptr;
}

Polar PolarOf(const PolarEntry& e) {
    std::string error;
    return *MakePolar(e.speed, e.sink, error);
}

const char* KindName(AircraftKind kind) {
    switch (kind) {
    case AircraftKind::Glider:
        return "glider";
    case AircraftKind::MotorGlider:
        return "motor glider";
    case AircraftKind::Paraglider:
        return "paraglider";
    case AircraftKind::HangGlider:
        return "hang glider";
    case AircraftKind::Powered:
        return "powered";
    }
    return "aircraft";
}

} // namespace flightlog
