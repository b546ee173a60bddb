/*
 * Reads the free text of a log's header and works out what kind of aircraft it speaks of. The text
 * is cut into lower-case words, which are also run together into one string, so that case, spaces
 * and hyphens matter little; stems and phrases are sought in the joined string, short
 * abbreviations among the words. For an aircraft type, the maker at its start decides where the
 * model is looked for, and the clues of words, maker and model gather in one KindClues before a
 * fixed order of tests picks the answer. Competition classes and recorders run through ordered
 * lists of names in which the first hit wins, so the order of the tests is part of the result.
 * Calls share no mutable state.
 */
#include "flightlog/AircraftNames.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace flightlog {

namespace {

// Changes A to Z and nothing else, whatever the locale, so the bytes of UTF-8 letters pass through
// whole.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters, digits and the bytes of UTF-8 letters ("Glasflügel", "Bräuniger").
bool WordChar(char c) {
    // Capitals are not listed: a character must go through Lower first, or a capital would count
    // as a separator. The cast is needed because char may be signed, which would make the bytes
    // from 0x80 up negative.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The lower-case words of a header text; separators of any kind split them.
std::vector<std::string> Words(std::string_view text) {
    // "X-Alps 3" gives x, alps, 3; a text of separators alone gives an empty list, which the
    // callers take as naming nothing.
    std::vector<std::string> words;
    std::string word;
    for (char raw : text) {
        const char c = Lower(raw);
        if (WordChar(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string holds an unspecified value, so it is emptied before the next
            // word is gathered.
            word.clear();
        }
    }
    // The last word has no separator after it to close it.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// No separator goes between the words, so "Hang Glider", "hang-glider" and "HangGlider" all become
// "hangglider" and one spelling in the lists serves for all of them.
std::string Join(const std::vector<std::string>& words, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i)
        out += words[i];
    return out;
}

// Finds a part inside a word or across the join of two, which suits long stems such as "paraglid"
// (paraglider, paragliding). Short names need HasWord: "pg" would be found inside "ppg".
bool Contains(const std::string& flat, const char* part) {
    return flat.find(part) != std::string::npos;
}

bool HasWord(const std::vector<std::string>& words, const char* word) {
    for (const std::string& w : words)
        if (w == word) return true;
    return false;
}

// substr stops at the end of a shorter text, so a text shorter than the prefix compares unequal
// and needs no length check.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "en-b", "EN B", "(EN C)": the certification class of a paraglider, or 0 (none, or two
// different ones, which leave no telling which).
char EnClass(std::string_view text) {
    // Works on the text itself, not on its joined words, because what stands directly before and
    // after the letters decides whether they are a class.
    std::string lower;
    for (char c : text)
        lower += Lower(c);
    char found = 0;
    // The bound leaves at least one character after "en", so lower[i + 2] exists.
    for (std::size_t i = 0; i + 2 < lower.size(); ++i) {
        if (lower[i] != 'e' || lower[i + 1] != 'n') continue;
        // An "en" that ends a longer word is no class: in "Garden B" the d before it rules it out.
        // A digit may stand there, so "Rush6EN-B" still gives b.
        if (i > 0 && WordChar(lower[i - 1]) && !(lower[i - 1] >= '0' && lower[i - 1] <= '9'))
            continue;
        std::size_t j = i + 2;
        // At most one separator is skipped, and j may then stand at the end of the text, hence the
        // bound in the next test.
        if (lower[j] == ' ' || lower[j] == '-' || lower[j] == '_' || lower[j] == '.') ++j;
        if (j >= lower.size() || lower[j] < 'a' || lower[j] > 'd') continue;
        // The class letter must not begin a word: in "EN certified" the c is followed by e and
        // does not count.
        if (j + 1 < lower.size() && lower[j + 1] >= 'a' && lower[j + 1] <= 'z') continue;
        // The same class written twice is no conflict; "EN-B EN-C" is, and gives 0.
        if (found != 0 && found != lower[j]) return 0;
        found = lower[j];
    }
    return found;
}

// What a maker's name says of the aircraft. PgOrHg fixes no kind by itself, it only raises doubt,
// so that a word or a model can still settle it.
enum class Maker { Paraglider, HangGlider, PgOrHg, Paramotor, Trike };

// FindMaker compares flat with whole words joined, so an entry holding a capital, a space or a
// hyphen could not match. Longer forms are listed beside short ones so that the model is sought
// after the full name: "Gin Gliders Boomerang" takes two words and leaves "boomerang".
struct MakerName {
    const char* flat; // the maker's words run together, lower case
    Maker maker;
};

// Makers of paragliders, hang gliders, paramotors and trikes, as logs write them.
constexpr MakerName kMakers[] = {
    {"ozone", Maker::Paraglider},
    {"nova", Maker::Paraglider},
    {"advance", Maker::Paraglider},
    {"gin", Maker::Paraglider},
    {"gingliders", Maker::Paraglider},
    {"skywalk", Maker::Paraglider},
    {"niviuk", Maker::Paraglider},
    {"up", Maker::Paraglider},
    {"swing", Maker::Paraglider},
    {"macpara", Maker::Paraglider},
    {"bgd", Maker::Paraglider},
    {"brucegoldsmithdesign", Maker::Paraglider},
    {"phi", Maker::Paraglider},
    {"supair", Maker::Paraglider},
    {"sky", Maker::Paraglider},
    {"skyparagliders", Maker::Paraglider},
    {"dudek", Maker::Paraglider},
    {"axis", Maker::Paraglider},
    {"tripleseven", Maker::Paraglider},
    {"777", Maker::Paraglider},
    {"airdesign", Maker::Paraglider},
    {"uturn", Maker::Paraglider},
    {"gradient", Maker::Paraglider},
    {"icaroparagliders", Maker::Paraglider},
    {"flow", Maker::Paraglider},
    {"flowparagliders", Maker::Paraglider},
    {"davinci", Maker::Paraglider},
    {"davincigliders", Maker::Paraglider},
    {"apco", Maker::Paraglider},
    {"windtech", Maker::Paraglider},
    {"independence", Maker::Paraglider},
    {"airwave", Maker::Paraglider},
    {"firebird", Maker::Paraglider},
    {"prodesign", Maker::Paraglider},
    {"paratech", Maker::Paraglider},
    {"sol", Maker::Paraglider},
    {"solparagliders", Maker::Paraglider},
    {"nervures", Maker::Paraglider},
    {"itv", Maker::Paraglider},
    {"aircross", Maker::Paraglider},
    {"littlecloud", Maker::Paraglider},
    {"skyman", Maker::Paraglider},
    {"willswing", Maker::HangGlider},
    {"moyes", Maker::HangGlider},
    {"aeros", Maker::HangGlider},
    {"airborne", Maker::HangGlider},
    {"seedwings", Maker::HangGlider},
    {"icaro2000", Maker::HangGlider},
    {"air", Maker::HangGlider}, // A.I.R., the Atos
    {"bautek", Maker::HangGlider},
    {"finsterwalder", Maker::HangGlider},
    {"avian", Maker::HangGlider},
    {"lamouette", Maker::HangGlider},
    {"icaro", Maker::PgOrHg}, // Icaro paragliders and Icaro 2000 hang gliders
    {"parajet", Maker::Paramotor},
    {"flyproducts", Maker::Paramotor},
    {"airconception", Maker::Paramotor},
    {"miniplane", Maker::Paramotor},
    {"scout", Maker::Paramotor},
    {"nirvana", Maker::Paramotor},
    {"pap", Maker::Paramotor},
    {"freshbreeze", Maker::Paramotor},
    {"blackhawk", Maker::Paramotor},
    {"vittorazi", Maker::Paramotor},
    {"polini", Maker::Paramotor},
    {"moster", Maker::Paramotor},
    {"kangook", Maker::Paramotor},
    {"bailey", Maker::Paramotor},
    {"aircreation", Maker::Trike},
    {"pm", Maker::Trike}, // P&M Aviation
    {"pmaviation", Maker::Trike},
    {"cosmos", Maker::Trike},
};

// EnA to EnD must stay adjacent and in this order: AddModelClues turns their distance from EnA
// into the class letter.
enum class Model { EnA, EnB, EnC, EnD, Flex, Rigid, PpgWing, TrikeModel };

// FindModel returns the first entry that fits, in table order, so a new name must not be one that
// an earlier entry already matches with digits after it.
struct ModelName {
    // Lower case with the separators dropped, as Words and Join leave the text: "X-Alps" is
    // "xalps".
    const char* flat;
    Model model;
    bool alone; // distinctive enough to tell the kind without a maker
};

// Models whose kind, and for paragliders whose certification class, is the same in every
// generation of the model. A model is matched at the start of what follows the maker and may
// carry its generation ("Rush 6", "Mentor7").
constexpr ModelName kModels[] = {
    {"mojo", Model::EnA, false},         {"atom", Model::EnA, false},
    {"prion", Model::EnA, true},         {"alpha", Model::EnA, false},
    {"bolero", Model::EnA, true},        {"mescal", Model::EnA, true},
    {"koyot", Model::EnA, true},         {"rush", Model::EnB, true},
    {"buzz", Model::EnB, false},         {"geo", Model::EnB, false},
    {"swift", Model::EnB, false},        {"ion", Model::EnB, false},
    {"mentor", Model::EnB, true},        {"epsilon", Model::EnB, true},
    {"iota", Model::EnB, true},          {"atlas", Model::EnB, false},
    {"explorer", Model::EnB, false},     {"tequila", Model::EnB, true},
    {"hook", Model::EnB, false},         {"kibo", Model::EnB, true},
    {"alpina", Model::EnC, true},        {"delta", Model::EnC, false},
    {"triton", Model::EnC, true},        {"sigma", Model::EnC, true},
    {"carrera", Model::EnC, true},       {"cayenne", Model::EnC, true},
    {"artik", Model::EnC, true},         {"zeno", Model::EnD, true},
    {"enzo", Model::EnD, true},          {"mantra", Model::EnD, true},
    {"omega", Model::EnD, false},        {"boomerang", Model::EnD, true},
    {"icepeak", Model::EnD, true},       {"xalps", Model::EnD, false},
    {"gto", Model::EnD, false},          {"wildcat", Model::EnB, false},
    {"viper", Model::PpgWing, false},    {"roadster", Model::PpgWing, false},
    {"spyder", Model::PpgWing, false},   {"speedster", Model::PpgWing, false},
    {"freeride", Model::PpgWing, false}, {"nucleon", Model::PpgWing, true},
    {"hadron", Model::PpgWing, true},    {"synthesis", Model::PpgWing, false},
    {"atos", Model::Rigid, true},        {"exxtacy", Model::Rigid, true},
    {"ghostbird", Model::Rigid, true},   {"stratos", Model::Rigid, false},
    {"csx", Model::Rigid, false},        {"litespeed", Model::Flex, true},
    {"gecko", Model::Flex, false},       {"combat", Model::Flex, true},
    {"laminar", Model::Flex, true},      {"t2c", Model::Flex, true},
    {"u2", Model::Flex, false},          {"sport", Model::Flex, false},
    {"falcon", Model::Flex, false},      {"malibu", Model::Flex, false},
    {"climax", Model::Flex, false},      {"sting", Model::Flex, false},
    {"target", Model::Flex, false},      {"discus", Model::Flex, false},
    {"orbiter", Model::Flex, false},     {"xt", Model::TrikeModel, false},
    {"edge", Model::TrikeModel, false},  {"outback", Model::TrikeModel, false},
};

// The longest maker whose words open the type, and how many words it takes.
const MakerName* FindMaker(const std::vector<std::string>& words, std::size_t& used) {
    // `used` is written on a match and otherwise left as the caller set it.
    const MakerName* best = nullptr;
    std::size_t bestLength = 0;
    for (const MakerName& m : kMakers) {
        const std::size_t n = std::strlen(m.flat);
        std::string run;
        // Whole words are added until the run is as long as the name, so "up" matches the word
        // "up" but not the start of "upwind".
        for (std::size_t k = 0; k < words.size() && run.size() < n; ++k) {
            run += words[k];
            // The length decides, not the place in the table: "Air Creation" matches "air" after
            // one word and "aircreation" after two, and the longer one makes it a trike maker
            // instead of a hang glider maker.
            if (run == m.flat && n > bestLength) {
                best = &m;
                bestLength = n;
                used = k + 1;
            }
        }
    }
    return best;
}

// The model the words from `at` name: the model's name, run together over one or two words,
// and then nothing or a generation number ("Rush 6", "Mentor7", "X-Alps 3"); or nullptr.
const ModelName* FindModel(const std::vector<std::string>& words, std::size_t at, bool needAlone) {
    // With `at` past the last word, as for a type that is a maker's name alone, the inner loop
    // does not run and the result is nullptr.
    for (const ModelName& m : kModels) {
        if (needAlone && !m.alone) continue;
        const std::string_view name(m.flat);
        std::string run;
        // Two words are enough for a split name: "x" is too short for "xalps", then "x" and "alps"
        // together fit. The loop ends once the run has reached the name's length.
        for (std::size_t k = at; k < words.size() && k < at + 2 && run.size() < name.size(); ++k) {
            run += words[k];
            if (!StartsWith(run, name)) continue;
            // Whatever follows the name within the run must be digits: "mentor7" leaves "7" and
            // fits, "rushmore" leaves "more" and does not. In "Rush 6" the first word already
            // fits, and the 6 is not looked at.
            bool generation = true;
            for (std::size_t i = name.size(); i < run.size(); ++i)
                generation = generation && run[i] >= '0' && run[i] <= '9';
            if (generation) return &m;
        }
    }
    return nullptr;
}

// Takes a lower-case class letter; 0, for no known class, falls through to the general paraglider
// entry. The names are string literals, so the pointer stays valid after the call.
const char* EnEntry(char c) {
    switch (c) {
    case 'a':
        return "Paraglider EN-A";
    case 'b':
        return "Paraglider EN-B";
    case 'c':
        return "Paraglider EN-C";
    case 'd':
        return "Paraglider EN-D";
    }
    return "Paraglider";
}

// What the words, the maker and the model of an aircraft type say of its kind.
struct KindClues {
    // The flags do not exclude one another. Several may be set, and FootLaunchedEntryName settles
    // the conflicts by the order of its tests.
    bool paramotor = false, trike = false, paraglider = false, hangGlider = false;
    // rigid and flex only choose between the hang glider entries, and doubt counts only when no
    // kind was found.
    bool rigid = false, flex = false, doubt = false;
    char modelClass = 0; // the EN class of a paraglider model, 'a' to 'd'
};

// Long words are sought as stems in the joined text, in several languages; the abbreviations must
// be words of their own.
KindClues WordClues(const std::string& flat, const std::vector<std::string>& words) {
    KindClues c;
    c.paramotor = Contains(flat, "paramotor") || Contains(flat, "paratrike") ||
                  Contains(flat, "motorschirm") || Contains(flat, "paramoteur") ||
                  HasWord(words, "ppg");
    // "paratrike" contains "trike" but is counted with the paramotors above.
    c.trike =
        !Contains(flat, "paratrike") &&
        (Contains(flat, "trike") || Contains(flat, "microlight") || Contains(flat, "ultralight"));
    c.paraglider = Contains(flat, "paraglid") || Contains(flat, "gleitschirm") ||
                   Contains(flat, "parapent") || Contains(flat, "parapendio") ||
                   Contains(flat, "paralotnia") || HasWord(words, "pg");
    c.hangGlider = Contains(flat, "hangglid") || Contains(flat, "hanggleit") ||
                   Contains(flat, "deltaplan") || Contains(flat, "drachen") || HasWord(words, "hg");
    // The stem "starrfl" stops before the umlaut, so "Starrflügel" and "Starrfluegel" both match.
    // Neither this nor "flexwing" sets hangGlider, so such a word alone names no entry.
    c.rigid = Contains(flat, "rigidwing") || Contains(flat, "starrfl");
    c.flex = Contains(flat, "flexwing");
    return c;
}

// Flags are only added here, never cleared. It must run before AddModelClues, which reads them to
// decide whether a model's name fits its maker.
void AddMakerClues(const MakerName& maker, KindClues& c) {
    switch (maker.maker) {
    case Maker::Paraglider:
        c.paraglider = true;
        break;
    case Maker::HangGlider:
        c.hangGlider = true;
        break;
    case Maker::PgOrHg:
        c.doubt = true;
        break;
    case Maker::Paramotor:
        c.paramotor = true;
        break;
    case Maker::Trike:
        c.trike = true;
        break;
    }
}

// A model's name can belong to several kinds, so the clues already set by the words and the maker
// overrule the table's own kind.
void AddModelClues(const ModelName& model, KindClues& c) {
    switch (model.model) {
    case Model::EnA:
    case Model::EnB:
    case Model::EnC:
    case Model::EnD:
        // A hang glider maker's model of the same name is a hang glider ("Aeros Discus").
        if (!c.hangGlider) {
            c.paraglider = true;
            // For EnC the distance from EnA is 2, and 'a' + 2 is 'c'.
            c.modelClass = static_cast<char>(
                'a' + (static_cast<int>(model.model) - static_cast<int>(Model::EnA)));
        }
        break;
    case Model::Flex:
        // A known paraglider stays one: "Gradient Target" remains a paraglider without a class.
        // With both flags set the entry would be left in doubt.
        if (!c.paraglider) c.hangGlider = true;
        break;
    case Model::Rigid:
        if (!c.paraglider) c.hangGlider = c.rigid = true;
        break;
    case Model::PpgWing:
        // The paraglider flag may be set as well: "Ozone Viper" has both, and the paramotor is
        // tested first.
        if (!c.hangGlider) c.paramotor = true;
        break;
    case Model::TrikeModel:
        if (c.hangGlider) c.trike = true; // Airborne XT, Edge: trikes of a hang glider maker
        break;
    }
}

} // namespace

// Gathers the clues first and judges them afterwards. The order of both parts matters: later clues
// read earlier ones, and the first test that holds gives the entry.
std::optional<const char*> FootLaunchedEntryName(std::string_view aircraftType) {
    const std::vector<std::string> words = Words(aircraftType);
    if (words.empty()) return std::nullopt;
    const std::string flat = Join(words);

    std::size_t used = 0;
    const MakerName* maker = FindMaker(words, used);
    const ModelName* model = nullptr;
    if (maker) {
        // The maker's words are skipped and the model must follow at once; with the maker known,
        // the less distinctive names may match too.
        model = FindModel(words, used, false);
    } else {
        // Without a maker only the distinctive models, wherever they stand ("Flight Design
        // Exxtacy").
        for (std::size_t at = 0; at < words.size() && !model; ++at)
            model = FindModel(words, at, true);
    }

    KindClues c = WordClues(flat, words);
    const char en = EnClass(aircraftType);
    // Maker before model, since AddModelClues depends on the flags set by the words and the maker.
    if (maker) AddMakerClues(*maker, c);
    if (model) AddModelClues(*model, c);
    // The bare word "rigid" needs a hang glider clue or a known maker beside it. "Icaro rigid"
    // becomes a rigid wing this way, though the maker alone leaves doubt.
    if (HasWord(words, "rigid") && (c.hangGlider || maker)) c.hangGlider = c.rigid = true;
    // Set after the model's clues on purpose: "Litespeed EN-B" then has both flags and ends in
    // doubt. Set earlier, it would suppress the hang glider model and the type would pass for a
    // paraglider.
    if (en != 0) c.paraglider = true;

    // Powered kinds come before the rest because their clues often stand beside a wing's:
    // "Airborne XT" is marked as hang glider and trike, and is a trike.
    if (c.paramotor) return "Paramotor";
    if (c.trike) return "Trike";
    // A present optional that holds a null pointer, not an empty one; a caller has to test both.
    if (c.paraglider && c.hangGlider) return nullptr; // "Drachen EN-B": no telling which
    if (c.paraglider) {
        // A class written in the type overrules the model's usual one: "Ozone Rush 6 EN-C" gives
        // EN-C although the table has the Rush as EN-B.
        if (en != 0) return EnEntry(en);
        return EnEntry(c.modelClass);
    }
    // Where both rigid and flex are named, the general entry is used.
    if (c.hangGlider) return (c.rigid && !c.flex) ? "Rigid wing hang glider" : "Hang glider";
    // Reached when the maker builds both kinds and neither a word nor a model decided between
    // them.
    if (c.doubt) return nullptr;
    return std::nullopt;
}

// The tests run from the most telling names to the least: a powered, hang gliding or paragliding
// word wins before the gliding classes are compared, so "Open (PG)" is a paraglider's class and
// "Open" a glider's.
std::optional<AircraftKind> KindOfCompetitionClass(std::string_view hfccl) {
    const std::vector<std::string> words = Words(hfccl);
    std::string flat = Join(words);
    if (flat.empty()) return std::nullopt;

    // Whole words here, so "Motor Glider" is not caught and reaches the motor glider test below.
    if (HasWord(words, "paramotor") || HasWord(words, "ppg") || HasWord(words, "paratrike") ||
        HasWord(words, "microlight") || HasWord(words, "trike") || HasWord(words, "trikes"))
        return AircraftKind::Powered;
    // CIVL's hang gliding classes: 1 flex wings, 5 rigid wings, 2 rigid wings with fairings.
    if (Contains(flat, "hangglid") || Contains(flat, "hanggleit") || Contains(flat, "deltaplan") ||
        Contains(flat, "drachen") || HasWord(words, "hg") || HasWord(words, "flex") ||
        HasWord(words, "rigid") || HasWord(words, "kingpost") || HasWord(words, "topless") ||
        flat == "class1" || flat == "class2" || flat == "class5" || flat == "fai1" ||
        flat == "fai2" || flat == "fai5")
        return AircraftKind::HangGlider;
    // Paragliding's classes by certification: serial, fun (EN-A and B), the EN classes.
    if (Contains(flat, "paraglid") || Contains(flat, "gleitschirm") || Contains(flat, "parapent") ||
        HasWord(words, "pg") || HasWord(words, "serial") || HasWord(words, "fun") ||
        HasWord(words, "ccc") || EnClass(hfccl) != 0)
        return AircraftKind::Paraglider;
    if (Contains(flat, "motorglider") || Contains(flat, "motorsegler") ||
        Contains(flat, "selflaunch"))
        return AircraftKind::MotorGlider;

    // Drops one closing word for "class": "18-Meter Class" is joined to "18meterclass" and cut to
    // "18meter". The text must be longer than the suffix, so "Class" alone is not cut down to
    // nothing.
    for (const char* suffix : {"classe", "class", "klasse", "clase"}) {
        const std::size_t n = std::strlen(suffix);
        if (flat.size() > n && flat.compare(flat.size() - n, n, suffix) == 0) {
            flat.resize(flat.size() - n);
            break;
        }
    }
    // "Open" alone is gliding's open class: paragliding and hang gliding write theirs with the
    // kind ("Open (PG)", caught above). "Sport" is paragliding's and hang gliding's sport
    // class alike, so it says nothing; gliding's is the "Sports" class.
    static constexpr std::array<const char*, 32> kGliding = {
        "club",         "standard",        "std",          "open",      "offene",
        "offen",        "world",           "worldclass",   "sports",    "15m",
        "15meter",      "15metre",         "15meters",     "18m",       "18meter",
        "18metre",      "18meters",        "20m",          "20meter",   "20mmultiseat",
        "20mtwoseater", "20mdoubleseater", "doubleseater", "twoseater", "2seater",
        "multiseat",    "multiseater",     "doppelsitzer", "135m",      "135meter",
        "unlimited",    "racing"};
    // The whole remaining text must equal a name, so "Sport" does not pass for "sports".
    // Separators are gone by now, decimal points too: "13.5 m" arrives as "135m".
    for (const char* name : kGliding)
        if (flat == name) return AircraftKind::Glider;
    return std::nullopt;
}

// The first list that matches decides, so the order of the lists settles a text that names several
// products.
RecorderHint RecorderKind(std::string_view hffty) {
    const std::vector<std::string> words = Words(hffty);
    const std::string flat = Join(words);
    if (flat.empty()) return RecorderHint::Unknown;
    // Must come before the next list, where "naviter" alone gives Unknown.
    if (Contains(flat, "naviter") && Contains(flat, "hyper")) return RecorderHint::Glider;
    // Programs and devices flown in gliders and on foot alike.
    for (const char* both : {"xcsoar", "lk8000", "seeyou", "oudie", "naviter"})
        if (Contains(flat, both)) return RecorderHint::Unknown;
    // One maker is listed in three spellings; the one with the escapes holds the UTF-8 bytes of ä,
    // which Words keeps inside the word.
    for (const char* foot : {"xctrack",          "flymaster", "flytec",   "brauniger", "braeuniger",
                             "br\xc3\xa4uniger", "syride",    "skytraxx", "xctracer",  "digifly",
                             "renschler",        "gpsdump",   "flyskyhy", "flyme",     "burnair",
                             "gaggle",           "stodeus",   "aircotec", "bluefly",   "flybeeper"})
        if (Contains(flat, foot)) return RecorderHint::FootLaunched;
    for (const char* glider :
         {"lxnav", "lxnavigation", "cambridge", "garrecht", "volkslogger", "filser", "zander",
          "ewmicro", "colibri", "flarm", "posigraph", "triadis", "clearnav", "larus"})
        if (Contains(flat, glider)) return RecorderHint::Glider;
    // These names are too short to seek in the joined text, where "ew" would also turn up inside
    // "view". A word such as "lx9000" counts because a digit follows "lx"; the size test comes
    // first so that w[2] exists.
    for (const std::string& w : words)
        if (w == "lx" || w == "ew" || w == "ewa" ||
            (StartsWith(w, "lx") && w.size() > 2 && w[2] >= '0' && w[2] <= '9'))
            return RecorderHint::Glider;
    return RecorderHint::Unknown;
}

} // namespace flightlog
