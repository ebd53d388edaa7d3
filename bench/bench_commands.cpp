// Console lines executed per second for a registered no-op command with three
// typed arguments, beside splitting the same lines alone. Judged in every
// run, as load does not move it: a line's allocations, executed (at most 8).
#include "bench/BenchSupport.h"
#include "engine/console/CommandLine.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

constexpr double kExecuteAllocationBudget = 8;

// Builds 256 lines, each with an integer, a float with two decimals and a quoted name: i = 3 gives
// noOpCommand 21 1.50 "item 3".
std::vector<std::string> makeLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 256; ++i) {
        lines.push_back(formatString("noOpCommand %d %.2f \"item %d\"", i * 7, i * 0.5, i));
    }
    return lines;
}

// Built on the first call and kept in a function-local static, so every benchmark and the timing
// in main share the same 256 lines.
const std::vector<std::string>& lines()
{
    static const std::vector<std::string> l = makeLines();
    return l;
}

void BM_ExecuteLine(benchmark::State& state)
{
    // A fresh system per run, whose handler only counts calls so the loop can check that each
    // executed line reached it.
    CommandSystem commands;
    long calls = 0;
    commands.registerCommand([&calls](const CommandArgs&) { ++calls; }, "noOpCommand", "Does nothing",
                             "count scale name", "ifs", false, 0);
    size_t i = 0;
    for (auto _ : state) {
        // The & 255 walks the 256 lines in turn; the 2^64 wrap of i also lands on a multiple of
        // 256, so the cycle stays unbroken.
        bool ok = commands.execute(lines()[i++ & 255], nullptr, false, false);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    // A line that failed to parse or dispatch leaves calls short of the iteration count and marks
    // the run as an error.
    if (calls != static_cast<long>(state.iterations())) {
        state.SkipWithError("not every line ran");
    }
}
BENCHMARK(BM_ExecuteLine);

void BM_SplitLine(benchmark::State& state)
{
    std::vector<std::string> words;
    size_t i = 0;
    for (auto _ : state) {
        // The words vector is reused across lines, so only the split itself is timed.
        size_t n = splitCommandLine(lines()[i++ & 255], words);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitLine);

// Lines per second over a fixed number of lines, for the printed ratio.
template <class F> double linesPerSecond(F&& run)
{
    const int count = benchCount(200000, 5000);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        run(lines()[static_cast<size_t>(i) & 255]);
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The lines divided by the wall seconds they took: 200,000 lines in 0.5 s gives 400,000
    // lines/s.
    return count / took.count();
}
} // namespace

int main(int argc, char** argv)
{
    DebugSystem debug;
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The benchmark's system was local to BM_ExecuteLine, so the same command is registered again
    // here, with a handler that counts nothing.
    CommandSystem commands;
    commands.registerCommand([](const CommandArgs&) {}, "noOpCommand", "Does nothing", "count scale name",
                             "ifs", false, 0);
    std::vector<std::string> words;
    double executed =
        linesPerSecond([&](const std::string& l) { commands.execute(l, nullptr, false, false); });
    double split = linesPerSecond([&](const std::string& l) {
        splitCommandLine(l, words);
        benchmark::DoNotOptimize(words.data());
    });
    // The ratio shows how much registration lookup and typed argument handling cost beyond
    // splitting: 400,000 against 2,000,000 lines/s prints 0.200.
    std::printf("console lines executed: %.0f lines/s; split only: %.0f lines/s; execute/split ratio %.3f\n",
                executed, split, executed / split);
    benchmark::Shutdown();
    size_t line = 0;
    // Counted over 256 calls, so each of the 256 lines is executed exactly once.
    const WorkCounts execute =
        countsPerCall([&] { commands.execute(lines()[line++ & 255], nullptr, false, false); }, 256);
    judgeCount("allocations a line executed", execute.allocations, kExecuteAllocationBudget);
    // No time budget is judged in this file, so the timing part of the exit code is passed as met.
    return budgetExitCode(true);
}
