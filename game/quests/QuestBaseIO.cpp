// The quest record's byte format: only what cannot be rolled again (level,
// seed, type, start time, counters); the rest comes back from the seed.
#include "engine/core/ByteBuffer.h"
#include "engine/data/DatabaseEntry.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/MonsterType.h"
#include "game/quests/QuestBase.h"

#include <cmath>

namespace {

// Monster type references are read by name from data version 38 on.
constexpr int kFirstVersionByName = 38;

// By name, the entry's name is written, or an empty string when there is no type or no entry. By
// index, the type's index is written, or -1 for no type. readMonsterRef reads both forms back.
void writeMonsterRef(ByteBuffer& buffer, const MonsterType* type, bool byName)
{
    if (byName)
        buffer.writeString(type && type->getEntry() ? type->getEntry()->getName() : std::string());
    else
        buffer.writeInt(static_cast<int32_t>(type ? type->getIndex() : -1));
}

MonsterType* readMonsterRef(ByteBuffer& buffer, bool byName)
{
    const GameData* data = GameData::instance();
    if (byName) {
        std::string name = buffer.readString();
        // An empty name or missing GameData reads back as no type, without a lookup.
        return data && !name.empty() ? data->findMonsterType(name) : nullptr;
    }
    int index = buffer.readInt();
    return data ? data->getMonsterType(index) : nullptr;
}

// Holds one target as read, until the whole record has passed its checks.
struct ReadTarget {
    MonsterType* type = nullptr;
    int count = 0;
};

} // namespace

// The field order must match read, skip and writeEmpty exactly. The first monster type is written
// after a flag, and a type without an entry is written as absent.
void QuestBase::write(ByteBuffer& buffer, bool byName) const
{
    buffer.writeInt(static_cast<int32_t>(level));
    buffer.writeInt(seed);
    buffer.writeInt(static_cast<int32_t>(progress));
    buffer.writeInt(static_cast<int32_t>(type));
    buffer.writeGameTime(startTime);
    buffer.writeInt(static_cast<int32_t>(id));
    buffer.writeInt(static_cast<int32_t>(failed ? 1 : 0));
    bool hasType = monsterType && monsterType->getEntry();
    buffer.writeInt(static_cast<int32_t>(hasType ? 1 : 0));
    if (hasType)
        writeMonsterRef(buffer, monsterType, byName);
    // The target count is followed by a reference and a count for each target.
    buffer.writeInt(static_cast<uint32_t>(targets.size()));
    for (const QuestTarget& t : targets) {
        writeMonsterRef(buffer, t.monsterType, byName);
        buffer.writeInt(static_cast<int32_t>(t.count));
    }
}

