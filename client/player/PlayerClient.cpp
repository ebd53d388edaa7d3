/*
 * Keeps the local player's character: the constructor builds the inventory, skill list and six
 * quest slots, loads the player's sounds, registers the item timers and then calls reset to clear
 * movement, targets, menus, quests and gates. The rest answers queries from that state and edits
 * it: quest slots, item timers, party, help topics, hotkeys, weapon set, recruit cycling and gate
 * lookups. Client, GameClient, World and ResourceSystem are reached through instance(), and every
 * method here checks the result for null, returning quietly or a neutral value when it is missing.
 */
#include "client/player/PlayerClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/mirrors/SkillListClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/DebugSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameData.h"
#include "game/definitions/InventoryGroup.h"
#include "game/definitions/ItemBase.h"
#include "game/world/World.h"
#include "sound/SoundSystem.h"

#include <cmath>

namespace {

// The constructor loads entry i into m_sounds[i], so this order is the order of m_sounds' slots;
// both hold seven.
const char* const kSoundNames[7] = {"Sounds/Items/identifying.ogg", "Sounds/Items/doneIdentifying.ogg",
                                    "Sounds/openingChest.ogg",      "Sounds/searchingSecretStash.ogg",
                                    "Sounds/search_dead_body.ogg",  "Sounds/creatingGate.ogg",
                                    "Sounds/timeTick.ogg"};

} // namespace

// Defaulted here, where InventoryClient is a complete type, because the header only
// forward-declares it and the section's unique_ptr members need the full type to be destroyed or
// moved.
PlayerSection::PlayerSection() = default;
PlayerSection::~PlayerSection() = default;
PlayerSection::PlayerSection(PlayerSection&&) noexcept = default;
PlayerSection& PlayerSection::operator=(PlayerSection&&) noexcept = default;

PlayerClient::PlayerClient()
    : inventory(std::make_unique<InventoryClient>()), skills(std::make_unique<SkillListClient>())
{
    inventory->setOwner(this);
    // Every slot gets its own object, so later code dereferences quests[i] without a null check.
    for (auto& quest : quests) {
        quest = std::make_unique<QuestClient>();
        quest->reset();
    }
    // A slot's number is its place in the array, 0 to kQuestSlots - 1.
    for (int i = 0; i < kQuestSlots; ++i) {
        quests[static_cast<size_t>(i)]->slot = i;
    }
    // The first hotkey record is {1, 0, 0, 0}; places that setHotkey later adds get {2, -1, -1, 0}
    // instead.
    hotkeyTable.push_back(HotkeyRecord{{1, 0, 0, 0}});
    // Without a resource system the sound handles stay default-constructed.
    if (ResourceSystem* resources = ResourceSystem::instance()) {
        for (size_t i = 0; i < m_sounds.size(); ++i) {
            m_sounds[i] = resources->loadIfTyped(kSoundNames[i]);
        }
    }
    // Each item timer is added once to m_timers and marked as listed there.
    for (Timer& timer : m_itemTimers) {
        m_timers.add(&timer);
        timer.listed = true;
    }
    buildUseHints();
    // reset runs last, so its values win: every quest slot ends with level -1, that is, inactive.
    reset();
}

PlayerClient::~PlayerClient()
{
    // A hook left behind would call a deleted mirror at the next button event.
    releaseMoveHook();
}

void PlayerClient::reset()
{
    // The secondary position starts equal to the current one.
    m_secondaryPosition = m_position;
    playIdle();
    m_atWaypoint = true;
    m_hasDestination = false;
    m_needsPath = false;
    m_walkingStep = false;
    m_path.clear();
    m_followEntity = nullptr;
    // The hook is released here as well, so a reset while a move button is held leaves no hook
    // behind.
    releaseMoveHook();
    action = 0;
    menuEntity = -1;
    lastMenuEntity = -1;
    // Zone -1 marks a position that is not set.
    returnPosition = ZonePosition(-1, 0.0f, 0.0f);
    secondPosition = ZonePosition(-1, 0.0f, 0.0f);
    partyMembers.clear();
    for (auto& quest : quests) {
        quest->reset();
        // Level -1 is what isQuestSlotActive reads as an empty slot.
        quest->level = -1;
    }
    // Bound again by setPlayerEntityNumber.
    serverMirror = nullptr;
    target = nullptr;
    autoAttackEntity = -1;
    levelGates.clear();
    covenantGates.clear();
    m_identityKnown = false;
    uiForcedAction = false;
    tooltipRecruitIndex = -1;
    tooltipGuardSlot = 0;
    tooltipRelicSlot = 0;
    pendingSkillTree = -1;
    pendingSkillIndex = -1;
}

