#include "support/selfplay/PlaySummary.h"

#include "engine/core/StringUtil.h"
#include "engine/data/DatabaseEntry.h"
#include "game/covenants/ActorCovenant.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/PendingOffer.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/GateList.h"
#include "game/definitions/ItemBase.h"
#include "game/definitions/MonsterType.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/entities/Recruit.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestDefinition.h"
#include "game/skills/StatusEffect.h"
#include "game/world/Game.h"
#include "game/world/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace selfplay {

namespace {

// A guard's health may move this much between the save and the resumed
// game's first steps (regeneration, a blow in a raid).
constexpr int kGuardHealthMargin = 10;

// The game time of the steps kept after a save (a join runs fewer).
constexpr float kJoinStepsSeconds = 1.0f;

// A time left is compared to this much: the saved clock and deadline are
// floats.
constexpr double kTimeLeftMargin = 0.01;

// The computer covenant a line is of ("covenant 2 member 0", "recruit quest
// of covenant 1"); -1 for the player's and the world's lines.
int covenantOfLine(const std::string& what)
{
    const size_t at = what.find("covenant ");
    if (at == std::string::npos || at + 9 >= what.size() ||
        !std::isdigit(static_cast<unsigned char>(what[at + 9]))) {
        return -1;
    }
    return std::atoi(what.c_str() + at + 9);
}

// What a battle or an adventure's start rolls: its members' levels,
// experience and whereabouts, what they bring its holdings, and the kills
// its recruit quest counts; and the crystals a deal moves.
bool rolledLine(const PlaySummary& saved, const std::string& what)
{
    const int covenant = covenantOfLine(what);
    const bool crystals = what.ends_with(" crystals");
    return ((what.find(" member ") != std::string::npos || what.ends_with(" holdings") || crystals ||
             what.starts_with("recruit quest of ")) &&
            saved.rolling.contains(covenant)) ||
           (crystals && saved.dealing.contains(covenant));
}

std::string questLine(const QuestBase& quest)
{
    std::string targets;
    for (const QuestTarget& target : quest.targets) {
        targets += formatString(" %d of %d", target.count, target.needed);
    }
    return formatString(
        "type %d, level %d, goal %d, progress %d, targets [%s ], xp %d, money %d, complete %d, "
        "failed %d, open %d",
        quest.type, quest.level, quest.goal, quest.progress, targets.c_str(), quest.xpReward,
        quest.moneyReward, quest.isComplete(), quest.failed, quest.open);
}

// A quest's line, and its time left when it has a deadline (the record of
// one without keeps whatever an earlier quest of its slot left there).
void addQuest(PlaySummary& state, const std::string& what, const QuestBase& quest)
{
    state.lines[what] = questLine(quest);
    if (quest.definition && quest.definition->maxTime > 0.0f) {
        state.questTimeLeft[what] = quest.getTimeLeft(Game::get().getClock());
    }
}

std::string effectNames(const std::vector<StatusEffect*>& effects)
{
    std::vector<std::string> names;
    for (const StatusEffect* effect : effects) {
        const DatabaseEntry* entry = effect ? effect->getEntry() : nullptr;
        names.push_back(entry ? entry->getName() : "?");
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

std::string recruitLine(const Recruit& recruit)
{
    const int level = toIndex(CharacterStat::Level);
    const int maxHealth = toIndex(CharacterStat::MaxHealth);
    const int attack = toIndex(CharacterStat::Attack);
    if (const Actor* body = recruit.getActor()) {
        // A body's passing effects (a curse, a sprint) are the moment's.
        const std::vector<StatusEffect*> lasting = recruit.lastingEffects(*body);
        const CounterList stats = body->walkingStatsWith(lasting);
        return formatString("%s: level %d, maximum health %d, attack %d, effects %s",
                            body->getMonsterType() ? body->getMonsterType()->getName().c_str() : "?",
                            stats.get(level), stats.get(maxHealth), stats.get(attack),
                            effectNames(lasting).c_str());
    }
    return formatString("record only: level %d, maximum health %d, attack %d", recruit.getStat(level),
                        recruit.getStat(maxHealth), recruit.getStat(attack));
}

std::string activatedGates(const GateList& gates)
{
    std::string places;
    for (const GateRecord& record : gates.getRecords())
        places += record.activated ? formatString(" %d", record.zone) : "";
    return places.empty() ? " none" : places;
}

int standingGuards(const Covenant& covenant)
{
    int standing = 0;
    for (int place = 0; place < Covenant::kGuardSlots; ++place)
        standing += covenant.getGuard(place) && !covenant.getGuard(place)->isDead() ? 1 : 0;
    return standing;
}

} // namespace

PlaySummary summarizePlay(const Player& player)
{
    PlaySummary state;
    state.clock = Game::get().getClock().toSeconds();
    const Covenant* own = player.getCovenant();
    for (int slot = 0; own && slot < own->getRecruitSlotCount(); ++slot) {
        if (const Recruit* recruit = own->getRecruit(slot)) {
            state.lines[formatString("recruit %d", slot)] = recruitLine(*recruit);
            ++state.recruits;
        }
    }
    // A guard whose contract broke free is hired no more, though it may
    // still stand there.
    for (int place = 0; own && place < Covenant::kGuardSlots; ++place) {
        const ItemBase* contract = player.getItem(toIndex(InventoryGroupIndex::House), place);
        const auto* guard = dynamic_cast<const Actor*>(own->getGuard(place));
        if (guard && guard->isAlive() && contract && contract->getItemType() == ItemType::Guard &&
            !contract->hasBrokenFree()) {
            const std::string kind = guard->getMonsterType() ? guard->getMonsterType()->getName() : "?";
            state.guardHealth[formatString("guard %d (%s)", place, kind.c_str())] = static_cast<int>(
                std::lround(100.0 * guard->getHealth() / std::max(1, guard->getMaxHealth())));
        }
    }
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        const Quest* quest = player.getQuest(slot);
        if (quest && quest->isInUse()) {
            addQuest(state, formatString("held quest %d", quest->id), *quest);
        }
    }
    // The player: its stats as its worn items and effects make them, its
    // effects, and the gates of both its lists.
    std::string stats;
    for (CharacterStat stat :
         {CharacterStat::Level, CharacterStat::Xp, CharacterStat::Strength, CharacterStat::Dexterity,
          CharacterStat::Vitality, CharacterStat::Intelligence, CharacterStat::Spirit,
          CharacterStat::MaxHealth, CharacterStat::Attack, CharacterStat::Armor}) {
        stats += formatString(" %d", player.getStat(toIndex(stat)));
    }
    // Its lasting effects (regeneration, a worn set's bonus); one that
    // passes (a shield, a poison) is the moment's, and so are the stats it
    // changes.
    std::vector<StatusEffect*> lasting;
    for (StatusEffect* effect : player.getStatusEffects()) {
        if (effect && effect->forever) {
            lasting.push_back(effect);
        }
    }
    state.passingEffects = lasting.size() != player.getStatusEffects().size();
    state.lines["player stats"] = stats;
    state.lines["player effects"] = effectNames(lasting);
    auto& lists = const_cast<Player&>(player);
    state.lines["player gates"] = activatedGates(lists.getGates());
    state.lines["player covenant gates"] = activatedGates(lists.getGatesCopy());
    const int money = toIndex(CovenantStat::Money);
    if (own) {
        state.lines["player covenant"] =
            formatString("crystals %d, guards %d, raiding %d", own->stats.get(money), standingGuards(*own),
                         own->raidTarget);
    }
    const Game& game = Game::get();
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        const auto* covenant = dynamic_cast<const ActorCovenant*>(game.getCovenant(i));
        if (!covenant) {
            continue;
        }
        // Its recruit quest, and its answer to the quest's candidate.
        if (covenant->quest && covenant->quest->level >= 0) {
            addQuest(state, formatString("recruit quest of covenant %d", i), *covenant->quest);
            const bool asked = covenant->questCandidate.get() || covenant->questCandidateLoaded;
            state.lines[formatString("covenant %d candidate", i)] = !asked ? "not asked"
                                                                    : covenant->questCandidateWilling
                                                                        ? "willing"
                                                                        : "refused";
        }
        // A timer that runs out within the join's steps. One left run out
        // waits for a state that looks at it again and rolls nothing now,
        // but an adventure's battles and end, looked at every step.
        const bool adventuring = covenant->adventureState == ActorCovenant::kAdventuring;
        // A covenant between adventures forms its next party by chance at
        // its next step (a visit whose rest has run out goes idle first).
        const Timer& rest = covenant->restTimer;
        const bool restDone = !rest.running || rest.remaining <= 0.0f;
        const int between = covenant->adventureState;
        if (covenant->adventureType != ActorCovenant::kNoAdventure &&
            (between == ActorCovenant::kIdle || between == ActorCovenant::kReturned ||
             (between == ActorCovenant::kVisitingTown && restDone))) {
            state.rolling.insert(i);
        }
        // On an adventure for a willing candidate, a member away without a
        // level is sent to one drawn at its depth at every step, and finds
        // it (with its experience) as soon as the world has one.
        const World* world = World::instance();
        if (adventuring && covenant->quest && covenant->quest->level != -1 &&
            covenant->questCandidateWilling && world) {
            for (int slot = 0; slot < covenant->getRecruitSlotCount(); ++slot) {
                const Recruit* recruit = covenant->getRecruit(slot);
                const int depth =
                    recruit && recruit->away && recruit->levelIndex < 0 ? recruit->targetDepth(0) : -1;
                if (depth > 0 && world->pickLevelForMonsterLevel(depth, 0.0f, false) >= 0) {
                    state.rolling.insert(i);
                }
            }
        }
        for (const Timer* timer : {&covenant->battleTimer, &covenant->adventureTimer, &covenant->restTimer,
                                   &covenant->relationChangeTimer, &covenant->adventureTypeTimer,
                                   &covenant->stopRaidTimer, &covenant->guardChangeTimer}) {
            const bool everyStep =
                adventuring && (timer == &covenant->battleTimer || timer == &covenant->adventureTimer);
            if (timer->running && timer->remaining <= kJoinStepsSeconds &&
                (timer->remaining > 0.0f || everyStep)) {
                state.rolling.insert(i);
            }
        }
        // Its review of its relations deals with every computer covenant;
        // an offer another one has not answered yet is sent again when its
        // time runs out.
        const Timer& review = covenant->relationChangeTimer;
        for (int other = 0; other < game.getCovenantCount() && other < CovenantBase::kMaxCovenants; ++other) {
            const PendingOffer& pending = covenant->getPendingOffer(other);
            const bool sentAgain =
                pending.active && !pending.offer.terms.empty() && pending.timeLeft <= kJoinStepsSeconds;
            const auto* partner = dynamic_cast<const ActorCovenant*>(game.getCovenant(other));
            if (partner && !partner->destroyed &&
                ((review.running && review.remaining <= kJoinStepsSeconds) || (sentAgain && other != i))) {
                state.dealing.insert(i);
                state.dealing.insert(other);
            }
        }
        for (int slot = 0; slot < covenant->getRecruitSlotCount(); ++slot) {
            if (const Recruit* recruit = covenant->getRecruit(slot)) {
                state.lines[formatString("covenant %d member %d", i, slot)] =
                    formatString("level %d, xp %d, away %d", recruit->getStat(toIndex(CharacterStat::Level)),
                                 recruit->getStat(toIndex(CharacterStat::Xp)), recruit->away);
            }
        }
        state.lines[formatString("covenant %d holdings", i)] = formatString(
            "levels found %d, stone maximum %d, guards %d",
            static_cast<int>(std::count(covenant->knownLevels.begin(), covenant->knownLevels.end(), true)),
            covenant->getLifestoneMaxHealth(), standingGuards(*covenant));
        state.lines[formatString("covenant %d crystals", i)] = formatString("%d", covenant->stats.get(money));
    }
    // A war between factions is a quest of the Game's, whose targets each
    // need one.
    for (int number = 0; number < game.getQuestTableSize(); ++number) {
        const Quest* quest = game.getQuest(number);
        if (quest && quest->type == toIndex(QuestType::War)) {
            addQuest(state, formatString("war quest %d", number), *quest);
        }
    }
    return state;
}

