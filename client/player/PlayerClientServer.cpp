/*
 * Reads the server's player section into a PlayerSection and only then applies it to the player,
 * and writes the section the client sends on joining. readServerUpdate builds the level gate list
 * first, since its record count sets how many gate flags follow. applySection moves the parsed
 * inventory and stash in, replays the kept quest bytes into the real quests, copies gate
 * activation and refreshes the summary and the global statistics record. rebuildGateLists and
 * writeJoinSection rebuild or reset the gate lists around a change of world while keeping
 * activation where the world is the same.
 */
#include "client/player/PlayerClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/QuestClient.h"
#include "client/player/CharacterFiles.h"
#include "client/player/PlayerCovenantClient.h"
#include "client/stats/GlobalStats.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ByteBuffer.h"
#include "game/definitions/GameFormulas.h"
#include "game/skills/Saturate.h"

namespace {

// Stats of the section after the ten attributes, by group.
constexpr int kGroup6[] = {80, 81, 83, 85, 86, 87, 76, 70, 78};
// Stat numbers read right after the level field, in this order.
constexpr int kGroup8[] = {88, 89, 77, 93, 94, 95};
// Stat numbers read right after the class id, in this order.
constexpr int kGroup10[] = {96, 98, 99, 100, 101, 102, 110};

// Names the part that failed in field and returns false, so every parse error ends in one line.
bool fail(std::string& field, const char* name)
{
    field = name;
    return false;
}

// A quest image checked by the quest reader on a scratch quest; its bytes are kept.
bool takeQuest(ByteBuffer& in, std::vector<uint8_t>& bytes)
{
    // The start offset must be taken before reading; the scratch quest checks the image and
    // advances the buffer, and the exact bytes consumed are kept for applySection to replay.
    size_t begin = in.getReadPos();
    QuestClient scratch;
    if (!scratch.read(in, true, false, 0)) {
        return false;
    }
    bytes.assign(in.data() + begin, in.data() + in.getReadPos());
    return true;
}

// Empty when there is no variable system or no such variable.
std::string userVarText(const char* name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    const UserVar* var = vars ? vars->findVar(name) : nullptr;
    return var ? var->getString() : std::string();
}

} // namespace

// The reads follow the wire order; buffer failures are checked in batches, so a short buffer is
// reported at the next check under that batch's name. Only out and field are written, never the
// player.
bool PlayerClient::parseSection(ByteBuffer& in, size_t levelGates, PlayerSection& out, std::string& field)
{
    out.entityNumber = in.readInt();
    out.animation = in.readInt();
    out.animationPriority = in.readInt();
    out.animationParameter = in.readInt();
    // Stats 0 to 9 come first, then the three groups around level and class, and stats 10 to 69
    // after the two positions.
    for (int i = 0; i < 10; ++i) {
        out.stats.emplace_back(i, in.readInt());
    }
    for (int stat : kGroup6) {
        out.stats.emplace_back(stat, in.readInt());
    }
    out.level = in.readInt();
    for (int stat : kGroup8) {
        out.stats.emplace_back(stat, in.readInt());
    }
    out.classId = in.readInt();
    for (int stat : kGroup10) {
        out.stats.emplace_back(stat, in.readInt());
    }
    out.returnPosition = in.readZonePosition();
    out.secondPosition = in.readZonePosition();
    for (int stat = 10; stat < 70; ++stat) {
        out.stats.emplace_back(stat, in.readInt());
    }
    out.tickFlags = in.readUInt();
    if (in.failed()) {
        return fail(field, "player stats and positions");
    }
    out.inventory = std::make_unique<InventoryClient>();
    if (!out.inventory->read(in, true, false, 0, "player inventory image")) {
        return fail(field, "player inventory");
    }
    out.name = in.readString();
    if (in.failed() || !in.readIntVector(out.partyMembers)) {
        return fail(field, "player name and party");
    }
    for (int32_t& value : out.statistics) {
        value = in.readInt();
    }
    out.flags = in.readUInt();
    if (in.failed()) {
        return fail(field, "player statistics and flags");
    }
    for (auto& quest : out.quests) {
        if (!takeQuest(in, quest)) {
            return fail(field, "player quest");
        }
    }
    // The gate flags carry no count: one per record of the level gate list.
    if (in.remaining() / 4 < levelGates) {
        return fail(field, "player gate flags");
    }
    out.gateFlags.resize(levelGates);
    for (int32_t& flag : out.gateFlags) {
        // Any nonzero value is stored as 1.
        flag = in.readUInt() != 0 ? 1 : 0;
    }
    out.autoAttackEntity = in.readInt();
    if (in.failed() || !CharacterFiles::readFlags(in, out.exploredLevels) ||
        !CharacterFiles::readFlags(in, out.tutorialHints)) {
        return fail(field, "player explored levels and hints");
    }
    // 1: the inventory's loot groups are the player's own stash; 0: they
    // show something else, and the stash's image follows.
    bool stashShown = in.readUInt() != 0;
    if (in.failed()) {
        return fail(field, "player stash flag");
    }
    if (!stashShown) {
        out.ownStash = std::make_unique<InventoryClient>();
        if (!out.ownStash->read(in, true, false, 0, "player stash image")) {
            return fail(field, "player stash");
        }
    }
    return true;
}

