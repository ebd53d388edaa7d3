// The world save of a generated world on the shipped data: four computer
// covenants with their recruits, the town NPCs, three weather fronts and a
// player leading a covenant of his own. Saving runs on the main thread (the
// client's autosave): median saveCharacter under 1 ms. Loading the file back
// without building level layouts: median loadCharacter under 25 ms. Exits 1
// over budget. The save's file is synced to the disk before the rename on the
// file system's worker, which the step does not wait for: between two timed
// saves (minutes apart in play) the bench waits for it untimed. The buffer
// alone is timed apart. Judged in every run, as load does not move them: the
// world's bytes in the buffer (at most 18,000), a save's allocations into the
// buffer (at most 100) and page faults (at most 8), and a saveCharacter's
// allocations on the main thread (at most 150).
#include "bench/BenchProgram.h"
#include "bench/BenchSupport.h"
#include "engine/app/Application.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/Random.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/LaunchOptions.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/definitions/GameData.h"
#include "game/entities/Player.h"
#include "game/world/Game.h"
#include "game/world/Weather.h"
#include "game/world/World.h"
#include "server/Server.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kSaveBudgetMs = 1.0;
constexpr double kLoadBudgetMs = 25.0;
constexpr double kWorldBytesBudget = 18000;
constexpr double kBufferAllocationBudget = 100;
constexpr double kBufferFaultBudget = 8;
constexpr double kSaveAllocationBudget = 150;

struct SavedWorld : BenchProgram {
    SavedWorld() : BenchProgram("gloam-bench-world-save")
    {
        setUserVar("PlayerName", "Aldric");
        Random::setState(0, 4242u);
        Server::get().start(false, 1, 1, 0, 4);
        join();
        Game& game = Game::get();
        for (int i = 0; i < 3; ++i) {
            game.weather().startFront(ZonePosition(1 + i, 400.0f + 300.0f * static_cast<float>(i), 500.0f));
        }
        for (int i = 0; i < 100; ++i) {
            game.update(0.05f);
        }
    }

    void join()
    {
        Game& game = Game::get();
        auto covenant = std::make_unique<PlayerCovenant>();
        PlayerCovenant* own = covenant.get();
        game.addCovenant(std::move(covenant));
        auto* player = new Player();
        game.addEntity(player);
        player->setName("Aldric");
        player->buildForWorld();
        player->setPosition(GameData::get().getStartPosition());
        player->setCovenantIndex(own->index);
        own->player = player;
        World::get().addPlayerView(player->getEntityNumber(), 0);
        player->update(0.0f);
    }
};

SavedWorld& saved()
{
    static SavedWorld* world = new SavedWorld();
    return *world;
}

double g_saveMedian = 0.0;
double g_loadMedian = 0.0;
// Counts of one save after the first of a run (none when it did not run).
WorkCounts g_saveCounts;
WorkCounts g_bufferCounts;
double g_worldBytes = -1.0;

double median(std::vector<double>& ms)
{
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[ms.size() / 2];
}

void BM_SaveCharacter(benchmark::State& state)
{
    saved();
    Game& game = Game::get();
    std::vector<double> ms;
    WorkCounts counts;
    for (auto _ : state) {
        const WorkCounts before = WorkCounts::now();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = game.saveCharacter();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        if (ms.size() > 1) {
            counts += WorkCounts::now() - before;
        }
        FileSystem::get().finishWrites();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the save was refused");
            return;
        }
    }
    g_saveMedian = median(ms);
    g_saveCounts = counts / std::max<double>(1.0, static_cast<double>(ms.size()) - 1.0);
    state.counters["median_ms"] = g_saveMedian;
}

// The part of a save before the file: the world written into one buffer.
void BM_SaveWorldIntoBuffer(benchmark::State& state)
{
    saved();
    Game& game = Game::get();
    WorkCounts counts;
    int saves = 0;
    for (auto _ : state) {
        const WorkCounts before = WorkCounts::now();
        ByteBuffer out;
        benchmark::DoNotOptimize(game.saveWorld(out));
        benchmark::DoNotOptimize(out.size());
        if (saves++ > 0) {
            counts += WorkCounts::now() - before;
        }
        g_worldBytes = static_cast<double>(out.size());
    }
    g_bufferCounts = counts / std::max(1, saves - 1);
}

void BM_LoadCharacter(benchmark::State& state)
{
    saved();
    Game& game = Game::get();
    game.saveCharacter();
    std::vector<double> ms;
    for (auto _ : state) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = game.loadCharacter(error);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    g_loadMedian = median(ms);
    state.counters["median_ms"] = g_loadMedian;
}

BENCHMARK(BM_SaveCharacter)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SaveWorldIntoBuffer)->Unit(benchmark::kMillisecond)->Iterations(50);
// Runs last: a load replaces the joined player's world.
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("saveCharacter median %.3f ms (budget %.1f), loadCharacter median %.3f ms (budget %.1f)\n",
                g_saveMedian, kSaveBudgetMs, g_loadMedian, kLoadBudgetMs);
    if (g_worldBytes >= 0.0) {
        judgeCount("bytes of the world in the buffer", g_worldBytes, kWorldBytesBudget);
        judgeCount("allocations a save into the buffer", g_bufferCounts.allocations, kBufferAllocationBudget);
        judgeCount("page faults a save into the buffer", g_bufferCounts.faults, kBufferFaultBudget);
    }
    if (g_saveMedian > 0.0) {
        judgeCount("allocations a saveCharacter (main thread)", g_saveCounts.allocations,
                   kSaveAllocationBudget);
    }
    return budgetExitCode(g_saveMedian < kSaveBudgetMs && g_loadMedian < kLoadBudgetMs);
}
