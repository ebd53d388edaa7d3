#pragma once

// Figures and progress: what the server did with the player's asks, counted
// each frame into the run's figures, and the stall check (thirty game
// minutes without progress are a fault).
#include "support/selfplay/Part.h"

#include <map>
#include <set>
#include <vector>

namespace selfplay {

class Tally : public Part {
public:
    explicit Tally(Bot& bot);

    // What the server did with the player's asks this frame.
    void count(Figures& figures);

    // The frames since the player last made progress (those home while
    // raided not counted).
    int framesWithoutProgress() const { return frame() - m_progressAt - m_raidHeldFrames; }

    // A quest solved: progress.
    void noteProgress()
    {
        m_progressAt = frame();
        m_raidHeldFrames = 0;
    }

    // A frame's time in the program and the server's step in it.
    void recordFrame(double frameMs, double stepMs);

    // The figures of the whole run, at its end.
    void finish(Figures& figures);

    // The run's frame times and levels seen from the world before; the new
    // world is progress.
    void carryFrom(const Tally& before);

private:
    // Thirty game minutes (an hour from level 30) with no quest solved or
    // moved on (a kill or a thing counted for one it holds: a quest's prey
    // comes back only as fast as it respawns), no level gained and no gate
    // woken while the player's covenant stands are a stuck game: a fault,
    // with the trace that led there. Time the player spends home while a
    // raid on it lasts is not counted: it must stay by its stone until the
    // raiders are gone, however long they stand elsewhere.
    void checkProgress();

    void traceDeath() const;

    static constexpr int kStallMinutes = 30;
    // From the level that opens a harder world (30) a level takes over an
    // hour of kills (some 150 of them), and a quest about as long: an hour.
    static constexpr int kLateStallMinutes = 60;

    bool m_wasAlive = true;
    bool m_wasWarping = false;
    int m_progressAt = 0;
    int m_raidHeldFrames = 0; // since m_progressAt, home while raided
    int m_progressLevel = 0;
    int m_progressGates = 0;
    std::map<int, int> m_questCounts; // held quest id: its progress and targets' counts
    std::set<int> m_levels;
    int m_levelsBefore = 0; // the levels seen in the worlds before
    std::vector<double> m_stepMs;
    std::vector<double> m_frameMs;
    static constexpr size_t kHealthKept = 24;
    struct Sample {
        int health = 0;
        int power = 0;
        int uses = 0; // skills used so far
    };
    std::vector<Sample> m_last; // traced: every half second, the last twelve seconds
};

} // namespace selfplay
