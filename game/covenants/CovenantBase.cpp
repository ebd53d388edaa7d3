/*
 * Holds what every covenant shares: the relation table, treaty predicates, name fallbacks, power
 * and income figures. Records come into being on first use through record and ensureRelation,
 * which every relation getter and setter goes through, so an index in range always has a record.
 * The treaty and route setters call onTreatyChanged or onTradeRouteChanged only when the value
 * really changes. The virtual slots give neutral defaults that a derived covenant overrides. The
 * two static helpers decide which side of a war a third covenant is called to.
 */
#include "game/covenants/CovenantBase.h"

#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "game/covenants/CovenantDefinition.h"
#include "game/definitions/GameData.h"
#include "game/definitions/InventoryBase.h"

#include <algorithm>
#include <cmath>

namespace {

// The treaty reported for an index that has no record.
constexpr int kTreatyPeace = static_cast<int>(CovenantTreaty::Peace);

int stat(CovenantStat s)
{
    return static_cast<int>(s);
}

bool isHostileTreaty(int treaty)
{
    return treaty == static_cast<int>(CovenantTreaty::War) ||
           treaty == static_cast<int>(CovenantTreaty::Raid);
}

bool isProtectionTreaty(int treaty)
{
    return treaty == static_cast<int>(CovenantTreaty::MutualProtectionPact) ||
           treaty == static_cast<int>(CovenantTreaty::Alliance);
}

bool isPactTreaty(int treaty)
{
    // Both protection treaties count as pacts too.
    return treaty == static_cast<int>(CovenantTreaty::NonAggressionPact) || isProtectionTreaty(treaty);
}

float clampRelation(float value)
{
    // Relations always stay within 0 … 100.
    return std::clamp(value, 0.0f, 100.0f);
}

} // namespace

CovenantBase::CovenantBase() : stats(kCovenantStatCount)
{
    // Defaults of four NPCs and a life-stone limit of 100, in a stat list sized to every covenant
    // stat.
    stats.set(stat(CovenantStat::MaxNPCs), 4);
    stats.set(stat(CovenantStat::MaxLifeStone), 100);
}

CovenantBase::~CovenantBase() = default;

// ---- Virtual slots

void CovenantBase::setDefinitionIndex(int definition)
{
    definitionIndex = definition;
}

void CovenantBase::setDefinitionByName(const std::string& definitionName)
{
    const GameData* data = GameData::instance();
    // Without GameData the index becomes -1.
    setDefinitionIndex(data ? data->findCovenantDefinition(definitionName) : -1);
}

// Empty hooks; a derived covenant overrides them to react to changes.
void CovenantBase::onTreatyChanged(int) {}

void CovenantBase::onTradeRouteChanged(int) {}

void CovenantBase::setLifestoneHealth(int health)
{
    lifestoneHealth = health;
}

int CovenantBase::getLifestoneHealth() const
{
    return lifestoneHealth;
}

void CovenantBase::setLifestoneMaxHealth(int health)
{
    lifestoneMaxHealth = health;
}

int CovenantBase::getLifestoneMaxHealth() const
{
    return lifestoneMaxHealth;
}

int CovenantBase::getInfluence() const
{
    return 0;
}

int CovenantBase::sumRelationValues() const
{
    // Base income is computed once and passed to each route as its cap, and only records with a
    // route add income. With base 10, one route worth 5 and guard costs 20, the result is -5.
    int base = getBaseIncome();
    long long total = 0;
    for (int i = 0; i < m_relationCount; ++i) {
        const RelationRecord& r = m_relations[static_cast<size_t>(i)];
        if (r.tradeRoute != static_cast<int>(TradeRoute::None))
            total += getRelationValue(base, i, r.tradeRoute, r.tradeRouteTime);
    }
    total += base;
    total -= getGuardCosts();
    return static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
}

int CovenantBase::getRelationValue(int, int, int, const GameTime&) const
{
    return 0;
}

bool CovenantBase::isPlayerCovenant() const
{
    return false;
}

// ---- Relation table

