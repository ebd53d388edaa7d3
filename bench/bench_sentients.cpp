// Living characters in the world step: Game::update (0.05) with 1,000
// sentients of the shipped classes, each carrying the basic regeneration and
// a timed buff renewed when it runs out (p99 and mean of 1,000 steps; 2.5 ms
// is 5 % of a step), and updateStats of a sentient with 18 equipped items and
// five effects. Judged in every run, as load does not move them: the
// sentients stepped (all 1,000) with their two effects each at the end, a
// step's allocations (at most 200) and page faults (at most 8), and an
// updateStats' allocations (at most 40).
#include "bench/BenchSupport.h"
#include "bench/BenchWorld.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/ItemBase.h"
#include "game/entities/Sentient.h"
#include "game/skills/SkillLoaders.h"
#include "game/skills/StatusEffect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Sentients created. Any that addEntity rejects are dropped, so the floor just below checks how
// many were actually stepped.
constexpr int kSentients = 1000;
constexpr int kSteps = 1000;
// Equal to kSentients, so a single sentient rejected by addEntity fails this judgement.
constexpr double kSentientFloor = 1000;
// Two effects for each of the 1,000 sentients: the basic regeneration plus the renewed buff.
constexpr double kEffectFloor = 2000;
constexpr double kStepAllocationBudget = 200;
constexpr double kStepFaultBudget = 8;
constexpr double kUpdateStatsAllocationBudget = 40;

// The counts of the last runs (none when they did not run).
double g_sentients = -1.0;
// Only read when g_sentients is no longer -1, so its starting value never reaches a judgement.
double g_effects = 0.0;
// Per-step averages: the counts over the whole run of kSteps steps, divided by kSteps.
WorkCounts g_stepCounts;
// Stays -1 when the benchmark was filtered out; main then skips its judgement.
double g_updateStatsAllocations = -1.0;

// The resource base directory and the skill loaders are both set before start(true) runs.
struct World : BenchWorld {
    World() : BenchWorld("gloam-bench-sentients")
    {
        resources.setBaseDirectory(GLOAM_DATA_DIR);
        registerSkillLoaders();
        start(true);
    }
};

// Class cycles with i % 4. The five base stats come from the class's start attributes, or 10 when
// there is no class. Positions form a grid of 40 columns 90 apart, so i = 41 sits at (90, 90).
// Returns nullptr and deletes the sentient when addEntity returns a negative value. The
// regeneration effect is added only after the game has accepted the sentient.
Sentient* makeSentient(World& world, int i)
{
    auto* s = new Sentient();
    s->setCharacterClass(i % 4);
    const CharacterClass* c = s->getCharacterClass();
    // The five stats from BaseStrength onward occupy consecutive indices.
    for (int a = 0; a < 5; ++a)
        s->setStat(toIndex(CharacterStat::BaseStrength) + a,
                   c ? c->startAttributes[static_cast<size_t>(a)] : 10);
    s->updateStats(true);
    s->setPosition(ZonePosition(0, static_cast<float>(i % 40) * 90.0f, static_cast<float>(i / 40) * 90.0f));
    // On failure the sentient is deleted here. On success this file never deletes it.
    if (world.game->addEntity(s) < 0) {
        delete s;
        return nullptr;
    }
    s->addStatusEffectByName("StatusEffectBasicRegen", s, 1);
    return s;
}

