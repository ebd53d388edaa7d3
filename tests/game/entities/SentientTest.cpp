/*
 * Checks how a Sentient derives its stats, stacks and runs status effects, takes damage, gains
 * experience, forms a party, saturates money, regenerates and reacts to hits. The fixture's make
 * sets a class, writes the five base attributes in a row starting at BaseStrength, then recomputes
 * with a refill. effect builds a hand-made, timeless StatusEffect. Tests hand that raw pointer to
 * insertStatusEffect and never delete it. Ended effects stay in the list until the next update, so
 * most tests call update before they count the effects. RecordingEntityServices collects the
 * damage and skill uses that the tests inspect.
 */
#include "game/entities/Sentient.h"

#include "engine/core/Random.h"
#include "engine/object/EventSystem.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/DefinitionReader.h"
#include "game/skills/SkillLoaders.h"
#include "game/skills/StatusEffect.h"
#include "support/RecordingEntityServices.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// getStat and setStat take plain ints, so every enum stat goes through this index conversion.
constexpr int stat(CharacterStat s)
{
    return toIndex(s);
}

// The shipped data with the skill loaders, as the program starts up.
struct SkillWorld {
    // The skill loaders are registered in the constructor. skills is declared before world and
    // services, so members initialise in declaration order and registration happens before either
    // of them is built.
    SkillWorld() { registerSkillLoaders(); }
};

class SentientTest : public ::testing::Test {
protected:
    // A sentient of the class with the five base attributes.
    std::unique_ptr<Sentient> make(int classIndex, std::array<int, 5> attributes = {30, 20, 30, 10, 10})
    {
        auto s = std::make_unique<Sentient>();
        // The class is set before the attributes, because the recompute below reads the class
        // record.
        s->setCharacterClass(classIndex);
        for (int i = 0; i < 5; ++i)
            s->setStat(stat(CharacterStat::BaseStrength) + i, attributes[static_cast<size_t>(i)]);
        // Passing true asks for a refill, so health starts at the new maximum (130 for the default
        // Warrior).
        s->updateStats(true);
        return s;
    }

    // A running effect made by hand, forever unless given a time.
    static StatusEffect* effect(StatusEffectType type, const std::string& group, int level = 1)
    {
        // The effect is forever, so no duration timer ends it. Only stacking, dispel, absorb or
        // focus rules can end it.
        auto* e = new StatusEffect();
        e->effectType = toIndex(type);
        e->groupName = group;
        e->name = group;
        e->level = level;
        e->forever = true;
        e->alpha = 1.0f;
        return e;
    }

    SkillWorld skills;
    TestWorld world;
    // Tests set fields on this recorder to feed values in (skillGroup, skillStat, skillValue) and
    // read what it collected (damage, skillUses).
    RecordingEntityServices services{true};
};

TEST_F(SentientTest, WarriorStatsFromClassAndAttributes)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    EXPECT_EQ(s->getStat(stat(CharacterStat::MaxHealth)), 130);
    EXPECT_EQ(s->getMaxHealth(), 130);
    EXPECT_EQ(s->getHealth(), 130);
    EXPECT_EQ(s->getStat(stat(CharacterStat::MaxPower)), 100);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Power)), 0);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Defense)), 10);
    for (CharacterStat a : {CharacterStat::Block, CharacterStat::Parry, CharacterStat::Deflection,
                            CharacterStat::Evade, CharacterStat::Dodge})
        EXPECT_EQ(s->getStat(stat(a)), 5);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Attack)), 40);
    // The 1500 here is the 1.5 in the damage-per-second comment below.
    EXPECT_EQ(s->getStat(stat(CharacterStat::AttackSpeed)), 1500);
    EXPECT_EQ(s->getStat(stat(CharacterStat::MinDamage)), 1);
    EXPECT_EQ(s->getStat(stat(CharacterStat::MaxDamage)), 5);
    EXPECT_EQ(s->getStat(stat(CharacterStat::ResistancePhysical)), 0);
    // This loop assumes every resistance from Fire to Magic sits contiguously in the stat table.
    for (int r = stat(CharacterStat::ResistanceFire); r <= stat(CharacterStat::ResistanceMagic); ++r)
        EXPECT_EQ(s->getStat(r), 2);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Size)), 100);
    EXPECT_FLOAT_EQ(s->getScale(), 1.0f);
    // (1 + 5) / (2 × 1.5)
    EXPECT_FLOAT_EQ(s->getDamagePerSecond(), 2.0f);
}

