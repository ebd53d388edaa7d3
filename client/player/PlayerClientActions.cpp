// Clicks, targets and the action the local player is busy with; each action
// opens its menus and closes them again when it changes.
#include "client/player/PlayerClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/mirrors/SkillClient.h"
#include "client/mirrors/SkillListClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtil.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/skills/SkillDefinition.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A user variable the interface owns, made with its default when missing.
bool uiFlag(const char* name, const char* fallback)
{
    // Without a variable system this reads false whatever the fallback; otherwise the first read
    // creates the variable with the fallback as its value.
    UserVarSystem* vars = UserVarSystem::instance();
    return vars && vars->getVar(name, fallback, UserVarSystem::kCreate).getBool();
}

void setUserVar(const char* name, const char* value)
{
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        vars->setVar(name, value);
    }
}

} // namespace

// Only a hook this player installed is removed: the flag makes a repeated release, or one with no
// move started, leave the client's hook alone.
void PlayerClient::releaseMoveHook()
{
    if (!moveButtonHeld) {
        return;
    }
    moveButtonHeld = false;
    if (Client* client = Client::instance()) {
        client->setButtonHook(nullptr);
    }
}

const EntityClient* PlayerClient::pickExclusion() const
{
    // The player itself stays pickable beside a selected person it would
    // not attack. With itself selected (this mirror or its own slot's) it is
    // left out, so a click at its side chooses what stands there.
    const EntityClient* current = target.get();
    const EntityClient* mirror = serverMirror.get();
    // Itself means this object, its server mirror, or an entity with its entity number; the number
    // test runs only when this player has one (not negative).
    bool self = current == this || (current && current == mirror) ||
                (current && getEntityNumber() >= 0 && current->getEntityNumber() == getEntityNumber());
    bool keepSelf =
        current && !self && current->isSelectable() && current->getMouseAction(true, false) != kActionAttack;
    return keepSelf ? nullptr : this;
}

bool PlayerClient::onMouseButton(int button, bool pressed, float x, float y)
{
    Client* client = Client::instance();
    if (!client) {
        return false;
    }
    // A release of button 0 ends a held ground move. It comes before the death test, so the hook
    // is dropped even after dying. Other releases do nothing.
    if (button == 0 && !pressed) {
        releaseMoveHook();
        return false;
    }
    if (!pressed) {
        return false;
    }
    // The dead neither walk nor choose: the death window is all they act on,
    // and a new action would close it.
    if (const EntityClient* self = serverMirror.get(); self && self->isDead()) {
        return true;
    }
    EntityClient* picked = client->pickEntity(x, y, pickExclusion());
    // Button 1 only changes the target, clearing the action; button 0 on an entity selects it and
    // takes the entity's mouse action.
    if (button == 1) {
        if (!picked) {
            return false;
        }
        setTarget(picked, true);
        return true;
    }
    if (button != 0) {
        return false;
    }
    if (picked) {
        selectEntity(picked);
        return true;
    }
    // A press on empty ground walks there and drops the action, closing its menus. The hook is
    // installed once per hold and passes the button events it gets back here, so the release
    // reaches releaseMoveHook.
    setDestination(client->screenToWorld(x, y), true);
    setAction(kActionNone, true, true);
    if (!moveButtonHeld) {
        moveButtonHeld = true;
        client->setButtonHook([this](int b, bool down, int bx, int by) {
            onMouseButton(b, down, static_cast<float>(bx), static_cast<float>(by));
        });
    }
    return true;
}

// An unchanged target keeps the action and the pending skill. Otherwise the action is cleared
// while target still holds the old entity, so setAction, when it changes anything, closes that
// action's menus and records the old number in menuEntity. The pending skill is then reset and the
// new target set.
void PlayerClient::setTarget(EntityClient* entity, bool clearAction)
{
    if (entity == target.get()) {
        return;
    }
    if (clearAction) {
        setAction(kActionNone, true, true);
    }
    pendingSkillTree = -1;
    pendingSkillIndex = -1;
    target = entity;
}

