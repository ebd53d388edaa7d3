/*
 * Keeps the client's mirror of the player's own covenant in step with the server and drives its
 * per-frame alerts. A server section is first parsed whole by parseSection into a
 * PlayerCovenantSection, with recruit images checked on scratch recruits, and only then copied
 * onto the mirror by applySection; readSnapshot chains the two, so a malformed section changes
 * nothing. update runs each frame: it counts down the alarm timers, copies relation states from
 * the other covenants' mirrors, plays alarm sounds and watches the life stone. recordHistory fills
 * one sample per game minute and widens running extremes, and the offer methods keep one pending
 * offer per covenant index.
 */
#include "client/player/PlayerCovenantClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/CovenantClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/RecruitClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/resources/ResourceSystem.h"
#include "game/definitions/GameData.h"

#include <set>

namespace {

// Stat slots this file sets directly; applySection copies the rest of the stat list from the
// covenant's listed entry.
constexpr int kStatMaxNpcs = 4;
constexpr int kStatMaxLifeStone = 5;
constexpr int kStatMoney = 10;

// The constructor loads these in this order into m_sounds, and SoundIndex values index the same
// order, so inserting a name changes which sound each alarm plays.
const char* const kSoundNames[5] = {"Sounds/alarm.ogg", "Sounds/town_being_attacked.ogg",
                                    "Sounds/treatyRequest.ogg", "Sounds/declaredWar.ogg",
                                    "Sounds/startedRaid.ogg"};
enum SoundIndex { kAlarm, kTownAttack, kTreatyRequest };

// The MaxRecruits rule clamped to zero or more; zero when no GameData exists, which leaves the
// player with no recruit slots.
int maxRecruitsRule()
{
    const GameData* data = GameData::instance();
    return data ? std::max(0, data->rules().maxRecruits) : 0;
}

// Stores which part of the input was bad and returns false, so a parser can write return fail(...)
// in one step.
bool fail(std::string& field, const char* name)
{
    field = name;
    return false;
}

// A recruit's state image checked on a scratch recruit; its bytes are kept.
bool takeRecruitImage(ByteBuffer& in, std::vector<uint8_t>& bytes)
{
    // The start position lets the exact bytes the scratch reader consumed be copied out; on
    // failure both callers give up on the whole section.
    size_t begin = in.getReadPos();
    RecruitClient scratch;
    if (!scratch.readImage(in)) {
        return false;
    }
    bytes.assign(in.data() + begin, in.data() + in.getReadPos());
    return true;
}

} // namespace

PlayerCovenantSection::PlayerCovenantSection() = default;
PlayerCovenantSection::~PlayerCovenantSection() = default;
PlayerCovenantSection::PlayerCovenantSection(PlayerCovenantSection&&) noexcept = default;
PlayerCovenantSection& PlayerCovenantSection::operator=(PlayerCovenantSection&&) noexcept = default;

// Stats get defaults of 4 NPCs and a life stone of 100 before anything is read. The recruit slot
// count is fixed here from the MaxRecruits rule, and parseSection later checks slots against that
// size. reset runs last to empty history, offers and flags.
PlayerCovenantClient::PlayerCovenantClient()
{
    stats.resize(kCovenantStatCount);
    stats.set(kStatMaxNpcs, 4);
    stats.set(kStatMaxLifeStone, 100);
    inventory = std::make_unique<InventoryClient>();
    recruits.resize(static_cast<size_t>(maxRecruitsRule()));
    // Without a resource system the sound handles stay default-constructed and playSound passes
    // those on.
    if (ResourceSystem* resources = ResourceSystem::instance()) {
        for (size_t i = 0; i < m_sounds.size(); ++i) {
            m_sounds[i] = resources->loadIfTyped(kSoundNames[i]);
        }
    }
    recruitCandidate = std::make_unique<RecruitClient>();
    reset();
}

PlayerCovenantClient::~PlayerCovenantClient()
{
    reset();
}

