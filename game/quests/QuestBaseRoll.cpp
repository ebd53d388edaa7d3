// The rolls of a quest record: choices, goals, rewards and the deadline, all
// drawn from random stream 3 after seeding it with the quest's seed.
#include "engine/core/Random.h"
#include "game/definitions/GameBase.h"
#include "game/definitions/GameData.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestDefinition.h"
#include "game/skills/Saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Every helper below draws from this stream, so once setState has seeded it with the quest's seed,
// a record's rolls come out the same each time. Adding or removing a draw anywhere shifts every
// roll after it.
constexpr int kQuestStream = 3;

// trunc(r × n), n becoming n − 1; always one draw, so an empty list (n = 0)
// gives -1 and the later draws stay in step whatever the list sizes.
int questRandomInt(int n)
{
    float r = randomFloat(kQuestStream);
    if (n <= 0)
        return -1;
    int v = saturate(static_cast<double>(r) * n);
    return v >= n ? n - 1 : v;
}

int questRandomIntInclusive(int lo, int hi)
{
    return randomIntInclusive(kQuestStream, lo, hi);
}

float questRandomFloatBetween(float lo, float hi)
{
    return randomFloatBetween(kQuestStream, lo, hi);
}

// Gives null when no GameData instance exists, and every caller then falls back to a neutral
// value.
const GameRules* rules()
{
    const GameData* data = GameData::instance();
    return data ? &data->rules() : nullptr;
}

// A missing rule table or a rank outside the table gives 1.0, which leaves the reward unscaled.
// For example, rank = kMonsterRarityCount gives 1.0.
float rankMultiplier(int rank)
{
    const GameRules* r = rules();
    if (!r || rank < 0 || rank >= kMonsterRarityCount)
        return 1.0f;
    return r->xpMultMonster[static_cast<size_t>(rank)];
}

// With no game data the expected money is 0, so every money reward rolled from it is 0 too.
float expectedMoney(int level)
{
    const GameData* data = GameData::instance();
    return data ? data->expectedMoneyAtLevel(level) : 0.0f;
}

} // namespace

// Reseeds the stream and then draws in a fixed order: place roll, NPC seed, class draw, name,
// recruit level, NPC choice, siege or trap goal, and text variant. Calling it again with the same
// seed therefore gives the same choices. With keepGoal the goal already set is kept; otherwise it
// is reset to 1 before the type-specific rolls.
void QuestBase::rollChoices(bool keepGoal)
{
    if (!definition)
        return;
    Random::setState(kQuestStream, seed);
    // The place roll is always the first value after seeding, whatever the quest type.
    placeRoll = randomFloat(kQuestStream);
    if (!keepGoal)
        goal = 1;

    if (isAny({QuestType::Renegade, QuestType::RescueNpc, QuestType::Delivery, QuestType::GhostRevenge,
               QuestType::Revenge, QuestType::Escort, QuestType::Thief, QuestType::RenegadeAttack,
               QuestType::Recruit, QuestType::WanderingVendor, QuestType::StoryShankarRescue})) {
        npcSeed = Random::next(kQuestStream);
        // The stream now stands at npcSeed: the class draw is its next value.
        if (!is(QuestType::StoryShankarRescue))
            randomFloat(kQuestStream);
        npcName = generateNpcName();
        if (is(QuestType::Recruit)) {
            // The sums are done in long long so that a large level change cannot overflow int, and
            // are held to 1..100. For example, level 5 with changes −10 and +3 gives lo 1 and hi
            // 8, so recruitLevel is 1 plus a roll in 0..7.
            int lo = static_cast<int>(
                std::clamp<long long>(static_cast<long long>(level) + definition->minLevelChange, 1, 100));
            int hi = static_cast<int>(
                std::clamp<long long>(static_cast<long long>(level) + definition->maxLevelChange, 1, 100));
            recruitLevel = lo + questRandomInt(hi - lo + 1);
        }
    }

    // An index into the NPC list or the text list; an empty list gives −1, which later readers
    // must bound-check.
    if (isAny({QuestType::DeadlyPoison, QuestType::Kidnapping, QuestType::Petrify}))
        npcChoice = questRandomInt(getNpcCount());
    else if (isAny({QuestType::PoisonedSupply, QuestType::Revenge}))
        npcChoice = questRandomInt(static_cast<int>(definition->textList.size()));

    // goal = minCount + a roll in 0..(maxCount − minCount), with saturateWide keeping both sums in
    // int range. For example, min 2 and max 4 give a count of 3 and a goal of 2, 3 or 4.
    if (isAny({QuestType::TownTraps, QuestType::Siege}))
        goal = saturateWide(static_cast<long long>(definition->minCount) +
                            questRandomInt(saturateWide(static_cast<long long>(definition->maxCount) -
                                                        definition->minCount + 1)));

    // Picks which text of the definition is shown; an empty text list gives −1.
    if (isAny({QuestType::KillMonsters,
               QuestType::UniqueMonsterSpotted,
               QuestType::Assassin,
               QuestType::MonsterQuestItem,
               QuestType::LevelQuestItem,
               QuestType::KillMonsterGroup,
               QuestType::RescueNpc,
               QuestType::ClearLevel,
               QuestType::ScoutLocation,
               QuestType::Delivery,
               QuestType::Uprising,
               QuestType::Renegade,
               QuestType::RenegadeAttack,
               QuestType::GhostRevenge,
               QuestType::Escort,
               QuestType::TreasureMap,
               QuestType::MonsterQuest,
               QuestType::Plague,
               QuestType::Thief,
               QuestType::Kidnapping,
               QuestType::Siege,
               QuestType::MonsterScout,
               QuestType::ArmorsmithMonsterQuestItem,
               QuestType::WeaponsmithMonsterQuestItem,
               QuestType::ArmorsmithLevelQuestItem,
               QuestType::WeaponsmithLevelQuestItem,
               QuestType::WarAgainstBarbarians,
               QuestType::Meeting}))
        textVariant = questRandomInt(static_cast<int>(definition->textList.size()));
}

