#include "engine/files/AtomicWrite.h"
#include "engine/files/FileSystem.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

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

// The files of a save that a sword moves between: the covenant's stash and
// the character's bag, each "sword" or "", and the settings saved with them.
struct StashAndBag {
    std::string stash;
    std::string bag;
    std::string settings;
};

StashAndBag readPair(const TempDir& dir)
{
    return {readText(dir.file("user/Chars/global.sav")), readText(dir.file("user/Chars/Aldric.chr")),
            readText(dir.file("user/user.cfg"))};
}

// Writes the files as one save set; the hook sees each step. `onLanding`
// waits for the set to land.
bool savePair(FileSystem& files, const StashAndBag& pair, std::function<void()> onLanding = nullptr)
{
    files.beginSaveSet();
    if (onLanding) {
        files.afterSaveSetLands(std::move(onLanding));
    }
    for (const auto& [name, text] : {std::pair{"Chars/global.sav", pair.stash},
                                     {"chars/Aldric.chr", pair.bag},
                                     {"user.cfg", pair.settings}}) {
        File* file = files.open(name, true, false, true, true);
        if (file) {
            files.write(file, text);
            files.close(file);
        }
    }
    return files.commitSaveSet();
}

// A write of the settings on their own, as a key bound makes it: false when
// the file system refuses it.
bool writeSettings(FileSystem& files, const std::string& text)
{
    File* file = files.open("user.cfg", true, false, true);
    return file && files.write(file, text) && files.close(file);
}

std::vector<std::string> leftovers(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.file("user"))) {
        const std::string name = entry.path().filename().string();
        const bool own = name == "notes.tmp" || name == "Aldric.chr.bak.tmp";
        if ((name.ends_with(".tmp") && !own) || name == FileSystem::kJournal ||
            name == FileSystem::kJournalCopy) {
            names.push_back(name);
        }
    }
    return names;
}

#if defined(__x86_64__)
// The folder or file (by the end of its path) whose trapped call fails, and
// with what.
const char* g_failingAt = nullptr;
int g_failure = 0;

// Every fsync of the thread comes here: a folder's whose path ends so fails
// with the error, any other file is synced (by fdatasync, which is let
// through).
void onTrappedSync(int, siginfo_t*, void* context)
{
    auto* registers = static_cast<ucontext_t*>(context);
    const int fd = static_cast<int>(registers->uc_mcontext.gregs[REG_RDI]);
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    struct stat st;
    long result = 0;
    const size_t suffix = std::strlen(g_failingAt);
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && length >= static_cast<ssize_t>(suffix) &&
        std::memcmp(path + length - static_cast<ssize_t>(suffix), g_failingAt, suffix) == 0) {
        result = -g_failure;
    } else {
        result = ::syscall(SYS_fdatasync, fd) == 0 ? 0 : -errno;
    }
    registers->uc_mcontext.gregs[REG_RAX] = result;
}

// Every look (newfstatat) of the thread comes here: one at a path that ends
// so fails with the error, any other is made by the older calls, which are
// let through. Opening the file still works.
void onTrappedLook(int, siginfo_t*, void* context)
{
    auto* registers = static_cast<ucontext_t*>(context);
    const int folder = static_cast<int>(registers->uc_mcontext.gregs[REG_RDI]);
    const char* path = reinterpret_cast<const char*>(registers->uc_mcontext.gregs[REG_RSI]);
    const long out = registers->uc_mcontext.gregs[REG_RDX];
    const int flags = static_cast<int>(registers->uc_mcontext.gregs[REG_R10]);
    const size_t length = std::strlen(path);
    const size_t suffix = std::strlen(g_failingAt);
    long result = 0;
    if (length >= suffix && std::memcmp(path + length - suffix, g_failingAt, suffix) == 0) {
        result = -g_failure;
    } else {
        const long call = (flags & AT_SYMLINK_NOFOLLOW) != 0 ? SYS_lstat : SYS_stat;
        char within[4096];
        std::snprintf(within, sizeof within, "/proc/self/fd/%d/%s", folder, path);
        const long done = length == 0 && (flags & AT_EMPTY_PATH) != 0 ? ::syscall(SYS_fstat, folder, out)
                          : path[0] == '/' || folder == AT_FDCWD      ? ::syscall(call, path, out)
                                                                      : ::syscall(call, within, out);
        result = done == 0 ? 0 : -errno;
    }
    registers->uc_mcontext.gregs[REG_RAX] = result;
}
#endif

