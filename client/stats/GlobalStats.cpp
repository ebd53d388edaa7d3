/*
 * Keeps one list of statistic records per character name and covenant, held in process-wide state
 * that every function here shares. load clears that list, fills it through parse and decides what
 * the player is told and whether the file is copied aside. save serialises the list through write
 * at the current version. findOrAddRecord finds or creates records, and setOtherStat uses it for
 * values that are never written to disk. findRecordHolder scans the whole list for the best value
 * of one statistic, with special orderings for level, time played and the monster pairs.
 */
#include "client/stats/GlobalStats.h"

#include "client/Client.h"
#include "client/player/CharacterFiles.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/CharacterFileName.h"
#include "engine/files/FileSystem.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameFormulas.h"

namespace {

// Statistic types that findRecordHolder and isBetter accept; any other type selects the other
// stats.
constexpr int kGlobalNormal = 5;
constexpr int kGlobalFun = 6;
// Indices into the stats list: the level ordering reads kXp only to break level ties, and kClass
// picks the class name shown with a record holder.
constexpr int kLevel = 84;
constexpr int kXp = 85;
constexpr int kClass = 92;
// Indices into the fun stats list: time played is ordered by days first, and by milliseconds only
// when the days are equal.
constexpr int kTimePlayedMs = 4;
constexpr int kTimePlayedDays = 5;

// Values read per record by the stored version.
void listLengths(int version, int& stats, int& funStats)
{
    // Files from older versions hold shorter lists. For example, version 12 reads 111 stats and 17
    // fun stats, version 30 reads 112 and 24, and version 39 reads 112 and 25.
    stats = version < 13 ? 111 : 112;
    funStats = version < 23 ? 17 : version < 29 ? 19 : version < 34 ? 24 : 25;
}

std::string covenantText(const PlayerCovenantClient& covenant)
{
    // The covenant key of a record: the covenant's own name, or its definition name when that name
    // is empty.
    return covenant.name.empty() ? covenant.getDefinitionName() : covenant.name;
}

const std::vector<int32_t>& selected(const GlobalStats::Record& r, int statType)
{
    // Type 5 picks the stats, type 6 the fun stats, and every other type the other stats.
    return statType == kGlobalNormal ? r.stats.values()
           : statType == kGlobalFun  ? r.funStats.values()
                                     : r.otherStats.values();
}

int at(const std::vector<int32_t>& values, int index)
{
    // Negative or out-of-range indices read as 0, so a record with a shorter list compares as
    // holding 0.
    return index >= 0 && static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)] : 0;
}

// Whether the candidate beats the holder; ties keep the holder.
bool isBetter(const GlobalStats::Record& candidate, const GlobalStats::Record& holder, int statType,
              int index)
{
    const std::vector<int32_t>& c = selected(candidate, statType);
    const std::vector<int32_t>& h = selected(holder, statType);
    // Level ties fall to experience: level 20 with 700 beats level 20 with 500, while level 21
    // with 0 beats both.
    if (statType == kGlobalNormal && index == kLevel) {
        return at(c, kLevel) != at(h, kLevel) ? at(c, kLevel) > at(h, kLevel) : at(c, kXp) > at(h, kXp);
    }
    if (statType == kGlobalFun) {
        if (index == kTimePlayedMs) {
            return at(c, kTimePlayedDays) != at(h, kTimePlayedDays)
                       ? at(c, kTimePlayedDays) > at(h, kTimePlayedDays)
                       : at(c, kTimePlayedMs) > at(h, kTimePlayedMs);
        }
        // Monster pairs: the entry id, then the packed level, rarity and player level.
        const int pair = index >= 8 && index <= 15 ? index & ~1 : -1;
        // Indices 8 to 15 fold onto the even index of their pair, so 9 is judged like 8; any other
        // index gets -1 and falls through to the plain comparison. Pair 8 ranks by the larger
        // experience figure.
        if (pair == 8) {
            return monsterExperienceFromRecord(c, 8, false) > monsterExperienceFromRecord(h, 8, false);
        }
        // Pairs 10 and 12 need a positive figure to win, so a candidate at 0 never displaces
        // anyone; pair 10 asks for the figure at player level.
        if (pair == 10 || pair == 12) {
            const bool atPlayerLevel = pair == 10;
            const int mine = monsterExperienceFromRecord(c, pair, atPlayerLevel);
            return mine > 0 && mine > monsterExperienceFromRecord(h, pair, atPlayerLevel);
        }
        // Pair 14 ranks the smallest positive figure first, and a holder at 0 loses to any
        // positive figure: a candidate at 40 beats holders at 0 and at 90.
        if (pair == 14) {
            const int mine = monsterExperienceFromRecord(c, 14, false);
            const int theirs = monsterExperienceFromRecord(h, 14, false);
            return mine > 0 && (theirs == 0 || mine < theirs);
        }
    }
    // Every other statistic: only a strictly larger value wins, so equal values leave the earlier
    // holder in place.
    return at(c, index) > at(h, index);
}

} // namespace