// ---- Entity operations

void PlayerClient::setPosition(const ZonePosition& position)
{
    // A move of under 0.01 on both axes within the same zone is ignored and the world view is not
    // updated; 10.000 to 10.005 returns here.
    if (position.zone == m_position.zone && std::fabs(position.x - m_position.x) < 0.01f &&
        std::fabs(position.y - m_position.y) < 0.01f) {
        return;
    }
    m_position = position;
    if (World* world = World::instance()) {
        int level = -1;
        world->updatePlayerView(-1, position, level);
    }
}

int PlayerClient::getStat(int index) const
{
    // An index outside the stat list gives 0 instead of failing.
    return index >= 0 && index < stats.getCount() ? stats.get(index) : 0;
}

ItemBase* PlayerClient::getItem(int group, int slot) const
{
    return inventory->getItemAt(group, slot);
}

InventoryBase* PlayerClient::getInventory()
{
    return inventory.get();
}

bool PlayerClient::hasRoomInGroup(int group) const
{
    const InventoryGroup* own = inventory->getOwnGroup(group);
    return own && own->hasRoom();
}

float PlayerClient::getMovement() const
{
    return static_cast<float>(stats.get(kStatMovement));
}

void PlayerClient::setModelFromDefinition(int classIndex)
{
    EntityClient::setModelFromDefinition(classIndex);
}

void PlayerClient::setPlayerEntityNumber(int number)
{
    setEntityNumber(number);
    GameClient* game = GameClient::instance();
    serverMirror = game ? game->getEntity(number) : nullptr;
}

void PlayerClient::syncWithServerMirror()
{
    GameClient* game = GameClient::instance();
    EntityClient* mirror = game ? game->getEntity(getEntityNumber()) : nullptr;
    // When the client's entity of this number is the player itself, copying onto itself is
    // skipped.
    if (!mirror || mirror == this) {
        return;
    }
    // Position goes out to the mirror; light, attachments, fade, covenant and health come back
    // from it.
    mirror->setPosition(m_position);
    setLightColor(mirror->getLightColor());
    setLightFalloff(mirror->getLightFalloff());
    for (int slot = 0; slot < kAttachmentSlots; ++slot) {
        setAttachmentEntry(slot, mirror->getAttachmentEntry(slot));
    }
    setFade(mirror->getFade());
    setCovenantIndex(mirror->getCovenantIndex());
    // Its health is the server's: the target bar reads it here when the
    // player has itself selected.
    setMaxHealth(mirror->getMaxHealth());
    setHealth(mirror->getHealth());
}

// ---- Values for the global statistics

int PlayerClient::sumGroupValue(int group) const
{
    const InventoryGroup* own = inventory->getOwnGroup(group);
    if (!own) {
        return 0;
    }
    int total = 0;
    for (int i = 0; i < own->getSize(); ++i) {
        const ItemBase* item = own->getItem(i);
        if (!item) {
            continue;
        }
        // A negative cached value means none is cached, so the item computes its value now.
        int value = item->getCachedValue() >= 0 ? item->getCachedValue() : item->calculateValue();
        // Value 120 with multiplier 1.5 and quantity 3 gives 120 × 1.5 = 180, then × 3 = 540. A
        // quantity of 0 or 1 leaves the term as it is.
        double term = static_cast<double>(value) * item->getTypeMultiplier();
        if (item->getQuantity() > 1) {
            term *= item->getQuantity();
        }
        // Each item is floored on its own, so a value of 5 with multiplier 0.3 adds 1, not 1.5.
        total += static_cast<int>(std::floor(term));
    }
    return total;
}

int PlayerClient::sumInventoryValue() const
{
    int total = 0;
    // Groups 0 through 14, fifteen in all; a group the inventory does not own adds 0.
    for (int group = 0; group <= 14; ++group) {
        total += sumGroupValue(group);
    }
    return total;
}

// ---- Queries