// Runs the work on a thread of its own whose calls of the system call are
// trapped to the handler (SIGSYS), or, without one, fail with the error.
void withTrappedCall(long call, void (*handler)(int, siginfo_t*, void*), int error,
                     const std::function<void()>& work)
{
#if defined(__x86_64__)
    struct sigaction trap {};
    struct sigaction before {};
    trap.sa_sigaction = handler;
    trap.sa_flags = SA_SIGINFO;
    if (handler) {
        ASSERT_EQ(sigaction(SIGSYS, &trap, &before), 0);
    }
    const uint32_t action = handler ? SECCOMP_RET_TRAP : SECCOMP_RET_ERRNO | static_cast<uint32_t>(error);
    std::thread trapped([&] {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, action),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // The filter and its flag stay with this thread, which ends here.
        ASSERT_EQ(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0) << std::strerror(errno);
        ASSERT_EQ(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program), 0) << std::strerror(errno);
        work();
    });
    trapped.join();
    if (handler) {
        sigaction(SIGSYS, &before, nullptr);
    }
#else
    GTEST_SKIP() << "the system call traps are written for x86-64";
#endif
}

// The work, with the call (fsync or newfstatat) at the folder or file whose
// path ends so failing with the error: a folder's fsync itself, not the
// opening of the folder before it; a file's look, while opening it works.
void failingAt(long call, const char* path, int error, const std::function<void()>& work)
{
#if defined(__x86_64__)
    g_failingAt = path;
    g_failure = error;
    withTrappedCall(call, call == __NR_fsync ? onTrappedSync : onTrappedLook, 0, work);
#else
    withTrappedCall(call, nullptr, error, work);
#endif
}

} // namespace