bool GlobalStats::parse(ByteBuffer& in, std::vector<Record>& out, std::string& field, size_t& offset)
{
    // offset stays 0 when the header fails, so a damaged header reports byte 0.
    offset = 0;
    const int version = in.readInt();
    const int count = in.readInt();
    if (in.failed()) {
        field = "header";
        return false;
    }
    // A newer version is refused outright; older ones are read with the shorter lists from
    // listLengths.
    if (version > kVersion) {
        field = "version";
        return false;
    }
    if (count < 0) {
        // The count follows the 4-byte version, so the reported byte points at the count.
        offset = 4;
        field = "record count";
        return false;
    }
    int statCount = 0;
    int funCount = 0;
    listLengths(version, statCount, funCount);
    for (int i = 0; i < count; ++i) {
        // Each record's start is taken before it is read, so a failure reports where the broken
        // record begins, while out keeps every record completed before it. out is appended to, not
        // cleared.
        offset = in.getReadPos();
        Record record;
        record.name = in.readString();
        record.covenant = in.readString();
        record.stats.read(in, statCount);
        record.funStats.read(in, funCount);
        if (in.failed()) {
            // A count beyond the bytes ends here too: nothing is sized by it.
            field = "record " + std::to_string(i);
            return false;
        }
        out.push_back(std::move(record));
    }
    return true;
}

void GlobalStats::load()
{
    // Both are reset first, so a missing file yields no records and no problem text.
    s_records.clear();
    s_loadProblem.clear();
    std::vector<uint8_t> bytes;
    std::string reason;
    const FileSystem::UserRead read = FileSystem::readUser(kFile, bytes, reason);
    const std::string shown = CharacterFileName::onDisk(kFile);
    // A missing file is not a problem: both marks are cleared and the records stay empty.
    if (read == FileSystem::UserRead::Missing) {
        CharacterFiles::keepDamaged(kFile, false);
        CharacterFiles::leaveUnread(kFile, false);
        return;
    }
    if (read == FileSystem::UserRead::Failed) {
        // Taken as empty, the next save wrote every character's records
        // over it; its bytes are probably sound. It stays as it is.
        debugPrint(3, "%s: cannot be read: %s\n", shown.c_str(), reason.c_str());
        CharacterFiles::leaveUnread(kFile);
        s_loadProblem = formatString("The statistics file %s cannot be read (%s): the statistics start empty "
                                     "and are not saved; it is read again at the next start.",
                                     shown.c_str(), reason.c_str());
        return;
    }
    CharacterFiles::leaveUnread(kFile, false);
    ByteBuffer in(std::move(bytes));
    std::string field;
    size_t offset = 0;
    if (!parse(in, s_records, field, offset)) {
        // What could not be read is kept aside before the next save replaces
        // it; without that copy no save replaces it.
        CharacterFiles::logRefusal(kFile, field, offset);
        std::string keptAs;
        // Records read whole stay loaded alongside the copy. The message pluralises: 1 record
        // reads "record", 3 read "records".
        if (CharacterFiles::copyAside(kFile, ByteBuffer(in.data(), in.size()), &keptAs)) {
            s_loadProblem = formatString("The statistics file %s was damaged (%s at byte %zu): it is kept as "
                                         "%s, and the statistics start with the %zu record%s read whole.",
                                         shown.c_str(), field.c_str(), offset, keptAs.c_str(),
                                         s_records.size(), s_records.size() == 1 ? "" : "s");
        } else {
            s_loadProblem = formatString("The statistics file %s is damaged (%s at byte %zu): it is not "
                                         "saved over; log.txt says more.",
                                         shown.c_str(), field.c_str(), offset);
        }
    } else {
        // A whole read clears any earlier damage mark.
        CharacterFiles::keepDamaged(kFile, false);
    }
}

