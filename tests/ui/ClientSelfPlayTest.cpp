// The game played by itself through the real client: the headless program's
// Server and Client over the loopback, a new world of a seed with the New Game
// options at their busiest, and a player that looks at the server to decide
// but acts only as a user can: the player mirror's mouse operations, the
// buttons of the windows the client opened (found by name, clicked through
// the widget) and the commands its keys are bound to. Every game minute the
// mirrors are held against the server and the world's invariants are checked.
//
// GLOAM_SELFPLAY_MINUTES and GLOAM_SELFPLAY_SEEDS (comma-separated) lengthen
// the release run for `make soak`; GLOAM_SELFPLAY_CLASSES (comma-separated)
// names the classes its seeds play in turn; GLOAM_SELFPLAY_COVENANTS and
// GLOAM_SELFPLAY_DIFFICULTY the number of computer covenants and their
// difficulty in place of the busiest; GLOAM_SELFPLAY_RAIDS=through has the
// player let the raids on its stone through until its first world is lost.

#include "client/mirrors/QuestClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/FileSystem.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Actor.h"
#include "game/entities/Player.h"
#include "game/entities/Recruit.h"
#include "game/quests/Quest.h"
#include "game/world/Game.h"
#include "game/world/World.h"
#include "server/Server.h"
#include "support/PlayedGame.h"
#include "support/ProgramRunner.h"
#include "support/selfplay/PlaySummary.h"
#include "support/selfplay/SelfPlayer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerMinute = SelfPlayer::kFramesPerMinute;
constexpr const char* kPlayerName = SelfPlayer::kPlayerName;
using Figures = SelfPlayer::Figures;

int failureCount()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// The player's faults are the test's failures.
void failTest(const std::string& text)
{
    ADD_FAILURE() << text;
}

// The files a save writes, by their place under the user directory (the
// log, the settings and the folder's lock are the program's, not the game's).
using SavedFiles = std::map<std::string, std::vector<uint8_t>>;

SavedFiles savedFiles(const std::filesystem::path& user)
{
    SavedFiles files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = std::filesystem::relative(entry.path(), user).generic_string();
        if (name == "log.txt" || name == "user.cfg" || name == "gloamreach.lock" ||
            name.find(".tmp") != std::string::npos) {
            continue;
        }
        files[name] = readFileBytes(entry.path());
    }
    return files;
}

// A save point: what the save wrote, where in the run it was made, and the
// play it held.
struct SavePoint {
    std::string where;
    SavedFiles files;
    selfplay::PlaySummary state;
    // The play of the steps after the save, as the run went on in its world.
    std::vector<selfplay::PlaySummary> next;
    int world = 1;
};

// The run's steps kept after each save: more than a join takes.
constexpr size_t kStepsAfterSave = 20;

bool withRecruitAndGuard(const SavePoint& point)
{
    return point.state.recruits > 0 && !point.state.guardHealth.empty();
}