TEST_F(SentientTest, PercentagesDivideWhenNegativeAndRoundUp)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* weaken = effect(StatusEffectType::Normal, "Weaken");
    // A negative multiplier divides rather than subtracts, and the result is rounded up: 30 / 1.5
    // = 20 exactly. A positive 500 multiplies by 1.5, giving 45.
    weaken->statMults[stat(CharacterStat::Strength)] = -500;
    s->insertStatusEffect(weaken, nullptr);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Strength)), 20); // ceil(30 / 1.5)
    // The effect is changed in place. The sentient only sees the change after an explicit
    // recompute, and false recomputes without refilling health.
    weaken->statMults[stat(CharacterStat::Strength)] = 500;
    s->updateStats(false);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Strength)), 45);
}

// Held recomputes run once, at the last resume, with a refill if any asked.
TEST_F(SentientTest, DeferredRecomputesRunOnceAtTheLastResume)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    s->setHealth(50);
    // Defers nest: two holds need two resumes before anything runs.
    s->deferStatUpdates();
    s->deferStatUpdates();
    StatusEffect* weaken = effect(StatusEffectType::Normal, "Weaken");
    weaken->statMults[stat(CharacterStat::Strength)] = -500;
    s->insertStatusEffect(weaken, nullptr);
    s->setStat(stat(CharacterStat::BaseVitality), 40);
    // Held as well. The true it asks for is remembered and applied when the recompute finally
    // runs.
    s->updateStats(true);
    EXPECT_EQ(s->getStat(stat(CharacterStat::Strength)), 30) << "held";
    s->resumeStatUpdates();
    EXPECT_EQ(s->getStat(stat(CharacterStat::Strength)), 30) << "still held by the outer";
    // The first resume only drops the inner hold, so health is neither raised nor refilled yet.
    EXPECT_EQ(s->getHealth(), 50);
    s->resumeStatUpdates();
    EXPECT_EQ(s->getStat(stat(CharacterStat::Strength)), 20);
    // BaseVitality of 40, set while held, lifts the maximum above the Warrior's 130 once the
    // single deferred recompute runs.
    EXPECT_GT(s->getMaxHealth(), 130);
    EXPECT_EQ(s->getHealth(), s->getMaxHealth()) << "the held refill";
    // The hold count does not go below zero, and a resume with nothing held triggers no recompute.
    s->resumeStatUpdates(); // one too many: nothing
    EXPECT_EQ(s->getStat(stat(CharacterStat::Strength)), 20);
}

TEST_F(SentientTest, RecomputeTwiceChangesNothing)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* bonus = effect(StatusEffectType::Normal, "Bonus");
    bonus->statChanges[stat(CharacterStat::PowerRegen)] = 3;
    bonus->statChanges[stat(CharacterStat::Money)] = 50;
    bonus->statMults[stat(CharacterStat::PowerRegen)] = 500;
    bonus->statMults[stat(CharacterStat::Money)] = 500;
    // The services are primed to report a skill bonus of 7 on XpDebt. The expectations below show
    // that neither this value nor the effect's Money changes reach those stats.
    services.skillGroup = 1;
    services.skillStat = stat(CharacterStat::XpDebt);
    services.skillValue = 7;
    s->insertStatusEffect(bonus, nullptr);
    s->setStat(stat(CharacterStat::Money), 40);
    s->updateStats(false);
    CounterList first = s->getStats();
    // Comparing the whole stat list after a second pass shows that no derived stat accumulates
    // across recomputes.
    s->updateStats(false);
    EXPECT_EQ(s->getStats(), first);
    EXPECT_EQ(s->getStat(stat(CharacterStat::PowerRegen)), 5); // ceil(3 × 1.5)
    EXPECT_EQ(s->getStat(stat(CharacterStat::Money)), 40);
    EXPECT_EQ(s->getStat(stat(CharacterStat::XpDebt)), 0);
}

