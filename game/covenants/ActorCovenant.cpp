/*
 * Builds and keeps up a computer-run covenant: its setup, its recruit slots and its small
 * overrides of the covenant base. The constructor registers seven timers, sizes the stash and
 * house slots, makes maxRecruits plus one recruit slots and may create a quest record through a
 * game hook. initNew sets up a new covenant in a fixed order: house position, difficulty, life
 * stone, pedestals, traits, recruits, money, items and relics, then full health, stats and timer
 * intervals. Recruit records live in unique_ptr slots, and each may own a live Actor in the game;
 * recruitCount is refreshed after every slot change. Wherever a Game, World, GameData or
 * SpawnSystem singleton is null, its step is skipped.
 */
#include "game/covenants/ActorCovenant.h"

#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "game/covenants/CovenantDefinition.h"
#include "game/covenants/CovenantTrait.h"
#include "game/definitions/GameData.h"
#include "game/definitions/InventoryGroup.h"
#include "game/entities/Actor.h"
#include "game/entities/Inventory.h"
#include "game/entities/Item.h"
#include "game/entities/Recruit.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestBase.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kWar = static_cast<int>(CovenantTreaty::War);
constexpr int kStash = static_cast<int>(InventoryGroupIndex::Stash);
constexpr int kHouse = static_cast<int>(InventoryGroupIndex::House);

// Picked by a roll in initNew: below 0.33 gives the first entry, below 0.67 the second, and
// anything else the third.
const char* const kRelicEntries[3] = {"Relic1", "Relic2", "Relic3"};
} // namespace

ActorCovenant::ActorCovenant()
{
    // All seven timers go into one list, so each is handled wherever that list is used.
    for (Timer* timer : {&battleTimer, &adventureTimer, &restTimer, &relationChangeTimer, &adventureTypeTimer,
                         &stopRaidTimer, &guardChangeTimer}) {
        timers.add(timer);
        timer->listed = true;
    }
    inventory->getSlot(kStash)->setSize(kStashSize);
    inventory->getSlot(kHouse)->setSize(kHouseSize);
    const GameData* data = GameData::instance();
    // One slot more than the rules' maximum. For example, maxRecruits 6 gives 7 slots; with no
    // GameData there is a single slot.
    resizeRecruitSlots((data ? data->rules().maxRecruits : 0) + 1);
    // quest stays null when there is no game or no hook. The record helpers below check for that.
    if (Game* game = Game::instance(); game && game->hooks().createCovenantQuest)
        quest = game->hooks().createCovenantQuest();
}

void ActorCovenant::clearQuestRecord()
{
    if (!quest)
        return;
    quest->reset();
    // Cleared, the copy is no quest: the empty record it is saved as and a
    // load makes of it, without the type and times of the one it copied.
    quest->type = 0;
    quest->startTime = GameTime();
    quest->deadline = GameTime();
}

void ActorCovenant::copyQuestRecord(const Quest& source)
{
    // copyFrom takes a non-const pointer, hence the cast. Nothing is copied when there is no
    // record.
    if (quest)
        quest->copyFrom(const_cast<Quest*>(&source));
}

void ActorCovenant::countQuestKill(Entity* victim)
{
    // An empty record (level -1) counts nothing.
    if (auto* record = dynamic_cast<Quest*>(quest.get()))
        record->countKill(victim);
}

ActorCovenant::~ActorCovenant()
{
    // The records go first: each schedules its actor's deletion.
    for (auto& recruit : recruits)
        recruit.reset();
}

const CovenantDefinition& ActorCovenant::def() const
{
    // A default-built definition stands in when none is set, so callers can read its fields
    // without a null check.
    static const CovenantDefinition empty;
    const CovenantDefinition* d = getDefinition();
    return d ? *d : empty;
}

Covenant* ActorCovenant::covenantAt(int other) const
{
    const Game* game = Game::instance();
    return game ? game->getCovenant(other) : nullptr;
}

float ActorCovenant::relationTo(int other) const
{
    // An index outside the relation table reads as 0 rather than failing.
    return other >= 0 && other < getRelationCount() ? getRelation(other) : 0.0f;
}

// ---- Set-up