// The save point's files resumed in a fresh program, saved again at once
// after the join: every file comes back byte for byte. Before the join's
// world steps, at the join and a step later, the play is the one saved (or,
// after those steps, the one the run played): the player's stats, effects
// and gates, its recruits, guards and quests (progress, counts and time
// left), and every computer covenant's members, holdings, crystals and
// answers (after the steps, but for those rolled or dealt in them).
void checkSavePoint(const SavePoint& point)
{
    SCOPED_TRACE("save point " + point.where);
    ASSERT_FALSE(point.files.empty());
    for (const char* ending : {".wld", ".chr", ".his", ".map", "global.sav", "global.sts"}) {
        EXPECT_TRUE(std::any_of(point.files.begin(), point.files.end(),
                                [&](const auto& file) { return file.first.ends_with(ending); }))
            << "the save wrote no " << ending << " file";
    }
    TempDir user;
    for (const auto& [name, bytes] : point.files) {
        std::filesystem::create_directories((user.path() / name).parent_path());
        writeFileBytes(user.path() / name, bytes);
    }
    PlayedGame program(user);
    PlayedGame::set("resumeGameChar", kPlayerName);
    ASSERT_TRUE(PlayedGame::run("resumeGame"));
    ASSERT_TRUE(program.joinWithoutPlay()) << "the saved character cannot be resumed";
    // The play as the load and the join made it, before any world step.
    const ClientRecord* joined = Server::get().getClientCount() > 0 ? Server::get().getClient(0) : nullptr;
    auto* loadedPlayer =
        joined ? dynamic_cast<Player*>(Game::get().getEntity(joined->playerNumber)) : nullptr;
    ASSERT_NE(loadedPlayer, nullptr) << "the joined player has no server entity";
    const selfplay::PlaySummary loaded = selfplay::summarizePlay(*loadedPlayer);
    // Before the join's steps the comparison holds to the saved play: a
    // count lost or a deadline moved at the resume is a difference, even
    // where a step played after the save had it so.
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        Quest* quest = loadedPlayer->getQuest(slot);
        if (!quest || !quest->isInUse()) {
            continue;
        }
        const int progress = quest->progress;
        const GameTime deadline = quest->deadline;
        const bool timed = loaded.questTimeLeft.contains(formatString("held quest %d", quest->id));
        const double left = quest->getTimeLeft(Game::get().getClock());
        quest->progress = progress > 0 ? progress - 1 : progress + 1;
        quest->deadline = Game::get().getClock();
        quest->deadline.addSeconds(left + 60.0);
        const selfplay::PlaySummary changed = selfplay::summarizePlay(*loadedPlayer);
        EXPECT_EQ(selfplay::comparePlaySummaries(loaded, changed, {changed}, false).size(), timed ? 2u : 1u)
            << "a held quest's progress" << (timed ? " and time left" : "") << " changed at the resume";
        quest->progress = progress;
        quest->deadline = deadline;
        break;
    }
    EXPECT_TRUE(program.saveAsAutosave()) << "the resumed game cannot be saved";
    const SavedFiles again = savedFiles(user.path());
    for (const auto& [name, bytes] : point.files) {
        const auto found = again.find(name);
        if (found == again.end()) {
            ADD_FAILURE() << name << " is not written again";
            continue;
        }
        const std::vector<uint8_t>& back = found->second;
        const auto at = std::mismatch(bytes.begin(),
                                      bytes.begin() + static_cast<long>(std::min(bytes.size(), back.size())),
                                      back.begin());
        EXPECT_TRUE(bytes == back) << name << " differs after resume and save: " << bytes.size()
                                   << " bytes, then " << back.size() << ", first difference at byte "
                                   << (at.first - bytes.begin());
    }
    std::string names;
    for (const auto& file : point.files) {
        names += " " + file.first;
    }
    std::printf("%s: resumed and saved again:%s\n", point.where.c_str(), names.c_str());
    // The resumed game, its town built, holds the invariants after a frame.
    SelfPlayer resumed(program, 0, failTest);
    if (program.waitForJoin() && resumed.attach()) {
        auto compare = [&](const char* when, const selfplay::PlaySummary& state, bool stepped) {
            const std::vector<std::string> differences =
                selfplay::comparePlaySummaries(point.state, state, point.next, stepped);
            std::string text;
            for (const std::string& difference : differences) {
                text += "\n  " + difference;
            }
            EXPECT_TRUE(differences.empty())
                << "the resumed play differs from the saved one " << when << ":" << text;
            return differences.size();
        };
        const size_t beforeSteps = compare("before the join's steps", loaded, false);
        // The join itself runs the server's steps.
        const size_t atJoin = compare("at the join", selfplay::summarizePlay(*resumed.serverPlayer()), true);
        program.frame([&] { resumed.checkInvariants(0); });
        const size_t stepAfter =
            compare("a step after the join", selfplay::summarizePlay(*resumed.serverPlayer()), true);
        std::printf(
            "%s: play compared: %d recruits, %zu guards, %zu lines, %zu of them quests (%zu with a "
            "deadline) (%zu covenants rolling, %zu dealing, %zu of their lines left out after the join's "
            "steps, none before), %zu differences before the join's steps, %zu at the join, %zu a step "
            "after\n",
            point.where.c_str(), point.state.recruits, point.state.guardHealth.size(),
            point.state.lines.size(), selfplay::questLineCount(point.state), point.state.questTimeLeft.size(),
            point.state.rolling.size(), point.state.dealing.size(), selfplay::rolledLineCount(point.state),
            beforeSteps, atJoin, stepAfter);
    } else {
        ADD_FAILURE() << "the resumed game never loaded";
    }
    EXPECT_TRUE(program.errors.empty()) << program.errors.front();
}

// The client's mirrors hold the recruits, the quests' ends and the house's
// guard contracts the server holds: the client's files are written from them.
bool mirrorsCaughtUp(const Player& player)
{
    const Covenant* own = player.getCovenant();
    const PlayerCovenantClient* covenant = Client::get().getPlayerCovenant();
    const PlayerClient* mirror = Client::get().getLocalPlayer();
    if (own && (!covenant || covenant->recruitCount != own->getRecruitCount())) {
        return false;
    }
    // The held quests' progress too: a quest done in the last step is done
    // in the files only a frame later.
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        const Quest* held = player.getQuest(slot);
        const bool inUse = held && held->isInUse();
        if (!mirror || inUse != mirror->isQuestSlotActive(slot) ||
            (inUse && mirror->getQuestSlot(slot)->isComplete() != held->isComplete())) {
            return false;
        }
    }
    constexpr int kHouse = toIndex(InventoryGroupIndex::House);
    for (int place = 0; place < Covenant::kGuardSlots; ++place) {
        const ItemBase* held = player.getItem(kHouse, place);
        const ItemBase* shown = mirror ? mirror->getItem(kHouse, place) : nullptr;
        if ((held != nullptr) != (shown != nullptr) ||
            (held && held->hasBrokenFree() != shown->hasBrokenFree())) {
            return false;
        }
    }
    return true;
}

// Where a run saves: at fixed frames, and (the release run) at the first
// time the player is dead, its covenant raids, the raiders of another
// covenant's raid on it are out, it is away from the town with progress on
// a quest, and it has a recruit and a guard at its house; and at the end.
struct SavePlan {
    std::vector<int> frames;
    bool onEvents = false;
    bool atEnd = false;
};

// The shipped data as links in `copy`, but for one file (a path below the
// data folder) given anew.
void linkDataExcept(const TempDir& copy, const std::string& file, const std::string& text)
{
    namespace fs = std::filesystem;
    const fs::path path(file);
    fs::path from = gameDataPath();
    fs::path to = copy.path();
    for (const fs::path& folder : path) {
        for (const auto& entry : fs::directory_iterator(from)) {
            if (entry.path().filename() != folder) {
                fs::create_symlink(entry.path(), to / entry.path().filename());
            }
        }
        if (folder == path.filename()) {
            break;
        }
        from /= folder;
        to /= folder;
        fs::create_directories(to);
    }
    copy.write(file, text);
}

int envInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// The covenants' difficulty of the new worlds: GLOAM_SELFPLAY_DIFFICULTY, or Hard.
std::string envDifficulty()
{
    const char* text = std::getenv("GLOAM_SELFPLAY_DIFFICULTY");
    return text && *text ? text : "Hard";
}

bool envRaidsThrough()
{
    const char* text = std::getenv("GLOAM_SELFPLAY_RAIDS");
    return text && std::string(text) == "through";
}

// One seed's run from a new world in a program that may have played others.
Figures playSeedIn(PlayedGame& program, const TempDir& user, uint32_t seed, int minutes,
                   const SavePlan& plan = {}, std::vector<SavePoint>* points = nullptr,
                   const char* playerClass = "Warrior")
{
    Figures figures;
    figures.playerClass = playerClass;
    const auto begin = std::chrono::steady_clock::now();
    SelfPlayer player(program, seed, failTest);
    if (!player.startNew(seed, envInt("GLOAM_SELFPLAY_COVENANTS", -1), envDifficulty().c_str(),
                         playerClass)) {
        return figures;
    }
    if (envRaidsThrough()) {
        player.letRaidsThrough();
    }
    auto save = [&](const std::string& where) {
        EXPECT_TRUE(program.saveAsAutosave()) << "the save " << where << " was not made";
        if (points) {
            points->push_back(SavePoint{formatString("seed %u, frame %d: ", seed, figures.frames) + where,
                                        savedFiles(user.path()),
                                        selfplay::summarizePlay(*player.serverPlayer()),
                                        {},
                                        player.world()});
        }
    };
    std::set<std::string> eventsSaved;
    const int total = minutes * kFramesPerMinute;
    player.setSpan(total);
    std::string frameSaveDue;
    while (figures.frames < total) {
        if (std::find(plan.frames.begin(), plan.frames.end(), figures.frames) != plan.frames.end()) {
            frameSaveDue = figures.frames == 0 ? "after the join" : "at its frame";
        }
        // The client's files are written from its mirrors, which hear of the
        // server's last step with the next frame: a save waits for them.
        const bool mirrored = mirrorsCaughtUp(*player.serverPlayer());
        if (!frameSaveDue.empty() && mirrored) {
            save(frameSaveDue);
            frameSaveDue.clear();
        }
        if (plan.onEvents && mirrored) {
            for (const std::string& event : player.saveEvents()) {
                if (eventsSaved.insert(event).second) {
                    save(event);
                }
            }
        }
        const int failures = failureCount();
        player.play(1, figures);
        for (size_t i = points ? points->size() : 0;
             i > 0 && (*points)[i - 1].next.size() < kStepsAfterSave &&
             (*points)[i - 1].world == player.world();
             --i) {
            (*points)[i - 1].next.push_back(selfplay::summarizePlay(*player.serverPlayer()));
        }
        if (failureCount() != failures) {
            break;
        }
    }
    player.finish(figures);
    if (plan.atEnd) {
        for (int frame = 0; frame < 20 && !mirrorsCaughtUp(*player.serverPlayer()); ++frame) {
            program.frame();
        }
        save("at the end");
    }
    figures.endHash = player.worldHash();
    if (plan.atEnd && points) {
        // The run's next steps, which the resumed game's first ones meet (a
        // countdown due then, such as the upkeep round, pays in both).
        while (points->back().next.size() < kStepsAfterSave) {
            program.frame();
            points->back().next.push_back(selfplay::summarizePlay(*player.serverPlayer()));
        }
    }
    for (const std::string& line : program.warnings) {
        std::printf("seed %u warns: %s", seed, line.c_str());
    }
    EXPECT_TRUE(program.errors.empty()) << program.errors.front();
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    SelfPlayer::printFigures(seed, minutes, figures);
    return figures;
}

// One seed's run from a new world in a program of its own.
Figures playSeed(uint32_t seed, int minutes, const SavePlan& plan = {},
                 std::vector<SavePoint>* points = nullptr, const char* playerClass = "Warrior")
{
    TempDir user;
    PlayedGame program(user);
    return playSeedIn(program, user, seed, minutes, plan, points, playerClass);
}

// The rules promise no offer in a given time: those that came and were
// answered are judged, each kind of answer confirmed by the server.
void expectOffersAnsweredAsClicked(const Figures& f)
{
    EXPECT_GE(f.offersAccepted, std::min(f.acceptsClicked, 1)) << "an offer accepted on its page took effect";
    EXPECT_GE(f.offersRejected, std::min(f.rejectsClicked, 1)) << "an offer rejected on its page took effect";
}

// CI's floors of the player's own play over the seeds it played together.
void expectFloorsTogether(const Figures& all)
{
    // Twenty minutes promise no quest beyond the tutorial's, but every quest
    // handed in pays.
    EXPECT_EQ(all.questsRewarded, all.questsSolved) << "every quest handed in paid its reward";
    EXPECT_GE(all.questsRewarded, 1) << "a quest handed in and paid";
    expectOffersAnsweredAsClicked(all);
    EXPECT_GE(all.raidsByPlayer, 1) << "its own raid declared";
    EXPECT_GE(all.gateTravels, 1);
    EXPECT_GE(all.recruits, 1) << "a would-be recruit taken in through its window";
}

