/*
 * Implements the server-side covenant on top of CovenantBase. Its life-stone pair lives on a
 * lifestone entity rather than in the base fields, and its tax figure is scaled by a relic
 * multiplier. updateStats recomputes every multiplier kind from the relics in house slots
 * kFirstRelicSlot … kHouseSlots - 1. It then gathers each member's best defences and derives the
 * stone's regeneration and maximum health from the members' maximum health. refreshedStoneMaximum
 * links setLifestoneMaxHealth and updateStats, and refreshPowerStats fills the five stats that
 * computePower reads.
 */
#include "game/covenants/Covenant.h"

#include "game/covenants/CovenantDefinition.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/ItemBase.h"
#include "game/entities/Actor.h"
#include "game/entities/Inventory.h"
#include "game/entities/Recruit.h"
#include "game/entities/Sentient.h"
#include "game/world/Game.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {
int stat(CovenantStat s)
{
    return static_cast<int>(s);
}

int clampToInt(double value)
{
    // A NaN compares unequal to itself, so it maps to 0. Any other value is clamped into int range
    // before the cast, because casting an out-of-range double to int is undefined.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

Covenant::Covenant()
{
    // Every multiplier starts neutral at 1.0 until updateStats stores the relic products.
    multipliers.fill(1.0f);
    inventory = std::make_unique<Inventory>();
    const GameData* data = GameData::instance();
    // Without GameData the covenant gets no recruit slots.
    resizeRecruitSlots(data ? data->rules().maxRecruits : 0);
}

Covenant::~Covenant() = default;

// ---- CovenantBase slots

void Covenant::setLifestoneHealth(int health)
{
    // With no stone, setting does nothing and the getters report 0; the base lifestoneHealth
    // fields are not used here.
    if (Entity* stone = lifestone.get())
        stone->setHealth(health);
}

int Covenant::getLifestoneHealth() const
{
    const Entity* stone = lifestone.get();
    return stone ? stone->getHealth() : 0;
}

void Covenant::setLifestoneMaxHealth(int health)
{
    Entity* stone = lifestone.get();
    if (!stone)
        return;
    stone->setMaxHealth(health);
    // Lowering the maximum pulls the health down with it.
    if (stone->getHealth() > health)
        stone->setHealth(health);
    // -1 marks the maximum as set from outside, so the next updateStats cannot match it and will
    // not treat its own larger maximum as member growth.
    refreshedStoneMaximum = -1;
}

int Covenant::getLifestoneMaxHealth() const
{
    const Entity* stone = lifestone.get();
    return stone ? stone->getMaxHealth() : 0;
}

int Covenant::getInfluence() const
{
    return influence.total();
}

int Covenant::sumRelationValues() const
{
    // The Taxes multiplier scales the whole base figure (income, routes and guard costs) and
    // floors it: 1.5 × 7 gives 10, and 1.5 × -7 gives -11.
    return clampToInt(
        std::floor(static_cast<double>(getMultiplier(static_cast<int>(CovenantMultiplier::Taxes))) *
                   CovenantBase::sumRelationValues()));
}

float Covenant::getMultiplier(int kind) const
{
    // A kind outside the array reads as the neutral 1.0.
    return kind >= 0 && kind < static_cast<int>(multipliers.size()) ? multipliers[static_cast<size_t>(kind)]
                                                                    : 1.0f;
}

bool Covenant::isExcludedFromKillCredit() const
{
    const Game* game = Game::instance();
    const Covenant* player = game ? game->getPlayerCovenant() : nullptr;
    // False without a game or player covenant, and false while linkedCovenant is unset (-1).
    return player && linkedCovenant != -1 && linkedCovenant == player->index;
}

// ---- Stats

InventoryGroup* Covenant::getHouseGroup() const
{
    return inventory ? inventory->getOwnGroup(kHouseGroup) : nullptr;
}

ItemBase* Covenant::getHouseItem(int slot) const
{
    // A slot outside 0 … kHouseSlots - 1, or past the group's size, gives null.
    const InventoryGroup* house = slot >= 0 && slot < kHouseSlots ? getHouseGroup() : nullptr;
    return house && slot < house->getSize() ? house->getItem(slot) : nullptr;
}

int Covenant::itemWorth(const ItemBase* item)
{
    if (!item)
        return 0;
    // Worth is value × quantity (stacks only) × type multiplier, rounded up; value 2.5, quantity 3
    // and multiplier 1 give 7.5, which becomes 8.
    double worth = item->calculateValue();
    if (item->isStack())
        worth *= item->getQuantity();
    worth *= item->getTypeMultiplier();
    return clampToInt(std::ceil(worth));
}

int Covenant::inventoryGroupWorth(InventoryBase* source)
{
    if (!source)
        return 0;
    long long total = 0;
    // Reads 18 slots of the source's Equipment group, summing in long long so the total can be
    // capped at INT_MAX instead of overflowing.
    for (int slot = 0; slot < 18; ++slot)
        total += itemWorth(source->getItemAt(toIndex(InventoryGroupIndex::Equipment), slot));
    return static_cast<int>(std::min<long long>(total, INT_MAX));
}

int Covenant::peopleValueOfActor(const Sentient* actor)
{
    if (!actor)
        return 0;
    // Value is (level + xp/xpNeeded)², truncated; level 3 with 50 of 100 xp gives 3.5² = 12.25,
    // which becomes 12. With xpNeeded ≤ 0 the fraction is 0.
    double level = actor->getStat(toIndex(CharacterStat::Level));
    int needed = actor->getStat(toIndex(CharacterStat::XpNeeded));
    double f = needed > 0 ? static_cast<double>(actor->getStat(toIndex(CharacterStat::Xp))) / needed : 0.0;
    return clampToInt((level + f) * (level + f));
}

int Covenant::peopleValueOfRecruit(const Recruit* recruit)
{
    if (!recruit)
        return 0;
    // Same formula as peopleValueOfActor, read from the recruit's own stats.
    double level = recruit->getStat(toIndex(CharacterStat::Level));
    int needed = recruit->getStat(toIndex(CharacterStat::XpNeeded));
    double f = needed > 0 ? static_cast<double>(recruit->getStat(toIndex(CharacterStat::Xp))) / needed : 0.0;
    return clampToInt((level + f) * (level + f));
}

void Covenant::countPeople()
{
    // Only resets the People stat to 0.
    stats.set(stat(CovenantStat::People), 0);
}

void Covenant::countItems()
{
    // Only resets the Items stat to 0.
    stats.set(stat(CovenantStat::Items), 0);
}

void Covenant::refreshPowerStats()
{
    countPeople();
    countItems();
    const Entity* stone = lifestone.get();
    // The LifeStone stat is health + maximum, added in long long and clamped so two large ints
    // cannot overflow; it is 0 without a stone.
    const long long stoneSum = stone ? static_cast<long long>(stone->getHealth()) + stone->getMaxHealth() : 0;
    stats.set(stat(CovenantStat::LifeStone),
              static_cast<int>(std::clamp<long long>(stoneSum, INT_MIN, INT_MAX)));
    stats.set(stat(CovenantStat::House), covenantItemsWorth(false));
}

void Covenant::zeroPowerStats()
{
    // The same five stats that computePower weighs.
    for (CovenantStat s : {CovenantStat::House, CovenantStat::AbsoluteInfluence, CovenantStat::People,
                           CovenantStat::Items, CovenantStat::LifeStone})
        stats.set(stat(s), 0);
}

void Covenant::collectMembers(std::vector<Sentient*>& out) const
{
    // Appends to out without clearing it; recruits without an actor are skipped, then the extra
    // member, if any, comes last.
    for (const std::unique_ptr<Recruit>& recruit : recruits) {
        if (recruit && recruit->getActor())
            out.push_back(recruit->getActor());
    }
    if (Sentient* extra = getExtraMember())
        out.push_back(extra);
}

void Covenant::updateStats()
{
    // The relics are found once for all the multipliers (each member's
    // recompute lands here).
    std::array<const ItemBase*, kHouseSlots> relics{};
    size_t relicCount = 0;
    // Relics are gathered once into a fixed array, so relicCount never exceeds kHouseSlots.
    for (int slot = kFirstRelicSlot; slot < kHouseSlots; ++slot) {
        if (const ItemBase* relic = getHouseItem(slot))
            relics[relicCount++] = relic;
    }
    // Each kind becomes the product of every relic's factor for it: relics giving 1.2 and 1.5
    // yield 1.8, and no relics yield 1.0.
    for (int k = 0; k < static_cast<int>(multipliers.size()); ++k) {
        float product = 1.0f;
        for (size_t r = 0; r < relicCount; ++r)
            product *= relics[r]->getCovenantMultiplier(static_cast<CovenantMultiplier>(k));
        multipliers[static_cast<size_t>(k)] = product;
    }
    // Runs once the new multipliers are in place.
    computeGuardCosts();

    std::vector<Sentient*> members;
    collectMembers(members);
    int highest = 0;
    long long sum = 0;
    // The bests are reset first so a member who left no longer counts; with no members they stay
    // 0.
    bestArmor = 0;
    bestDefense = 0;
    bestResistances.fill(0);
    for (const Sentient* member : members) {
        highest = std::max(highest, member->getMaxHealth());
        sum += member->getMaxHealth();
        bestArmor = std::max(bestArmor, member->getStat(toIndex(CharacterStat::Armor)));
        // Defense counts at three quarters, truncated: 30 gives 22.
        int defense = static_cast<int>(0.75 * member->getStat(toIndex(CharacterStat::Defense)));
        bestDefense = std::max(bestDefense, defense);
        // Six consecutive resistance stats, starting at ResistancePhysical.
        for (int i = 0; i < 6; ++i) {
            int value = member->getStat(toIndex(CharacterStat::ResistancePhysical) + i);
            bestResistances[static_cast<size_t>(i)] =
                std::max(bestResistances[static_cast<size_t>(i)], value);
        }
    }
    const CovenantDefinition* d = getDefinition();
    float regenMult = d ? d->LifestoneRegenMult : 0.0f;
    float healthMult = d ? d->LifestoneHealthMult : 0.0f;
    // Regeneration is ceil(regenMult × highest member maximum). The stone maximum is
    // floor(LifeStone multiplier × sum × healthMult). For members with 100 and 60, regenMult 0.25,
    // healthMult 0.5 and multiplier 1, this gives regen 25 and maximum 80; with no definition both
    // are 0.
    lifestoneRegen = clampToInt(std::ceil(static_cast<double>(regenMult) * highest));
    int maximum = clampToInt(
        std::floor(static_cast<double>(getMultiplier(static_cast<int>(CovenantMultiplier::LifeStone))) *
                   static_cast<double>(sum) * healthMult));
    // A destroyed covenant with no body left (none is made for it on
    // loading) has nothing to sum: its stone keeps the pair it has, so a
    // save reads back as it was written.
    Entity* stone = destroyed && members.empty() ? nullptr : lifestone.get();
    if (stone) {
        const int before = stone->getMaxHealth();
        // A negative stored maximum means none was set yet, so health starts full at the new
        // maximum.
        if (before < 0) {
            stone->setHealth(maximum);
        } else if (!destroyed && before == refreshedStoneMaximum && maximum > before) {
            // Members that grow (a level, a class, a recruit) raise the stone's
            // health with its maximum; otherwise the stone would fall in share
            // and sound a danger nobody caused.
            stone->setHealth(std::min(stone->getHealth() + (maximum - before), maximum));
        }
        // The maximum is stored first, then health is clamped under it.
        stone->setMaxHealth(maximum);
        if (stone->getHealth() > maximum)
            stone->setHealth(maximum);
        // Remembers the value this method set. Growth raises health only when the stone still
        // holds that value: with before 80, a new maximum of 100 and health 50, health becomes 70.
        refreshedStoneMaximum = maximum;
    }
}

int Covenant::getLifestoneStat(int statIndex) const
{
    // Defense and Armor give the stored bests; any other index is taken as an offset from
    // ResistancePhysical.
    if (statIndex == toIndex(CharacterStat::Defense))
        return bestDefense;
    if (statIndex == toIndex(CharacterStat::Armor))
        return bestArmor;
    int resistance = statIndex - toIndex(CharacterStat::ResistancePhysical);
    return getBestResistance(resistance);
}

void Covenant::addRelicStatBonus(int statIndex, int& value, int group) const
{
    // Relics count as equipment: plain values (0) and item-field values (1).
    if (group != 0 && group != 1)
        return;
    // Stat indices outside the character stats add nothing; otherwise each relic's bonus for that
    // stat is added to value.
    if (statIndex < 0 || statIndex >= kCharacterStatCount)
        return;
    for (int slot = kFirstRelicSlot; slot < kHouseSlots; ++slot) {
        if (const ItemBase* relic = getHouseItem(slot))
            value += relic->getStatBonus(static_cast<CharacterStat>(statIndex));
    }
}

void Covenant::addRelicStatBonuses(int group, std::vector<int>& totals) const
{
    if (group != 0 && group != 1)
        return;
    for (int slot = kFirstRelicSlot; slot < kHouseSlots; ++slot) {
        if (const ItemBase* relic = getHouseItem(slot))
            relic->addStatBonuses(totals, [](int) { return false; });
    }
}

int Covenant::getRelationToEntity(const Entity* entity) const
{
    // Codes: 2 for no entity, an out-of-range index or any non-hostile treaty; 4 for the
    // covenant's own entity; 0 for War or Raid.
    if (!entity)
        return 2;
    const Covenant* other = entity->getCovenant();
    if (other == this)
        return 4;
    int otherIndex = entity->getCovenantIndex();
    // Checking against getRelationCount first means this lookup never creates a record.
    if (otherIndex < 0 || otherIndex >= kMaxCovenants || otherIndex >= getRelationCount())
        return 2;
    int treaty = getRelationState(otherIndex);
    return treaty == static_cast<int>(CovenantTreaty::War) || treaty == static_cast<int>(CovenantTreaty::Raid)
               ? 0
               : 2;
}

void Covenant::onMemberItemChanged(Entity* member, ItemBase*)
{
    // Only members of this covenant are handled, and only a guard actor triggers the full
    // updateStats.
    if (!member || member->getCovenant() != this)
        return;
    const Actor* actor = dynamic_cast<const Actor*>(member);
    if (actor && actor->isCovenantGuard())
        updateStats();
}
