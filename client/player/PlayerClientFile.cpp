/*
 * Saves and loads the local player's character file. writeFile emits the fields in a fixed order,
 * starting with kFileVersion, and readFile reads them back in that same order, skipping those a
 * file's version lacks and, on most failures, leaving the failed part's name in field. save and
 * load wrap these with CharacterFiles, which names the .chr file, writes it and reads it through
 * readChecked. A field added to writeFile must be read at the same place in readFile, or every
 * later field is misread.
 */
#include "client/player/PlayerClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/mirrors/RecruitClient.h"
#include "client/mirrors/StatusEffectClient.h"
#include "client/player/CharacterFiles.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/data/DatabaseEntry.h"

namespace {

// Lets each read step end with return fail(field, name), so the caller learns which part of the
// file broke.
bool fail(std::string& field, const char* name)
{
    field = name;
    return false;
}

// Statistics counters a file of that version holds.
int statisticsInFile(int version)
{
    // Maps a version to its counter count: version 25 is below 29 but not below 23, giving 19, and
    // versions from 34 on hold 25.
    if (version < 23)
        return 17;
    if (version < 29)
        return 19;
    if (version < 34)
        return 24;
    return 25;
}

} // namespace

std::unique_ptr<InventoryClient> PlayerClient::savedInventory() const
{
    // The result is a copy of the inventory with the own stash's loot groups, Loot to LootBag8,
    // copied over it; without a stash the copy keeps the inventory's own loot groups.
    auto image = std::make_unique<InventoryClient>();
    image->copyFrom(*inventory);
    if (ownStash) {
        image->copyFrom(*ownStash, toIndex(InventoryGroupIndex::Loot),
                        toIndex(InventoryGroupIndex::LootBag8));
    }
    return image;
}

void PlayerClient::writeFile(ByteBuffer& out, const PlayerCovenantClient* covenant)
{
    EntityClient* mirror = serverMirror.get();
    out.writeInt(static_cast<uint32_t>(kFileVersion));
    out.writeString(getGeneratedName());
    // Health comes from the server mirror when there is one, else from this object.
    out.writeInt(mirror ? mirror->getMaxHealth() : getMaxHealth());
    out.writeInt(mirror ? mirror->getHealth() : getHealth());
    out.writeInt(areaValue);
    out.writeInt(worldValue);
    out.writeZonePosition(returnPosition);
    bool raiding = covenant && covenant->raiding;
    // The second position is written only while the covenant raids; otherwise a position with zone
    // -1 takes its place.
    out.writeZonePosition(raiding ? secondPosition : ZonePosition(-1, 0.0f, 0.0f));
    stats.write(out);
    statistics.write(out);
    // Not the mirror's inventory as it stands: its loot groups show what is
    // open now, and the join makes the file's loot groups the stash.
    savedInventory()->write(out, true);
    out.writeInt(activeWeaponSet);
    // Each record writes every value it holds after the count; readFile reads four per record in
    // files from version 20 on.
    out.writeInt(static_cast<uint32_t>(hotkeyTable.size()));
    // The third value is the skill's index in its tree or the item's entry:
    // writing anything else there puts another skill on the bar at Continue.
    for (const HotkeyRecord& record : hotkeyTable) {
        for (int32_t value : record.values) {
            out.writeInt(value);
        }
    }
    for (const auto& quest : quests) {
        quest->write(out, true);
    }
    out.writeBoolVector(readHelpTopics);
    levelGates.writeFileImage(out);
    covenantGates.writeFileImage(out);
    out.writeBoolVector(exploredLevels);
    out.writeBoolVector(tutorialHints);
    // partyRecruits is rebuilt from the party. A member counts only if its entity resolves and the
    // covenant has a recruit slot for it, and the slot, not the entity number, is stored. Without
    // a covenant or a game client an empty list is written.
    partyRecruits.clear();
    GameClient* game = GameClient::instance();
    if (covenant && game) {
        for (int32_t member : partyMembers) {
            EntityClient* entity = game->getEntity(member);
            int slot = entity ? covenant->findRecruitSlot(member) : -1;
            if (slot >= 0) {
                partyRecruits.push_back(slot);
            }
        }
    }
    out.writeIntVector(partyRecruits);
    if (covenant) {
        covenant->writeCharacterSection(out);
    } else {
        // A default covenant's section keeps the layout the same when there is no covenant.
        PlayerCovenantClient().writeCharacterSection(out);
    }
    Client* client = Client::instance();
    static const std::vector<std::string> kNone;
    // Without a client the log is written as a zero count.
    const std::vector<std::string>& log = client ? client->getMessageLog() : kNone;
    out.writeInt(static_cast<uint32_t>(log.size()));
    for (const std::string& line : log) {
        out.writeString(line);
    }
    // Effects the join gives back by itself (regeneration, a worn set's
    // bonus) and passing ones are left out.
    std::vector<std::pair<std::string, int32_t>> lasting;
    for (size_t i = 0; mirror && i < mirror->getStatusEffects().size(); ++i) {
        const StatusEffectClient* effect = mirror->getStatusEffects()[i].get();
        const DatabaseEntry* entry = effect ? effect->getEntry() : nullptr;
        if (entry && effect->forever && !effect->itemSetEffect && !effect->basicRegen) {
            lasting.emplace_back(entry->getName(), effect->level);
        }
    }
    out.writeInt(static_cast<uint32_t>(lasting.size()));
    for (const auto& [name, level] : lasting) {
        out.writeString(name);
        out.writeInt(level);
    }
    // The help topics offered and not yet read: the player's row, which no
    // event of the next game would offer again.
    if (client && client->getLocalPlayer() == this && client->getUi().shownHelpTopics) {
        const std::vector<int> shown = client->getUi().shownTopics();
        offeredHelpTopics.assign(shown.begin(), shown.end());
    }
    out.writeIntVector(offeredHelpTopics);
}

