/*
 * Rebuilds a saved world from a byte buffer and loads a character's world file from user storage.
 * loadWorld reads its fields in a fixed order, and the file's version decides which fields are
 * present. Before each field it calls mark, so a failure reports that field's name and starting
 * byte. It then restores, in order, the world layout, clock, computer covenants, parked player
 * relations, tutor, town NPCs, quests, factions, weather and later additions. loadCharacter builds
 * the file name from PlayerName, reads the bytes and runs loadWorld while holding debug lines. On
 * failure it writes a log line and a message for the player, then clears the game and resets the
 * world.
 */
#include "engine/console/UserVarSystem.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/files/CharacterFileName.h"
#include "engine/files/FileSystem.h"
#include "game/covenants/ActorCovenant.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/GateList.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/quests/Quest.h"
#include "game/world/FactionSystem.h"
#include "game/world/Game.h"
#include "game/world/Weather.h"
#include "game/world/World.h"
#include "game/world/WorldGateSource.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Caps both the computer covenant count and the relation-state count a file may give; a larger
// count refuses the file.
constexpr uint32_t kMaxRelationEntries = 32;
// A covenant record holds at least its house, flags, definition and stone.
constexpr size_t kMinCovenantBytes = 28;
// An actor's own part of a town NPC record: name seed, health share, flag.
constexpr size_t kActorRecordBytes = 12;

// Reads one i32 field; false when the buffer ends first.
bool readInt(ByteBuffer& in, int32_t& out)
{
    out = in.readInt();
    return in.ok();
}

} // namespace