void GlobalStats::write(ByteBuffer& out)
{
    // Always writes the current version and the full list lengths, whatever version was read; the
    // other stats are not written.
    out.writeInt(static_cast<int32_t>(kVersion));
    out.writeInt(static_cast<int32_t>(s_records.size()));
    for (const Record& record : s_records) {
        out.writeString(record.name);
        out.writeString(record.covenant);
        record.stats.write(out);
        record.funStats.write(out);
    }
}

bool GlobalStats::save()
{
    ByteBuffer out;
    write(out);
    return CharacterFiles::write(kFile, out);
}

void GlobalStats::clear()
{
    // Clears only the records; the load problem text stays until the next load.
    s_records.clear();
}

GlobalStats::Record& GlobalStats::findOrAddRecord(const PlayerClient& player,
                                                  const PlayerCovenantClient& covenant)
{
    const std::string& name = player.getGeneratedName();
    const std::string covenantName = covenantText(covenant);
    // Records are keyed by the generated name and the covenant text together: the same name under
    // another covenant gets its own record.
    for (Record& record : s_records) {
        if (record.name == name && record.covenant == covenantName) {
            return record;
        }
    }
    Record record;
    record.name = name;
    record.covenant = covenantName;
    // A new record starts from the player's current stats and statistics; an existing one is
    // returned as stored, not refreshed here. The returned reference points into the vector, so a
    // later append can invalidate it.
    record.stats.copyFrom(player.stats);
    record.funStats.copyFrom(player.statistics);
    s_records.push_back(std::move(record));
    return s_records.back();
}

void GlobalStats::setOtherStat(int index, int value)
{
    const Client* client = Client::instance();
    // Without a client, local player or covenant, nothing is recorded and no record is created.
    const PlayerClient* player = client ? client->getLocalPlayer() : nullptr;
    const PlayerCovenantClient* covenant = client ? client->getPlayerCovenant() : nullptr;
    if (player && covenant) {
        findOrAddRecord(*player, *covenant).otherStats.set(index, value);
    }
}

void GlobalStats::findRecordHolder(int statType, int index, std::string& text, int& value)
{
    text = "-";
    value = 0;
    // The bounds check uses the first record's list; later records read out-of-range indices as 0
    // through at.
    if (s_records.empty() || index < 0 ||
        static_cast<size_t>(index) >= selected(s_records.front(), statType).size()) {
        return;
    }
    // The scan starts at the first record, and isBetter keeps the holder on ties, so the earliest
    // of equal records wins.
    const Record* holder = &s_records.front();
    for (const Record& record : s_records) {
        if (&record != holder && isBetter(record, *holder, statType, index)) {
            holder = &record;
        }
    }
    const GameData* data = GameData::instance();
    // The class comes from the holder's stats. This gives text such as "Name (ClassName from
    // Covenant)", or "Name (Covenant)" when no class is found.
    const CharacterClass* characterClass =
        data ? data->findCharacterClassById(holder->stats.get(kClass)) : nullptr;
    text = holder->name + " (";
    if (characterClass) {
        text += characterClass->name + " from ";
    }
    text += holder->covenant + ")";
    value = at(selected(*holder, statType), index);
}
