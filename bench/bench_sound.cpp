// The sound system's frame on OpenAL Soft's loopback device: 16, 64 and 254
// busy channels of shipped sounds at spread positions, two of them Ogg
// streams (the theme and a level loop). One 60 Hz frame is the update plus
// mixing 735 stereo samples on the calling thread. Also one theme refill.
// Judged in every run, as load does not move them: the sources playing at
// each size (every channel's), and a frame's allocations (at most 0.5) and
// page faults (at most 1) at 254 channels.
#include "bench/BenchSupport.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/OggStreamDecoder.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResourceTypes.h"
#include "sound/SoundSystem.h"
#include "tests/support/FakeSoundClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// An average over frames, so it allows at most one allocation every two frames.
constexpr double kFrameAllocationBudget = 0.5;
constexpr double kFrameFaultBudget = 1;

// Each size's counts from its last run (none when it did not run).
struct FrameCounts {
    // The channel count passed as the benchmark argument.
    int channels = 0;
    // The driver's count of playing sources after the last frame.
    double playing = 0.0;
    // Averaged over every frame except the first.
    WorkCounts perFrame;
};
// One entry for each channel count that ran more than one frame.
std::vector<FrameCounts> g_frames;

// Members are built in declaration order, so the temporary user directory path exists before the
// file system. The destructor stops the loader, shuts the sound system down, then removes that
// directory.
struct SoundBench {
    std::filesystem::path user = benchTempDir("gloam_bench_sound");
    std::unique_ptr<FileSystem> files;
    UserVarSystem vars;
    Clock clock;
    Random random;
    ResourceSystem resources;
    OpenALDriver driver;
    SoundSystem sound;
    FakeSoundClient client;

    SoundBench()
    {
        // Set before the driver is used, so OpenAL Soft picks its null backend and opens no audio
        // device.
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::filesystem::create_directories(user);
        files = std::make_unique<FileSystem>(GLOAM_DATA_DIR, user.string());
        files->mountGeneratedDirectory(GLOAM_GENERATED_DATA_DIR);
        resources.readThroughFileSystem(files.get());
        registerSoundResourceTypes(resources);
        registerMusicResourceType(resources);
        resources.startLoader();
        // 44,100 Hz, so one 60 Hz frame is 44100 / 60 = 735 samples.
        driver.useLoopback(44100);
        sound.setClientQueries(&client);
        // The listener sits at (2000, 2000), and the sounds below are placed around that point.
        client.listener = ZonePosition3(0, 2000.0f, 2000.0f, 0.0f);
        sound.init(&driver);
    }
    ~SoundBench()
    {
        resources.stopLoader();
        sound.shutdown();
        std::filesystem::remove_all(user);
    }
};

void BM_SoundFrame(benchmark::State& state)
{
    SoundBench bench;
    const int channels = static_cast<int>(state.range(0));
    const char* names[] = {"Sounds/Combat/swing1.wav",   "Sounds/Combat/swing2.wav",
                           "Sounds/Monsters/growl1.wav", "Sounds/Levels/bell.wav",
                           "Sounds/Levels/bird.wav",     "Sounds/step.wav",
                           "Sounds/Magic/powerburn.wav"};
    std::vector<ResourceHandle> handles;
    // Each sound is loaded and fetched before any playback begins.
    for (const char* name : names) {
        handles.push_back(bench.resources.load(name));
        bench.resources.get(handles.back());
    }
    ResourceHandle theme = bench.resources.load("Sounds/Music/theme.ogg");
    ResourceHandle loop = bench.resources.load("Sounds/Levels/townLoop.ogg");
    bench.resources.get(theme);
    bench.resources.get(loop);
    // The theme plays as music. With the channels - 1 looping sounds below, the playing sources
    // should equal the argument.
    bench.sound.playMusic(theme, 0.0f);
    // Looping sounds owned by entities that stay, so every channel stays busy.
    for (int i = 0; i < channels - 1; ++i) {
        // A grid of 16 per row, 40 apart, shifted by -300: i = 17 lands at (1740, 1740).
        ZonePosition3 at(0, 2000.0f + 40.0f * (i % 16) - 300.0f, 2000.0f + 40.0f * (i / 16) - 300.0f, 0.0f);
        // Registers the owning entity at that position, so the client keeps reporting it.
        bench.client.entities[i] = at;
        // Channel 0 plays the level loop stream. The rest cycle the seven sounds, so i = 8 gives 8
        // % 7 = 1, swing2.
        const ResourceHandle& h = i == 0 ? loop : handles[static_cast<size_t>(i) % handles.size()];
        bench.sound.playSound(bench.sound.findFreeChannel(), at, h, i, 0, true, 0.0f, 0.0f);
    }
    // 735 stereo frames need 1470 interleaved samples.
    std::vector<int16_t> mix(735 * 2);
    std::vector<double> times;
    WorkCounts counts;
    for (auto _ : state) {
        const WorkCounts before = WorkCounts::now();
        auto start = std::chrono::steady_clock::now();
        bench.clock.update();
        bench.sound.update();
        // Mixing runs on this thread, so it falls inside the timed frame.
        bench.driver.renderSamples(mix.data(), 735);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // The first frame starts the sources.
        if (times.size() > 1) {
            counts += WorkCounts::now() - before;
        }
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    state.counters["mean_ms"] = times.empty() ? 0.0 : sum / times.size();
    // With 600 frames this picks sorted index 594.
    state.counters["p99_ms"] = times.empty() ? 0.0 : times[times.size() * 99 / 100];
    state.counters["playing"] = bench.driver.getPlayingSourceCount();
    if (times.size() > 1) {
        g_frames.push_back({channels, static_cast<double>(bench.driver.getPlayingSourceCount()),
                            counts / static_cast<double>(times.size() - 1)});
    }
}
// A fixed 600 frames, which is ten seconds of 60 Hz frames.
BENCHMARK(BM_SoundFrame)->Arg(16)->Arg(64)->Arg(254)->Unit(benchmark::kMillisecond)->Iterations(600);

// Each iteration decodes up to 44,100 bytes of the theme. A short fill means the stream has ended,
// so it is rewound for the next pass.
void BM_ThemeRefill(benchmark::State& state)
{
    SoundBench bench;
    ResourceHandle theme = bench.resources.load("Sounds/Music/theme.ogg");
    Resource* r = bench.resources.get(theme);
    VorbisFileLibrary vorbis;
    // The Vorbis library is opened before the decoder uses it.
    vorbis.open();
    OggStreamDecoder decoder;
    decoder.open(vorbis, r->getImage(), r->getImageSize());
    std::vector<uint8_t> buffer(44100);
    for (auto _ : state) {
        if (decoder.fill(buffer.data(), 44100) < 44100) {
            decoder.rewind();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_ThemeRefill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Every size must keep all of its channels playing. Allocations and faults are judged only at
    // 254 channels and just printed for the smaller sizes.
    for (const FrameCounts& frame : g_frames) {
        const std::string at = std::to_string(frame.channels) + " channels";
        judgeCountAtLeast("sources playing, " + at, frame.playing, frame.channels);
        if (frame.channels == 254) {
            judgeCount("allocations a frame, " + at, frame.perFrame.allocations, kFrameAllocationBudget);
            judgeCount("page faults a frame, " + at, frame.perFrame.faults, kFrameFaultBudget);
        } else {
            std::printf("%s: %.2f allocations and %.2f page faults a frame\n", at.c_str(),
                        frame.perFrame.allocations, frame.perFrame.faults);
        }
    }
    return budgetExitCode(true);
}
