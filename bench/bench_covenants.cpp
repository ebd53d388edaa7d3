// The covenant core on the shipped data: eight covenants, each with a life
// stone, four recruits and four guards. The covenant part of a server step
// (eight updates, upkeep spread over its interval) must stay under 20 us
// mean; their eight state sections under 10 us; the faction relation
// between two covenant members within 1.5 x its time between two monsters.
// Prints the means; exits 1 over budget. Judged in every run, as load does
// not move them: a step's allocations (none), and the eight sections' bytes
// (at most 3,300) and allocations (none).
#include "bench/BenchFightWorld.h"
#include "bench/BenchSupport.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/Random.h"
#include "engine/data/Database.h"
#include "game/covenants/CovenantLoaders.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/entities/Item.h"
#include "game/skills/SkillLoaders.h"
#include "game/world/FactionSystem.h"
#include "game/world/FightingServices.h"
#include "game/world/SpawnSystem.h"
#include "tests/support/FlatNavigation.h"
#include "tests/support/TestCovenant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCovenants = 8;
constexpr double kStepBudgetUs = 20.0;
constexpr double kSectionsBudgetUs = 10.0;
constexpr double kRelationRatioBudget = 1.5;
constexpr double kStepAllocationBudget = 0;
constexpr double kSectionBytesBudget = 3300;
constexpr double kSectionAllocationBudget = 0;
// Picked by i % 4, so covenants 0 and 4, 1 and 5, and so on share a definition.
const char* const kDefinitions[4] = {"Ironbound", "GildedScale", "Thornveil", "Emberwatch"};
// One guard entry for each of the four guard slots; slots 0 and 3 hold the same entry.
const char* const kGuards[4] = {"GuardGoblinWarrior", "GuardSkeletonWarrior", "GuardCultAdept",
                                "GuardGoblinWarrior"};

struct Houses : BenchFightWorld {
    Houses() : BenchFightWorld("gloam-bench-covenants")
    {
        const MonsterType* recruitType = GameData::get().findMonsterType("RecruitWarrior");
        const MonsterType* monsterType = GameData::get().findMonsterType("GoblinWarrior");
        for (int i = 0; i < kCovenants; ++i) {
            TestCovenant& covenant = addTestCovenant(*game, kDefinitions[i % 4]);
            covenants[static_cast<size_t>(i)] = &covenant;
            // Even covenants sit on row 20 and odd ones on row 60, twelve columns apart: i = 3
            // gives column 46, row 60. The four recruits stand four rows further on, in columns 10
            // + 12i to 10 + 12i + 3.
            covenant.housePosition = field.tileCentre(0, 10 + 12 * i, 20 + 40 * (i % 2));
            auto* stone = new Entity();
            stone->setPosition(covenant.housePosition);
            game->addEntity(stone);
            covenant.setLifestone(stone);
            for (int r = 0; r < 4; ++r) {
                auto* actor = new Actor();
                actor->initFromMonsterType(recruitType, 5);
                actor->setPosition(field.tileCentre(0, 10 + 12 * i + r, 24 + 40 * (i % 2)));
                game->addEntity(actor);
                covenant.addRecruit(actor);
            }
            // Recruit 0 is also the covenant's leader.
            covenant.leader = covenant.getRecruitActor(0);
            for (int g = 0; g < 4; ++g) {
                auto* item = dynamic_cast<Item*>(covenant.inventory->createItem());
                item->setItemEntry(Database::get().findEntry(kGuards[g]));
                // Each guard item is put in slot g of the house group before createGuard is called
                // with the same item and slot.
                covenant.inventory->getSlot(Covenant::kHouseGroup)->setItem(g, item);
                covenant.createGuard(item, g);
            }
            covenant.addCrystals(1000000);
            covenant.updateStats();
        }
        // Two monsters of one type at tiles (5, 5) and (6, 5), the baseline pair for the relation
        // timing.
        for (int m = 0; m < 2; ++m) {
            auto* monster = new Actor();
            monster->initFromMonsterType(monsterType, 5);
            monster->setPosition(field.tileCentre(0, 5 + m, 5));
            game->addEntity(monster);
            monsters[static_cast<size_t>(m)] = monster;
        }
        // The faction system is loaded after all covenants and entities exist.
        factions.loadSettings();
        factions.loadFactions();
    }
    FactionSystem factions;
    std::array<TestCovenant*, kCovenants> covenants{};
    std::array<Actor*, 2> monsters{};
};

Houses& houses()
{
    // Allocated on first use and never deleted, so the world is still there for main's counts
    // after benchmark::Shutdown.
    static Houses* world = new Houses();
    return *world;
}

// Filled by the benchmarks and read in main. A benchmark left out of the run leaves its value at
// 0.
double g_stepUs = 0.0;
double g_sectionsUs = 0.0;
double g_membersNs = 0.0;
double g_monstersNs = 0.0;

