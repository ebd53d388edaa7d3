// Loading 1,000 small resources through the resource manager's loader thread,
// beside reading the same files directly. Judged in every run, as load does
// not move them: every file's bytes loaded through the loader, and a pass's
// allocations on the calling thread (at most 20).
#include "bench/BenchSupport.h"
#include "engine/core/DebugSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/TextResource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each pass asks for all 1,000 files, and the benchmarks report this count times the iterations as
// items processed.
constexpr int kFiles = 1000;
constexpr double kPassAllocationBudget = 20;

// The bytes of file i.
size_t fileSize(int i)
{
    // Sizes run from 200 to 299 bytes and repeat every 100 files, so file 150 holds 200 + 50 = 250
    // bytes.
    return static_cast<size_t>(200 + i % 100);
}

struct Fixture {
    std::filesystem::path dir;
    std::vector<std::string> names;

    Fixture()
    {
        // The process id in the name gives two runs at once separate directories.
        dir = std::filesystem::temp_directory_path() / ("gloam-bench-resources-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "res" + std::to_string(i) + ".txt";
            // The content is one letter repeated, 'a' + i % 26, so file 27 is all 'b'; only the
            // byte count is checked.
            std::ofstream(dir / name) << std::string(fileSize(i), static_cast<char>('a' + i % 26));
            names.push_back(name);
        }
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture()
{
    // A function-local static writes the files once, on first use, and shares them among both
    // benchmarks and main; its destructor removes them at exit.
    static Fixture f;
    return f;
}

size_t loadThroughLoader(ResourceSystem& resources)
{
    std::vector<ResourceHandle> handles;
    // Reserving up front keeps the handle vector's growth to one allocation on the calling thread,
    // which the pass budget counts.
    handles.reserve(kFiles);
    for (const auto& name : fixture().names) {
        handles.push_back(resources.load(name));
    }
    size_t bytes = 0;
    for (const auto& h : handles) {
        // A handle that yields no TextResource adds nothing, so a failed load shows up as fewer
        // bytes than main expects.
        if (auto* text = resources.getAs<TextResource>(h)) {
            bytes += text->getSize();
        }
    }
    return bytes; // the handles go: every entry unloads for the next pass
}

size_t readDirectly()
{
    size_t bytes = 0;
    // The buffer is reused across files; clear keeps its capacity.
    std::vector<uint8_t> buffer;
    for (const auto& name : fixture().names) {
        std::string path = (fixture().dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            continue;
        }
        uint8_t chunk[4096];
        size_t n;
        buffer.clear();
        // A file of at most 299 bytes fits in one 4096-byte chunk, so the second fread returns 0
        // and ends the loop.
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            buffer.insert(buffer.end(), chunk, chunk + n);
        }
        std::fclose(f);
        bytes += buffer.size();
    }
    return bytes;
}

void BM_LoaderThread(benchmark::State& state)
{
    ResourceSystem resources;
    resources.setBaseDirectory(fixture().dir.string());
    TextResource::registerType(resources);
    resources.startLoader();
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadThroughLoader(resources));
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoaderThread)->Unit(benchmark::kMillisecond);

void BM_DirectRead(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(readDirectly());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_DirectRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    DebugSystem debug;
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ResourceSystem resources;
    resources.setBaseDirectory(fixture().dir.string());
    TextResource::registerType(resources);
    resources.startLoader();
    // bestSeconds keeps the fastest run; the ratio printed is loader over direct, so 6 ms against
    // 2 ms prints 3.00, and 0 when direct is 0.
    double loader = bestSeconds([&] { loadThroughLoader(resources); }, benchCount(5, 1)) * 1000.0;
    double direct = bestSeconds([] { readDirectly(); }, benchCount(5, 1)) * 1000.0;
    std::printf("resources: %d files through the loader thread %.2f ms, read directly %.2f ms, ratio %.2f\n",
                kFiles, loader, direct, direct > 0 ? loader / direct : 0.0);
    // The expected total is 10 × (200 + … + 299) = 10 × 24,950 = 249,500 bytes.
    size_t files = 0;
    for (int i = 0; i < kFiles; ++i) {
        files += fileSize(i);
    }
    size_t loaded = 0;
    // loaded keeps the byte total of the last of the four passes.
    const WorkCounts pass = countsPerCall([&] { loaded = loadThroughLoader(resources); }, 4);
    judgeCountAtLeast("bytes loaded through the loader thread", static_cast<double>(loaded),
                      static_cast<double>(files));
    judgeCount("allocations a pass through the loader (this thread)", pass.allocations,
               kPassAllocationBudget);
    // No time budget applies here, so the timing result is always passed as true.
    return budgetExitCode(true);
}
