// What a thief, a siege and a town attack do in the world: where an attack
// gathers, the thief's round of the vendors, its thefts and its end, and the
// siege engines' bombardment.
#include "engine/core/Random.h"
#include "engine/data/Localization.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/StatChangeList.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/Money.h"
#include "game/definitions/MonsterType.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/entities/Vendor.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/Game.h"
#include "game/world/Level.h"
#include "game/world/NpcDisplayName.h"
#include "game/world/ServerLink.h"
#include "game/world/World.h"

#include <algorithm>

namespace {

// Passed as the second argument of every sendGameMessage call in this file, so all thief and
// attack news share one value.
constexpr int kNews = 3;
// Lifetime given to spawnEntity for the effect left where the thief vanishes.
constexpr float kEffectSeconds = 5.0f;
// Zone -1 at the origin: where a vanished thief is parked, and where siege shots aim when no town
// level exists.
const ZonePosition kNowhere{-1, 0.0f, 0.0f};

// floor(random × n), kept below n.
int drawBelow(int n)
{
    // For n = 4 and r = 0.6 this gives floor(2.4) = 2; the min only matters if float rounding
    // reaches n. Callers pass n >= 1, because n = 0 would give -1.
    return std::min(n - 1, static_cast<int>(randomFloat() * static_cast<float>(n)));
}

// Resolves the town NPC slot for this type and returns it only when that NPC is a Vendor; a
// missing game, no slot, or a non-vendor in the slot all give null.
Vendor* vendorOfType(int npcType)
{
    Game* game = Game::instance();
    const int slot = game ? game->findTownNpcIndex(npcType) : -1;
    return slot >= 0 ? dynamic_cast<Vendor*>(game->getTownNpcAt(slot)) : nullptr;
}

} // namespace

// With chance attackTownCenterChance the attack gathers in zone 0 near the town centre cell;
// otherwise it goes to a random covenant's lifestone. Example: centre cell (10, 12), gridSize 4
// and maxDistance 8 give a base of (40, 48), with x in [32, 48) and y in [40, 56).
void Quest::pickTownAttackTarget()
{
    Game* game = Game::instance();
    if (!game || !definition) {
        return;
    }
    // Read once so that both announcements use the same kind text.
    const std::string kind = getKindText();
    if (randomFloat() < definition->attackTownCenterChance) {
        const GameRules& rules = worldRules();
        const float d = definition->maxDistance;
        ZonePosition at{0, static_cast<float>(rules.townCenterCellX) * rules.gridSize,
                        static_cast<float>(rules.townCenterCellY) * rules.gridSize};
        // -d + r·2d spreads the offset evenly over [-d, d) on each axis, drawn independently.
        at.x += -d + randomFloat() * 2.0f * d;
        at.y += -d + randomFloat() * 2.0f * d;
        at.normalize();
        attackPosition = at;
        sendGameMessage(wrapText("QuestTownAttackCenter", "%s", kind.c_str()), kNews);
        return;
    }
    // When no covenant is picked, attackPosition keeps its earlier value and no news is sent.
    if (const Covenant* covenant = game->pickRandomCovenant()) {
        attackPosition = covenant->getPositionNearLifestone();
        sendGameMessage(wrapText("QuestTownAttackHouse", "%s %s", kind.c_str(),
                                 game->getCovenantColoredName(covenant->index).c_str()),
                        kNews);
    }
}

// A vendor counts as open only when it exists and has random stock for the thief to take.
bool Quest::isVendorOpen(NpcType npcType)
{
    Vendor* vendor = vendorOfType(toIndex(npcType));
    return vendor && vendor->hasRandomStock();
}

// Collects the open vendors in a fixed order, picks one evenly, and moves the visible thief to
// that vendor's stand. It returns true only when the thief has won, which ends the quest. With no
// open vendor the thief either wins or hides, depending on winWhenNone.
bool Quest::moveThief(bool winWhenNone)
{
    Entity* thief = questNpc.get();
    if (!thief) {
        return false;
    }
    std::vector<NpcType> open;
    for (NpcType t : {NpcType::VendorBasic, NpcType::VendorWeapon, NpcType::VendorArmor, NpcType::Gambler}) {
        if (isVendorOpen(t)) {
            open.push_back(t);
        }
    }
    if (open.empty()) {
        if (winWhenNone) {
            thiefWins();
            return true;
        }
        hidden = true;
        return false;
    }
    // Example: if only VendorBasic and Gambler are open and r = 0.7, drawBelow(2) = 1, so the
    // thief picks Gambler.
    const NpcType chosen = open[static_cast<size_t>(drawBelow(static_cast<int>(open.size())))];
    npcChoice = toIndex(chosen);
    // The stand the vendor was placed at: town NPCs take the stand of their
    // slot, so the thief's free-spot search puts it beside the vendor.
    Game* game = Game::instance();
    const int slot = game ? game->findTownNpcIndex(npcChoice) : -1;
    const auto& stands = worldRules().npcPositions;
    // If the slot has no matching stand, the thief is not moved but still becomes visible below.
    if (slot >= 0 && slot < static_cast<int>(stands.size())) {
        thief->warp(stands[static_cast<size_t>(slot)]);
    }
    // The vendor != thief test keeps an entity from turning to face itself.
    if (Vendor* vendor = vendorOfType(npcChoice); vendor && vendor != thief) {
        thief->faceTowards(vendor->getPosition(), false);
    }
    hidden = false;
    return false;
}