void PlayerClient::selectEntity(EntityClient* entity)
{
    if (!entity) {
        return;
    }
    // Unlike setTarget, a repeated click on the same entity skips this reset. With the same code
    // and menuEntity already that entity's number, the setAction below returns false and the open
    // menus stay.
    if (entity != target.get()) {
        setAction(kActionNone, true, true);
        pendingSkillTree = -1;
        pendingSkillIndex = -1;
        target = entity;
    }
    // allowWhileStealthed is false here, so an attack chosen by clicking is refused while the
    // player is hidden.
    setAction(entity->getMouseAction(isTargetInReach(), false), false, true);
}

EntityClient* PlayerClient::getTarget(bool allowAutoAttack) const
{
    EntityClient* current = target.get();
    // A live target wins. A dead or missing one falls back to autoAttackEntity only when the
    // caller allows it and the effective action, from getCurrentAction and not the stored one, is
    // auto attack.
    if (current && !current->isDead()) {
        return current;
    }
    if (allowAutoAttack && getCurrentAction() == kActionAutoAttack) {
        GameClient* game = GameClient::instance();
        return game ? game->getEntity(autoAttackEntity) : nullptr;
    }
    return nullptr;
}

int PlayerClient::getTargetEntityNumber(bool allowAutoAttack) const
{
    const EntityClient* entity = getTarget(allowAutoAttack);
    return entity ? entity->getEntityNumber() : -1;
}

int PlayerClient::getCurrentAction() const
{
    // The stored action is not always what is reported. With no action, an auto-attack entity set
    // (>= 0), no move this frame and ui_autoAttack on (created as "1"), auto attack is reported.
    // This test comes first, so it wins even over the forced action while paused.
    if (action == kActionNone && autoAttackEntity >= 0 && !movedThisFrame && uiFlag("ui_autoAttack", "1")) {
        return kActionAutoAttack;
    }
    Client* client = Client::instance();
    if (uiForcedAction && client && client->isPaused()) {
        return kActionForced;
    }
    return action;
}

bool PlayerClient::setAction(int code, bool allowWhileStealthed, bool force)
{
    EntityClient* current = target.get();
    // Attacks pass three gates. They are refused while hidden unless allowWhileStealthed, refused
    // on a target with a blocking status effect unless forced, and refused while any own skill is
    // waiting whose definition stops attacking and which is basic or has a level above 0.
    if (code == kActionAttack) {
        if (!allowWhileStealthed && hasFlag(kFlagHidden)) {
            return false;
        }
        if (!force && current && current->hasBlockingStatusEffect()) {
            return false;
        }
        for (SkillBase* skill : skills->getSkills()) {
            const auto* own = dynamic_cast<const SkillClient*>(skill);
            const SkillDefinition* definition = skill->getDefinition();
            if (own && own->waiting && definition && definition->stopAttacking &&
                (definition->basicSkill || skill->getLevel() > 0)) {
                return false;
            }
        }
    }
    int number = current ? current->getEntityNumber() : -1;
    // Setting the same code again does nothing unless forced for an entity other than menuEntity.
    // For example, forcing the same code on entity 41 while menuEntity is 40 closes and reopens
    // the menus for 41, while repeating it for 40 returns false.
    if (code == action && (!force || number == menuEntity)) {
        return false;
    }
    // Closing uses the old code before it is overwritten; opening follows the update of action and
    // menuEntity.
    closeActionMenus(action);
    action = code;
    lastMenuEntity = menuEntity;
    menuEntity = number;
    openActionMenus(code);
    return true;
}

