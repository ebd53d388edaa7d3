// The built program on the shipped data, with the characters' folder spelt
// either way on disk: the files a resume reads beside the character file,
// cut or unreadable, and the settings file unreadable. Nothing of them is
// lost.
#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

#include "engine/files/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <linux/securebits.h>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Root reads a file whatever its mode. The program run here by root gets no
// capabilities, so that a file it may not read is one to it as to a user.
RunResult withoutRootsRights(const std::function<RunResult()>& run)
{
    const int bits = prctl(PR_GET_SECUREBITS);
    const bool root = geteuid() == 0;
    if (root) {
        EXPECT_EQ(prctl(PR_SET_SECUREBITS, bits | SECBIT_NOROOT), 0) << std::strerror(errno);
    }
    RunResult result = run();
    if (root) {
        EXPECT_EQ(prctl(PR_SET_SECUREBITS, bits), 0) << std::strerror(errno);
    }
    return result;
}

std::vector<std::string> programArgs(const TempDir& user)
{
    return {"--headless", "--data-dir", gameDataPath(), "--user-dir", user.path().string()};
}

// Runs the program with the console lines, then quits once the player has
// joined and a line has gone from the client to the server and back (by
// then the client knows its character's name, which the save at the end of
// the loop files the character under).
// `whileJoined` runs before the quit.
RunResult playUntilJoined(const TempDir& user, const std::string& lines, const std::string& name = "Aldric",
                          const std::function<void()>& whileJoined = nullptr)
{
    const std::vector<FeedStep> steps = {
        {"", [lines](int) { return "set developer 1\n" + lines; }},
        {name + " joins as entity %d",
         [](int number) { return "entityInfo " + std::to_string(number) + "\n"; }},
        {"Health ",
         [whileJoined](int) {
             if (whileJoined) {
                 whileJoined();
             }
             return std::string("quit\n");
         }},
    };
    return runProgramFed(programArgs(user), steps);
}

} // namespace