TEST_F(SentientTest, StatIndexOutsideTheTableReadsZeroWithOneLine)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    world.log.clear();
    // Index 113 lies past the stat table. The read returns 0 and writes exactly one line at log
    // level 2.
    EXPECT_EQ(s->getStat(113), 0);
    EXPECT_EQ(world.log.count(2), 1u);
    // A negative index on a write is rejected the same way: one more level-2 line and no change.
    s->setStat(-1, 5);
    EXPECT_EQ(world.log.count(2), 2u);
}

TEST_F(SentientTest, ClasslessSentientRecomputesToZeros)
{
    Sentient s;
    // Without a class record, every derived maximum comes out 0, but Level still reads 1.
    s.updateStats(true);
    EXPECT_EQ(s.getStat(stat(CharacterStat::MaxHealth)), 0);
    EXPECT_EQ(s.getStat(stat(CharacterStat::MaxPower)), 0);
    EXPECT_EQ(s.getStat(stat(CharacterStat::Level)), 1);
}

TEST_F(SentientTest, UnknownClassIndexLogsAndChangesNothing)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    CounterList before = s->getStats();
    const CharacterClass* record = s->getCharacterClass();
    world.log.clear();
    // 77 names no class. The call logs at level 3 and leaves both the class record and every stat
    // as they were.
    s->setCharacterClass(77);
    EXPECT_TRUE(world.log.contains("Unknown class index 77", 3));
    EXPECT_EQ(s->getCharacterClass(), record);
    EXPECT_EQ(s->getStats(), before);
}

// ---- Stacking -------------------------------------------------------------------------

TEST_F(SentientTest, StackingRules)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* first = effect(StatusEffectType::OnlyOne, "Curse");
    s->insertStatusEffect(first, nullptr);
    StatusEffect* second = effect(StatusEffectType::OnlyOne, "Curse");
    // OnlyOne: a newcomer of the same group ends the copy already running, and the newcomer stays.
    s->insertStatusEffect(second, nullptr);
    EXPECT_TRUE(first->ended);
    s->update(0.05f);
    ASSERT_EQ(s->getStatusEffects().size(), 1u);
    EXPECT_EQ(s->getStatusEffects()[0], second);

    // Cancel: both go.
    s->insertStatusEffect(effect(StatusEffectType::Cancel, "Ward"), nullptr);
    // Cancel: a second copy of the same group ends itself and the first. After the update only the
    // Curse is left, so the count is 1.
    s->insertStatusEffect(effect(StatusEffectType::Cancel, "Ward"), nullptr);
    s->update(0.05f);
    EXPECT_EQ(s->getStatusEffects().size(), 1u);

    // One per inflicter: beside for another source, replacing for the same.
    auto a = make(toIndex(CharacterClassType::Rogue));
    auto b = make(toIndex(CharacterClassType::Rogue));
    StatusEffect* fromA = effect(StatusEffectType::OnePerInflicter, "Mark");
    s->insertStatusEffect(fromA, a.get());
    StatusEffect* fromB = effect(StatusEffectType::OnePerInflicter, "Mark");
    s->insertStatusEffect(fromB, b.get());
    EXPECT_FALSE(fromA->ended);
    // A third Mark from a ends only a's earlier copy. b's copy stands. After the update the list
    // holds the Curse, b's Mark and a's new Mark, 3 in all.
    s->insertStatusEffect(effect(StatusEffectType::OnePerInflicter, "Mark"), a.get());
    EXPECT_TRUE(fromA->ended);
    EXPECT_FALSE(fromB->ended);
    s->update(0.05f);
    EXPECT_EQ(s->getStatusEffects().size(), 3u);

    // The dead take nothing (and the refused effect is freed).
    s->setHealth(0);
    s->insertStatusEffect(effect(StatusEffectType::Normal, "Late"), nullptr);
    EXPECT_EQ(s->getStatusEffects().size(), 3u);
}

