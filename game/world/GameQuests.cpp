// The Game's quest table: numbering, deletion, the queries other systems ask
// and the making of new quests.
//
// A quest may be deleted from inside one of its own operations or from a
// walk over the table. deleteQuest therefore only takes it out of the table;
// the object itself waits in m_deletedQuests until no walk runs.
#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Chest.h"
#include "game/entities/Entity.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/Game.h"
#include "game/world/World.h"

#include <algorithm>
#include <set>

namespace {

// Quests generated while another is generated, set up, failed or removed.
constexpr int kMaxGenerationDepth = 8;

// Index of the level in the player's stats; pickQuestLevel reads the player's level through it.
constexpr int kLevelStat = toIndex(CharacterStat::Level);

// A character that a quest of its own brings (a story's or a boss quest's
// "DefaultMonster": Skarn, Prince Aurel) stands where that quest puts it;
// another quest drawing it would make a second of one person.
bool isBroughtByItsOwnQuest(const GameData& data, const MonsterType& type)
{
    // Only unique or legendary types can stand for one person; ordinary types are never excluded
    // here.
    if (!type.unique && !type.legend) {
        return false; // a kind of monster, not one person
    }
    // Each quest type's definition is checked; its DefaultMonster is compared with the type's
    // entry name ignoring case, and the first match is enough.
    for (int kind = 0; kind < kQuestTypeCount; ++kind) {
        const QuestDefinition* definition = data.getQuestDefinition(kind);
        if (definition && !definition->defaultMonster.empty() &&
            equalsNoCase(definition->defaultMonster, type.getEntryName())) {
            return true;
        }
    }
    return false;
}

// Counts a walk of the table; the outermost one destroys what was deleted.
class DepthGuard {
public:
    // The count rises on construction and falls on destruction, so it comes back down on every way
    // out of a scope. It is used both for m_questWalkDepth and, in generateQuests, for
    // m_questGenerationDepth.
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

void Game::installQuestHooks()
{
    // A computer-run covenant keeps a copy of the recruit quest it pursues.
    m_hooks.createCovenantQuest = [] { return std::unique_ptr<QuestBase>(std::make_unique<Quest>(true)); };
    installQuestRunningHooks();
}

// ---- Table ---------------------------------------------------------------------

int Game::addQuest(std::unique_ptr<Quest> quest)
{
    // A null quest gets no number and the table is left unchanged.
    if (!quest) {
        return -1;
    }
    // The pointer is taken before the move, since quest is empty afterwards.
    Quest* added = quest.get();
    int number = -1;
    // The first empty entry is reused, so numbers of deleted quests come back: with the table [A,
    // empty, C] the new quest gets 1, and with [A, B, C] it is appended as 3.
    for (size_t i = 0; i < m_quests.size(); ++i) {
        if (!m_quests[i]) {
            number = static_cast<int>(i);
            m_quests[i] = std::move(quest);
            break;
        }
    }
    if (number < 0) {
        number = static_cast<int>(m_quests.size());
        m_quests.push_back(std::move(quest));
    }
    // The number is set before onNumbered and announce, so both see the final id.
    added->id = number;
    added->onNumbered();
    added->announce();
    return number;
}

Quest* Game::getQuest(int number) const
{
    // Numbers out of range give null, so callers can walk 0..getQuestTableSize() and just skip
    // nulls.
    if (number < 0 || number >= static_cast<int>(m_quests.size())) {
        return nullptr;
    }
    Quest* quest = m_quests[static_cast<size_t>(number)].get();
    // Empty entries and quests marked deleted both read as absent.
    return quest && !quest->isDeleted() ? quest : nullptr;
}

void Game::deleteQuest(int number)
{
    // Only a live quest is deleted; a second call for the same number finds the entry empty and
    // does nothing.
    Quest* quest = getQuest(number);
    if (!quest) {
        return;
    }
    // Out of the table first: whatever the removal starts sees it gone.
    std::unique_ptr<Quest> owned = std::move(m_quests[static_cast<size_t>(number)]);
    // The mark makes forEachQuest's snapshot and anyone still holding the pointer skip this quest.
    owned->markDeleted();
    if (owned->definition && owned->definition->questSolvedBit != -1) {
        // A story quest leaving the table makes updateQuests look at the story chain again in the
        // same step.
        m_chainQuestGone = true;
    }
    // Players' copies with this number are reset before the quest leaves the world.
    dropQuestFromPlayers(number);
    // A raised walk depth keeps any flush started during removeFromWorld from destroying objects
    // that are still in use.
    DepthGuard guard(m_questWalkDepth);
    owned->removeFromWorld();
    // Ownership moves to the deleted list; the object is destroyed only by a later
    // flushDeletedQuests.
    m_deletedQuests.push_back(std::move(owned));
}

void Game::flushDeletedQuests()
{
    // Destruction waits until no walk and no generation is running; the objects die when doomed
    // leaves this scope.
    if (m_questWalkDepth == 0 && m_questGenerationDepth == 0) {
        // A destructor may not start new deletions, but be safe about it.
        std::vector<std::unique_ptr<Quest>> doomed;
        // The swap empties m_deletedQuests before any destructor runs, so anything pushed during
        // destruction goes into a fresh list instead of the one being destroyed.
        doomed.swap(m_deletedQuests);
    }
}

void Game::forEachQuest(const std::function<void(Quest&)>& visit)
{
    // The snapshot fixes which quests are visited: one added during the walk, whether appended or
    // placed in an entry that was empty, is not visited.
    std::vector<Quest*> snapshot;
    snapshot.reserve(m_quests.size());
    for (const std::unique_ptr<Quest>& quest : m_quests) {
        snapshot.push_back(quest.get());
    }
    {
        DepthGuard guard(m_questWalkDepth);
        for (size_t i = 0; i < snapshot.size(); ++i) {
            // Still in its entry: deleted quests wait in m_deletedQuests until
            // the walk ends, so their addresses cannot be taken by a new one.
            Quest* quest = snapshot[i];
            // A quest deleted during the walk has its entry emptied, so it is skipped even if its
            // turn comes after the deletion.
            if (quest && i < m_quests.size() && m_quests[i].get() == quest && !quest->isDeleted()) {
                visit(*quest);
            }
        }
    }
    // Flushed after the guard is gone, so this walk's own deletions can be destroyed if it was the
    // outermost one.
    flushDeletedQuests();
}

void Game::clearQuests()
{
    // The quests in the table are destroyed here, at once.
    m_quests.clear();
    m_initialQuestsPending = false;
    m_waitingFollowUps.clear(); // follow-ups of the world that goes
    m_chainWaiting = false;
    m_chainQuestGone = false;
    // While a walk is running the deleted list is kept; the outermost walk's flush destroys it
    // later.
    if (m_questWalkDepth == 0) {
        m_deletedQuests.clear();
    }
}

void Game::deleteQuestIfUnheld(int number)
{
    // Held means some player has an in-use copy with this number in one of their slots.
    if (!isQuestHeldByPlayer(number)) {
        deleteQuest(number);
    }
}

void Game::solveQuest(int number, Player* player)
{
    Quest* quest = getQuest(number);
    if (!quest) {
        return;
    }
    {
        // Under the guard, the quest that solve acts on stays alive through deleteQuest; the flush
        // after the block destroys it.
        DepthGuard guard(m_questWalkDepth);
        quest->solve(player);
        deleteQuest(number);
    }
    flushDeletedQuests();
}

void Game::closeQuest(int number, int covenantIndex)
{
    Quest* quest = getQuest(number);
    if (!quest) {
        return;
    }
    {
        DepthGuard guard(m_questWalkDepth);
        // The order matters: close for the covenant, mark closed, reset the players' copies, then
        // delete only if no player still holds one.
        quest->closeForCovenant(covenantIndex);
        quest->open = false;
        dropQuestFromPlayers(number);
        deleteQuestIfUnheld(number);
    }
    flushDeletedQuests();
}

void Game::finishQuest(int number)
{
    if (Quest* quest = getQuest(number)) {
        {
            DepthGuard guard(m_questWalkDepth);
            // finish may delete quests; the guard keeps their destruction until after the call
            // returns.
            quest->finish();
        }
        flushDeletedQuests();
    }
}

namespace {
// The slot of a player that holds a copy of the Game quest; -1 when none.
int slotHolding(const Player& player, int number)
{
    // The first in-use copy whose id matches the Game quest's number wins.
    for (int s = 0; s < Player::kQuestSlots; ++s) {
        const Quest* slot = player.getQuest(s);
        if (slot && slot->isInUse() && slot->id == number) {
            return s;
        }
    }
    return -1;
}
} // namespace

void Game::dropQuestFromPlayers(int number)
{
    Quest* quest = getQuest(number);
    const GameData* data = GameData::instance();
    for (Player* player : m_players) {
        if (!player) {
            continue;
        }
        int s = slotHolding(*player, number);
        if (s < 0) {
            continue;
        }
        Quest* copy = player->getQuest(s);
        // The slot empties in this very step, so the client never sees the
        // failure its quest list would announce: the player is told here.
        if (quest && quest->failed && !copy->failed) {
            player->sendMessage(3, copy->getTitle(true, -1) + " quest failed");
            if (data && !data->rules().questFailedSound.empty()) {
                playSound(data->rules().questFailedSound, player->getPosition(), player->getEntityNumber());
            }
        }
        copy->reset();
    }
}

void Game::refreshQuestForPlayers(int number)
{
    for (Player* player : m_players) {
        if (!player) {
            continue;
        }
        int s = slotHolding(*player, number);
        if (s >= 0) {
            // Only the players holding a copy are touched, each through its own copy.
            player->getQuest(s)->updateProgress();
        }
    }
}

void Game::notifyPlayersOfQuest(int number)
{
    // The players' copies follow the Game quest; the client sees them in the
    // next player section.
    refreshQuestForPlayers(number);
}

bool Game::isQuestHeldByPlayer(int number) const
{
    // True as soon as any player holds a copy.
    return std::any_of(m_players.begin(), m_players.end(),
                       [number](const Player* p) { return p && slotHolding(*p, number) >= 0; });
}

bool Game::isQuestCompletedByPlayer(int number) const
{
    return std::any_of(m_players.begin(), m_players.end(),
                       [number](const Player* p) { return p && p->isQuestComplete(number); });
}

// ---- Queries -------------------------------------------------------------------

int Game::countActiveQuests() const
{
    int n = 0;
    for (int i = 0; i < getQuestTableSize(); ++i) {
        const Quest* quest = getQuest(i);
        // Only types whose definitions are flagged activeQuest count; this number picks the
        // new-quest chance and gates the deletion of old quests.
        if (quest && quest->definition && quest->definition->activeQuest) {
            ++n;
        }
    }
    return n;
}

bool Game::hasOpenQuestOfType(int type) const
{
    for (int i = 0; i < getQuestTableSize(); ++i) {
        const Quest* quest = getQuest(i);
        // A quest that is open but already complete does not count.
        if (quest && quest->type == type && quest->open && !quest->isComplete()) {
            return true;
        }
    }
    return false;
}

bool Game::hasDuplicateQuest(const Quest& quest) const
{
    for (int i = 0; i < getQuestTableSize(); ++i) {
        const Quest* other = getQuest(i);
        // The quest itself and closed quests are passed over, so only an open other quest is a
        // duplicate.
        if (other && other != &quest && other->open && other->isDuplicateOf(quest)) {
            return true;
        }
    }
    return false;
}

Quest* Game::findQuestByGiver(const Entity* giver, int type) const
{
    if (!giver) {
        return nullptr;
    }
    for (int i = 0; i < getQuestTableSize(); ++i) {
        Quest* quest = getQuest(i);
        // The first match in table order is returned.
        if (quest && quest->type == type && quest->getQuestEntity() == giver) {
            return quest;
        }
    }
    return nullptr;
}

Quest* Game::findRecruitQuest() const
{
    for (int i = 0; i < getQuestTableSize(); ++i) {
        Quest* quest = getQuest(i);
        // The first recruit quest in table order is returned, if any.
        if (quest && quest->type == toIndex(QuestType::Recruit)) {
            return quest;
        }
    }
    return nullptr;
}

bool Game::isLevelQuestTarget(int level) const
{
    for (int i = 0; i < getQuestTableSize(); ++i) {
        Quest* quest = getQuest(i);
        if (quest && quest->isTargetOnLevel(level)) {
            return true;
        }
    }
    return false;
}

std::vector<int> Game::collectQuestsOfferedBy(Actor* npc) const
{
    std::vector<int> numbers;
    if (!npc) {
        return numbers;
    }
    const NpcType npcType = static_cast<NpcType>(npc->getNpcType());
    for (int i = 0; i < getQuestTableSize(); ++i) {
        const Quest* quest = getQuest(i);
        // A finished quest stays on its giver's list: the client's quest-target
        // test finds the quest to hand in there.
        if (quest && quest->open && !quest->failed && quest->isGivenBy(npcType, npc)) {
            numbers.push_back(i);
        }
    }
    return numbers;
}

bool Game::isMonsterTypeUsedByQuest(const MonsterType* type) const
{
    if (!type) {
        // A null type counts as used, so it is never offered as unused.
        return true;
    }
    for (int i = 0; i < getQuestTableSize(); ++i) {
        const Quest* quest = getQuest(i);
        // Quests with level -1 are passed over, as in the chest and gate notices.
        if (quest && quest->level != -1 && quest->usesMonsterType(type)) {
            return true;
        }
    }
    return false;
}

std::vector<MonsterType*> Game::collectUnusedMonsterTypes(int kind, int minLevel, int maxLevel) const
{
    std::vector<MonsterType*> out;
    int mask = 0;
    // Only kinds 5, 6 and 7 have a mask; any other kind returns an empty list before GameData is
    // asked.
    switch (kind) {
    case 5:
        mask = 4;
        break;
    case 6:
        mask = 8;
        break;
    case 7:
        mask = 48;
        break;
    default:
        return out;
    }
    const GameData* data = GameData::instance();
    if (!data) {
        return out;
    }
    std::vector<MonsterType*> all;
    data->collectMonsterTypes(mask, minLevel, maxLevel, all);
    for (MonsterType* type : all) {
        // A type is kept only if no quest uses it and no quest of its own brings it.
        if (!isMonsterTypeUsedByQuest(type) && !isBroughtByItsOwnQuest(*data, *type)) {
            out.push_back(type);
        }
    }
    return out;
}

Covenant* Game::pickRandomCovenant() const
{
    std::vector<Covenant*> alive;
    for (const std::unique_ptr<Covenant>& covenant : m_covenants) {
        // Destroyed covenants are left out; with none alive the result is null.
        if (covenant && !covenant->destroyed) {
            alive.push_back(covenant.get());
        }
    }
    if (alive.empty()) {
        return nullptr;
    }
    return alive[static_cast<size_t>(randomInt(static_cast<int>(alive.size())))];
}

void Game::clearActorCovenantQuests()
{
    for (const std::unique_ptr<Covenant>& covenant : m_covenants) {
        if (covenant) {
            covenant->clearQuestRecord();
        }
    }
}

void Game::copyQuestToActorCovenants(Quest* quest)
{
    if (!quest) {
        return;
    }
    for (const std::unique_ptr<Covenant>& covenant : m_covenants) {
        if (covenant) {
            covenant->copyQuestRecord(*quest);
        }
    }
}

bool Game::isPlayerInTown() const
{
    const Player* player = getFirstPlayer();
    // Only the first player is checked, and zone 0 counts as the town.
    return player && player->getPosition().zone == 0;
}

int Game::getSolvedBitBase() const
{
    const World* world = World::instance();
    // Without a world the base is 1.
    return world ? world->getTutorialBaseIndex() : 1;
}

// ---- Making quests -------------------------------------------------------------

int Game::pickQuestLevel(int requested) const
{
    const Player* player = getFirstPlayer();
    if (!player) {
        // With no player the requested level is used, raised to at least 0, so -1 becomes 0.
        return std::max(0, requested);
    }
    const int playerLevel = player->getStat(kLevelStat);
    // Example: a level-10 player with easy diff 3, hard diff 2 and hard quests from level 8 gets
    // 7..12; world monsters from 9 to 20 narrow that to 9..12.
    int low = playerLevel - m_settings.easyQuestLevelDiff;
    int high = playerLevel;
    if (playerLevel >= m_settings.minLevelForHardQuests) {
        high += m_settings.hardQuestLevelDiff;
    }
    // The world's monster range applies only when its maximum is above 0.
    if (const World* world = World::instance(); world && world->getMaxMonsterLevel() > 0) {
        low = std::max(low, world->getMinMonsterLevel());
        high = std::min(high, world->getMaxMonsterLevel());
    }
    // A character above the world: the world's top level, never a window
    // turned upside down.
    if (low > high) {
        // Example: a level-30 player with easy diff 3 in a world whose maximum is 20 gives low 27
        // and high 20, so 20 is returned.
        return high;
    }
    if (requested == -1) {
        int span = high - low + 1;
        int pick = static_cast<int>(randomFloat() * static_cast<float>(span));
        // For 9..12 the span is 4; the min keeps the pick at 3 or below even if randomFloat
        // returns 1.0. A requested level is clamped instead, so 15 becomes 12.
        return low + std::min(pick, span - 1);
    }
    return std::clamp(requested, low, high);
}

Quest* Game::generateQuests(int type, QuestBase* source, int requestedLevel)
{
    // Past eight nested generations nothing is made, and m_chainWaiting is not set on this path.
    if (m_questGenerationDepth >= kMaxGenerationDepth) {
        debugPrint(2, "Quest of type %d (%s) not made: quests nested deeper than %d\n", type,
                   getQuestTypeName(type).c_str(), kMaxGenerationDepth);
        return nullptr;
    }
    const GameData* data = GameData::instance();
    if (!data) {
        return nullptr;
    }
    Quest* made = nullptr;
    const int asked = type;
    {
        DepthGuard generating(m_questGenerationDepth);
        // Type 0 draws a random type on each of createQuestTries tries; a given type gets exactly
        // one try.
        const int tries = type == 0 ? m_settings.createQuestTries : 1;
        int level = requestedLevel;
        for (int t = 0; t < tries && !made; ++t) {
            const int thisType = type != 0 ? type : toIndex(data->randomQuestType());
            // The level picked on one try is fed into the next, where pickQuestLevel clamps it
            // into the window, so after the first try the level stays the same.
            level = pickQuestLevel(level);
            const uint32_t seed = Random::next(1);
            auto quest = std::make_unique<Quest>();
            if (!quest->setup(level, m_clock, seed, thisType, 0)) {
                // A failed setup still uses up a try.
                continue;
            }
            quest->rollChoices(false);
            quest->setUp(0, source);
            quest->randomizeParameters();
            // An event-only quest ends the loop with nothing made; the unowned Quest object is
            // destroyed at the end of the iteration.
            if (quest->definition && quest->definition->eventOnly) {
                // What the set-up did to the world stays; the record goes.
                break;
            }
            if (quest->invalid) {
                quest->removeFromWorld();
                // Later tries draw random types; since tries was fixed before the loop, a
                // requested type ends here with nothing made.
                type = 0;
                continue;
            }
            int number = addQuest(std::move(quest));
            made = getQuest(number);
        }
    }
    const QuestDefinition* askedDefinition = asked != 0 ? data->getQuestDefinition(asked) : nullptr;
    // The asked type decides, not the one last drawn; a story quest not made leaves the chain
    // waiting, and updateQuests tries it again when the new-quest timer next expires.
    if (!made && askedDefinition && askedDefinition->questSolvedBit != -1) {
        m_chainWaiting = true;
    }
    flushDeletedQuests();
    // Follow-ups queued while this generation ran are made now, unless an outer generation or
    // drain is still running.
    generateWaitingFollowUps();
    return made;
}

void Game::generateFollowUpQuest(int type)
{
    if (const Player* player = getFirstPlayer()) {
        // With a player, solved story quests in the chain are skipped; if none is left nothing is
        // made. With no player the type is used as given.
        type = chainQuestFrom(
            type, [&](const QuestDefinition& definition) { return isChainQuestSolved(definition, *player); });
        if (type <= 0) {
            return;
        }
    }
    // While a generation or a drain runs, the type is queued and made later by
    // generateWaitingFollowUps.
    if (m_questGenerationDepth > 0 || m_generatingFollowUps) {
        m_waitingFollowUps.push_back(type);
        return;
    }
    generateQuests(type, nullptr, -1);
}

void Game::generateWaitingFollowUps()
{
    if (m_questGenerationDepth > 0 || m_generatingFollowUps) {
        return;
    }
    m_generatingFollowUps = true;
    // Each type is made at most once per drain, even if it is queued again by the generations that
    // this drain starts.
    std::set<int> made;
    while (!m_waitingFollowUps.empty()) {
        const int type = m_waitingFollowUps.front();
        // generateQuests may queue more follow-ups while the flag is set, and the loop picks them
        // up before it ends.
        m_waitingFollowUps.erase(m_waitingFollowUps.begin());
        if (made.insert(type).second) {
            generateQuests(type, nullptr, -1);
        }
    }
    m_generatingFollowUps = false;
}

void Game::endTutorial(bool deleteQuests)
{
    // The tutor is the tutorial's guide.
    if (Actor* guide = m_tutor.get()) {
        // The guide fades out and is deleted after the given time.
        Entity::fadeOutAndDelete(guide, 5.0f);
    }
    m_tutor = nullptr;
    if (!deleteQuests) {
        return;
    }
    // Deleting inside the walk is possible because deleteQuest only moves the quest to the deleted
    // list, and the walk's flush destroys it.
    forEachQuest([this](Quest& quest) {
        if (quest.definition && quest.definition->returnNpcType == NpcType::Tutor) {
            deleteQuest(quest.id);
        }
    });
}

void Game::resizeQuestTable(int size)
{
    // The table only grows; a smaller size is ignored.
    if (size > static_cast<int>(m_quests.size())) {
        m_quests.resize(static_cast<size_t>(size));
    }
}

void Game::restoreQuest(int number, std::unique_ptr<Quest> quest)
{
    if (number < 0 || !quest) {
        return;
    }
    if (number >= static_cast<int>(m_quests.size())) {
        // The table grows to fit the number; entries in between stay empty.
        m_quests.resize(static_cast<size_t>(number) + 1);
    }
    quest->id = number;
    Quest* restored = quest.get();
    m_quests[static_cast<size_t>(number)] = std::move(quest);
    // Unlike addQuest, a restored quest is not announced.
    restored->onNumbered();
}

// ---- World notices -------------------------------------------------------------

void Game::onChestOpened(Entity* chest, Entity* opener)
{
    // A bonus chest marks its zone in m_levelFlags1 (zones out of range are ignored), and no quest
    // is told of it.
    if (const auto* bonus = dynamic_cast<const Chest*>(chest); bonus && bonus->isBonusChest()) {
        const int level = bonus->getPosition().zone;
        if (level >= 0 && level < static_cast<int>(m_levelFlags1.size())) {
            m_levelFlags1[static_cast<size_t>(level)] = true;
        }
        return;
    }
    forEachQuest([chest, opener](Quest& quest) {
        // Only quests whose level is not -1 hear of the chest.
        if (quest.level != -1) {
            quest.onTreasureChestOpened(chest, opener);
        }
    });
}

void Game::onGateUsed(Player* player, const ZonePosition& from, const ZonePosition& to)
{
    forEachQuest([player, &from, &to](Quest& quest) {
        if (quest.level != -1) {
            quest.followWarp(player, from, to);
        }
    });
}

void Game::onQuestLevelActivated(int level)
{
    forEachQuest([level](Quest& quest) {
        // A target level of -1 is computed the first time its level is entered.
        if (quest.targetLevel == -1) {
            quest.computeTargetLevels();
        }
        if (quest.targetLevel == level) {
            quest.onPlayerEnteredLevel();
        }
    });
}

void Game::writeQuestList(ByteBuffer& out) const
{
    // The size is written first, then a presence flag for each entry, so empty or deleted entries
    // keep the later quests at their numbers.
    out.writeInt(static_cast<int32_t>(m_quests.size()));
    for (size_t i = 0; i < m_quests.size(); ++i) {
        const Quest* quest = getQuest(static_cast<int>(i));
        out.writeBool(quest != nullptr);
        if (quest) {
            // The qualified call runs QuestBase's write even if Quest overrides it.
            quest->QuestBase::write(out, false);
        }
    }
}