// A cut history, explored map, global save and statistics file are set
// aside at each resume, beside the copies of the resumes before (never over
// one), and the save at the end writes fresh files beside them: three
// resumes in a row lose none of the cuts. Ones that cannot be read are left
// as they are: without the history, map or statistics the game goes on and
// no save writes them, at each of three resumes; without the covenant stash
// no game starts, each try saying why; read again, each is read as before.
TEST(CharacterFolderProgram, CutFilesAreSetAsideAndSavedAfreshWhicheverSpellingTheFolderHas)
{
    struct Row {
        bool cut;
        std::string folder;
    };
    for (const Row& row : {Row{true, "Chars"}, Row{true, "chars"}, Row{false, "Chars"}}) {
        const std::string& folder = row.folder;
        SCOPED_TRACE(folder + (row.cut ? ", cut" : ", unreadable"));
        TempDir user;
        if (folder == "chars") {
            std::filesystem::create_directories(user.path() / folder);
        }
        RunResult first =
            playUntilJoined(user, "set PlayerName Aldric\nset PlayerClass Warrior\nstart both 0\n");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const auto path = [&](const std::string& name) { return user.path() / folder / name; };
        const std::string resume = "set resumeGameChar Aldric\nresumeGame\n";

        const std::vector<std::string> files = {"Aldric.his", "Aldric.map", "global.sav", "global.sts"};
        if (row.cut) {
            std::vector<std::vector<std::vector<uint8_t>>> cuts(files.size());
            for (int resumed = 1; resumed <= 3; ++resumed) {
                SCOPED_TRACE("resume " + std::to_string(resumed));
                for (size_t i = 0; i < files.size(); ++i) {
                    std::vector<uint8_t> bytes = readFileBytes(path(files[i]));
                    ASSERT_GT(bytes.size(), 4u) << files[i];
                    bytes.resize(bytes.size() / 2);
                    writeFileBytes(path(files[i]), bytes);
                    cuts[i].push_back(bytes);
                }
                RunResult again = playUntilJoined(user, resume);
                ASSERT_EQ(again.exitCode, 0) << again.err;
                const std::string log = readFile(user.file("log.txt"));
                const auto copy = [](int n) {
                    return n == 1 ? std::string(".damaged") : ".damaged." + std::to_string(n);
                };
                for (size_t i = 0; i < files.size(); ++i) {
                    for (int n = 1; n <= resumed; ++n) {
                        EXPECT_EQ(readFileBytes(path(files[i] + copy(n))),
                                  cuts[i][static_cast<size_t>(n - 1)])
                            << files[i] << copy(n) << "\n"
                            << log;
                    }
                    EXPECT_GT(readFileBytes(path(files[i])).size(), cuts[i].back().size()) << files[i];
                    // The log names the folder as it is spelled on disk.
                    const std::string shown = folder + "/" + files[i];
                    EXPECT_NE(log.find(shown + ": set aside as " + shown + copy(resumed) + "\n"),
                              std::string::npos)
                        << log;
                }
                EXPECT_EQ(log.find("cannot be set aside"), std::string::npos) << log;
            }
        } else {
            using std::filesystem::perms;
            const auto readable = [&](const std::string& name, bool yes) {
                std::filesystem::permissions(path(name),
                                             yes ? perms::owner_read | perms::owner_write : perms::none);
            };
            std::map<std::string, std::vector<uint8_t>> kept;
            for (const char* name : {"Aldric.his", "Aldric.map", "global.sts"}) {
                kept[name] = readFileBytes(path(name));
                readable(name, false);
            }
            for (int resumed = 1; resumed <= 3; ++resumed) {
                SCOPED_TRACE("resume " + std::to_string(resumed));
                RunResult again = withoutRootsRights([&] { return playUntilJoined(user, resume); });
                ASSERT_EQ(again.exitCode, 0) << again.err;
                const std::string log = readFile(user.file("log.txt"));
                for (const auto& [name, bytes] : kept) {
                    const std::string shown = folder + "/" + name;
                    EXPECT_NE(log.find(shown + ": cannot be read: " + std::strerror(EACCES)),
                              std::string::npos)
                        << log;
                    EXPECT_NE(log.find(shown + ": not saved, so as not to write over it"), std::string::npos)
                        << log;
                    EXPECT_EQ(readFileBytes(path(name)), bytes) << name;
                    EXPECT_FALSE(std::filesystem::exists(path(name + ".damaged"))) << name;
                }
            }
            for (const auto& [name, bytes] : kept) {
                readable(name, true);
            }
            const std::vector<uint8_t> stash = readFileBytes(path("global.sav"));
            readable("global.sav", false);
            for (int tried = 1; tried <= 3; ++tried) {
                RunResult refused = withoutRootsRights([&] {
                    return runProgram(programArgs(user),
                                      "set developer 1\n" + resume + "set StartMessage\nquit\n", true);
                });
                EXPECT_EQ(refused.exitCode, 0) << refused.err;
                EXPECT_EQ(refused.out.find(" joins as entity"), std::string::npos) << refused.out;
                EXPECT_NE(
                    refused.out.find("StartMessage is \"Cannot resume Aldric: the covenant stash file " +
                                     folder + "/global.sav cannot be read (" + std::strerror(EACCES) +
                                     ").\nIt is left as it is: let the game read it, then try again.\""),
                    std::string::npos)
                    << refused.out;
                EXPECT_EQ(readFileBytes(path("global.sav")), stash) << tried;
                EXPECT_FALSE(std::filesystem::exists(path("global.sav.damaged"))) << tried;
            }
            readable("global.sav", true);
            RunResult again = playUntilJoined(user, resume);
            ASSERT_EQ(again.exitCode, 0) << again.err;
            const std::string log = readFile(user.file("log.txt"));
            for (const char* word : {"cannot be read", "not saved", "set aside"}) {
                EXPECT_EQ(log.find(word), std::string::npos) << log;
            }
        }
        EXPECT_EQ(std::filesystem::exists(user.path() / "Chars"), folder == "Chars");
        EXPECT_EQ(std::filesystem::exists(user.path() / "chars"), folder == "chars");
    }
}