// The menus of each action are named here as they are written in the menu
// list, one literal per name, so the data check finds every one.
void PlayerClient::closeActionMenus(int code)
{
    // Each case closes every window that the same code's branch in openActionMenus could open, so
    // which branch was taken need not be known; code 14 resets a variable instead.
    Client* client = Client::instance();
    if (!client) {
        return;
    }
    const ClientUi& ui = client->getUi();
    switch (code) {
    case 1:
        ui.close("PlayerDead");
        break;
    // The talking menus leave the stack by name.
    case 5:
        ui.takeOffStack("NpcMenu");
        break;
    case 6:
        ui.takeOffStack("NpcUnavailableMenu");
        break;
    case 7:
        ui.takeOffStack("NpcSharedAdventureMenu");
        break;
    case 8:
        ui.close("NpcInPartyMenu");
        break;
    case 9:
        ui.close("NpcInCovenantMenu");
        break;
    case 10:
        ui.close({"Stash", "stashBag0", "stashBag1", "stashBag2", "stashBag3", "stashBag4", "stashBag5",
                  "stashBag6", "stashBag7"});
        break;
    case 11:
        ui.close("Bookshelf");
        break;
    case 12:
        ui.close("NpcList");
        break;
    case 13:
        ui.close("GateList");
        break;
    case 14:
        setUserVar("drawWorldMap", "0");
        break;
    case 15:
        ui.close({"NpcEquipmentFull", "NpcEquipment", "NpcEquipmentOnly"});
        break;
    case 16:
        ui.close("House");
        break;
    case 17:
        ui.close("HouseEnemy");
        break;
    case 22:
        ui.close({"Buy-sell", "VendorMenu", "VendorMenuWithQuests", "BagControl", "GetQuest"});
        break;
    case 24:
        ui.close({"GetQuest", "QuestNpcMenu", "NpcPotentialRecruitMenu"});
        break;
    case 25:
        ui.close("SolveQuest");
        break;
    case 26:
        ui.close("NpcRescueMenu");
        break;
    case 27:
        ui.close("NpcDeliveryMenu");
        break;
    case 28:
        ui.close("NpcEscortMenu");
        break;
    default:
        break;
    }
}

void PlayerClient::openActionMenus(int code)
{
    Client* client = Client::instance();
    if (!client) {
        return;
    }
    const ClientUi& ui = client->getUi();
    // Menus follow the target as it stands when this runs; callers such as openNpcMenu switch the
    // target before calling setAction.
    EntityClient* current = target.get();
    switch (code) {
    case 1:
        // Shown over every window rather than pushed on the stack: a window
        // opened after the death (the inventory's key) would cover it, and
        // the player saw the death only once that window closed. The game
        // menu and Options still stand over it (the UI orders them first).
        ui.show("PlayerDead");
        break;
    case 5:
        ui.openOnStack("NpcMenu");
        break;
    case 6:
        ui.openOnStack("NpcUnavailableMenu");
        break;
    case 7:
        ui.openOnStack("NpcSharedAdventureMenu");
        break;
    case 8:
        if (!uiFlag("ui_disablePartyMemberDialog", "0")) {
            ui.openOnStack("NpcInPartyMenu");
        }
        break;
    case 9:
        ui.openOnStack("NpcInCovenantMenu");
        break;
    case 10:
        ui.openOnStack("Stash");
        showHelpTopic(current && current->isPlayerStash() ? "Stash" : "SharedStash");
        break;
    case 11:
        ui.openOnStack("Bookshelf");
        showHelpTopic("Bookshelf");
        break;
    case 12:
        ui.openOnStack("NpcList");
        break;
    case 13:
        ui.openOnStack("GateList");
        break;
    case 14:
        setUserVar("drawWorldMap", "1");
        showHelpTopic("CovenantGate");
        break;
    case 15: {
        // A sentient target gets the full window. Otherwise a target in no covenant (-1) or in the
        // player's own gets NpcEquipment, and one in another covenant gets NpcEquipmentOnly, e.g.
        // covenant 3 while the player's is 2.
        int covenant = current ? current->getCovenantIndex() : -1;
        if (current && current->isSentient()) {
            ui.openOnStack("NpcEquipmentFull");
        } else if (covenant == -1 || covenant == client->getPlayerCovenantIndex()) {
            ui.openOnStack("NpcEquipment");
        } else {
            ui.openOnStack("NpcEquipmentOnly");
        }
        break;
    }
    case 16:
        ui.openOnStack("House");
        showHelpTopic("HouseLayout");
        break;
    case 17:
        ui.openOnStack("HouseEnemy");
        break;
    case 19:
        if (current && current->isLifeStone()) {
            showHelpTopic("Lifestone");
        }
        break;
    case 22:
        // A target that talks gets a vendor menu, the one with quests when it gives them; with no
        // target or a silent one the Buy-sell window opens and BagControl is shown too.
        if (current && current->talks() && current->givesQuests()) {
            ui.openOnStack("VendorMenuWithQuests");
        } else if (current && current->talks()) {
            ui.openOnStack("VendorMenu");
        } else {
            ui.openOnStack("Buy-sell");
            ui.show("BagControl");
        }
        if (current) {
            // The help topic depends on the NPC type: types 6 to 8 share one topic, 10 and 9 each
            // have their own, and any other type shows none.
            int kind = current->getNpcType();
            if (kind >= 6 && kind <= 8) {
                showHelpTopic("Vendors");
            } else if (kind == 10) {
                showHelpTopic("Gambler");
            } else if (kind == 9) {
                showHelpTopic("GuardVendor");
            }
        }
        break;
    // Pickup is not kept as an action. After queuing the server command and playing the sound,
    // action goes straight back to kActionNone without closing or opening menus, while menuEntity
    // keeps the picked entity's number. With no target only the sound plays.
    case kActionPickup:
        if (current) {
            client->queueServerCommand(formatString("pickupEntity %d", current->getEntityNumber()));
        }
        if (GameClient* game = GameClient::instance()) {
            client->playInterfaceSound(game->getSound(GameClient::kItemPickupSound));
        }
        action = kActionNone;
        break;
    case 24:
        // Talking targets get QuestNpcMenu before NPC type 4 is tested; the help topic for types 1
        // to 3 is shown whichever window opened.
        if (current && current->talks()) {
            ui.openOnStack("QuestNpcMenu");
        } else if (current && current->getNpcType() == 4) {
            ui.openOnStack("NpcPotentialRecruitMenu");
        } else {
            ui.openOnStack("GetQuest");
        }
        if (current && current->getNpcType() >= 1 && current->getNpcType() <= 3) {
            showHelpTopic("QuestGivers");
        }
        break;
    case 25:
        if (current) {
            ui.openOnStack("SolveQuest");
        }
        break;
    case 26:
        ui.openOnStack("NpcRescueMenu");
        break;
    case 27:
        ui.openOnStack("NpcDeliveryMenu");
        break;
    case 28:
        ui.openOnStack("NpcEscortMenu");
        break;
    default:
        break;
    }
}

