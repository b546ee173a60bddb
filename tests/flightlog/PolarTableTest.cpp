// The polar table: every entry a polar its kind could fly, and the lookup of the types, classes
// and recorders logs write.
#include "flightlog/PolarTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace flightlog {
namespace {

std::string Flat(std::string_view s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Slow(AircraftKind kind) {
    return kind == AircraftKind::Paraglider || kind == AircraftKind::HangGlider ||
           kind == AircraftKind::Powered;
}

TEST(PolarTable, EveryEntryIsAPolarOfItsKind) {
    const auto& table = PolarTable();
    ASSERT_GE(table.size(), 100u);
    std::map<std::string, std::string> names; // flattened name -> its entry's name
    std::map<AircraftKind, int> perKind;
    for (const PolarEntry& e : table) {
        SCOPED_TRACE(e.name);
        ++perKind[e.kind];
        std::string error;
        const auto polar = MakePolar(e.speed, e.sink, error);
        ASSERT_TRUE(polar) << error;
        // Least sink where such an aircraft has it: gliders between 50 and 120 km/h and 0.3 to
        // 1.0 m/s (old two-seat trainers sink near 1 m/s), the slow kinds between 20 and
        // 50 km/h and 0.6 to 1.2 m/s.
        const bool slow = Slow(e.kind);
        const double v = polar->minSinkSpeed(), w = polar->sinkAt(v);
        EXPECT_GT(v, slow ? 20.0 : 50.0);
        EXPECT_LT(v, slow ? 50.0 : 120.0);
        EXPECT_GT(w, slow ? 0.6 : 0.3);
        EXPECT_LT(w, slow ? 1.2 : 1.0);
        // Every name and other name is found, by name and as a log's type, as this entry.
        std::string all = e.name;
        if (*e.otherNames) all += std::string("|") + e.otherNames;
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t bar = std::min(all.find('|', start), all.size());
            const std::string name = all.substr(start, bar - start);
            start = bar + 1;
            const auto [at, added] = names.emplace(Flat(name), e.name);
            EXPECT_TRUE(added || at->second == e.name) << "name of two entries: " << name;
            EXPECT_EQ(PolarEntryByName(name), &e) << name;
            EXPECT_EQ(FindPolarEntry(name), &e) << name;
        }
    }
    for (AircraftKind kind :
         {AircraftKind::Glider, AircraftKind::MotorGlider, AircraftKind::Paraglider,
          AircraftKind::HangGlider, AircraftKind::Powered})
        EXPECT_GT(perKind[kind], 1) << KindName(kind);
    // The simulator's paragliders fly these figures exactly.
    const PolarEntry* enB = PolarEntryByName("Paraglider EN-B");
    ASSERT_NE(enB, nullptr);
    const Polar p = PolarOf(*enB);
    const double speed[3] = {30.0, 38.0, 50.0}, sink[3] = {1.05, 1.15, 1.90};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.speed[i], speed[i]);
        EXPECT_EQ(p.sink[i], sink[i]);
    }
    EXPECT_NEAR(p.sinkAt(50.0), 1.90, 1e-12);
}

// Each class above another sinks no more at any speed both fly, and flies faster; the middle
// entry for wings of no stated class lies between EN-B and EN-C.
TEST(PolarTable, ParagliderClassesAreInTheirOrder) {
    const char* order[] = {"Paraglider EN-A", "Paraglider EN-B", "Paraglider", "Paraglider EN-C",
                           "Paraglider EN-D"};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        SCOPED_TRACE(std::string(order[i]) + " < " + order[i + 1]);
        const PolarEntry* lower = PolarEntryByName(order[i]);
        const PolarEntry* higher = PolarEntryByName(order[i + 1]);
        ASSERT_TRUE(lower && higher);
        EXPECT_EQ(higher->kind, AircraftKind::Paraglider);
        const Polar lo = PolarOf(*lower), hi = PolarOf(*higher);
        EXPECT_GT(hi.speed[2], lo.speed[2]);
        const double from = std::max(lo.speed[0], hi.speed[0]);
        const double to = std::min(lo.speed[2], hi.speed[2]);
        for (double v = from; v <= to; v += 0.5)
            EXPECT_LE(hi.sinkAt(v), lo.sinkAt(v) + 1e-9) << v << " km/h";
    }
}

