#include "support/selfplay/Journey.h"

#include "engine/core/StringUtil.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/quests/Quest.h"
#include "game/world/AreaDefinition.h"
#include "game/world/World.h"
#include "support/selfplay/Bot.h"

#include <algorithm>
#include <optional>

namespace selfplay {

Journey::Journey(Bot& bot) : Part(bot) {}

int Journey::journeyGoal() const
{
    // Raided, it goes home to defend its stone.
    if (m_bot.raids.raidedNow()) {
        return player()->getCovenant()->housePosition.zone;
    }
    if (const std::optional<int> raidGate = m_bot.relations.raidGateLevel()) {
        return *raidGate;
    }
    // Pushing, it makes for the level it chose.
    if (m_bot.push.pushing() && m_bot.push.goal() >= 0) {
        return m_bot.push.goal();
    }
    // Of the quests to do, the one with the weakest monsters, but a
    // package first while its level is within reach: it runs out of time.
    // One too strong for the player waits until it has gained levels
    // elsewhere, or until its level has stood a while.
    int goal = -1;
    int goalMonsters = 0;
    int goalWeight = 0;
    m_pursued = -1;
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        Quest* quest = player()->getQuest(slot);
        if (!quest || !quest->isInUse() || m_bot.quests.unsolvable(quest->id)) {
            continue;
        }
        if (quest->isComplete()) {
            // A giver turned to stone takes nothing until it is cured,
            // which may be a quest of its own to go after meanwhile.
            const Entity* giver = Game::get().getEntity(m_bot.quests.solverOf(*quest));
            const auto* talker = dynamic_cast<const Actor*>(giver);
            if (giver && (!talker || Quests::canTalk(*talker))) {
                m_pursued = -1;
                return giver->getPosition().zone;
            }
        } else if (quest->getTargetLevel() >= 0 && !m_bot.quests.setAside(quest->id) &&
                   !m_bot.hunt.preyGone(*quest) && !shuns(m_bot.hunt.preyLevel(*quest))) {
            const int monsters = Quests::targetMonsterLevel(*quest);
            const int weight = quest->type == toIndex(QuestType::Delivery) && monsters <= ownLevel() + reach()
                                   ? -1
                                   : monsters;
            if (goal < 0 || weight < goalWeight) {
                goal = m_bot.hunt.preyLevel(*quest);
                goalMonsters = monsters;
                goalWeight = weight;
                m_pursued = quest->id;
            }
        }
    }
    if (goal > 0 && goalMonsters > ownLevel() + reach()) {
        const int training = trainingLevel();
        goal = training >= 0 ? training : goal;
    }
    // With no quest to go after it gains levels where foes stand, and
    // goes home now and then for new quests (holding none, as soon as the
    // givers may have new ones); holding few, it also goes home now and
    // then for more, as a player keeps a few in hand.
    const bool idle = goal < 0;
    const bool fewQuests = player()->countQuests() < kQuestsInHand;
    const int errandsAfter = player()->countQuests() == 0 ? 0
                             : idle                       ? kIdleErrandsEvery
                                                          : kFewQuestsErrandsEvery;
    const bool errandsDue = frame() >= m_bot.trade.nextErrandsAt() + errandsAfter && (idle || fewQuests);
    if (idle && !errandsDue) {
        goal = trainingLevel();
    }
    // A covenant without a recruit goes where a would-be recruit stands:
    // they wander the world, and one whose way never crossed the player's
    // was never asked.
    // A house without a guard, with the crystals for one, calls it home
    // first: a guard holds the stone while the player is away, and
    // looking for recruits it would stay away for good.
    // A package's time runs out: it is handed over before recruits and
    // guards are seen to.
    const bool delivering = goalWeight < 0;
    const int recruitAt = delivering ? -1 : m_bot.recruits.recruitLevel();
    if (recruitAt >= 0) {
        goal = recruitAt;
        m_pursued = -1;
    } else if (!delivering && m_bot.recruits.guardWanted()) {
        goal = player()->getCovenant()->housePosition.zone;
        m_pursued = -1;
    } else if (const int ground = delivering ? -1 : recruitGround(); ground >= 0) {
        goal = ground;
        m_pursued = -1;
    }
    // Under threat of a raid, or while a covenant that raided it lately
    // may be back, it goes only where it is quickly home from; a threat
    // that brings no raid holds it only every other ten minutes, or a
    // raid that never comes would keep it home for good. Kept to its town
    // instead, two raiders taking turns held it there for good.
    if (m_bot.raids.threatHolds() || m_bot.raids.raidsExpected()) {
        const int here = player()->getPosition().zone;
        if (goal >= 0 && !m_bot.raids.nearHome(goal)) {
            return m_bot.raids.nearHome(here) ? -1 : player()->getCovenant()->housePosition.zone;
        }
        if (goal < 0 && !m_bot.raids.nearHome(here)) {
            return player()->getCovenant()->housePosition.zone;
        }
    }
    if (errandsDue && recruitAt < 0) {
        return 0;
    }
    return goal;
}

