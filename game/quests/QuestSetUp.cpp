// A new quest's first set-up phase: which monsters it is about and whether
// it can exist at all right now. Every draw is on random stream 0.
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/data/Localization.h"
#include "game/definitions/GameData.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/AreaDefinition.h"
#include "game/world/FactionSystem.h"
#include "game/world/Game.h"
#include "game/world/Level.h"
#include "game/world/NpcDisplayName.h"
#include "game/world/ServerLink.h"
#include "game/world/SpawnSystem.h"
#include "game/world/World.h"

#include <algorithm>

namespace {

// Index of the Level stat, used when ScoutLocation compares the first player's level to the quest
// level.
constexpr int kLevelStat = toIndex(CharacterStat::Level);

// Picks one of the types listed at that level with randomInt; returns null when there is no game
// data or no type at that level.
MonsterType* randomTypeAtLevel(int level)
{
    const GameData* data = GameData::instance();
    if (!data) {
        return nullptr;
    }
    const int n = data->countMonsterTypesAtLevel(level);
    return n > 0 ? data->getMonsterTypeAtLevel(level, randomInt(n)) : nullptr;
}

// One of n, drawn as floor(r × n) and kept below n; -1 for none.
int drawIndex(size_t n)
{
    // Callers must test for -1 before indexing. Example: n = 3 and r = 0.5 give floor(1.5) = 1.
    if (n == 0) {
        return -1;
    }
    const int pick = static_cast<int>(randomFloat() * static_cast<float>(n));
    return std::min(pick, static_cast<int>(n) - 1);
}

// Null when there is no game or no NPC in that slot; callers reject the quest on null.
Actor* townNpcAt(int slot)
{
    const Game* game = Game::instance();
    return game ? game->getTownNpcAt(slot) : nullptr;
}

// Only a source that is a Quest can name an entity; any other QuestBase gives null.
Entity* sourceEntity(QuestBase* source)
{
    const Quest* quest = dynamic_cast<const Quest*>(source);
    return quest ? quest->getQuestEntity() : nullptr;
}

// Tests one bool flag of the type's archetype through a member pointer, for example
// &MonsterArchetype::canKidnap. A null type or archetype counts as false.
bool classHas(const MonsterType* type, bool MonsterArchetype::*flag)
{
    return type && type->archetype && type->archetype->*flag;
}

} // namespace

// Resolves the faction id from the type's own faction name, or from its archetype's name when its
// own is empty. An empty name gives -1, and so does a missing type or faction system.
int Quest::factionOf(const MonsterType* type)
{
    const FactionSystem* factions = FactionSystem::instance();
    if (!type || !factions) {
        return -1;
    }
    // With an empty own name and no archetype this falls back to the same empty name, which yields
    // -1.
    const std::string& name = !type->factionName.empty()
                                  ? type->factionName
                                  : (type->archetype ? type->archetype->factionName : type->factionName);
    return name.empty() ? -1 : factions->getFactionId(name);
}

// Scans every type at questLevel and keeps the related ones. By faction, related means a
// reputation with given's faction above the dislike limit; otherwise it means an archetype name
// found in given's relatedClasses. One type is drawn evenly from the kept list, or from all types
// when none was kept. given itself can be drawn.
MonsterType* Quest::pickRelatedMonsterType(const MonsterType* given, int questLevel, bool byFaction)
{
    const GameData* data = GameData::instance();
    if (!given || !data) {
        return nullptr;
    }
    const int n = data->countMonsterTypesAtLevel(questLevel);
    std::vector<MonsterType*> all;
    std::vector<MonsterType*> kept;
    const FactionSystem* factions = FactionSystem::instance();
    const int givenFaction = factionOf(given);
    for (int i = 0; i < n; ++i) {
        MonsterType* type = data->getMonsterTypeAtLevel(questLevel, i);
        if (!type) {
            continue;
        }
        all.push_back(type);
        bool related = false;
        if (byFaction) {
            // Without a faction system nothing is related by faction, so the draw falls back to
            // every type.
            related = factions && factions->getReputation(givenFaction, factionOf(type)) >
                                      factions->getMaxDislikeReputation();
        } else if (given->archetype && type->archetype) {
            const std::vector<std::string>& list = given->archetype->relatedClasses;
            related = std::find(list.begin(), list.end(), type->archetype->name) != list.end();
        }
        if (related) {
            kept.push_back(type);
        }
    }
    const std::vector<MonsterType*>& from = kept.empty() ? all : kept;
    const int pick = drawIndex(from.size());
    return pick < 0 ? nullptr : from[static_cast<size_t>(pick)];
}