TEST(PolarTable, LogTypesFindTheirEntry) {
    struct Case {
        const char* type;
        const char* entry; // nullptr: none, the default polar
    } cases[] = {
        // Spelling does not count; the longest name the type starts with wins.
        {"LS 8", "LS 8"},
        {"ls8-t", "LS 8"},
        {"LS8-18 neo", "LS 8-18"},
        {"LS-8/18", "LS 8-18"},
        {"Discus CS", "Discus"},
        {"ASW-28/18", "ASW 28-18"},
        {"asw2818E", "ASW 28-18"},
        {"Std. Cirrus 75", "Standard Cirrus"},
        {"SZD-51-1 Junior", "SZD-51 Junior"},
        {"Ka6CR", "Ka 6"},
        {"DG 1000 T", "DG-1000"},
        {"Duo Discus T", "Duo Discus T"},
        {"Duo Discus XLT", "Duo Discus"},
        {"STEMME_S10-VT", "Stemme S10"},
        // Makers' names before the type.
        {"Schleicher ASH-25", "ASH 25"},
        {"Alexander Schleicher ASK 21", "ASK 21"},
        {"Schempp-Hirth Ventus-2cxM", "Ventus 2cxT 18 m"},
        {"Rolladen-Schneider LS4b", "LS 4"},
        {"DG Flugzeugbau DG-808C", "DG-800B"},
        {"Jonker JS1-C 21m", "JS1 21 m"},
        {"Glasfl\xc3\xbcgel H301 Libelle", "Libelle"},
        {"Grob G 102 Astir CS 77", "Astir CS"},
        {"LET L-13 Blanik", "L-13 Blanik"},
        {"SZD-55-1", "SZD-55"},
        // Suffixes of variants.
        {"ASG 29E", "ASG 29E"},
        {"Ventus 2cxT", "Ventus 2cxT 18 m"},
        {"LS4-b", "LS 4"},
        {"ASW 28-18E", "ASW 28-18"},
        {"Arcus M", "Arcus M"},
        {"Arcus", "Arcus"},
        {"Discus-2cT", "Discus 2c 18 m"},
        {"Discus 2b", "Discus 2b"},
        {"ASH 25 M", "ASH 25 M"},
        {"Nimbus 4DM", "Nimbus 4DM"},
        // Spans, in brackets or not, with or without the unit; a span the table has no entry
        // of takes the type's entry.
        {"LS8 (18m)", "LS 8-18"},
        {"LS8-18", "LS 8-18"},
        {"LS 8 15m", "LS 8"},
        {"Ventus 2c 18m", "Ventus 2c 18 m"},
        {"Ventus 2c 15m", "Ventus 2b"},
        {"Ventus 2cx (15 m)", "Ventus 2b"},
        {"ASW 27 18 m", "ASG 29"},
        {"ASW 27", "ASW 27"},
        {"JS1 21m", "JS1 21 m"},
        {"JS1-C 18m", "JS1 18 m"},
        {"ASG 29E 15m", "ASG 29E-15"},
        {"Discus 2c 18m", "Discus 2c 18 m"},
        {"Discus 2c 15 m", "Discus 2b"},
        {"LAK-17a 15m", "LAK-17a 15 m"},
        {"Ventus b 16.6m", "Ventus"},
        {"DG-808C 15m", "DG-800B 15 m"},
        {"Cirrus (18m)", "Cirrus"},
        // A competition number or registration after the type.
        {"LS4 D-1234", "LS 4"},
        {"LS 4 47", "LS 4"},
        {"ASK-21 \"KA\"", "ASK 21"},
        {"Twin II D-7123", "Grob G 103 Twin II"},
        // A number does not run on into a longer one; a name needs the type to start with it.
        {"ASW 220", nullptr},
        {"DG 100", "DG-100"},
        {"DG 1001", nullptr},
        {"Nimbus", nullptr},
        {"My Discus", nullptr},
        // Types the lists give no polar for take none rather than a relative's.
        {"Grob G 103 C Twin III", nullptr},
        {"Twin III SL", nullptr},
        {"ASH 31 Mi 21m", nullptr},
        {"Ventus 3", nullptr},
        // The simulator's gliders, and the test logs, name no entry.
        {"Standard class 15 m", nullptr},
        {"test_glider", nullptr},
        {"Anonymous", nullptr},
        {"", nullptr},
        // Paragliders: the class the words or the model state, else the middle entry.
        {"Paraglider EN-B", "Paraglider EN-B"},
        {"Ozone Rush 5 (EN-B)", "Paraglider EN-B"},
        {"Ozone Rush 6", "Paraglider EN-B"},
        {"NOVA Mentor 7", "Paraglider EN-B"},
        {"Advance Sigma 11", "Paraglider EN-C"},
        {"Advance Sigma EN-C/EN-B", "Paraglider EN-C"},
        {"Gin Boomerang en d", "Paraglider EN-D"},
        {"Ozone Delta 2", "Paraglider EN-C"},
        {"Ozone Enzo 3", "Paraglider EN-D"},
        {"Mentor 6", "Paraglider EN-B"},
        {"EN C", "Paraglider EN-C"},
        {"Swing Arcus RS", "Paraglider"},
        {"Skywalk X-Alps 3", "Paraglider EN-D"},
        {"Niviuk Hook 5", "Paraglider EN-B"},
        {"Mac Para Eden 7", "Paraglider"},
        {"U-Turn Infinity 6", "Paraglider"},
        {"Sky Paragliders Gaia 2", "Paraglider"},
        {"Icaro paragliders Wildcat", "Paraglider EN-B"},
        {"Paraglider", "Paraglider"},
        {"Gleitschirm", "Paraglider"},
        // Hang gliders, flex and rigid apart; a glider's name on a hang glider maker's wing.
        {"Moyes Litespeed hang glider", "Hang glider"},
        {"Hanggleiter", "Hang glider"},
        {"Wills Wing T2C 144", "Hang glider"},
        {"Aeros Discus", "Hang glider"},
        {"Icaro 2000 Laminar", "Hang glider"},
        {"Icaro Laminar 14", "Hang glider"},
        {"A.I.R. Atos VR", "Rigid wing hang glider"},
        {"Atos VQ", "Rigid wing hang glider"},
        {"Flight Design Exxtacy", "Rigid wing hang glider"},
        {"Ghostbird", "Rigid wing hang glider"},
        {"Moyes rigid", "Rigid wing hang glider"},
        // Names shared, or kinds that contradict each other, pick nothing.
        {"Icaro", nullptr},
        {"Drachen EN-B", nullptr},
        // Powered.
        {"Paramotor", "Paramotor"},
        {"PPG Ozone Viper 4", "Paramotor"},
        {"Ozone Roadster 3", "Paramotor"},
        {"Parajet Zenith", "Paramotor"},
        {"Dudek Nucleon", "Paramotor"},
        {"Paratrike", "Paramotor"},
        {"Air Creation Tanarg", "Trike"},
        {"Airborne XT-912", "Trike"},
        {"Microlight trike", "Trike"},
    };
    for (const Case& c : cases) {
        const PolarEntry* e = FindPolarEntry(c.type);
        if (c.entry == nullptr)
            EXPECT_EQ(e, nullptr) << "\"" << c.type << "\" found " << e->name;
        else if (e == nullptr)
            ADD_FAILURE() << "\"" << c.type << "\" found nothing, want " << c.entry;
        else
            EXPECT_STREQ(e->name, c.entry) << "\"" << c.type << "\"";
    }
}