// Returns true only when every field read. On false, what names the field and offset gives the
// byte it started at. Nothing already changed is undone here; loadCharacter clears the game and
// resets the world after a failure.
bool Game::loadWorld(ByteBuffer& in, std::string& what, size_t& offset)
{
    size_t at = 0;
    // fail copies the field name and the position last stored by mark, so each failure site is a
    // single return.
    auto fail = [&](const char* field) {
        what = field;
        offset = at;
        return false;
    };
    // Must run before each field so the reported offset is that field's start, not the point where
    // reading stopped.
    auto mark = [&] { at = in.getReadPos(); };

    mark();
    int32_t version = 0;
    if (!readInt(in, version)) {
        return fail("version");
    }
    // Versions 0, negative or newer than kWorldSaveVersion are refused before the world is reset,
    // so that world is left as it was.
    if (version < 1 || version > kWorldSaveVersion) {
        return fail("version");
    }
    World* world = World::instance();
    if (!world) {
        return fail("world");
    }
    world->reset();

    mark();
    int32_t sizeId = 0;
    int32_t difficulty = 0;
    if (!readInt(in, sizeId)) {
        return fail("world size");
    }
    // Version 1 files keep no difficulty, so it stays 0.
    if (version >= 2) {
        mark();
        if (!readInt(in, difficulty)) {
            return fail("world difficulty");
        }
    }
    mark();
    const uint32_t seed = in.readUInt();
    if (in.failed()) {
        return fail("layout seed");
    }
    // These setters must precede world->load, which builds the layout from them.
    world->setRequestedWorldSize(sizeId);
    world->setStartLevelIndex(difficulty);
    if (GameData* data = GameData::instance()) {
        data->setWorldDifficulty(difficulty);
    }
    world->setWorldSeed(seed);
    world->load();
    // A value from random stream 0 is compared with the secret seed the load produced; only a
    // mismatch stores it and rebuilds the secret levels.
    const uint32_t secretSeed = Random::next(0);
    if (secretSeed != world->getSecretSeed()) {
        world->setSecretSeed(secretSeed);
        world->createSecretLevels();
    }
    GateList::setWorldSource(&WorldGateSource::instance());
    // Runs after load, when the level count is known.
    resizeForWorld(world->getLevelCount());

    mark();
    const GameTime clock = in.readGameTime();
    if (in.failed() || !std::isfinite(clock.seconds)) {
        return fail("clock");
    }
    mark();
    const double timeOfDay = in.readDouble();
    // The hour range is inclusive, so 24.0 is accepted while 24.5 or NaN is refused.
    if (in.failed() || !std::isfinite(timeOfDay) || timeOfDay < 0.0 || timeOfDay > 24.0) {
        return fail("time of day");
    }
    m_clock = clock;
    m_timeOfDay = timeOfDay;
    mark();
    const uint32_t computerCount = in.readCount(kMinCovenantBytes);
    if (in.failed() || computerCount > kMaxRelationEntries) {
        return fail("computer covenant count");
    }
    m_covenants.clear();
    for (uint32_t i = 0; i < computerCount; ++i) {
        mark();
        auto covenant = std::make_unique<ActorCovenant>();
        // The raw pointer is taken before the move, because covenant is empty once it is handed to
        // addCovenant.
        ActorCovenant* added = covenant.get();
        // Short-circuit: read runs only after the covenant was added, so a failed read leaves it
        // owned by m_covenants.
        if (addCovenant(std::move(covenant)) < 0 || !added->read(in, version)) {
            return fail("computer covenant");
        }
        added->updateStats();
    }
    // Equals the number of covenants read here, and later bounds the saved raid target.
    m_aiCovenantCount = static_cast<int>(computerCount);

    ParkedRelations parked;
    mark();
    for (int32_t& value : parked.values) {
        if (!readInt(in, value)) {
            return fail("player covenant values");
        }
    }
    mark();
    // Each relation state must lie in [0, kCovenantTreatyCount).
    const uint32_t n = in.readCount(4);
    if (in.failed() || n > kMaxRelationEntries) {
        return fail("relation states");
    }
    parked.states.resize(n);
    for (int32_t& state : parked.states) {
        if (!readInt(in, state) || state < 0 || state >= kCovenantTreatyCount) {
            return fail("relation states");
        }
    }
    mark();
    const uint32_t routes = in.readCount(4);
    // Routes pair with states one to one: 3 states with 2 routes refuse the file.
    if (in.failed() || routes != n) {
        return fail("trade routes");
    }
    parked.routes.resize(n);
    for (int32_t& route : parked.routes) {
        if (!readInt(in, route) || route < 0 || route >= kTradeRouteCount) {
            return fail("trade routes");
        }
    }
    mark();
    if (!readInt(in, parked.linked)) {
        return fail("player covenant index value");
    }
    // The player's relations are kept aside as pending rather than applied during the load.
    parked.pending = true;
    m_parked = parked;

    if (version >= 18) {
        mark();
        m_leftTown = in.readBool();
        if (in.failed()) {
            return fail("left town");
        }
    }
    mark();
    m_worldEnded = in.readBool();
    if (in.failed()) {
        return fail("world ended");
    }
    if (version >= 12) {
        mark();
        m_alliedVictoryOffered = in.readBool();
        if (in.failed()) {
            return fail("allied victory");
        }
    }
    mark();
    const bool hasTutor = in.readBool();
    if (in.failed()) {
        return fail("extra actor");
    }
    if (hasTutor) {
        auto tutor = std::make_unique<Actor>();
        if (!tutor->readCreationInfo(in)) {
            return fail("extra actor");
        }
        // The tutor's stand sits one past the town NPC types; if the rules list no such stand, the
        // search starts from zone 0 at the origin.
        ZonePosition stand(0, 0.0f, 0.0f);
        const int standIndex = static_cast<int>(m_settings.npcTypes.size());
        if (standIndex < static_cast<int>(worldRules().npcPositions.size())) {
            stand = worldRules().npcPositions[static_cast<size_t>(standIndex)];
        }
        ZonePosition spot = stand;
        findFreeSpotNear(stand, 4, spot, tutor.get(), true);
        tutor->setPosition(spot);
        // Ownership passes to m_tutor only if the entity was added; otherwise the unique_ptr
        // destroys the tutor at the end of this block.
        if (addEntity(tutor.get()) >= 0) {
            m_tutor = tutor.release();
        }
    }
    createGates();

    // Where each town NPC's record starts: its health is applied again once
    // the quests have given the sick their affliction.
    std::vector<std::pair<Actor*, size_t>> npcRecords;
    if (version >= 4) {
        mark();
        const uint32_t m = in.readCount(4);
        if (in.failed()) {
            return fail("town NPC count");
        }
        m_townNpcs.clear();
        // Slots follow the rules' NPC types, not the file's count m, so extra saved records fall
        // to the dropped-actor path below.
        m_townNpcs.resize(m_settings.npcTypes.size());
        for (uint32_t i = 0; i < m; ++i) {
            mark();
            const bool present = in.readBool();
            if (in.failed()) {
                return fail("town NPC");
            }
            if (!present) {
                continue;
            }
            // Older files keep no level: their townsfolk start at 1 and rise
            // when the player joins.
            int32_t level = 1;
            if (version >= 40) {
                mark();
                // A saved level must lie between 1 and GameRules::kMaxLevelLimit.
                if (!readInt(in, level) || level < 1 || level > GameRules::kMaxLevelLimit) {
                    return fail("town NPC level");
                }
            }
            const int slot = static_cast<int>(i);
            Actor* npc = nullptr;
            if (slot < static_cast<int>(m_townNpcs.size())) {
                createTownNpc(slot);
                npc = getTownNpcAt(slot);
            }
            if (npc) {
                // The saved share of health is of the levelled maximum.
                raiseTownNpc(npc, level);
                // Taken before the read, so the NPC's own leading part can be read again once the
                // quests are in.
                const size_t recordStart = in.getReadPos();
                if (!npc->read(in, version)) {
                    return fail("town NPC");
                }
                npcRecords.emplace_back(npc, recordStart);
                continue;
            }
            // A slot the rules no longer have (or a type gone from the data).
            Actor dropped;
            // The record is still read in full so the buffer stays in step with the following
            // fields; a bad record still refuses the file.
            if (!dropped.read(in, version)) {
                return fail("town NPC");
            }
            debugPrint(2, "World save: town NPC slot %d has no place now and is dropped\n", slot);
        }
    } else {
        // Files before version 4 hold no town NPCs, so the town is filled fresh and npcRecords
        // stays empty.
        createTownNpcs();
    }

    if (version >= 3) {
        mark();
        const uint32_t q = in.readCount(4);
        if (in.failed()) {
            return fail("quest count");
        }
        clearQuests();
        for (uint32_t i = 0; i < q; ++i) {
            mark();
            const bool filled = in.readBool();
            if (in.failed()) {
                return fail("quest");
            }
            if (!filled) {
                continue;
            }
            auto quest = std::make_unique<Quest>();
            if (!quest->read(in, version)) {
                return fail("quest");
            }
            // A quest read with level -1 leaves its slot empty, while the slot still counts toward
            // the table size.
            if (quest->level == -1) {
                debugPrint(2, "World save: quest slot %u left empty\n", i);
                continue;
            }
            restoreQuest(static_cast<int>(i), std::move(quest));
        }
        // Empty entries at the end keep the table's size, so the world saves as it was read.
        resizeQuestTable(static_cast<int>(q));
        // A saved health is a share of the maximum the NPC had, affliction
        // included: the afflictions first, then the shares again.
        for (int i = 0; i < getQuestTableSize(); ++i) {
            if (Quest* quest = getQuest(i); quest && quest->carriersPending) {
                // Only quests with carriers still pending are rebound, and this must happen before
                // the shares below are applied again.
                quest->rebindCarriers();
            }
        }
        for (const auto& [npc, start] : npcRecords) {
            // The view holds at most kActorRecordBytes from the record's start: a record starting
            // at byte 500 of a 505-byte buffer gives a 5-byte view. The qualified Actor::read call
            // reads only the actor's own leading fields.
            ByteBuffer record(in.data() + start, std::min(kActorRecordBytes, in.size() - start));
            npc->Actor::read(record, version);
        }
    }
    if (version >= 5) {
        mark();
        FactionSystem* factions = FactionSystem::instance();
        // Without a FactionSystem the file must hold an empty faction count.
        const bool read = factions ? factions->read(in) : (in.readCount(1) == 0 && in.ok());
        if (!read) {
            return fail("factions");
        }
    }
    if (version >= 10) {
        mark();
        if (!m_weather->read(in)) {
            return fail("weather");
        }
    }
    if (version >= 21) {
        mark();
        const uint32_t count = in.readCount(4);
        if (in.failed()) {
            return fail("level flags");
        }
        std::vector<bool> flags(count);
        for (uint32_t i = 0; i < count; ++i) {
            flags[i] = in.readBool();
        }
        if (in.failed()) {
            return fail("level flags");
        }
        // The flags replace m_levelFlags1 only after all of them read; one check of the buffer
        // covers the whole loop.
        m_levelFlags1 = flags;
    }
    if (version >= 32) {
        mark();
        if (!readDynamicChats(in)) {
            return fail("chat lines");
        }
    }
    // A file without the upkeep round's time left starts it anew: a load
    // pays no round of its own.
    float upkeepLeft = worldRules().upkeepInterval;
    if (version >= 41) {
        mark();
        upkeepLeft = in.readFloat();
        if (in.failed() || !std::isfinite(upkeepLeft)) {
            return fail("upkeep time");
        }
    }
    // An older file brings back no raid of the player's.
    if (version >= 42) {
        mark();
        int32_t raidTarget = -1;
        // -1 means no raid; any other value must index a computer covenant read above, so with 3
        // covenants, 0 to 2 are accepted.
        if (!readInt(in, raidTarget) || raidTarget < -1 ||
            raidTarget >= static_cast<int32_t>(computerCount)) {
            return fail("player raid target");
        }
        mark();
        const bool declared = in.readBool();
        if (in.failed()) {
            return fail("player raid declared");
        }
        m_parked.raidTarget = raidTarget;
        // A declaration is kept only when there is a raid target.
        m_parked.raidDeclared = raidTarget != -1 && declared;
    }
    // An older file keeps no introductions: its people introduce
    // themselves once more.
    if (version >= 43) {
        mark();
        // The tutor's flag is read even when the file has no tutor, so the count that follows is
        // read at its place.
        const bool tutorIntroduced = in.readBool();
        if (in.failed()) {
            return fail("introductions");
        }
        if (Actor* tutor = m_tutor.get()) {
            tutor->introGiven = tutorIntroduced;
        }
        const uint32_t m = in.readCount(4);
        if (in.failed()) {
            return fail("introductions");
        }
        for (uint32_t i = 0; i < m; ++i) {
            mark();
            const bool introduced = in.readBool();
            if (in.failed()) {
                return fail("introductions");
            }
            // Flags past the town slots, or for empty slots, are read and discarded.
            if (Actor* npc = i < m_townNpcs.size() ? m_townNpcs[i].get() : nullptr) {
                npc->introGiven = introduced;
            }
        }
    }
    GameCountdown& upkeep = m_countdowns[kUpkeepCountdown];
    // A negative time left stops the countdown, and its remaining time is shown as 0: -1 gives an
    // inactive countdown with 0 left.
    upkeep.active = upkeepLeft >= 0.0f;
    upkeep.left = std::max(0.0f, upkeepLeft);
    upkeep.reset = worldRules().upkeepInterval;
    // The town is built only for a file that read whole.
    world->addTownView();
    return true;
}

