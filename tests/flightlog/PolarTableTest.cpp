// The polar table: every entry a polar a glider could fly, and the lookup of the types logs
// write.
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
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(PolarTable, EveryEntryIsAPolarOfItsKind) {
    const auto& table = PolarTable();
    ASSERT_GE(table.size(), 25u);
    std::map<std::string, std::string> names; // flattened name -> entry
    for (const PolarEntry& e : table) {
        SCOPED_TRACE(e.name);
        std::string error;
        const auto polar = MakePolar(e.speed, e.sink, error);
        ASSERT_TRUE(polar) << error;
        // Least sink where such an aircraft has it: gliders between 50 and 120 km/h and 0.3 to
        // 0.8 m/s, paragliders and hang gliders between 20 and 50 km/h and 0.6 to 1.2 m/s.
        const bool slow = e.kind == AircraftKind::Paraglider || e.kind == AircraftKind::HangGlider;
        const double v = polar->minSinkSpeed(), w = polar->sinkAt(v);
        EXPECT_GT(v, slow ? 20.0 : 50.0);
        EXPECT_LT(v, slow ? 50.0 : 120.0);
        EXPECT_GT(w, slow ? 0.6 : 0.3);
        EXPECT_LT(w, slow ? 1.2 : 0.8);
        // Every name and other name is found, by name and as a log's type, as this entry.
        std::string all = e.name;
        if (*e.otherNames) all += std::string("|") + e.otherNames;
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t bar = std::min(all.find('|', start), all.size());
            const std::string name = all.substr(start, bar - start);
            start = bar + 1;
            EXPECT_TRUE(names.emplace(Flat(name), e.name).second) << "name again: " << name;
            EXPECT_EQ(PolarEntryByName(name), &e) << name;
            EXPECT_EQ(FindPolarEntry(name), &e) << name;
        }
    }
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
        {"Discus 2b", "Discus 2"},
        {"discus-2cT FES", "Discus 2"},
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
        // A number does not run on into a longer one; a name needs the type to start with it.
        {"ASW 220", nullptr},
        {"DG 100", nullptr},
        {"ASW 28", nullptr},
        {"Nimbus", nullptr},
        {"My Discus", nullptr},
        // The simulator's gliders, and the test logs, name no entry.
        {"Standard class 15 m", nullptr},
        {"test_glider", nullptr},
        {"Anonymous", nullptr},
        {"", nullptr},
        // Paragliders and hang gliders by the words of their class, when they leave no doubt.
        {"Paraglider EN-B", "Paraglider EN-B"},
        {"Ozone Rush 5 (EN-B)", "Paraglider EN-B"},
        {"Gin Boomerang en d", "Paraglider EN-D"},
        {"EN C", "Paraglider EN-C"},
        {"Paraglider", nullptr},
        {"Advance Sigma EN-C/EN-B", nullptr},
        {"Ozone Delta 2", nullptr},
        {"Ozone Enzo 3", nullptr},
        {"Moyes Litespeed hang glider", "Hang glider"},
        {"Hanggleiter", "Hang glider"},
        {"Drachen EN-B", nullptr},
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
    for (const char* name : {"LS 8 neo", "LS", "", " - ", "80,0.63,120,1.0,160,1.8"})
        EXPECT_EQ(PolarEntryByName(name), nullptr) << "\"" << name << "\"";
}

} // namespace
} // namespace flightlog
