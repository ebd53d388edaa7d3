/*
 * Holds an entity's items in numbered groups: bags, equipment, stash, loot, house, bookshelf and
 * the groups that bags open. Group sizes come from fixed counts and from the "GameSystem" data,
 * and each bag group is resized to the bag lying in its holder group's matching place. Items are
 * added, stacked, equipped and moved through getSlot and canHoldAt, and each change is reported
 * through onItemChanged. Moves that touch a holder group resize the bag groups again. Images are
 * written as size, count and placed items, and read back only when the whole image checks out.
 */
#include "game/definitions/InventoryBase.h"

#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "game/definitions/DefinitionReader.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/ItemData.h"

#include <algorithm>
#include <vector>

namespace {

// Group indexes as ints, for the switches and range tests below.
constexpr int kMain = toIndex(InventoryGroupIndex::Main);
constexpr int kEquipment = toIndex(InventoryGroupIndex::Equipment);
constexpr int kBag1 = toIndex(InventoryGroupIndex::Bag1);
constexpr int kBag4 = toIndex(InventoryGroupIndex::Bag4);
constexpr int kStash = toIndex(InventoryGroupIndex::Stash);
constexpr int kStashBag1 = toIndex(InventoryGroupIndex::StashBag1);
constexpr int kLoot = toIndex(InventoryGroupIndex::Loot);
constexpr int kLootBag1 = toIndex(InventoryGroupIndex::LootBag1);
constexpr int kLootBag8 = toIndex(InventoryGroupIndex::LootBag8);
constexpr int kHouse = toIndex(InventoryGroupIndex::House);
constexpr int kBookshelf = toIndex(InventoryGroupIndex::Bookshelf);
constexpr int kBackup = toIndex(InventoryGroupIndex::Backup);

// The "GameSystem" group sizes, read once per database: every inventory
// made (each actor has one) would otherwise search that long entry by name.
struct StartingSizes : DatabaseEntry::Derived {
    int stash = 0;
    int loot = 0;
    int bookshelf = 0;
};

// Each value is clamped into 0 … kMaxGroupCapacity, so a negative or huge data value cannot size a
// group beyond its storage.
StartingSizes readStartingSizes()
{
    StartingSizes sizes;
    sizes.stash = std::clamp(gameSystemInt("StashSize", InventoryBase::kStashBagCount), 0,
                             InventoryBase::kMaxGroupCapacity);
    sizes.loot = std::clamp(gameSystemInt("LootSize", 48), 0, InventoryBase::kMaxGroupCapacity);
    sizes.bookshelf = std::clamp(gameSystemInt("BookshelfSize", 16), 0, InventoryBase::kMaxGroupCapacity);
    return sizes;
}

// Without a GameSystem entry there is nothing to attach the result to, so the sizes are read again
// on each call.
StartingSizes startingSizes()
{
    const DatabaseEntry* entry = DefinitionReader::findEntry("GameSystem");
    if (!entry)
        return readStartingSizes();
    return entry->derived<StartingSizes>([](const DatabaseEntry&) { return readStartingSizes(); });
}

// Main has one place per bag and Equipment one per location. House has two per guard place: guards
// first, then relics, as canHoldAt checks. Backup has 2.
int startingGroupSize(int group, const StartingSizes& sizes)
{
    switch (group) {
    case kMain:
        return InventoryBase::kBagCount;
    case kEquipment:
        return kEquipedLocationCount;
    case kStash:
        return sizes.stash;
    case kLoot:
        return sizes.loot;
    case kHouse:
        return 2 * InventoryBase::kHouseGuardPlaces;
    case kBookshelf:
        return sizes.bookshelf;
    case kBackup:
        return 2;
    default:
        return 0; // bag groups open with their bags
    }
}

bool isBagItem(const ItemBase* item)
{
    return item && item->getItemType() == ItemType::Bag;
}

} // namespace