TEST_F(SentientTest, WeakeningBelowZeroEndsTheEffect)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* e = effect(StatusEffectType::Normal, "Hex", 3);
    s->insertStatusEffect(e, nullptr);
    // Weakening by 5 a level-3 effect clamps the level at 0 and ends the effect, rather than going
    // negative.
    s->weakenStatusEffect("Hex", 5);
    EXPECT_EQ(e->level, 0);
    EXPECT_TRUE(e->ended);
    s->update(0.05f);
    EXPECT_TRUE(s->getStatusEffects().empty());

    // A copy already ended (replaced, not yet removed) takes no dispel: the
    // live one after it does.
    StatusEffect* old = effect(StatusEffectType::OnlyOne, "Hex", 4);
    s->insertStatusEffect(old, nullptr);
    StatusEffect* live = effect(StatusEffectType::OnlyOne, "Hex", 4);
    s->insertStatusEffect(live, nullptr);
    ASSERT_TRUE(old->ended);
    // The dispel skips the ended copy, which is still in the list until the next update, and takes
    // one level off the live copy: 4 becomes 3.
    s->weakenStatusEffect("Hex", 1);
    EXPECT_EQ(old->level, 4);
    EXPECT_EQ(live->level, 3);
}

TEST_F(SentientTest, OnePerInflicterIsRefusedOnlyWhileTheSameSourcesCopyIsOn)
{
    // The real Devotion entry is used so that canReceiveStatusEffect and addStatusEffect see its
    // stacking type from the shipped data.
    const DatabaseEntry* devotion = DefinitionReader::findEntry("StatusEffectDevotion");
    ASSERT_NE(devotion, nullptr);
    auto s = make(toIndex(CharacterClassType::Warrior));
    auto a = make(toIndex(CharacterClassType::Rogue));
    auto b = make(toIndex(CharacterClassType::Rogue));
    EXPECT_TRUE(s->canReceiveStatusEffect(devotion, a.get()));
    s->addStatusEffect(devotion, a.get(), 1);
    EXPECT_FALSE(s->canReceiveStatusEffect(devotion, a.get()));
    EXPECT_TRUE(s->canReceiveStatusEffect(devotion, b.get()));
    // Without a sentient source any copy counts.
    EXPECT_FALSE(s->canReceiveStatusEffect(devotion, nullptr));
    s->addStatusEffect(devotion, b.get(), 1);
    EXPECT_FALSE(s->canReceiveStatusEffect(devotion, b.get()));
    EXPECT_EQ(s->getStatusEffects().size(), 2u);
}

// ---- Running effects ----------------------------------------------------------------------

StatusEffect* poison(int level = 5)
{
    auto* e = new StatusEffect();
    e->effectType = toIndex(StatusEffectType::Combine);
    e->groupName = "Poison";
    e->name = "Poison";
    e->healthChange = -10.0f;
    e->tickTime = 1.0f;
    e->totalTime = 10.0f;
    e->damageType = toIndex(DamageType::Poison);
    e->level = level;
    e->alpha = 1.0f;
    return e;
}

TEST_F(SentientTest, PoisonTicksTenTimesAndLeavesInItsLastStep)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    // The maximum is raised far above the poison's 100 total, so the target never dies and every
    // tick lands.
    s->setMaxHealth(100000);
    s->setHealth(100000);
    auto source = make(toIndex(CharacterClassType::Rogue));
    s->insertStatusEffect(poison(), source.get());
    // 40 steps of 0.25 s make exactly 10 s. The effect must still be listed after each of the
    // first 39 steps and be gone after the 40th, so the step that brings the timer to 0 both lands
    // the last tick and removes the effect.
    for (int step = 1; step <= 40; ++step) {
        s->update(0.25f);
        if (step < 40) {
            ASSERT_EQ(s->getStatusEffects().size(), 1u) << step;
        }
    }
    EXPECT_TRUE(s->getStatusEffects().empty());
    ASSERT_EQ(services.damage.size(), 10u);
    for (const auto& d : services.damage) {
        // Each of the ten records carries the tick's 10, the inflicting source, the poison damage
        // type, and the over-time flag, and is not reflected.
        EXPECT_EQ(d.amount, 10);
        EXPECT_EQ(d.source, source.get());
        EXPECT_EQ(d.target, s.get());
        EXPECT_EQ(d.damageType, toIndex(DamageType::Poison));
        EXPECT_TRUE(d.overTime);
        EXPECT_FALSE(d.reflected);
    }
}