TEST(PolarTable, ByNameTakesOnlyAWholeName) {
    ASSERT_NE(PolarEntryByName("ls8-18"), nullptr);
    EXPECT_STREQ(PolarEntryByName("ls8-18")->name, "LS 8-18");
    ASSERT_NE(PolarEntryByName("STD CIRRUS"), nullptr);
    EXPECT_STREQ(PolarEntryByName("STD CIRRUS")->name, "Standard Cirrus");
    for (const char* name : {"LS 8 neo", "LS", "", " - ", "80,0.63,120,1.0,160,1.8", "Ventus 3"})
        EXPECT_EQ(PolarEntryByName(name), nullptr) << "\"" << name << "\"";
    EXPECT_STREQ(KindName(AircraftKind::Powered), "powered");
}

TEST(AircraftNames, CompetitionClassNamesTheKindWhenCertain) {
    using K = AircraftKind;
    struct Case {
        const char* hfccl;
        std::optional<K> kind;
    } cases[] = {
        {"Club", K::Glider},
        {"Standard", K::Glider},
        {"15 Meter", K::Glider},
        {"18-Meter", K::Glider},
        {"Open", K::Glider},
        {"Double Seater", K::Glider},
        {"Two-seater", K::Glider},
        {"20m Multi-seat", K::Glider},
        {"World Class", K::Glider},
        {"Sports Class", K::Glider},
        {"Motorsegler", K::MotorGlider},
        {"Paraglider", K::Paraglider},
        {"Serial class", K::Paraglider},
        {"Open (PG)", K::Paraglider},
        {"Fun", K::Paraglider},
        {"EN-C", K::Paraglider},
        {"Hang glider", K::HangGlider},
        {"Class 1", K::HangGlider},
        {"Class 5", K::HangGlider},
        {"Flex", K::HangGlider},
        {"Rigid", K::HangGlider},
        {"Open (HG)", K::HangGlider},
        {"Paramotor", K::Powered},
        {"PPG", K::Powered},
        {"Microlight", K::Powered},
        {"Trike", K::Powered},
        // Nothing certain: gliding's "Sports" is not paragliding's and hang gliding's "Sport".
        {"Sport", std::nullopt},
        {"Sport class", std::nullopt},
        {"", std::nullopt},
        {"Competition", std::nullopt},
        {"Class 3", std::nullopt},
        {"Clubby", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindOfCompetitionClass(c.hfccl), c.kind) << "\"" << c.hfccl << "\"";
}

TEST(AircraftNames, RecorderTellsFootLaunchedFromGlider) {
    using H = RecorderHint;
    struct Case {
        const char* hffty;
        H hint;
    } cases[] = {
        {"XCTrack,Android 13", H::FootLaunched},
        {"Flymaster,LIVE SD", H::FootLaunched},
        {"FLYTEC,6030", H::FootLaunched},
        {"Br\xc3\xa4uniger,IQ-Competition", H::FootLaunched},
        {"Brauniger Compeo+", H::FootLaunched},
        {"Syride,SYS Nav V3", H::FootLaunched},
        {"SKYTRAXX,5 MINI", H::FootLaunched},
        {"XC Tracer Maxx", H::FootLaunched},
        {"GpsDump 5.97", H::FootLaunched},
        {"Flyskyhy,iPhone", H::FootLaunched},
        {"FlyMe,iOS", H::FootLaunched},
        {"BurnAir", H::FootLaunched},
        {"LXNAV,LX9070", H::Glider},
        {"LX Navigation,LX8000", H::Glider},
        {"LX7007", H::Glider},
        {"Cambridge Aero Instruments,302", H::Glider},
        {"GARRECHT INGENIEURGESELLSCHAFT,VOLKSLOGGER 1.0", H::Glider},
        {"Filser,LX20", H::Glider},
        {"Zander", H::Glider},
        {"EW,MICRORECORDER", H::Glider},
        {"Colibri II", H::Glider},
        {"FLARM,PowerFLARM-Core", H::Glider},
        {"Naviter,Hyper", H::Glider},
        // Flown in both, or unknown.
        {"XCSoar,XCSoar Android 7.38", H::Unknown},
        {"LK8000,PNA", H::Unknown},
        {"Naviter,SeeYou Navigator", H::Unknown},
        {"Naviter,Oudie 5", H::Unknown},
        {"", H::Unknown},
        {"Garmin eTrex", H::Unknown},
        {"Flex", H::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecorderKind(c.hffty), c.hint) << "\"" << c.hffty << "\"";
}

} // namespace
} // namespace flightlog