// The classes the seeds play, the first seed the first class and so on
// round: GLOAM_SELFPLAY_CLASSES (comma-separated, as the classes' entries
// name them after "Class") in place of the test's own.
std::vector<std::string> classesToPlay(std::vector<std::string> classes)
{
    if (const char* list = std::getenv("GLOAM_SELFPLAY_CLASSES"); list && *list) {
        classes.clear();
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) {
            classes.push_back(item);
        }
    }
    return classes;
}

// The four classes, each its own fight: every one makes kills in its first
// minutes and uses a skill of its own from the hot bar.
const std::vector<std::string> kClasses = {"Warrior", "Rogue", "Priest", "Mage"};

void expectClassFight(const Figures& f)
{
    EXPECT_GE(f.earlyKills, 1) << f.playerClass << ": no kill in its first " << selfplay::kEarlyMinutes
                               << " game minutes";
    EXPECT_GE(f.hotBarUses, 1) << f.playerClass << ": no skill of its own used from the hot bar";
}

std::vector<uint32_t> seedsToPlay(std::vector<uint32_t> seeds)
{
    if (const char* list = std::getenv("GLOAM_SELFPLAY_SEEDS"); list && *list) {
        seeds.clear();
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            seeds.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
        }
    }
    return seeds;
}

} // namespace

// The short form: one seed for three game minutes through the real client,
// with every invariant, and one save point resumed and saved again alike.
TEST(ClientSelfPlayShort, OneSeedPlaysThreeMinutesAndItsSaveResumesAlike)
{
    std::vector<SavePoint> points;
    SavePlan plan;
    plan.atEnd = true;
    const Figures f = playSeed(11, 3, plan, &points);
    EXPECT_EQ(f.frames, 3 * kFramesPerMinute);
    EXPECT_GE(f.equipped, 1) << "the starting gear is put on from the bag";
    ASSERT_EQ(points.size(), 1u);
    checkSavePoint(points[0]);
}

// Each covenant's members, life stone and guards name it, and nothing names a
// covenant that does not list it: a link broken in the running game is a fault
// of the next minute's check, and the mended link none.
TEST(ClientSelfPlayShort, ABrokenCovenantLinkIsAFault)
{
    TempDir user;
    PlayedGame program(user);
    std::vector<std::string> faults;
    SelfPlayer player(program, 11, [&](const std::string& text) { faults.push_back(text); });
    ASSERT_TRUE(player.startNew(11));
    Game& game = Game::get();
    Player* leader = player.serverPlayer();
    const int own = leader->getCovenantIndex();
    const Covenant* other = nullptr;
    Actor* recruit = nullptr;
    int recruitSlot = -1;
    Actor* stranger = nullptr;
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        const Covenant* covenant = game.getCovenant(i);
        for (int slot = 0; covenant && i != own && !recruit && slot < covenant->getRecruitSlotCount();
             ++slot) {
            if ((recruit = covenant->getRecruitActor(slot))) {
                other = covenant;
                recruitSlot = slot;
            }
        }
    }
    for (int i = 0; i < Game::kMaxEntities && !stranger; ++i) {
        auto* actor = dynamic_cast<Actor*>(game.getEntity(i));
        stranger = actor && actor->getCovenantIndex() < 0 ? actor : nullptr;
    }
    ASSERT_NE(recruit, nullptr) << "no computer covenant has a recruit in the world";
    ASSERT_NE(stranger, nullptr);
    Recruit* record = other->getRecruit(recruitSlot);
    ASSERT_NE(record, nullptr);

    player.checkInvariants(1);
    ASSERT_TRUE(faults.empty()) << faults.front();

    struct Row {
        std::string what;
        std::function<void()> breakLink;
        std::function<void()> mend;
        std::vector<std::string> expected;
    };
    const std::string ownText = std::to_string(own);
    const std::string otherText = std::to_string(other->index);
    const std::vector<Row> rows = {
        {"the player's covenant's leader names another",
         [&] { leader->setCovenantIndex(other->index); },
         [&] { leader->setCovenantIndex(own); },
         {"the leader of covenant " + ownText, "the extra member of covenant " + ownText,
          "names covenant " + otherText + ", which does not list it"}},
        {"a computer covenant's recruit names the player's covenant",
         [&] { recruit->setCovenantIndex(own); },
         [&] { recruit->setCovenantIndex(other->index); },
         {formatString("recruit %d of covenant %d", recruitSlot, other->index),
          "names covenant " + ownText + ", which does not list it"}},
        {"a recruit's record names another covenant",
         [&] { record->covenantIndex = own; },
         [&] { record->covenantIndex = other->index; },
         {formatString("the record of recruit %d of covenant %d names covenant %d", recruitSlot, other->index,
                       own)}},
        {"a character of no covenant names one",
         [&] { stranger->setCovenantIndex(other->index); },
         [&] { stranger->setCovenantIndex(-1); },
         {"names covenant " + otherText + ", which does not list it"}},
        {"a character names a covenant the game does not have",
         [&] { stranger->setCovenantIndex(game.getCovenantCount()); },
         [&] { stranger->setCovenantIndex(-1); },
         {formatString("names covenant %d, which the game does not have", game.getCovenantCount())}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        faults.clear();
        row.breakLink();
        player.checkInvariants(2);
        row.mend();
        for (const std::string& expected : row.expected) {
            EXPECT_TRUE(
                std::any_of(faults.begin(), faults.end(),
                            [&](const std::string& fault) { return fault.find(expected) != fault.npos; }))
                << "no fault names \"" << expected << "\" among " << faults.size();
        }
        faults.clear();
        player.checkInvariants(3);
        EXPECT_TRUE(faults.empty()) << "mended, yet: " << faults.front();
    }
}

