/*
 * Answers the interface's questions about the local player's items, covenant store, skills and
 * hot-bar, and passes its requests on to the client. Each method finds the client, game client or
 * local player through their singletons at call time. When one is missing, it returns a neutral
 * value (null, 0, 0.0, false, -1, an empty string or handle) or does nothing, so the interface can
 * call any of them before a game runs. The two skill-raise checks walk every skill the player
 * holds. They ask the skill-slot widget for each raise cost and weigh it against the points and
 * money in the player's stats.
 */
#include "ui/LiveClientView.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/ItemClient.h"
#include "client/mirrors/SkillClient.h"
#include "client/mirrors/SkillListClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "game/definitions/GameData.h"
#include "game/definitions/ItemBase.h"
#include "game/skills/SkillDefinition.h"
#include "ui/widgets/UISkillSlotIncrease.h"

#include <iterator>

// The reads and requests of the item, skill and hot-bar slots.

namespace {

// Null when there is no client or it has no local player yet; every method below checks the result
// before using it.
PlayerClient* player()
{
    const Client* client = Client::instance();
    return client ? client->getLocalPlayer() : nullptr;
}

// The game client's interface sounds, in its own order.
const char* const kGameSounds[] = {
    "SoundNameItemPickup",    "SoundNameQuestComplete", "SoundNameQuestFailed",       "SoundNameMessageAlert",
    "SoundNameInvalidAction", "SoundNameLostEffect",    "SoundNameBuyItem",           "SoundNameSellItem",
    "SoundNameUseSlot",       "SoundNameSkillIncrease", "SoundNameAttributeIncrease", "SoundNameWonGame",
    "SoundNameLostGame",
};

} // namespace

// Null when there is no covenant mirror, when it has no inventory yet, or when nothing lies at
// (group, entry).
const ItemBase* LiveClientView::getCovenantItem(int group, int entry) const
{
    const Client* client = Client::instance();
    PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    return covenant && covenant->inventory ? covenant->inventory->getItemAt(group, entry) : nullptr;
}

int LiveClientView::getCovenantCounter(int index) const
{
    const Client* client = Client::instance();
    const PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    return covenant ? covenant->stats.get(index) : 0;
}

// slotType arrives as a plain int and is cast to ItemSlotType; with no player nothing can be
// placed.
bool LiveClientView::canPlaceItem(const ItemBase& item, int group, int entry, int slotType) const
{
    const PlayerClient* p = player();
    return p && item.canPlaceInSlot(p, group, entry, static_cast<ItemSlotType>(slotType));
}

// Both tests must pass: with holder level 12 and an item minimum of 15 this is false even when the
// item requirement is met.
bool LiveClientView::meetsItemRequirement(const ItemBase& item) const
{
    const PlayerClient* p = player();
    return p && p->meetsItemRequirement(item.getItemRequirement()) &&
           p->getItemHolderLevel() >= item.getMinLevel();
}

// The item's "ItemTimer" value picks which of the player's timers is read.
float LiveClientView::getItemTimerRemaining(const ItemBase& item) const
{
    const PlayerClient* p = player();
    return p ? p->getItemTimerRemaining(item.getInt("ItemTimer")) : 0.0f;
}

void LiveClientView::queueServerCommand(const std::string& line)
{
    if (Client* client = Client::instance()) {
        client->queueServerCommand(line);
    }
}

// Only an item the player holds at that place, and only one of the client's own ItemClient kind,
// is used; anything else fails the dynamic_cast and is skipped.
void LiveClientView::useItem(int group, int entry)
{
    PlayerClient* p = player();
    auto* item = p ? dynamic_cast<ItemClient*>(p->getItem(group, entry)) : nullptr;
    if (item) {
        ItemClient::use(*item, group, entry);
    }
}

void LiveClientView::playItemSound(const ItemBase& item)
{
    if (const auto* own = dynamic_cast<const ItemClient*>(&item)) {
        ItemClient::playSound(*own);
    }
}

void LiveClientView::addUseHint(const std::string& entryName)
{
    if (PlayerClient* p = player()) {
        p->addUseHint(entryName);
    }
}

std::string LiveClientView::getItemTooltip(const ItemBase& item, const TooltipContext& context) const
{
    std::string out;
    if (const PlayerClient* p = player()) {
        item.getTooltip(p, context, out);
    }
    return out;
}

std::string LiveClientView::getEquipTooltip(const ItemBase& item, const TooltipContext& context)
{
    std::string out;
    if (PlayerClient* p = player()) {
        p->getEquipTooltip(&item, out, context);
    }
    return out;
}

