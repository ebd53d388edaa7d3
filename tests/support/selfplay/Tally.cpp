/*
 * Keeps the run's figures and its stall watch for one world. count takes the frame's figures: it
 * notes a death on the step from alive to dead, keeps recent health and power samples while
 * tracing, has the bot's other parts add their counts in a fixed order, and ends with
 * checkProgress and the raid counts. checkProgress faults when nothing has moved on for a stall
 * window. carryFrom takes the visited levels and the frame timings over from the previous world's
 * Tally. recordFrame gathers timings, and finish turns them, with process and diplomacy counts,
 * into the run's figures.
 */
#include "support/selfplay/Tally.h"

#include "engine/core/StringUtil.h"
#include "engine/data/DatabaseEntry.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameRules.h"
#include "game/definitions/InventoryBase.h"
#include "game/definitions/InventoryGroup.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/MonsterType.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/quests/Quest.h"
#include "game/skills/StatusEffect.h"
#include "support/PlayedGame.h"
#include "support/selfplay/Bot.h"

#include <algorithm>
#include <cstdlib>
#include <sys/resource.h>

namespace selfplay {

Tally::Tally(Bot& bot) : Part(bot) {}

// Progress here means a higher level, more gates woken, a held quest whose count grew, or the push
// moving on; each one moves m_progressAt to this frame, and the fault comes once the frames since
// then, less those spent home under a raid, fill the stall window.
void Tally::checkProgress()
{
    const Covenant* own = player()->getCovenant();
    const int level = player()->getStat(toIndex(CharacterStat::Level));
    const int gates = player()->getGates().getActivatedCount();
    // A missing covenant or a fallen stone counts as progress on every frame, so a player in that
    // state never stalls here.
    if (level > m_progressLevel || gates > m_progressGates || !own || own->destroyed) {
        m_progressAt = frame();
    }
    std::map<int, int> counts;
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        const Quest* quest = player()->getQuest(slot);
        if (quest && quest->isInUse()) {
            // A quest's count is its progress plus all its targets' counts: progress 2 with
            // targets of 3 and 1 gives 6, and 7 on a later frame is progress. A quest not known on
            // the previous call is only recorded, and one no longer held drops out when the map is
            // replaced.
            int& count = counts[quest->id];
            count = quest->progress;
            for (const QuestTarget& target : quest->targets) {
                count += target.count;
            }
            const auto before = m_questCounts.find(quest->id);
            if (before != m_questCounts.end() && count > before->second) {
                m_progressAt = frame();
            }
        }
    }
    m_questCounts = std::move(counts);
    // Pushing its luck it leaves its quests on purpose until it dies: the
    // push is progress while it moves toward its goal, and at its end.
    m_progressAt = std::max(m_progressAt, m_bot.push.advancedAt());
    // Raid-held frames count only since the last progress, so they are dropped whenever progress
    // lands on this frame.
    if (m_progressAt == frame()) {
        m_raidHeldFrames = 0;
    }
    // Home during a raid on it, the player meets the raid: a raid whose
    // raiders never come to its stone holds it there, however long.
    if (own && m_bot.raids.raidedNow() && player()->getPosition().zone == own->housePosition.zone) {
        // These frames are subtracted from the stall time, so a raid that never reaches the stone
        // cannot set off the fault.
        ++m_raidHeldFrames;
    }
    m_progressLevel = std::max(m_progressLevel, level);
    m_progressGates = std::max(m_progressGates, gates);
    const int champion = worldRules().minCharacterLevel[toIndex(WorldDifficultyLevel::Champion)];
    // The longer window applies once the level reaches the Champion minimum, and only if that
    // minimum is positive.
    const int stallMinutes = champion > 0 && level >= champion ? kLateStallMinutes : kStallMinutes;
    if (frame() - m_progressAt - m_raidHeldFrames < stallMinutes * kFramesPerMinute) {
        return;
    }
    fault() << "no quest solved, no level gained and no gate woken in " << stallMinutes
            << " game minutes, nor a held quest moved on (since frame " << m_progressAt << ", level " << level
            << ", " << gates << " gates awake, " << m_raidHeldFrames / kFramesPerMinute
            << " more game minutes home while raided); the last of its play:\n"
            << m_ctx.traceTail();
    // The baseline is reset after a report, so a stall is reported once per window instead of on
    // every later frame.
    m_progressAt = frame();
    m_raidHeldFrames = 0;
}