// Continue resumes the character of the last save on disk however the
// program ended: Aldric's run quits cleanly, then the new Brannoc's run is
// killed. Once Brannoc's first save has landed Continue brings him back
// (user.cfg, which names him, is part of the save); when he has no save (none
// made yet, or his first one failed) Continue brings Aldric back, although a
// key was bound in Brannoc's run (user.cfg written then keeps the binding and
// Aldric).
TEST(CharacterFolderProgram, ContinueResumesTheCharacterOfTheLastSaveAfterAKill)
{
    struct Row {
        const char* what;
        const char* autoSave;
        // Brannoc's saves cannot be written: a folder has his history's
        // temporary name.
        bool saveFails;
        const char* resumed;
    };
    const Row rows[] = {
        {"his first save landed", "1", false, "Brannoc"},
        {"never saved, a key bound", "0", false, "Aldric"},
        {"his first save failed, a key bound", "1", true, "Aldric"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir user;
        RunResult first =
            playUntilJoined(user, "set PlayerName Aldric\nset PlayerClass Warrior\nstart both 0\n");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        if (row.saveFails) {
            std::filesystem::create_directories(user.path() / "Chars" / "Brannoc.his.tmp");
        }
        const bool binds = std::string(row.resumed) == "Aldric";
        const std::string lines = std::string("set autoSaveTime ") + row.autoSave +
                                  "\nset PlayerName Brannoc\nset PlayerClass Mage\nstart both 0\n" +
                                  (binds ? "bind inventoryScreen b\n" : "");
        RunResult killed = runProgram(
            programArgs(user), lines, false,
            [&](const RunResult&) {
                if (row.saveFails) {
                    return readFile(user.file("log.txt")).find("The save was not made") != std::string::npos;
                }
                if (binds) {
                    return readFile(user.file("user.cfg")).find("VirtualKey inventoryScreen b") !=
                           std::string::npos;
                }
                return std::filesystem::exists(user.path() / "Chars" / "Brannoc.chr") &&
                       !std::filesystem::exists(user.path() / FileSystem::kJournal);
            },
            SIGKILL);
        ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
        if (row.saveFails) {
            // The file is named as it is spelt on disk.
            const std::string log = readFile(user.file("log.txt"));
            EXPECT_NE(
                log.find("The save was not made (Chars/Brannoc.his: " + std::string(std::strerror(EISDIR))),
                std::string::npos)
                << log;
        }
        const std::string settings = readFile(user.file("user.cfg"));
        EXPECT_NE(settings.find(std::string("resumeGameChar \"") + row.resumed + "\""), std::string::npos)
            << settings;
        if (binds) {
            EXPECT_NE(settings.find("VirtualKey inventoryScreen b"), std::string::npos) << settings;
        }
        RunResult resumed = playUntilJoined(user, "resumeGame\n", row.resumed);
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_NE(resumed.out.find(std::string(row.resumed) + " joins as entity"), std::string::npos)
            << resumed.out;
    }
}

// Brannoc's first save lands but one of its files cannot be put in place (a
// folder has its name): its journal stands, as a kill at that point of the
// save leaves it; the first of its files is as a kill at the save's commit
// point, his map as one after three of its seven renames. The next start,
// the folder still in the way, runs on no half-finished save: Continue is
// refused and the start screens say why; a key bound then and the settings
// written at that run's end go into the unfinished save. The folder gone,
// the next program cannot look at the journal at first (its stat fails: a
// loop of links lies in its place), then may not read it, nor ever its
// copy: each time it keeps the journal and its files, refuses Continue
// saying so and what removing the journal does. The player removes it, and
// the next Continue finishes the save whole from the files it left and
// brings Brannoc back with the key.
TEST(CharacterFolderProgram, ASaveThatCannotBeFinishedIsRefusedUntilItIsThenResumed)
{
    for (const char* obstacleName : {"global.sav", "Brannoc.map"}) {
        SCOPED_TRACE(obstacleName);
        TempDir user;
        RunResult first =
            playUntilJoined(user, "set PlayerName Aldric\nset PlayerClass Warrior\nstart both 0\n");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const std::filesystem::path obstacle = user.path() / "Chars" / obstacleName;
        // Put in the way once Brannoc plays (a save may put his file back
        // meanwhile: then at the next call).
        bool placed = false;
        const auto block = [&] {
            std::error_code ec;
            std::filesystem::remove(obstacle, ec);
            if (std::filesystem::create_directory(obstacle, ec)) {
                writeFileBytes(obstacle / "in the way", {'x'});
                placed = true;
            }
        };
        RunResult killed = runProgram(
            programArgs(user),
            "set developer 1\nset autoSaveTime 1\nset PlayerName Brannoc\nset PlayerClass Mage\nstart both "
            "0\n",
            false,
            [&](const RunResult& sofar) {
                if (!placed) {
                    if (sofar.out.find("Brannoc joins as entity") != std::string::npos) {
                        block();
                    }
                    return false;
                }
                return readFile(user.file("log.txt")).find("the save is finished from") != std::string::npos;
            },
            SIGKILL);
        ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
        ASSERT_TRUE(std::filesystem::exists(user.path() / FileSystem::kJournal));

        // Quit twice: a game started on the half-finished save would refuse
        // the first one (its save cannot be made).
        RunResult blocked = runProgram(
            programArgs(user),
            "set developer 1\nresumeGame\nbind inventoryScreen b\nset StartMessage\nquit\nquit\n", true);
        EXPECT_EQ(blocked.exitCode, 0) << blocked.err;
        EXPECT_EQ(blocked.out.find(" joins as entity"), std::string::npos) << blocked.out;
        EXPECT_NE(blocked.out.find("StartMessage is \"The last save could not be finished (Chars/" +
                                   std::string(obstacleName) + ": "),
                  std::string::npos)
            << blocked.out;
        EXPECT_TRUE(std::filesystem::exists(user.path() / FileSystem::kJournal));
        EXPECT_NE(readFile(user.file("user.cfg.tmp")).find("VirtualKey inventoryScreen b"),
                  std::string::npos);

        // What the save meant: every file it names as its temporary has it,
        // or as already put in place.
        std::filesystem::remove_all(obstacle);
        std::map<std::string, std::vector<uint8_t>> meant;
        std::vector<std::string> temporaries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(user.path())) {
            const std::string name = std::filesystem::relative(entry.path(), user.path()).string();
            if (entry.is_regular_file() && name.ends_with(".tmp")) {
                temporaries.push_back(name);
                meant[name.substr(0, name.size() - 4)] = readFileBytes(entry.path());
            }
        }
        for (const auto& entry : std::filesystem::directory_iterator(user.path() / "Chars")) {
            const std::string name = "Chars/" + entry.path().filename().string();
            if (entry.is_regular_file() && !name.ends_with(".tmp") && !meant.count(name)) {
                meant[name] = readFileBytes(entry.path());
            }
        }
        ASSERT_GE(temporaries.size(), 4u);
        const std::filesystem::path journal = user.path() / FileSystem::kJournal;
        const std::filesystem::path aside = user.path() / "journal.aside";
        std::filesystem::rename(journal, aside);
        std::filesystem::create_symlink(FileSystem::kJournal, journal);
        // Its copy cannot be read either, from here on.
        const std::filesystem::path copy = user.path() / FileSystem::kJournalCopy;
        ASSERT_TRUE(std::filesystem::exists(copy));
        std::filesystem::permissions(copy, std::filesystem::perms::none);
        std::map<std::string, std::vector<uint8_t>> found;
        std::vector<std::string> keptUnseen, keptThrough;
        const auto kept = [&](std::vector<std::string>& out) {
            for (const std::string& name : temporaries) {
                if (std::filesystem::exists(user.path() / name)) {
                    out.push_back(name);
                }
            }
        };
        const std::string refused = "StartMessage is \"The last save could not be finished (save.jnl: ";
        const std::vector<FeedStep> steps = {
            {"",
             [](int) {
                 return std::string("set developer 1\nset autoSaveTime 0\nresumeGame\nset StartMessage\n");
             }},
            {refused + std::strerror(ELOOP),
             [&](int) {
                 kept(keptUnseen);
                 std::error_code gone;
                 std::filesystem::remove(journal, gone);
                 std::filesystem::rename(aside, journal, gone);
                 std::filesystem::permissions(journal, std::filesystem::perms::none, gone);
                 return std::string("resumeGame\nset StartMessage\n");
             }},
            {refused + std::strerror(EACCES),
             [&](int) {
                 kept(keptThrough);
                 // It never can be read: the way out the start screens give.
                 std::error_code gone;
                 std::filesystem::remove(journal, gone);
                 return std::string("resumeGame\n");
             }},
            {" joins as entity %d",
             [&](int number) {
                 for (const auto& [name, bytes] : meant) {
                     found[name] = readFileBytes(user.path() / name);
                 }
                 return "entityInfo " + std::to_string(number) + "\n";
             }},
            {"Health ", [](int) { return std::string("quit\n"); }},
        };
        RunResult resumed = withoutRootsRights([&] { return runProgramFed(programArgs(user), steps); });
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_NE(resumed.out.find("StartMessage is \"The last save could not be finished (save.jnl: " +
                                   std::string(std::strerror(EACCES)) + ")"),
                  std::string::npos)
            << resumed.out;
        EXPECT_NE(resumed.out.find(refused + std::strerror(ELOOP) + ")"), std::string::npos) << resumed.out;
        EXPECT_NE(
            resumed.out.find(
                "If it never can, remove that file: the game then finishes that save whole from its files."),
            std::string::npos)
            << resumed.out;
        EXPECT_NE(readFile(user.file("log.txt")).find("the last save is finished from the files it left"),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_EQ(keptUnseen, temporaries) << "the unseen journal's files went";
        EXPECT_EQ(keptThrough, temporaries) << "the unread journal's files went";
        EXPECT_NE(resumed.out.find("Brannoc joins as entity"), std::string::npos) << resumed.out;
        EXPECT_TRUE(found == meant) << "not the whole save Brannoc's journal names";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(journal)));
        EXPECT_NE(readFile(user.file("user.cfg")).find("VirtualKey inventoryScreen b"), std::string::npos);
    }
}

