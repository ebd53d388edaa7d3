#include "engine/files/AtomicWrite.h"
#include "engine/files/FileSystem.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(AtomicWrite, CreatesAndReplacesWithoutLeavingTheTemporary)
{
    TempDir dir;
    LogCapture capture;
    std::string path = dir.file("user.cfg");
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    EXPECT_EQ(readText(path), "first");
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("se\0cond", 7)));
    EXPECT_EQ(readText(path), std::string("se\0cond", 7));
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_EQ(capture.count(3), 0u);
}

TEST(AtomicWrite, FailuresKeepTheOldTargetAndRemoveTheTemporary)
{
    TempDir dir;
    LogCapture capture;
    // A rename cannot replace a directory that holds a file.
    std::string blocked = dir.file("blocked");
    dir.write("blocked/inside.txt", "keep");
    EXPECT_FALSE(writeFileAtomically(blocked, "new"));
    EXPECT_EQ(readText(blocked + "/inside.txt"), "keep");
    EXPECT_FALSE(fs::exists(blocked + ".tmp"));
    EXPECT_TRUE(capture.contains("previous file is kept", 3));

    // A commit told that an earlier write failed discards the temporary.
    std::string path = dir.file("save.wld");
    dir.write("save.wld", "old");
    std::FILE* handle = std::fopen((path + ".tmp").c_str(), "wb");
    ASSERT_NE(handle, nullptr);
    std::fputs("half", handle);
    capture.clear();
    EXPECT_FALSE(commitAtomicWrite(handle, path + ".tmp", path, false));
    EXPECT_EQ(readText(path), "old");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(capture.contains("Cannot write " + path, 3));

    // No temporary file can be made in a missing directory.
    capture.clear();
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/file.txt"), "x"));
    EXPECT_TRUE(capture.contains("Cannot write", 3));
}

TEST(FileSystemWrite, FailedCommitKeepsTheOldTarget)
{
    TempDir dir;
    LogCapture capture;
    dir.write("user/save.wld/inside.txt", "keep");
    FileSystem files(dir.file("base"), dir.file("user"));
    File* file = files.open("save.wld", true, false, true, false);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(files.write(file, std::string("new contents")));
    EXPECT_FALSE(files.close(file));
    EXPECT_EQ(readText(dir.file("user/save.wld/inside.txt")), "keep");
    EXPECT_FALSE(fs::exists(dir.file("user/save.wld.tmp")));
    EXPECT_TRUE(capture.contains("previous file is kept", 3));
}

namespace {

// The two files of a save that a sword moves between: the covenant's stash
// and the character's bag, each "sword" or "".
struct StashAndBag {
    std::string stash;
    std::string bag;
};

StashAndBag readPair(const TempDir& dir)
{
    return {readText(dir.file("user/Chars/global.sav")), readText(dir.file("user/Chars/Aldric.chr"))};
}

// Writes the pair as one save set; the hook sees each step. `onLanding`
// waits for the set to land.
bool savePair(FileSystem& files, const StashAndBag& pair, std::function<void()> onLanding = nullptr)
{
    files.beginSaveSet();
    if (onLanding) {
        files.afterSaveSetLands(std::move(onLanding));
    }
    for (const auto& [name, text] :
         {std::pair{"Chars/global.sav", pair.stash}, {"chars/Aldric.chr", pair.bag}}) {
        File* file = files.open(name, true, false, true, true);
        if (file) {
            files.write(file, text);
            files.close(file);
        }
    }
    return files.commitSaveSet();
}

std::vector<std::string> leftovers(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.file("user"))) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".tmp") || name == FileSystem::kJournal) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