// Clears per-game state: history and its extremes, the announced leaders, raid flags and the
// offers' entries. pendingOffers keeps its size, and recruits, inventory, stats and ignoredOffers
// are left untouched.
void PlayerCovenantClient::reset()
{
    powerMin.fill(0);
    powerMax.fill(0);
    influenceMin.fill(0);
    influenceMax.fill(0);
    history.clear();
    nextSampleTime = GameTime();
    // Stone warnings stop until the next server section sets stoneFromServer again.
    awaitServerStone();
    beingRaided = false;
    houseAttacked = false;
    raiding = false;
    lastInfluenceLeader = -1;
    lastPowerLeader = -1;
    m_historyFullLogged = false;
    for (PendingOffer& offer : pendingOffers) {
        offer.entries.clear();
    }
}

// ---- Server messages

void PlayerCovenantClient::writeJoinSection(ByteBuffer& out) const
{
    // A 1/0 stash flag comes first; without the stash the section ends after the name, so a reader
    // must test the flag before reading further.
    out.writeInt(static_cast<uint32_t>(globalLoaded ? 1 : 0));
    out.writeString(name.empty() ? getDefinitionName() : name);
    if (!globalLoaded) {
        return;
    }
    inventory->write(out, false);
    // The occupied count precedes the slots so the reader knows how many slot/image pairs follow;
    // slots 0 and 2 filled in a three-slot list gives 2, then 0 with its image, then 2 with its
    // image.
    int occupied = 0;
    for (const auto& recruit : recruits) {
        occupied += recruit ? 1 : 0;
    }
    out.writeInt(occupied);
    for (size_t slot = 0; slot < recruits.size(); ++slot) {
        if (recruits[slot]) {
            out.writeInt(static_cast<uint32_t>(slot));
            recruits[slot]->writeNetwork(out);
        }
    }
    stats.write(out);
    out.writeInt(getLifestoneHealth());
    out.writeInt(getLifestoneMaxHealth());
}

// Fills out in the order the server writes. The failed flag is tested after each group of reads
// rather than after each read, and any failure discards the whole section.
bool PlayerCovenantClient::parseSection(ByteBuffer& in, int maxRecruits, PlayerCovenantSection& out,
                                        std::string& field)
{
    out.name = in.readString();
    out.house = in.readZonePosition();
    out.covenantIndex = in.readInt();
    if (in.failed()) {
        return fail(field, "player covenant name, house and index");
    }
    out.inventory = std::make_unique<InventoryClient>();
    if (!out.inventory->read(in, true, false, 0, "player covenant inventory image")) {
        return fail(field, "player covenant inventory");
    }
    uint32_t count = in.readUInt();
    // A negative maxRecruits counts as zero, so any count above zero is then refused.
    if (in.failed() || count > static_cast<uint32_t>(std::max(0, maxRecruits))) {
        return fail(field, "player covenant recruit count");
    }
    std::set<int32_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t slot = in.readInt();
        // With maxRecruits 3 and slots 0, 2, 2, the third read fails because inserting 2 into the
        // set again returns false; 3 or -1 fails the range test.
        if (in.failed() || slot < 0 || slot >= maxRecruits || !seen.insert(slot).second) {
            return fail(field, "player covenant recruit slot");
        }
        std::vector<uint8_t> image;
        if (!takeRecruitImage(in, image)) {
            return fail(field, "player covenant recruit");
        }
        out.recruits.emplace_back(slot, std::move(image));
    }
    for (int32_t& value : out.funStats) {
        value = in.readInt();
    }
    out.maxNpcs = in.readInt();
    out.maxLifeStone = in.readInt();
    out.money = in.readInt();
    out.destroyed = in.readUInt() != 0;
    out.beingRaided = in.readUInt() != 0;
    out.houseAttacked = in.readUInt() != 0;
    out.raiding = in.readUInt() != 0;
    out.raidTarget = in.readInt();
    out.lifestoneHealth = in.readInt();
    out.lifestoneMaxHealth = in.readInt();
    out.hasCandidate = in.readUInt() != 0;
    if (in.failed()) {
        return fail(field, "player covenant statistics and flags");
    }
    // The candidate image follows the flags only when hasCandidate is set, so it has to be read
    // after them.
    if (out.hasCandidate && !takeRecruitImage(in, out.candidate)) {
        return fail(field, "player covenant recruit candidate");
    }
    return true;
}

