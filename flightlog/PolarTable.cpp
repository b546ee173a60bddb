#include "flightlog/PolarTable.h"

#include <cmath>
#include <cstring>
#include <string>

namespace flightlog {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

// What counts in a type name: letters (UTF-8 ones too) and digits; the rest pilots write at
// will.
bool Counts(char c) {
    return IsLetter(c) || IsDigit(c);
}

std::string Normalise(std::string_view s) {
    std::string out;
    for (char c : s) {
        c = Lower(c);
        if (Counts(c)) out += c;
    }
    return out;
}

// A type or a name, lower case, with the span written in it taken out.
struct Prepared {
    std::string text;
    int span = 0; // decimetres; 0: none written
};

bool StartsAt(const std::string& s, std::size_t i, const char* word) {
    return s.compare(i, std::strlen(word), word) == 0;
}

// "LS8 (18m)", "Ventus 2c 18 m", "JS1 21m", "Ventus b (15 m)": a number of metres after the
// model's own number, or opening a bracket. "ASH 25 M" is a model, not a span.
bool TakeSpanInMetres(Prepared& p) {
    std::string& s = p.text;
    bool digitBefore = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsDigit(s[i])) continue;
        const bool wordStart = i == 0 || !Counts(s[i - 1]);
        std::size_t j = i;
        double value = 0;
        while (j < s.size() && IsDigit(s[j]))
            value = value * 10 + (s[j++] - '0');
        if (j + 1 < s.size() && (s[j] == '.' || s[j] == ',') && IsDigit(s[j + 1]))
            value += (s[j + 1] - '0') / 10.0, j += 2;
        while (j < s.size() && IsDigit(s[j]))
            ++j;
        std::size_t k = j;
        while (k < s.size() && s[k] == ' ')
            ++k;
        std::size_t end = k + 1;
        if (StartsAt(s, k, "meter") || StartsAt(s, k, "metre")) end = k + 5;
        const bool metres = k < s.size() && s[k] == 'm' && (end >= s.size() || !IsLetter(s[end]));
        const bool bracket = i > 0 && s[i - 1] == '(';
        if (wordStart && metres && value >= 10 && value <= 30 && (digitBefore || bracket)) {
            p.span = static_cast<int>(std::lround(value * 10));
            s.erase(i, end - i);
            return true;
        }
        digitBefore = true;
        i = j;
    }
    return false;
}

// "LS8-18", "ASW-28/18", "ASW 28-18E", "LS 8 18": a usual span straight after the model's
// number (or its one-letter suffix, "29E-15"), without the unit.
void TakeSpanAfterModel(Prepared& p) {
    static constexpr int kSpans[] = {13, 15, 17, 18, 20, 21, 22, 23, 25, 26};
    std::string& s = p.text;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        const char sep = s[i];
        if (sep != '-' && sep != '/' && sep != ' ' && sep != '(') continue;
        std::size_t j = i + 1, value = 0;
        while (j < s.size() && IsDigit(s[j]) && value < 1000)
            value = value * 10 + static_cast<std::size_t>(s[j++] - '0');
        if (j == i + 1 || (j < s.size() && (IsDigit(s[j]) || s[j] == '.'))) continue;
        bool usual = false;
        for (int span : kSpans)
            usual = usual || value == static_cast<std::size_t>(span);
        if (!usual) continue;
        std::size_t b = i;
        while (b > 0 && s[b - 1] == ' ')
            --b;
        if (b == 0) continue;
        const char before = s[b - 1];
        const bool afterModel =
            IsDigit(before) || (IsLetter(before) && b >= 2 && IsDigit(s[b - 2]));
        if (!afterModel) continue;
        p.span = static_cast<int>(value) * 10;
        s.erase(i, j - i);
        return;
    }
}

Prepared Prepare(std::string_view raw) {
    Prepared p;
    p.text.reserve(raw.size());
    for (char c : raw)
        p.text += Lower(c);
    if (!TakeSpanInMetres(p)) TakeSpanAfterModel(p);
    return p;
}