TEST_F(SentientTest, CombiningPoisonsSharesOutTheTicks)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    s->setMaxHealth(100000);
    s->setHealth(100000);
    // With a null source there is no inflicter, so the two poisons meet only through Combine.
    s->insertStatusEffect(poison(5), nullptr);
    for (int i = 0; i < 24; ++i)
        s->update(0.25f); // 6 s gone, 4 s left
    s->insertStatusEffect(poison(5), nullptr);
    // The second poison merged into the first instead of being listed beside it.
    ASSERT_EQ(s->getStatusEffects().size(), 1u);
    StatusEffect* e = s->getStatusEffects()[0];
    // The expected values match spreading all remaining damage over a fresh 10 s. The old copy has
    // 4 ticks of −10 left (−40) and the new one brings 10 ticks (−100), so −140 over 10 ticks is
    // −14. Level, weighted the same way, gives (5×4 + 5×10) / 10 = 7.
    EXPECT_FLOAT_EQ(e->healthChange, -14.0f);
    EXPECT_EQ(e->level, 7);
    EXPECT_FLOAT_EQ(e->durationTimer.remaining, 10.0f);
}

TEST_F(SentientTest, CombiningWithoutATickTimeDividesNothing)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* first = poison(5);
    // With no tick time there is no tick count to divide by, so the merge leaves the first copy's
    // values as they were.
    first->tickTime = 0.0f;
    s->insertStatusEffect(first, nullptr);
    StatusEffect* second = poison(5);
    second->tickTime = 0.0f;
    s->insertStatusEffect(second, nullptr);
    ASSERT_EQ(s->getStatusEffects().size(), 1u);
    EXPECT_FLOAT_EQ(first->healthChange, -10.0f);
    EXPECT_EQ(first->level, 5);
}

TEST_F(SentientTest, AbsorbPoolAndFocus)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* shield = effect(StatusEffectType::Normal, "Shield");
    shield->absorbDamage = 30;
    s->insertStatusEffect(shield, nullptr);
    int damage = 50;
    // filterIncomingDamage takes the damage by reference and rewrites it. The 30-point pool soaks
    // 30 of the 50, so 20 gets through, and the empty pool ends the shield.
    s->filterIncomingDamage(damage);
    EXPECT_EQ(damage, 20);
    EXPECT_TRUE(shield->ended);
    StatusEffect* other = effect(StatusEffectType::Normal, "Shield2");
    other->absorbDamage = 30;
    s->insertStatusEffect(other, nullptr);
    damage = 20;
    // The new pool covers all 20 and keeps 10 of its 30, so the shield stays on.
    s->filterIncomingDamage(damage);
    EXPECT_EQ(damage, 0);
    EXPECT_EQ(other->absorbDamage, 10);
    EXPECT_FALSE(other->ended);

    StatusEffect* focus = effect(StatusEffectType::Normal, "Focus");
    focus->mustFocus = true;
    StatusEffect* partial = effect(StatusEffectType::Normal, "Partial");
    partial->mustPartiallyFocus = true;
    s->insertStatusEffect(focus, nullptr);
    s->insertStatusEffect(partial, nullptr);
    // A move breaks full focus but not partial focus. Only using a skill breaks partial focus.
    s->fireSimpleEvent(toIndex(SimpleEvent::Move), -1);
    EXPECT_TRUE(focus->ended);
    EXPECT_FALSE(partial->ended);
    s->fireSimpleEvent(toIndex(SimpleEvent::UseSkill), -1);
    EXPECT_TRUE(partial->ended);
}