// Moves the section's inventory out, so a section is applied once. Slots in section.recruits are
// used as indexes without a check; they must have passed parseSection against this mirror's slot
// count.
void PlayerCovenantClient::applySection(PlayerCovenantSection& section)
{
    name = section.name;
    housePosition = section.house;
    index = section.covenantIndex;
    inventory = std::move(section.inventory);
    int count = static_cast<int>(section.recruits.size());
    Client* client = Client::instance();
    // The help topic opens only when a nonzero count differs from the last one and a local player
    // exists: going from 1 to 2 recruits opens it, going from 2 to 0 does not.
    if (count > 0 && count != recruitCount && client && client->hasLocalPlayer()) {
        client->showHelpTopic("YourRecruits");
    }
    recruitCount = count;
    // Mark and sweep: every held recruit is marked stale, the listed slots refresh theirs and
    // clear the mark, and the last loop frees the rest. Held slots 0 and 2 with a section naming 2
    // and 1 frees 0, keeps 2 and creates 1.
    for (auto& recruit : recruits) {
        if (recruit) {
            recruit->stale = true;
        }
    }
    for (auto& [slot, image] : section.recruits) {
        auto& place = recruits[static_cast<size_t>(slot)];
        if (!place) {
            place = std::make_unique<RecruitClient>();
        }
        ByteBuffer bytes(image);
        place->readSnapshot(bytes);
        place->stale = false;
    }
    for (auto& recruit : recruits) {
        if (recruit && recruit->stale) {
            recruit.reset();
        }
    }
    // The server sends running fun-stat values; only the change since the last value seen goes
    // into the totals, so 10 seen before and 13 now adds 3.
    for (int i = 0; i < 4; ++i) {
        int last = funStatLastSeen.get(i);
        if (section.funStats[static_cast<size_t>(i)] != last) {
            funStatTotals.add(i, section.funStats[static_cast<size_t>(i)] - last);
            funStatLastSeen.set(i, section.funStats[static_cast<size_t>(i)]);
        }
    }
    // The section carries only these three statistics; the rest (people,
    // influence, items, house, guard costs) come with the covenant's own
    // entry of the game section, read before this one, so that the
    // statistics page and the trade page show what the rankings count.
    if (const GameClient* game = GameClient::instance()) {
        if (const CovenantClient* listed = game->getCovenant(index)) {
            stats.copyFrom(listed->stats);
        }
    }
    // Set after copyFrom so the section's own three values override the listed entry's.
    stats.set(kStatMaxNpcs, section.maxNpcs);
    stats.set(kStatMaxLifeStone, section.maxLifeStone);
    stats.set(kStatMoney, section.money);
    destroyed = section.destroyed;
    beingRaided = section.beingRaided;
    houseAttacked = section.houseAttacked;
    raiding = section.raiding;
    raidTarget = section.raidTarget;
    setLifestoneHealth(section.lifestoneHealth);
    setLifestoneMaxHealth(section.lifestoneMaxHealth);
    // From here on checkLifeStone compares the stone's fraction on every update.
    stoneFromServer = true;
    if (section.hasCandidate) {
        ByteBuffer bytes(section.candidate);
        recruitCandidate->readSnapshot(bytes);
    } else {
        // -1 is the no-candidate mark that isRecruitCandidate tests for.
        recruitCandidate->entityNumber = -1;
    }
}

