/*
 * Reads and writes the three stores of the player covenant that outlive a session: the shared
 * stash file, the covenant section of a character file and the per-character history file. The
 * stash and history parsers read into locals or fresh objects and name the failing field.
 * loadGlobal and loadHistory run them through CharacterFiles::readChecked and act on its outcome:
 * a refused file is set aside and reported, and an unreadable one is reported and left in place.
 * readCharacterSection instead stores into the mirror as it reads.
 */
#include "client/player/CharacterFiles.h"
#include "client/player/PlayerCovenantClient.h"

#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/RecruitClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/CharacterFileName.h"

namespace {

// Must match the money slot that PlayerCovenantClient.cpp sets from the server section.
constexpr int kStatMoney = 10;
// Bytes of one history record on disk: five power and four influence values of four bytes each, 36
// in all. readHistory uses it to check the declared size before allocating.
constexpr size_t kHistoryRecordBytes = 9 * 4;

bool fail(std::string& field, const char* name)
{
    field = name;
    return false;
}

} // namespace

// ---- Chars/global.sav

void PlayerCovenantClient::writeGlobal(ByteBuffer& out) const
{
    // The version leads so parseGlobal can refuse a newer file before reading the inventory.
    out.writeInt(static_cast<uint32_t>(kGlobalVersion));
    inventory->write(out, true);
}

bool PlayerCovenantClient::saveGlobal() const
{
    ByteBuffer out;
    writeGlobal(out);
    return CharacterFiles::write(kGlobalFile, out);
}

// Reads into a fresh inventory and replaces the current one, setting globalLoaded, only after the
// whole stash reads; any failure leaves the old inventory and flag as they were.
bool PlayerCovenantClient::parseGlobal(ByteBuffer& in, std::string& field)
{
    uint32_t version = in.readUInt();
    auto loaded = std::make_unique<InventoryClient>();
    if (in.failed()) {
        return fail(field, "version");
    }
    // A version above kGlobalVersion is refused with its number in field, so 40 gives "version
    // 40"; lower versions go to the inventory reader along with the number.
    if (version > static_cast<uint32_t>(kGlobalVersion)) {
        field = "version " + std::to_string(version);
        return false;
    }
    if (!loaded->read(in, false, true, static_cast<int>(version), kGlobalFile)) {
        return fail(field, "inventory");
    }
    inventory = std::move(loaded);
    globalLoaded = true;
    return true;
}

bool PlayerCovenantClient::loadGlobal()
{
    // Cleared first, so a reason from an earlier attempt does not outlast a successful read.
    globalUnreadable.clear();
    std::string problem;
    auto result = CharacterFiles::readChecked(
        kGlobalFile, [&](ByteBuffer& in, std::string& field) { return parseGlobal(in, field); }, &problem);
    if (result == CharacterFiles::ReadResult::Unreadable) {
        // Not silent, and not taken as empty: the first save would put an
        // empty stash over every character's.
        globalUnreadable = CharacterFiles::unreadableReason(problem);
    } else if (result == CharacterFiles::ReadResult::Refused) {
        // Taken before setAside, so the message names the file under its own name.
        const std::string shown = CharacterFileName::onDisk(kGlobalFile);
        std::string keptAs;
        if (CharacterFiles::setAside(kGlobalFile, &keptAs)) {
            CharacterFiles::tellPlayer(formatString(
                "The covenant stash file %s was damaged (%s); it is kept as %s, and the covenant stash "
                "starts empty.",
                shown.c_str(), problem.c_str(), keptAs.c_str()));
        } else {
            CharacterFiles::tellPlayer(formatString(
                "The covenant stash file %s is damaged (%s) and cannot be set aside: the covenant stash "
                "starts empty, and no save is made while it stays (log.txt says more).",
                shown.c_str(), problem.c_str()));
        }
    }
    // Only a full read returns true; Refused and Unreadable both return false, and only Unreadable
    // sets globalUnreadable.
    return result == CharacterFiles::ReadResult::Read;
}

// ---- The character file's covenant section

void PlayerCovenantClient::writeCharacterSection(ByteBuffer& out) const
{
    // Every slot, occupied or not, writes a 1/0 flag, and only an occupied slot writes its recruit
    // after it; readCharacterSection's version-2 path reads this layout slot by slot.
    for (const auto& recruit : recruits) {
        out.writeInt(static_cast<uint32_t>(recruit ? 1 : 0));
        if (recruit) {
            recruit->write(out);
        }
    }
    out.writeInt(getLifestoneHealth());
    out.writeInt(getLifestoneMaxHealth());
    // Money is written here and again inside the stat list below; when a section of version 30 or
    // later is read, the stat list sets it last.
    out.writeInt(stats.get(kStatMoney));
    out.writeString(name.empty() ? getDefinitionName() : name);
    out.writeInt(lastInfluenceLeader);
    out.writeInt(lastPowerLeader);
    for (int i = 0; i < 4; ++i) {
        out.writeInt(funStatTotals.get(i));
    }
    for (int i = 0; i < kCovenantStatCount; ++i) {
        out.writeInt(stats.get(i));
    }
}