// The world's first open quest of that type that the player does not hold.
Quest* openQuestOfType(QuestType type)
{
    Game& game = Game::get();
    for (int i = 0; i < game.getQuestTableSize(); ++i) {
        Quest* quest = game.getQuest(i);
        if (quest && quest->open && quest->type == toIndex(type) && !game.isQuestHeldByPlayer(i)) {
            return quest;
        }
    }
    return nullptr;
}

// A held quest the player cannot finish is given up in the quest log (its
// key, the quest's row, "Give up", and "Give up" in the question), after
// which its slot is free on the server and in the client's mirror and the
// Game's quest is over: a quest of one monster's death whose monster lives
// and is no enemy. One whose monster is a foe is kept, and so is a kill quest
// none of whose prey stands anywhere while its level, a quest's target,
// brings back the monsters killed there (its prey among them), and a
// Delivery, whose package the player takes to the one waiting for it
// (a click on that one, and "Deliver" in its window). A copy of the menus
// whose question has no "Give up" button fails the run.
TEST(ClientSelfPlayShort, AQuestItCannotFinishIsGivenUpInTheQuestLog)
{
    // Each row makes its quest of the new world's and says whether to give
    // it up.
    struct Row {
        const char* what;
        std::function<Quest*()> make;
        bool givenUp;
        bool questionWithoutButton = false;
        bool delivered = false;
        int minutes = 5; // its way there: a package's one waits a few levels off
    };
    const auto uniqueMonster = [](bool foe) {
        Quest* quest = openQuestOfType(QuestType::UniqueMonsterSpotted);
        auto* prey = quest ? dynamic_cast<Actor*>(quest->questNpc.get()) : nullptr;
        if (prey) {
            prey->setFriendly(!foe);
        }
        return prey ? quest : nullptr;
    };
    const auto killsWithNoPreyLeft = [] {
        Quest* quest = openQuestOfType(QuestType::KillMonsters);
        const int level = quest ? quest->getTargetLevel() : -1;
        if (level <= 0) {
            return static_cast<Quest*>(nullptr);
        }
        Game& game = Game::get();
        for (int i = 0; i < Game::kMaxEntities; ++i) {
            auto* actor = dynamic_cast<Actor*>(game.getEntity(i));
            if (actor && actor->getMonsterType() == quest->getMonsterType(0)) {
                game.deleteEntity(actor, true);
            }
        }
        const GameRules& rules = worldRules();
        for (int block = 0; block < rules.blocksAcross * rules.blocksDown; ++block) {
            game.markBlockPopulated(level, block);
        }
        return quest;
    };
    const auto delivery = [] {
        Quest* quest = Game::get().generateQuests(toIndex(QuestType::Delivery), nullptr, -1);
        return quest && quest->type == toIndex(QuestType::Delivery) && quest->getQuestEntity() ? quest
                                                                                               : nullptr;
    };
    const Row rows[] = {
        {"its one monster is no enemy", [&] { return uniqueMonster(false); }, true},
        {"its one monster is a foe", [&] { return uniqueMonster(true); }, false},
        {"no prey of its kills stands, but its level brings them back", killsWithNoPreyLeft, false},
        {"the question has no Give up button", [&] { return uniqueMonster(false); }, false, true},
        {"a Delivery, its package taken to the one waiting for it", delivery, false, false, true, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir data;
        if (row.questionWithoutButton) {
            std::string page = readFile(gameDataPath("UI/QuestGiveUp.mnu"));
            const size_t at = page.find("internalName GiveUp\n");
            ASSERT_NE(at, std::string::npos);
            page.replace(at, std::string("internalName GiveUp").size(), "internalName Yes");
            linkDataExcept(data, "UI/QuestGiveUp.mnu", page);
        }
        std::vector<std::string> faults;
        TempDir user;
        PlayedGame program(user, row.questionWithoutButton ? data.path().string() : "");
        SelfPlayer player(program, 11, [&](const std::string& text) { faults.push_back(text); });
        ASSERT_TRUE(player.startNew(11));
        Quest* made = row.make();
        ASSERT_NE(made, nullptr) << "the new world has no such quest";
        const int id = made->id;
        Player* held = player.serverPlayer();
        ASSERT_NE(held->acceptQuest(id), nullptr);
        const int slot = held->findQuestSlot(id);
        player.setSpan(20 * kFramesPerMinute);
        // The one waiting for a package is kept from harm: the row is about
        // the player's way to it, and the monsters of its level killed it
        // before one build's player came and not before another's.
        Entity* waiting = row.delivered ? made->getQuestEntity() : nullptr;
        const int waitingNumber = waiting ? waiting->getEntityNumber() : -1;
        Figures figures;
        // The player looks at its quests between its other doings.
        while (figures.frames < row.minutes * kFramesPerMinute && figures.questsGivenUp == 0 &&
               figures.deliveriesDone == 0 && faults.empty()) {
            player.play(1, figures);
            if (waiting && Game::get().getEntity(waitingNumber) == waiting && waiting->isAlive()) {
                waiting->setHealth(waiting->getMaxHealth());
            }
        }
        if (row.questionWithoutButton) {
            EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                                    [](const std::string& fault) {
                                        return fault.find("question has no GiveUp button") !=
                                               std::string::npos;
                                    }))
                << faults.size() << " faults";
            EXPECT_TRUE(held->hasQuest(id));
            continue;
        }
        ASSERT_TRUE(faults.empty()) << faults.front();
        // A quest kept may be finished meanwhile.
        EXPECT_EQ(figures.questsGivenUp, row.givenUp ? 1 : 0);
        if (row.delivered) {
            EXPECT_EQ(figures.deliveriesTaken, 1);
            EXPECT_EQ(figures.deliveriesDone, 1) << "the package never reached the one waiting for it";
            EXPECT_TRUE(!held->hasQuest(id) || held->getQuest(slot)->isComplete());
        }
        if (!row.givenUp) {
            continue;
        }
        EXPECT_FALSE(held->hasQuest(id));
        EXPECT_FALSE(held->getQuest(slot)->isInUse());
        const Quest* left = Game::get().getQuest(id);
        EXPECT_TRUE(left == nullptr || !left->open) << "the Game's quest goes on";
        // The client hears of it with the player's next state.
        const PlayerClient* mirror = Client::get().getLocalPlayer();
        for (int frame = 0; frame < kFramesPerMinute && mirror->isQuestSlotActive(slot); ++frame) {
            player.play(1, figures);
        }
        EXPECT_FALSE(mirror->isQuestSlotActive(slot)) << "the mirror still holds the slot";
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

// CI's run (release build only): seeds 11 to 14 from game minute 0 for 20
// game minutes each, a Warrior, a Rogue, a Priest and a Mage, with save
// points after the join, away from the town with a quest in progress, while
// dead, during raids and at the end; the floors of the player's own play.
TEST(ClientSelfPlay, FourSeedsEachAClassPlayTwentyMinutesThroughTheClient)
{
    if (!kReleaseBuild) {
        GTEST_SKIP()
            << "the 20-minute runs are the release build's; the sanitizer build plays the short form";
    }
    const int minutes = envInt("GLOAM_SELFPLAY_MINUTES", 20);
    const std::vector<uint32_t> seeds = seedsToPlay({11, 12, 13, 14});
    const std::vector<std::string> classes = classesToPlay(kClasses);
    SavePlan plan;
    plan.frames = {0};
    plan.onEvents = true;
    plan.atEnd = true;
    Figures all;
    std::vector<uint64_t> hashes;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const uint32_t seed = seeds[i];
        const char* playerClass = classes[i % classes.size()].c_str();
        SCOPED_TRACE(formatString("seed %u, a %s", seed, playerClass));
        std::vector<SavePoint> points;
        const Figures f = playSeed(seed, minutes, plan, &points, playerClass);
        hashes.push_back(f.endHash);
        expectClassFight(f);
        EXPECT_EQ(f.frames, minutes * kFramesPerMinute);
        EXPECT_GE(f.equipped, 1);
        EXPECT_GE(f.bought, 1);
        EXPECT_GE(f.sold, 1);
        EXPECT_GE(f.looted, 1);
        EXPECT_GE(f.chestsOpened, 1) << "a chest it passed near opened with a click";
        EXPECT_GE(f.questsAccepted, 1);
        EXPECT_EQ(f.deaths, f.resurrections + (f.deaths > f.resurrections ? 1 : 0))
            << "every death but one at the very end is followed by a resurrection";
        // Play with no death by two thirds of the span pushes into levels
        // above the player's own until it dies, so each seed dies.
        EXPECT_GE(f.resurrections, 1) << "a death followed by a resurrection at the stone";
        // The play a resume must bring back at its fullest: a recruit and
        // a hired guard at the house.
        EXPECT_TRUE(std::any_of(points.begin(), points.end(), withRecruitAndGuard))
            << "no save point with a recruit and a guard at the house";
        const auto begin = std::chrono::steady_clock::now();
        for (const SavePoint& point : points) {
            checkSavePoint(point);
        }
        std::printf(
            "seed %u: %zu save points resumed and compared in %.1f s, %zu with a recruit and a guard\n", seed,
            points.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
            static_cast<size_t>(std::count_if(points.begin(), points.end(), withRecruitAndGuard)));
        all.questsSolved += f.questsSolved;
        all.questsBeyondTutorial += f.questsBeyondTutorial;
        all.questsRewarded += f.questsRewarded;
        all.offersAccepted += f.offersAccepted;
        all.offersRejected += f.offersRejected;
        all.acceptsClicked += f.acceptsClicked;
        all.rejectsClicked += f.rejectsClicked;
        all.raidsByPlayer += f.raidsByPlayer;
        all.raidsOnPlayer += f.raidsOnPlayer;
        all.raidsOther += f.raidsOther;
        all.recruits += f.recruits;
        all.gateTravels += f.gateTravels;
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    if (hashes.size() >= 2) {
        EXPECT_NE(hashes[0], hashes[1]) << "two seeds ended alike";
    }
    expectFloorsTogether(all);
    std::printf("all seeds: %d recruits, %d gate travels\n", all.recruits, all.gateTravels);
}

// Saving draws nothing and changes nothing: seed 11's first five game minutes
// end alike with saves after the join and at minute 3 and without them.
TEST(ClientSelfPlay, SavePointsLeaveThePlayAsItWas)
{
    if (!kReleaseBuild) {
        GTEST_SKIP() << "a release-build run";
    }
    SavePlan saving;
    saving.frames = {0, 3 * kFramesPerMinute};
    std::vector<SavePoint> points;
    const Figures with = playSeed(11, 5, saving, &points);
    const Figures without = playSeed(11, 5);
    EXPECT_EQ(points.size(), 2u);
    EXPECT_EQ(with.endHash, without.endHash) << "the saves changed the game";
}

// A program that played another world and went back to the main menu (Save
// and exit) plays the seed's new world as a program of its own does.
TEST(ClientSelfPlay, AWorldAfterAnotherInOneProgramEndsAlike)
{
    if (!kReleaseBuild) {
        GTEST_SKIP() << "a release-build run";
    }
    const Figures alone = playSeed(11, 3);
    TempDir user;
    PlayedGame program(user);
    const Figures before = playSeedIn(program, user, 12, 2);
    // Save and exit, then the character deleted as the Load Character window
    // deletes it, so that the next start makes a new character of the name.
    ASSERT_TRUE(PlayedGame::run("saveAndExit"));
    program.frame();
    PlayedGame::set("PlayerName", kPlayerName);
    ASSERT_TRUE(executeCommandLine("deleteCharacter"));
    const Figures after = playSeedIn(program, user, 11, 3);
    EXPECT_NE(before.endHash, alone.endHash);
    EXPECT_EQ(after.endHash, alone.endHash) << "seed 11 ended otherwise after another world in the program";
}

// A copy of the shipped data whose trade-request page names its accept button
// otherwise: the player cannot answer an offer as it means to, and the run fails.
TEST(ClientSelfPlay, ATradeRequestPageWithoutItsAcceptButtonFailsTheRun)
{
    if (!kReleaseBuild) {
        GTEST_SKIP() << "a release-build run";
    }
    TempDir data;
    std::string page = readFile(gameDataPath("UI/RelationsTradeRequest.mnu"));
    const size_t at = page.find("internalName Accept\n");
    ASSERT_NE(at, std::string::npos);
    page.replace(at, std::string("internalName Accept").size(), "internalName AcceptOffer");
    linkDataExcept(data, "UI/RelationsTradeRequest.mnu", page);

    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        TempDir user;
        PlayedGame program(user, data.path().string());
        SelfPlayer player(program, 11, failTest);
        ASSERT_TRUE(player.startNew(11));
        Figures figures;
        // Until the player means to accept an offer (the first answer may
        // be a rejection; the offers come when the covenants decide).
        for (int frame = 0; frame < 60 * kFramesPerMinute && failures.size() == 0; ++frame) {
            player.play(1, figures);
        }
    }
    bool named = false;
    for (int i = 0; i < failures.size(); ++i) {
        named = named ||
                std::string(failures.GetTestPartResult(i).message()).find("RelationsTradeRequest::Accept") !=
                    std::string::npos;
    }
    EXPECT_TRUE(named) << "the run went on without the accept button (" << failures.size() << " failures)";
}