double meanOf(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    // An empty vector gives 0 rather than dividing by zero.
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

void BM_CovenantStep(benchmark::State& state)
{
    Houses& world = houses();
    const float dt = 0.05f;
    // Upkeep runs once per interval: once in this many steps.
    const int upkeepEvery = std::max(1, static_cast<int>(worldRules().upkeepInterval / dt));
    std::vector<double> us;
    int step = 0;
    for (auto _ : state) {
        // Each step is timed on its own clock, and the mean of these times is the value held
        // against kStepBudgetUs.
        const auto start = std::chrono::steady_clock::now();
        for (TestCovenant* c : world.covenants)
            c->update(dt);
        if (++step % upkeepEvery == 0) {
            for (TestCovenant* c : world.covenants)
                c->payUpkeep();
        }
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    g_stepUs = meanOf(us);
    state.counters["mean_us"] = g_stepUs;
}

void BM_EightStateSections(benchmark::State& state)
{
    Houses& world = houses();
    std::vector<double> us;
    ByteBuffer out;
    for (auto _ : state) {
        // Cleared before the clock starts, so each iteration times writing the eight sections into
        // the same reused buffer.
        out.clear();
        const auto start = std::chrono::steady_clock::now();
        for (TestCovenant* c : world.covenants)
            c->writeUpdate(out);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(out.size());
    }
    g_sectionsUs = meanOf(us);
    state.counters["mean_us"] = g_sectionsUs;
}

// Mean time of one getRelation between the two entities, over many calls.
double relationNs(const FactionSystem& factions, const Entity* a, const Entity* b)
{
    constexpr int kCalls = 20000;
    int sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        sink += factions.getRelation(i % 2 ? a : b, i % 2 ? b : a);
    benchmark::DoNotOptimize(sink);
    // The total time over the call count: 0.4 ms for 20,000 calls gives 20 ns.
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           kCalls;
}

void BM_RelationBetweenMembersAndBetweenMonsters(benchmark::State& state)
{
    Houses& world = houses();
    // Recruit 1 of covenant 0 and recruit 1 of covenant 1: members of two different covenants.
    const Entity* a = world.covenants[0]->getRecruitActor(1);
    const Entity* b = world.covenants[1]->getRecruitActor(1);
    std::vector<double> members, monsters;
    for (auto _ : state) {
        members.push_back(relationNs(world.factions, a, b));
        monsters.push_back(relationNs(world.factions, world.monsters[0], world.monsters[1]));
    }
    // The median of the runs: a busy machine stretches single runs.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        // With 31 runs the median is the sixteenth, v[15].
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    g_membersNs = median(members);
    g_monstersNs = median(monsters);
    state.counters["members_ns"] = g_membersNs;
    state.counters["monsters_ns"] = g_monstersNs;
}

// 2000 steps give 100 upkeep payments when upkeepEvery is 20.
BENCHMARK(BM_CovenantStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_EightStateSections)->Unit(benchmark::kMicrosecond)->Iterations(2000);
// 31 runs, each making 20,000 member calls and 20,000 monster calls.
BENCHMARK(BM_RelationBetweenMembersAndBetweenMonsters)->Unit(benchmark::kMillisecond)->Iterations(31);

} // namespace

int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A monster time of 0 gives a ratio of 0 instead of a division by zero.
    const double ratio = g_monstersNs > 0.0 ? g_membersNs / g_monstersNs : 0.0;
    std::printf("covenant step %.2f us (budget %.0f), eight sections %.2f us (budget %.0f), "
                "relation members %.1f ns / monsters %.1f ns = %.2fx (budget %.1fx)\n",
                g_stepUs, kStepBudgetUs, g_sectionsUs, kSectionsBudgetUs, g_membersNs, g_monstersNs, ratio,
                kRelationRatioBudget);
    Houses& world = houses();
    // Only update is counted here, not payUpkeep.
    const WorkCounts step = countsPerCall(
        [&] {
            for (TestCovenant* c : world.covenants)
                c->update(0.05f);
        },
        100);
    // Declared outside the lambda so that its size after the last of the 100 calls, a single set
    // of eight sections because of the clear, is the value judged as bytes.
    ByteBuffer out;
    const WorkCounts sections = countsPerCall(
        [&] {
            out.clear();
            for (TestCovenant* c : world.covenants)
                c->writeUpdate(out);
        },
        100);
    judgeCount("allocations a covenant step", step.allocations, kStepAllocationBudget);
    judgeCount("bytes of the eight sections", static_cast<double>(out.size()), kSectionBytesBudget);
    judgeCount("allocations of the eight sections", sections.allocations, kSectionAllocationBudget);
    // The exit code rests on the three timing comparisons; the counts above are judged separately
    // by judgeCount.
    return budgetExitCode(g_stepUs < kStepBudgetUs && g_sectionsUs < kSectionsBudgetUs &&
                          ratio <= kRelationRatioBudget);
}