// Both rings map to Ring and both jewelry places to Jewelry; the other locations are cast straight
// across.
ItemSlotType InventoryBase::slotTypeOfLocation(int location)
{
    switch (static_cast<EquipedLocation>(location)) {
    case EquipedLocation::Ring1:
    case EquipedLocation::Ring2:
        return ItemSlotType::Ring;
    case EquipedLocation::Jewelry1:
    case EquipedLocation::Jewelry2:
        return ItemSlotType::Jewelry;
    case EquipedLocation::HandPrimary:
        return ItemSlotType::HandPrimary;
    case EquipedLocation::HandSecondary:
        return ItemSlotType::HandSecondary;
    case EquipedLocation::Ranged:
        return ItemSlotType::Ranged;
    case EquipedLocation::None:
        return ItemSlotType::None;
    default:
        return static_cast<ItemSlotType>(location); // Head … Feet share their numbers
    }
}

InventoryBase::InventoryBase()
{
    // The sizes are looked up once for all the groups (every body has an
    // inventory, and a save's members make several).
    const StartingSizes sizes = startingSizes();
    for (int g = 0; g < kInventoryGroupCount; ++g) {
        // Each group is told its own index before it gets its size.
        m_groups[static_cast<size_t>(g)].setIndex(g);
        m_groups[static_cast<size_t>(g)].setSize(startingGroupSize(g, sizes));
    }
}

InventoryBase::~InventoryBase() = default;

int InventoryBase::getStartingGroupSize(int group)
{
    // Only the three data-sized groups need the lookup; the others never read the empty
    // StartingSizes.
    const bool fromData = group == kStash || group == kLoot || group == kBookshelf;
    return startingGroupSize(group, fromData ? startingSizes() : StartingSizes{});
}

// Main place 2 gives kBag1 + 2; Stash and Loot places below kStashBagCount map to their own bag
// chains; anything else gives -1.
int InventoryBase::getBagGroupOf(int group, int slot)
{
    if (group == kMain && slot >= 0 && slot < kBagCount)
        return kBag1 + slot;
    if (group == kStash && slot >= 0 && slot < kStashBagCount)
        return kStashBag1 + slot;
    if (group == kLoot && slot >= 0 && slot < kStashBagCount)
        return kLootBag1 + slot;
    return -1;
}

// Every lookup below goes through getSlot, which here is the inventory's own group.
InventoryGroup* InventoryBase::getSlot(int group)
{
    return getOwnGroup(group);
}

const InventoryGroup* InventoryBase::getSlot(int group) const
{
    return getOwnGroup(group);
}

ItemBase* InventoryBase::createItem()
{
    return new ItemBase();
}

InventoryGroup* InventoryBase::getOwnGroup(int group)
{
    // An index outside 0 … kInventoryGroupCount - 1 gives null.
    if (group < 0 || group >= kInventoryGroupCount)
        return nullptr;
    return &m_groups[static_cast<size_t>(group)];
}

const InventoryGroup* InventoryBase::getOwnGroup(int group) const
{
    if (group < 0 || group >= kInventoryGroupCount)
        return nullptr;
    return &m_groups[static_cast<size_t>(group)];
}

ItemBase* InventoryBase::getItemAt(int group, int slot)
{
    InventoryGroup* g = getSlot(group);
    return g ? g->getItem(slot) : nullptr;
}

int InventoryBase::countItemsInGroup(int group)
{
    InventoryGroup* g = getSlot(group);
    return g ? g->countItems() : 0;
}

// The caller takes the released item; onItemChanged fires only when a place actually held
// something.
ItemBase* InventoryBase::clearEntry(int group, int slot)
{
    InventoryGroup* g = getSlot(group);
    ItemBase* item = g ? g->releaseItem(slot) : nullptr;
    if (item)
        onItemChanged(group, slot);
    return item;
}

int InventoryBase::findItem(int group, const ItemBase* item)
{
    InventoryGroup* g = getSlot(group);
    return g ? g->findItem(item) : -1;
}

// Groups are searched in index order and the first match is reported; group and slot stay
// untouched when nothing matches.
bool InventoryBase::findItem(const ItemBase* item, int& group, int& slot)
{
    for (int g = 0; g < kInventoryGroupCount; ++g) {
        int s = findItem(g, item);
        if (s >= 0) {
            group = g;
            slot = s;
            return true;
        }
    }
    return false;
}