// A copy of the shipped data whose quests pay nothing but the tutorial's: a
// quest handed in for nothing is not one solved, and CI's floors fail.
TEST(ClientSelfPlay, QuestsThatPayNothingButTheTutorialFailTheFloors)
{
    if (!kReleaseBuild) {
        GTEST_SKIP() << "a release-build run";
    }
    std::istringstream lines(readFile(gameDataPath("Database/quests.dbl")));
    std::string quests;
    bool tutorial = false;
    for (std::string line; std::getline(lines, line);) {
        tutorial = line.ends_with("{") ? line.starts_with("Tutorial") : tutorial;
        const std::string key = line.substr(0, line.find_last_of(' ') + 1);
        for (const char* reward : {"RewardPerMonster ", "RewardMinMultiplier ", "RewardMaxMultiplier ",
                                   "ArmorReward ", "WeaponReward "}) {
            line = !tutorial && key.ends_with(reward) ? key + "0" : line;
        }
        quests += line + "\n";
    }
    TempDir data;
    linkDataExcept(data, "Database/quests.dbl", quests);
    TempDir user;
    PlayedGame program(user, data.path().string());
    SelfPlayer player(program, 11, failTest);
    ASSERT_TRUE(player.startNew(11));
    player.setSpan(20 * kFramesPerMinute);
    Figures figures;
    // Until a quest after the tutorial's is handed in and judged.
    while (figures.frames < 20 * kFramesPerMinute && figures.questsSolved < 2 && failureCount() == 0) {
        player.play(1, figures);
    }
    ASSERT_EQ(figures.questsSolved, 2) << "no quest after the tutorial's handed in";
    EXPECT_EQ(figures.questsRewarded, 1) << "the tutorial's quest paid, the other not";
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expectFloorsTogether(figures);
    }
    bool named = false;
    for (int i = 0; i < failures.size(); ++i) {
        named = named ||
                std::string(failures.GetTestPartResult(i).message()).find("every quest handed in paid") !=
                    std::string::npos;
    }
    EXPECT_TRUE(named) << "the floors held with quests that pay nothing";
}

