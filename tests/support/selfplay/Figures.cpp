/*
 * Prints a run's Figures as one line on standard output, in a fixed order of labelled counts,
 * timings, the worlds' ends and the end hash, then flushes it.
 */
#include "support/selfplay/Figures.h"

#include <cstdio>

namespace selfplay {

void printFigures(uint32_t seed, int minutes, const Figures& f)
{
    // The arguments follow the format's conversions one for one, so a field added to the line
    // needs its conversion and its argument at the same place in both lists. lowestStone is
    // widened to double for %.2f, peakRssKb is a long for %ld, endHash goes in as unsigned long
    // long for %016llx (sixteen hex digits, zero-padded), and playerClass and worldEnds go in as C
    // strings. kEarlyMinutes is printed beside earlyKills so the line names the window those kills
    // were counted in.
    std::printf(
        "seed %u (%s), %d game minutes: quests %d accepted / %d solved (%d beyond the tutorial) / %d "
        "rewarded / %d given up; deliveries %d taken / %d delivered / %d given up / %d lapsed; %d bought, "
        "%d sold, %d purchases refused, "
        "%d equipped, %d looted, %d chests opened; offers %d accepted / %d rejected of %d / %d answered; "
        "%d recruits, "
        "%d guards; raids %d on it (%d met, %d beaten off before it came) / %d by it / %d others, lowest "
        "stone %.2f; %d deaths / %d "
        "resurrections, push %.1f game minutes to its death; %d gate travels, "
        "%d levels, %d kills (%d in the first %d game minutes), %d skills used by hot bar keys; peak %d "
        "entities, RSS %ld KB; step %.3f ms mean / %.3f p99, frame %.3f "
        "ms mean / %.3f p99; computer covenants %d, destroyed %d by its covenant / %d by another / %d by "
        "monsters; allied victory %d offered / %d accepted / %d rejected; %d new worlds (%d left with %d "
        "quests in hand); worlds %s; %d warnings; wall %.1f s; end hash %016llx\n",
        seed, f.playerClass, minutes, f.questsAccepted, f.questsSolved, f.questsBeyondTutorial,
        f.questsRewarded, f.questsGivenUp, f.deliveriesTaken, f.deliveriesDone, f.deliveriesGivenUp,
        f.deliveriesLapsed, f.bought, f.sold, f.refused, f.equipped, f.looted, f.chestsOpened,
        f.offersAccepted, f.offersRejected, f.acceptsClicked, f.rejectsClicked, f.recruits, f.guards,
        f.raidsOnPlayer, f.raidsMet, f.raidsBeatenOff, f.raidsByPlayer, f.raidsOther,
        static_cast<double>(f.lowestStone), f.deaths, f.resurrections, f.pushMinutes, f.gateTravels,
        f.levelsVisited, f.kills, f.earlyKills, kEarlyMinutes, f.hotBarUses, f.peakEntities, f.peakRssKb,
        f.stepMeanMs, f.stepP99Ms, f.frameMeanMs, f.frameP99Ms, f.computerCovenants, f.destroyedBySide,
        f.destroyedByOther, f.destroyedByMonsters, f.alliedOffered, f.alliedAccepted, f.alliedRejected,
        f.worldsMovedOn, f.worldsLeftWithQuests, f.questsLeftInHand, f.worldEnds.c_str(), f.warnings,
        f.wallSeconds, static_cast<unsigned long long>(f.endHash));
    // Flushed at once so the line leaves stdout's buffer now rather than whenever the stream next
    // fills or closes.
    std::fflush(stdout);
}

} // namespace selfplay