// Moves the section's inventory and stash out, so a section is spent after one apply.
void PlayerClient::applySection(PlayerSection& section)
{
    Client* client = Client::instance();
    setPlayerEntityNumber(section.entityNumber);
    if (section.animation >= 0) {
        playAnimationIndex(section.animation, section.animationPriority, section.animationParameter, false,
                           true);
    }
    for (const auto& [stat, value] : section.stats) {
        stats.set(stat, value);
    }
    // Level-up help shows only when the level changes to above 1; a first update at level 1 shows
    // none.
    if (section.level != stats.get(kStatLevel)) {
        stats.set(kStatLevel, section.level);
        if (section.level > 1) {
            showHelpTopic("LevelUp");
        }
    }
    stats.set(kStatClass, section.classId);
    returnPosition = section.returnPosition;
    secondPosition = section.secondPosition;
    setTickFlags(section.tickFlags);
    inventory = std::move(section.inventory);
    inventory->setOwner(this);
    // ownStash stays null when the stash was shown in the inventory.
    ownStash = std::move(section.ownStash);
    setName(section.name);
    partyMembers = section.partyMembers;
    for (int i = 0; i < kStatisticCount; ++i) {
        statistics.set(i, section.statistics[static_cast<size_t>(i)]);
    }
    // Entry 2 is the integer quotient of entries 0 and 1, or entry 0 when entry 1 is 0 or below: 7
    // and 2 give 3.
    int entry0 = statistics.get(0);
    int entry1 = statistics.get(1);
    statistics.set(2, entry1 > 0 ? entry0 / entry1 : entry0);
    setFlags(section.flags);
    // parseSection already read these same bytes successfully, so the read result is not checked
    // here.
    for (size_t slot = 0; slot < quests.size(); ++slot) {
        ByteBuffer image(section.quests[slot]);
        quests[slot]->read(image, true, false, 0);
        quests[slot]->slot = static_cast<int>(slot);
    }
    // The list must exist before its records are filled; flags beyond the record count are
    // ignored.
    if (!levelGates.isBuilt()) {
        levelGates.build();
    }
    std::vector<GateRecord>& records = levelGates.getRecords();
    for (size_t i = 0; i < records.size() && i < section.gateFlags.size(); ++i) {
        records[i].activated = section.gateFlags[i];
    }
    if (!covenantGates.isBuilt()) {
        covenantGates.build();
    }
    // Covenant gates take their activation from the level gates just filled.
    covenantGates.copyActivationFrom(levelGates);
    autoAttackEntity = section.autoAttackEntity;
    exploredLevels = section.exploredLevels;
    // The finished-hints help shows only when the first hint turns from unset to set.
    bool hintBefore = !tutorialHints.empty() && tutorialHints[0];
    tutorialHints = section.tutorialHints;
    if (!hintBefore && !tutorialHints.empty() && tutorialHints[0]) {
        showHelpTopic("TutorialFinishedHints");
    }
    // The class: the interface hears of a change once, then the model follows.
    if (client && client->getKnownClass() != section.classId) {
        client->getUi().classChanged(section.classId);
        client->setKnownClass(section.classId);
        setModelFromDefinition(section.classId);
    }
    // The stats come from the server: a figure past the int range saturates.
    m_summary.damagePerSecond = saturate(static_cast<double>(damagePerSecond(stats.values())) * 100.0);
    // Max health is 0 without a mirror.
    m_summary.maxHealth = serverMirror ? serverMirror->getMaxHealth() : 0;
    m_summary.equipmentValue = sumGroupValue(1);
    m_summary.inventoryValue = sumInventoryValue();
    // This character's record of the global statistics follows every update.
    if (client && client->getPlayerCovenant()) {
        GlobalStats::Record& record = GlobalStats::findOrAddRecord(*this, *client->getPlayerCovenant());
        record.stats.copyFrom(stats);
        record.funStats.copyFrom(statistics);
        record.otherStats.set(GlobalStats::kOtherDps, m_summary.damagePerSecond);
        record.otherStats.set(GlobalStats::kOtherMaxHealth, m_summary.maxHealth);
        record.otherStats.set(GlobalStats::kOtherEquipmentWorth, m_summary.equipmentValue);
        record.otherStats.set(GlobalStats::kOtherInventoryWorth, m_summary.inventoryValue);
    }
    if (client) {
        client->getUi().playerUpdated();
    }
}

