/*
 * Mirrors one covenant on the client in two steps: parseSection reads and checks the bytes into a
 * CovenantSection without touching the mirror, and readSection then applies a checked section and
 * cannot fail. readSection depends on parseSection having range-checked trait ids against the game
 * data's trait list, because it indexes that list directly. The first applied section only sets
 * the starting state. m_received is set at the end of each readSection, so only later sections can
 * play the eliminated sound or show the low-relation help topic.
 */
#include "client/mirrors/CovenantClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/InventoryClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/resources/ResourceSystem.h"
#include "game/covenants/CovenantTrait.h"
#include "game/definitions/GameData.h"

#include <algorithm>

namespace {

int stat(CovenantStat s)
{
    return static_cast<int>(s);
}

// Stores the failing field's name and returns false, so each parse step can report and stop in a
// single return.
bool fail(std::string& field, const char* name)
{
    field = name;
    return false;
}

// Without game data the count is 0, so every trait id in a section fails parsing.
size_t traitCount()
{
    const GameData* data = GameData::instance();
    return data ? data->getCovenantTraits().size() : 0;
}

} // namespace

CovenantClient::CovenantClient(int covenantIndex)
{
    index = covenantIndex;
    inventory = std::make_unique<InventoryClient>();
    if (ResourceSystem* resources = ResourceSystem::instance()) {
        m_eliminatedSound = resources->loadIfTyped(kEliminatedSound);
    }
}

CovenantClient::~CovenantClient() = default;

InventoryClient& CovenantClient::getInventory()
{
    // The constructor stores an InventoryClient in inventory, and this downcast relies on that.
    return static_cast<InventoryClient&>(*inventory);
}

bool CovenantClient::parseSection(ByteBuffer& in, uint32_t covenantCount, CovenantSection& out,
                                  std::string& field)
{
    // Resets out first so relations, traits and other fields from an earlier parse never carry
    // over.
    out = CovenantSection();
    out.definition = in.readInt();
    out.name = in.readString();
    out.home = in.readZonePosition();
    out.destroyed = in.readUInt() != 0;
    for (int32_t& counter : out.influence) {
        counter = in.readInt();
    }
    out.guardCosts = in.readInt();
    out.people = in.readInt();
    out.items = in.readInt();
    out.lifeStone = in.readInt();
    out.house = in.readInt();
    out.money = in.readInt();
    out.level = in.readInt();
    out.lifestoneHealth = in.readInt();
    out.lifestoneMaxHealth = in.readInt();
    // Failure is checked after each group of reads, so the reported field names the group in which
    // reading failed.
    if (in.failed()) {
        return fail(field, "covenant section");
    }
    // The entries go through the real reader on a scratch covenant, so that
    // every rule of the stored record applies.
    CovenantBase scratch;
    // Makes one entry per covenant; an entry whose scratch record is missing keeps a default
    // RelationRecord.
    out.relations.resize(covenantCount);
    for (uint32_t i = 0; i < covenantCount; ++i) {
        if (!scratch.readRelationEntry(in, static_cast<int>(i))) {
            return fail(field, "covenant relation entry");
        }
        if (const RelationRecord* record = scratch.getRelationRecord(static_cast<int>(i))) {
            out.relations[i] = *record;
        }
    }
    out.questState = in.readInt();
    uint32_t traits = in.readCount(4);
    if (in.failed()) {
        return fail(field, "covenant quest state and trait count");
    }
    out.traits.resize(traits);
    for (int32_t& trait : out.traits) {
        trait = in.readInt();
    }
    out.leaderGold = in.readInt();
    out.beingRaided = in.readUInt() != 0;
    out.raidTarget = in.readInt();
    if (in.failed()) {
        return fail(field, "covenant traits and raid values");
    }
    for (int32_t trait : out.traits) {
        if (trait < 0 || static_cast<size_t>(trait) >= traitCount()) {
            return fail(field, "covenant trait id (outside the trait list)");
        }
    }
    // -1 means no raid target; any other value must index a covenant, so with 4 covenants only 0 …
    // 3 pass.
    if (out.raidTarget != -1 &&
        (out.raidTarget < 0 || static_cast<uint32_t>(out.raidTarget) >= covenantCount)) {
        return fail(field, "covenant raid target (no such covenant)");
    }
    return true;
}

