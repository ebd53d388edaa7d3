/*
 * Console commands for the local player. Each command looks up the client, local player or game
 * singleton and returns quietly when one is missing. Otherwise it changes the client-side mirror,
 * queues a text line for the server, or does both. Helpers in the anonymous namespace read
 * arguments and user variables, resolve the selected NPC or a party member, and format its entity
 * number into the queued line. The list fillers at the end build menu entries from the selected
 * NPC's offered quests and from the player's active quest slots.
 */
#include "client/commands/PlayerCommands.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"

#include <cstdlib>

namespace PlayerCommands {
namespace {

Client* client()
{
    return Client::instance();
}

PlayerClient* player()
{
    Client* c = client();
    return c ? c->getLocalPlayer() : nullptr;
}

std::string userVar(const char* name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    const UserVar* var = vars ? vars->findVar(name) : nullptr;
    return var ? var->getString() : std::string();
}

// Without a client the line is dropped silently, and no command learns whether anything was sent.
void queue(const std::string& line)
{
    if (Client* c = client()) {
        c->queueServerCommand(line);
    }
}

// A missing argument reads as 0, and atoi also gives 0 for text that is not a number, so either
// case acts like an explicit 0.
int argInt(const CommandArgs& args, size_t i)
{
    return i < args.size() ? std::atoi(args[i].c_str()) : 0;
}

EntityClient* selectedNpc()
{
    PlayerClient* p = player();
    return p ? p->getSelectedNpc() : nullptr;
}

// The recruit slot that names the selected NPC, -1 when it is no recruit.
int recruitIndex()
{
    Client* c = client();
    PlayerCovenantClient* covenant = c ? c->getPlayerCovenant() : nullptr;
    EntityClient* npc = selectedNpc();
    return covenant && npc ? covenant->findRecruitSlot(npc->getEntityNumber()) : -1;
}

// Party member n's mirror: none without a local player or outside the party.
EntityClient* partyMember(int n)
{
    Client* c = client();
    return c ? c->getEntityByIndex(n) : nullptr;
}

void queueForNpc(const char* pattern)
{
    // Sends nothing unless there is both a local player and a selected NPC. The NPC's entity
    // number fills the pattern's single %d.
    if (EntityClient* npc = player() ? selectedNpc() : nullptr) {
        queue(formatString(pattern, npc->getEntityNumber()));
    }
}

void queueForMember(const char* pattern, const CommandArgs& args)
{
    if (EntityClient* member = partyMember(argInt(args, 0))) {
        queue(formatString(pattern, member->getEntityNumber()));
    }
}

int currentCovenant()
{
    // Without a game instance this gives -1, and declareWar and startRumor still send it.
    const GameClient* game = GameClient::instance();
    return game ? game->getCurrentCovenant() : -1;
}

} // namespace

void acceptQuest(const CommandArgs&)
{
    // SelectedQuest is sent as it stands, even when empty, giving "acceptQuest " with nothing
    // after it.
    queue("acceptQuest " + userVar("SelectedQuest"));
}

void declineQuest(const CommandArgs&)
{
    queue("declineQuest " + userVar("QuestToDecline"));
}

void skipQuest(const CommandArgs&)
{
    queue("skipQuest " + userVar("SelectedQuest"));
}

void skipPlayerQuest(const CommandArgs&)
{
    PlayerClient* p = player();
    if (!p) {
        return;
    }
    // QuestToSkip holds a slot index, not a quest id. The slot is turned into its quest id before
    // sending, unlike skipQuest, which sends SelectedQuest unchanged.
    int slot = std::atoi(userVar("QuestToSkip").c_str());
    queue(formatString("skipQuest %d", p->getQuestSlotId(slot)));
}

void incrementAttribute(const CommandArgs& args)
{
    // With no argument the line is "IncAtrb " with an empty value.
    queue("IncAtrb " + (args.empty() ? std::string() : args[0]));
    // The sound answers the press at once, before the server does.
    Client* c = client();
    GameClient* game = GameClient::instance();
    if (c && game) {
        c->playInterfaceSound(game->getSound(GameClient::kAttributeIncreaseSound));
    }
}

void declareWar(const CommandArgs&)
{
    queue(formatString("declareWar %d", currentCovenant()));
}

void startRumor(const CommandArgs& args)
{
    queue(formatString("startRumor %d %s", currentCovenant(), args.empty() ? "" : args[0].c_str()));
}

void switchItemSet(const CommandArgs&)
{
    if (PlayerClient* p = player()) {
        // The local weapon set is toggled first, then the server is told.
        p->toggleWeaponSet();
        queue("switchItemSet");
    }
}

void recruit(const CommandArgs& args)
{
    EntityClient* npc = player() ? selectedNpc() : nullptr;
    if (!npc) {
        return;
    }
    std::string flag = args.empty() ? std::string() : toLowerCopy(args[0]);
    // Only "1" or "true", in any letter case, sends 1. Any other word, or no argument, sends 0.
    int join = flag == "1" || flag == "true" ? 1 : 0;
    queue(formatString("recruit %d %d", npc->getEntityNumber(), join));
}

void directInvite(const CommandArgs&)
{
    // Invite and kick send the recruit slot index, not the entity number. Nothing is sent when the
    // selected NPC holds no slot.
    int index = player() ? recruitIndex() : -1;
    if (index >= 0) {
        queue(formatString("invite %d", index));
    }
}

void directKick(const CommandArgs&)
{
    int index = player() ? recruitIndex() : -1;
    if (index >= 0) {
        queue(formatString("kickout %d", index));
    }
}

void directRemove(const CommandArgs&)
{
    queueForNpc("removeNpc %d");
}

void removeNpc(const CommandArgs& args)
{
    queueForMember("removeNpc %d", args);
}

void forceFood(const CommandArgs& args)
{
    queueForMember("forceFood %d", args);
}

void forcePotion(const CommandArgs& args)
{
    queueForMember("forcePotion %d", args);
}

void rescue(const CommandArgs&)
{
    queueForNpc("rescue %d");
}

void delivery(const CommandArgs&)
{
    queueForNpc("delivery %d");
}

void escort(const CommandArgs&)
{
    queueForNpc("escort %d");
}

void warp(const CommandArgs& args)
{
    PlayerClient* p = player();
    if (!p || args.size() < 3) {
        return;
    }
    // The first three arguments are zone, x and y. The player is moved locally, and the
    // confirmation echoes the position with one decimal. For example, "2 10.26 4" queues
    // "warpConfirm 2 10.3 4.0".
    ZonePosition to(argInt(args, 0), static_cast<float>(std::atof(args[1].c_str())),
                    static_cast<float>(std::atof(args[2].c_str())));
    p->warpTo(to);
    queue(formatString("warpConfirm %d %.1f %.1f", to.zone, static_cast<double>(to.x),
                       static_cast<double>(to.y)));
}

void selectPlayer(const CommandArgs&)
{
    PlayerClient* p = player();
    // Nothing happens when the player already targets itself. Otherwise the NPC menu is reset to
    // no action and no entity, and both menu entity fields are cleared before the target becomes
    // the player.
    if (!p || p->target.get() == p) {
        return;
    }
    p->openNpcMenu(PlayerClient::kActionNone, nullptr);
    p->menuEntity = -1;
    p->lastMenuEntity = -1;
    p->target = p;
}

void selectPartyMember(const CommandArgs& args)
{
    PlayerClient* p = player();
    if (EntityClient* member = p ? partyMember(argInt(args, 0)) : nullptr) {
        p->setTarget(member, true);
    }
}

void selectPrevRecruit(const CommandArgs&)
{
    if (PlayerClient* p = player()) {
        p->selectPreviousRecruit();
    }
}

void selectNextRecruit(const CommandArgs&)
{
    if (PlayerClient* p = player()) {
        p->selectNextRecruit();
    }
}

void selectFirstRecruit(const CommandArgs&)
{
    PlayerClient* p = player();
    if (!p) {
        return;
    }
    const EntityClient* before = p->target.get();
    // When the call with true leaves the target unchanged, the call with false is tried as a
    // fallback.
    p->selectFirstRecruit(true);
    if (p->target.get() == before) {
        p->selectFirstRecruit(false);
    }
}

void nextTarget(const CommandArgs&)
{
    if (PlayerClient* p = player()) {
        p->selectNextTarget();
    }
}

void selectLifestone(const CommandArgs& args)
{
    PlayerClient* p = player();
    GameClient* game = GameClient::instance();
    if (!p || !game) {
        return;
    }
    int covenant = argInt(args, 0);
    // Every entity number is scanned in rising order, and setTarget runs for each matching life
    // stone. The last call therefore comes from the highest-numbered stone of that covenant.
    for (int number = 0; number < GameClient::kEntityCount; ++number) {
        EntityClient* entity = game->getEntity(number);
        if (entity && entity->isLifeStone() && entity->getCovenantIndex() == covenant) {
            p->setTarget(entity, true);
        }
    }
}

void prevItemComparison(const CommandArgs&)
{
    if (PlayerClient* p = player()) {
        p->scrollItemComparison(-1);
    }
}

void nextItemComparison(const CommandArgs&)
{
    if (PlayerClient* p = player()) {
        p->scrollItemComparison(1);
    }
}

void npcEquipment(const CommandArgs&)
{
    PlayerClient* p = player();
    EntityClient* selected = p ? p->target.get() : nullptr;
    // Only an entity with a non-negative number opens menu 15.
    if (selected && selected->getEntityNumber() >= 0) {
        p->openNpcMenu(15, selected);
    }
}

// Counts the levels a point total buys when the first level costs baseCost and each later level
// costs one more. For base 2: 9 points pay 2, 3 and 4 for level 3, while 8 points stop at level 2
// with 3 left, since 3 is less than 4. A negative base gives -1, which the caller reports as a
// usage error.
int skillLevelFor(int baseCost, int points)
{
    if (baseCost < 0) {
        return -1;
    }
    int level = 0;
    int cost = baseCost;
    // A base of 0 buys its first level free; the cost then rises, so this ends.
    while (points >= cost) {
        points -= cost;
        cost += 1;
        level += 1;
    }
    return level;
}

void calculateSkillLevel(const CommandArgs& args)
{
    DebugSystem* debug = DebugSystem::instance();
    // The level is computed first; without a debug console nothing is printed.
    int level = skillLevelFor(argInt(args, 0), argInt(args, 1));
    if (!debug) {
        return;
    }
    if (level < 0) {
        debug->printRaw("Usage: calculateSkillLevel baseCost skillPoints (baseCost 0 or more)\n");
        return;
    }
    debug->printRaw(formatString("Skill level = %d\n", level));
}

void reloadCollision(const CommandArgs&)
{
    if (ResourceSystem* resources = ResourceSystem::instance()) {
        // Every resource with the mdl extension is reloaded, then each level's grids are cleared.
        // Null level slots are skipped.
        resources->reloadExtension("mdl");
    }
    if (World* world = World::instance()) {
        for (int i = 0; i < world->getLevelCount(); ++i) {
            if (Level* level = world->getLevel(i)) {
                level->clearGrids();
            }
        }
    }
}

void timer(const CommandArgs& args)
{
    GameClient* game = GameClient::instance();
    // The arguments are entity number, duration and kind. A missing duration starts the progress
    // at 0, and a missing kind is 0.
    int number = argInt(args, 0);
    EntityClient* entity = game ? game->getEntity(number) : nullptr;
    if (!entity) {
        return;
    }
    int kind = argInt(args, 2);
    // The player's own resurrection wait closes no window: the character
    // is still dead, and the death window says so (its button hidden while
    // the wait runs) until the action table closes it.
    entity->startProgress(args.size() > 1 ? static_cast<float>(std::atof(args[1].c_str())) : 0.0f, kind);
}

void usedSkill(const CommandArgs& args)
{
    if (PlayerClient* p = player()) {
        p->onSkillUsed(argInt(args, 0), argInt(args, 1) != 0);
    }
}

void itemTimer(const CommandArgs& args)
{
    PlayerClient* p = player();
    int index = argInt(args, 0);
    // 0 is "no timer"; the server knows four.
    if (!p || index < 1 || index >= PlayerClient::kItemTimers || args.size() < 2) {
        return;
    }
    // The duration is the second argument; text that is not a number starts the timer at 0.
    p->getItemTimer(index).start(static_cast<float>(std::atof(args[1].c_str())));
}

void warpDir(const CommandArgs& args)
{
    PlayerClient* p = player();
    int direction = argInt(args, 0);
    // Only directions 0 to 7 are taken. The value sets both the facing and warpDirection.
    if (p && direction >= 0 && direction <= 7) {
        p->setDirection(direction);
        p->warpDirection = direction;
    }
}

void getAvailableQuests(std::vector<ListEntry>& list)
{
    PlayerClient* p = player();
    EntityClient* npc = p ? p->getSelectedNpc() : nullptr;
    GameClient* game = GameClient::instance();
    if (!npc || !game) {
        return;
    }
    // Quests the player already has are skipped, as are ids outside the game's quest table. Each
    // entry shows the title for the player's current zone and carries the quest id as its value.
    for (int32_t q : npc->getOfferedQuests()) {
        if (p->hasQuest(q)) {
            continue;
        }
        QuestClient* quest =
            q >= 0 && static_cast<size_t>(q) < game->getQuestCount() ? game->getQuest(q) : nullptr;
        if (!quest) {
            continue;
        }
        ListEntry entry;
        entry.name = quest->getTitle(false, p->getPosition().zone);
        entry.value = formatString("%d", q);
        list.push_back(std::move(entry));
    }
}

void getPlayerQuests(std::vector<ListEntry>& list)
{
    PlayerClient* p = player();
    // Entry values are slot indices, the form that skipPlayerQuest turns back into a quest id.
    // Inactive slots are left out, so positions in the list need not match slot numbers.
    for (int slot = 0; p && slot < PlayerClient::kQuestSlots; ++slot) {
        if (p->isQuestSlotActive(slot)) {
            ListEntry entry;
            entry.name = p->getQuestSlotTitle(slot);
            entry.value = formatString("%d", slot);
            list.push_back(std::move(entry));
        }
    }
}

RecruitClient* getSelectedRecruit()
{
    Client* c = client();
    PlayerCovenantClient* covenant = c ? c->getPlayerCovenant() : nullptr;
    EntityClient* npc = selectedNpc();
    if (!covenant || !npc) {
        return nullptr;
    }
    // A recruit in a slot is returned first. Otherwise the candidate is returned only when its
    // entity number is set (not negative) and equals the selected NPC's number.
    int index = covenant->findRecruitSlot(npc->getEntityNumber());
    if (index >= 0) {
        return covenant->getRecruit(index);
    }
    RecruitClient* candidate = covenant->recruitCandidate.get();
    return candidate && candidate->entityNumber >= 0 && candidate->entityNumber == npc->getEntityNumber()
               ? candidate
               : nullptr;
}

} // namespace PlayerCommands