void Tally::count(Figures& figures)
{
    Game& game = Game::get();
    const bool alive = player()->isAlive();
    // Only the step from alive to dead counts, so a body that stays dead is counted once.
    if (m_wasAlive && !alive) {
        ++figures.deaths;
        if (m_bot.push.pushing()) {
            m_bot.push.noteEnd();
            // With no recorded beginning the push is taken to begin now, which gives 0 minutes.
            const int begun = m_bot.push.begunAt() >= 0 ? m_bot.push.begunAt() : frame();
            figures.pushMinutes = static_cast<double>(frame() - begun) / kFramesPerMinute;
        }
        ++m_ctx.deaths;
        trace("dies");
        m_bot.recruits.noteDeath();
        // A death in its own town, where raiders and a raid's wait hold it,
        // says nothing of the way to the quest it last went after.
        const Covenant* own = player()->getCovenant();
        // A death at home or with no covenant is kept out of the quest and journey records.
        if (!own || player()->getPosition().zone != own->housePosition.zone) {
            m_bot.quests.noteDeathOnTheWay(m_bot.journey.pursued());
            m_bot.journey.noteDeath(player()->getPosition());
        }
        if (std::getenv("GLOAM_SELFPLAY_TRACE")) {
            traceDeath();
        }
        // The samples are cleared so the next death's trace shows only the life that led to it.
        m_last.clear();
    }
    m_wasAlive = alive;
    // Its last seconds (health, power, skills used), for a death's trace.
    if (alive && frame() % 10 == 0 && std::getenv("GLOAM_SELFPLAY_TRACE")) {
        m_last.push_back(
            {player()->getHealth(), player()->getStat(toIndex(CharacterStat::Power)), figures.hotBarUses});
        // At most kHealthKept samples are kept; the oldest is dropped first.
        if (m_last.size() > kHealthKept) {
            m_last.erase(m_last.begin());
        }
    }
    m_bot.gear.count(figures);
    // Quest numbers come round again: what was known of a quest the
    // player no longer holds is forgotten.
    if (frame() % 200 == 0) {
        m_bot.quests.forgetDropped();
        m_bot.hunt.forgetDropped();
    }
    m_bot.quests.countAccepted(figures);
    m_bot.recruits.count(figures);
    m_bot.quests.countSolved(figures);
    m_bot.quests.countDeliveries(figures);
    m_bot.quests.countGivenUp(figures);
    m_bot.loot.count(figures);
    m_bot.fights.count(figures);
    // A warp soon after the player used a gate is a gate travel.
    const bool warping = player()->isWarpPending();
    // Only the rising edge of a warp counts, and only while alive and within 200 frames of the
    // last gate use.
    if (warping && !m_wasWarping && alive && frame() - m_ctx.usedGateAt < 200) {
        ++figures.gateTravels;
        trace("travels by a gate");
    }
    m_wasWarping = warping;
    m_bot.relations.countOffers();
    m_bot.relations.countWorld(figures);
    m_levels.insert(player()->getPosition().zone);
    figures.peakEntities = std::max(figures.peakEntities, game.getEntityCount());
    const Covenant* own = player()->getCovenant();
    if (own && own->getLifestoneMaxHealth() > 0) {
        const float stone =
            static_cast<float>(own->getLifestoneHealth()) / static_cast<float>(own->getLifestoneMaxHealth());
        // A negative lowestStone means no reading yet, so the first fraction seen is taken as it
        // is.
        figures.lowestStone = figures.lowestStone < 0.0f ? stone : std::min(figures.lowestStone, stone);
    }
    m_bot.raids.countThreat();
    m_bot.relations.countDeclared(figures);
    m_bot.relations.checkOwnRaidEnded();
    checkProgress();
    m_bot.raids.countRaids(figures);
}