bool PlayerClient::isQuestSlotActive(int slot) const
{
    // Active means the slot is in range and its level is not -1.
    return slot >= 0 && slot < kQuestSlots && quests[static_cast<size_t>(slot)]->level != -1;
}

QuestClient* PlayerClient::getQuestSlot(int slot) const
{
    return isQuestSlotActive(slot) ? quests[static_cast<size_t>(slot)].get() : nullptr;
}

int PlayerClient::getQuestSlotId(int slot) const
{
    QuestClient* quest = getQuestSlot(slot);
    return quest ? quest->id : -1;
}

bool PlayerClient::hasQuest(int id) const
{
    for (int slot = 0; slot < kQuestSlots; ++slot) {
        if (getQuestSlotId(slot) == id) {
            return true;
        }
    }
    return false;
}

std::string PlayerClient::getQuestSlotTitle(int slot) const
{
    QuestClient* quest = getQuestSlot(slot);
    // "(here)" marks a quest whose place is the area the player stands in.
    return quest ? quest->getTitle(false, getPosition().zone) : std::string();
}

int PlayerClient::countActiveQuests() const
{
    int count = 0;
    for (int slot = 0; slot < kQuestSlots; ++slot) {
        count += isQuestSlotActive(slot) ? 1 : 0;
    }
    return count;
}

bool PlayerClient::hasCompletedQuest() const
{
    for (int slot = 0; slot < kQuestSlots; ++slot) {
        if (QuestClient* quest = getQuestSlot(slot); quest && quest->isComplete()) {
            return true;
        }
    }
    return false;
}

float PlayerClient::getItemTimerRemaining(int type) const
{
    // Only types 1 to kItemTimers - 1 are answered; type 0 and anything outside give 0, as does a
    // timer that is stopped or has run out.
    if (type <= 0 || type >= kItemTimers) {
        return 0.0f;
    }
    const Timer& timer = m_itemTimers[static_cast<size_t>(type)];
    return timer.running && timer.remaining > 0.0f ? timer.remaining : 0.0f;
}

bool PlayerClient::isPartyMember(int entityNumber) const
{
    for (int32_t member : partyMembers) {
        if (member == entityNumber) {
            return true;
        }
    }
    return false;
}

void PlayerClient::showHelpTopic(const std::string& name)
{
    Client* client = Client::instance();
    if (!client) {
        return;
    }
    const ClientUi& ui = client->getUi();
    // From the named topic the walk offers the first topic not yet read: with topic 3 read and its
    // next topic 5 unread, the button for 5 is added.
    int topic = ui.findTopic(name);
    // A chain of read topics that comes back on itself ends after one round.
    int limit = ui.topicCount();
    // The topic count bounds the walk, so a cycle of read topics stops; a topic past the end of
    // readHelpTopics counts as unread.
    for (int steps = 0; topic >= 0 && steps < limit; ++steps) {
        bool read =
            static_cast<size_t>(topic) < readHelpTopics.size() && readHelpTopics[static_cast<size_t>(topic)];
        if (!read) {
            ui.addButton(topic);
            return;
        }
        topic = ui.nextTopic(topic);
    }
}

void PlayerClient::setHelpTopicRead(int index)
{
    // The cap keeps a bad index from growing the vector without limit.
    if (index < 0 || index > 100000) {
        return;
    }
    if (static_cast<size_t>(index) >= readHelpTopics.size()) {
        // New places start unread.
        readHelpTopics.resize(static_cast<size_t>(index) + 1, false);
    }
    readHelpTopics[static_cast<size_t>(index)] = true;
    if (Client* client = Client::instance()) {
        const ClientUi& ui = client->getUi();
        // Reading a topic offers the one after it, unless that one is already read.
        int next = ui.nextTopic(index);
        if (next >= 0 && (static_cast<size_t>(next) >= readHelpTopics.size() ||
                          !readHelpTopics[static_cast<size_t>(next)])) {
            ui.addButton(next);
        }
    }
}

void PlayerClient::setAllHelpTopicsRead()
{
    if (Client* client = Client::instance()) {
        // The vector is grown to the UI's topic count first, so topics never yet seen are marked
        // read too; it is never shrunk.
        size_t count = static_cast<size_t>(std::max(0, client->getUi().topicCount()));
        if (readHelpTopics.size() < count) {
            readHelpTopics.resize(count);
        }
    }
    std::fill(readHelpTopics.begin(), readHelpTopics.end(), true);
}

