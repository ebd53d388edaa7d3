// The lines a quest sends when it enters the world, is accepted, solved or
// closed, and the supply multiplier of a poisoned supply.
#include "engine/core/DebugSystem.h"
#include "engine/data/Localization.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/MonsterArchetype.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/world/Game.h"
#include "game/world/NpcDisplayName.h"
#include "game/world/ServerLink.h"

#include <cmath>

namespace {

// The message kind given to sendGameMessage for every line here but the treasure-map one, which
// sends kind 2.
constexpr int kAnnounceKind = 3;
// The index getStat takes for the recruit's level.
constexpr int kLevelStat = toIndex(CharacterStat::Level);

// Empty when the type or its archetype is missing.
std::string questItemName(const MonsterType* type)
{
    return type && type->archetype ? type->archetype->questItemName : std::string();
}

// A negative index, as solve passes for a player with no covenant, gives an empty name.
std::string covenantName(int index)
{
    const Game* game = Game::instance();
    return game && index >= 0 ? game->getCovenantColoredName(index) : std::string();
}

// Anything that is not an Actor gives an empty name.
std::string actorName(Entity* entity)
{
    const Actor* actor = dynamic_cast<const Actor*>(entity);
    return actor ? actor->getName() : std::string();
}

} // namespace

// Quests whose definition does not announce them, or that are event-only or boss quests, send
// nothing. Otherwise each type fills a localized key with its own arguments, and types without a
// case fall back to the plain title. The text is sent as a game message when not empty, and the
// definition's sound plays for the player even when no text was built.
void Quest::announce()
{
    if (!definition || !definition->announce || definition->eventOnly || definition->boss) {
        return;
    }
    std::string text;
    const MonsterType* target = getMonsterType(0);
    // A lambda, so the first target's singular, coloured name is built only by the cases that use
    // it.
    auto monster = [this] { return getMonsterTypeText(0, true, false, 1, false); };
    switch (static_cast<QuestType>(type)) {
    case QuestType::Recruit: {
        // A missing recruit or class still sends the line, with level 0 and an empty class name.
        const Actor* recruit = dynamic_cast<const Actor*>(questNpc.get());
        const CharacterClass* cls = recruit ? recruit->getCharacterClass() : nullptr;
        text = wrapText("QuestAnnounceRecruit", "%s %d %s", actorName(questNpc.get()).c_str(),
                        recruit ? recruit->getStat(kLevelStat) : 0, cls ? cls->name.c_str() : "");
        break;
    }
    case QuestType::UniqueMonsterSpotted:
        text = wrapText("QuestAnnounceUniqueMonsterSpotted", "%s %s", monster().c_str(),
                        getLevelText(false, true).c_str());
        break;
    case QuestType::Assassin:
        text = wrapText("QuestAnnounceAssassin", "%s", monster().c_str());
        break;
    case QuestType::MonsterScout:
        text = wrapText("QuestAnnounceMonsterScout", "%s", getKindText().c_str());
        break;
    case QuestType::Renegade:
        text = wrapText("QuestAnnounceRenegade", "%s", getNpcName().c_str());
        break;
    case QuestType::RenegadeAttack:
        text = wrapText("QuestAnnounceRenegadeAttack", "%s", getNpcName().c_str());
        break;
    case QuestType::KillMonsterGroup:
        text = wrapText("QuestAnnounceKillMonsterGroup", "%s %s", monster().c_str(),
                        getLevelText(false, true).c_str());
        break;
    case QuestType::Meeting:
        // Both meeting targets are named with count 0, followed by the level.
        text =
            wrapText("QuestAnnounceMeeting", "%s %s %s", getMonsterTypeText(0, true, false, 0, false).c_str(),
                     getMonsterTypeText(1, true, false, 0, false).c_str(), getLevelText(false, true).c_str());
        break;
    case QuestType::Delivery:
        text = wrapText("QuestAnnounceDelivery", "%s", getNpcName().c_str());
        break;
    case QuestType::Escort:
        // Names the start level and then the second level.
        text = wrapText("QuestAnnounceEscort", "%s %s %s", getNpcName().c_str(),
                        getLevelText(false, true).c_str(), getLevelText(true, true).c_str());
        break;
    case QuestType::RescueNpc:
        text = wrapText("QuestAnnounceRescueNpc", "%s", getNpcName().c_str());
        break;
    case QuestType::War:
        // The two kinds as a whole, by the names a player reads.
        text = wrapText("QuestAnnounceWar", "%s %s", getKindText(0).c_str(), getKindText(1).c_str());
        break;
    case QuestType::TreasureMap:
        text = wrapText("QuestAnnounceTreasureMap", "%s", getLevelText(false, true).c_str());
        break;
    case QuestType::PoisonedSupply: {
        // npcChoice picks the supply from the definition's text list; outside the list the supply
        // name is empty.
        const std::string supply = npcChoice >= 0 && npcChoice < static_cast<int>(definition->textList.size())
                                       ? definition->textList[static_cast<size_t>(npcChoice)]
                                       : std::string();
        text = wrapText("QuestAnnouncePoisonedSupply", "%s", supply.c_str());
        break;
    }
    case QuestType::DeadlyPoison:
        text = wrapText("QuestAnnounceDeadlyPoison", "%s", npcNameArgument().c_str());
        break;
    case QuestType::Petrify:
        text = wrapText("QuestAnnouncePetrify", "%s", npcNameArgument().c_str());
        break;
    case QuestType::MonsterQuestItem:
    case QuestType::ArmorsmithMonsterQuestItem:
    case QuestType::WeaponsmithMonsterQuestItem: {
        // The one shared case picks its key by type: plain, armorsmith or weaponsmith.
        const char* key = is(QuestType::MonsterQuestItem) ? "QuestAnnounceMonsterQuestItem"
                          : is(QuestType::ArmorsmithMonsterQuestItem)
                              ? "QuestAnnounceArmorsmithMonsterQuestItem"
                              : "QuestAnnounceWeaponsmithMonsterQuestItem";
        text = wrapText(key, "%s %s", getKindText().c_str(), questItemName(target).c_str());
        break;
    }
    case QuestType::LevelQuestItem:
        text = wrapText("QuestAnnounceLevelQuestItem", "%s", getItemName(2).c_str());
        break;
    case QuestType::ArmorsmithLevelQuestItem:
        text = wrapText("QuestAnnounceArmorsmithLevelQuestItem", "%s", getItemName(2).c_str());
        break;
    case QuestType::WeaponsmithLevelQuestItem:
        text = wrapText("QuestAnnounceWeaponsmithLevelQuestItem", "%s", getItemName(2).c_str());
        break;
    case QuestType::TownTraps:
        text = wrapText("QuestAnnounceTownTraps");
        break;
    case QuestType::Thief:
        text = wrapText("QuestAnnounceThief");
        break;
    case QuestType::Kidnapping: {
        const Actor* npc = dynamic_cast<const Actor*>(questNpc.get());
        text = wrapText("QuestAnnounceKidnapping", "%s %s", monster().c_str(),
                        npc ? getNpcDisplayName(npc).c_str() : "");
        break;
    }
    case QuestType::Siege:
        // The only argument is the goal as a number.
        text = wrapText("QuestAnnounceSiege", "%d", goal);
        break;
    case QuestType::Uprising:
        text = wrapText("QuestAnnounceUprising", "%s %s", getKindText().c_str(),
                        getLevelText(false, true).c_str());
        break;
    case QuestType::WarAgainstBarbarians:
        text = wrapText("QuestAnnounceWarAgainstBarbarians", "%s", getKindText().c_str());
        break;
    default:
        // Any type without a line of its own announces its title at level index -1.
        text = getTitle(false, -1);
        break;
    }
    Game* game = Game::instance();
    if (!text.empty()) {
        sendGameMessage(text, kAnnounceKind);
    }
    if (game && !definition->announceSound.empty()) {
        game->playSoundAtPlayer(definition->announceSound, 100.0f, 0.0f);
    }
}