int Journey::trainingLevel() const
{
    if (frame() < m_trainingUntil && m_trainingFor == ownLevel()) {
        return m_training;
    }
    m_trainingUntil = frame() + kFramesPerMinute;
    m_trainingFor = ownLevel();
    const LevelFlood flood = RoutePlanner::floodLevel(player()->getPosition());
    const int own = ownLevel();
    World& world = World::get();
    const std::map<int, int> foes = foesByLevel();
    int best = -1;
    int bestMonsters = -1;
    int bestWay = 0;
    int bestCost = 0;
    for (int level = 1; level < world.getLevelCount(); ++level) {
        const int monsters = world.getLevelMonsterLevel(level);
        const auto barred = m_barredTraining.find(level);
        if (monsters > own + 1 || (barred != m_barredTraining.end() && barred->second > frame()) ||
            shuns(level)) {
            continue;
        }
        const auto standing = foes.find(level);
        if ((standing == foes.end() || standing->second < kFewFoes) && unexploredBlocks(level) < kFewBlocks) {
            continue;
        }
        const int way =
            level == flood.zone ? 0 : m_bot.planner.stepTowards(level, flood, -1, shunnedLevels()).levels;
        if (way < 0) {
            continue;
        }
        const int cost = way + (monsters <= own - kEasier ? 0 : kEasier);
        if (best < 0 || cost < bestCost || (cost == bestCost && monsters > bestMonsters)) {
            best = level;
            bestMonsters = monsters;
            bestWay = way;
            bestCost = cost;
        }
    }
    if (best != m_training) {
        trace(formatString("player of level %d trains on level %d (monsters %d, %d levels away)", own, best,
                           bestMonsters, bestWay)
                  .c_str());
    }
    m_training = best;
    return best;
}

int Journey::reach() const
{
    if (ownLevel() != m_levelSeen) {
        m_levelSeen = ownLevel();
        m_levelSince = frame();
    }
    return frame() - m_levelSince >= kStaleLevel ? kStaleReach : kReach;
}

bool Journey::worldOutgrown() const
{
    World& world = World::get();
    for (int level = 1; level < world.getLevelCount(); ++level) {
        if (world.getLevelMonsterLevel(level) > ownLevel()) {
            return false;
        }
    }
    return true;
}

bool Journey::harderWorldOpen() const
{
    const GameRules& rules = worldRules();
    for (int difficulty = rules.worldDifficulty + 1; difficulty < kWorldDifficultyCount; ++difficulty) {
        if (ownLevel() >= rules.minCharacterLevel[static_cast<size_t>(difficulty)]) {
            return true;
        }
    }
    return false;
}

int Journey::unexploredBlocks(int level)
{
    const GameRules& rules = worldRules();
    int count = 0;
    for (int block = 0; block < rules.blocksAcross * rules.blocksDown; ++block) {
        count += Game::get().isBlockPopulated(level, block) ? 0 : 1;
    }
    return count;
}

int Journey::recruitGround() const
{
    const Covenant* own = player()->getCovenant();
    if (!own || !own->hasRoomForRecruit() || own->getRecruitCount() > 0 || m_ctx.letsRaidsThrough ||
        m_bot.recruits.recruitLevel() >= 0) {
        return -1;
    }
    // Its two minutes there count from its arrival.
    if (m_ground >= 0 && m_ground != player()->getPosition().zone) {
        m_groundLeft = unexploredBlocks(m_ground);
        m_groundProgressAt = frame();
    } else if (m_ground >= 0) {
        const int left = unexploredBlocks(m_ground);
        if (left < m_groundLeft) {
            m_groundLeft = left;
            m_groundProgressAt = frame();
        } else if (frame() - m_groundProgressAt > 2 * kFramesPerMinute) {
            trace(formatString("explores no more of level %d: its blocks left are out of its way", m_ground)
                      .c_str());
            m_barredGround[m_ground] = frame() + 20 * kFramesPerMinute;
            m_groundUntil = 0;
        }
    }
    if (frame() < m_groundUntil && (m_ground < 0 || unexploredBlocks(m_ground) >= kFewBlocks)) {
        return m_ground;
    }
    m_groundUntil = frame() + kFramesPerMinute;
    const LevelFlood flood = RoutePlanner::floodLevel(player()->getPosition());
    World& world = World::get();
    struct Ground {
        int level;
        int way;
        float chance;
    };
    std::vector<Ground> grounds;
    for (int level = 1; level < world.getLevelCount(); ++level) {
        const AreaDefinition* area = world.getLevelDefinition(level);
        const float chance = area ? area->npcSpawnChance : 0.0f;
        const auto barred = m_barredGround.find(level);
        if (chance <= 0.0f || world.getLevelMonsterLevel(level) > ownLevel() || shuns(level) ||
            unexploredBlocks(level) < kFewBlocks ||
            (barred != m_barredGround.end() && barred->second > frame())) {
            continue;
        }
        const int way =
            level == flood.zone ? 0 : m_bot.planner.stepTowards(level, flood, -1, shunnedLevels()).levels;
        if (way >= 0) {
            grounds.push_back({level, way, chance});
        }
    }
    // A level farther by one where they come likelier is worth the way.
    int nearestWay = -1;
    for (const Ground& g : grounds) {
        nearestWay = nearestWay < 0 ? g.way : std::min(nearestWay, g.way);
    }
    int best = -1;
    int bestWay = 0;
    float bestChance = 0.0f;
    for (const Ground& g : grounds) {
        if (g.way <= nearestWay + 1 &&
            (best < 0 || g.chance > bestChance || (g.chance == bestChance && g.way < bestWay))) {
            best = g.level;
            bestWay = g.way;
            bestChance = g.chance;
        }
    }
    if (best != m_ground) {
        trace(best >= 0
                  ? formatString("looks for would-be recruits on level %d (%d levels away)", best, bestWay)
                        .c_str()
                  : "finds no level left to look for would-be recruits on");
        m_groundLeft = best >= 0 ? unexploredBlocks(best) : 0;
        m_groundProgressAt = frame();
    }
    m_ground = best;
    return best;
}

