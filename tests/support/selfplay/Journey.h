#pragma once

// Where the player goes: the level its quests call it to, home when its
// stone is raided or a raid threatens, and where it trains meanwhile.
#include "support/selfplay/Part.h"

#include <map>
#include <set>
#include <vector>

namespace selfplay {

class Journey : public Part {
public:
    static constexpr int kReach = 1; // monster levels above its own a quest may send it to
    // … once its level has stood kStaleLevel: at a high level a level takes
    // over an hour of kills, and a quest a little above it is the way on.
    static constexpr int kStaleReach = 3;
    static constexpr int kStaleLevel = 10 * kFramesPerMinute;

    explicit Journey(Bot& bot);

    // The level the player's quests call it to: a done quest's giver, else
    // the target of one it holds; -1 for none.
    int journeyGoal() const;

    // Where the player gains levels: a kill of a foe not above its own level
    // brings the same experience whatever the foe's level, so the nearest
    // level with foes to kill whose monsters are at most one above its own,
    // one whose monsters stand kEasier below it counting as kEasier levels
    // nearer (the harder of two as near). A level has foes to kill while
    // some stand or blocks are unexplored (a block's monsters come when the
    // player first nears it; a cleared level's dead come back only while a
    // quest is about it).
    int trainingLevel() const;
    // The level it last chose to train on.
    int trainedLevel() const { return m_training; }
    // No foe it can reach is left there: another level for a while.
    void barTraining(int level);

    // No level's monsters stand above the player's level: a kill anywhere
    // brings what one on the first level does, and the quests are made at
    // the world's top level, below its own.
    bool worldOutgrown() const;
    // Its level opens a harder world than this one (a New world of the
    // saved character), whose monsters begin at its level.
    bool harderWorldOpen() const;

    // The monster levels above its own a quest may send it to now.
    int reach() const;

    // The quest the player's journey is for, -1 for none.
    int pursued() const { return m_pursued; }

    // The blocks of a level no player has neared yet.
    static int unexploredBlocks(int level);

    // Where would-be recruits may come while its covenant has room and no
    // recruit and none stands anywhere within its reach: they come only with
    // a block's monsters, when a player first nears the block, so a player
    // that stays on levels it has walked meets none. The nearest level not
    // above its level whose area brings them and which has blocks left to
    // explore, the likelier of two as near; -1 for none.
    int recruitGround() const;
    // On its recruit ground the walks go to blocks no one has neared; a
    // level whose blocks left are out of its way (none explored for two game
    // minutes there) is left for a while.
    bool exploresForRecruits() const;

    // Died twice at one place (one level, the deaths near each other and
    // within kShunFrames), the player keeps off that level for a while, as
    // a user would: its ways go round it, its quests there wait, it takes
    // none there and trains elsewhere; until kShunFrames have passed or it
    // has gained kOutgrowLevels since. A death in its own town is no place's.
    void noteDeath(const ZonePosition& where);
    bool shuns(int level) const;
    // Back on a level it kept off, it died twice there again: until it has
    // gained kOutgrowLevels since, the level is deadly, and a quest there or
    // behind it (every way to it passes a deadly level) is given up as a
    // player gives one up that kills it on the way time after time.
    bool behindDeadlyLevel(int goal) const;
    std::set<int> shunnedLevels() const;
    // No way to the goal but through a level it shuns: the quest it pursues
    // there waits, the level it would train on is barred. False for a goal
    // of another kind (home, an errand), which it goes to all the same.
    bool keepOffWay(int goal);

private:
    // The living foes of each level.
    std::map<int, int> foesByLevel() const;

    static constexpr int kEasier = 2;
    static constexpr int kFewFoes = 4;   // a level with fewer standing foes is not trained on
    static constexpr int kFewBlocks = 2; // unless it has this many blocks unexplored
    static constexpr int kIdleErrandsEvery = 6 * kFramesPerMinute; // idle, home for quests this long after
    static constexpr int kFewQuestsErrandsEvery = 12 * kFramesPerMinute;
    static constexpr int kQuestsInHand = 3;

    mutable int m_pursued = -1;
    mutable int m_levelSeen = -1; // the player's level, and the frame it was first seen
    mutable int m_levelSince = 0;
    mutable int m_ground = -1; // its recruit ground, chosen again each game minute
    mutable int m_groundUntil = 0;
    mutable int m_groundLeft = 0;              // its blocks left unexplored, when that last fell
    mutable int m_groundProgressAt = 0;        // or the player came there
    mutable std::map<int, int> m_barredGround; // level: the frame it may be looked on again
    mutable int m_training = -1;
    mutable int m_trainingUntil = 0;
    mutable int m_trainingFor = 0;
    std::map<int, int> m_barredTraining; // level: until which frame it is not trained on

    static constexpr float kSamePlace = 1024.0f; // a quarter of a level across
    // Half the stall check's window: kept off every way to its quests for as
    // long as the check waits, a player in a world it had outgrown stalled
    // once leaving that world no longer hid it.
    static constexpr int kShunFrames = 15 * kFramesPerMinute;
    static constexpr int kOutgrowLevels = 2;
    struct Death {
        ZonePosition where;
        int frame = 0;
    };
    struct Shunned {
        int until = 0;
        int ownLevel = 0; // the player's level when it began
        int times = 0;    // the times it has kept off the level since it last gained kOutgrowLevels
    };
    std::vector<Death> m_deaths;
    std::map<int, Shunned> m_shunned; // level
};

} // namespace selfplay