// A player held still makes no progress, whatever its push makes of it: the
// run fails once thirty game minutes pass without a quest solved, a level
// gained or a gate woken, and names what it last did. Held at the stone where
// it joined, its push chooses a level it never comes nearer to; held on the
// world's hardest level, its push makes for the level it stands on and,
// outliving it, chooses it again and again.
TEST(ClientSelfPlay, APlayerHeldStillFailsTheRunAfterThirtyGameMinutes)
{
    if (!kReleaseBuild) {
        GTEST_SKIP() << "a release-build run";
    }
    struct Row {
        const char* where;
        int spanMinutes; // the push takes the last third, or begins sooner
        bool onHardestLevel;
    };
    const Row rows[] = {
        {"at the stone where it joined", 40, false},
        {"on the world's hardest level, which its push makes for", 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        ::testing::TestPartResultArray failures;
        Figures figures;
        int hardest = -1;
        int pushGoal = -1;
        int heldOn = -1;
        bool started = false;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            TempDir user;
            PlayedGame program(user);
            SelfPlayer player(program, 11, failTest);
            player.holdStill();
            player.setSpan(row.spanMinutes * kFramesPerMinute);
            // One computer covenant on Easy, so that no raid ends the
            // covenant before the half hour is out.
            started = player.startNew(11, 1, "Easy");
            if (started && row.onHardestLevel) {
                hardest = SelfPlayer::hardestLevel();
                // Its foes there would end the push with a death.
                Player* held = player.serverPlayer();
                held->setFlags(held->getFlags() | EntityBase::kFlagInvulnerable);
                held->warp(ZonePosition(hardest, 2048.0f, 2048.0f));
            }
            for (int frame = 0; started && frame < 35 * kFramesPerMinute && failures.size() == 0; ++frame) {
                player.play(1, figures);
            }
            pushGoal = started ? player.pushGoal() : -1;
            heldOn = started ? player.serverPlayer()->getPosition().zone : -1;
        }
        ASSERT_TRUE(started) << "the player cannot join";
        EXPECT_GE(pushGoal, 0) << "the push never began";
        if (row.onHardestLevel) {
            EXPECT_EQ(heldOn, hardest);
            EXPECT_EQ(pushGoal, hardest) << "the push made for another level than the one it stands on";
        }
        EXPECT_EQ(failures.size(), 1) << "one fault, at the thirtieth game minute";
        if (failures.size() != 1) {
            continue;
        }
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("no quest solved, no level gained and no gate woken in 30 game minutes"),
                  std::string::npos)
            << message;
        EXPECT_GE(figures.frames, 30 * kFramesPerMinute - 1);
        EXPECT_LT(figures.frames, 31 * kFramesPerMinute) << "the fault came late";
    }
}