const SkillBase* LiveClientView::getPlayerSkill(int tree, int skill) const
{
    const PlayerClient* p = player();
    return p && p->skills ? p->skills->findByTreeSlot(tree, skill) : nullptr;
}

// True only when some skill's raise fits the points left, yet every such raise costs more money
// than held. Skills whose cost cannot be read, or that need more points than left, are ignored.
// Example: 2 points, 100 money; skill A costs 1 point and 150 money, so it wants money; skill B
// needs 3 points and is skipped; the result is true. Add skill C at 1 point and 50 money, and it
// is payable, so the result is false.
bool LiveClientView::isSkillRaiseShortOfMoney() const
{
    const PlayerClient* p = player();
    if (!p || !p->skills) {
        return false;
    }
    const int points = p->stats.get(toIndex(CharacterStat::SkillPointsLeft));
    const double money = p->stats.get(toIndex(CharacterStat::Money));
    bool payable = false;
    bool wantsMoney = false;
    for (const SkillBase* skill : p->skills->getSkills()) {
        int cost = 0;
        double price = 0.0;
        if (!skill || !UISkillSlotIncrease::raiseCost(*skill, cost, price) || cost > points) {
            continue;
        }
        if (price <= money) {
            payable = true;
        } else {
            wantsMoney = true;
        }
    }
    return wantsMoney && !payable;
}

// True when no skill's raise fits the points left, and also when the list holds no skills at all;
// money plays no part here.
bool LiveClientView::isSkillRaiseShortOfPoints() const
{
    const PlayerClient* p = player();
    if (!p || !p->skills) {
        return false;
    }
    const int points = p->stats.get(toIndex(CharacterStat::SkillPointsLeft));
    for (const SkillBase* skill : p->skills->getSkills()) {
        int cost = 0;
        double price = 0.0;
        if (skill && UISkillSlotIncrease::raiseCost(*skill, cost, price) && cost <= points) {
            return false;
        }
    }
    return true;
}

// -1 with no player. Otherwise the answer is SkillClient's verdict from the player's stats,
// current target and flags.
int LiveClientView::checkSkillUse(const SkillBase& skill) const
{
    PlayerClient* p = player();
    if (!p) {
        return -1;
    }
    return SkillClient::checkUse(skill, p, p->stats, p->getTarget(true), p->getFlags());
}

// Empty when there is no player or the skill has no definition; the tooltip also uses the class
// from getPlayerClass.
std::string LiveClientView::describeSkill(const SkillBase& skill, SkillText which) const
{
    const PlayerClient* p = player();
    const SkillDefinition* definition = skill.getDefinition();
    std::string out;
    if (!p || !definition) {
        return out;
    }
    switch (which) {
    case SkillText::Tooltip:
        definition->getTooltip(p->stats, getPlayerClass(), skill.getPointsStat(), false, out);
        break;
    case SkillText::RaiseCost:
        definition->appendRaiseCost(p->stats, false, skill.getPointsStat(), out);
        break;
    case SkillText::LowerCost:
        definition->appendLowerCost(p->stats, skill.getPointsStat(), out);
        break;
    }
    return out;
}

void LiveClientView::useSkill(int tree, int skill)
{
    if (PlayerClient* p = player()) {
        p->useSkill(tree, skill);
    }
}

// With no player the fixed record {2, -1, -1, -1} comes back.
std::array<int, 4> LiveClientView::getHotkey(int index) const
{
    const PlayerClient* p = player();
    HotkeyRecord record = p ? p->getHotkey(index) : HotkeyRecord{{2, -1, -1, -1}};
    return {record.values[0], record.values[1], record.values[2], record.values[3]};
}

void LiveClientView::setHotkey(int index, const std::array<int, 4>& record)
{
    if (PlayerClient* p = player()) {
        p->setHotkey(index, HotkeyRecord{{record[0], record[1], record[2], record[3]}});
    }
}

// A name's place in kGameSounds is the index passed to getSound, so that list's order must match
// the game client's own. "SoundNameBuyItem" asks for sound 6. An unknown name, or no game client,
// gives an empty handle.
ResourceHandle LiveClientView::getGameSound(const std::string& name) const
{
    const GameClient* game = GameClient::instance();
    for (size_t i = 0; game && i < std::size(kGameSounds); ++i) {
        if (name == kGameSounds[i]) {
            return game->getSound(static_cast<int>(i));
        }
    }
    return {};
}

bool LiveClientView::isFriendly(const EntityClient* entity) const
{
    return entity && entity->isFriendly();
}

EntityClient* LiveClientView::getEntityUnderMouse() const
{
    const Client* client = Client::instance();
    return client ? client->getHoverEntity() : nullptr;
}