// A sword moved from the stash to the bag, the save stopped at each of its
// steps as a killed program stops: the next start finds the old pair or the
// new one, never a mix (the sword in neither file, or in both), and nothing
// of the stopped save is left lying about (what is the player's own stays).
// Only once the journal has landed is the save the new one. So too when the
// next start cannot open the journal once (no file can be opened then), or
// cannot look at it (its stat fails, here with a loop of links where it
// lies): without a copy of the journal to finish from, it keeps the journal
// and its temporaries, makes no save beside them, and the start after
// finishes it. A journal whose stat fails but which opens is read and
// finished. And when the journal and its copy stay unreadable for good and
// the player removes the journal, as the start screens say: the save is
// finished whole from the files it left, or undone whole when nothing of it
// was put in place; a copy cut short says it landed as a whole one does;
// and a folder that cannot be listed then (not readable, or its listing
// failing) keeps the copy and every temporary until it can be. The settings
// written on their own meanwhile (a key bound) are where the next start
// reads them, or refused and the player told.
TEST(FileSystemSaveSet, AStopAtAnyStepLeavesTheOldSaveOrTheNewWhole)
{
    const StashAndBag before{"sword", "", "resume Aldric"};
    const StashAndBag after{"", "sword", "resume Brannoc"};
    const std::string bound = "resume Brannoc\nbind b";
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
    const std::vector<std::string> expected = {"written Chars/global.sav", "written Chars/Aldric.chr",
                                               "written user.cfg",         "journal written",
                                               "journal landed",           "journal copied",
                                               "renamed Chars/global.sav", "renamed Chars/Aldric.chr",
                                               "renamed user.cfg",         "journal removed"};
    ASSERT_EQ(steps, expected);
    constexpr size_t kLanded = 4;
    constexpr size_t kCopied = 5;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    enum class Row { Plain, Unopened, Unseen, WayOut, Unlisted, UnseenButRead, CopyTorn, Count };
    const char* const rowNames[] = {"",
                                    ", the journal not opened once",
                                    ", the journal not looked at once",
                                    ", the journal and its copy never read, the journal removed",
                                    ", the journal gone, the copy unreadable, a folder not listable",
                                    ", the journal not looked at but readable",
                                    ", the copy torn, the journal never read and removed"};
    constexpr size_t kRows = static_cast<size_t>(Row::Count);
    for (size_t run = 0; run < kRows * steps.size(); ++run) {
        const size_t stop = run / kRows;
        const Row row = static_cast<Row>(run % kRows);
        SCOPED_TRACE("stopped at " + steps[stop] + rowNames[run % kRows]);
        TempDir dir;
        LogCapture capture;
        dir.write("user/Chars/global.sav", before.stash);
        dir.write("user/Chars/Aldric.chr", before.bag);
        dir.write("user/user.cfg", before.settings);
        // The player's own.
        dir.write("user/notes.tmp", "mine");
        dir.write("user/Chars/Aldric.chr.bak.tmp", "mine");
        {
            FileSystem files(dir.file("base"), dir.file("user"));
            size_t step = 0;
            files.setSaveSetStepHook([&](const std::string&) { return step++ != stop; });
            // Stopped once its journal is gone, the save was made.
            bool ran = false;
            EXPECT_EQ(savePair(files, after, [&ran] { ran = true; }), stop + 1 == steps.size());
            // What waits for the landing runs once the journal is in place.
            EXPECT_EQ(ran, stop > kLanded);
        }
        FileSystem next(dir.file("base"), dir.file("user"));
        const bool stands = std::filesystem::exists(dir.file("user/save.jnl"));
        EXPECT_EQ(stands, stop >= kLanded && stop + 1 < steps.size());
        const bool copied = std::filesystem::exists(dir.file("user/save.jnl.copy"));
        EXPECT_EQ(copied, stop >= kCopied && stop + 1 < steps.size());
        const fs::path journal = dir.file("user/save.jnl");
        const fs::path copy = dir.file("user/save.jnl.copy");
        // The settings written on their own while the start is refused.
        bool boundKept = false;
        const auto bindKey = [&] {
            const bool kept = next.keepsWriteOf("user.cfg");
            EXPECT_EQ(writeSettings(next, bound), kept);
            boundKept = kept;
        };
        if (row == Row::Unopened) {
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
        if (row == Row::Unseen) {
            // Whether or not a journal stands, the start cannot tell.
            const fs::path aside = dir.file("user/journal.aside");
            std::error_code ec;
            if (stands) {
                fs::rename(journal, aside, ec);
            }
            fs::create_symlink(FileSystem::kJournal, journal, ec);
            const auto left = leftovers(dir);
            // Its copy finishes it; without one it waits.
            EXPECT_EQ(next.recoverSaveSet(), copied);
            if (copied) {
                EXPECT_TRUE(capture.contains("the last save is finished from its copy save.jnl.copy", 2));
            } else {
                EXPECT_EQ(next.getRecoveryError(), "save.jnl: " + std::string(std::strerror(ELOOP)));
                EXPECT_NE(
                    next.getRecoveryMessage().find("If it never can, remove that file: the game then goes "
                                                   "back to the save before, whole"),
                    std::string::npos)
                    << next.getRecoveryMessage();
                // A write on its own never lands in a temporary that
                // removing the journal throws away.
                const std::string temp = dir.file("user/Chars/global.sav.tmp");
                EXPECT_EQ(next.getJournalCopy("chars/global.sav"), "");
                EXPECT_EQ(next.keepsWriteOf("chars/global.sav"), !fs::exists(temp));
                bindKey();
                EXPECT_FALSE(savePair(next, before));
                EXPECT_TRUE(next.saveSetBlocked());
                EXPECT_EQ(leftovers(dir), left) << "the journal or a temporary went";
            }
            fs::remove(journal, ec);
            if (stands) {
                fs::rename(aside, journal, ec);
            }
        }
        if (row == Row::UnseenButRead) {
            // Read whole, it is finished; and once it is gone, a look that
            // still fails is no journal.
            for (int start = 1; start <= 2; ++start) {
                bool recovered = false;
                failingAt(__NR_newfstatat, "/save.jnl", EIO, [&] { recovered = next.recoverSaveSet(); });
                EXPECT_TRUE(recovered) << start << ": " << next.getRecoveryMessage();
                if (!recovered) {
                    // As the start screens say.
                    bindKey();
                    fs::remove(journal);
                    next.recoverSaveSet();
                }
            }
            EXPECT_FALSE(fs::exists(journal));
            if (!boundKept) {
                bindKey();
            }
        }
        if (row == Row::CopyTorn && copied) {
            std::string text = readText(copy.string());
            text.resize(text.size() / 2);
            std::ofstream(copy, std::ios::binary | std::ios::trunc) << text;
        }
        if ((row == Row::WayOut || row == Row::CopyTorn || row == Row::Unlisted) && stands) {
            std::error_code ec;
            fs::permissions(journal, fs::perms::none, ec);
            if (row != Row::CopyTorn) {
                fs::permissions(copy, fs::perms::none, ec);
            }
            {
                const UsersRights asUser;
                EXPECT_FALSE(next.recoverSaveSet());
                EXPECT_EQ(next.getRecoveryError(), "save.jnl: " + std::string(std::strerror(EACCES)));
                // The start screens say which way removing it goes, and name
                // it as it is named above.
                EXPECT_NE(next.getRecoveryMessage().find(copied ? "finishes that save whole from its files"
                                                                : "goes back to the save before, whole"),
                          std::string::npos)
                    << next.getRecoveryMessage();
                EXPECT_NE(next.getRecoveryMessage().find("let the game read save.jnl, then try again."),
                          std::string::npos)
                    << next.getRecoveryMessage();
                if (row != Row::Unlisted) {
                    bindKey();
                }
                fs::remove(journal);
                capture.clear();
                if (row != Row::Unlisted) {
                    EXPECT_TRUE(next.recoverSaveSet());
                }
            }
            if (row == Row::Unlisted) {
                // Removed as told: the next starts, a folder not listed, keep
                // the copy and what the save left, and say which folder.
                const fs::path chars = dir.file("user/Chars");
                const auto left = leftovers(dir);
                fs::permissions(chars, fs::perms::owner_write | fs::perms::owner_exec);
                {
                    const UsersRights asUser;
                    EXPECT_EQ(next.recoverSaveSet(), !copied);
                    if (copied) {
                        EXPECT_EQ(next.getRecoveryError(), "Chars: " + std::string(std::strerror(EACCES)));
                    }
                }
                fs::permissions(chars, fs::perms::owner_all);
                if (copied) {
                    EXPECT_EQ(leftovers(dir), left) << "the copy or a temporary went";
                    bool recovered = true;
                    withTrappedCall(__NR_getdents64, nullptr, EIO, [&] {
                        const UsersRights asUser;
                        recovered = next.recoverSaveSet();
                    });
                    EXPECT_FALSE(recovered);
                    EXPECT_EQ(next.getRecoveryError(), "the user folder: " + std::string(std::strerror(EIO)));
                    EXPECT_EQ(leftovers(dir), left) << "the copy or a temporary went";
                    capture.clear();
                    const UsersRights asUser;
                    EXPECT_TRUE(next.recoverSaveSet());
                }
            }
            EXPECT_TRUE(capture.contains(copied ? "the last save is finished from the files it left"
                                                : "they are removed and the previous save stays",
                                         2));
        }
        next.recoverSaveSet();
        const StashAndBag found = readPair(dir);
        // Removing the journal finishes the save only where it could be
        // finished whole without it.
        const bool removed = row == Row::WayOut || row == Row::CopyTorn || row == Row::Unlisted;
        const bool landed = removed && stands ? copied : stop >= kLanded;
        EXPECT_EQ(found.stash, landed ? after.stash : before.stash);
        EXPECT_EQ(found.bag, landed ? after.bag : before.bag);
        EXPECT_EQ((found.stash == "sword") + (found.bag == "sword"), 1) << "the sword is not there once";
        EXPECT_EQ(found.settings, boundKept ? bound : landed ? after.settings : before.settings);
        EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
        EXPECT_EQ(readText(dir.file("user/notes.tmp")), "mine");
        EXPECT_EQ(readText(dir.file("user/Chars/Aldric.chr.bak.tmp")), "mine");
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
    // A folder's fsync that fails as a failing disk fails it: the save is
    // not made. One whose file system does not sync folders (EINVAL) is
    // made.
    struct SyncRow {
        const char* folder;
        int error;
        const char* named;
    };
    for (const SyncRow& row : {SyncRow{"/Chars", EIO, "Chars"}, SyncRow{"/user", EIO, "the user folder"},
                               SyncRow{"/Chars", EINVAL, nullptr}}) {
        SCOPED_TRACE(std::string(row.folder) + ": " + std::strerror(row.error));
        bool saved = true;
        failingAt(__NR_fsync, row.folder, row.error, [&] { saved = savePair(files, {"", "sword", ""}); });
        EXPECT_EQ(saved, row.named == nullptr);
        EXPECT_EQ(files.saveSetLanded(), row.named == nullptr);
        EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
        if (row.named) {
            EXPECT_EQ(files.getSaveSetError(), row.named + std::string(": ") + std::strerror(row.error));
            EXPECT_EQ(readPair(dir).stash, "sword");
            EXPECT_EQ(readPair(dir).bag, "");
        } else {
            EXPECT_EQ(readPair(dir).bag, "sword");
            ASSERT_TRUE(savePair(files, {"sword", "", ""}));
        }
    }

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

    // A temporary of a whole journal that cannot be looked at is put in
    // place all the same (a rename does not look into it): the save is
    // whole, and the file is read or not as it is.
    const std::string journalOfTheBag = "Gloamreach save journal 1\nChars/Aldric.chr\nend 1\n";
    dir.write("user/save.jnl", journalOfTheBag);
    fs::create_symlink("Aldric.chr.tmp", dir.file("user/Chars/Aldric.chr.tmp"));
    EXPECT_TRUE(files.recoverSaveSet()) << files.getRecoveryError();
    EXPECT_TRUE(fs::is_symlink(dir.file("user/Chars/Aldric.chr")));
    EXPECT_TRUE(leftovers(dir).empty()) << leftovers(dir).front();
    fs::remove(dir.file("user/Chars/Aldric.chr"));
    dir.write("user/Chars/Aldric.chr", "");
    // One that can neither be looked at nor put in place stops the start,
    // which names the folder that may not be searched, until it can be.
    dir.write("user/save.jnl", journalOfTheBag);
    dir.write("user/Chars/Aldric.chr.tmp", "sword");
    fs::permissions(dir.file("user/Chars"), fs::perms::none);
    {
        const UsersRights asUser;
        EXPECT_FALSE(files.recoverSaveSet());
        EXPECT_EQ(files.getRecoveryError(), "Chars: " + std::string(std::strerror(EACCES)));
    }
    fs::permissions(dir.file("user/Chars"), fs::perms::owner_all);
    EXPECT_TRUE(files.recoverSaveSet());
    EXPECT_EQ(readPair(dir).bag, "sword");
    dir.write("user/Chars/Aldric.chr", "");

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
    EXPECT_FALSE(savePair(files, {"sword", "", ""}, [&ran] { ran = true; }));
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
