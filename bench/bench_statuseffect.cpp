// Loading one shipped damage-over-time effect through setEntry, as the combat
// code does for every hit that leaves one; must stay within 50 µs a load.
// Judged in every run, as load does not move it: a load's allocations (at
// most 8).
#include "bench/BenchSupport.h"
#include "engine/core/DebugSystem.h"
#include "engine/data/Database.h"
#include "game/skills/StatusEffectBase.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// 50 µs per load.
constexpr double kBudgetSeconds = 50e-6;
constexpr double kLoadAllocationBudget = 8;
// Written by BudgetReporter as real time divided by iterations.
double g_secondsPerLoad = 0.0;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The level cycles 1 to 20: after 20, 20 % 20 + 1 = 1.
void loadDamageOverTime(benchmark::State& state)
{
    const DatabaseEntry* fire = Database::get().findEntry("StatusEffectBasicFire");
    // With no such entry, the benchmark is skipped with an error instead of timing nothing.
    if (!fire) {
        state.SkipWithError("StatusEffectBasicFire not found");
        return;
    }
    int level = 1;
    for (auto _ : state) {
        // A fresh effect every iteration, so construction and destruction are timed along with
        // setEntry.
        StatusEffectBase effect;
        effect.setEntry(fire, level, nullptr);
        benchmark::DoNotOptimize(effect.healthChange);
        level = level % 20 + 1;
    }
}
BENCHMARK(loadDamageOverTime);

// Takes seconds per load from each iteration run with at least one iteration, so the last such run
// wins. It then prints the usual console output.
class BudgetReporter : public BenchConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                g_secondsPerLoad = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The effects database is loaded and its bases resolved before any benchmark looks up an
    // entry.
    DebugSystem debug;
    Database database;
    database.addSubDatabase("Effect", "effects.dbl",
                            readFile(GLOAM_TESTDATA_DIR "/../data/Database/effects.dbl"));
    database.resolveBases();
    initBenchmarks(argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("effect load: %.2f us (budget %.0f us): %s\n", g_secondsPerLoad * 1e6, kBudgetSeconds * 1e6,
                g_secondsPerLoad <= kBudgetSeconds ? "within budget" : "OVER BUDGET");
    if (const DatabaseEntry* fire = Database::get().findEntry("StatusEffectBasicFire")) {
        int level = 1;
        // Per-call allocations over 20 loads, with the level cycling as in the benchmark.
        const WorkCounts counts = countsPerCall(
            [&] {
                StatusEffectBase effect;
                effect.setEntry(fire, level, nullptr);
                benchmark::DoNotOptimize(effect.healthChange);
                level = level % 20 + 1;
            },
            20);
        judgeCount("allocations an effect load", counts.allocations, kLoadAllocationBudget);
    }
    // Unlike the other files, an over-budget time also fails the exit code here.
    return budgetExitCode(g_secondsPerLoad <= kBudgetSeconds);
}
