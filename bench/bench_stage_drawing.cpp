// A frame of 4,000 queued surfaces through the stage drawing with the
// recording back end: 3,000 tile quads over 16 one- and two-stage shaders,
// 1,000 particle quads over 4 additive shaders with a wave alpha. Budget:
// 2 ms per frame on one core (printed as the counter ms_per_frame). Judged in
// every run, as load does not move them: a frame's batches (20, one a shader)
// and allocations (at most 2).
#include "bench/BenchSupport.h"
#include "graphics/RenderSurface.h"
#include "graphics/StageDrawer.h"
#include "graphics/shaders/Shader.h"
#include "tests/support/RecordingStageBackend.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// One batch per shader: 16 tile shaders plus 4 particle shaders.
constexpr double kBatchBudget = 20;
constexpr double kFrameAllocationBudget = 2;

// A frame's batches and allocations in the last run, after its first frame.
double g_batchesPerFrame = -1.0;
// Only read once g_batchesPerFrame has been set from a run.
double g_allocationsPerFrame = 0.0;

// Adds a 32 × 32 quad at (x, y) to a batch as four vertices and two triangles. Normals are added
// only when asked for, and vertex colours only for coloured (particle) quads.
class QuadSurface : public RenderSurface {
public:
    float x = 0, y = 0;
    bool coloured = false;
    void draw(StageBatch& b, bool withNormals) override
    {
        // The batch's vertex count before this quad, so the indices address exactly these four
        // vertices.
        uint32_t base = b.baseVertex();
        const float corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
        for (int i = 0; i < 4; ++i) {
            b.positions.insert(b.positions.end(), {x + corners[i][0], y + corners[i][1], 0.0f});
            b.texCoords.insert(b.texCoords.end(), {corners[i][0] / 32, corners[i][1] / 32});
            if (withNormals) {
                b.normals.insert(b.normals.end(), {0.0f, 0.0f, 1.0f});
            }
            if (coloured) {
                b.codeColours.insert(b.codeColours.end(), {255, 200, 100, 180});
            }
        }
        // Triangles 0-2-1 and 0-3-2. With base 8 the indices are 8, 10, 9, 8, 11, 10.
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) {
            b.indices.push_back(base + i);
        }
    }
};

void BM_StageDrawingFrame(benchmark::State& state)
{
    std::vector<std::unique_ptr<Shader>> shaders;
    // Shaders 0–15 are tiles: odd indices get two stages, even ones get one. Shaders 16–19 are
    // additive particles.
    for (int i = 0; i < 20; ++i) {
        auto s = std::make_unique<Shader>();
        s->index = i;
        if (i < 16) {
            s->stages.resize(i % 2 ? 2 : 1);
            s->stages[0].colorGen = ColorGen::Vertex;
            s->stages[0].vertexColorMode = 0;
            if (s->stages.size() == 2) {
                ShaderStage& over = s->stages[1];
                over.blendEnabled = true;
                // The second stage blends ONE, ONE with a constant colour and a U scroll of 2.
                over.sourceBlend = over.destBlend = GL_ONE;
                over.colorGen = ColorGen::Constant;
                UVModifier scroll;
                scroll.type = UVMod::Scroll;
                scroll.scrollU = 2;
                over.uvModifiers.push_back(scroll);
            }
        } else {
            s->sort = SortType::Additive;
            s->stages.resize(1);
            ShaderStage& st = s->stages[0];
            st.blendEnabled = true;
            st.sourceBlend = st.destBlend = GL_ONE;
            st.colorGen = ColorGen::CodeGenerated;
            st.alphaGen = AlphaGen::Wave;
            st.alphaWave = {0.75f, 0.25f, 40.0f, 0.0f};
            st.vertexColorMode = 1;
        }
        shaders.push_back(std::move(s));
    }
    std::vector<QuadSurface> surfaces(4000);
    for (int i = 0; i < 4000; ++i) {
        QuadSurface& q = surfaces[static_cast<size_t>(i)];
        bool tile = i < 3000;
        // Tiles cycle shaders i % 16; particles take 16 + i % 4, so i = 3005 uses shader 17.
        q.shader = shaders[static_cast<size_t>(tile ? i % 16 : 16 + i % 4)].get();
        // Sort type is shifted to bit 29 up, 1023 fills bits 10–19, and the shader index sits
        // below. Surfaces sharing a shader therefore share a key.
        q.sortKey = (static_cast<uint32_t>(q.shader->sort) << 29) | (1023u << 10) |
                    static_cast<uint32_t>(q.shader->index);
        // 64 quads per row, 32 apart, giving 63 rows for 4,000 quads.
        q.x = static_cast<float>(i % 64) * 32;
        q.y = static_cast<float>(i / 64) * 32;
        q.coloured = !tile;
    }
    RecordingStageBackend backend;
    backend.keep = false;
    StageDrawer drawer(&backend);
    // A fixed wave time, so every frame computes the same wave alpha.
    drawer.setWaveClock([] { return 12.5f; });
    std::vector<RenderSurface*> queue;
    double totalMs = 0;
    int frames = 0;
    WorkCounts afterFirst;
    size_t firstBatches = 0;
    for (auto _ : state) {
        // clear keeps the vector's capacity, so refilling it after the first frame does not
        // reallocate.
        queue.clear();
        for (QuadSurface& q : surfaces) {
            queue.push_back(&q);
        }
        auto start = std::chrono::steady_clock::now();
        drawer.drawQueuedSurfaces(queue);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Snapshots are taken after the first frame, so that frame's allocations and batches stay
        // out of the judged averages.
        if (++frames == 1) {
            afterFirst = WorkCounts::now();
            firstBatches = backend.batchCount;
        }
    }
    // Averages over the frames after the first: 999 of the 1,000 iterations.
    if (frames > 1) {
        g_batchesPerFrame = static_cast<double>(backend.batchCount - firstBatches) / (frames - 1);
        g_allocationsPerFrame = (WorkCounts::now() - afterFirst).allocations / (frames - 1);
    }
    state.counters["ms_per_frame"] = frames ? totalMs / frames : 0.0;
    // Unlike the judged figure, this counter includes the first frame.
    state.counters["batches_per_frame"] = frames ? static_cast<double>(backend.batchCount) / frames : 0.0;
}
BENCHMARK(BM_StageDrawingFrame)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_batchesPerFrame >= 0.0) {
        judgeCount("batches a frame", g_batchesPerFrame, kBatchBudget);
        judgeCount("allocations a frame", g_allocationsPerFrame, kFrameAllocationBudget);
    }
    return budgetExitCode(true);
}