size_t rolledLineCount(const PlaySummary& saved)
{
    return static_cast<size_t>(
        std::count_if(saved.lines.begin(), saved.lines.end(),
                      [&saved](const auto& line) { return rolledLine(saved, line.first); }));
}

std::vector<std::string> comparePlaySummaries(const PlaySummary& saved, const PlaySummary& resumed,
                                              const std::vector<PlaySummary>& played, bool stepped)
{
    // After the resumed game's own steps, a line as a played step after the
    // save left it is no difference; before them only the saved line is.
    auto asPlayed = [&](const std::string& what, const std::string* line) {
        return stepped && std::any_of(played.begin(), played.end(), [&](const PlaySummary& step) {
                   const auto found = step.lines.find(what);
                   return line ? found != step.lines.end() && found->second == *line
                               : found == step.lines.end();
               });
    };
    std::vector<std::string> differences;
    // Before the resumed game's own steps nothing is its own draw.
    auto rolled = [&](const std::string& what) { return stepped && rolledLine(saved, what); };
    for (const auto& [what, line] : saved.lines) {
        if ((what == "player stats" && (saved.passingEffects || resumed.passingEffects)) || rolled(what)) {
            continue;
        }
        const auto found = resumed.lines.find(what);
        if (found == resumed.lines.end()) {
            if (!asPlayed(what, nullptr)) {
                differences.push_back(what + ": " + line + ", then gone");
            }
        } else if (found->second != line && !asPlayed(what, &found->second)) {
            differences.push_back(what + ": " + line + ", then " + found->second);
        }
    }
    for (const auto& [what, line] : resumed.lines) {
        if (!saved.lines.contains(what) && !asPlayed(what, &line) && !rolled(what)) {
            differences.push_back(what + ": none, then " + line);
        }
    }
    // A quest's time left runs down with the clock, by no more than the
    // join's steps; before them the clock is the saved one.
    const double advance = resumed.clock - saved.clock;
    if (stepped ? advance < 0.0 || advance > kJoinStepsSeconds : advance != 0.0) {
        differences.push_back(formatString("world clock: %.3f s, then %.3f s", saved.clock, resumed.clock));
    }
    for (const auto& [what, left] : saved.questTimeLeft) {
        const auto found = resumed.questTimeLeft.find(what);
        const double expected =
            std::max(0.0, left - std::clamp(advance, 0.0, static_cast<double>(kJoinStepsSeconds)));
        if (found != resumed.questTimeLeft.end() && std::abs(found->second - expected) > kTimeLeftMargin) {
            differences.push_back(
                formatString("%s: %.2f s left, then %.2f s", what.c_str(), left, found->second));
        }
    }
    for (const auto& [what, health] : saved.guardHealth) {
        const auto found = resumed.guardHealth.find(what);
        if (found == resumed.guardHealth.end()) {
            differences.push_back(formatString("%s: %d %% health, then gone", what.c_str(), health));
        } else if (std::abs(found->second - health) > kGuardHealthMargin) {
            differences.push_back(
                formatString("%s: %d %% health, then %d %%", what.c_str(), health, found->second));
        }
    }
    for (const auto& [what, health] : resumed.guardHealth) {
        if (!saved.guardHealth.contains(what)) {
            differences.push_back(formatString("%s: none, then %d %% health", what.c_str(), health));
        }
    }
    return differences;
}

size_t questLineCount(const PlaySummary& state)
{
    return static_cast<size_t>(std::count_if(state.lines.begin(), state.lines.end(), [](const auto& line) {
        return line.first.find("quest ") != std::string::npos;
    }));
}

} // namespace selfplay
