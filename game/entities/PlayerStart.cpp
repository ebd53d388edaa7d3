/*
 * Prepares a character for a fresh start: it gives the class's starting items, resets quests,
 * effects, animation and health, and clears the covenant's running state. It also removes bound
 * items and starts the character in a new world. startFresh sets m_covenantResetPending and calls
 * finishFreshStart. That call resets the house only when a player covenant already exists;
 * otherwise the flag waits for a later call. startNewWorld carries gate activation across reset()
 * and the rebuild for the current world.
 */
#include "game/entities/Player.h"

#include "engine/core/DebugSystem.h"
#include "engine/data/Database.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/entities/Item.h"
#include "game/quests/Quest.h"

#include <memory>

namespace {
// The caller gets ownership and releases it only when an inventory accepts the item; otherwise the
// unique_ptr deletes it.
std::unique_ptr<Item> makeStartingItem(const DatabaseEntry* entry)
{
    auto item = std::make_unique<Item>();
    item->clear();
    item->setItemEntry(entry);
    item->generate();
    item->updateStackValue();
    return item;
}
} // namespace

void Player::giveStartingItems()
{
    const Database* db = Database::instance();
    if (!db)
        return;
    InventoryBase& inventory = *m_inventory;
    if (const DatabaseEntry* backpack = db->findEntry("Backpack")) {
        std::unique_ptr<Item> bag = makeStartingItem(backpack);
        InventoryGroup* main = inventory.getSlot(toIndex(InventoryGroupIndex::Main));
        // The group takes a raw pointer, so ownership is given up only on success; a refused bag
        // is freed.
        if (main && main->addItem(bag.get()))
            bag.release();
        // The bag groups are refreshed after the backpack goes into Main and before the starting
        // items are placed from Bag1 onward.
        inventory.updateBagGroups();
    }
    const CharacterClass* c = getCharacterClass();
    // The class's data entry is found by prefixing its name, so a class named "Warrior" is read
    // from "ClassWarrior".
    const DatabaseEntry* classEntry = c ? DefinitionReader::findEntry("Class" + c->name) : nullptr;
    if (!classEntry)
        return;
    DefinitionReader reader(classEntry);
    // Money is added to the current amount, not set.
    m_stats.add(toIndex(CharacterStat::Money), reader.getInt("StartingMoney"));
    for (const std::string& name : reader.getStringList("StartingItem")) {
        const DatabaseEntry* entry = db->findEntry(name);
        if (!entry)
            continue;
        std::unique_ptr<Item> item = makeStartingItem(entry);
        // With any result other than placed, the item is freed; only the no-room case is logged.
        int added = inventory.addItem(item.get(), toIndex(InventoryGroupIndex::Bag1));
        if (added == InventoryBase::kAddPlaced) {
            item.release();
        } else if (added == InventoryBase::kAddNoRoom) {
            debugPrint(2, "Player: starting item %s of class %s fits in no bag; dropped\n", name.c_str(),
                       classEntry->getName().c_str());
        }
    }
}

void Player::startFresh()
{
    for (auto& quest : m_quests)
        quest->reset();
    endAllStatusEffects();
    applyWornSetBonuses();
    updateStats(false);
    // An idle animation that is already playing is not restarted; only its priority and loop mode
    // are set again.
    if (isPlayingAnimation("idle")) {
        m_animationPriority = toIndex(AnimationPriority::Idle);
        m_animationMode = kModeLoop;
    } else {
        playAnimation("idle", toIndex(AnimationPriority::Idle), kModeLoop, true);
    }
    if (isDead())
        resurrect(false);
    // Health is filled after updateStats and resurrection, so it uses the recomputed maximum.
    m_health = m_maxHealth;
    addStatusEffectByName("StatusEffectBasicRegen", nullptr, 1);
    if (const CharacterClass* c = getCharacterClass(); c && c->usesPower())
        m_stats.set(toIndex(CharacterStat::Power), m_stats.get(toIndex(CharacterStat::MaxPower)));
    // The covenant's running state starts again: money, influence and guards
    // gone, the stone whole. Without a covenant yet, the join does it.
    m_covenantResetPending = true;
    finishFreshStart();
    // Bound items (guards bought, soul stones) stay behind in the old world.
    for (int g = toIndex(InventoryGroupIndex::Bag1); g <= toIndex(InventoryGroupIndex::Bag4); ++g) {
        InventoryGroup* bag = m_inventory->getSlot(g);
        if (!bag)
            continue;
        for (int i = 0; i < bag->getSize(); ++i)
            if (const ItemBase* item = bag->getItem(i); item && item->getBool("Bound"))
                bag->destroyItemAt(i);
    }
}

void Player::finishFreshStart()
{
    auto* covenant = dynamic_cast<PlayerCovenant*>(getCovenant());
    // The flag makes the house reset happen once per fresh start, at the first call that finds a
    // player covenant.
    if (!m_covenantResetPending || !covenant)
        return;
    m_covenantResetPending = false;
    covenant->resetHouse();
}

void Player::startNewWorld()
{
    GateList savedGates(GateList::Mode::Level);
    GateList savedCopy(GateList::Mode::Covenant);
    // Records are copied to local lists so their activation survives reset() and buildForWorld,
    // then is copied onto the rebuilt lists.
    savedGates.getRecords() = m_gates->getRecords();
    savedCopy.getRecords() = m_gatesCopy->getRecords();
    reset();
    startFresh();
    buildForWorld();
    m_gates->copyActivationFrom(savedGates);
    m_gatesCopy->copyActivationFrom(savedCopy);
}