void ActorCovenant::initNew(const ZonePosition& position, int level, int newDifficulty)
{
    const CovenantDefinition& d = def();
    // The house position is settled first because createLifestone places the stone at
    // housePosition.
    housePosition = snapToGrid(position);
    housePosition.normalize();
    difficulty = newDifficulty;
    // A uniform roll between the two bounds. For example, 0.8 and 1.2 with a roll of 0.5 give 1.0.
    // setTimerIntervals divides the battle time by it.
    difficultyModifier =
        d.MinDifficultyModifier + randomFloat(0) * (d.MaxDifficultyModifier - d.MinDifficultyModifier);
    createLifestone(-1, -1);
    createPedestals();
    chooseTraits();
    // The recruits must exist before the loop below hands out start items for each of them.
    createStartingRecruits(level);
    addMoney(d.getStartMoney(level));

    const SpawnSystem* spawns = SpawnSystem::instance();
    // Level 0 gets no base items. Otherwise each recruit adds one best item per listed kind, sized
    // by that recruit's own level. storeItem takes ownership of the released pointer.
    if (level > 0 && spawns) {
        for (const auto& recruit : recruits) {
            Actor* actor = recruit ? recruit->getActor() : nullptr;
            if (!actor)
                continue;
            for (const DatabaseEntry* kind : d.baseStartItems) {
                if (!kind)
                    continue;
                std::unique_ptr<Item> item =
                    spawns->createBestItemOfKind(actor->getStat(toIndex(CharacterStat::Level)), kind);
                if (!item)
                    continue;
                item->updateStackValue();
                storeItem(item.release());
            }
        }
    }
    // Random start items come only above level 5.
    if (level > 5 && d.StartNumRandomItems > 0 && spawns) {
        for (int i = 0; i < d.StartNumRandomItems; ++i) {
            std::unique_ptr<Item> item = spawns->createRandomItem(
                level, d.StartRandomItemMagicChance, d.StartRandomItemMinSpread, d.StartRandomItemMaxSpread,
                -1.0f, -1, false, 0, nullptr, ItemRarity::Normal);
            if (!item)
                continue;
            item->setIdentified(true);
            storeItem(item.release());
        }
    }
    // The count is floor(per-level rate × level), at most 4. For example, a rate of 0.3 at level
    // 10 gives 3; at level 20 it gives 6, which is capped to 4.
    const int relics =
        std::min(4, static_cast<int>(std::floor(d.StartNumRelicsPerLevel * static_cast<float>(level))));
    const Database* database = Database::instance();
    for (int i = 0; i < relics; ++i) {
        float r = randomFloat(0);
        const char* name = r < 0.33f ? kRelicEntries[0] : r < 0.67f ? kRelicEntries[1] : kRelicEntries[2];
        const DatabaseEntry* entry = database ? database->findEntry(name) : nullptr;
        // A missing entry is logged and skipped, so the covenant may get fewer relics than
        // counted.
        if (!entry || !spawns) {
            debugPrint(2, "Covenant %d: no relic entry %s\n", index, name);
            continue;
        }
        std::unique_ptr<Item> item =
            spawns->createRandomItem(level, 0, -1, -1, -1.0f, -1, false, 0, entry, ItemRarity::Normal);
        if (!item)
            continue;
        item->setIdentified(true);
        storeItem(item.release());
    }
    // A new covenant starts with its members whole.
    for (const auto& recruit : recruits) {
        if (Actor* actor = recruit ? recruit->getActor() : nullptr)
            actor->setHealth(actor->getMaxHealth());
    }
    // Stats are refreshed before the stone's maximum health is read.
    if (getLifestone()) {
        updateStats();
        setLifestoneHealth(getLifestoneMaxHealth());
    }
    const World* world = World::instance();
    // One found-flag per world level, all cleared; setLevelFound indexes into this.
    knownLevels.assign(static_cast<size_t>(world ? world->getLevelCount() : 0), false);
    // Runs last because it reads difficulty, difficultyModifier and the trait multipliers set
    // above.
    setTimerIntervals();
}

float ActorCovenant::startingRelationTo(int other) const
{
    const Game* game = Game::instance();
    const int count = game ? game->getCovenantCount() : 0;
    if (other == index)
        return 100.0f;
    const GameData* data = GameData::instance();
    // The index one past the last covenant takes the starting relation of the "Human" definition,
    // or -1 when there is no GameData.
    if (other == count)
        return def().getStartingRelation(data ? data->findCovenantDefinition("Human") : -1);
    const Covenant* covenant = covenantAt(other);
    // A covenant that can't be found starts at 50.
    if (!covenant)
        return 50.0f;
    return def().getStartingRelation(covenant->definitionIndex);
}