bool InventoryBase::placeInGroup(InventoryGroup& group, ItemBase* item)
{
    // A stack above its limit goes in as several full stacks.
    while (item->isStack() && item->getQuantity() > item->getMaxStack() && group.hasRoom()) {
        ItemBase* part = createItem();
        part->copyFrom(*item);
        part->setQuantity(item->getMaxStack());
        if (!group.addItem(part)) {
            delete part; // cannot happen: the group had room
            break;
        }
        item->setQuantity(item->getQuantity() - item->getMaxStack());
    }
    if (item->isStack() && item->getQuantity() > item->getMaxStack())
        return false;
    return group.addItem(item);
}

int InventoryBase::addItem(ItemBase* item, int firstBag)
{
    if (!item)
        return kAddNoRoom;
    // A first bag outside Bag1 … Bag4 starts at Bag1.
    if (firstBag < kBag1 || firstBag > kBag4)
        firstBag = kBag1;
    // Every bag is tried for merging before any free place is taken. On kAddStacked the caller
    // still holds the item object, as equipItem shows; on kAddPlaced the group holds it.
    if (item->isStack()) {
        for (int g = firstBag; g <= kBag4; ++g) {
            InventoryGroup* group = getSlot(g);
            if (group && group->stackItem(item))
                return kAddStacked;
        }
    }
    for (int g = firstBag; g <= kBag4; ++g) {
        InventoryGroup* group = getSlot(g);
        if (group && placeInGroup(*group, item))
            return kAddPlaced;
    }
    return kAddNoRoom;
}

bool InventoryBase::stackItem(ItemBase* item, int bagCount)
{
    if (!item)
        return false;
    // Only the first bagCount bags, at most up to Bag4, are searched: 2 means Bag1 and Bag2, and 0
    // or less searches none.
    int last = std::min(kBag1 + bagCount - 1, kBag4);
    for (int g = kBag1; g <= last; ++g) {
        InventoryGroup* group = getSlot(g);
        if (group && group->stackItem(item))
            return true;
    }
    return false;
}

bool InventoryBase::canHoldAt(const ItemBase& item, int group, int slot)
{
    InventoryGroup* g = getSlot(group);
    if (!g || slot < 0 || slot >= g->getSize())
        return false;

    // A bag never goes into the group it opens itself.
    int here = -1, herePlace = -1;
    // A bag is only checked here while it already lies somewhere in this inventory.
    if (isBagItem(&item) && findItem(&item, here, herePlace)) {
        int bagGroup = getBagGroupOf(here, herePlace);
        if (bagGroup == group)
            return false;
        // A bag holding items stays where it is.
        if (bagGroup >= 0 && (here != group || herePlace != slot) && countItemsInGroup(bagGroup) > 0)
            return false;
    }

    // A two-handed weapon is refused in the primary hand while another item is in the off hand,
    // and the off hand is refused while the primary holds a two-handed weapon.
    if (group == kEquipment) {
        if (!item.fitsSlotType(slotTypeOfLocation(slot)))
            return false;
        const int primary = toIndex(EquipedLocation::HandPrimary);
        const int secondary = toIndex(EquipedLocation::HandSecondary);
        if (slot == primary && item.getItemType() == ItemType::HandBoth) {
            ItemBase* other = g->getItem(secondary);
            if (other && other != &item)
                return false;
        }
        if (slot == secondary) {
            ItemBase* other = g->getItem(primary);
            if (other && other != &item && other->getItemType() == ItemType::HandBoth)
                return false;
        }
        return true;
    }
    if (group == kHouse) {
        // Places below kHouseGuardPlaces take guard items, and the places above them take relics.
        if (slot < kHouseGuardPlaces)
            return item.getGuardType() != nullptr || item.getItemType() == ItemType::Guard;
        return item.getItemType() == ItemType::Relic;
    }
    if (group == kBookshelf)
        return item.getItemType() == ItemType::Tome;
    return true;
}