// The fight as it stood: the player's stats and gear, and the foes about it
// with theirs.
void Tally::traceDeath() const
{
    auto stats = [](const Sentient& a) {
        auto st = [&](CharacterStat s) { return a.getStat(toIndex(s)); };
        return formatString("health %d/%d, damage %d-%d per %d ms, attack %d, defense %d, armor %d, "
                            "resist %d %d %d %d %d %d",
                            a.getHealth(), st(CharacterStat::MaxHealth), st(CharacterStat::MinDamage),
                            st(CharacterStat::MaxDamage), st(CharacterStat::AttackSpeed),
                            st(CharacterStat::Attack), st(CharacterStat::Defense), st(CharacterStat::Armor),
                            st(CharacterStat::ResistancePhysical), st(CharacterStat::ResistanceFire),
                            st(CharacterStat::ResistanceCold), st(CharacterStat::ResistancePoison),
                            st(CharacterStat::ResistanceLightning), st(CharacterStat::ResistanceMagic));
    };
    trace(("  itself: " + stats(*player())).c_str());
    // Takes a pointer to a Sample member and lists that member from each kept sample, oldest
    // first.
    auto listed = [this](int Sample::*value) {
        std::string out;
        for (const Sample& sample : m_last) {
            out += formatString(" %d", sample.*value);
        }
        return out;
    };
    std::string effects;
    for (const StatusEffect* effect : player()->getStatusEffects()) {
        effects += " " + effect->getEntryName();
    }
    trace(formatString("  its health every half second before:%s; %d potions carried; under%s",
                       listed(&Sample::health).c_str(), m_ctx.carriedPotionCount(), effects.c_str())
              .c_str());
    // Skills used is the rise in the hot bar count from the first kept sample to the last, or 0
    // with none kept.
    trace(formatString("  its power every half second before:%s; %d skills used",
                       listed(&Sample::power).c_str(),
                       m_last.empty() ? 0 : m_last.back().uses - m_last.front().uses)
              .c_str());
    std::string worn = "  wears:";
    InventoryBase* inventory = player()->getInventory();
    const InventoryGroup* equipment = inventory ? inventory->getOwnGroup(kEquipment) : nullptr;
    // With no inventory or no equipment group the loop never runs, and the line shows only the
    // money.
    for (int slot = 0; equipment && slot < equipment->getSize(); ++slot) {
        if (const ItemBase* item = inventory->getItemAt(kEquipment, slot)) {
            worn += formatString(" %s (%d)", item->getName().c_str(), item->getPrice(1));
        }
    }
    trace(formatString("%s; money %d", worn.c_str(), money()).c_str());
    // Every entity slot is scanned; only living enemies in the player's zone and within 300 units
    // are listed.
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        auto* actor = dynamic_cast<Actor*>(Game::get().getEntity(i));
        if (actor && actor->isAlive() && player()->isEnemyOf(actor) &&
            actor->getPosition().zone == player()->getPosition().zone &&
            distance(actor->getPosition(), player()->getPosition()) < 300.0f) {
            const MonsterType* type = actor->getMonsterType();
            trace(formatString("  near: %s of level %d (covenant %d, %s, rarity %d)",
                               actor->getName().c_str(), actor->getStat(toIndex(CharacterStat::Level)),
                               actor->getCovenantIndex(),
                               type && type->getEntry() ? type->getEntry()->getName().c_str() : "-",
                               actor->getEnhancementRarity())
                      .c_str());
            trace(("    " + stats(*actor)).c_str());
        }
    }
}

void Tally::carryFrom(const Tally& before)
{
    // Levels visited add up across worlds: 2 carried in and 3 zones seen in the last world give 5.
    m_levelsBefore = before.m_levelsBefore + static_cast<int>(before.m_levels.size());
    m_stepMs = before.m_stepMs;
    m_frameMs = before.m_frameMs;
    // The stall window starts afresh at the new world's first frame, from its current level and
    // gates.
    m_progressAt = frame();
    m_progressLevel = ownLevel();
    m_progressGates = player()->getGates().getActivatedCount();
}

void Tally::recordFrame(double frameMs, double stepMs)
{
    m_frameMs.push_back(frameMs);
    m_stepMs.push_back(stepMs);
}

void Tally::finish(Figures& figures)
{
    // The values are taken by copy because sorting would reorder the recorded series. With none,
    // the figures stay as they were. The p99 index is min(n-1, n*99/100): 10 values give index 9
    // and 200 values give index 198.
    auto meanP99 = [](std::vector<double> values, double& mean, double& p99) {
        if (values.empty()) {
            return;
        }
        double sum = 0.0;
        for (double v : values) {
            sum += v;
        }
        std::sort(values.begin(), values.end());
        mean = sum / static_cast<double>(values.size());
        p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    };
    meanP99(m_stepMs, figures.stepMeanMs, figures.stepP99Ms);
    meanP99(m_frameMs, figures.frameMeanMs, figures.frameP99Ms);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is the peak resident size in kilobytes.
    figures.peakRssKb = usage.ru_maxrss;
    figures.levelsVisited = m_levelsBefore + static_cast<int>(m_levels.size());
    GameClient& client = GameClient::get();
    // Accepted offers sum three client results (trades, demands, gifts); rejected ones sum two
    // (trades and demands).
    figures.offersAccepted =
        client.getDiplomacyResultCount(toIndex(CovenantResponse::TradeAcceptedConfirmation)) +
        client.getDiplomacyResultCount(toIndex(CovenantResponse::DemandAcceptedConfirmation)) +
        client.getDiplomacyResultCount(toIndex(CovenantResponse::GiftAccepted));
    figures.offersRejected =
        client.getDiplomacyResultCount(toIndex(CovenantResponse::TradeRejectedConfirmation)) +
        client.getDiplomacyResultCount(toIndex(CovenantResponse::DemandRejectedConfirmation));
    figures.warnings = m_ctx.program.warningCount;
    m_bot.raids.judgeAtEnd(figures);
}

} // namespace selfplay
