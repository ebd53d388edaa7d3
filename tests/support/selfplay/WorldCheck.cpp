/*
 * Checks each game minute of a self-play run that the client's mirror of the player agrees with
 * the server and that the world keeps its invariants, reporting each break through fault().
 * checkInvariants tags faults with the minute and reports the first logged error. It runs
 * checkMirrors with faults held, so a difference left by a command taken this frame is dropped and
 * only flagged in m_mirrorsAgain, then runs checkWorld with faults reported. recheckMirrors clears
 * that flag and repeats the mirror checks with faults reported. checkWorld walks covenants, the
 * quest table, the player's quest slots and every entity slot; checkMembersPointBack and
 * checkListedByItsCovenant test covenant membership from both sides.
 */
#include "support/selfplay/WorldCheck.h"

#include "client/Client.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/StringUtil.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/entities/Actor.h"
#include "game/entities/Chest.h"
#include "game/entities/ItemGround.h"
#include "game/entities/Recruit.h"
#include "game/quests/Quest.h"
#include "game/world/World.h"
#include "support/LevelRoute.h"
#include "support/PlayedGame.h"
#include "support/selfplay/Bot.h"

namespace selfplay {

WorldCheck::WorldCheck(Bot& bot) : Part(bot) {}

void WorldCheck::checkInvariants(int minute)
{
    // Every fault message gets this prefix, e.g. minute 12 gives "game minute 12: "; the prefix is
    // cleared at the end so later faults do not carry it.
    m_ctx.setFaultContext(formatString("game minute %d: ", minute));
    // Only the first logged error is reported, giving at most one such fault per minute however
    // many errors are queued.
    if (!m_ctx.program.errors.empty()) {
        fault() << "error logged: " << m_ctx.program.errors.front();
    }
    // A command the server took in this frame (a sale, a purchase) shows
    // in the mirror with the next state: a difference is looked at once
    // more then, and only one that stays is a fault.
    m_ctx.holdFaults(true);
    checkMirrors();
    m_ctx.holdFaults(false);
    // The held mirror faults are discarded; the returned flag is kept in m_mirrorsAgain so the
    // mirrors get a second look.
    m_mirrorsAgain = m_ctx.dropHeldFaults();
    checkWorld();
    m_ctx.setFaultContext("");
}

void WorldCheck::recheckMirrors()
{
    // The flag is cleared first so one held difference leads to one recheck; faults are not held
    // now, so any difference that stays is reported.
    m_mirrorsAgain = false;
    m_ctx.setFaultContext("a frame after a game minute: ");
    checkMirrors();
    m_ctx.setFaultContext("");
}

void WorldCheck::checkMirrors()
{
    const ZonePosition& there = player()->getPosition();
    const ZonePosition& here = mirror()->getPosition();
    // The position is compared only when no warp is pending, since a warp can leave the two sides
    // in different zones for a while.
    if (!player()->isWarpPending()) {
        // The allowed gap grows with the mirror's movement value: a movement of 10 gives 10 * 0.05
        // * 2 + 1 = 2.0 units.
        if (here.zone != there.zone ||
            distance(here, there) > mirror()->getMovement() * 0.05f * 2.0f + 1.0f) {
            fault() << "the mirror stands at " << here.zone << " " << here.x << " " << here.y
                    << ", the server's player at " << there.zone << " " << there.x << " " << there.y;
        }
    }
    // The player's health reaches the client on its entity's mirror.
    const EntityClient* body = mirrorOf(player()->getEntityNumber());
    // A missing entity mirror reads as health -1, so it is reported unless the server's health is
    // also -1.
    if ((body ? body->getHealth() : -1) != player()->getHealth()) {
        fault() << "the mirror's health is " << (body ? body->getHealth() : -1) << ", the server's "
                << player()->getHealth();
    }
    if (mirror()->getStat(kMoney) != player()->getStat(kMoney)) {
        fault() << "the mirror's money is " << mirror()->getStat(kMoney) << ", the server's "
                << player()->getStat(kMoney);
    }
    InventoryBase* inventory = player()->getInventory();
    // Groups kMain through kBag4 are walked in enum order, each over the server group's own size.
    // Places are compared by getItemEntry pointer, so distinct item objects with the same entry
    // match, and an empty place on both sides matches as nullptr.
    for (int group = kMain; inventory && group <= kBag4; ++group) {
        const InventoryGroup* items = inventory->getOwnGroup(group);
        for (int slot = 0; items && slot < items->getSize(); ++slot) {
            const ItemBase* real = inventory->getItemAt(group, slot);
            const ItemBase* seen = mirror()->getItem(group, slot);
            if ((seen ? seen->getItemEntry() : nullptr) != (real ? real->getItemEntry() : nullptr)) {
                fault() << "inventory group " << group << " place " << slot << " differs in the mirror";
            }
        }
    }
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        const Quest* quest = player()->getQuest(slot);
        // An empty slot, or one whose quest is not in use, reads as -1 on both sides, so only a
        // real disagreement is reported.
        const int id = quest && quest->isInUse() ? quest->id : -1;
        const int seen = mirror()->isQuestSlotActive(slot) ? mirror()->getQuestSlotId(slot) : -1;
        if (seen != id) {
            fault() << "quest slot " << slot << " holds " << seen << " in the mirror, " << id
                    << " on the server";
        }
    }
    Game& game = Game::get();
    GameClient& client = GameClient::get();
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        const Covenant* real = game.getCovenant(i);
        // The player's own covenant is mirrored by the client's player covenant object, every
        // other by GameClient's table at the same index; the cast gives both branches of the
        // conditional one type.
        const CovenantBase* seen = real == player()->getCovenant()
                                       ? static_cast<const CovenantBase*>(Client::get().getPlayerCovenant())
                                       : client.getCovenant(i);
        // A missing covenant on either side skips the relation loop, which would otherwise
        // dereference null.
        if (!real || !seen) {
            fault() << "covenant " << i << " has no mirror";
            continue;
        }
        for (int j = 0; j < game.getCovenantCount(); ++j) {
            if (j != i) {
                if (seen->getRelationState(j) != real->getRelationState(j)) {
                    fault() << "the relation of covenant " << i << " to " << j << " differs in the mirror";
                }
            }
        }
    }
}