bool InventoryBase::moveItem(int fromGroup, int fromSlot, int toGroup, int toSlot)
{
    InventoryGroup* from = getSlot(fromGroup);
    InventoryGroup* to = getSlot(toGroup);
    if (!from || !to || toSlot < 0 || toSlot >= to->getSize())
        return false;
    ItemBase* item = from->getItem(fromSlot);
    if (!item)
        return false;
    // Moving an item onto its own place succeeds with nothing changed and no notification.
    if (from == to && fromSlot == toSlot)
        return true;
    ItemBase* other = to->getItem(toSlot);

    // A 10-stack dropped on 15 of a 20-limit stack moves 5 and leaves 5 behind. The source object
    // is destroyed only when it is emptied, and a full target refuses the move.
    if (other && other->isStack() && other->canStackWith(*item)) {
        int room = other->getMaxStack() - other->getQuantity();
        if (room <= 0)
            return false;
        int moved = std::min(room, item->getQuantity());
        other->setQuantity(other->getQuantity() + moved);
        item->setQuantity(item->getQuantity() - moved);
        if (item->getQuantity() <= 0)
            from->destroyItemAt(fromSlot);
        onItemChanged(fromGroup, fromSlot);
        onItemChanged(toGroup, toSlot);
        return true;
    }

    if (!canHoldAt(*item, toGroup, toSlot))
        return false;
    // A swap needs both items to fit where they land.
    if (other && !canHoldAt(*other, fromGroup, fromSlot))
        return false;

    // Both items are released before either is set, so neither setItem lands on a place that still
    // holds an item.
    ItemBase* moving = from->releaseItem(fromSlot);
    ItemBase* displaced = to->releaseItem(toSlot);
    to->setItem(toSlot, moving);
    from->setItem(fromSlot, displaced);
    onItemChanged(fromGroup, fromSlot);
    onItemChanged(toGroup, toSlot);
    // A bag may have entered or left a holder group, so the bag groups are resized.
    if (fromGroup == kMain || toGroup == kMain || fromGroup == kStash || toGroup == kStash ||
        fromGroup == kLoot || toGroup == kLoot)
        updateBagGroups();
    return true;
}

// Only rings, jewelry and either-hand items have a second place.
EquipedLocation InventoryBase::secondEquipLocation(const ItemBase& item)
{
    switch (item.getItemType()) {
    case ItemType::Ring:
        return EquipedLocation::Ring2;
    case ItemType::Jewelry:
        return EquipedLocation::Jewelry2;
    case ItemType::HandEither:
        return EquipedLocation::HandSecondary;
    default:
        return EquipedLocation::None;
    }
}

EquipedLocation InventoryBase::findEquipSlot(const ItemBase& item)
{
    EquipedLocation first = item.getDefaultEquipLocation();
    if (first == EquipedLocation::None)
        return first;
    const EquipedLocation second = secondEquipLocation(item);
    // The second place is used only when the first is taken and the second is free. With both
    // taken the first is returned, and moveItem's swap sends the worn item back.
    if (second != EquipedLocation::None && getItemAt(kEquipment, toIndex(first)) &&
        !getItemAt(kEquipment, toIndex(second)))
        return second;
    return first;
}

bool InventoryBase::equipItem(int group, int slot)
{
    ItemBase* item = getItemAt(group, slot);
    // Items already worn cannot be equipped again from Equipment.
    if (!item || group == kEquipment)
        return false;
    EquipedLocation location = findEquipSlot(*item);
    if (location == EquipedLocation::None)
        return false;
    // A two-handed weapon first sends the off-hand item to the bags.
    const int secondary = toIndex(EquipedLocation::HandSecondary);
    if (item->getItemType() == ItemType::HandBoth && getItemAt(kEquipment, secondary)) {
        InventoryGroup* equipment = getSlot(kEquipment);
        ItemBase* offHand = equipment->releaseItem(secondary);
        // A merged off-hand item has no further use, so its object is deleted; with no room it
        // goes back to the off hand and equipping fails; a placed one now belongs to the bag.
        int result = addItem(offHand);
        if (result == kAddStacked)
            delete offHand;
        else if (result == kAddNoRoom) {
            equipment->setItem(secondary, offHand);
            return false;
        }
    }
    return moveItem(group, slot, kEquipment, toIndex(location));
}

bool InventoryBase::hasRoom(int group)
{
    InventoryGroup* g = getSlot(group);
    return g && g->hasRoom();
}