void PlayerClient::openNpcMenu(int code, EntityClient* entity)
{
    // The target is switched directly, skipping setTarget's clearing, so setAction closes only the
    // current action's menus and records the new entity in menuEntity. Because the call is forced,
    // the same code on another entity reopens its menus.
    if (entity && entity != target.get()) {
        pendingSkillTree = -1;
        pendingSkillIndex = -1;
        target = entity;
    }
    setAction(code, true, true);
}

EntityClient* PlayerClient::getSelectedNpc() const
{
    if (EntityClient* current = target.get()) {
        return current;
    }
    GameClient* game = GameClient::instance();
    if (!game) {
        return nullptr;
    }
    if (EntityClient* menu = game->getEntity(menuEntity)) {
        return menu;
    }
    return game->getEntity(lastMenuEntity);
}

void PlayerClient::selectNextTarget()
{
    GameClient* game = GameClient::instance();
    const GameData* data = GameData::instance();
    const EntityClient* self = serverMirror.get();
    // The dead choose no foe: the death window is all they act on.
    if (!game || action == kActionDead || (self && self->isDead())) {
        return;
    }
    // A reach of 0 (no GameData or a zero rule) turns the distance limit off rather than excluding
    // every foe.
    const float reach = data ? data->rules().maxSelectedEntityDistance : 0.0f;
    // The foes a blow could be aimed at: those in sight first (a blow or a
    // spell at one out of sight says "Can't see"), the nearest first. A
    // hiding foe takes no blow at all and is passed over, and so is one no
    // path leads to (across a chasm, beyond the level's edge): the walk to
    // it would only say "Path blocked".
    struct Foe {
        EntityClient* entity;
        bool seen;
        float distance;
    };
    std::vector<Foe> foes;
    for (int number = 0; number < GameClient::kEntityCount; ++number) {
        EntityClient* entity = number == getEntityNumber() ? nullptr : game->getEntity(number);
        if (!entity || entity == self || entity->getMouseAction(true, false) != kActionAttack ||
            entity->hasFlag(kFlagHidden)) {
            continue;
        }
        const float distance = distanceToEntity(entity, false);
        if ((reach > 0.0f && distance > reach) || !canWalkUpTo(*entity)) {
            continue;
        }
        foes.push_back({entity, isInSight(*entity), distance});
    }
    if (foes.empty()) {
        return;
    }
    std::stable_sort(foes.begin(), foes.end(), [](const Foe& a, const Foe& b) {
        return a.seen != b.seen ? a.seen : a.distance < b.distance;
    });
    // Each press moves one on from the current target, round to the first.
    const EntityClient* current = target.get();
    // When the current target is not in the list, next stays 0 and the best foe is taken. After
    // the last foe the modulo wraps, e.g. current at index 2 of 3 gives (2 + 1) % 3 = 0. A list
    // holding only the current target leaves it unchanged.
    size_t next = 0;
    for (size_t i = 0; i < foes.size(); ++i) {
        if (foes[i].entity == current) {
            next = (i + 1) % foes.size();
            break;
        }
    }
    if (foes[next].entity != current) {
        setTarget(foes[next].entity, true);
    }
}

