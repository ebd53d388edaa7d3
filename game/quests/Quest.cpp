/*
 * Runs a quest on the game side. Each object is either the game's own quest, kept in the Game's
 * table by id, or a player's copy of it (m_playerCopy), and most methods branch on which. A copy
 * reaches its game quest through getGameQuest, reads the quest NPC from it and merges progress
 * from it in updateProgress; a game quest is its own owner. setUpFromEntity and checkPrerequisites
 * decide whether a newly generated quest is usable, marking it invalid rather than returning an
 * error, and finish and fail close it: only the game quest is deleted from the table or raises a
 * follow-up. Every method reaches the world through Game::instance() and gives a neutral result
 * when there is none.
 */
#include "game/quests/Quest.h"

#include "game/definitions/GameData.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Entity.h"
#include "game/entities/Player.h"
#include "game/quests/QuestDefinition.h"
#include "game/quests/QuestWorld.h"
#include "game/world/Game.h"
#include "game/world/World.h"

#include <algorithm>

// m_playerCopy is set here and onReset never clears it, so a quest stays a copy or a game quest
// for its whole life.
Quest::Quest(bool playerCopy) : m_playerCopy(playerCopy)
{
    reset();
}

Quest::~Quest() = default;

// Clears only the game-side fields; secondNpc and the carriers keep their values, and questNpc is
// let go without the fade-out that dismissNpcs gives.
void Quest::onReset()
{
    questNpc = nullptr;
    multiplier = 1.0f;
    successCount = 0;
    gateHealth = 1.0f;
    carriersPending = false;
    spawnedCount = 0;
    hidden = false;
    itemsPending = false;
    pendingBlock = -1;
    fromSourceQuest = false;
    thiefEffect = nullptr;
    meetingDisturbed = false;
    m_spawnEntryWanted = false;
    m_spawnEntryAdded = false;
    m_covenantCopyWanted = false;
}

GameBase* Quest::getGameBase() const
{
    return Game::instance();
}

// ---- Town NPCs ------------------------------------------------------------------

namespace {
// The slot is passed to the Game unchecked; with no Game there is no NPC.
Actor* townNpc(int slot)
{
    const Game* game = Game::instance();
    return game ? game->getTownNpcAt(slot) : nullptr;
}
} // namespace

int Quest::getNpcCount() const
{
    const Game* game = Game::instance();
    return game ? game->getTownNpcCount() : 0;
}

std::string Quest::getNpcNameAt(int index) const
{
    Actor* npc = townNpc(index);
    return npc ? npc->getName() : std::string();
}

NpcType Quest::getNpcType(int index) const
{
    Actor* npc = townNpc(index);
    return npc ? static_cast<NpcType>(npc->getNpcType()) : NpcType::None;
}

// ---- Life cycle -----------------------------------------------------------------

Quest* Quest::getGameQuest() const
{
    // A game quest is its own owner; a copy looks its owner up by id.
    if (!m_playerCopy) {
        return const_cast<Quest*>(this);
    }
    Game* game = Game::instance();
    Quest* found = game ? game->getQuest(id) : nullptr;
    // The table holds no copies; a copy found there would be a fault.
    return found && !found->isPlayerCopy() ? found : nullptr;
}

Entity* Quest::getQuestEntity() const
{
    const Quest* owner = getGameQuest();
    return owner ? owner->questNpc.get() : nullptr;
}

// Each of the two NPCs is faded out and deleted over 5.0 unless a covenant holds it, and both
// pointers are cleared either way.
void Quest::dismissNpcs()
{
    // One a covenant took in (a would-be recruit taken through its own
    // window) is the covenant's member now: the quest only lets go of it.
    // Deleted, its covenant's record kept a place with no body and no type.
    for (Entity* npc : {questNpc.get(), secondNpc.get()}) {
        if (npc && !npc->getCovenant()) {
            Entity::fadeOutAndDelete(npc, 5.0f);
        }
    }
    questNpc = nullptr;
    secondNpc = nullptr;
}

