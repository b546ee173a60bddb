#include "mapbuild/Accumulator.h"
#include "mapbuild/Partial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using mapbuild::Accumulator;
using mapbuild::CellSum;
using mapbuild::FlightCells;

namespace {

CellSum Sum(double seconds, double vz, int flights = 1) {
    std::vector<mapbuild::CellContribution> c;
    mapbuild::AddSample(c, 0, seconds, vz);
    return {c[0].ms, c[0].vzMs, flights};
}

TEST(AccumulatorRules, ClimbClassIsSevenPlusHalfMetreStepsLimited) {
    struct Case {
        double vz;
        int cls;
    };
    const Case cases[] = {{0.0, 7},    {0.499, 7},  {0.5, 8},    {0.999, 8}, {1.0, 9},
                          {-0.001, 6}, {-0.5, 6},   {-0.501, 5}, {-3.5, 0},  {-3.501, 0},
                          {-20.0, 0},  {3.999, 14}, {4.0, 15},   {25.0, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(mapbuild::ClimbClass(Sum(10.0, c.vz)), c.cls) << c.vz;
    // Time-weighted: 30 s at 2 m/s and 10 s at -2 m/s make 1 m/s.
    std::vector<mapbuild::CellContribution> cells;
    mapbuild::AddSample(cells, 5, 30.0, 2.0);
    mapbuild::AddSample(cells, 5, 10.0, -2.0);
    mapbuild::Normalise(cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(mapbuild::ClimbClass({cells[0].ms, cells[0].vzMs, 1}), 9);
}

TEST(AccumulatorRules, TimeInformationRisesWithSecondsAndFlights) {
    struct Case {
        double seconds;
        int flights;
        int ti;
    };
    const Case cases[] = {{0.5, 1, 1},    {9.9, 1, 1},     {10.0, 1, 2}, {30.0, 1, 3}, {70.0, 1, 4},
                          {1270.0, 1, 8}, {1e5, 1, 8},     {10.0, 2, 4}, {10.0, 3, 5}, {10.0, 4, 6},
                          {10.0, 12, 9},  {1e5, 1000, 15}, {0.5, 12, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(mapbuild::TimeInformation(Sum(c.seconds, 1.0, c.flights)), c.ti)
            << c.seconds << " s, " << c.flights << " flights";
    EXPECT_EQ(mapbuild::TimeInformation(CellSum{}), 0);
    EXPECT_EQ(mapbuild::CellByte(CellSum{}), 0);
    EXPECT_EQ(mapbuild::CellByte(Sum(10.0, 1.2, 2)), 9 * 16 + 4);
    // Never falls when either grows, and stays within 1..15.
    for (int f = 1; f < 40; ++f)
        for (std::int64_t ms = 1; ms < 4'000'000; ms = ms * 3 / 2 + 1) {
            const int ti = mapbuild::TimeInformation({ms, 0, f});
            EXPECT_GE(ti, 1);
            EXPECT_LE(ti, 15);
            EXPECT_GE(mapbuild::TimeInformation({ms * 3 / 2 + 1, 0, f}), ti);
            EXPECT_GE(mapbuild::TimeInformation({ms, 0, f + 1}), ti);
        }
}

// Random flights over a small patch of cells, so that they overlap.
std::vector<FlightCells> RandomFlights(std::mt19937_64& rng, int count) {
    std::vector<FlightCells> flights;
    std::uniform_int_distribution<int> cell(0, 400);
    std::uniform_real_distribution<double> seconds(0.2, 30.0), vz(-4.0, 6.0);
    for (int i = 0; i < count; ++i) {
        FlightCells f;
        f.fingerprint = rng();
        f.takeoff = 1'300'000'000 + i * 86400;
        f.landing = f.takeoff + 3600;
        f.thermals = i % 5;
        for (int k = 0; k < 300; ++k)
            mapbuild::AddSample(f.cells, cell(rng) * 1200 + cell(rng), seconds(rng), vz(rng));
        flights.push_back(std::move(f));
    }
    return flights;
}

TEST(Accumulator, AnySplitWithRepeatsGivesTheSameGridThroughPartials) {
    std::mt19937_64 rng(7);
    const auto flights = RandomFlights(rng, 24);
    Accumulator whole;
    for (const auto& f : flights)
        whole.add(f);
    const auto expected = whole.gridBytes();
    ASSERT_GT(whole.observedCells(), 1000);
    const mapbuild::PartialInfo info{"1 2 3 4 5 1852.0 1022.0\n", "polar"};

    for (int trial = 0; trial < 4; ++trial) {
        // Each flight into one or (now and then) two of 1 to 4 partials, in shuffled order.
        const int parts = 1 + trial;
        std::vector<Accumulator> partials;
        partials.reserve(static_cast<std::size_t>(parts));
        for (int p = 0; p < parts; ++p)
            partials.emplace_back(true);
        std::vector<std::size_t> order(flights.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t i : order) {
            partials[rng() % parts].add(flights[i]);
            if (rng() % 4 == 0) partials[rng() % parts].add(flights[i]);
        }
        // Through the file format, merged in another shuffled order, by a chain or by a tree.
        std::vector<Accumulator> read;
        read.reserve(partials.size());
        for (const auto& p : partials) {
            Accumulator a(true);
            mapbuild::PartialInfo back;
            std::string error;
            ASSERT_TRUE(mapbuild::ReadPartial("p.vylp", mapbuild::SerialisePartial(info, p), back,
                                              a, error))
                << error;
            EXPECT_EQ(back.header, info.header);
            EXPECT_EQ(back.polar, info.polar);
            read.push_back(std::move(a));
        }
        std::shuffle(read.begin(), read.end(), rng);
        Accumulator merged(trial % 2 == 0);
        if (trial % 2 == 1) {
            Accumulator left(true), right(true);
            for (std::size_t i = 0; i < read.size(); ++i)
                (i % 2 ? left : right).merge(read[i]);
            merged.merge(right);
            merged.merge(left);
        } else {
            for (const auto& a : read)
                merged.merge(a);
        }
        EXPECT_EQ(merged.flights(), whole.flights()) << "trial " << trial;
        EXPECT_TRUE(merged.gridBytes() == expected) << "trial " << trial;
    }
}

TEST(Accumulator, AFlightAddedTwiceCountsOnce) {
    std::mt19937_64 rng(3);
    const auto flights = RandomFlights(rng, 2);
    Accumulator once, twice;
    once.add(flights[0]);
    once.add(flights[1]);
    EXPECT_TRUE(twice.add(flights[0]));
    EXPECT_FALSE(twice.add(flights[0]));
    EXPECT_TRUE(twice.add(flights[1]));
    EXPECT_EQ(twice.flights().size(), 2u);
    EXPECT_TRUE(twice.gridBytes() == once.gridBytes());
    int differ = 0;
    for (int i = 0; i < mapbuild::kCellCount; ++i)
        differ += twice.cell(i).flights != once.cell(i).flights;
    EXPECT_EQ(differ, 0);
}

TEST(Partial, DamagedOrForeignFilesAreRefusedWithTheirName) {
    std::mt19937_64 rng(5);
    Accumulator acc(true);
    for (auto& f : RandomFlights(rng, 2))
        acc.add(f);
    const auto good = mapbuild::SerialisePartial({"h\n", "p"}, acc);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    auto cut = good;
    cut.resize(good.size() - 30);
    auto version = good;
    version[8] = 9;
    auto stray = good;
    stray.push_back(0);
    auto badCell = good;
    // Top byte of the first flight's first cell index: mark, version, header, polar, count,
    // then fingerprint, take-off, landing, thermals and the count of cells.
    badCell[8 + 4 + 6 + 5 + 8 + 8 + 8 + 8 + 4 + 4 + 3] = 0x7F;
    const Case cases[] = {
        {"empty", {}, "not a partial map"},
        {"a map", std::vector<std::uint8_t>(100, '1'), "not a partial map"},
        {"cut", cut, "cut short"},
        {"version", version, "version 9"},
        {"stray", stray, "stray bytes"},
        {"bad cell", badCell, "impossible cell"},
    };
    for (const Case& c : cases) {
        Accumulator into(true);
        mapbuild::PartialInfo info;
        std::string error;
        EXPECT_FALSE(mapbuild::ReadPartial("x.vylp", c.bytes, info, into, error)) << c.what;
        EXPECT_EQ(error.rfind("x.vylp: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(into.flights().empty()) << c.what;
    }
}

} // namespace