// A missing file returns false with error empty and told untouched. told is filled only for a bad
// name, a failed read or a damaged file.
bool Game::loadCharacter(std::string& error, std::string* told)
{
    error.clear();
    std::string fileName;
    if (!CharacterFileName::make(getUserVarString("PlayerName"), ".wld", fileName)) {
        error = "PlayerName \"" + getUserVarString("PlayerName") + "\" is not a valid character name";
        if (told) {
            *told = error;
        }
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    const FileSystem::UserRead read = FileSystem::readUser(fileName, bytes, reason);
    // A missing file is not an error: the caller gets false and an empty error string.
    if (read == FileSystem::UserRead::Missing) {
        return false;
    }
    if (read == FileSystem::UserRead::Failed) {
        error = CharacterFileName::onDisk(fileName) + ": cannot be read: " + reason;
        debugPrint(3, "%s\n", error.c_str());
        if (told) {
            *told =
                "its world file " + CharacterFileName::onDisk(fileName) + " cannot be read (" + reason + ")";
        }
        return false;
    }
    ByteBuffer in(std::move(bytes));
    // Clears the game before reading, so loadWorld starts from empty game state.
    clear();
    std::string what;
    size_t offset = 0;
    std::vector<std::string> reasons;
    bool loaded = false;
    {
        // A refused file gets one line: the readers' own reasons join it.
        DebugLineHold hold;
        loaded = loadWorld(in, what, offset);
        if (!loaded) {
            reasons = hold.take();
        }
    }
    if (!loaded) {
        // The log keeps the readers' own words; the player is told the file and where.
        const std::string onDisk = CharacterFileName::onDisk(fileName);
        if (told) {
            *told = "its world file " + onDisk + " is damaged (" + what + " at byte " +
                    std::to_string(offset) + ")";
        }
        error = onDisk + ": offset " + std::to_string(offset) + ": " + what + " cannot be read";
        for (std::string& reason : reasons) {
            // Trailing newlines and spaces are trimmed so that each reason fits in parentheses on
            // the single log line.
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) {
                reason.pop_back();
            }
            error += " (" + reason + ")";
        }
        debugPrint(3, "%s\n", error.c_str());
        // Clearing the game and resetting the world discards whatever the failed load had already
        // restored.
        clear();
        if (World* world = World::instance()) {
            world->reset();
        }
        return false;
    }
    return true;
}