// Placing the pending quest items waits until the quest is accepted.
void Quest::accept()
{
    sendGameMessage(wrapText("QuestAccepted", "%s", titleArgument().c_str()), kAnnounceKind);
    if (itemsPending) {
        placeQuestItems();
    }
}

void Quest::solve(Player* player)
{
    if (!definition) {
        return;
    }
    Game* game = Game::instance();
    // Recruit quests skip the general line and send their own below, naming the covenant and the
    // recruit.
    if (!is(QuestType::Recruit)) {
        sendGameMessage(wrapText("QuestSolved", "%s", titleArgument().c_str()), kAnnounceKind);
    }
    switch (static_cast<QuestType>(type)) {
    case QuestType::Recruit: {
        // A null player gives index -1, so the covenant name is empty.
        const int index = player ? player->getCovenantIndex() : -1;
        sendGameMessage(wrapText("QuestSolvedRecruit", "%s %s", covenantName(index).c_str(),
                                 actorName(questNpc.get()).c_str()),
                        kAnnounceKind);
        if (game) {
            game->clearActorCovenantQuests();
        }
        break;
    }
    case QuestType::GhostRevenge:
    case QuestType::Revenge:
        // Covenant-held NPCs stay, as dismissNpcs keeps them.
        if (questNpc) {
            dismissNpcs();
        }
        break;
    case QuestType::PoisonedSupply:
        // Undoes the poisoning: old value is the stored multiplier and new value 1. Example:
        // multiplier 2 over a food factor of 3 gives 3 / 2 * 1 = 1.5.
        setSupplyMultiplier(multiplier, 1.0f);
        break;
    case QuestType::DeadlyPoison:
    case QuestType::Petrify:
        if (Actor* npc = dynamic_cast<Actor*>(questNpc.get())) {
            if (definition->statusEffect) {
                npc->endStatusEffectsOf(definition->statusEffect);
            }
            if (game) {
                game->raiseNpcChat(is(QuestType::Petrify) ? ChatDialogType::CuredMePetrify
                                                          : ChatDialogType::CuredMePoison,
                                   actorName(npc), npc->getNpcType());
            }
        }
        break;
    case QuestType::Plague:
        // Dead carriers are skipped; the cure chat is raised even with no carrier cured.
        for (Carrier& carrier : carriers) {
            Sentient* body = dynamic_cast<Sentient*>(carrier.entity.get());
            if (body && !body->isDead() && definition->statusEffect) {
                body->endStatusEffectsOf(definition->statusEffect);
            }
        }
        if (game) {
            game->raiseNpcChat(ChatDialogType::CuredPlague, std::string());
        }
        break;
    case QuestType::LevelQuestItem:
    case QuestType::ArmorsmithLevelQuestItem:
    case QuestType::WeaponsmithLevelQuestItem:
    case QuestType::StoryTurenGraves:
    case QuestType::StoryCiglioFindItem:
        removeQuestItems();
        break;
    default:
        break;
    }
    // Runs for every type, after the per-type cleanup above.
    if (definition->tutorialEnd && player) {
        player->finishTutorial(false);
    }
    if (definition->questSolvedBit != -1 && player && game) {
        std::vector<bool>& bits = player->getFlags65();
        // Example: a base of 100 and questSolvedBit 3 set bit 103, but only when the flags hold at
        // least 104 entries; out of range nothing is set.
        const int bit = game->getSolvedBitBase() + definition->questSolvedBit;
        if (bit >= 0 && bit < static_cast<int>(bits.size())) {
            bits[static_cast<size_t>(bit)] = true;
        }
    }
    // Last: the follow-up may be made while this quest is still in the table.
    if (!definition->nextQuest.empty() && game) {
        game->generateQuests(definition->nextQuestType(), nullptr, -1);
    }
}