// Steals between minItemsStolen and maxItemsStolen items, counting both ends. Example: min 2 and
// max 5 give span 3, and drawBelow(4) in 0..3 makes n 2..5. If max is below min, span is clamped
// to 0 and n = min.
void Quest::thiefSteal()
{
    Vendor* vendor = vendorOfType(npcChoice);
    if (!questNpc.get() || !vendor || !definition) {
        return;
    }
    const int span = std::max(0, definition->maxItemsStolen - definition->minItemsStolen);
    const int n = definition->minItemsStolen + drawBelow(span + 1);
    int total = 0;
    // stealRandomItems returns how many items were taken and writes their total value into total.
    const int taken = vendor->stealRandomItems(n, total);
    if (taken > 0 && total > 0) {
        // The second format argument is the plural suffix, empty for a single item.
        sendGameMessage(wrapText("QuestThiefItemsStolen", "%d %s %s %s", taken, taken > 1 ? "s" : "",
                                 formatMoney(total).c_str(), getNpcDisplayName(vendor).c_str()),
                        kNews);
        // successCount adds up the items stolen across all thefts, and thiefWins reports that
        // total.
        successCount += taken;
    }
}

// The effect is spawned at the thief's position before the thief is moved to kNowhere, so it shows
// where the thief stood.
void Quest::thiefDisappear()
{
    Entity* thief = questNpc.get();
    Game* game = Game::instance();
    if (!thief || !game) {
        return;
    }
    if (definition && !definition->effectModelName.empty()) {
        game->spawnEntity(definition->effectModelName, thief->getPosition(), kEffectSeconds);
    }
    thief->setPosition(kNowhere);
    sendGameMessage("$$QuestThiefDisappeared$$", kNews);
    hidden = true;
}

void Quest::thiefWins()
{
    Game* game = Game::instance();
    // The quest is failed first, and the loss is announced even when no game instance exists.
    fail();
    sendGameMessage(wrapText("QuestThiefWins", "%d %s", successCount, successCount > 1 ? "s" : ""), kNews);
    if (!game) {
        return;
    }
    // id is copied first; the quest is taken from every player and then deleted only when its id
    // is non-negative and no player still holds it.
    const int number = id;
    game->dropQuestFromPlayers(number);
    if (number >= 0 && !game->isQuestHeldByPlayer(number)) {
        game->deleteQuest(number);
    }
}

// Every live spawned Actor fires one siege projectile at its own random point in level 0. The
// damage is that actor's attack damage scaled by damageMult, or by 0 when there is no definition.
void Quest::fireSiegeProjectiles()
{
    World* world = World::instance();
    Level* town = world && world->getLevelCount() > 0 ? world->getLevel(0) : nullptr;
    const float mult = definition ? definition->damageMult : 0.0f;
    for (const SafePtr<Entity>& slot : spawnedEntities) {
        // Entries whose entity is gone, or is not an Actor, are skipped.
        auto* actor = dynamic_cast<Actor*>(slot.get());
        if (!actor) {
            continue;
        }
        const ZonePosition target = town ? town->randomPositionInArea() : kNowhere;
        StatChangeList damage;
        actor->buildAttackDamageList(damage);
        damage.scale(mult);
        Entity::spawnProjectile("ProjSiege", StatChangeList(), false, false, actor, nullptr, target, nullptr,
                                1, 300.0f, damage, nullptr);
    }
}

// Null is ignored. The actor is marked as a quest actor before it joins the spawned list that
// fireSiegeProjectiles walks.
void Quest::addSpawnedEntity(Actor* actor)
{
    if (!actor) {
        return;
    }
    actor->setQuestActor(true);
    appendSpawnedEntity(actor);
}