bool PlayerClient::isInSight(const EntityClient& other) const
{
    World* world = World::instance();
    const GameData* data = GameData::instance();
    // Without World or GameData everything counts as seen, while a target whose position cannot be
    // put in the player's zone counts as unseen.
    if (!world || !data) {
        return true;
    }
    // Sampled a tile apart along the line, as the server tests a skill's
    // target, with the solid objects (doors, chests) standing on it.
    ZonePosition there = other.getPosition();
    if (!there.toZone(m_position.zone)) {
        return false;
    }
    if (!World::sightSamplesClear(
            m_position, there, data->rules().tileSize,
            [world](const ZonePosition& point) { return world->isBlockedForSight(point); })) {
        return false;
    }
    // After the tile samples, entities lying between the two that are solid, non-sentient, of the
    // normal solid type and not temporary can still block. Each is projected onto the segment and
    // blocks when its centre lies closer than its radius. A zero-length segment skips this test.
    const Vec2 from{m_position.x, m_position.y};
    const Vec2 d{there.x - from.x, there.y - from.y};
    GameClient* game = GameClient::instance();
    const float lengthSquared = d.x * d.x + d.y * d.y;
    for (int number = 0; game && lengthSquared > 0.0f && number < GameClient::kEntityCount; ++number) {
        const EntityClient* e = game->getEntity(number);
        if (!e || e == &other || e == this || e == serverMirror.get() || !e->isSolid() || e->isSentient() ||
            e->getSolidType() != toIndex(SolidType::Normal) || e->hasFlag(kFlagTemporaryEffect)) {
            continue;
        }
        const Vec2 p = ZonePosition::getLocal(e->getPosition(), m_position);
        // t is clamped to 0..1 so the nearest point stays on the segment. For example, from (0,0)
        // to (10,0) an entity at (5,1) gives t = 0.5, nearest point (5,0) and distance 1, which
        // blocks with a radius of 1.5 but not with a radius of 1.
        const float t = std::clamp(((p.x - from.x) * d.x + (p.y - from.y) * d.y) / lengthSquared, 0.0f, 1.0f);
        const float dx = p.x - (from.x + d.x * t);
        const float dy = p.y - (from.y + d.y * t);
        if (std::sqrt(dx * dx + dy * dy) < e->getRadius()) {
            return false;
        }
    }
    return true;
}

void PlayerClient::selectFirstRecruit(bool inParty)
{
    Client* client = Client::instance();
    PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    GameClient* game = GameClient::instance();
    if (!covenant || !game) {
        return;
    }
    // Slots are tried in order. The first recruit whose entity the game client resolves, and which
    // is in the party when inParty is set, becomes the target with the action cleared; if none
    // matches, nothing changes.
    for (int slot = 0; slot < covenant->getRecruitSlotCount(); ++slot) {
        RecruitClient* recruit = covenant->getRecruit(slot);
        EntityClient* entity = recruit ? game->getEntity(recruit->entityNumber) : nullptr;
        if (entity && (!inParty || isPartyMember(entity->getEntityNumber()))) {
            setTarget(entity, true);
            return;
        }
    }
}