void ActorCovenant::initRelations()
{
    Game* game = Game::instance();
    const int count = game ? game->getCovenantCount() : 0;
    const CovenantDefinition& d = def();
    // Runs to count inclusive so that the extra index handled by startingRelationTo gets a
    // relation too, never beyond kMaxCovenants.
    for (int i = 0; i <= count && i < kMaxCovenants; ++i) {
        float r = startingRelationTo(i);
        const bool hasRecord = ensureRelation(i);
        if (hasRecord)
            setRelation(i, std::clamp(r, 0.0f, 100.0f));
        if (game)
            game->announceDiplomacy(index, i, static_cast<int>(CovenantTreaty::Peace), false);
        // The hate bound is scaled up or down by relation. Below 49, or with no record, the enemy
        // multiplier applies; above 51 the friend multiplier; in between it stays as is. For
        // example, 2 × 10 = 20, times an enemy multiplier of 1.5 gives 30, and the stored hate is
        // a random fraction of that.
        float hate = d.NaturalHateMult * d.MaxNaturalHate;
        const float relation = hasRecord ? getRelation(i) : 0.0f;
        if (!hasRecord || relation < 49.0f)
            hate *= d.EnemyNaturalHateMult;
        else if (relation > 51.0f)
            hate *= d.FriendNaturalHateMult;
        memoryOf(i).naturalHate = randomFloat(0) * hate;
    }
}

void ActorCovenant::createLifestone(int health, int maxHealth)
{
    const Database* database = Database::instance();
    const DatabaseEntry* entry = database ? database->findEntry("ObjectLifestone") : nullptr;
    if (!entry) {
        debugPrint(2, "Covenant %d: no \"ObjectLifestone\" entry; no life stone\n", index);
        return;
    }
    Entity* stone = Entity::createEntity(entry, "", nullptr, "", 1.0f);
    if (!stone)
        return;
    stone->setPosition(housePosition);
    stone->setSecondaryPosition(housePosition);
    stone->setMaxHealth(maxHealth);
    stone->setHealth(health);
    stone->setCovenantIndex(index);
    // A different stone already in place is scheduled for deletion before the new one replaces it.
    if (Entity* old = lifestone.get(); old && old != stone)
        old->scheduleDelete(0.0f);
    setLifestone(stone);
}

// Returns whether the actor went into the game. If it did not, the record drops the actor and the
// actor is deleted, but the record itself stays.
bool ActorCovenant::embodyRecruit(Recruit* recruit, bool restore)
{
    Game* game = Game::instance();
    Actor* actor = recruit->createActor(this, restore);
    if (!actor)
        return false;
    ZonePosition spot = getHouseSpot(actor);
    actor->setPosition(spot);
    actor->setSecondaryPosition(spot);
    actor->setHomePosition(spot);
    if (!game || game->addEntity(actor) < 0) {
        recruit->detachActor();
        delete actor;
        return false;
    }
    return true;
}

void ActorCovenant::createRecruit(int level, bool hero)
{
    const SpawnSystem* spawns = SpawnSystem::instance();
    auto recruit = std::make_unique<Recruit>();
    recruit->covenantIndex = index;
    recruit->hero = hero;
    // The temporary actor only fills the record and is deleted right after.
    Actor* temporary = spawns ? spawns->createRecruitActor(chooseRecruitClass(), level) : nullptr;
    if (!temporary) {
        debugPrint(2, "Covenant %d: no recruit actor of level %d\n", index, level);
        return;
    }
    recruit->saveFromActor(temporary);
    delete temporary;
    const int slot = firstFreeRecruitSlot();
    // With no free slot, the unique_ptr goes out of scope and the new record is discarded.
    if (slot < 0)
        return;
    Recruit* placed = recruit.get();
    recruits[static_cast<size_t>(slot)] = std::move(recruit);
    // The record stays in its slot whether or not embodyRecruit succeeds.
    embodyRecruit(placed, false);
    recruitCount = getRecruitCount();
}

