// Computer covenants around a player who joins and never moves: new worlds
// of the headless server with the New Game options, stepped 50 ms at a time
// for game hours. What the covenants' data makes of such a world: on Easy
// the player's covenant stands and is left in peace for half an hour, on
// Hard wars and raids still come; deals raise relations by modest steps; and
// every raid ends once it has run long.
#include "engine/core/Random.h"
#include "game/covenants/ActorCovenant.h"
#include "game/covenants/CovenantDefinition.h"
#include "game/definitions/GameEnums.h"
#include "game/world/Game.h"
#include "server/Server.h"
#include "support/HeadlessServer.h"
#include "support/LevelWait.h"
#include "support/ScriptedClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 0.05f;
constexpr int kStepsPerMinute = 1200;
constexpr int kEasy = static_cast<int>(CovenantDifficultyLevel::Easy);
constexpr int kHard = static_cast<int>(CovenantDifficultyLevel::Hard);

// What one world did around its idle player.
struct IdleRun {
    bool started = false;
    int covenants = 0;
    float fellAt = -1.0f;     // game minute the player's covenant fell; -1 when it stands
    float firstWarAt = -1.0f; // first minute a computer covenant was hostile to the player
    int raidsOnPlayer = 0;
    float largestDealRise = 0.0f; // within the deal window
    float largestDealFall = 0.0f;
    float longestRaid = 0.0f; // minutes; a raid open at the end counts to the end
    float longestRaidAllowed = 0.0f;
};

struct IdleWorld {
    uint32_t seed = 1;
    int difficulty = kEasy;
    int covenants = 3;
    int minutes = 60;
    int dealMinutes = 0;   // deals are watched for this many minutes
    bool untilFall = true; // stop at the player's fall
};

// Every random stream from the seed, as a new game of that seed.
void seedStreams(uint32_t seed)
{
    for (int stream = 0; stream < Random::kStreamCount; ++stream)
        Random::setState(stream, seed * 7919u + static_cast<uint32_t>(stream) * 104729u + 1u);
}

IdleRun runIdleWorld(const IdleWorld& spec)
{
    IdleRun run;
    HeadlessServer server;
    seedStreams(spec.seed);
    run.started = Server::get().start(false, 1, spec.difficulty, 0, spec.covenants);
    if (!run.started)
        return run;
    AppHooks& hooks = server.app->getHooks();
    // Each step waits for the levels it asked for, so a seed lives alike
    // whatever the loader thread's pace.
    const auto settle = [&] { waitForLevels(hooks, [&] { return !server.world->hasPendingBuilds(); }); };
    settle();
    auto client = std::make_unique<ScriptedClient>(5017);
    client->sendNewJoin();
    Server::get().receiveMessages(16, false);
    Game& game = *server.game;
    const Covenant* own = nullptr;
    std::vector<ActorCovenant*> computers;
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        Covenant* c = game.getCovenant(i);
        if (auto* computer = dynamic_cast<ActorCovenant*>(c))
            computers.push_back(computer);
        else if (c && c->isPlayerCovenant())
            own = c;
    }
    run.covenants = static_cast<int>(computers.size());
    if (!own || computers.empty()) {
        run.started = false;
        return run;
    }
    for (const ActorCovenant* c : computers) {
        const CovenantDefinition* d = c->getDefinition();
        run.longestRaidAllowed =
            std::max(run.longestRaidAllowed,
                     static_cast<float>(d->LongRaidTime.toSeconds() + 1.1 * d->StopRaidTime) / 60.0f);
    }

    const size_t n = computers.size();
    std::vector<int> raidStart(n, -1);
    std::vector<float> before(n * n, 0.0f);
    std::vector<int> hostileBefore(n * n, 0);
    const int steps = spec.minutes * kStepsPerMinute;
    int step = 0;
    const auto noteRaidEnd = [&](size_t k) {
        run.longestRaid =
            std::max(run.longestRaid, static_cast<float>(step - raidStart[k]) / kStepsPerMinute);
        raidStart[k] = -1;
    };
    for (; step < steps; ++step) {
        const bool watchDeals = step < spec.dealMinutes * kStepsPerMinute;
        if (watchDeals)
            for (size_t a = 0; a < n; ++a)
                for (size_t b = 0; b < n; ++b) {
                    before[a * n + b] = computers[a]->getRelation(computers[b]->index);
                    hostileBefore[a * n + b] = computers[a]->isHostile(computers[b]->index);
                }
        game.update(kStep);
        settle();
        const float minute = static_cast<float>(step + 1) / kStepsPerMinute;
        // A deal moves both sides of a pair in the same step; an agreement
        // about a third covenant moves only the dealers' view of it. A war
        // declared in the step moves both sides too (the broken treaty, the
        // victim's anger, its friends'): such a step is no deal to measure.
        // What a deal is worth raises a relation, and the weight the relation
        // itself adds to a trade keeps that rise modest. A covenant that
        // gives in to a demand falls by what it gave up, uncapped: breaking
        // its trade route with a covenant it holds at 100 costs tens of
        // points. The fall is told, not bounded.
        bool warBegan = false;
        if (watchDeals)
            for (size_t a = 0; a < n; ++a)
                for (size_t b = 0; b < n; ++b)
                    warBegan = warBegan ||
                               (!hostileBefore[a * n + b] && computers[a]->isHostile(computers[b]->index));
        if (watchDeals && !warBegan)
            for (size_t a = 0; a < n; ++a)
                for (size_t b = 0; b < n; ++b) {
                    const float ab = computers[a]->getRelation(computers[b]->index) - before[a * n + b];
                    const float ba = computers[b]->getRelation(computers[a]->index) - before[b * n + a];
                    if (a != b && ab != 0.0f && ba != 0.0f) {
                        run.largestDealRise = std::max(run.largestDealRise, ab);
                        run.largestDealFall = std::max(run.largestDealFall, -ab);
                    }
                }
        for (size_t k = 0; k < n; ++k) {
            const ActorCovenant& c = *computers[k];
            if (run.firstWarAt < 0.0f && !own->destroyed && c.isHostile(own->index))
                run.firstWarAt = minute;
            if (c.raidTarget >= 0 && raidStart[k] < 0) {
                raidStart[k] = step;
                run.raidsOnPlayer += c.raidTarget == own->index;
            } else if (c.raidTarget < 0 && raidStart[k] >= 0) {
                noteRaidEnd(k);
            }
        }
        if (own->destroyed && run.fellAt < 0.0f) {
            run.fellAt = minute;
            if (spec.untilFall)
                break;
        }
    }
    for (size_t k = 0; k < n; ++k)
        if (raidStart[k] >= 0)
            noteRaidEnd(k);
    client.reset();
    return run;
}