bool CovenantBase::ensureRelation(int other) const
{
    // The unsigned cast rejects negatives too. Every index up to other gets a fresh default
    // record, so the records stay contiguous: with a count of 2 and other 5, records 2 … 5 are
    // reset and the count becomes 6.
    if (static_cast<unsigned>(other) >= static_cast<unsigned>(kMaxCovenants))
        return false;
    while (m_relationCount <= other)
        m_relations[static_cast<size_t>(m_relationCount++)] = RelationRecord();
    return true;
}

RelationRecord* CovenantBase::record(int other) const
{
    return ensureRelation(other) ? &m_relations[static_cast<size_t>(other)] : nullptr;
}

const RelationRecord* CovenantBase::getRelationRecord(int other) const
{
    return record(other);
}

float CovenantBase::getRelation(int other) const
{
    const RelationRecord* r = record(other);
    return r ? r->relation : 0.0f;
}

void CovenantBase::setRelation(int other, float value)
{
    RelationRecord* r = record(other);
    if (!r)
        return;
    // The explicit check is needed because std::clamp would let a NaN through unchanged.
    if (std::isnan(value)) {
        debugPrint(2, "Covenant %d: relation towards %d is not a number; kept at %g\n", index, other,
                   static_cast<double>(r->relation));
        return;
    }
    r->relation = clampRelation(value);
}

void CovenantBase::changeRelation(int other, float delta)
{
    RelationRecord* r = record(other);
    // The sum is clamped by setRelation: 95 + 10 stores 100.
    if (r)
        setRelation(other, r->relation + delta);
}

int CovenantBase::getRelationState(int other) const
{
    const RelationRecord* r = record(other);
    return r ? r->treaty : kTreatyPeace;
}

void CovenantBase::setRelationState(int other, int treaty)
{
    // Stamps a default GameTime.
    setRelationStateAt(other, treaty, GameTime());
}

void CovenantBase::setRelationStateAt(int other, int treaty, const GameTime& time)
{
    RelationRecord* r = record(other);
    // An unchanged treaty keeps its old stamp and does not call the hook.
    if (!r || r->treaty == treaty)
        return;
    r->treaty = treaty;
    r->treatyTime = time;
    // The hook runs after the store, so it sees the new treaty and stamp.
    onTreatyChanged(other);
}

GameTime CovenantBase::getRelationStateTime(int other) const
{
    const RelationRecord* r = record(other);
    return r ? r->treatyTime : GameTime();
}

int CovenantBase::getRelationSubState(int other) const
{
    const RelationRecord* r = record(other);
    return r ? r->tradeRoute : static_cast<int>(TradeRoute::None);
}

void CovenantBase::setRelationSubState(int other, int tradeRoute)
{
    // Stamps a default GameTime as the route start.
    setTradeRoute(other, tradeRoute, GameTime());
}

void CovenantBase::setTradeRoute(int other, int tradeRoute, const GameTime& start)
{
    RelationRecord* r = record(other);
    // An unchanged route keeps its start time and does not call the hook.
    if (!r || r->tradeRoute == tradeRoute)
        return;
    r->tradeRoute = tradeRoute;
    r->tradeRouteTime = start;
    onTradeRouteChanged(other);
}

GameTime CovenantBase::getTradeRouteTime(int other) const
{
    const RelationRecord* r = record(other);
    return r ? r->tradeRouteTime : GameTime();
}

bool CovenantBase::isHostile(int other) const
{
    // A destroyed covenant answers false to all four predicates without touching the table.
    const RelationRecord* r = destroyed ? nullptr : record(other);
    return r && isHostileTreaty(r->treaty);
}

bool CovenantBase::hasPact(int other) const
{
    const RelationRecord* r = destroyed ? nullptr : record(other);
    return r && isPactTreaty(r->treaty);
}

bool CovenantBase::hasProtectionPact(int other) const
{
    const RelationRecord* r = destroyed ? nullptr : record(other);
    return r && isProtectionTreaty(r->treaty);
}

bool CovenantBase::isFriendly(int other) const
{
    const RelationRecord* r = destroyed ? nullptr : record(other);
    // A trade route alone is enough to count as friendly.
    return r && (isPactTreaty(r->treaty) || r->tradeRoute != static_cast<int>(TradeRoute::None));
}

// ---- Identity and figures

const CovenantDefinition* CovenantBase::getDefinition() const
{
    const GameData* data = GameData::instance();
    return data ? data->getCovenantDefinition(definitionIndex) : nullptr;
}