void CovenantClient::readSection(const CovenantSection& s)
{
    setDefinitionIndex(s.definition);
    name = s.name;
    housePosition = s.home;
    // Only a change from standing to destroyed after an earlier section plays the sound, so
    // receiving an already destroyed covenant first stays silent.
    if (m_received && s.destroyed && !destroyed) {
        if (const Client* client = Client::instance()) {
            client->playInterfaceSound(m_eliminatedSound);
        }
    }
    destroyed = s.destroyed;
    static constexpr CovenantStat kInfluence[] = {
        CovenantStat::InfluenceAdventure, CovenantStat::InfluenceCompetition, CovenantStat::InfluenceWorld,
        CovenantStat::InfluenceTransferred};
    // The counters are summed in 64 bits and clamped into int, so 2,000,000,000 + 1,000,000,000 =
    // 3,000,000,000 is stored as 2,147,483,647.
    int64_t total = 0;
    for (size_t i = 0; i < s.influence.size(); ++i) {
        stats.set(stat(kInfluence[i]), s.influence[i]);
        total += s.influence[i];
    }
    stats.set(stat(CovenantStat::AbsoluteInfluence),
              static_cast<int>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)));
    stats.set(stat(CovenantStat::GuardCosts), s.guardCosts);
    stats.set(stat(CovenantStat::People), s.people);
    stats.set(stat(CovenantStat::Items), s.items);
    stats.set(stat(CovenantStat::LifeStone), s.lifeStone);
    stats.set(stat(CovenantStat::House), s.house);
    stats.set(stat(CovenantStat::Money), s.money);
    level = s.level;
    setLifestoneHealth(s.lifestoneHealth);
    setLifestoneMaxHealth(s.lifestoneMaxHealth);
    for (size_t i = 0; i < s.relations.size(); ++i) {
        int other = static_cast<int>(i);
        // Covenants that ensureRelation refuses are skipped, so their relation, treaty and trade
        // route stay as they were.
        if (!ensureRelation(other)) {
            continue;
        }
        const RelationRecord& r = s.relations[i];
        float before = getRelation(other);
        setRelation(other, r.relation);
        // A relation toward the last covenant that falls to 45 or below. The
        // first section only tells where relations start: offered then, the
        // topic stood before the game's first one.
        bool last = i + 1 == s.relations.size() && other != index;
        if (m_received && last && before > 45.0f && getRelation(other) <= 45.0f) {
            if (Client* client = Client::instance()) {
                client->showHelpTopic("LowRelation");
            }
        }
        setRelationState(other, r.treaty);
        setTradeRoute(other, r.tradeRoute, r.tradeRouteTime);
    }
    m_questState = s.questState;
    m_traits.clear();
    if (const GameData* data = GameData::instance()) {
        for (int32_t trait : s.traits) {
            // Each id was range-checked by parseSection against this same list; without game data
            // no traits are kept.
            m_traits.push_back(data->getCovenantTraits()[static_cast<size_t>(trait)].definition);
        }
    }
    m_leaderGold = s.leaderGold;
    m_beingRaided = s.beingRaided;
    raidTarget = s.raidTarget;
    m_received = true;
}

int CovenantClient::getInfluence() const
{
    return stats.get(stat(CovenantStat::AbsoluteInfluence));
}

int CovenantClient::getRelationValue(int cap, int other, int tradeRoute, const GameTime& since) const
{
    const GameClient* game = GameClient::instance();
    const GameData* data = GameData::instance();
    const CovenantClient* covenant = game ? game->getCovenant(other) : nullptr;
    if (!covenant || !data) {
        return 0;
    }
    int curve = data->getInfluenceForLevel(covenant->getInfluence());
    // The other covenant's influence curve limits the cap, and a curve below 1 zeroes it: a cap of
    // 100 with curve 60 gives 60, and with curve 0 gives 0.
    cap = std::min(cap, curve < 1 ? 0 : curve);
    // The value comes from the game time elapsed since the route's start, the route kind and the
    // limited cap.
    return data->getTradeRouteValue(game->getGameTime() - since, tradeRoute, cap);
}

const CovenantTrait* CovenantClient::getTrait(int i) const
{
    // An index outside 0 … getTraitCount()-1 gives null instead of reading past m_traits.
    return i >= 0 && i < getTraitCount() ? m_traits[static_cast<size_t>(i)] : nullptr;
}

std::string CovenantClient::getRelationName(int other) const
{
    const GameData* data = GameData::instance();
    // Gives an empty name without game data or a definition; a missing relation record falls back
    // to relation 0's name.
    if (!data || !getDefinition()) {
        return {};
    }
    const RelationRecord* record = getRelationRecord(other);
    return data->getRelationName(record ? static_cast<int>(record->relation) : 0);
}