void ActorCovenant::createStartingRecruits(int level)
{
    // A destroyed covenant gets no recruits.
    if (destroyed)
        return;
    const CovenantDefinition& d = def();
    const int n = d.getStartNumRecruits(level);
    for (int i = 0; i < n; ++i)
        createRecruit(d.rollStartRecruitLevel(level), false);
    // After the rolled-level recruits comes one hero, at level 1 or more.
    createRecruit(std::max(level, 1), true);
}

void ActorCovenant::chooseTraits()
{
    const CovenantDefinition& d = def();
    traits.clear();
    if (d.NumTraits <= 0)
        return;
    const GameData* data = GameData::instance();
    if (!data)
        return;
    const auto& all = data->getCovenantTraits();
    auto held = [&](const CovenantTrait* t) {
        return std::find(traits.begin(), traits.end(), t) != traits.end();
    };
    // The definition's named traits are taken first, with no conflict check; random draws then
    // fill up to NumTraits.
    for (const std::string& name : d.traits) {
        for (const auto& loaded : all) {
            if (loaded.definition && loaded.name == name) {
                traits.push_back(loaded.definition);
                break;
            }
        }
    }
    // A definition may ask more traits than can be drawn: stop once none is
    // left to draw, and after a bounded number of draws.
    auto drawable = [&] {
        for (const auto& loaded : all) {
            if (loaded.definition && !held(loaded.definition) && !loaded.definition->conflictsWithAny(traits))
                return true;
        }
        return false;
    };
    // For example, NumTraits 3 allows 60 draws. Draws that hit a held or conflicting trait still
    // count toward this limit.
    const int maxDraws = 20 * d.NumTraits;
    for (int draws = 0; static_cast<int>(traits.size()) < d.NumTraits && draws < maxDraws && !all.empty();
         ++draws) {
        if (!drawable())
            break;
        // floor(roll × size) is clamped to size − 1 in case the roll reaches 1.
        size_t pick =
            std::min(all.size() - 1, static_cast<size_t>(randomFloat(0) * static_cast<float>(all.size())));
        const CovenantTrait* trait = all[pick].definition;
        if (!trait || held(trait) || trait->conflictsWithAny(traits))
            continue;
        traits.push_back(trait);
    }
}

void ActorCovenant::setTimerIntervals()
{
    const CovenantDefinition& d = def();
    auto set = [](Timer& timer, float base, float spread) {
        // Each range is base ± base × spread. For example, base 100 with spread 0.25 gives 75 to
        // 125.
        timer.min = base - base * spread;
        timer.max = base + base * spread;
    };
    // The battle base is the family value times the adventure multiplier, divided by
    // difficultyModifier, or by 1 when the modifier is zero.
    const float battle = CovenantDefinition::familyValue(d.TimeBetweenSimilatedBattles, difficulty) *
                         getMultiplier(static_cast<int>(CovenantMultiplier::Adventure)) /
                         (difficultyModifier != 0.0f ? difficultyModifier : 1.0f);
    set(battleTimer, battle, 0.1f);
    set(adventureTimer, d.TimePerAdventure, 0.25f);
    set(restTimer, d.TimeBetweenAdventures, 0.25f);
    set(relationChangeTimer, d.TimeBetweenRandomRelationChanges, 0.1f);
    set(adventureTypeTimer, d.AdventureTypeTime, 0.1f);
    set(stopRaidTimer, d.StopRaidTime, 0.1f);
    set(guardChangeTimer, d.TimeBetweenGuardChanges, 0.1f);
}

void ActorCovenant::deleteRecruit(Recruit* recruit)
{
    // Only the first matching slot is cleared; a record not held here changes nothing.
    for (auto& slot : recruits) {
        if (slot.get() == recruit) {
            slot.reset();
            recruitCount = getRecruitCount();
            return;
        }
    }
}

Recruit* ActorCovenant::findHeroRecruit() const
{
    // Returns the first hero found in slot order.
    for (const auto& recruit : recruits) {
        if (recruit && recruit->hero)
            return recruit.get();
    }
    return nullptr;
}

// ---- Small overrides

void ActorCovenant::onTreatyChanged(int other)
{
    // Only a change into war moves the relation.
    if (getRelationState(other) != kWar)
        return;
    const CovenantDefinition& d = def();
    changeRelationScaled(other,
                         d.RelationChangeMinWarStart +
                             randomFloat(0) * (d.RelationChangeMaxWarStart - d.RelationChangeMinWarStart),
                         false);
}