// Slots are checked against the current size of recruits. The field name of a failure is not
// passed on; a false return only tells the caller that nothing was applied.
bool PlayerCovenantClient::readSnapshot(ByteBuffer& in)
{
    PlayerCovenantSection section;
    std::string field;
    if (!parseSection(in, getRecruitSlotCount(), section, field)) {
        return false;
    }
    applySection(section);
    return true;
}

// ---- Per frame

void PlayerCovenantClient::playSound(int which) const
{
    // Silent when there is no client; which must be an index below the size of m_sounds.
    if (Client* client = Client::instance()) {
        client->playInterfaceSound(m_sounds[static_cast<size_t>(which)]);
    }
}

void PlayerCovenantClient::update(float seconds)
{
    // Running timers count down to zero and stay running, so once a timer reaches zero the next
    // alarm plays at once.
    for (Timer* timer : {&alarmTimer, &townAttackTimer}) {
        if (timer->running) {
            timer->remaining = std::max(0.0f, timer->remaining - seconds);
        }
    }
    GameClient* game = GameClient::instance();
    if (game) {
        int count = static_cast<int>(game->getCovenantCount());
        for (int c = 0; c < count; ++c) {
            const CovenantClient* other = game->getCovenant(c);
            if (!other) {
                continue;
            }
            // The other covenant's view of its relation to us replaces ours whenever the two
            // differ, so relations follow the other mirrors every frame.
            int theirs = other->getRelationState(index);
            int ours = getRelationState(c);
            if (theirs != ours) {
                setRelationState(c, theirs);
            }
        }
    }
    // Plays a sound at most once per kAlarmSeconds while its cause lasts: it fires when the timer
    // is idle or has run out, then rearms it for the full period.
    auto sound = [this](Timer& timer, int which) {
        if (!timer.running || timer.remaining <= 0.0f) {
            playSound(which);
            timer.running = true;
            timer.duration = kAlarmSeconds;
            timer.remaining = kAlarmSeconds;
        }
    };
    if (beingRaided || houseAttacked) {
        sound(alarmTimer, kAlarm);
    }
    if (game) {
        bool townAttacked = false;
        // Any quest of either listed type that is not complete sets the flag; the loop does not
        // stop at the first match.
        for (size_t i = 0; i < game->getQuestCount(); ++i) {
            const QuestClient* quest = game->getQuest(static_cast<int>(i));
            if (quest && (quest->type == 35 || quest->type == 45) && !quest->isComplete()) {
                townAttacked = true;
            }
        }
        if (townAttacked) {
            sound(townAttackTimer, kTownAttack);
        }
    }
    checkLifeStone();
}

void PlayerCovenantClient::awaitServerStone()
{
    lastLifeStoneFraction = 1.0f;
    stoneFromServer = false;
}

// Warns once for each threshold crossed downward. Rows run from most to least severe, and the
// first one crossed since the last fraction is shown. Falling from 0.30 to 0.20 shows the
// below-25% text; falling from 0.80 to 0.05 shows only the below-10% text. A maximum of 0 counts
// as a full stone.
void PlayerCovenantClient::checkLifeStone()
{
    if (!stoneFromServer) {
        return;
    }
    int maximum = getLifestoneMaxHealth();
    float f = maximum > 0 ? static_cast<float>(static_cast<double>(getLifestoneHealth()) / maximum) : 1.0f;
    float last = lastLifeStoneFraction;
    static const struct {
        float threshold;
        const char* text;
    } kRows[] = {{0.10f, "Life stone almost destroyed (below 10%)!"},
                 {0.25f, "Life stone in danger (below 25%)!"},
                 {0.50f, "Life stone is threatened (below 50%)!"},
                 {0.75f, "Life stone is damaged (below 75%)!"}};
    // A fallen covenant's stone warns of nothing: the lost game's window says it.
    for (const auto& row : kRows) {
        if (!destroyed && f < row.threshold && last >= row.threshold) {
            // At the screen's centre unless an open window lies there: then
            // beside it, as every centred notice.
            if (Client* client = Client::instance()) {
                client->showNotice(row.text, Vec2(320.0f, 240.0f), 5.0f, 5);
            }
            break;
        }
    }
    // Stored even while destroyed or when no row matched, so each crossing is reported only once.
    lastLifeStoneFraction = f;
}