void PlayerClient::putBackHelpTopics()
{
    Client* client = Client::instance();
    if (!client) {
        return;
    }
    const ClientUi& ui = client->getUi();
    // Place for place: a topic read since, or no longer in the list, leaves
    // its place empty.
    std::vector<int> places;
    // Each saved place keeps its position: saved {4, 7, 9} with 7 read since gives {4, -1, 9}.
    for (int32_t topic : offeredHelpTopics) {
        const size_t index = static_cast<size_t>(topic);
        const bool offered = topic >= 0 && topic < ui.topicCount() &&
                             !(index < readHelpTopics.size() && readHelpTopics[index]);
        places.push_back(offered ? topic : -1);
    }
    ui.putBackRow(places);
}

void PlayerClient::resetHelpTopics()
{
    // The vector keeps its size; only the marks are cleared, and the UI's start topic is offered
    // again.
    std::fill(readHelpTopics.begin(), readHelpTopics.end(), false);
    if (Client* client = Client::instance()) {
        int start = client->getUi().startTopic();
        if (start >= 0) {
            client->getUi().addButton(start);
        }
    }
}

bool PlayerClient::setHotkey(int index, const HotkeyRecord& record)
{
    if (index < 0 || index >= kMaxHotkeys) {
        debugPrint(2, "Hotkey %d is outside 0 … %d\n", index, kMaxHotkeys - 1);
        return false;
    }
    if (static_cast<size_t>(index) >= hotkeyTable.size()) {
        // Gaps are filled with the same record getHotkey returns for an unset index: with one
        // record held, setHotkey(5) fills places 1 to 4 and then sets 5.
        hotkeyTable.resize(static_cast<size_t>(index) + 1, HotkeyRecord{{2, -1, -1, 0}});
    }
    hotkeyTable[static_cast<size_t>(index)] = record;
    return true;
}

HotkeyRecord PlayerClient::getHotkey(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= hotkeyTable.size()) {
        return HotkeyRecord{{2, -1, -1, 0}};
    }
    return hotkeyTable[static_cast<size_t>(index)];
}

void PlayerClient::toggleWeaponSet()
{
    // Any value other than 0 becomes 0.
    activeWeaponSet = activeWeaponSet == 0 ? 1 : 0;
}

void PlayerClient::stepRecruit(int step)
{
    Client* client = Client::instance();
    PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    EntityClient* current = target.get();
    GameClient* game = GameClient::instance();
    if (!covenant || !current || !game) {
        return;
    }
    int slots = covenant->getRecruitSlotCount();
    if (slots <= 0) {
        return;
    }
    // The search starts from the current target's slot and moves one step at a time.
    int slot = covenant->findRecruitSlot(current->getEntityNumber());
    // At most one pass over the slots: nothing found changes nothing.
    for (int steps = 0; steps < slots; ++steps) {
        // The double modulo keeps the slot in 0 … slots - 1 for a negative step: with 4 slots,
        // slot 0 and step -1, -1 % 4 is -1, plus 4 gives 3.
        slot = ((slot + step) % slots + slots) % slots;
        RecruitClient* recruit = covenant->getRecruit(slot);
        EntityClient* entity = recruit ? game->getEntity(recruit->entityNumber) : nullptr;
        // The first slot whose recruit has a live mirror becomes the target; when none has, the
        // target is left as it was.
        if (entity) {
            target = entity;
            return;
        }
    }
}

bool PlayerClient::isGateActivated(int zone) const
{
    const World* world = World::instance();
    const WorldSize* size = world ? world->getWorldSize() : nullptr;
    // Records are keyed by the running world's entry id and the zone; no world, or no record,
    // answers false.
    const GateRecord* record = size ? levelGates.find(size->entryId, zone) : nullptr;
    return record && record->activated != 0;
}

bool PlayerClient::isCurrentLevelGateActive() const
{
    const World* world = World::instance();
    const WorldSize* size = world ? world->getWorldSize() : nullptr;
    const GateRecord* record = size ? levelGates.find(size->entryId, m_position.zone) : nullptr;
    // Unlike isGateActivated, a missing record counts as activated here, while a missing world
    // still answers false.
    return !record || record->activated != 0;
}