// A second program on a folder the first one holds says so and ends; the
// folder is left as it was: the first one's log, settings and an unfinished
// save's temporary stay, and the first one's save at its end is whole.
TEST(CharacterFolderProgram, ASecondProgramOnAHeldFolderRefusesAndTouchesNothing)
{
    TempDir user;
    RunResult second;
    std::string logBefore, logAfter, settingsBefore, settingsAfter;
    const std::filesystem::path unfinished = user.path() / "Chars" / "Orla.chr.tmp";
    RunResult first = playUntilJoined(user, "set PlayerName Aldric\nset PlayerClass Warrior\nstart both 0\n",
                                      "Aldric", [&] {
                                          std::filesystem::create_directories(unfinished.parent_path());
                                          writeFileBytes(unfinished, {'h', 'a', 'l', 'f'});
                                          logBefore = readFile(user.file("log.txt"));
                                          settingsBefore = readFile(user.file("user.cfg"));
                                          second = runProgram(programArgs(user), "quit\n", true);
                                          logAfter = readFile(user.file("log.txt"));
                                          settingsAfter = readFile(user.file("user.cfg"));
                                      });
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("The user folder \"" + user.path().string() +
                              "\" is in use by another Gloamreach program (process "),
              std::string::npos)
        << second.err;
    EXPECT_EQ(logAfter.substr(0, logBefore.size()), logBefore);
    EXPECT_EQ(settingsAfter, settingsBefore);
    EXPECT_EQ(readFileBytes(unfinished), std::vector<uint8_t>({'h', 'a', 'l', 'f'}));
    const std::string log = readFile(user.file("log.txt"));
    EXPECT_EQ(log.find("The save was not made"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(user.path() / FileSystem::kJournal));
    EXPECT_GT(readFileBytes(user.path() / "Chars" / "Aldric.chr").size(), 4u);

    // A lock file that cannot be opened leaves the folder not held: the
    // program goes on, and the main menu says so.
    std::filesystem::remove(user.path() / "gloamreach.lock");
    std::filesystem::create_directories(user.path() / "gloamreach.lock");
    RunResult unheld = runProgram(programArgs(user), "set StartMessage\nquit\n", true);
    EXPECT_EQ(unheld.exitCode, 0) << unheld.err;
    EXPECT_NE(unheld.out.find("StartMessage is \"The user folder is not held for this program: run only one "
                              "Gloamreach on it at a time.\n(Cannot open " +
                              user.path().string() + "/gloamreach.lock: Is a directory)\""),
              std::string::npos)
        << unheld.out;

    // Nor is a folder the program may not write in; nothing can be saved
    // there, and that is what the main menu says.
    std::filesystem::remove(user.path() / "gloamreach.lock");
    std::filesystem::permissions(user.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    RunResult readOnly =
        withoutRootsRights([&] { return runProgram(programArgs(user), "set StartMessage\nquit\n", true); });
    std::filesystem::permissions(user.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(readOnly.exitCode, 0) << readOnly.err;
    EXPECT_NE(
        readOnly.out.find("StartMessage is \"The game may not write in its user folder, so nothing can be "
                          "saved: let it write there, or start it with --user-dir and a folder it may "
                          "write in.\n(Cannot open " +
                          user.path().string() + "/gloamreach.lock: " + std::strerror(EACCES) + ")\""),
        std::string::npos)
        << readOnly.out;

    // Without --user-dir, a "User" folder beside the game data that may not
    // be written: the program keeps its files in the user's own data folder,
    // and the main menu says where and why.
    {
        TempDir game;
        for (const auto& entry : std::filesystem::directory_iterator(gameDataPath())) {
            if (entry.path().filename() != "User") {
                std::filesystem::create_directory_symlink(entry.path(),
                                                          game.path() / entry.path().filename());
            }
        }
        std::filesystem::create_directories(game.path() / "User");
        std::filesystem::permissions(game.path() / "User",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const char* home = std::getenv("HOME");
        const std::string homeBefore = home ? home : "";
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const std::string xdgBefore = xdg ? xdg : "";
        setenv("HOME", game.file("home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        RunResult moved = withoutRootsRights([&] {
            return runProgram({"--headless", "--data-dir", game.path().string()}, "set StartMessage\nquit\n",
                              true);
        });
        // Writable again, it is used again; the saves made meanwhile are
        // where the main menu says.
        std::filesystem::permissions(game.path() / "User", std::filesystem::perms::owner_all);
        RunResult back =
            runProgram({"--headless", "--data-dir", game.path().string()}, "set StartMessage\nquit\n", true);
        home ? setenv("HOME", homeBefore.c_str(), 1) : unsetenv("HOME");
        if (xdg) {
            setenv("XDG_DATA_HOME", xdgBefore.c_str(), 1);
        }
        EXPECT_EQ(back.exitCode, 0) << back.err;
        EXPECT_NE(back.out.find("StartMessage is \"Saves are kept in " + game.file("User") +
                                " again; those made while it could not be written are in " +
                                game.file("home/.local/share/gloamreach/User") + ".\""),
                  std::string::npos)
            << back.out;
        EXPECT_EQ(moved.exitCode, 0) << moved.err;
        EXPECT_NE(moved.out.find("StartMessage is \"Saved characters and settings are kept in " +
                                 game.file("home/.local/share/gloamreach/User") +
                                 ": the game may not write in " + game.file("User") + " (" +
                                 std::strerror(EACCES) + ").\""),
                  std::string::npos)
            << moved.out;
        EXPECT_TRUE(std::filesystem::exists(game.file("home/.local/share/gloamreach/User/log.txt")));
    }

    // Settings that cannot be read: the program goes on and the start
    // screens say so; nothing is written over them (a key bound, a new
    // character's save, Quit), at each of two runs. Read again, Continue
    // resumes the character they name, with their keys.
    const std::string settings = readFile(user.file("user.cfg"));
    ASSERT_NE(settings.find("resumeGameChar \"Aldric\""), std::string::npos) << settings;
    std::filesystem::permissions(user.file("user.cfg"), std::filesystem::perms::none);
    for (const char* name : {"Brannoc", "Cadoc"}) {
        SCOPED_TRACE(name);
        RunResult unread = withoutRootsRights([&] {
            return playUntilJoined(user,
                                   "set StartMessage\nbind questScreen k\nset PlayerName " +
                                       std::string(name) + "\nset PlayerClass Mage\nstart both 0\n",
                                   name);
        });
        EXPECT_EQ(unread.exitCode, 0) << unread.err;
        EXPECT_NE(
            unread.out.find("StartMessage is \"The settings file user.cfg cannot be read (" +
                            std::string(std::strerror(EACCES)) +
                            "): settings changed now are not kept; it is read again at the next start.\""),
            std::string::npos)
            << unread.out;
        EXPECT_GT(readFileBytes(user.path() / "Chars" / (std::string(name) + ".chr")).size(), 4u);
        EXPECT_EQ(readFile(user.file("user.cfg")), settings);
    }
    std::filesystem::permissions(user.file("user.cfg"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    RunResult resumed = playUntilJoined(user, "resumeGame\nset StartMessage\n");
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(resumed.out.find("StartMessage is \"\""), std::string::npos) << resumed.out;
    EXPECT_EQ(readFile(user.file("user.cfg")).find("questScreen"), std::string::npos);

    // Settings spelt "User.cfg" (as a copy from another system may leave
    // them) are the ones read, as they are the ones a write replaces:
    // Continue resumes the character they name, and they keep it and a key
    // bound then, in that file, through a second program.
    std::filesystem::rename(user.file("user.cfg"), user.file("User.cfg"));
    for (const char* lines : {"resumeGame\nbind inventoryScreen b\n", "resumeGame\n"}) {
        SCOPED_TRACE(lines);
        RunResult spelt = playUntilJoined(user, lines);
        EXPECT_EQ(spelt.exitCode, 0) << spelt.err;
        EXPECT_NE(spelt.out.find("Aldric joins as entity"), std::string::npos) << spelt.out;
        const std::string kept = readFile(user.file("User.cfg"));
        EXPECT_NE(kept.find("resumeGameChar \"Aldric\""), std::string::npos) << kept;
        EXPECT_NE(kept.find("VirtualKey inventoryScreen b"), std::string::npos) << kept;
        EXPECT_FALSE(std::filesystem::exists(user.file("user.cfg")));
    }
}

// A stray entry spelt like the characters' folder, made by hand, which the
// user folder may list before it: Continue resumes the character of the
// last save (never "missing"), Quit keeps it Continue's, and a new
// character's files all go into "Chars" beside the others, the stray left
// as it is.
TEST(CharacterFolderProgram, AStrayEntrySpeltLikeTheCharactersFolderIsPassedOver)
{
    struct Row {
        const char* name;
        bool folder;
    };
    for (const Row& row : {Row{"CHARS", false}, Row{"CHARS", true}, Row{"chars", true}}) {
        SCOPED_TRACE(std::string(row.name) + (row.folder ? ", an empty folder" : ", a file"));
        TempDir user;
        RunResult first =
            playUntilJoined(user, "set PlayerName Aldric\nset PlayerClass Warrior\nstart both 0\n");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const std::filesystem::path stray = user.path() / row.name;
        if (row.folder) {
            std::filesystem::create_directory(stray);
        } else {
            writeFileBytes(stray, {'x'});
        }
        RunResult resumed = playUntilJoined(user, "resumeGame\n");
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_NE(resumed.out.find("Aldric joins as entity"), std::string::npos) << resumed.out;
        EXPECT_EQ(resumed.out.find("missing"), std::string::npos) << resumed.out;
        EXPECT_NE(readFile(user.file("user.cfg")).find("resumeGameChar \"Aldric\""), std::string::npos);
        RunResult made =
            playUntilJoined(user, "set PlayerName Bryn\nset PlayerClass Mage\nstart both 0\n", "Bryn");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        for (const char* file :
             {"Bryn.chr", "Bryn.his", "Bryn.map", "Bryn.wld", "Aldric.chr", "global.sav", "global.sts"}) {
            EXPECT_TRUE(std::filesystem::exists(user.path() / "Chars" / file)) << file;
        }
        if (row.folder) {
            EXPECT_TRUE(std::filesystem::is_empty(stray));
        } else {
            EXPECT_EQ(readFileBytes(stray), std::vector<uint8_t>({'x'}));
        }
        EXPECT_NE(readFile(user.file("user.cfg")).find("resumeGameChar \"Bryn\""), std::string::npos);
    }

    // A user folder that cannot be listed still leads to "Chars" by its
    // name: Continue of a character with no file there says it is missing,
    // not that a file of it cannot be read.
    TempDir user;
    RunResult first = playUntilJoined(user, "set PlayerName Aldric\nset PlayerClass Warrior\nstart both 0\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::filesystem::permissions(user.path(),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
    RunResult unlisted = withoutRootsRights([&] {
        return runProgram(programArgs(user), "set resumeGameChar Dora\nresumeGame\nset StartMessage\nquit\n",
                          true);
    });
    std::filesystem::permissions(user.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(unlisted.exitCode, 0) << unlisted.err;
    EXPECT_NE(unlisted.out.find(
                  "StartMessage is \"Cannot resume Dora: its character file Chars/Dora.chr is missing.\""),
              std::string::npos)
        << unlisted.out;
}