// Skipped for a level of -1, a player copy, or a missing definition. A non-zero flag means
// restoring: targets are taken as already known and only place runs. Otherwise a failed
// chooseTargets marks the quest invalid and nothing is placed.
void Quest::setUp(int flag, QuestBase* source)
{
    if (level == -1 || m_playerCopy || !definition) {
        return;
    }
    if (source) {
        fromSourceQuest = true;
    }
    const bool restoring = flag != 0;
    if (!restoring && !chooseTargets(source)) {
        invalid = true;
        return;
    }
    // The quest's people may wait in a level no player has built yet.
    SpawnSystem* spawns = SpawnSystem::instance();
    // The previous setting is kept so that it can be put back after placing.
    const bool allowed = spawns && spawns->placesInUnbuiltLevels();
    if (spawns) {
        spawns->setPlaceInUnbuiltLevels(true);
    }
    {
        // The QuestPlacing object lives only around place, so it is destroyed before the spawn
        // setting is restored.
        Game::QuestPlacing placing(Game::instance());
        place(restoring, source);
    }
    if (spawns) {
        spawns->setPlaceInUnbuiltLevels(allowed);
    }
}

// Decides the quest's level, monster type, targets and other actors for its type. It returns false
// to reject the quest. Some effects made before a rejection stay: an assigned questNpc, a stored
// carrier, or a declared war.
bool Quest::chooseTargets(QuestBase* source)
{
    Game* game = Game::instance();
    const GameData* data = GameData::instance();
    const World* world = World::instance();
    if (!game || !data) {
        return false;
    }
    // If the world's lowest monster level is 1, or there is no world, defaultLevel is used as is;
    // otherwise it is an offset. Example: defaultLevel 4 gives 4 at lowest 1, and 7 at lowest 3.
    if (definition->defaultLevel > 0) {
        const int lowest = world ? world->getMinMonsterLevel() : 1;
        level = lowest == 1 ? definition->defaultLevel : lowest + definition->defaultLevel;
    }
    // Checked before any random draw, so a duplicate is rejected at once.
    if (!definition->duplicatesAllowed && game->hasDuplicateQuest(*this)) {
        return false;
    }
    if (!checkPrerequisites()) {
        return false;
    }

    // The source quest's first monster type, or null without a source.
    MonsterType* sourceType = source ? source->getMonsterType(0) : nullptr;
    // Each call makes a fresh draw: 6 with probability legendChance, else 5. The value goes to
    // collectUnusedMonsterTypes as the kind, and Revenge compares it with 5.
    auto kindByLegendChance = [this] { return randomFloat() < definition->legendChance ? 6 : 5; };
    // Unused types of that kind whose level lies in the quest's window. Example: level 10 with
    // changes -2 and +3 gives the window 8..13.
    auto freeCandidates = [&](int kind) {
        return game->collectUnusedMonsterTypes(kind, level + definition->minLevelChange,
                                               level + definition->maxLevelChange);
    };
    // Draws the target count between minCount and maxCount.
    auto countDraw = [this] { return randomIntInclusive(definition->minCount, definition->maxCount); };
    // A type is the quest's only while no other quest of the table uses it.
    auto registerType = [&](MonsterType* type) {
        // A null type or one already used by a quest is refused, and monsterType is then left
        // unchanged.
        if (!type || game->isMonsterTypeUsedByQuest(type)) {
            return false;
        }
        monsterType = type;
        return true;
    };
    const FactionSystem* factions = FactionSystem::instance();
    // True only for two different factions that are not yet at war and that the faction system
    // allows to fight; false without a faction system.
    auto mayGoToWar = [factions](int a, int b) {
        return factions && a != b && !factions->isAtWar(a, b) && factions->canGoToWar(a, b);
    };
    // Set only by Plague. The carrier is told and infected after all closing checks have passed.
    Entity* pendingCarrier = nullptr;

    switch (static_cast<QuestType>(type)) {
    case QuestType::KillMonsters:
    case QuestType::Recruit:
        // monsterType may still be null here; it is checked again only when monsterSpawnChanceMult
        // is above 0.
        monsterType = sourceType ? sourceType : randomTypeAtLevel(level);
        break;
    case QuestType::MonsterQuestItem:
    case QuestType::ArmorsmithMonsterQuestItem:
    case QuestType::WeaponsmithMonsterQuestItem:
        monsterType = randomTypeAtLevel(level);
        break;
    case QuestType::Uprising:
    case QuestType::WarAgainstBarbarians:
        // A boss source takes a type related by faction; any other source takes one related by
        // class list.
        monsterType = sourceType ? pickRelatedMonsterType(sourceType, level, source->isBoss())
                                 : randomTypeAtLevel(level);
        if (!classHas(monsterType, &MonsterArchetype::canHaveUprising)) {
            return false;
        }
        break;
    case QuestType::StoryKillTurenScout:
    case QuestType::StoryTurenArmy:
    case QuestType::StoryKillShankarPartner:
    case QuestType::StoryKillCiglioGuard:
    case QuestType::StoryCiglioHorde:
    case QuestType::StoryKillDraaienMage:
    case QuestType::StoryDraaienNullifier:
    case QuestType::StoryDraaienArmy:
        // Story quests use the monster named in their definition; a failed lookup leaves null and
        // is caught only by the spawn check below.
        monsterType = data->findMonsterType(definition->defaultMonster);
        break;
    case QuestType::UniqueMonsterSpotted:
    case QuestType::Assassin: {
        const std::vector<MonsterType*> candidates = freeCandidates(kindByLegendChance());
        const int pick = drawIndex(candidates.size());
        if (pick < 0) {
            return false;
        }
        monsterType = candidates[static_cast<size_t>(pick)];
        break;
    }
    case QuestType::MonsterScout:
        monsterType = randomTypeAtLevel(level);
        if (!classHas(monsterType, &MonsterArchetype::canBeSpawned)) {
            return false;
        }
        break;
    case QuestType::ScoutLocation: {
        const Player* player = game->getFirstPlayer();
        // Rejected when the first player is already at or above the quest level; with no player
        // the quest passes.
        if (player && player->getStat(kLevelStat) >= level) {
            return false;
        }
        break;
    }
    case QuestType::GhostRevenge:
    case QuestType::Revenge: {
        // Drawn before the branch, so every revenge path uses one draw even when the kind is not
        // needed.
        const int kind = kindByLegendChance();
        const Quest* sourceQuest = dynamic_cast<const Quest*>(source);
        if (!source) {
            const std::vector<MonsterType*> candidates = freeCandidates(kind);
            const int pick = drawIndex(candidates.size());
            if (pick < 0) {
                return false;
            }
            monsterType = candidates[static_cast<size_t>(pick)];
        } else if (source->type == toIndex(QuestType::UniqueMonsterSpotted) || source->isBoss()) {
            if (!registerType(sourceType)) {
                return false;
            }
        } else {
            Entity* dead = sourceEntity(source);
            if (!dead) {
                return false;
            }
            if (is(QuestType::Revenge)) {
                // The first half of the text list speaks of men.
                const bool maleText = npcChoice < static_cast<int>(definition->textList.size()) / 2;
                // A source that is not a Quest counts as male.
                const bool deadMale = sourceQuest ? sourceQuest->isNpcMale() : true;
                if (maleText != deadMale) {
                    return false;
                }
            }
            const Sentient* body = dynamic_cast<const Sentient*>(dead);
            const Actor* killer = body ? dynamic_cast<const Actor*>(body->getKillCredit()) : nullptr;
            const MonsterType* killerType = killer ? killer->getMonsterType() : nullptr;
            if (!killerType) {
                return false;
            }
            // An ordinary killer is raised to a random unique version for kind 5, or to its legend
            // version for kind 6. A killer that is already unique or legendary is used as is. A
            // null result is rejected below.
            if (!killerType->unique && !killerType->legend) {
                monsterType = kind == 5 ? killerType->pickRandomUniqueVersion() : killerType->legendVersion;
            } else {
                monsterType = const_cast<MonsterType*>(killerType);
            }
        }
        if (!monsterType) {
            return false;
        }
        break;
    }
    case QuestType::KillMonsterGroup: {
        if (sourceType && !registerType(sourceType)) {
            return false;
        }
        const int n = countDraw();
        if (n < 1) {
            return false;
        }
        // The targets are sized before the candidate check, so a rejected quest keeps these empty
        // entries.
        targets.assign(static_cast<size_t>(n), QuestTarget());
        const std::vector<MonsterType*> candidates = freeCandidates(5);
        // Twice as many distinct picks as targets are drawn, so candidates that clash on faction
        // can be skipped. Example: n = 3 draws 6 picks, and the first 3 compatible ones are
        // accepted.
        if (static_cast<int>(candidates.size()) < 2 * n) {
            return false;
        }
        std::vector<int> picks;
        randomPickDistinct(static_cast<int>(candidates.size()), 2 * n, picks);
        int filled = 0;
        for (size_t p = 0; p < picks.size() && filled < n; ++p) {
            MonsterType* candidate =
                (p == 0 && sourceType) ? sourceType : candidates[static_cast<size_t>(picks[p])];
            // A rank is drawn for every pick, including the ones that are skipped.
            const int rank = kindByLegendChance();
            bool friendly = true;
            // A candidate must have a reputation of at least the dislike limit with every target
            // accepted so far.
            for (int f = 0; f < filled && factions; ++f) {
                const float r = factions->getReputation(
                    factionOf(candidate), factionOf(targets[static_cast<size_t>(f)].monsterType));
                friendly = friendly && r >= factions->getMaxDislikeReputation();
            }
            if (!friendly) {
                continue;
            }
            QuestTarget& t = targets[static_cast<size_t>(filled++)];
            t.monsterType = candidate;
            t.count = 0;
            t.needed = 1;
            t.rank = rank;
        }
        // Fewer than n compatible types among the 2n picks rejects the quest.
        if (filled < n) {
            return false;
        }
        break;
    }
    case QuestType::Meeting: {
        const int n = countDraw();
        const std::vector<MonsterType*> candidates = freeCandidates(5);
        // A meeting needs its two parties.
        if (n < 2 || static_cast<int>(candidates.size()) < n) {
            return false;
        }
        targets.assign(static_cast<size_t>(n), QuestTarget());
        std::vector<int> picks;
        randomPickDistinct(static_cast<int>(candidates.size()), n, picks);
        for (int i = 0; i < n; ++i) {
            QuestTarget& t = targets[static_cast<size_t>(i)];
            t.rank = kindByLegendChance();
            t.monsterType = candidates[static_cast<size_t>(picks[static_cast<size_t>(i)])];
            t.count = 0;
            t.needed = 1;
        }
        // Only the first two parties are checked for the uprising flag and for being able to go to
        // war.
        if (!classHas(targets[0].monsterType, &MonsterArchetype::canHaveUprising) ||
            !classHas(targets[1].monsterType, &MonsterArchetype::canHaveUprising)) {
            return false;
        }
        if (!mayGoToWar(factionOf(targets[0].monsterType), factionOf(targets[1].monsterType))) {
            return false;
        }
        break;
    }
    case QuestType::StoryShankarLuteKefah: {
        // The named type's members become the targets, each needed once. A type with no members
        // rejects the quest.
        MonsterType* named = data->findMonsterType(definition->defaultMonster);
        if (!named) {
            return false;
        }
        monsterType = named;
        targets.clear();
        for (MonsterType* member : named->members) {
            QuestTarget t;
            t.monsterType = member;
            t.count = 0;
            t.needed = 1;
            targets.push_back(t);
        }
        if (targets.empty()) {
            return false;
        }
        break;
    }
    case QuestType::DeadlyPoison:
        monsterType = randomTypeAtLevel(level);
        // npcChoice must name an occupied town NPC slot.
        if (!townNpcAt(npcChoice)) {
            return false;
        }
        break;
    case QuestType::Petrify: {
        monsterType = randomTypeAtLevel(level);
        // questNpc is assigned before the checks. The quest is rejected for an apothecary, or for
        // an NPC that already gives a Kidnapping quest; Kidnapping rejects Petrify in the same
        // way.
        Actor* npc = townNpcAt(npcChoice);
        questNpc = npc;
        if (!npc || static_cast<NpcType>(npc->getNpcType()) == NpcType::Apothecary ||
            game->findQuestByGiver(npc, toIndex(QuestType::Kidnapping))) {
            return false;
        }
        break;
    }
    case QuestType::Plague: {
        monsterType = randomTypeAtLevel(level);
        if (!monsterType) {
            return false;
        }
        const Level* target = world ? world->getLevel(getTargetLevel()) : nullptr;
        // The plague's monster must belong to the area of the quest's target level.
        if (!target || !target->definition || !target->definition->isMonsterOfArea(monsterType)) {
            return false;
        }
        Carrier picked = pickCarrierCandidate();
        if (!picked.entity) {
            return false;
        }
        carriers.push_back(picked);
        // Read back from the stored entry, after the copy has been pushed.
        pendingCarrier = carriers.back().entity.get();
        break;
    }
    case QuestType::War: {
        MonsterType* a = nullptr;
        MonsterType* b = nullptr;
        // A non-boss War or Meeting source with two targets passes its pair on; a War source swaps
        // the two half the time.
        const bool sourceOffers =
            source && !source->isBoss() &&
            (source->type == toIndex(QuestType::War) || source->type == toIndex(QuestType::Meeting)) &&
            source->targets.size() >= 2;
        if (sourceOffers) {
            a = source->getMonsterType(0);
            b = source->getMonsterType(1);
            if (source->type == toIndex(QuestType::War) && randomFloat() < 0.5f) {
                std::swap(a, b);
            }
        } else if (source && source->isBoss()) {
            // Under a boss, one side is related by faction and the other by class list; both may
            // turn out to be the same type, which is rejected below.
            a = pickRelatedMonsterType(sourceType, level, true);
            b = pickRelatedMonsterType(sourceType, level, false);
        } else {
            std::vector<MonsterType*> window;
            data->collectMonsterTypes(0, level + definition->minLevelChange,
                                      level + definition->maxLevelChange, window);
            if (window.size() < 2) {
                return false;
            }
            // Two independent draws from a window of at least two types; drawing the same type
            // twice rejects the quest below.
            a = window[static_cast<size_t>(drawIndex(window.size()))];
            b = window[static_cast<size_t>(drawIndex(window.size()))];
        }
        if (!a || !b || a == b || !factions) {
            return false;
        }
        const int fa = factionOf(a);
        const int fb = factionOf(b);
        // With a source, r is 0 rather than the real reputation, so the check below passes only
        // when getMaxDislikeReputation() is at most 0.
        float r = source ? 0.0f : factions->getReputation(fa, fb);
        if (r < factions->getMaxDislikeReputation()) {
            return false;
        }
        // Below 50, r is multiplied by reputationMult; above 50 it is divided by it and capped at
        // 100; exactly 50 stays unchanged. Example: r = 40 with mult 0.5 gives 20, and r = 80 with
        // mult 0.5 gives 100.
        if (r < 50.0f) {
            r *= definition->reputationMult;
        } else if (r > 50.0f && definition->reputationMult != 0.0f) {
            r = std::min(100.0f, r / definition->reputationMult);
        }
        // War goes ahead when x² is greater than a roll in [0, 10000), which is a chance of about
        // x²/10000. Example: r = 20 gives x = 80 and a 64% chance; r = 100 never leads to war.
        const float x = 100.0f - r;
        const float roll = randomFloat() * 10000.0f;
        if (x * x <= roll || !mayGoToWar(fa, fb)) {
            return false;
        }
        targets.assign(2, QuestTarget());
        targets[0].monsterType = a;
        targets[0].needed = 1;
        targets[1].monsterType = b;
        targets[1].needed = 1;
        // The war stays even when a later check fails.
        FactionSystem::instance()->declareWar(fa, fb);
        // The chained-war message is sent only when this war grows out of another War quest.
        if (source && source->type == toIndex(QuestType::War)) {
            sendGameMessage(wrapText("QuestEventWarWar", "%s %s %s", getKindText(0).c_str(),
                                     getKindText(1).c_str(), titleArgument().c_str()),
                            3);
        }
        break;
    }
    case QuestType::MonsterQuest: {
        // Target 0 is needed once and target 1 not at all. A source with two targets gives its
        // pair, in random order.
        targets.assign(2, QuestTarget());
        if (source && source->targets.size() >= 2) {
            const bool swap = randomFloat() < 0.5f;
            targets[0].monsterType = source->getMonsterType(swap ? 1 : 0);
            targets[1].monsterType = source->getMonsterType(swap ? 0 : 1);
        } else {
            MonsterType* a = randomTypeAtLevel(level);
            MonsterType* b = randomTypeAtLevel(level);
            // A fresh pair needs two distinct types of different archetypes, and the second must
            // be able to give monster quests.
            if (!a || !b || a == b || a->archetype == b->archetype ||
                !classHas(b, &MonsterArchetype::canGiveMonsterQuest)) {
                return false;
            }
            const int fa = factionOf(a);
            const int fb = factionOf(b);
            if (fa == fb || !factions || !factions->canGoToWar(fa, fb)) {
                return false;
            }
            const float x = 100.0f - factions->getReputation(fa, fb);
            // The same x² chance as War, except that a tie here keeps the quest. Example: a
            // reputation of 50 gives x = 50 and about a 25% chance.
            if (x * x < randomFloat() * 10000.0f) {
                return false;
            }
            targets[0].monsterType = a;
            targets[1].monsterType = b;
        }
        targets[0].needed = 1;
        targets[1].needed = 0;
        break;
    }
    case QuestType::TownAttack:
        monsterType = sourceType ? pickRelatedMonsterType(sourceType, level, source->isBoss())
                                 : randomTypeAtLevel(level);
        if (!classHas(monsterType, &MonsterArchetype::canBeSpawned)) {
            return false;
        }
        // The attack position is chosen and announced here, before the closing checks, so the news
        // goes out even if the quest is rejected afterwards.
        pickTownAttackTarget();
        break;
    case QuestType::Escort:
        computeTargetLevels();
        // An escort needs two different levels to travel between.
        if (getTargetLevel() == getSecondTargetLevel()) {
            return false;
        }
        break;
    case QuestType::Thief: {
        // A thief needs a vendor with goods to steal from.
        bool vendorOpen = false;
        // The same four vendor types that moveThief visits.
        for (NpcType t :
             {NpcType::VendorBasic, NpcType::VendorWeapon, NpcType::VendorArmor, NpcType::Gambler}) {
            vendorOpen = vendorOpen || isVendorOpen(t);
        }
        if (!vendorOpen) {
            return false;
        }
        break;
    }
    case QuestType::Kidnapping: {
        Actor* npc = townNpcAt(npcChoice);
        questNpc = npc;
        // Rejected for the steward, while a player is in town, or when the NPC already gives a
        // Petrify quest.
        if (!npc || static_cast<NpcType>(npc->getNpcType()) == NpcType::Steward || game->isPlayerInTown() ||
            game->findQuestByGiver(npc, toIndex(QuestType::Petrify))) {
            return false;
        }
        const std::vector<MonsterType*> candidates = freeCandidates(kindByLegendChance());
        const int pick = drawIndex(candidates.size());
        if (pick < 0) {
            return false;
        }
        monsterType = candidates[static_cast<size_t>(pick)];
        if (!classHas(monsterType, &MonsterArchetype::canKidnap)) {
            return false;
        }
        break;
    }
    case QuestType::Renegade:
        // With a source, its type must still be free; without one, no type is set.
        if (source && !registerType(sourceType)) {
            return false;
        }
        break;
    case QuestType::RenegadeAttack:
        if (!source || !registerType(sourceType)) {
            return false;
        }
        // The renegade is the source quest's entity, or null when the source is not a Quest.
        questNpc = sourceEntity(source);
        break;
    case QuestType::Siege:
        // The definition's own monster type must exist before the main type is chosen from the
        // source or at random.
        if (!data->findMonsterType(definition->monsterType)) {
            return false;
        }
        monsterType = sourceType ? sourceType : randomTypeAtLevel(level);
        if (!classHas(monsterType, &MonsterArchetype::canBeSpawned)) {
            return false;
        }
        break;
    default:
        break;
    }

    // Closing checks, every type; the quest is not in the table yet.
    if (!definition->alwaysAdd) {
        if (!definition->duplicatesAllowed && game->hasDuplicateQuest(*this)) {
            return false;
        }
        // A quest with a unique monster needs a world whose target level allows one.
        if (definition->hasUniqueMonster && (!world || !world->levelAllowsUniqueMonsters(getTargetLevel()))) {
            return false;
        }
    }
    // A quest that must always be made (a story step) brings its monster to
    // its level through its spawn entry even where the area lacks it; any
    // other stands only where its monster spawns.
    if (definition->monsterSpawnChanceMult > 0.0f) {
        // Requires a monster type and a target level definition; area membership is checked only
        // when alwaysAdd is off.
        const Level* target = world ? world->getLevel(getTargetLevel()) : nullptr;
        if (!monsterType || !target || !target->definition ||
            (!definition->alwaysAdd && !target->definition->isMonsterOfArea(monsterType))) {
            return false;
        }
    }
    // The plague is told and caught only once it is sure to stay.
    if (Sentient* carrier = dynamic_cast<Sentient*>(pendingCarrier)) {
        sendGameMessage(wrapText("QuestAnnouncePlague"), 3);
        sendGameMessage(wrapText("QuestEventSpread", "%s", getNpcDisplayName(carrier).c_str()), 3);
        if (definition->statusEffect) {
            // The carrier is infected at the quest's level, with itself as the source of the
            // effect.
            carrier->addStatusEffect(definition->statusEffect, carrier, level);
        }
    }
    // On true, setUp goes on to place the quest's actors.
    return true;
}