void WorldCheck::checkWorld()
{
    Game& game = Game::get();
    World& world = World::get();
    // Integer arithmetic: with a table of 1000 the limit is 1000 * 9 / 10 = 900, so 901 entities
    // is a fault.
    if (game.getEntityCount() > Game::kMaxEntities * 9 / 10) {
        fault() << game.getEntityCount() << " entities, above 90 % of the table";
    }
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        const Covenant* covenant = game.getCovenant(i);
        if (!covenant) {
            fault() << "covenant " << i << " is missing";
            // A missing covenant ends the whole check for this minute, so quests and entities go
            // unchecked until it is back.
            return;
        }
        checkMembersPointBack(*covenant);
        // Two covenants see one relation between them.
        for (int j = 0; j < game.getCovenantCount(); ++j) {
            const Covenant* other = game.getCovenant(j);
            // Each pair is visited from both sides, so one asymmetric relation is reported twice,
            // as (i, j) and as (j, i).
            if (j != i && other && covenant->getRelationState(j) != other->getRelationState(i)) {
                fault() << "covenants " << i << " and " << j << " see their relation otherwise";
            }
        }
    }
    // Every quest in use names levels of the world (its own level is its
    // monsters' level, which a harder world puts past the level count) and
    // its definition; the player's slots hold quests of the table.
    for (int i = 0; i < game.getQuestTableSize(); ++i) {
        const Quest* quest = game.getQuest(i);
        // Levels at or past the world's level count are out of range; a missing definition or
        // negative progress is also reported.
        if (quest && quest->isInUse() &&
            (quest->targetLevel >= world.getLevelCount() ||
             quest->secondTargetLevel >= world.getLevelCount() || !quest->definition ||
             quest->progress < 0)) {
            fault() << "quest " << i << " has target levels " << quest->targetLevel << " and "
                    << quest->secondTargetLevel << ", progress " << quest->progress
                    << (quest->definition ? "" : " and no definition");
        }
        // A quest credited only for its one monster's death hunts one the
        // player can fight: no townsperson, none that no blow reaches.
        const bool onePrey = quest && (quest->type == toIndex(QuestType::UniqueMonsterSpotted) ||
                                       quest->type == toIndex(QuestType::Assassin));
        const auto* prey = onePrey ? dynamic_cast<const Actor*>(quest->questNpc.get()) : nullptr;
        const MonsterArchetype* kind = prey ? prey->getMonsterClass() : nullptr;
        // A townsperson is acceptable prey only if its archetype is marked npcRenegade; any prey
        // that cannot be attacked is a fault.
        if (prey && ((prey->isNpc() && !(kind && kind->npcRenegade)) || !prey->canBeAttacked())) {
            fault() << "quest " << i << " of type " << quest->type << " hunts " << describe(*prey)
                    << ", whom the player cannot fight";
        }
    }
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        const Quest* quest = player()->getQuest(slot);
        if (quest && quest->isInUse() && (quest->id < 0 || quest->id >= game.getQuestTableSize())) {
            fault() << "the player's quest slot " << slot << " holds quest " << quest->id;
        }
    }
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        Entity* entity = game.getEntity(i);
        if (!entity) {
            continue;
        }
        checkListedByItsCovenant(*entity);
        const ZonePosition& p = entity->getPosition();
        auto* sentient = dynamic_cast<Sentient*>(entity);
        // Such a monster can neither be met nor killed.
        const auto* monster = dynamic_cast<const Actor*>(entity);
        // Entities carried by a parent or tied to a covenant are exempt; only a free, living actor
        // with a negative zone is reported.
        if (p.zone < 0 && monster && monster->isAlive() && !entity->getParent() &&
            entity->getCovenantIndex() < 0) {
            fault() << "entity " << i << " " << monster->getName() << " is alive off every level at " << p.x
                    << " " << p.y;
        }
        // Everything below applies only to entities standing on a loaded level, not to carried
        // ones.
        if (p.zone < 0 || !world.isLevelLoaded(p.zone) || entity->getParent()) {
            continue;
        }
        const bool lying =
            dynamic_cast<ItemGround*>(entity) != nullptr || dynamic_cast<Chest*>(entity) != nullptr;
        // Living sentients and items or chests lying on the ground must stand on a walkable cell;
        // dead bodies and other objects are not checked.
        if ((sentient && sentient->isAlive()) || lying) {
            if (!walkable(p)) {
                const auto* actor = dynamic_cast<const Actor*>(entity);
                fault() << "entity " << i << (lying ? " (an item or chest)" : "") << " "
                        << (actor ? actor->getName() : std::string()) << " (covenant "
                        << entity->getCovenantIndex() << ", npc type " << (actor ? actor->getNpcType() : -1)
                        << ") is on a blocked cell at " << p.zone << " " << p.x << " " << p.y;
            }
        }
    }
}