TEST_F(SentientTest, SuccessEndEffectAddedDuringThePassStays)
{
    const DatabaseEntry* regen = DefinitionReader::findEntry("StatusEffectBasicRegen");
    ASSERT_NE(regen, nullptr);
    auto s = make(toIndex(CharacterClassType::Warrior));
    StatusEffect* e = effect(StatusEffectType::Normal, "Trial");
    // Unlike the fixture default, this effect has a time. It ticks every 0.1 s and runs out after
    // 0.5 s, so 12 steps of 0.05 s (0.6 s) outlast it.
    e->forever = false;
    e->checkSuccess = true;
    e->tickTime = 0.1f;
    e->totalTime = 0.5f;
    // When the trial ends in success it adds the regen entry. That happens inside the same update
    // pass that removes the trial.
    e->successEndEffect = regen;
    s->insertStatusEffect(e, nullptr);
    for (int i = 0; i < 12; ++i)
        s->update(0.05f);
    // Only the follow-up remains. It is not swept away with the expired effect it replaced.
    ASSERT_EQ(s->getStatusEffects().size(), 1u);
    EXPECT_EQ(s->getStatusEffects()[0]->getEntry(), regen);
}

TEST_F(SentientTest, ACombineEffectAddedWhileItsKindExpiresInThePassSurvives)
{
    // The dying effect's success adds a Combine effect of its own kind in the
    // same pass; it must not merge into the dying one.
    const DatabaseEntry* venom = DefinitionReader::findEntry("StatusEffectVenom");
    ASSERT_NE(venom, nullptr);
    auto s = make(toIndex(CharacterClassType::Warrior));
    s->setMaxHealth(100000);
    s->setHealth(100000);
    StatusEffect* e = effect(StatusEffectType::Combine, "Venom");
    e->forever = false;
    e->checkSuccess = true;
    e->tickTime = 0.1f;
    e->totalTime = 0.5f;
    // The success adds Venom, whose group matches this dying Combine effect's group.
    e->successEndEffect = venom;
    s->insertStatusEffect(e, nullptr);
    for (int i = 0; i < 12; ++i)
        s->update(0.05f);
    ASSERT_EQ(s->getStatusEffects().size(), 1u);
    EXPECT_EQ(s->getStatusEffects()[0]->getEntry(), venom);
    // The survivor is a new live effect, not the dying one revived or merged.
    EXPECT_FALSE(s->getStatusEffects()[0]->ended);
}

// ---- Damage and experience -------------------------------------------------------------------

TEST_F(SentientTest, DamageFloorsAtZeroAndUndyingRefills)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    s->setHealth(20);
    // 30 damage against 20 health leaves 0, not −10.
    s->takeDamage(30, nullptr, false, false);
    EXPECT_EQ(s->getHealth(), 0);
    auto t = make(toIndex(CharacterClassType::Warrior));
    // With kFlagCannotDie, lethal damage refills health to the maximum instead of killing.
    t->setFlags(EntityBase::kFlagCannotDie);
    t->setHealth(20);
    t->takeDamage(30, nullptr, false, false);
    EXPECT_EQ(t->getHealth(), t->getMaxHealth());
}

TEST_F(SentientTest, ExperienceDebtAndLevels)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    s->setStat(stat(CharacterStat::XpDebt), 100);
    EXPECT_EQ(s->payExperienceDebt(40), 20);
    EXPECT_EQ(s->getStat(stat(CharacterStat::XpDebt)), 60);
    s->setStat(stat(CharacterStat::XpDebt), 100);
    // A payment above the debt clears the debt to 0.
    EXPECT_EQ(s->payExperienceDebt(150), 100);
    EXPECT_EQ(s->getStat(stat(CharacterStat::XpDebt)), 0);

    // 225 points cover 100 (level 1) and 125 (level 2).
    auto t = make(toIndex(CharacterClassType::Warrior));
    ASSERT_EQ(t->getStat(stat(CharacterStat::XpNeeded)), 100);
    // The third argument scales the 100 base points to 225. That covers the 100 needed at level 1
    // and the 125 needed at level 2, leaving 0 toward level 3.
    EXPECT_EQ(t->awardExperience(1, 0, 2.25f), 225);
    EXPECT_EQ(t->getStat(stat(CharacterStat::Level)), 3);
    EXPECT_EQ(t->getStat(stat(CharacterStat::Xp)), 0);

    // A need of 0 ends at once; the points stay.
    Sentient u;
    EXPECT_EQ(u.awardExperience(1, 0, 1.0f), 100);
    EXPECT_EQ(u.getStat(stat(CharacterStat::Level)), 1);
    EXPECT_EQ(u.getStat(stat(CharacterStat::Xp)), 100);
}