std::string CovenantBase::getName() const
{
    // The own name wins; otherwise the definition's entry name, which is empty without a
    // definition.
    return name.empty() ? getDefinitionName() : name;
}

std::string CovenantBase::getDefinitionName() const
{
    const CovenantDefinition* d = getDefinition();
    return d ? d->getEntryName() : std::string();
}

std::string CovenantBase::getDefinitionShortName() const
{
    const CovenantDefinition* d = getDefinition();
    return d ? d->shortName : std::string();
}

std::string CovenantBase::getDisplayName() const
{
    std::string shortName = getDefinitionShortName();
    if (!shortName.empty())
        return shortName;
    return name.empty() ? getDefinitionName() : name;
}

int CovenantBase::getColorType() const
{
    const CovenantDefinition* d = getDefinition();
    // 0 without a definition.
    return d ? d->color : 0;
}

int CovenantBase::computePower(float lifeStoneShare) const
{
    const GameData* data = GameData::instance();
    if (!data)
        return 0;
    // The five stats line up with the rules' covenantPowerMult entries; only the fifth (LifeStone)
    // is scaled by the share. With all multipliers 1, stats 10, 0, 0, 0, 40 and share 0.5, the sum
    // is 30.
    static constexpr CovenantStat kPowerStats[5] = {CovenantStat::House, CovenantStat::AbsoluteInfluence,
                                                    CovenantStat::People, CovenantStat::Items,
                                                    CovenantStat::LifeStone};
    const auto& mult = data->rules().covenantPowerMult;
    float sum = 0.0f;
    for (size_t k = 0; k < 5; ++k)
        sum +=
            mult[k] * static_cast<float>(stats.get(stat(kPowerStats[k]))) * (k == 4 ? lifeStoneShare : 1.0f);
    return roundToInt(sum);
}

int CovenantBase::getBaseIncome() const
{
    const GameData* data = GameData::instance();
    // The income comes from the level table for the current influence, with negative entries
    // raised to 0.
    return data ? std::max(0, data->getInfluenceForLevel(getInfluence())) : 0;
}

int CovenantBase::getTradeRouteIncomeWith(int other) const
{
    const RelationRecord* r = record(other);
    // No record, or no route, earns nothing.
    if (!r || r->tradeRoute == static_cast<int>(TradeRoute::None))
        return 0;
    return getRelationValue(getBaseIncome(), other, r->tradeRoute, r->tradeRouteTime);
}

int CovenantBase::getGuardCosts() const
{
    return stats.get(stat(CovenantStat::GuardCosts));
}

void CovenantBase::addCrystals(int amount)
{
    stats.add(stat(CovenantStat::Money), amount);
}

int CovenantBase::treatyCallingToVictim(int withAggressor, int withVictim)
{
    constexpr int kWar = static_cast<int>(CovenantTreaty::War);
    constexpr int kRaid = static_cast<int>(CovenantTreaty::Raid);
    constexpr int kProtection = static_cast<int>(CovenantTreaty::MutualProtectionPact);
    constexpr int kAlliance = static_cast<int>(CovenantTreaty::Alliance);
    // A covenant already at War or Raid with the aggressor is not called. Protection calls unless
    // it is also held with the aggressor, or an alliance is; an alliance calls unless it is also
    // shared with the aggressor. Peace with the aggressor and Alliance with the victim gives
    // Alliance, while Alliance with the aggressor and protection with the victim gives 0.
    if (withAggressor == kWar || withAggressor == kRaid)
        return 0;
    if (withVictim == kProtection && withAggressor != kProtection && withAggressor != kAlliance)
        return kProtection;
    if (withVictim == kAlliance && withAggressor != kAlliance)
        return kAlliance;
    return 0;
}

bool CovenantBase::allianceCallsToAggressor(int withAggressor, int withVictim)
{
    constexpr int kAlliance = static_cast<int>(CovenantTreaty::Alliance);
    const bool atWar = withVictim == static_cast<int>(CovenantTreaty::War) ||
                       withVictim == static_cast<int>(CovenantTreaty::Raid);
    // Called to the aggressor only when allied with it, not allied with the victim, and not
    // already at War or Raid with the victim.
    return !atWar && withAggressor == kAlliance && withVictim != kAlliance;
}