std::string WorldCheck::describe(const Entity& entity)
{
    const auto* sentient = dynamic_cast<const Sentient*>(&entity);
    const auto* actor = dynamic_cast<const Actor*>(&entity);
    const auto* player = dynamic_cast<const Player*>(&entity);
    // An actor's name wins over a player's, so the result reads like "entity 7, <name>, dead",
    // with ", dead" only for a dead sentient.
    const std::string name = actor ? actor->getName() : player ? player->getName() : "an object";
    return formatString("entity %d, %s%s", entity.getEntityNumber(), name.c_str(),
                        sentient && !sentient->isAlive() ? ", dead" : "");
}

void WorldCheck::checkMembersPointBack(const Covenant& covenant)
{
    const int i = covenant.index;
    // Empty slots come in as null and are skipped; a present member must carry this covenant's
    // index.
    auto pointsBack = [&](const Entity* member, const std::string& what) {
        if (member && member->getCovenantIndex() != i) {
            fault() << what << " of covenant " << i << " (" << describe(*member) << ") points to covenant "
                    << member->getCovenantIndex();
        }
    };
    pointsBack(covenant.getLeader(), "the leader");
    pointsBack(covenant.getExtraMember(), "the extra member");
    for (int slot = 0; slot < covenant.getRecruitSlotCount(); ++slot) {
        const Recruit* recruit = covenant.getRecruit(slot);
        if (!recruit) {
            continue;
        }
        // The recruit's record is checked apart from its actor, since the two hold the covenant
        // index separately.
        if (recruit->covenantIndex != i) {
            fault() << "the record of recruit " << slot << " of covenant " << i << " names covenant "
                    << recruit->covenantIndex;
        }
        pointsBack(recruit->getActor(), formatString("recruit %d", slot));
    }
    pointsBack(covenant.getLifestone(), "the life stone");
    for (int slot = 0; slot < Covenant::kGuardSlots; ++slot) {
        pointsBack(covenant.getGuard(slot), formatString("guard %d", slot));
    }
}

void WorldCheck::checkListedByItsCovenant(const Entity& entity)
{
    const int index = entity.getCovenantIndex();
    if (index < 0) {
        return;
    }
    const Covenant* covenant = Game::get().getCovenant(index);
    // An index past the table yields null, and a covenant stored with another index counts as
    // missing too.
    if (!covenant || covenant->index != index) {
        fault() << describe(entity) << " names covenant " << index << ", which the game does not have";
        return;
    }
    bool guard = false;
    for (int slot = 0; slot < Covenant::kGuardSlots; ++slot) {
        // A guard in any slot is accepted even when isMember does not list it.
        guard = guard || covenant->getGuard(slot) == &entity;
    }
    // Only sentients must be listed; any other entity may name a covenant without being a member.
    if (dynamic_cast<const Sentient*>(&entity) && !covenant->isMember(&entity) && !guard) {
        fault() << describe(entity) << " names covenant " << index << ", which does not list it";
    }
}

} // namespace selfplay