// Only recruit quests react: the line names the other covenant, and questNpc is cleared without
// dismissNpcs, so the recruit is not faded out.
void Quest::closeForCovenant(int covenantIndex)
{
    if (!is(QuestType::Recruit)) {
        return;
    }
    sendGameMessage(wrapText("QuestSolvedRecruitOtherCovenant", "%s %s", covenantName(covenantIndex).c_str(),
                             actorName(questNpc.get()).c_str()),
                    kAnnounceKind);
    if (Game* game = Game::instance()) {
        game->clearActorCovenantQuests();
    }
    // The recruit stays in the world for the other covenant.
    questNpc = nullptr;
}

void Quest::onTreasureChestOpened(Entity* chest, Entity* opener)
{
    // Only the chest this quest placed counts; any other chest, or another quest type, is ignored.
    if (!is(QuestType::TreasureMap) || !chest || questChest.get() != chest) {
        return;
    }
    // Only a Player opener solves it; solving goes through the player's own solveQuest with this
    // id.
    Player* player = dynamic_cast<Player*>(opener);
    if (!player) {
        return;
    }
    player->solveQuest(id);
    sendGameMessage(wrapText("QuestSolvedTreasureMap"), 2);
}

// Rescales one of the game's two price factors: current / oldValue * min(newValue, maxMult).
// Example: a food factor of 1.2, old 1, new 3 and maxMult 2 give 2.4, and multiplier becomes 2. On
// false neither the multiplier nor the factors change.
bool Quest::setSupplyMultiplier(float oldValue, float newValue)
{
    Game* game = Game::instance();
    if (!game || !definition) {
        return false;
    }
    // An out-of-range supply choice is logged and refused before any factor is read.
    if (npcChoice < 0 || npcChoice >= static_cast<int>(definition->textList.size())) {
        debugPrint(2, "Quest %d: supply %d is not in the %s text list\n", id, npcChoice,
                   getQuestTypeName(type).c_str());
        return false;
    }
    // The entry "food" selects factor 1; every other entry selects factor 2.
    const bool food = definition->textList[static_cast<size_t>(npcChoice)] == "food";
    const float current = food ? game->getScaleFactor1() : game->getScaleFactor2();
    const float limited = std::min(newValue, definition->maxMult);
    // Divide only by a positive old value; a result must stay a price factor.
    const float base = oldValue > 0.0f && std::isfinite(oldValue) ? current / oldValue : current;
    const float result = base * limited;
    // Written as !(x > 0) so a NaN limit or result is refused too.
    if (!(limited > 0.0f) || !std::isfinite(result) || !(result > 0.0f)) {
        debugPrint(2, "Quest %d: supply multiplier %g (limit %g) refused\n", id,
                   static_cast<double>(newValue), static_cast<double>(definition->maxMult));
        return false;
    }
    multiplier = limited;
    if (food) {
        game->setScaleFactors(result, game->getScaleFactor2());
    } else {
        game->setScaleFactors(game->getScaleFactor1(), result);
    }
    return true;
}