// An empty slot, a failed, complete or undefined quest never expires; a quest expires only when
// its definition gives a maxTime above zero and the clock has passed the deadline.
bool Quest::isExpired() const
{
    if (level == -1 || failed || isComplete() || !definition) {
        return false;
    }
    Game* game = Game::instance();
    if (!game) {
        return false;
    }
    // A recruit quest that any player holds as a complete, in-use copy with this id stays alive,
    // whatever the deadline.
    if (is(QuestType::Recruit)) {
        for (const Player* player : game->getPlayers()) {
            for (int s = 0; player && s < Player::kQuestSlots; ++s) {
                const Quest* slot = player->getQuest(s);
                if (slot && slot->isInUse() && slot->id == id && slot->isComplete()) {
                    return false;
                }
            }
        }
    }
    return definition->maxTime > 0.0f && deadline < game->getClock();
}

void Quest::finish()
{
    if (!open || level == -1) {
        return;
    }
    // The game's treasure-map quest stays open here; it ends through onTreasureChestOpened and the
    // opener's solveQuest.
    if (!m_playerCopy && is(QuestType::TreasureMap)) {
        return;
    }
    if (isAny({QuestType::LevelQuestItem, QuestType::PoisonedSupply, QuestType::ArmorsmithLevelQuestItem,
               QuestType::WeaponsmithLevelQuestItem, QuestType::StoryTurenGraves,
               QuestType::StoryCiglioFindItem})) {
        removeQuestItems();
    }
    // A copy is emptied, not closed; the game quest it mirrors is left alone.
    if (m_playerCopy) {
        reset();
        return;
    }
    open = false;
    const bool endsOnCompletion =
        isAny({QuestType::RescueNpc, QuestType::Delivery, QuestType::GhostRevenge, QuestType::Revenge,
               QuestType::Escort, QuestType::Recruit, QuestType::Kidnapping});
    // Other completed types stay in the table, closed; only failed quests and these types are
    // deleted.
    if (failed || (isComplete() && endsOnCompletion)) {
        // The Game keeps the object until no walk of its table runs.
        if (Game* game = Game::instance()) {
            game->deleteQuest(id);
        }
    }
}

// Repeated calls do nothing. Only the game quest raises a follow-up; a copy only marks itself
// failed.
void Quest::fail()
{
    if (failed) {
        return;
    }
    failed = true;
    if (!m_playerCopy && definition && !definition->nextQuest.empty()) {
        if (Game* game = Game::instance()) {
            game->generateQuests(definition->nextQuestType(), nullptr, -1);
        }
    }
}

// Compares with the game quest's NPC, so a player's copy gives the same answer as the game quest.
bool Quest::isRescueNpc(const Entity* entity) const
{
    return entity && !isComplete() && !failed &&
           isAny({QuestType::RescueNpc, QuestType::Kidnapping, QuestType::StoryShankarRescue}) &&
           entity == getQuestEntity();
}

bool Quest::isDeliveryNpc(const Entity* entity) const
{
    return entity && !isComplete() && !failed && is(QuestType::Delivery) && entity == getQuestEntity();
}

bool Quest::isEscortNpc(const Entity* entity) const
{
    return entity && !isComplete() && !failed && is(QuestType::Escort) && entity == getQuestEntity();
}

void Quest::updateProgress()
{
    if (level == -1) {
        return;
    }
    // Example: targets at 3 of 5 and 2 of 2 give progress 1; with no targets progress jumps to
    // goal.
    if (!m_playerCopy) {
        // Each caller runs it for the quest's one event: without targets
        // that event is the goal.
        progress =
            targets.empty()
                ? goal
                : static_cast<int>(std::count_if(targets.begin(), targets.end(),
                                                 [](const QuestTarget& t) { return t.count >= t.needed; }));
        return;
    }
    const Quest* owner = getGameQuest();
    if (!owner) {
        return;
    }
    // Kills counted on the copy are kept.
    progress = std::max(progress, owner->progress);
    // Pairs targets by index up to the shorter list, so counts kept on the copy never drop below
    // its own.
    for (size_t i = 0; i < targets.size() && i < owner->targets.size(); ++i) {
        targets[i].count = std::max(targets[i].count, owner->targets[i].count);
    }
    // Copied both ways: a copy marked failed becomes unfailed again when its owner is not.
    failed = owner->failed;
}