// Scales the target's spawn chance by the definition's count multipliers; lo is held to 1..100 and
// hi to lo..100, so hi ≥ lo always holds. A missing type or archetype gives a chance of 0, so both
// come out as 1. For example, chance 0.5 with multipliers 4 and 10 gives 2..5.
void QuestBase::spawnScaledRange(const MonsterType* target, int& lo, int& hi) const
{
    float f = target && target->archetype ? target->archetype->spawnChance : 0.0f;
    lo = std::clamp(saturate(static_cast<double>(f) * definition->minCountMult), 1, 100);
    hi = std::clamp(saturate(static_cast<double>(f) * definition->maxCountMult), lo, 100);
}

// Adds to the rewards rather than setting them, and each call takes two draws: XP and then money.
// For example, 10..20 XP per monster with count 3 gives a roll in 30..60; a roll of 40 at rank
// multiplier 1.5 adds 60.
void QuestBase::addReward(int count, int rank)
{
    int v = questRandomIntInclusive(saturatingMultiply(definition->xpMinRewardPerMonster, count),
                                    saturatingMultiply(definition->xpMaxRewardPerMonster, count));
    // Each term and the sum are saturated, so many targets or large multipliers cannot overflow
    // the reward.
    xpReward =
        saturate(static_cast<double>(xpReward) + saturate(v * static_cast<double>(rankMultiplier(rank))));
    float base = expectedMoney(level) * static_cast<float>(count);
    float money = questRandomFloatBetween(base * definition->moneyRewardMinMultiplier,
                                          base * definition->moneyRewardMaxMultiplier);
    moneyReward = saturate(static_cast<double>(moneyReward) + saturate(money));
}

// Zeroes both rewards and then adds one share per target using its needed count, or uses goal when
// there are no targets. Callers must therefore set needed or goal before calling.
void QuestBase::rollRewards(int rank)
{
    xpReward = 0;
    moneyReward = 0;
    if (targets.empty()) {
        addReward(goal, rank);
        return;
    }
    for (const QuestTarget& t : targets)
        addReward(t.needed, rank);
}

// Item quests: no rank multiplier.
void QuestBase::rollItemRewards(int count)
{
    // Sets the rewards rather than adding to them, so anything rolled before this call is
    // replaced; it takes two draws as addReward does.
    xpReward = questRandomIntInclusive(saturatingMultiply(definition->xpMinRewardPerMonster, count),
                                       saturatingMultiply(definition->xpMaxRewardPerMonster, count));
    float base = expectedMoney(level) * static_cast<float>(count);
    moneyReward = saturate(questRandomFloatBetween(base * definition->moneyRewardMinMultiplier,
                                                   base * definition->moneyRewardMaxMultiplier));
}

// Gives 1.0 when there is no game or rule table, or when the difficulty is outside the table.
float QuestBase::difficultyTimeMult() const
{
    const GameBase* game = getGameBase();
    const GameRules* r = rules();
    if (!game || !r)
        return 1.0f;
    int d = game->getDifficulty();
    if (d < 0 || d >= kWorldDifficultyCount)
        return 1.0f;
    return r->difficultyQuestTimeMult[static_cast<size_t>(d)];
}