TEST_F(SentientTest, LevelHundredStaysButGainsCappedAttributes)
{
    auto s = make(toIndex(CharacterClassType::Warrior));
    s->setStat(stat(CharacterStat::Level), 100);
    int strength = s->getStat(stat(CharacterStat::BaseStrength));
    // Level 100 is the cap: levelUp adds attribute points but does not raise the level.
    s->levelUp();
    EXPECT_EQ(s->getStat(stat(CharacterStat::Level)), 100);
    EXPECT_GT(s->getStat(stat(CharacterStat::BaseStrength)), strength);
}

TEST_F(SentientTest, PartySharesAndSize)
{
    auto leader = make(toIndex(CharacterClassType::Warrior));
    std::vector<std::unique_ptr<Sentient>> followers;
    for (int i = 0; i < 4; ++i) {
        followers.push_back(make(toIndex(CharacterClassType::Rogue)));
        // The second argument limits the party to 4 members, leader included. The fourth follower
        // is turned away, and its leader stays null.
        followers.back()->setLeader(leader.get(), 4);
    }
    EXPECT_EQ(leader->getFollowers().size(), 3u);
    EXPECT_EQ(followers[3]->getLeader(), nullptr);
    // Leader and followers alike report the same 0.625 share for a party of four.
    EXPECT_FLOAT_EQ(leader->getPartyXpShare(), 0.625f);
    EXPECT_FLOAT_EQ(followers[0]->getPartyXpShare(), 0.625f);
    // Destroying a follower takes it off its leader's list.
    followers[0].reset(); // leaves its leader
    EXPECT_EQ(leader->getFollowers().size(), 2u);
}

TEST_F(SentientTest, MoneySaturates)
{
    Sentient s;
    // Adding to INT32_MAX stays at INT32_MAX rather than wrapping negative.
    s.addMoney(INT32_MAX);
    s.addMoney(5);
    EXPECT_EQ(s.getStat(stat(CharacterStat::Money)), INT32_MAX);
}

TEST_F(SentientTest, RegenerationRoundsAtRandom)
{
    for (uint32_t seed : {1u, 7u, 12345u, 99u, 4242u, 31u}) {
        auto s = make(toIndex(CharacterClassType::Warrior));
        s->setStat(stat(CharacterStat::HealthRegen), 150);
        s->setHealth(50);
        // Stream 0 is reset to the same seed before the regenerate call. That way the sentient's
        // first draw equals the draw the test took.
        Random::setState(0, seed);
        float draw = randomFloat(0);
        Random::setState(0, seed);
        s->regenerate(0.0f);
        // HealthRegen 150 yields 1.5 points, rounded at random: up to 2 when the draw is below
        // 0.5, otherwise down to 1.
        EXPECT_EQ(s->getHealth(), draw < 0.5f ? 52 : 51) << seed;
    }
}

// ---- Hit reactions --------------------------------------------------------------------------

TEST_F(SentientTest, HitReactions)
{
    auto owner = make(toIndex(CharacterClassType::Warrior));
    auto victim = make(toIndex(CharacterClassType::Mage));
    // Both sentients are registered with the game so that a hit can play sounds and spawn bursts.
    // They are removed at the end, before their unique pointers destroy them.
    world.game->addEntity(owner.get());
    world.game->addEntity(victim.get());
    StatusEffect* steal = effect(StatusEffectType::Normal, "Steal");
    steal->lifeSteal = 0.25f;
    steal->powerBurnPerHitPercent = 0.5f;
    steal->extraMaxDamagePercentElemental = 10;
    owner->insertStatusEffect(steal, nullptr);
    owner->setHealth(50);
    // With no power on the victim, the per-hit power burn has nothing to take and plays no sound.
    victim->setStat(stat(CharacterStat::Power), 0);

    // Over time: no life stolen, nothing burnt, no explosion.
    owner->hitLanded(40, victim.get(), false, false, false, false, true);
    EXPECT_EQ(owner->getHealth(), 50);
    // A weapon hit steals a quarter; a victim without power plays no burn.
    world.game->clearSoundEvents();
    // The third argument marks a weapon hit: a quarter of 40 is 10, so health goes from 50 to 60.
    owner->hitLanded(40, victim.get(), true, false, false, false, false);
    EXPECT_EQ(owner->getHealth(), 60);
    EXPECT_EQ(world.game->getSoundEvents().size(), 1u); // the life steal only

    // A reflected hit starts no when-hit skill.
    steal->whenHitSkill = "SkillPrayer";
    // The when-hit skill is looked up by name when setEntry runs, so the name must be set first.
    steal->setEntry(nullptr, 1, nullptr);
    ASSERT_NE(steal->getWhenHitSkill(), nullptr);
    // A reflected hit starts no skill. The unreflected hit below starts one, aimed at the
    // attacker.
    owner->onHitTaken(victim.get(), true);
    EXPECT_TRUE(services.skillUses.empty());
    owner->onHitTaken(victim.get(), false);
    ASSERT_EQ(services.skillUses.size(), 1u);
    EXPECT_EQ(services.skillUses[0].target, victim.get());
    world.game->removeEntity(owner.get());
    world.game->removeEntity(victim.get());
}