bool QuestBase::read(ByteBuffer& buffer, bool rebuild, bool byName, int version)
{
    if (buffer.failed())
        return false;
    // Records older than version 38 always hold indices, even when byName is set.
    const bool names = byName && version >= kFirstVersionByName;

    // The whole record first; nothing is applied unless it is complete and valid.
    int readLevel = buffer.readInt();
    uint32_t readSeed = buffer.readUInt();
    int readProgress = buffer.readInt();
    int readType = buffer.readInt();
    GameTime readStart = buffer.readGameTime();
    int readId = buffer.readInt();
    bool readFailed = buffer.readInt() != 0;
    bool hasType = buffer.readInt() != 0;
    MonsterType* readType0 = nullptr;
    if (hasType)
        readType0 = readMonsterRef(buffer, names);
    // A target takes at least a reference (4 bytes, or 1 for an empty name) and a count.
    uint32_t n = buffer.readCount(names ? 5 : 8);
    std::vector<ReadTarget> readTargets;
    // Targets are read only while the buffer is still good, so a bad count never sizes the vector.
    if (buffer.ok()) {
        readTargets.resize(n);
        for (ReadTarget& t : readTargets) {
            t.type = readMonsterRef(buffer, names);
            t.count = buffer.readInt();
        }
    }
    if (buffer.failed())
        return false;
    // These checks need a type in range, a level of -1 or from 0 to the limit, and a finite start
    // time. Any failure leaves the quest untouched.
    if (readType < 0 || readType >= kQuestTypeCount)
        return false;
    if (readLevel != -1 && (readLevel < 0 || readLevel > GameRules::kMaxLevelLimit))
        return false;
    if (!std::isfinite(readStart.seconds))
        return false;

    id = readId;
    // setup's result tells whether the quest must be rolled again from the seed below.
    bool changed = setup(readLevel, readStart, readSeed, readType, 0);
    progress = readProgress;
    failed = readFailed;
    if (hasType)
        monsterType = readType0;
    // The vector is reset only when the count differs. Every target is then overwritten, and its
    // rank is set only for unique or legend monsters.
    if (targets.size() != readTargets.size())
        targets.assign(readTargets.size(), QuestTarget());
    for (size_t i = 0; i < readTargets.size(); ++i) {
        QuestTarget& t = targets[i];
        t.monsterType = readTargets[i].type;
        t.count = readTargets[i].count;
        if (t.monsterType && t.monsterType->unique)
            t.rank = toIndex(MonsterRarity::Unique);
        else if (t.monsterType && t.monsterType->legend)
            t.rank = toIndex(MonsterRarity::Legend);
    }
    // The choices, setup and parameters are rolled again in this order from the restored seed.
    if (changed && rebuild) {
        rollChoices(false);
        setUp(1, nullptr);
        randomizeParameters();
    } else if (rebuild && level != -1 && definition && definition->maxTime != 0.0f &&
               definition->useDifficultyTimeMult && deadlineTimeMult != difficultyTimeMult()) {
        // Rolled before the game's difficulty was known (a character file
        // is read before the join): the same draws give the deadline the
        // game itself has.
        randomizeParameters();
    }
    return true;
}

// Writes the same layout as write for an empty slot. Level -1 reads back as empty, and the last
// zero is the target count.
void QuestBase::writeEmpty(ByteBuffer& buffer)
{
    buffer.writeInt(static_cast<int32_t>(-1)); // level
    buffer.writeInt(static_cast<uint32_t>(0)); // seed
    buffer.writeInt(static_cast<int32_t>(0));  // progress
    buffer.writeInt(static_cast<int32_t>(0));  // type
    buffer.writeGameTime(GameTime());
    buffer.writeInt(static_cast<int32_t>(0));  // id
    buffer.writeInt(static_cast<int32_t>(0));  // failed
    buffer.writeInt(static_cast<int32_t>(0));  // no monster type
    buffer.writeInt(static_cast<uint32_t>(0)); // no targets
}

// Reads the same fields as read and runs the same checks, but keeps nothing and leaves the quest
// unchanged.
bool QuestBase::skip(ByteBuffer& buffer, bool byName, int version)
{
    if (buffer.failed())
        return false;
    const bool names = byName && version >= kFirstVersionByName;
    int readLevel = buffer.readInt();
    buffer.readUInt();
    buffer.readInt();
    int readType = buffer.readInt();
    GameTime readStart = buffer.readGameTime();
    buffer.readInt();
    buffer.readInt();
    if (buffer.readInt() != 0)
        readMonsterRef(buffer, names);
    uint32_t n = buffer.readCount(names ? 5 : 8);
    // The loop stops as soon as the buffer fails, so a bad count cannot spin through reads.
    for (uint32_t i = 0; i < n && buffer.ok(); ++i) {
        readMonsterRef(buffer, names);
        buffer.readInt();
    }
    if (buffer.failed())
        return false;
    if (readType < 0 || readType >= kQuestTypeCount)
        return false;
    if (readLevel != -1 && (readLevel < 0 || readLevel > GameRules::kMaxLevelLimit))
        return false;
    return std::isfinite(readStart.seconds);
}