bool PlayerClient::readFile(ByteBuffer& in, PlayerCovenantClient* covenant, std::string& field)
{
    uint32_t version = in.readUInt();
    if (in.failed()) {
        return fail(field, "version");
    }
    // A file newer than this code reads is refused, with the version number in field.
    if (version > static_cast<uint32_t>(kHighestFileVersion)) {
        field = "version " + std::to_string(version);
        return false;
    }
    int v = static_cast<int>(version);
    std::string name = in.readString();
    int maximum = in.readInt();
    int health = in.readInt();
    uint32_t area = in.readUInt();
    uint32_t world = in.readUInt();
    ZonePosition first = in.readZonePosition();
    ZonePosition second = in.readZonePosition();
    if (in.failed()) {
        return fail(field, "name, health and positions");
    }
    // From here fields are applied as they are read, so a later failure leaves the name, health,
    // positions, stats and earlier parts set. The message log, lasting effects and offered help
    // topics are applied only at the end.
    setName(name);
    setMaxHealth(maximum);
    // Current health is first brought within the new maximum, then set to the file's value.
    setHealth(std::min(getHealth(), maximum));
    setHealth(health);
    areaValue = area;
    worldValue = world;
    returnPosition = first;
    secondPosition = second;
    // Files before version 13 hold one stat fewer.
    if (!stats.read(in, v < 13 ? kStatCount - 1 : kStatCount)) {
        return fail(field, "stats");
    }
    if (!statistics.read(in, statisticsInFile(v))) {
        return fail(field, "statistics");
    }
    auto loaded = std::make_unique<InventoryClient>();
    if (!loaded->read(in, false, true, v, "character inventory")) {
        return fail(field, "inventory");
    }
    inventory = std::move(loaded);
    inventory->setOwner(this);
    // The file's loot groups are the stash.
    ownStash.reset();
    activeWeaponSet = 0;
    // Files before version 25 leave the first weapon set active; any nonzero value selects set 1.
    if (v >= 25) {
        activeWeaponSet = in.readInt() != 0 ? 1 : 0;
    }
    uint32_t hotkeys = in.readUInt();
    // The count is bounded by kMaxHotkeys before the table is allocated; files before version 20
    // get -1 as each record's fourth value.
    if (in.failed() || hotkeys > static_cast<uint32_t>(kMaxHotkeys)) {
        return fail(field, "hotkey count");
    }
    std::vector<HotkeyRecord> table(hotkeys);
    for (HotkeyRecord& record : table) {
        for (int i = 0; i < 3; ++i) {
            record.values[i] = in.readInt();
        }
        record.values[3] = v >= 20 ? in.readInt() : -1;
    }
    if (in.failed()) {
        return fail(field, "hotkeys");
    }
    hotkeyTable = std::move(table);
    // Each quest object reads its own part, in the order quests holds them, which must match the
    // order writeFile used.
    for (auto& quest : quests) {
        if (!quest->read(in, true, true, v)) {
            return fail(field, "quest");
        }
    }
    if (!CharacterFiles::readFlags(in, readHelpTopics)) {
        return fail(field, "read help topics");
    }
    if (!savedLevelGates.readFileImage(in, v) || in.failed()) {
        return fail(field, "level gates");
    }
    if (!savedCovenantGates.readFileImage(in, v) || in.failed()) {
        return fail(field, "covenant gates");
    }
    if (!CharacterFiles::readFlags(in, exploredLevels)) {
        return fail(field, "explored levels");
    }
    // Tutorial hints exist from version 26 and party recruits from version 3; older files leave
    // tutorialHints as it was and partyRecruits empty.
    if (v >= 26 && !CharacterFiles::readFlags(in, tutorialHints)) {
        return fail(field, "tutorial hints");
    }
    partyRecruits.clear();
    if (v >= 3 && !in.readIntVector(partyRecruits)) {
        return fail(field, "party recruits");
    }
    // Without a covenant the section is read into a scratch object, so the buffer still moves past
    // it.
    if (covenant) {
        if (!covenant->readCharacterSection(in, v, field)) {
            return false;
        }
    } else {
        PlayerCovenantClient scratch;
        if (!scratch.readCharacterSection(in, v, field)) {
            return false;
        }
    }
    std::vector<std::string> log;
    // The message log exists from version 17, lasting effects from 40 and offered help topics from
    // 41; older files give empty lists.
    if (v >= 17) {
        uint32_t lines = in.readCount(1);
        if (in.failed()) {
            return fail(field, "message log count");
        }
        for (uint32_t i = 0; i < lines; ++i) {
            log.push_back(in.readString());
            if (in.failed()) {
                return fail(field, "message log");
            }
        }
    }
    std::vector<std::pair<std::string, int32_t>> lasting;
    if (v >= 40) {
        uint32_t count = in.readCount(5);
        if (in.failed()) {
            return fail(field, "lasting effect count");
        }
        for (uint32_t i = 0; i < count; ++i) {
            std::string effect = in.readString();
            int32_t level = in.readInt();
            if (in.failed()) {
                return fail(field, "lasting effects");
            }
            lasting.emplace_back(std::move(effect), level);
        }
    }
    std::vector<int32_t> offered;
    if (v >= 41 && !in.readIntVector(offered)) {
        return fail(field, "offered help topics");
    }
    messageLog = std::move(log);
    lastingEffects = std::move(lasting);
    offeredHelpTopics = std::move(offered);
    loadedFromFile = true;
    return true;
}

bool PlayerClient::save(PlayerCovenantClient* covenant, const std::string& characterName)
{
    std::string file;
    // Saving needs a server mirror and a valid file name; the result is that of the write.
    if (!serverMirror || !CharacterFiles::fileName(characterName, ".chr", file)) {
        return false;
    }
    ByteBuffer out;
    writeFile(out, covenant);
    return CharacterFiles::write(file, out);
}

bool PlayerClient::load(const std::string& characterName, PlayerCovenantClient* covenant)
{
    loadRefused = false;
    loadProblem.clear();
    std::string file;
    if (!CharacterFiles::fileName(characterName, ".chr", file)) {
        return false;
    }
    auto result = CharacterFiles::readChecked(
        file, [&](ByteBuffer& in, std::string& field) { return readFile(in, covenant, field); },
        &loadProblem);
    // Only the Refused and Unreadable results set loadRefused; other failures return false with it
    // left false.
    if (result != CharacterFiles::ReadResult::Read) {
        loadRefused =
            result == CharacterFiles::ReadResult::Refused || result == CharacterFiles::ReadResult::Unreadable;
        return false;
    }
    return true;
}