// Samples only grow, so a sample written with more covenants keeps its extra records.
void PlayerCovenantClient::padHistory(size_t covenants)
{
    for (HistorySample& sample : history) {
        if (sample.size() < covenants) {
            sample.resize(covenants);
        }
    }
}

// Writes every covenant's current power and influence figures into the sample indexed by game
// minute, appends zero-filled samples for skipped minutes, and widens each figure's running
// minimum and maximum.
void PlayerCovenantClient::recordHistory()
{
    GameClient* game = GameClient::instance();
    if (!game || !game->isLoaded()) {
        return;
    }
    const GameTime& now = game->getGameTime();
    if (now < nextSampleTime && history.empty()) {
        return;
    }
    // Day 1 at 02:30 gives (1*24 + 2)*60 + 30 = 1590, the index of the sample written.
    int64_t minute = (static_cast<int64_t>(now.days) * 24 + now.hours) * 60 + now.minutes;
    if (minute < 0) {
        return;
    }
    // Minutes at or past kMaxHistorySamples are dropped; only the first such call logs, until
    // reset clears the flag.
    if (static_cast<uint64_t>(minute) >= kMaxHistorySamples) {
        if (!m_historyFullLogged) {
            debugPrint(2, "Covenant history: minute %lld is past the last sample kept (%zu)\n",
                       static_cast<long long>(minute), kMaxHistorySamples);
            m_historyFullLogged = true;
        }
        return;
    }
    size_t covenants = game->getCovenantCount();
    // Older samples are padded first, so every sample has one record per current covenant before
    // new samples are appended at that width.
    padHistory(covenants);
    while (history.size() <= static_cast<size_t>(minute)) {
        history.emplace_back(covenants);
    }
    HistorySample& sample = history[static_cast<size_t>(minute)];
    static constexpr int kPower[5] = {9, 3, 6, 7, 8};
    static constexpr int kInfluence[4] = {11, 12, 13, 14};
    for (size_t c = 0; c < covenants; ++c) {
        const CovenantClient* mirror = game->getCovenant(static_cast<int>(c));
        for (int k = 0; k < 5; ++k) {
            // A covenant index without a mirror records zeros.
            int v = mirror ? mirror->stats.get(kPower[k]) : 0;
            sample[c].power[static_cast<size_t>(k)] = v;
            // The extremes start at 0 after reset, so the minimum never rises above 0 and the
            // maximum never falls below it; a value is tested against the maximum only when it is
            // not below the minimum.
            if (v < powerMin[static_cast<size_t>(k)]) {
                powerMin[static_cast<size_t>(k)] = v;
            } else if (v > powerMax[static_cast<size_t>(k)]) {
                powerMax[static_cast<size_t>(k)] = v;
            }
        }
        for (int k = 0; k < 4; ++k) {
            int v = mirror ? mirror->stats.get(kInfluence[k]) : 0;
            sample[c].influence[static_cast<size_t>(k)] = v;
            if (v < influenceMin[static_cast<size_t>(k)]) {
                influenceMin[static_cast<size_t>(k)] = v;
            } else if (v > influenceMax[static_cast<size_t>(k)]) {
                influenceMax[static_cast<size_t>(k)] = v;
            }
        }
    }
    // The next sample time is built from the number of samples now held and normalized by
    // GameTime.
    GameTime next(0, 0, static_cast<int32_t>(history.size()), 0.0f);
    next.normalize();
    nextSampleTime = next;
}

// ---- Recruits

RecruitClient* PlayerCovenantClient::getRecruit(int slot) const
{
    // Out-of-range slots give nullptr, as do empty ones.
    if (slot < 0 || slot >= getRecruitSlotCount()) {
        return nullptr;
    }
    return recruits[static_cast<size_t>(slot)].get();
}