// Monster quests ignore npcType and need the quest's own entity; one-shot NPCs need that very
// entity too; other types accept any NPC of the return type.
bool Quest::isGivenBy(NpcType npcType, Entity* entity) const
{
    if (is(QuestType::MonsterQuest)) {
        return entity && entity == getQuestEntity();
    }
    if (!definition || npcType == NpcType::None || npcType != definition->returnNpcType) {
        return false;
    }
    if (definition->returnNpcType == NpcType::OneShot) {
        return entity && entity == getQuestEntity();
    }
    return true;
}

// ---- Prerequisites ----------------------------------------------------------------

namespace {
bool townHasLivingNpcOfType(const Quest& quest, NpcType type)
{
    for (int s = 0; s < quest.getNpcCount(); ++s) {
        Actor* npc = townNpc(s);
        if (npc && static_cast<NpcType>(npc->getNpcType()) == type) {
            // An NPC with a max health of 0 counts as alive whatever its health.
            const bool dead = npc->getMaxHealth() > 0 && npc->getHealth() < 1;
            if (!dead) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

// Checks run in order and the first failing one returns false; with no Game the time check sees 0
// seconds.
bool Quest::checkPrerequisites()
{
    if (!definition) {
        return false;
    }
    if (definition->minLevel > 0 && level < definition->minLevel) {
        return false;
    }
    if (definition->minGameTime > 0.0f) {
        const Game* game = Game::instance();
        const double seconds = game ? game->getClock().toSeconds() : 0.0;
        if (seconds < static_cast<double>(definition->minGameTime)) {
            return false;
        }
    }
    if (definition->hasWorldLevel && getTargetLevel() < 0) {
        return false;
    }
    if (definition->hasDestWorldLevel && getSecondTargetLevel() < 0) {
        return false;
    }
    if (definition->aboveGroundOnly && questworld::isBelowGround(getTargetLevel())) {
        return false;
    }
    if (definition->needNpcType != NpcType::None && !townHasLivingNpcOfType(*this, definition->needNpcType)) {
        return false;
    }
    return true;
}

void Quest::setUpFromEntity(Entity* entity)
{
    if (level == -1 || m_playerCopy) {
        return;
    }
    Game* game = Game::instance();
    const bool duplicate = game && !definition->duplicatesAllowed && game->hasDuplicateQuest(*this);
    // A duplicate, a failed prerequisite or a null entity marks the quest invalid instead of
    // setting it up.
    if (duplicate || !checkPrerequisites() || !entity) {
        invalid = true;
        return;
    }
    if (is(QuestType::UniqueMonsterSpotted)) {
        Actor* actor = dynamic_cast<Actor*>(entity);
        MonsterType* type = actor ? const_cast<MonsterType*>(actor->getMonsterType()) : nullptr;
        if (!type) {
            invalid = true;
            return;
        }
        // The actor is flagged and held as questNpc before the used-by-quest check, so it stays
        // held even when that check marks the quest invalid.
        actor->setQuestActor(true);
        questNpc = actor;
        if (game && game->isMonsterTypeUsedByQuest(type)) {
            invalid = true;
            return;
        }
        monsterType = type;
    }
    // The last step, so it marks invalid without returning.
    if (definition->hasUniqueMonster) {
        const World* world = World::instance();
        if (!world || !world->levelAllowsUniqueMonsters(getTargetLevel())) {
            invalid = true;
        }
    }
}