void InventoryBase::resizeBagGroup(int group, int size)
{
    InventoryGroup& g = m_groups[static_cast<size_t>(group)];
    size = std::clamp(size, 0, kMaxGroupCapacity);
    // On shrinking, each item past the new end is moved into the first free place, if that lies
    // below the new size; otherwise only the debug message is printed before the size is set.
    if (size < g.getSize()) {
        // Keep the items of the places that go by moving them down first.
        for (int i = size; i < g.getSize(); ++i) {
            if (!g.getItem(i))
                continue;
            int free = g.findFreeIndex();
            if (free >= 0 && free < size) {
                g.setItem(free, g.releaseItem(i));
            } else {
                debugPrint(2, "Inventory group %s shrank to %d places: an item was lost\n",
                           getInventoryGroupIndexName(group).c_str(), size);
            }
        }
    }
    g.setSize(size);
}

void InventoryBase::updateBagGroups()
{
    struct Chain {
        int holder;
        int firstBag;
        int count;
    };
    const Chain chains[] = {
        {kMain, kBag1, kBagCount}, {kStash, kStashBag1, kStashBagCount}, {kLoot, kLootBag1, kStashBagCount}};
    for (const Chain& chain : chains) {
        for (int n = 0; n < chain.count; ++n) {
            const ItemBase* bag = m_groups[static_cast<size_t>(chain.holder)].getItem(n);
            // Place n of the holder sizes bag group firstBag + n to the bag's size, or to 0 when
            // no bag lies there.
            resizeBagGroup(chain.firstBag + n, isBagItem(bag) ? bag->getBagSize() : 0);
        }
    }
}

int InventoryBase::getIdentifyAllCost()
{
    long long cost = 0;
    for (int g = 0; g < kInventoryGroupCount; ++g) {
        // Loot and its bags, Loot … LootBag8, are not counted.
        if (g >= kLoot && g <= kLootBag8)
            continue;
        InventoryGroup* group = getSlot(g);
        if (!group)
            continue;
        for (int i = 0; i < group->getSize(); ++i)
            if (const ItemBase* item = group->getItem(i))
                cost += item->getIdentifyCost();
    }
    // The sum is built in 64 bits and capped at the largest int, so many costly items cannot wrap
    // to a negative cost.
    return static_cast<int>(std::min<long long>(cost, 0x7FFFFFFF));
}

void InventoryBase::clear()
{
    // Items are destroyed but group sizes stay.
    for (InventoryGroup& g : m_groups)
        g.destroyAll();
}

void InventoryBase::copyFrom(const InventoryBase& other, int first, int last)
{
    if (&other == this)
        return;
    // The range is clamped to the real groups. Each group copies its size and held-by-owner flag,
    // then deep copies its items made through createItem.
    for (int g = std::max(first, 0); g <= std::min(last, kInventoryGroupCount - 1); ++g) {
        InventoryGroup& mine = m_groups[static_cast<size_t>(g)];
        const InventoryGroup& theirs = *other.getOwnGroup(g);
        mine.destroyAll();
        mine.setSize(theirs.getSize());
        mine.setHeldByOwner(theirs.isHeldByOwner());
        for (int i = 0; i < theirs.getSize(); ++i) {
            if (const ItemBase* source = theirs.getItem(i)) {
                ItemBase* copy = createItem();
                copy->copyFrom(*source);
                mine.setItem(i, copy);
            }
        }
    }
}

namespace {

// The image is size, item count, then each item's place and image in ascending place order, which
// read requires.
void writeGroupImage(ByteBuffer& buffer, bool fileForm, const InventoryGroup& g)
{
    buffer.writeInt(static_cast<int32_t>(g.getSize()));
    buffer.writeInt(static_cast<int32_t>(g.countItems()));
    for (int i = 0; i < g.getSize(); ++i) {
        if (const ItemBase* item = g.getItem(i)) {
            buffer.writeInt(static_cast<int32_t>(i));
            item->writeImage(buffer, fileForm);
        }
    }
}

} // namespace

