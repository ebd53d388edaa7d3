/*
 * Creates, finds, picks and levels the town's NPCs. Slot i of m_townNpcs holds the actor made from
 * the settings' type name i. That actor is looked up as the monster type "Npc" plus the type's
 * name, placed near the rules' stand for slot i and registered in the entity table. Lookups by
 * type take the first slot of that type. Random picks and counts skip empty slots and dead NPCs.
 * Levelling raises every slot's NPC, and the tutor, to a player's level while keeping each one's
 * share of health.
 */
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/MonsterType.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/entities/Vendor.h"
#include "game/world/Game.h"

#include <algorithm>

namespace {

// Rings searched around a town NPC's stand.
constexpr int kNpcRings = 4;

bool isLiving(const Actor* actor)
{
    return actor && actor->getMaxHealth() > 0 && actor->getHealth() > 0;
}

} // namespace

Actor* Game::getTutor() const
{
    return m_tutor.get();
}

Actor* Game::makeTownNpc(int npcType, int slot)
{
    const GameData* data = GameData::instance();
    const std::string typeName = getNpcTypeName(npcType);
    MonsterType* type = data ? data->findMonsterType("Npc" + typeName) : nullptr;
    if (!type || !type->archetype) {
        debugPrint(2, "Town NPC slot %d: there is no monster type \"Npc%s\"; the slot stays empty\n", slot,
                   typeName.c_str());
        return nullptr;
    }
    // A type whose entry sets "Vendor" keeps a shop.
    const DatabaseEntry* entry = type->getEntry();
    const Database* db = Database::instance();
    // Only the actor's class is chosen here: a Vendor when the entry's "Vendor" value is nonzero,
    // else a plain Actor. Both are set up from the type at level 1.
    Actor* actor = db && entry && db->getInt(entry, "Vendor") != 0 ? new Vendor() : new Actor();
    actor->initFromMonsterType(type, 1);
    const GameRules& rules = worldRules();
    ZonePosition stand(0, 0.0f, 0.0f);
    int facing = actor->getDirection();
    // A slot outside the rules' stand list keeps zone 0 at (0, 0) and the facing the actor already
    // had. Inside it, the position and the direction come from the same index of both lists.
    if (slot >= 0 && slot < static_cast<int>(rules.npcPositions.size())) {
        stand = rules.npcPositions[static_cast<size_t>(slot)];
        facing = rules.npcDirections[static_cast<size_t>(slot)];
    }
    ZonePosition spot = stand;
    findFreeSpotNear(stand, kNpcRings, spot, actor, true);
    actor->setPosition(spot);
    actor->setDirection(facing);
    actor->addStatusEffectByName("EnhancementTownNpc", actor, 1);
    // The enhancement raises the maximum only: townsfolk start whole.
    actor->setHealth(actor->getMaxHealth());
    // A full entity table gives a negative index. The actor was never registered, so it is deleted
    // here and the slot stays empty.
    if (addEntity(actor) < 0) {
        debugPrint(3, "Town NPC slot %d: the entity table is full\n", slot);
        delete actor;
        return nullptr;
    }
    return actor;
}

void Game::createTownNpc(int slot)
{
    const std::vector<std::string>& types = m_settings.npcTypes;
    if (slot < 0 || slot >= static_cast<int>(types.size())) {
        return;
    }
    // The slot list is grown to the settings' length first, so one slot can be made even before
    // createTownNpcs ran. It is never shrunk here.
    if (m_townNpcs.size() < types.size()) {
        m_townNpcs.resize(types.size());
    }
    const int type = static_cast<int>(parseNpcType(types[static_cast<size_t>(slot)]));
    // The former NPC is left to the entity table.
    m_townNpcs[static_cast<size_t>(slot)] = makeTownNpc(type, slot);
}

void Game::createTownNpcs()
{
    // Clearing before the resize leaves every slot null, so each slot gets a freshly made actor.
    m_townNpcs.clear();
    m_townNpcs.resize(m_settings.npcTypes.size());
    for (int i = 0; i < static_cast<int>(m_townNpcs.size()); ++i) {
        createTownNpc(i);
    }
}

std::vector<int> Game::emptyTownNpcSlots() const
{
    std::vector<int> empty;
    for (int slot = 0; slot < static_cast<int>(m_settings.npcTypes.size()); ++slot) {
        // Only a null pointer counts as empty: a dead NPC still held in its slot is not listed.
        if (!getTownNpcAt(slot)) {
            empty.push_back(slot);
        }
    }
    return empty;
}

Actor* Game::getTownNpcAt(int slot) const
{
    return slot >= 0 && slot < getTownNpcCount() ? m_townNpcs[static_cast<size_t>(slot)].get() : nullptr;
}

int Game::getTownNpcType(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_settings.npcTypes.size())) {
        return 0;
    }
    return static_cast<int>(parseNpcType(m_settings.npcTypes[static_cast<size_t>(slot)]));
}

int Game::findTownNpcIndex(int npcType) const
{
    for (int i = 0; i < static_cast<int>(m_settings.npcTypes.size()); ++i) {
        if (getTownNpcType(i) == npcType) {
            return i;
        }
    }
    return -1;
}

Actor* Game::getTownNpc(int npcType) const
{
    return getTownNpcAt(findTownNpcIndex(npcType));
}

int Game::countLivingTownNpcs() const
{
    return static_cast<int>(std::count_if(m_townNpcs.begin(), m_townNpcs.end(),
                                          [](const SafePtr<Actor>& npc) { return isLiving(npc.get()); }));
}

Actor* Game::pickRandomTownNpc() const
{
    const int n = countLivingTownNpcs();
    if (n == 0) {
        return nullptr;
    }
    // r is an index among the living NPCs, and the min keeps it at n - 1 at most. With n = 3 and a
    // draw of 0.7, r = 2: the third living NPC in slot order. seen advances only for living ones.
    const int r = std::min(static_cast<int>(randomFloat(0) * static_cast<float>(n)), n - 1);
    int seen = 0;
    for (const SafePtr<Actor>& npc : m_townNpcs) {
        if (isLiving(npc.get()) && seen++ == r) {
            return npc.get();
        }
    }
    return nullptr;
}

void Game::levelTownNpcsTo(const Player* player)
{
    if (!player) {
        return;
    }
    const int target = player->getStat(toIndex(CharacterStat::Level));
    for (const SafePtr<Actor>& slot : m_townNpcs) {
        raiseTownNpc(slot.get(), target);
    }
    // The tutor stands in the town outside the slots: one of the townsfolk.
    raiseTownNpc(m_tutor.get(), target);
}

void Game::raiseTownNpc(Actor* npc, int target)
{
    const int level = toIndex(CharacterStat::Level);
    // One levelUp per pass until the target is reached; a null npc does nothing. A pass that
    // leaves the level unchanged ends the loop, so a capped NPC cannot loop forever.
    while (npc && npc->getStat(level) < target) {
        const int before = npc->getStat(level);
        const int64_t health = npc->getHealth();
        const int64_t maximum = npc->getMaxHealth();
        npc->levelUp();
        // The same share of the new maximum, rounded up.
        const int64_t now = npc->getMaxHealth();
        // Example: 30 of 100 health with a new maximum of 150 gives (30 × 150 + 99) / 100 = 45. A
        // dead NPC or a zero maximum gives 0, so levelling never revives anyone.
        npc->setHealth(maximum > 0 && health > 0 ? static_cast<int>((health * now + maximum - 1) / maximum)
                                                 : 0);
        npc->giveStartingEquipment();
        if (npc->getStat(level) <= before) {
            break; // at the level cap
        }
    }
}