// Reseeds with the same seed as rollChoices, so these rolls start over from the stream's first
// value instead of following the choices. A level of −1, an invalid record or a missing definition
// leaves the parameters untouched.
void QuestBase::randomizeParameters()
{
    if (level == -1 || invalid || !definition)
        return;
    Random::setState(kQuestStream, seed);
    // Any later branch that calls rollRewards or rollItemRewards replaces these boss rewards, but
    // the draws they took still move the stream. The War branch keeps them.
    if (definition->boss)
        rollRewards(toIndex(MonsterRarity::Boss));

    int lo = 1;
    int hi = 1;
    if (isAny({QuestType::KillMonsters, QuestType::Recruit, QuestType::Uprising, QuestType::StoryTurenArmy,
               QuestType::StoryCiglioHorde, QuestType::StoryDraaienArmy})) {
        spawnScaledRange(getMonsterType(0), lo, hi);
        // The rewards below use this goal, because these types roll with no targets; if targets
        // exist, their needed counts are used instead.
        goal = lo + questRandomInt(hi - lo + 1);
        rollRewards(0);
    } else if (is(QuestType::WarAgainstBarbarians)) {
        // The rewards are rolled for a goal of 1 before the real goal is drawn, so they do not
        // scale with the goal drawn next.
        goal = 1;
        rollRewards(0);
        spawnScaledRange(getMonsterType(0), lo, hi);
        goal = questRandomIntInclusive(lo, hi);
    } else if (isAny({QuestType::UniqueMonsterSpotted, QuestType::Assassin, QuestType::GhostRevenge,
                      QuestType::Revenge, QuestType::StoryKillTurenScout, QuestType::StoryKillShankarPartner,
                      QuestType::StoryKillCiglioGuard, QuestType::StoryKillDraaienMage})) {
        goal = 1;
        rollRewards(toIndex(MonsterRarity::Unique));
    } else if (isAny({QuestType::MonsterScout, QuestType::Renegade, QuestType::Thief,
                      QuestType::RenegadeAttack, QuestType::RescueNpc, QuestType::Delivery, QuestType::Escort,
                      QuestType::Kidnapping, QuestType::StoryShankarRescue, QuestType::ScoutLocation})) {
        goal = 1;
        rollRewards(0);
    } else if (isAny({QuestType::KillMonsterGroup, QuestType::StoryShankarLuteKefah, QuestType::Meeting})) {
        // Every target needs one kill, so the rewards below add one monster's share per target.
        for (QuestTarget& t : targets)
            t.needed = 1;
        rollRewards(0);
    } else if (is(QuestType::War)) {
        // Only the first set-up gives the two sides their one kill each, and
        // `needed` is not saved: a War read back or mirrored would stand
        // complete from the start. Its rewards stay as they are.
        for (QuestTarget& t : targets)
            t.needed = 1;
    } else if (is(QuestType::Siege)) {
        // Keeps the goal already on the record and only rolls rewards for it.
        rollRewards(0);
    } else if (isAny({QuestType::MonsterQuestItem, QuestType::DeadlyPoison, QuestType::Petrify,
                      QuestType::Plague, QuestType::ArmorsmithMonsterQuestItem,
                      QuestType::WeaponsmithMonsterQuestItem})) {
        // The item count comes from the spawn-scaled range of the first monster type, and the
        // rewards are paid per item.
        spawnScaledRange(getMonsterType(0), lo, hi);
        goal = questRandomIntInclusive(lo, hi);
        rollItemRewards(goal);
    } else if (is(QuestType::StoryDraaienNullifier)) {
        goal = 1;
        rollItemRewards(goal);
    } else if (isAny({QuestType::LevelQuestItem, QuestType::PoisonedSupply,
                      QuestType::ArmorsmithLevelQuestItem, QuestType::WeaponsmithLevelQuestItem,
                      QuestType::StoryTurenGraves, QuestType::StoryCiglioFindItem})) {
        goal = questRandomIntInclusive(definition->minCount, definition->maxCount);
        rollItemRewards(goal);
    } else if (is(QuestType::ClearLevel)) {
        goal = questRandomIntInclusive(definition->minCount, definition->maxCount);
        rollRewards(0);
    } else if (is(QuestType::MonsterQuest)) {
        // Only the targets the record has; a missing first one needs 0.
        if (!targets.empty()) {
            spawnScaledRange(targets[0].monsterType, lo, hi);
            // The first target's count is drawn from its own type's spawn range; the second target
            // is set to need nothing.
            targets[0].needed = questRandomIntInclusive(lo, hi);
        }
        if (targets.size() > 1)
            targets[1].needed = 0;
        rollRewards(0);
    } else if (isAny({QuestType::TutorialEquipWeapon, QuestType::TutorialUseSlot,
                      QuestType::TutorialCovenantTrade, QuestType::TutorialGetQuest})) {
        rollRewards(0);
    } else if (isAny({QuestType::TutorialInvestigateHouse, QuestType::TutorialTalkToQuestGivers,
                      QuestType::TutorialTalkToVendors})) {
        // The number of steps depends on the tutorial: 6 for the house, 3 for quest givers and 5
        // otherwise. Each step needs one kill.
        size_t n = is(QuestType::TutorialInvestigateHouse)    ? 6
                   : is(QuestType::TutorialTalkToQuestGivers) ? 3
                                                              : 5;
        targets.resize(n);
        for (QuestTarget& t : targets)
            t.needed = 1;
        rollRewards(0);
    }

    // The deadline is drawn last, so its value depends on how many draws the branch above made. It
    // is only set when maxTime is non-zero. For example, a draw of 150 in 100..200 with a
    // multiplier of 1.5 puts the deadline 225 seconds after startTime.
    if (definition->maxTime != 0.0f) {
        float t = questRandomFloatBetween(definition->minTime, definition->maxTime);
        deadlineTimeMult = definition->useDifficultyTimeMult ? difficultyTimeMult() : 1.0f;
        t *= deadlineTimeMult;
        deadline = startTime;
        // A non-finite time adds 0 seconds, so the deadline then equals the start time.
        deadline.addSeconds(std::isfinite(t) ? t : 0.0);
    }
}
