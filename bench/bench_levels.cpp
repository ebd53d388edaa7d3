// Levels on the shipped data, one core: a grown layout ("AreaDarkwood"), a
// whole level's collision grids, cell queries of a level and of the World
// over a built 3 x 3, and the ground cells of one screen built cold. Figures
// come as counters (milliseconds, millions of queries a second). Judged in
// every run, as load does not move them: a grown layout's allocations (at
// most 400) and page faults (at most 16), a level's collision grids'
// allocations (at most 1,200) and a screen's ground cells' (at most 4,000).
#include "bench/BenchLevelWorld.h"
#include "bench/BenchSupport.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/ZoneTopology.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "game/definitions/GameData.h"
#include "game/world/AreaDefinition.h"
#include "game/world/AreaResource.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "graphics/shaders/ShaderSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Ceilings that main hands to judgeCount against the counts countsPerCall reports over eight calls
// of each piece of work; they bound counts, not times.
constexpr double kLayoutAllocationBudget = 400;
constexpr double kLayoutFaultBudget = 16;
constexpr double kGridAllocationBudget = 1200;
constexpr double kGroundAllocationBudget = 4000;

// The shipped data with the levels' systems, made once.
struct LevelData : BenchLevelWorld {
    LevelData() : BenchLevelWorld("gloam-bench-levels")
    {
        // The order matters: definitions[0] (meadows) backs the 3 x 3, and definitions[1]
        // (darkwood) backs the grown layouts in BM_GrownLayout and main.
        for (const char* name : {"AreaMeadows", "AreaDarkwood"}) {
            auto def = std::make_unique<AreaDefinition>();
            def->load(database.findEntry(name), 0);
            definitions.push_back(std::move(def));
        }
        // A 3 x 3 of meadows, open to each other, built and held.
        static constexpr int kStep[8][2] = {{-1, 1}, {0, 1},  {1, 1},   {1, 0},
                                            {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
        for (int i = 0; i < 9; ++i) {
            auto level = std::make_unique<Level>();
            level->definition = definitions[0].get();
            // Seeds step by 7919 so no two levels share one, e.g. i = 2 gives 1000 + 15838 =
            // 16838.
            level->seed = 1000u + i * 7919u;
            level->borderKinds = {2, 2, 2, 2};
            world->addLevel(std::move(level));
        }
        // Neighbours are wired only after all nine levels are added, so every index in 0..8 names
        // a level the World already holds.
        for (int i = 0; i < 9; ++i) {
            Level* l = world->getLevel(i);
            for (int d = 0; d < 8; ++d) {
                const int x = i % 3 + kStep[d][0];
                const int y = i / 3 + kStep[d][1];
                // Level i sits at column i % 3, row i / 3; a step off the grid gives -1. For
                // example, the centre (i = 4) with step {-1, 1} reaches x 0, y 2, which is index
                // 6, while i = 0 with the same step reaches x -1, which is -1.
                l->neighbours[d] = x >= 0 && x < 3 && y >= 0 && y < 3 ? y * 3 + x : -1;
            }
            l->acquire(1);
            l->ensureLayout();
        }
    }
    // The World goes first because its levels hold raw pointers into definitions.
    ~LevelData()
    {
        world.reset();
        definitions.clear();
    }

    std::vector<std::unique_ptr<AreaDefinition>> definitions;
};

LevelData& levels()
{
    // Built on first call and then shared by every benchmark and by main, so the 3 x 3 is set up
    // once per process.
    static LevelData instance;
    return instance;
}

void BM_GrownLayout(benchmark::State& state)
{
    LevelData& d = levels();
    // A level of its own, outside the World. ensureLayout builds it once before timing, and each
    // iteration then rebuilds it with a fresh seed.
    Level level;
    level.definition = d.definitions[1].get();
    level.acquire(1);
    level.ensureLayout();
    uint32_t seed = 1;
    for (auto _ : state) {
        // The product wraps modulo 2^32: seed 1 gives 2654435761, and seed 2 gives 5308871522 -
        // 4294967296 = 1013904226.
        level.seed = seed++ * 2654435761u;
        // Emptied before each rebuild so one seed's counts do not carry into the next.
        level.getLayout()->useCounts.clear();
        level.buildLayout();
        benchmark::DoNotOptimize(level.getLayout()->places.data());
    }
    // As a rate, iterations x 1e-3 is divided by seconds, and the invert turns that into
    // milliseconds per iteration: 500 iterations in 1 s give 0.5 /s, inverted to 2 ms.
    state.counters["ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Five repetitions, with only their mean, median and spread reported.
BENCHMARK(BM_GrownLayout)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CollisionGrids(benchmark::State& state)
{
    Level* level = levels().world->getLevel(4);
    for (auto _ : state) {
        // Each pass clears the grids and then queries 64 cells at 3, 19, ..., 115 on each axis, so
        // every iteration times queries that follow a clear.
        level->clearGrids();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                benchmark::DoNotOptimize(level->isCellBlockedForMovement(x * 16 + 3, y * 16 + 3));
    }
    state.counters["ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionGrids);

void BM_LevelCellQueries(benchmark::State& state)
{
    Level* level = levels().world->getLevel(4);
    // Summed and passed to DoNotOptimize after the loop so the queries cannot be dropped.
    int n = 0;
    for (auto _ : state) {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                n += level->isCellBlockedForMovement(x, y);
    }
    benchmark::DoNotOptimize(n);
    // 128 x 128 = 16384 queries an iteration; multiplied by 1e-6 as a rate, this gives millions of
    // queries a second.
    state.counters["Mq/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128 * 128 * 1e-6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelCellQueries);

void BM_WorldQueries(benchmark::State& state)
{
    World& world = *levels().world;
    // Arg 0 times movement queries and Arg 1 times sight queries.
    const bool sight = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        for (int y = 0; y < 384; y += 3)
            for (int x = 0; x < 384; x += 3) {
                // x runs 0, 3, ..., 381, which is 128 samples an axis and matches the 16384 in the
                // counter. The coordinate spans from -4080 (x = 0) through 48 (x = 129) to 8112 (x
                // = 381).
                ZonePosition p(4, (x - 128) * 32.0f + 16.0f, (y - 128) * 32.0f + 16.0f);
                n += sight ? world.isBlockedForSight(p) : world.isBlockedForMovement(p);
            }
    }
    benchmark::DoNotOptimize(n);
    state.counters["Mq/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128 * 128 * 1e-6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldQueries)->Arg(0)->Arg(1);

void BM_ScreenGroundCells(benchmark::State& state)
{
    Level* level = levels().world->getLevel(4);
    for (auto _ : state) {
        level->clearGroundCells();
        // Rows 50..64 by columns 50..69 make 15 x 20 = 300 cells, each fetched again after
        // clearGroundCells.
        for (int y = 50; y < 65; ++y)
            for (int x = 50; x < 70; ++x)
                benchmark::DoNotOptimize(&level->getGroundCell(x, y));
    }
    state.counters["ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScreenGroundCells);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Built here if the benchmark filter ran none of the benchmarks above.
    LevelData& d = levels();
    // The same setup and work as BM_GrownLayout, now counted instead of timed.
    Level grown;
    grown.definition = d.definitions[1].get();
    grown.acquire(1);
    grown.ensureLayout();
    uint32_t seed = 1;
    const WorkCounts layout = countsPerCall(
        [&] {
            grown.seed = seed++ * 2654435761u;
            grown.getLayout()->useCounts.clear();
            grown.buildLayout();
        },
        8);
    Level* level = d.world->getLevel(4);
    const WorkCounts grids = countsPerCall(
        [&] {
            level->clearGrids();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    benchmark::DoNotOptimize(level->isCellBlockedForMovement(x * 16 + 3, y * 16 + 3));
        },
        8);
    const WorkCounts ground = countsPerCall(
        [&] {
            level->clearGroundCells();
            for (int y = 50; y < 65; ++y)
                for (int x = 50; x < 70; ++x)
                    benchmark::DoNotOptimize(&level->getGroundCell(x, y));
        },
        8);
    judgeCount("allocations a grown layout", layout.allocations, kLayoutAllocationBudget);
    judgeCount("page faults a grown layout", layout.faults, kLayoutFaultBudget);
    judgeCount("allocations a level's collision grids", grids.allocations, kGridAllocationBudget);
    judgeCount("allocations a screen's ground cells", ground.allocations, kGroundAllocationBudget);
    // Passes true because no time is judged in this file.
    return budgetExitCode(true);
}
