// The world on the shipped data, one core: "Standard" laid out from a seed,
// and the same with every level's layout and collision grids built. Figures
// come as counters (milliseconds). Judged in every run, as load does not move
// them: a world's levels (at least 30), and its load's allocations (at most
// 2,500) and page faults (at most 16), and with every level built (at most
// 48,000 and 64).
#include "bench/BenchLevelWorld.h"
#include "bench/BenchSupport.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/ZoneTopology.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "game/definitions/GameData.h"
#include "game/world/AreaResource.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "graphics/shaders/ShaderSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr double kLevelFloor = 30;
constexpr double kLoadAllocationBudget = 2500;
constexpr double kLoadFaultBudget = 16;
constexpr double kBuildAllocationBudget = 48000;
constexpr double kBuildFaultBudget = 64;

// The shipped data with the World's systems, made once.
struct WorldData : BenchLevelWorld {
    WorldData() : BenchLevelWorld("gloam-bench-world") {}
};

WorldData& worldData()
{
    static WorldData instance;
    return instance;
}

void setMilliseconds(benchmark::State& state)
{
    state.counters["ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WorldLoad(benchmark::State& state)
{
    World& world = *worldData().world;
    uint32_t seed = 1;
    for (auto _ : state) {
        world.setWorldSeed(seed++);
        world.load();
        benchmark::DoNotOptimize(world.getLevelCount());
    }
    setMilliseconds(state);
}
BENCHMARK(BM_WorldLoad)->Repetitions(5)->ReportAggregatesOnly(true);

// Every level of the loaded world acquired, laid out and its collision grids
// filled (one cell query per block place).
void buildEveryLevel(World& world)
{
    int blocked = 0;
    for (int i = 0; i < world.getLevelCount(); ++i) {
        Level* level = world.getLevel(i);
        level->acquire(1);
        level->ensureLayout();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                blocked += level->isCellBlockedForMovement(x * 16 + 3, y * 16 + 3);
    }
    benchmark::DoNotOptimize(blocked);
}

void releaseEveryLevel(World& world)
{
    for (int i = 0; i < world.getLevelCount(); ++i) {
        world.getLevel(i)->release(1);
    }
}

// Every level acquired, laid out and its collision grids filled, then
// released.
void BM_WorldLoadAndBuild(benchmark::State& state)
{
    World& world = *worldData().world;
    uint32_t seed = 1;
    for (auto _ : state) {
        world.setWorldSeed(seed++);
        world.load();
        buildEveryLevel(world);
        state.PauseTiming();
        releaseEveryLevel(world);
        state.ResumeTiming();
    }
    setMilliseconds(state);
}
BENCHMARK(BM_WorldLoadAndBuild)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The same seeds in every run: a seed's world is the same on any machine.
    World& world = *worldData().world;
    uint32_t seed = 1;
    const WorkCounts load = countsPerCall(
        [&] {
            world.setWorldSeed(seed++);
            world.load();
        },
        4);
    judgeCountAtLeast("levels of the world of seed 5", world.getLevelCount(), kLevelFloor);
    seed = 1;
    WorkCounts built;
    for (int i = 0; i < 3; ++i) {
        world.setWorldSeed(seed++);
        world.load();
        const WorkCounts before = WorkCounts::now();
        buildEveryLevel(world);
        if (i > 0) {
            built += WorkCounts::now() - before;
        }
        releaseEveryLevel(world);
    }
    built = built / 2;
    judgeCount("allocations a world load", load.allocations, kLoadAllocationBudget);
    judgeCount("page faults a world load", load.faults, kLoadFaultBudget);
    judgeCount("allocations building every level", built.allocations, kBuildAllocationBudget);
    judgeCount("page faults building every level", built.faults, kBuildFaultBudget);
    return budgetExitCode(true);
}