// On a failed parse the player stays unchanged and the failed part's name is dropped.
bool PlayerClient::readServerUpdate(ByteBuffer& in)
{
    if (!levelGates.isBuilt()) {
        levelGates.build();
    }
    PlayerSection section;
    std::string field;
    if (!parseSection(in, levelGates.getRecords().size(), section, field)) {
        return false;
    }
    applySection(section);
    return true;
}

// Stores the identity writeJoinSection compares with the server's, and builds both gate lists.
void PlayerClient::setWorldIdentity(uint32_t area, uint32_t world)
{
    areaValue = area;
    worldValue = world;
    if (!levelGates.isBuilt()) {
        levelGates.build();
    }
    if (!covenantGates.isBuilt()) {
        covenantGates.build();
    }
    m_identityKnown = true;
}

// Each list is copied into a scratch list of the same mode, rebuilt, then given its old activation
// back.
void PlayerClient::rebuildGateLists()
{
    for (GateList* list : {&levelGates, &covenantGates}) {
        GateList before(list->getMode());
        before.getRecords() = list->getRecords();
        list->build();
        list->copyActivationFrom(before);
    }
}

// A leading 1 or 0 tells whether the character was loaded from a file; a new character sends only
// its name and chosen class index.
void PlayerClient::writeJoinSection(ByteBuffer& out, uint32_t serverAreaValue, uint32_t serverWorldValue)
{
    out.writeInt(static_cast<uint32_t>(loadedFromFile ? 1 : 0));
    if (!loadedFromFile) {
        out.writeString(userVarText("PlayerName"));
        out.writeInt(Client::chosenClassIndex());
        return;
    }
    for (GateList* list : {&levelGates, &covenantGates, &savedLevelGates, &savedCovenantGates}) {
        if (!list->isBuilt()) {
            list->build();
        }
    }
    // The same world needs both area and world to match the server's; otherwise level gates,
    // message log and quests are reset, and positions, explored levels, level gates and recruits
    // are left out. The same flag is written twice, before the positions and before the gates.
    bool same = areaValue == serverAreaValue && worldValue == serverWorldValue;
    // Covenant gates are restored from the saved list whatever the world.
    covenantGates.copyActivationFrom(savedCovenantGates);
    if (same) {
        levelGates.copyActivationFrom(savedLevelGates);
    } else {
        levelGates.clear();
        levelGates.build();
        if (Client* client = Client::instance()) {
            client->clearMessageLog();
        }
        // Its quests are the old world's, numbered as that world's server
        // numbers them: the log holds none of them in this world.
        for (const auto& quest : quests) {
            quest->reset();
        }
    }
    out.writeString(getGeneratedName());
    out.writeInt(getMaxHealth());
    out.writeInt(getHealth());
    out.writeInt(stats.get(kStatClass));
    stats.write(out);
    statistics.write(out);
    savedInventory()->write(out, false);
    for (const auto& quest : quests) {
        quest->write(out, false);
    }
    out.writeBoolVector(tutorialHints);
    out.writeInt(static_cast<uint32_t>(same ? 1 : 0));
    if (same) {
        out.writeZonePosition(returnPosition);
        out.writeZonePosition(secondPosition);
        out.writeBoolVector(exploredLevels);
    }
    out.writeInt(areaValue);
    out.writeInt(worldValue);
    out.writeInt(static_cast<uint32_t>(same ? 1 : 0));
    if (same) {
        levelGates.write(out);
        covenantGates.write(out);
        out.writeIntVector(partyRecruits);
    } else {
        covenantGates.write(out);
    }
    // A count, then one name and level pair per lasting effect.
    out.writeInt(static_cast<uint32_t>(lastingEffects.size()));
    for (const auto& [name, level] : lastingEffects) {
        out.writeString(name);
        out.writeInt(level);
    }
}