void ActorCovenant::countPeople()
{
    // Summed in long long and clamped to INT32_MAX before being stored as an int.
    long long sum = 0;
    for (const auto& recruit : recruits) {
        if (recruit)
            sum += peopleValueOfRecruit(recruit.get());
    }
    stats.set(static_cast<int>(CovenantStat::People), static_cast<int>(std::min<long long>(sum, INT32_MAX)));
}

void ActorCovenant::countItems()
{
    long long sum = 0;
    for (const auto& recruit : recruits) {
        if (!recruit)
            continue;
        // A live actor's inventory is counted in preference to the record's stored one.
        if (Actor* actor = recruit->getActor())
            sum += inventoryGroupWorth(actor->getInventory());
        else if (recruit->inventory)
            sum += inventoryGroupWorth(recruit->inventory.get());
    }
    stats.set(static_cast<int>(CovenantStat::Items), static_cast<int>(std::min<long long>(sum, INT32_MAX)));
}

bool ActorCovenant::isMemberBusy(const Entity* member) const
{
    const Recruit* recruit = findRecruitByActor(dynamic_cast<const Actor*>(member));
    // Non-members are never busy. A member is busy during any raid, either way, or while away.
    if (!recruit)
        return false;
    return isRaiding() || isBeingRaided() || recruit->away != 0;
}

void ActorCovenant::onRaidStarted(Covenant* target)
{
    if (!target)
        return;
    const CovenantDefinition& d = def();
    changeRelationScaled(target->index,
                         d.RelationChangeMinRaidStart +
                             randomFloat(0) * (d.RelationChangeMaxRaidStart - d.RelationChangeMinRaidStart),
                         false);
    // Starting a raid also withdraws any offer made to the target.
    withdrawOffer(target, false);
}

Sentient* ActorCovenant::getLeader() const
{
    const Recruit* hero = findHeroRecruit();
    // Null when there is no hero or the hero has no actor.
    return hero ? hero->getActor() : nullptr;
}

ItemBase* ActorCovenant::getItem(int group, int slot) const
{
    const InventoryGroup* g = inventory->getOwnGroup(group);
    // A missing group or an out-of-range slot gives null.
    return g && slot >= 0 && slot < g->getSize() ? g->getItem(slot) : nullptr;
}

void ActorCovenant::removeItem(int group, int slot)
{
    InventoryGroup* g = inventory->getOwnGroup(group);
    if (g && slot >= 0 && slot < g->getSize())
        g->destroyItemAt(slot);
}

ZonePosition ActorCovenant::getTownVisitPosition() const
{
    return townVisitPosition;
}

float ActorCovenant::getMultiplier(int kind) const
{
    // The base multiplier times each trait's multiplier. For example, 1.0 × 1.2 × 0.5 = 0.6.
    float product = Covenant::getMultiplier(kind);
    for (const CovenantTrait* trait : traits)
        product *= trait->getMultiplier(kind);
    return product;
}

// Returns the held trait's position in GameData's trait list, or -1 when it is out of range or not
// found.
int ActorCovenant::getTraitId(int i) const
{
    if (i < 0 || i >= static_cast<int>(traits.size()))
        return -1;
    const GameData* data = GameData::instance();
    if (!data)
        return -1;
    const auto& all = data->getCovenantTraits();
    for (size_t k = 0; k < all.size(); ++k) {
        if (all[k].definition == traits[static_cast<size_t>(i)])
            return static_cast<int>(k);
    }
    return -1;
}

void ActorCovenant::onRecruitAdded(Actor* actor)
{
    if (!actor)
        return;
    std::vector<const DatabaseEntry*> effects;
    memberEffects(effects);
    // Each trait's status effect goes onto a new recruit's actor, with the actor as its own
    // source.
    for (const DatabaseEntry* effect : effects)
        actor->addStatusEffect(effect, actor, 15);
}

void ActorCovenant::memberEffects(std::vector<const DatabaseEntry*>& out) const
{
    for (const CovenantTrait* trait : traits) {
        if (trait->statusEffect)
            out.push_back(trait->statusEffect);
    }
}

float ActorCovenant::lootShareFor(const Entity* killer) const
{
    // Only a recruit's kill shares its loot with the covenant.
    return findRecruitByActor(dynamic_cast<const Actor*>(killer)) ? 0.5f : 0.0f;
}

void ActorCovenant::takeLoot(Actor* victim)
{
    takeLootFromActor(victim);
}