// Recruit slots are emptied before reading, and each later field is stored as soon as it reads, so
// a failure leaves the mirror partly filled.
bool PlayerCovenantClient::readCharacterSection(ByteBuffer& in, int version, std::string& field)
{
    for (auto& recruit : recruits) {
        recruit.reset();
    }
    int read = 0;
    // Version 2 and later hold one presence flag for each slot this mirror has. Earlier sections
    // hold a count and fill slots from 0 up, so a count of 2 fills slots 0 and 1; a count above
    // the slot count is refused.
    if (version >= 2) {
        for (auto& recruit : recruits) {
            uint32_t present = in.readUInt();
            if (in.failed()) {
                return fail(field, "recruit slot");
            }
            if (present != 0) {
                auto loaded = std::make_unique<RecruitClient>();
                if (!loaded->read(in, version)) {
                    return fail(field, "recruit");
                }
                recruit = std::move(loaded);
                ++read;
            }
        }
    } else {
        uint32_t count = in.readCount(4);
        if (in.failed() || count > recruits.size()) {
            return fail(field, "recruit count");
        }
        for (uint32_t slot = 0; slot < count; ++slot) {
            auto loaded = std::make_unique<RecruitClient>();
            if (!loaded->read(in, version)) {
                return fail(field, "recruit");
            }
            recruits[slot] = std::move(loaded);
            ++read;
        }
    }
    // Counts the recruits actually read, wherever they went.
    recruitCount = read;
    int health = in.readInt();
    int maximum = in.readInt();
    int money = in.readInt();
    if (in.failed()) {
        return fail(field, "life stone and money");
    }
    setLifestoneHealth(health);
    setLifestoneMaxHealth(maximum);
    stats.set(kStatMoney, money);
    // Sections before version 30 carry no name, so the fixed name "Test" is used.
    if (version < 30) {
        name = "Test";
    } else {
        name = in.readString();
        if (in.failed()) {
            return fail(field, "covenant name");
        }
    }
    // Older sections carry no leaders, so the mirror keeps the values it held.
    if (version >= 19) {
        int influenceLeader = in.readInt();
        int powerLeader = in.readInt();
        if (in.failed()) {
            return fail(field, "announced leaders");
        }
        lastInfluenceLeader = influenceLeader;
        lastPowerLeader = powerLeader;
    }
    if (version >= 30) {
        // Scratch lists come first, so neither the totals nor the stats change unless both lists
        // read.
        CounterList totals(4);
        CounterList values(kCovenantStatCount);
        if (!totals.read(in, 4) || !values.read(in, kCovenantStatCount)) {
            return fail(field, "fun stats and covenant stats");
        }
        for (int i = 0; i < 4; ++i) {
            funStatTotals.set(i, totals.get(i));
        }
        for (int i = 0; i < kCovenantStatCount; ++i) {
            stats.set(i, values.get(i));
        }
    }
    return true;
}

// ---- History

void PlayerCovenantClient::writeHistory(ByteBuffer& out) const
{
    out.writeInt(static_cast<uint32_t>(kHistoryVersion));
    out.writeGameTime(nextSampleTime);
    for (size_t k = 0; k < 5; ++k) {
        out.writeInt(powerMin[k]);
        out.writeInt(powerMax[k]);
    }
    for (size_t k = 0; k < 4; ++k) {
        out.writeInt(influenceMin[k]);
        out.writeInt(influenceMax[k]);
    }
    // Samples are padded to the covenant count as it grows, so the widest
    // sample gives the record count of all.
    size_t records = 0;
    for (const HistorySample& sample : history) {
        records = std::max(records, sample.size());
    }
    out.writeInt(static_cast<uint32_t>(history.size()));
    // An empty history writes a record count of 0.
    out.writeInt(static_cast<uint32_t>(history.empty() ? 0 : records));
    for (const HistorySample& sample : history) {
        for (size_t c = 0; c < records; ++c) {
            // Narrower samples are padded with zero records up to the common width.
            HistoryRecord record = c < sample.size() ? sample[c] : HistoryRecord{};
            for (int32_t v : record.power) {
                out.writeInt(v);
            }
            for (int32_t v : record.influence) {
                out.writeInt(v);
            }
        }
    }
}