// Makers' names logs put before a glider type, words run together.
constexpr const char* kGliderMakers[] = {
    "alexanderschleicher",
    "schleicher",
    "schempphirth",
    "rolladenschneider",
    "dgflugzeugbau",
    "glaserdirks",
    "jonker",
    "jonkersailplanes",
    "glasfl\xc3\xbcgel",
    "glasflugel",
    "glasfluegel",
    "grob",
    "grobaerospace",
    "burkhartgrob",
    "pzl",
    "pzlbielsko",
    "allstar",
    "allstarpzl",
    "lange",
    "langeaviation",
    "alisport",
    "sportine",
    "sportineaviacija",
    "let",
    "letkunovice",
    "pipistrel",
    "stemme",
    "hph",
    "akaflieg",
    "scheibe",
    "schneider",
    "binder",
    "centrair",
    "wassmer",
    "schweizer",
    "eiriavion",
    "windward",
    "diamond",
    "icaviation",
    "ica",
};

// Where the type's text goes on after the longest maker's name that opens it, or 0.
std::size_t AfterMaker(const std::string& text) {
    std::size_t best = 0, bestLength = 0;
    std::string run;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !Counts(text[i]))
            ++i;
        if (i >= text.size()) break;
        while (i < text.size() && Counts(text[i]))
            run += text[i++];
        for (const char* maker : kGliderMakers)
            if (run == maker && run.size() > bestLength) {
                best = i;
                bestLength = run.size();
            }
        if (run.size() >= 20) break;
    }
    return best;
}

// How much of `name` (normalised) `text` opens with from `from`, or 0. A name ending in a
// digit does not run on into another digit, nor one ending in "ii" into another "i"
// ("Twin III" is no "Twin II").
std::size_t PrefixMatch(const std::string& text, std::size_t from, const std::string& name) {
    if (name.empty()) return 0;
    std::size_t t = from, n = 0;
    while (n < name.size()) {
        while (t < text.size() && !Counts(text[t]))
            ++t;
        if (t >= text.size() || text[t] != name[n]) return 0;
        ++t;
        ++n;
    }
    if (t < text.size()) {
        if (IsDigit(name.back()) && IsDigit(text[t])) return 0;
        if (name.size() >= 2 && name.compare(name.size() - 2, 2, "ii") == 0 && text[t] == 'i')
            return 0;
    }
    return name.size();
}

// Types of gliders the published lists give no polar for, yet whose names start with the name
// of another entry: they take no entry, rather than a wrong one.
constexpr const char* kWithoutPolar[] = {"Twin III", "G 103 C",  "G 103 Twin III", "Twin 3",
                                         "Ventus 3", "Discus 3", "ASH 30",         "ASH 31"};

struct NameKey {
    std::string flat;
    int span;
    const PolarEntry* entry; // nullptr: a type without a polar
};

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

const std::vector<NameKey>& NameKeys() {
    static const std::vector<NameKey> keys = [] {
        std::vector<NameKey> out;
        const auto add = [&](std::string_view name, const PolarEntry* e) {
            const Prepared p = Prepare(name);
            out.push_back({Normalise(p.text), p.span, e});
        };
        for (const PolarEntry& e : PolarTable())
            ForEachName(e, [&](std::string_view name) { add(name, &e); });
        for (const char* name : kWithoutPolar)
            add(name, nullptr);
        return out;
    }();
    return keys;
}

const PolarEntry* ByName(std::string_view name) {
    const std::string wanted = Normalise(name);
    for (const PolarEntry& e : PolarTable())
        if (Normalise(e.name) == wanted) return &e;
    return nullptr;
}

const PolarEntry* FindGlider(std::string_view aircraftType) {
    const Prepared type = Prepare(aircraftType);
    const std::size_t starts[2] = {0, AfterMaker(type.text)};
    const NameKey* best = nullptr;
    std::size_t bestScore = 0;
    for (const NameKey& key : NameKeys()) {
        if (key.span != 0 && key.span != type.span) continue;
        const bool spanFits = key.span != 0;
        for (std::size_t start : starts) {
            const std::size_t n = PrefixMatch(type.text, start, key.flat);
            // Longest name first; of equally long ones, the one whose span the type names.
            const std::size_t score = n * 2 + (spanFits ? 1 : 0);
            if (n > 0 && score > bestScore) {
                best = &key;
                bestScore = score;
            }
            if (starts[1] == 0) break;
        }
    }
    return best ? best->entry : nullptr;
}

} // namespace

const PolarEntry* FindPolarEntry(std::string_view aircraftType) {
    if (const auto foot = FootLaunchedEntryName(aircraftType))
        return *foot ? ByName(*foot) : nullptr;
    return FindGlider(aircraftType);
}

const PolarEntry* PolarEntryByName(std::string_view name) {
    const std::string wanted = Normalise(name);
    if (wanted.empty()) return nullptr;
    for (const PolarEntry& e : PolarTable()) {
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