int PlayerCovenantClient::findRecruitSlot(int entityNumber) const
{
    // Negative numbers never match, and the first slot holding the number wins.
    if (entityNumber < 0) {
        return -1;
    }
    for (size_t slot = 0; slot < recruits.size(); ++slot) {
        if (recruits[slot] && recruits[slot]->entityNumber == entityNumber) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

bool PlayerCovenantClient::isRecruitCandidate(int entityNumber) const
{
    // -1 is the no-candidate mark set by applySection; a negative query never matches.
    return recruitCandidate->entityNumber != -1 && entityNumber >= 0 &&
           entityNumber == recruitCandidate->entityNumber;
}

void PlayerCovenantClient::listRecruits(std::vector<ListRow>& rows) const
{
    for (size_t slot = 0; slot < recruits.size(); ++slot) {
        if (recruits[slot]) {
            rows.push_back({recruits[slot]->name, formatString("%d", static_cast<int>(slot))});
        }
    }
}

// ---- Offers

void PlayerCovenantClient::growOffers()
{
    // Only grows pendingOffers to the current covenant count and never shrinks it; with no game
    // the count is 0 and nothing changes.
    GameClient* game = GameClient::instance();
    size_t count = game ? game->getCovenantCount() : 0;
    if (pendingOffers.size() < count) {
        pendingOffers.resize(count);
    }
}

void PlayerCovenantClient::receiveOffer(int covenant, const PendingOffer& offer)
{
    growOffers();
    if (covenant < 0 || static_cast<size_t>(covenant) >= pendingOffers.size()) {
        return;
    }
    // An empty offer replaces the stored one silently, which clears it; only an offer with entries
    // plays the treaty request sound.
    if (!offer.entries.empty()) {
        playSound(kTreatyRequest);
    }
    pendingOffers[static_cast<size_t>(covenant)] = offer;
}

PlayerCovenantClient::PendingOffer* PlayerCovenantClient::getPendingOffer(int covenant)
{
    // Grows first, so any index below the current covenant count yields a slot even before an
    // offer arrives.
    growOffers();
    if (covenant < 0 || static_cast<size_t>(covenant) >= pendingOffers.size()) {
        return nullptr;
    }
    return &pendingOffers[static_cast<size_t>(covenant)];
}

void PlayerCovenantClient::dropPendingOffer(int covenant)
{
    // Empties the entries but keeps the offer's other fields; findPendingOffer then skips this
    // covenant.
    if (PendingOffer* offer = getPendingOffer(covenant)) {
        offer->entries.clear();
    }
}

// Returns the lowest covenant index whose offer has entries and is not marked in ignoredOffers, or
// -1. Indexes past the covenant count or past pendingOffers are not looked at, and ignoredOffers
// may be shorter than either.
int PlayerCovenantClient::findPendingOffer() const
{
    GameClient* game = GameClient::instance();
    size_t count = std::min<size_t>(game ? game->getCovenantCount() : 0, pendingOffers.size());
    for (size_t c = 0; c < count; ++c) {
        bool ignored = c < ignoredOffers.size() && ignoredOffers[c];
        if (!ignored && !pendingOffers[c].entries.empty()) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

bool PlayerCovenantClient::isAllyBeingRaided() const
{
    GameClient* game = GameClient::instance();
    // A destroyed covenant reports false; otherwise any covenant in relation state 5 or 6 whose
    // mirror reports being raided makes this true.
    if (!game || destroyed) {
        return false;
    }
    for (uint32_t c = 0; c < game->getCovenantCount(); ++c) {
        const CovenantClient* other = game->getCovenant(static_cast<int>(c));
        int state = getRelationState(static_cast<int>(c));
        if (other && (state == 5 || state == 6) && other->isBeingRaided()) {
            return true;
        }
    }
    return false;
}