// `make soak`: seeds 1 to 5, and 515151 and 606060, where a quest's things on
// a level once went to another quest (GLOAM_SELFPLAY_SEEDS), a Warrior, a
// Rogue, a Priest and a Mage in turn (GLOAM_SELFPLAY_CLASSES), for two game
// hours each (GLOAM_SELFPLAY_MINUTES), saving every 30 game minutes and at the
// first death and the first raid, with the floors of the player's own play on
// every seed and those of the computer covenants over all of them.
TEST(ClientSelfPlay, DISABLED_Soak)
{
    const int minutes = envInt("GLOAM_SELFPLAY_MINUTES", 120);
    const std::vector<uint32_t> seeds = seedsToPlay({1, 2, 3, 4, 5, 515151, 606060});
    const std::vector<std::string> classes = classesToPlay(kClasses);
    SavePlan plan;
    for (int minute = 0; minute < minutes; minute += 30) {
        plan.frames.push_back(minute * kFramesPerMinute);
    }
    plan.onEvents = true;
    plan.atEnd = true;
    Figures all;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const uint32_t seed = seeds[i];
        const char* playerClass = classes[i % classes.size()].c_str();
        SCOPED_TRACE(formatString("seed %u, a %s", seed, playerClass));
        std::vector<SavePoint> points;
        const Figures f = playSeed(seed, minutes, plan, &points, playerClass);
        for (const SavePoint& point : points) {
            checkSavePoint(point);
        }
        expectClassFight(f);
        EXPECT_GE(f.questsSolved, 3);
        EXPECT_GE(f.questsBeyondTutorial, 1) << "a quest other than the tutorial's solved";
        EXPECT_GE(f.questsRewarded, 3);
        EXPECT_EQ(f.questsRewarded, f.questsSolved) << "every quest handed in paid its reward";
        // Bags kept with room: what it cannot sell at a vendor (a fallen
        // guard's contract) left none, and nearly every potion was refused.
        EXPECT_LE(f.refused * 10, f.bought) << "more than one purchase in ten refused";
        // A player that leaves its house bare takes in no recruit until its
        // world is lost.
        if (!envRaidsThrough()) {
            EXPECT_GE(f.recruits, 1);
            EXPECT_GE(f.guards, 1) << "a guard hired for the house";
        }
        // A player above every level's monsters has no level left to die on:
        // the rules promise no death then.
        if (f.outgrewWorld && f.resurrections == 0) {
            std::printf("seed %u: no death; the player outgrew its world's levels\n", seed);
        } else {
            EXPECT_GE(f.resurrections, 1) << "a death with resurrection at the stone";
        }
        EXPECT_EQ(f.warnings, 0);
        expectOffersAnsweredAsClicked(f);
        EXPECT_EQ(f.alliedOffered, f.alliedAccepted + f.alliedRejected)
            << "an allied victory offered and not answered in its window";
        all.raidsOnPlayer += f.raidsOnPlayer;
        all.raidsMet += f.raidsMet;
        all.raidsBeatenOff += f.raidsBeatenOff;
    }
    // The rules promise no raid on the player in two hours; those that come
    // are met, unless it lets them through.
    if (!envRaidsThrough()) {
        EXPECT_EQ(all.raidsMet + all.raidsBeatenOff, all.raidsOnPlayer)
            << "raids on the player's covenant met at its stone, or beaten off before it could come";
    }
}