bool Journey::exploresForRecruits() const
{
    return m_ground >= 0 && m_ground == player()->getPosition().zone && recruitGround() == m_ground;
}

std::map<int, int> Journey::foesByLevel() const
{
    std::map<int, int> foes;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        auto* actor = dynamic_cast<Actor*>(Game::get().getEntity(i));
        if (actor && actor->isAlive() && actor->getMonsterType() && player()->isEnemyOf(actor)) {
            ++foes[actor->getPosition().zone];
        }
    }
    return foes;
}

void Journey::noteDeath(const ZonePosition& where)
{
    std::erase_if(m_deaths, [&](const Death& d) { return frame() - d.frame > kShunFrames; });
    const bool again = std::any_of(m_deaths.begin(), m_deaths.end(), [&](const Death& d) {
        return d.where.zone == where.zone && distance(d.where, where) < kSamePlace;
    });
    m_deaths.push_back({where, frame()});
    if (again && where.zone > 0) {
        Shunned& shunned = m_shunned[where.zone];
        const int times = ownLevel() < shunned.ownLevel + kOutgrowLevels ? shunned.times + 1 : 1;
        shunned = {frame() + kShunFrames, ownLevel(), times};
        m_trainingUntil = 0;
        trace(formatString("keeps off level %d, where it died twice%s", where.zone,
                           times > 1 ? " again: its quests there and beyond are given up" : "")
                  .c_str());
    }
}

bool Journey::behindDeadlyLevel(int goal) const
{
    std::set<int> deadly;
    for (const auto& [level, shunned] : m_shunned) {
        if (shunned.times > 1 && ownLevel() < shunned.ownLevel + kOutgrowLevels) {
            deadly.insert(level);
        }
    }
    if (deadly.empty() || goal < 0) {
        return false;
    }
    const LevelFlood flood = RoutePlanner::floodLevel(player()->getPosition());
    if (deadly.contains(goal) || goal == flood.zone) {
        return deadly.contains(goal);
    }
    const LevelStep step = m_bot.planner.stepTowards(goal, flood, -1, deadly);
    return !step.gate && step.side < 0;
}

bool Journey::shuns(int level) const
{
    const auto shunned = m_shunned.find(level);
    return shunned != m_shunned.end() && shunned->second.until > frame() &&
           ownLevel() < shunned->second.ownLevel + kOutgrowLevels;
}

std::set<int> Journey::shunnedLevels() const
{
    std::set<int> levels;
    for (const auto& [level, shunned] : m_shunned) {
        if (shuns(level)) {
            levels.insert(level);
        }
    }
    return levels;
}

bool Journey::keepOffWay(int goal)
{
    const int slot = m_pursued >= 0 ? player()->findQuestSlot(m_pursued) : -1;
    Quest* pursued = slot >= 0 ? player()->getQuest(slot) : nullptr;
    if (pursued && m_bot.hunt.preyLevel(*pursued) == goal && !m_bot.quests.setAside(m_pursued)) {
        trace(formatString("sets quest %d aside: every way to level %d passes where it died twice", m_pursued,
                           goal)
                  .c_str());
        m_bot.quests.putAside(m_pursued, frame() + kShunFrames);
        return true;
    }
    if (goal == m_training) {
        barTraining(goal);
        return true;
    }
    return false;
}

void Journey::barTraining(int level)
{
    m_barredTraining[level] = frame() + 20 * kFramesPerMinute;
    m_trainingUntil = 0;
}

} // namespace selfplay