// Reads everything into locals and replaces the history, its extremes and the next sample time
// only after every read succeeds.
bool PlayerCovenantClient::readHistory(ByteBuffer& in, std::string& field)
{
    uint32_t version = in.readUInt();
    if (in.failed()) {
        return fail(field, "version");
    }
    if (version > static_cast<uint32_t>(kHistoryVersion)) {
        field = "version " + std::to_string(version);
        return false;
    }
    GameTime next = in.readGameTime();
    std::array<int32_t, 5> pMin{}, pMax{};
    std::array<int32_t, 4> iMin{}, iMax{};
    for (size_t k = 0; k < 5; ++k) {
        // Version 1 files hold only the maxima, so their minima stay 0.
        if (version >= 2) {
            pMin[k] = in.readInt();
        }
        pMax[k] = in.readInt();
    }
    for (size_t k = 0; k < 4; ++k) {
        if (version >= 2) {
            iMin[k] = in.readInt();
        }
        iMax[k] = in.readInt();
    }
    uint32_t samples = in.readUInt();
    uint32_t records = in.readUInt();
    if (in.failed()) {
        return fail(field, "time, extremes and counts");
    }
    // The caps come before the size test, so the product below is bounded by kMaxHistorySamples
    // times kMaxCovenants times 36.
    if (samples > kMaxHistorySamples || records > static_cast<uint32_t>(kMaxCovenants)) {
        return fail(field, "sample count");
    }
    // The declared data must fit in the bytes left before any sample is allocated. 1000 samples of
    // 8 records need 1000 * 8 * 36 = 288000 bytes, and the product is taken in 64 bits.
    if (static_cast<uint64_t>(samples) * records * kHistoryRecordBytes > in.remaining()) {
        return fail(field, "samples");
    }
    std::vector<HistorySample> loaded(samples, HistorySample(records));
    for (HistorySample& sample : loaded) {
        for (HistoryRecord& record : sample) {
            for (int32_t& v : record.power) {
                v = in.readInt();
            }
            for (int32_t& v : record.influence) {
                v = in.readInt();
            }
        }
    }
    if (in.failed()) {
        return fail(field, "samples");
    }
    nextSampleTime = next;
    powerMin = pMin;
    powerMax = pMax;
    influenceMin = iMin;
    influenceMax = iMax;
    history = std::move(loaded);
    return true;
}

bool PlayerCovenantClient::saveHistory(const std::string& characterName) const
{
    std::string file;
    // False when no file name can be made from the character name; nothing is written then.
    if (!CharacterFiles::fileName(characterName, ".his", file)) {
        return false;
    }
    ByteBuffer out;
    writeHistory(out);
    return CharacterFiles::write(file, out);
}

// Builds the ".his" name from the character name and reads it through readChecked. When no name
// can be made, it returns false with no message.
bool PlayerCovenantClient::loadHistory(const std::string& characterName)
{
    std::string file;
    if (!CharacterFiles::fileName(characterName, ".his", file)) {
        return false;
    }
    std::string problem;
    auto result = CharacterFiles::readChecked(
        file, [&](ByteBuffer& in, std::string& field) { return readHistory(in, field); }, &problem);
    const std::string shown = CharacterFileName::onDisk(file);
    if (result == CharacterFiles::ReadResult::Unreadable) {
        // Not silent: the game goes on without it, and it is left as it is
        // (no save writes it) rather than replaced by an empty history.
        CharacterFiles::tellPlayer(
            formatString("The history file %s cannot be read (%s): the covenant's history starts empty and "
                         "is not saved; it is read again at the next Continue.",
                         shown.c_str(), CharacterFiles::unreadableReason(problem).c_str()));
    } else if (result == CharacterFiles::ReadResult::Refused) {
        std::string keptAs;
        if (CharacterFiles::setAside(file, &keptAs)) {
            CharacterFiles::tellPlayer(
                formatString("The history file %s was damaged (%s); it is kept as %s, and the covenant's "
                             "history starts empty.",
                             shown.c_str(), problem.c_str(), keptAs.c_str()));
        } else {
            CharacterFiles::tellPlayer(
                formatString("The history file %s is damaged (%s) and cannot be set aside: the covenant's "
                             "history starts empty, and no save is made while it stays (log.txt says more).",
                             shown.c_str(), problem.c_str()));
        }
    }
    // True only on a full read; a failed readHistory leaves the history in memory as it was.
    return result == CharacterFiles::ReadResult::Read;
}