std::string describe(const IdleWorld& w, const IdleRun& r)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "seed %u, difficulty %d, %d covenants: fell %.1f, first war %.1f, %d raids on the player, "
                  "largest deal rise %.1f and fall %.1f, longest raid %.1f min",
                  w.seed, w.difficulty, r.covenants, static_cast<double>(r.fellAt),
                  static_cast<double>(r.firstWarAt), r.raidsOnPlayer, static_cast<double>(r.largestDealRise),
                  static_cast<double>(r.largestDealFall), static_cast<double>(r.longestRaid));
    return text;
}

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Easy worlds of 2, 3 and 4 computer covenants, seeds 1 to 8: the idle
// player's covenant stands the hour, nobody is at war with it in the first
// half, and no deal of the first quarter hour raises a relation by more
// than 30.
TEST(IdlePlayerWorlds, OnEasyThePlayersCovenantStandsTheHourAndHalfAnHourInPeace)
{
    const auto begin = std::chrono::steady_clock::now();
    int wars = 0;
    for (int covenants : {2, 3, 4})
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            const IdleWorld world{seed, kEasy, covenants, 60, 15, true};
            const IdleRun run = runIdleWorld(world);
            const std::string what = describe(world, run);
            std::printf("%s\n", what.c_str());
            ASSERT_TRUE(run.started) << what;
            EXPECT_EQ(run.covenants, covenants) << what;
            EXPECT_LT(run.fellAt, 0.0f) << what;
            EXPECT_TRUE(run.firstWarAt < 0.0f || run.firstWarAt >= 30.0f) << what;
            EXPECT_LE(run.largestDealRise, 30.0f) << what;
            wars += run.firstWarAt >= 0.0f;
        }
    std::printf("%d of 24 worlds at war with the player within the hour; %.1f s\n", wars,
                secondsSince(begin));
}

// Hard worlds of 4 computer covenants still go to war with the idle player
// and raid it.
TEST(IdlePlayerWorlds, OnHardWarsAndRaidsStillComeToThePlayer)
{
    const auto begin = std::chrono::steady_clock::now();
    int wars = 0;
    int raids = 0;
    int fell = 0;
    // GLOAM_IDLE_SEEDS (comma-separated) plays every one of those instead.
    std::vector<uint32_t> seeds;
    const char* list = std::getenv("GLOAM_IDLE_SEEDS");
    for (const char* at = list; at && *at; at += *at == ',') {
        char* end = nullptr;
        const unsigned long seed = std::strtoul(at, &end, 10);
        if (end == at)
            break;
        seeds.push_back(static_cast<uint32_t>(seed));
        at = end;
    }
    const bool named = seeds.empty();
    for (uint32_t seed = 1; named && seed <= 8; ++seed)
        seeds.push_back(seed);
    for (uint32_t seed : seeds) {
        if (named && wars > 0 && raids > 0)
            break;
        const IdleWorld world{seed, kHard, 4, 60, 0, true};
        const IdleRun run = runIdleWorld(world);
        std::printf("%s\n", describe(world, run).c_str());
        ASSERT_TRUE(run.started) << seed;
        wars += run.firstWarAt >= 0.0f;
        raids += run.raidsOnPlayer;
        fell += run.fellAt >= 0.0f;
    }
    EXPECT_GT(wars, 0) << "no war on the player";
    EXPECT_GT(raids, 0) << "no raid on the player";
    std::printf("%d wars, %d raids, %d fallen; %.1f s\n", wars, raids, fell, secondsSince(begin));
}

// Seeds whose raids ran for hours once: 90 game minutes each, every raid
// ends within the long-raid time and one more stop check.
TEST(IdlePlayerWorlds, EveryRaidEndsByTheLongRaidTimeAndOneStopCheck)
{
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t seed : {31337u, 4242u, 101u, 77u}) {
        const IdleWorld world{seed, kHard, 4, 90, 0, false};
        const IdleRun run = runIdleWorld(world);
        const std::string what = describe(world, run);
        std::printf("%s\n", what.c_str());
        ASSERT_TRUE(run.started) << what;
        // A bound past the run's end would let a raid last the whole run.
        EXPECT_LT(run.longestRaidAllowed, static_cast<float>(world.minutes) / 2.0f) << what;
        EXPECT_LE(run.longestRaid, run.longestRaidAllowed) << what;
    }
    std::printf("%.1f s\n", secondsSince(begin));
}

} // namespace