void InventoryBase::write(ByteBuffer& buffer, bool fileForm) const
{
    // The version and group count lead the image; read rejects any image whose values differ.
    buffer.writeInt(static_cast<int32_t>(kImageVersion));
    buffer.writeInt(static_cast<int32_t>(kInventoryGroupCount));
    for (int index = 0; index < kInventoryGroupCount; ++index) {
        // A group its owner holds shows what the owner deals with (a
        // vendor's goods, a body's loot); with nothing there it is empty.
        const InventoryGroup* shown = getSlot(index);
        // Without a shown group, the own group's size is written with no items.
        if (!shown) {
            buffer.writeInt(static_cast<int32_t>(m_groups[static_cast<size_t>(index)].getSize()));
            buffer.writeInt(static_cast<int32_t>(0));
            continue;
        }
        writeGroupImage(buffer, fileForm, *shown);
    }
}

void InventoryBase::writeOwnGroups(ByteBuffer& buffer, bool fileForm, int first, int last) const
{
    buffer.writeInt(static_cast<int32_t>(kImageVersion));
    buffer.writeInt(static_cast<int32_t>(kInventoryGroupCount));
    for (int index = 0; index < kInventoryGroupCount; ++index) {
        // Groups outside first … last are written as size 0 with no items, so reading that image
        // sets them to 0 places.
        if (index < first || index > last) {
            buffer.writeInt(static_cast<int32_t>(0));
            buffer.writeInt(static_cast<int32_t>(0));
            continue;
        }
        writeGroupImage(buffer, fileForm, m_groups[static_cast<size_t>(index)]);
    }
}

bool InventoryBase::read(ByteBuffer& buffer, bool network, bool fileForm, int version, const char* source)
{
    // Network images are never file images, whatever the caller passed.
    bool byFile = fileForm && !network;
    struct GroupImage {
        int size = 0;
        std::vector<std::pair<int, std::unique_ptr<ItemBase>>> items;
    };
    // Everything is parsed into these temporaries first; any rejection returns before the
    // inventory is touched, and the items already parsed are freed with their unique_ptrs.
    std::vector<GroupImage> groups(kInventoryGroupCount);
    std::string error;

    auto reject = [&](const std::string& reason) {
        debugPrint(3, "%s: inventory image rejected: %s\n", source ? source : "inventory image",
                   reason.c_str());
        return false;
    };

    int imageVersion = buffer.readInt();
    int groupCount = buffer.readInt();
    if (buffer.failed())
        return reject("truncated header");
    if (imageVersion != kImageVersion)
        return reject(formatString("unknown image version %d", imageVersion));
    if (groupCount != kInventoryGroupCount)
        return reject(formatString("group count %d instead of %d", groupCount, kInventoryGroupCount));

    for (int g = 0; g < kInventoryGroupCount; ++g) {
        GroupImage& image = groups[static_cast<size_t>(g)];
        image.size = buffer.readInt();
        int count = buffer.readInt();
        if (buffer.failed())
            return reject(formatString("truncated at group %d", g));
        // A size above kMaxGroupCapacity or a count above the size rejects the image.
        if (image.size < 0 || image.size > kMaxGroupCapacity)
            return reject(formatString("group %d capacity %d out of range", g, image.size));
        if (count < 0 || count > image.size)
            return reject(formatString("group %d holds %d items in %d places", g, count, image.size));
        int lastPlace = -1;
        for (int n = 0; n < count; ++n) {
            int place = buffer.readInt();
            if (buffer.failed())
                return reject(formatString("truncated in group %d", g));
            // Places must rise strictly and stay below the size: in a group of 4, places 0, 2, 3
            // pass, while 2 followed by 2, or a 4, is rejected.
            if (place <= lastPlace || place >= image.size)
                return reject(formatString("group %d place %d out of order or range", g, place));
            lastPlace = place;
            std::unique_ptr<ItemBase> item(createItem());
            if (!item->readImage(buffer, byFile, version, error))
                return reject(formatString("group %d place %d: %s", g, place, error.c_str()));
            image.items.emplace_back(place, std::move(item));
        }
    }

    // Only a fully valid image reaches this step, which empties each group, resizes it and hands
    // it the parsed items.
    for (int g = 0; g < kInventoryGroupCount; ++g) {
        InventoryGroup& group = m_groups[static_cast<size_t>(g)];
        GroupImage& image = groups[static_cast<size_t>(g)];
        group.destroyAll();
        group.setSize(image.size);
        for (auto& [place, item] : image.items)
            group.setItem(place, item.release());
    }
    return true;
}
