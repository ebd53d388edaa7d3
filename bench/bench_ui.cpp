// One interface frame (update and draw) of the shipped in-game menus and a
// menu of 300 widgets, with the pointer over a widget; the budget is 0.25 ms.
// Judged in every run, as load does not move them: after the first frame,
// rebuilding the active menus allocates nothing (in 100), and a frame
// allocates nothing and makes at most 400 draw calls.
#include "bench/BenchSupport.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeys.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "engine/files/FileSystem.h"
#include "engine/input/Input.h"
#include "tests/support/FakeClientView.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/menus/UIMenu.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Both allocation budgets are zero: any allocation fails the judgement.
constexpr double kRebuildAllocationBudget = 0;
constexpr double kFrameAllocationBudget = 0;
constexpr double kFrameDrawCallBudget = 400;

// Draws nothing; measures text by its length.
class NullDrawing : public UIDrawing {
public:
    // Images report a fixed 64 × 32 size, and every draw call only adds to calls.
    ResourceHandle acquireImage(const std::string&, int) override { return {}; }
    ResourceHandle loadFont(const std::string&) override { return {}; }
    Vec2 imageSize(const ResourceHandle&) override { return {64.0f, 32.0f}; }
    void drawImage(const ResourceHandle&, float, float, float, float, float, const float*, bool,
                   bool) override
    {
        ++calls;
    }
    void drawText(const ResourceHandle&, const std::string&, int, int, const float*, bool, float) override
    {
        ++calls;
    }
    Vec2 layoutText(const ResourceHandle&, const std::string& text) override
    {
        // Text is 6 wide per character and 10 high, so "w12" measures 18 × 10.
        return {6.0f * static_cast<float>(text.size()), 10.0f};
    }
    const ResourceHandle* standardImage(int) override { return nullptr; }
    void drawLine(float, float, float, float, float, const float*, uint16_t) override { ++calls; }
    int textEventCount() override { return 0; }
    void drawRadialWipe(const ResourceHandle&, float, float, float, float, float, const float*,
                        float) override
    {
        ++calls;
    }
    void drawModel(const ResourceHandle&, int, float, float, float, float) override { ++calls; }
    void beginModelView(float, float, float, float, const ZonePosition3&, const ZonePosition&, float,
                        bool) override
    {
    }
    void endModelView() override {}
    long calls = 0;
};

// Members are built before the body runs. The body then links the view and drawing, and marks the
// game as running and in game before loading and showing the menus.
struct Interface {
    Interface() : files(GLOAM_DATA_DIR, (std::filesystem::temp_directory_path() / "gloam_bench_ui").string())
    {
        ui.setClientView(&view);
        ui.setDrawing(&drawing);
        view.gameRunning = true;
        view.inGame = true;
        ui.loadMenus(false);
        ui.showGameMenus();
        std::string text = "name Many\nvisible 1\n";
        // 300 widgets, each 30 × 12, in 20 columns 32 apart and rows 16 apart: widget 21 sits at
        // (32, 16).
        for (int i = 0; i < 300; ++i) {
            text += formatString("Widget {\n position %d %d\n size 30 12\n canClick 1\n text \"w%d\"\n"
                                 " showCondition AlwaysTrue\n}\n",
                                 (i % 20) * 32, (i / 20) * 16, i);
        }
        UIMenu* many = ui.addMenu(std::make_unique<UIMenu>());
        TextReader reader(text, "many.mnu");
        many->parse(reader);
        // (40, 20) falls inside widget w21's box, which spans 32–62 by 16–28.
        input.setMousePosition(40, 20);
    }
    DebugSystem debug;
    CommandSystem commands;
    UserVarSystem vars;
    VirtualKeys keys;
    Input input;
    FileSystem files;
    FakeClientView view;
    NullDrawing drawing;
    UISystem ui;
};

void BM_InterfaceFrame(benchmark::State& state)
{
    Interface face;
    // One untimed frame runs first, so the timed frames start from a settled interface.
    face.ui.update(0.016f);
    face.ui.draw();
    for (auto _ : state) {
        face.ui.update(0.016f);
        face.ui.draw();
    }
    benchmark::DoNotOptimize(face.drawing.calls);
    // If the pointer is over no widget, the run is skipped with an error instead of timing a frame
    // without hover.
    if (!face.ui.getHoveredWidget()) {
        state.SkipWithError("the pointer is over no widget");
    }
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A fresh interface for the count judgements, given one frame before counting starts.
    Interface face;
    face.ui.update(0.016f);
    face.ui.draw();
    const WorkCounts before = WorkCounts::now();
    // 100 calls of isMouseOverMenu, which the judgement below names as rebuilds of the active
    // menus.
    for (int i = 0; i < 100; ++i) {
        benchmark::DoNotOptimize(face.ui.isMouseOverMenu());
    }
    judgeCount("allocations in 100 rebuilds of the active menus", (WorkCounts::now() - before).allocations,
               kRebuildAllocationBudget);
    // Draw calls are measured as the change in calls across the counted frames.
    const long callsBefore = face.drawing.calls;
    const int frames = 50;
    const WorkCounts frame = countsPerCall(
        [&] {
            face.ui.update(0.016f);
            face.ui.draw();
        },
        frames);
    judgeCount("allocations an interface frame", frame.allocations, kFrameAllocationBudget);
    judgeCount("draw calls an interface frame",
               static_cast<double>(face.drawing.calls - callsBefore) / (frames + 1), kFrameDrawCallBudget);
    return budgetExitCode(true);
}
