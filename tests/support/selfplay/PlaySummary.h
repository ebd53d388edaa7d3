#pragma once

// What a save must bring back for play, summed up from the server: the
// player's stats, effects and gates (both lists), its recruits (level,
// maximum health and attack as a body made from its record has them, and
// the effects such a body is given), its covenant's crystals and the guards
// its contracts keep standing at its house with their health, the covenant
// its own raid is on, the quests it holds; the computer covenants' members
// (level, experience, away), levels found, crystals, stone, guards, recruit
// quests and answers to their candidates; and the Game's wars between
// factions. A quest is its goal, progress, targets' counts, rewards,
// completion and time left.
// Taken at a save and again in the game resumed from it, the two differ
// only where the save lost or changed something.
#include <map>
#include <set>
#include <string>
#include <vector>

class Player;

namespace selfplay {

struct PlaySummary {
    // One line per recruit, held quest and covenant quest, by what it is.
    std::map<std::string, std::string> lines;
    // Guards standing at the house: health in per cent of their maximum,
    // which moves a little in the steps between a save and its resume.
    std::map<std::string, int> guardHealth;
    // The world clock and the time left to each quest's deadline (of those
    // with one), in seconds: the join's steps spend some of it.
    double clock = 0.0;
    std::map<std::string, double> questTimeLeft;
    int recruits = 0;
    // Computer covenants with a timer ending within the steps a join may
    // run: what it then rolls (a battle's xp and recruits, a party's level
    // and whereabouts) is the resumed game's own draw, so after those steps
    // their members', holdings' and crystals' lines are not compared.
    std::set<int> rolling;
    // Computer covenants that may deal within those steps: all others when
    // a covenant's review of its relations falls due in them (its demands,
    // trades and gifts are answered at once, with the resumed game's own
    // draws), and both sides of an offer sent again in them. After those
    // steps their crystals are not compared.
    std::set<int> dealing;
    // The player has an effect that passes: its stats are the moment's.
    bool passingEffects = false;
};

PlaySummary summarizePlay(const Player& player);

// What differs, one text each ("guard 0 (TownGuard): 100 % health, then
// gone"); empty when the resumed state is the saved one. `stepped`: the
// resumed game has run world steps since its load (the join runs some of
// its own): a line one of the steps played after the save (played, in
// order) shows as well is no difference, the rolling and dealing
// covenants' lines are left out, and the quests' time left may be short by
// the clock's advance. Before them (the load and the join alone) every line
// and time left is the saved one.
std::vector<std::string> comparePlaySummaries(const PlaySummary& saved, const PlaySummary& resumed,
                                              const std::vector<PlaySummary>& played, bool stepped);

// The lines a comparison after the resumed game's steps leaves out.
size_t rolledLineCount(const PlaySummary& saved);

// The quests' lines compared: the player's, the covenants' recruit quests
// and the wars.
size_t questLineCount(const PlaySummary& state);

} // namespace selfplay