// With Iterations(1), the state loop body runs once and performs all kSteps steps.
void BM_SentientStep(benchmark::State& state)
{
    World world;
    std::vector<Sentient*> sentients;
    for (int i = 0; i < kSentients; ++i)
        if (Sentient* s = makeSentient(world, i))
            sentients.push_back(s);
    std::vector<double> ms;
    for (auto _ : state) {
        const WorkCounts before = WorkCounts::now();
        ms.clear();
        for (int step = 0; step < kSteps; ++step) {
            // Before each step, a sentient holding fewer than two effects gets the buff again.
            // This renews the buff once it has run out and the regeneration is the only effect
            // left.
            for (Sentient* s : sentients)
                if (s->getStatusEffects().size() < 2)
                    s->addStatusEffectByName("StatusEffectBattleCry", s, 1);
            // Only the update is timed. The renewals above fall outside the clock but inside the
            // counts taken at `before`.
            auto start = std::chrono::steady_clock::now();
            world.game->update(0.05f);
            auto end = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        g_stepCounts = (WorkCounts::now() - before) / kSteps;
    }
    setStepTimeCounters(state, ms);
    state.counters["sentients"] = static_cast<double>(sentients.size());
    // Counted after the last update. Renewal happens before each update, so a buff that runs out
    // in the final step is not counted here.
    size_t effects = 0;
    for (const Sentient* s : sentients)
        effects += s->getStatusEffects().size();
    state.counters["effects"] = static_cast<double>(effects);
    g_sentients = static_cast<double>(sentients.size());
    g_effects = static_cast<double>(effects);
}
BENCHMARK(BM_SentientStep)->Iterations(1)->Unit(benchmark::kMillisecond);

// One class-0 sentient with every base stat at 20, fully equipped and carrying five effects.
void BM_UpdateStatsFullyEquipped(benchmark::State& state)
{
    World world;
    Sentient s;
    s.setCharacterClass(0);
    for (int a = 0; a < 5; ++a)
        s.setStat(toIndex(CharacterStat::BaseStrength) + a, 20);
    s.updateStats(true);
    InventoryBase* inventory = s.getInventory();
    InventoryGroup* equipment = inventory->getOwnGroup(toIndex(InventoryGroupIndex::Equipment));
    // The same entry goes into every equipment slot, each item generated at 10.
    const DatabaseEntry* ring = DefinitionReader::findEntry("ChainShirt");
    for (int slot = 0; slot < equipment->getSize(); ++slot) {
        ItemBase* item = inventory->createItem();
        item->setItemEntry(ring);
        item->generate(10);
        equipment->setItem(slot, item);
    }
    // Three named effects at level 3, followed by two built by hand below.
    for (const char* name : {"StatusEffectBasicRegen", "StatusEffectBattleCry", "StatusEffectWarCry"})
        s.addStatusEffectByName(name, &s, 3);
    // Two permanent effects with distinct group names, Extra0 and Extra1. Each adds 3 Strength and
    // an Attack multiplier of 100.
    for (int i = 0; i < 2; ++i) {
        auto* e = new StatusEffect();
        e->forever = true;
        e->groupName = "Extra" + std::to_string(i);
        e->statChanges[toIndex(CharacterStat::Strength)] = 3;
        e->statMults[toIndex(CharacterStat::Attack)] = 100;
        s.insertStatusEffect(e, nullptr);
    }
    for (auto _ : state)
        s.updateStats(false);
    state.counters["effects"] = static_cast<double>(s.getStatusEffects().size());
    // Allocations per call, averaged over 16 calls.
    g_updateStatsAllocations = countsPerCall([&] { s.updateStats(false); }, 16).allocations;
}
BENCHMARK(BM_UpdateStatsFullyEquipped)->Unit(benchmark::kMicrosecond);

} // namespace

// Passing true to budgetExitCode means no timing decides the exit code here; only the count
// judgements do.
int main(int argc, char** argv)
{
    initBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_sentients >= 0.0) {
        judgeCountAtLeast("sentients stepped", g_sentients, kSentientFloor);
        judgeCountAtLeast("their effects after the steps", g_effects, kEffectFloor);
        judgeCount("allocations a step", g_stepCounts.allocations, kStepAllocationBudget);
        judgeCount("page faults a step", g_stepCounts.faults, kStepFaultBudget);
    }
    if (g_updateStatsAllocations >= 0.0) {
        judgeCount("allocations an updateStats", g_updateStatsAllocations, kUpdateStatsAllocationBudget);
    }
    return budgetExitCode(true);
}