// A sword moved from the stash to the bag, the save stopped at each of its
// steps as a killed program stops: the next start finds the old pair or the
// new one, never a mix (the sword in neither file, or in both), and nothing
// of the stopped save is left lying about. Only once the journal has landed
// is the save the new one. So too when the next start cannot open the
// journal once (no file can be opened then), or cannot look at it (its
// stat fails, here with a loop of links where it lies): it keeps the journal
// and its temporaries, makes no save beside them, and the start after
// finishes it.
TEST(FileSystemSaveSet, AStopAtAnyStepLeavesTheOldSaveOrTheNewWhole)
{
    const StashAndBag before{"sword", ""};
    const StashAndBag after{"", "sword"};
    std::vector<std::string> steps;
    {
        TempDir dir;
        dir.write("user/Chars/global.sav", before.stash);
        FileSystem files(dir.file("base"), dir.file("user"));
        files.setSaveSetStepHook([&](const std::string& step) {
            steps.push_back(step);
            return true;
        });
        ASSERT_TRUE(savePair(files, after));
    }
    const std::vector<std::string> expected = {
        "written Chars/global.sav", "written Chars/Aldric.chr", "journal written", "journal landed",
        "renamed Chars/global.sav", "renamed Chars/Aldric.chr", "journal removed"};
    ASSERT_EQ(steps, expected);
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    for (size_t run = 0; run < 3 * steps.size(); ++run) {
        const size_t stop = run / 3;
        const bool unreadable = run % 3 == 1;
        const bool unseen = run % 3 == 2;
        SCOPED_TRACE("stopped at " + steps[stop] + (unreadable ? ", the journal not opened once" : "") +
                     (unseen ? ", the journal not looked at once" : ""));
        TempDir dir;
        LogCapture capture;
        dir.write("user/Chars/global.sav", before.stash);
        dir.write("user/Chars/Aldric.chr", before.bag);
        {
            FileSystem files(dir.file("base"), dir.file("user"));
            size_t step = 0;
            files.setSaveSetStepHook([&](const std::string&) { return step++ != stop; });
            // Stopped once its journal is gone, the save was made.
            bool ran = false;
            EXPECT_EQ(savePair(files, after, [&ran] { ran = true; }), stop + 1 == steps.size());
            // What waits for the landing runs once the journal is in place.
            EXPECT_EQ(ran, stop > 3);
        }
        FileSystem next(dir.file("base"), dir.file("user"));
        const bool stands = std::filesystem::exists(dir.file("user/save.jnl"));
        EXPECT_EQ(stands, stop >= 3 && stop + 1 < steps.size());
        if (unreadable) {
            const auto left = leftovers(dir);
            const rlimit none{0, files.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
            const bool recovered = next.recoverSaveSet();
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
            EXPECT_EQ(recovered, !stands);
            if (stands) {
                EXPECT_EQ(next.getRecoveryError(), "save.jnl: " + std::string(std::strerror(EMFILE)));
                EXPECT_TRUE(capture.contains("Cannot read " + dir.file("user/save.jnl"), 3));
                EXPECT_EQ(leftovers(dir), left) << "the journal or a temporary went";
            }
        }
        if (unseen) {
            // Whether or not a journal stands, the start cannot tell.
            const fs::path journal = dir.file("user/save.jnl");
            const fs::path aside = dir.file("user/journal.aside");
            std::error_code ec;
            if (stands) {
                fs::rename(journal, aside, ec);
            }
            fs::create_symlink(FileSystem::kJournal, journal, ec);
            const auto left = leftovers(dir);
            EXPECT_FALSE(next.recoverSaveSet());
            EXPECT_EQ(next.getRecoveryError(), "save.jnl: " + std::string(std::strerror(ELOOP)));
            EXPECT_NE(next.getRecoveryMessage().find("If it never can, remove that file"), std::string::npos)
                << next.getRecoveryMessage();
            // A write on its own lands in the temporary it may take up.
            const std::string temp = dir.file("user/Chars/global.sav.tmp");
            EXPECT_EQ(next.getJournalCopy("chars/global.sav"), fs::exists(temp) ? temp : "");
            EXPECT_FALSE(savePair(next, before));
            EXPECT_TRUE(next.saveSetBlocked());
            EXPECT_EQ(leftovers(dir), left) << "the journal or a temporary went";
            fs::remove(journal, ec);
            if (stands) {
                fs::rename(aside, journal, ec);
            }
        }
        next.recoverSaveSet();
        const StashAndBag found = readPair(dir);
        const bool landed = stop >= 3;
        EXPECT_EQ(found.stash, landed ? after.stash : before.stash);
        EXPECT_EQ(found.bag, landed ? after.bag : before.bag);
        EXPECT_EQ((found.stash == "sword") + (found.bag == "sword"), 1) << "the sword is not there once";
        EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
        // A save after the start is made whole again.
        EXPECT_TRUE(savePair(next, before));
        EXPECT_EQ(readPair(dir).stash, before.stash);
        EXPECT_EQ(readPair(dir).bag, before.bag);
    }
}

// A file of the save that cannot be written stops the whole save: no file
// is replaced, no temporary stays, and the failure names the file; so does
// a folder whose names cannot be synced before the journal lands. A journal
// that did not land whole is removed at the start and changes nothing.
TEST(FileSystemSaveSet, AFileThatCannotBeWrittenKeepsTheWholeOldSave)
{
    TempDir dir;
    LogCapture capture;
    dir.write("user/Chars/global.sav", "sword");
    dir.write("user/Chars/Aldric.chr", "");
    FileSystem files(dir.file("base"), dir.file("user"));
    // The character's history has a plain file where its folder would be.
    dir.write("user/history", "not a folder");
    files.beginSaveSet();
    for (const char* name : {"Chars/global.sav", "history/Aldric.his", "chars/Aldric.chr"}) {
        File* file = files.open(name, true, false, true, true);
        if (file) {
            files.write(file, std::string(name).ends_with(".chr") ? "sword" : "");
            files.close(file);
        }
    }
    EXPECT_FALSE(files.commitSaveSet());
    EXPECT_NE(files.getSaveSetError().find("history/Aldric.his"), std::string::npos)
        << files.getSaveSetError();
    EXPECT_EQ(readPair(dir).stash, "sword");
    EXPECT_EQ(readPair(dir).bag, "");
    EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
    EXPECT_TRUE(capture.contains("The save was not made", 3));
    {
        // The characters' folder may be written in but not opened to sync.
        fs::permissions(dir.file("user/Chars"), fs::perms::owner_write | fs::perms::owner_exec);
        const UsersRights asUser;
        EXPECT_FALSE(savePair(files, {"", "sword"}));
        EXPECT_EQ(files.getSaveSetError(), "Chars: " + std::string(std::strerror(EACCES)));
        EXPECT_FALSE(files.saveSetLanded());
    }
    fs::permissions(dir.file("user/Chars"), fs::perms::owner_all);
    EXPECT_EQ(readPair(dir).stash, "sword");
    EXPECT_EQ(readPair(dir).bag, "");
    EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();

    // Journals that are not whole: cut, naming a file outside the folder.
    for (const char* journal : {"Gloamreach save journal 1\nchars/Aldric.chr\n",
                                "Gloamreach save journal 1\n../outside\nend 1\n"}) {
        SCOPED_TRACE(journal);
        dir.write("user/save.jnl", journal);
        dir.write("user/Chars/Aldric.chr.tmp", "sword");
        capture.clear();
        files.recoverSaveSet();
        EXPECT_EQ(readPair(dir).bag, "");
        EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
        EXPECT_TRUE(capture.contains("not a whole save journal", 2));
    }

    // A temporary of a whole journal that cannot be looked at is not taken
    // as put in place: the journal stays with it.
    dir.write("user/save.jnl", "Gloamreach save journal 1\nChars/Aldric.chr\nend 1\n");
    fs::create_symlink("Aldric.chr.tmp", dir.file("user/Chars/Aldric.chr.tmp"));
    EXPECT_FALSE(files.recoverSaveSet());
    EXPECT_EQ(files.getRecoveryError(), "Chars/Aldric.chr: " + std::string(std::strerror(ELOOP)));
    EXPECT_TRUE(fs::exists(dir.file("user/save.jnl")));
    fs::remove(dir.file("user/Chars/Aldric.chr.tmp"));

    // A whole journal with a file that cannot be put in place stays, and
    // the next save, killed after its first file, leaves no temporary the
    // journal would take up: once the file can be placed, the interrupted
    // save comes back whole (the sword in the bag only), with what was
    // written on its own meanwhile.
    dir.write("user/save.jnl", "Gloamreach save journal 1\nChars/Aldric.chr\nChars/global.sav\nend 2\n");
    dir.write("user/Chars/Aldric.chr.tmp", "sword");
    dir.write("user/Chars/global.sav.tmp", "");
    fs::remove(dir.file("user/Chars/global.sav"));
    dir.write("user/Chars/global.sav/in the way", "");
    EXPECT_FALSE(files.recoverSaveSet());
    EXPECT_EQ(files.getRecoveryError().rfind("Chars/global.sav: ", 0), 0u) << files.getRecoveryError();
    // Written on its own meanwhile, a file that the journal has still to put
    // in place goes into its temporary (the finished save carries it), one
    // it has placed already goes over it; neither takes up the journal's
    // "<file>.tmp" on the way (a run killed amid the write would leave half
    // a file there for the journal to place).
    EXPECT_EQ(files.getJournalCopy("chars/global.sav"), dir.file("user/Chars/global.sav.tmp"));
    EXPECT_EQ(files.getJournalCopy("chars/Aldric.chr"), "");
    for (const auto& [name, text] :
         {std::pair{"chars/global.sav", "shield"}, {"chars/Aldric.chr", "a sword"}}) {
        File* file = files.open(name, true, false, true, true);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_FALSE(fs::exists(dir.file("user/Chars/Aldric.chr.tmp")));
        EXPECT_TRUE(files.write(file, std::string(text)));
        EXPECT_TRUE(files.close(file)) << name;
    }
    EXPECT_EQ(readText(dir.file("user/Chars/global.sav.tmp")), "shield");
    EXPECT_EQ(readText(dir.file("user/Chars/Aldric.chr")), "a sword");
    files.setSaveSetStepHook([](const std::string& step) { return !step.starts_with("written"); });
    bool ran = false;
    EXPECT_FALSE(savePair(files, {"sword", ""}, [&ran] { ran = true; }));
    EXPECT_TRUE(files.saveSetBlocked());
    EXPECT_FALSE(ran);
    EXPECT_NE(files.getSaveSetError().find("an interrupted save could not be finished (Chars/global.sav"),
              std::string::npos)
        << files.getSaveSetError();
    files.setSaveSetStepHook({});
    fs::remove_all(dir.file("user/Chars/global.sav"));
    EXPECT_TRUE(files.recoverSaveSet());
    EXPECT_EQ(readPair(dir).stash, "shield");
    EXPECT_EQ(readPair(dir).bag, "a sword");
    EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
}