// A weapon hit with an elemental bonus bursts on the victim in the element
// the bonus drew: each of the four has its effect entry and model, and each
// burst ends with the effect's time.
TEST_F(SentientTest, AnElementalBonusBurstsInTheElementItDrew)
{
    auto owner = make(toIndex(CharacterClassType::Warrior));
    auto victim = make(toIndex(CharacterClassType::Mage));
    world.game->addEntity(owner.get());
    world.game->addEntity(victim.get());
    StatusEffect* bonus = effect(StatusEffectType::Normal, "Elements");
    bonus->extraMaxDamagePercentElemental = 10;
    owner->insertStatusEffect(bonus, nullptr);
    const char* models[] = {"Models/Effects/fireExplosion.mdl", "Models/Effects/iceExplosion.mdl",
                            "Models/Effects/poisonExplosion.mdl", "Models/Effects/lightningExplosion.mdl"};
    std::array<bool, 4> seen{};
    // The loop stops once all four elements have been seen, or after 199 seeds.
    for (uint32_t seed = 1; seed < 200 && !(seen[0] && seen[1] && seen[2] && seen[3]); ++seed) {
        // Each seed starts stream 0 afresh, so that addDamage draws a new element.
        Random::setState(0, seed * 2654435761u);
        StatChangeList damage;
        bonus->addDamage(3, damage);
        // getElement gives the element that the bonus drew, from 1 to 4, and indexes the model
        // table minus one.
        const int element = bonus->getElement();
        ASSERT_GE(element, 1);
        ASSERT_LE(element, 4);
        const int before = world.game->getEntityCount();
        // Each weapon hit adds exactly one entity, the burst. The scan below finds it by the model
        // of the element drawn.
        owner->hitLanded(40, victim.get(), true, false, false, false, false);
        ASSERT_EQ(world.game->getEntityCount(), before + 1) << "element " << element;
        const Entity* burst = nullptr;
        for (int i = 0; i < Game::kMaxEntities; ++i) {
            const Entity* e = world.game->getEntity(i);
            if (e && e != owner.get() && e != victim.get() && e->getModelName() == models[element - 1])
                burst = e;
        }
        EXPECT_NE(burst, nullptr) << "element " << element;
        seen[static_cast<size_t>(element - 1)] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    // Every burst ends: those of an effect without a time of its own at the
    // next step, one with a time when it runs out.
    world.game->updateEvents(0.05f);
    EXPECT_EQ(world.game->getEntityCount(), 2);
    // With 1 s of effect time, the burst is still there after 0.5 s and gone after 0.55 s more,
    // 1.05 s in all.
    bonus->effectTime = 1.0f;
    owner->hitLanded(40, victim.get(), true, false, false, false, false);
    for (const auto& [seconds, count] : {std::pair{0.5f, 3}, std::pair{0.55f, 2}}) {
        world.game->updateEvents(seconds);
        EXPECT_EQ(world.game->getEntityCount(), count) << "after " << seconds << " s more";
    }
    world.game->removeEntity(owner.get());
    world.game->removeEntity(victim.get());
}

} // namespace
