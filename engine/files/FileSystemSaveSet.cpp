#include "engine/files/AtomicWrite.h"
#include "engine/files/CharacterFileName.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PathUtil.h"

#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// A save writes several files (the covenant's stash, the character, its
// history and map, the statistics, the world). Each alone is replaced
// whole, but the game reads them as one: a stash item and a bag item are
// the same sword. So a save set replaces all of them or none, through a
// journal that lands by one rename.

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalHead = "Gloamreach save journal 1";
constexpr const char* kTempSuffix = ".tmp";
// A journal names at most this many files of at most this length.
constexpr size_t kMaxJournalFiles = 64;
constexpr size_t kMaxJournalLine = 1024;

// Only "no such file" says a file is not there: any other failed look
// (a failing disk, a folder that may not be searched) leaves it unknown, and
// what is unknown may be the last save.
enum class Presence { Absent, Present, Unknown };

Presence presenceOf(const std::string& path, int* error = nullptr)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode) ? Presence::Present : Presence::Absent;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return Presence::Absent;
    }
    if (error) {
        *error = errno;
    }
    return Presence::Unknown;
}

// The journal or its copy. One whose look fails otherwise than with "no
// such file" may still open: it is there then, and is read. Only "no such
// file" says it is not.
Presence journalPresence(const std::string& path, int* error = nullptr)
{
    int lookError = 0;
    const Presence there = presenceOf(path, &lookError);
    if (there != Presence::Unknown) {
        return there;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        const bool other = ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
        ::close(fd);
        return other ? Presence::Absent : Presence::Present;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return Presence::Absent;
    }
    if (error) {
        *error = lookError;
    }
    return Presence::Unknown;
}

// What a journal holds. Read whole, it is whole (its targets, relative to
// the user directory) or torn (cut, damaged, naming a file outside the
// folder); one that could not be read says why.
struct JournalRead {
    std::optional<std::vector<std::string>> targets;
    bool torn = false;
    std::string error;
};

JournalRead readJournal(const std::string& path)
{
    JournalRead result;
    std::FILE* handle = std::fopen(path.c_str(), "rb");
    if (handle == nullptr) {
        result.error = std::strerror(errno);
        return result;
    }
    // Longer than the longest whole journal is torn.
    constexpr size_t kLimit = (kMaxJournalFiles + 2) * (kMaxJournalLine + 1);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while (text.size() <= kLimit && (got = std::fread(buffer, 1, sizeof buffer, handle)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(handle) != 0;
    const int error = errno;
    std::fclose(handle);
    if (failed) {
        result.error = error != 0 ? std::strerror(error) : "a read failed";
        return result;
    }
    result.torn = true;
    if (text.size() > kLimit) {
        return result;
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        if (end - at > kMaxJournalLine) {
            return result;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 2 || lines.size() > kMaxJournalFiles + 2 || lines.front() != kJournalHead ||
        lines.back() != "end " + std::to_string(lines.size() - 2)) {
        return result;
    }
    std::vector<std::string> targets(lines.begin() + 1, lines.end() - 1);
    for (const std::string& target : targets) {
        if (!FileSystem::isSafeRelativePath(target)) {
            return result;
        }
    }
    result.torn = false;
    result.targets = std::move(targets);
    return result;
}

} // namespace

bool FileSystem::inSaveSet() const
{
    return m_saveSet.depth > 0 && m_saveSet.owner == std::this_thread::get_id();
}

bool FileSystem::saveSetStep(const std::string& step)
{
    if (m_saveSetStopped) {
        return false;
    }
    if (m_saveSetStepHook && !m_saveSetStepHook(step)) {
        m_saveSetStopped = true;
        return false;
    }
    return true;
}

void FileSystem::setSaveSetStepHook(std::function<bool(const std::string& step)> hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_saveSetStepHook = std::move(hook);
}

std::string FileSystem::userRelative(const std::string& path) const
{
    const std::string prefix = m_userDirectory + "/";
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

void FileSystem::noteSaveSetFailure(const std::string& name, const std::string& reason)
{
    if (!inSaveSet() || m_saveSet.failed) {
        return;
    }
    m_saveSet.failed = true;
    // The player reads the file's name as it is on disk ("Chars/Bryn.chr").
    const std::string shown = name.starts_with("/") ? userRelative(name) : shownUserName(name);
    m_saveSet.error = reason.empty() ? shown : shown + ": " + reason;
}

void FileSystem::failSaveSet(const std::string& name, const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    noteSaveSetFailure(name, reason);
}

void FileSystem::afterSaveSetLands(std::function<void()> action)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (inSaveSet()) {
            m_saveSet.afterLanding.push_back(std::move(action));
            return;
        }
    }
    action();
}

void FileSystem::beginSaveSet()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_saveSet.depth > 0) {
        if (m_saveSet.owner == std::this_thread::get_id()) {
            ++m_saveSet.depth;
        } else {
            debugPrint(3, "A save began while another thread's save was open; it is made file by file\n");
        }
        return;
    }
    // A journal left by a commit that could not finish is finished first:
    // this save's temporaries share its names. One that cannot be finished
    // stands for the last save, so this one writes nothing.
    finishWrites();
    bool blocked = false;
    if (!m_saveSetStopped && journalMayStand()) {
        blocked = !recoverSaveSet();
    }
    m_saveSet = SaveSetState{};
    m_saveSet.depth = 1;
    m_saveSet.owner = std::this_thread::get_id();
    if (blocked) {
        m_saveSet.blocked = true;
        noteSaveSetFailure(kJournal, "an interrupted save could not be finished (" + m_recoveryError + ")");
    }
}

bool FileSystem::closeIntoSaveSet(std::unique_ptr<File> record)
{
    bool ok = !record->failed && !m_saveSetStopped;
    int error = 0;
    if (ok && (std::fflush(record->handle) != 0 || ::fsync(::fileno(record->handle)) != 0)) {
        ok = false;
        error = errno;
    }
    if (std::fclose(record->handle) != 0 && ok) {
        ok = false;
        error = errno;
    }
    record->handle = nullptr;
    if (m_saveSetStopped) {
        // The program is taken as killed: what it left stays as it is.
        return false;
    }
    if (!ok) {
        const std::string reason = error != 0 ? std::strerror(error) : std::string("a write failed");
        debugPrint(3, "Cannot write %s: %s; the previous save is kept\n", record->path.c_str(),
                   reason.c_str());
        std::remove(record->tempPath.c_str());
        noteSaveSetFailure(record->path, reason);
        return false;
    }
    if (std::find(m_saveSet.targets.begin(), m_saveSet.targets.end(), record->path) ==
        m_saveSet.targets.end()) {
        m_saveSet.targets.push_back(record->path);
    }
    saveSetStep("written " + userRelative(record->path));
    return true;
}

void FileSystem::dropSaveSetFiles()
{
    if (!m_saveSetStopped) {
        for (const std::string& target : m_saveSet.targets) {
            std::remove((target + kTempSuffix).c_str());
            forgetListing(getPathDirectory(target));
        }
    }
    m_saveSet = SaveSetState{};
}

void FileSystem::abandonSaveSet()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!inSaveSet()) {
        return;
    }
    if (--m_saveSet.depth == 0) {
        dropSaveSetFiles();
    }
}

bool FileSystem::commitSaveSet()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!inSaveSet()) {
        return false;
    }
    if (--m_saveSet.depth > 0) {
        return !m_saveSet.failed;
    }
    if (m_saveSetStopped) {
        m_saveSet = SaveSetState{};
        return false;
    }
    if (m_saveSet.failed) {
        debugPrint(3, "The save was not made (%s); the previous save stays whole\n", m_saveSet.error.c_str());
        const std::string error = m_saveSet.error;
        const bool blocked = m_saveSet.blocked;
        dropSaveSetFiles();
        m_saveSet.error = error;
        m_saveSet.blocked = blocked;
        return false;
    }
    std::vector<std::string> targets = std::move(m_saveSet.targets);
    std::vector<std::function<void()>> afterLanding = std::move(m_saveSet.afterLanding);
    m_saveSet = SaveSetState{};
    auto landed = [&] {
        m_saveSet.landed = true;
        for (const auto& action : afterLanding) {
            action();
        }
    };
    if (targets.empty()) {
        landed();
        return true;
    }
    auto fail = [&](const std::string& what, int error) {
        m_saveSet.error = what + ": " + std::strerror(error);
        debugPrint(3, "The save was not made (%s); the previous save stays whole\n", m_saveSet.error.c_str());
        for (const std::string& target : targets) {
            std::remove((target + kTempSuffix).c_str());
        }
        return false;
    };
    // The temporaries' names reach the disk before the journal that renames
    // them: a journal that lands never names a temporary the disk lost. A
    // folder that cannot be synced fails the save as a file that cannot be
    // written does.
    {
        std::set<std::string> folders;
        for (const std::string& target : targets) {
            folders.insert(getPathDirectory(target));
        }
        for (const std::string& folder : folders) {
            if (const int error = syncDirectory(folder)) {
                return fail(shownFolder(folder), error);
            }
        }
    }

    // The journal: every target, then its count; it lands whole or not at all.
    const std::string journal = m_userDirectory + "/" + kJournal;
    const std::string journalTemp = journal + kTempSuffix;
    const std::string copy = m_userDirectory + "/" + kJournalCopy;
    // A copy standing from an earlier save would be taken for this one's.
    if (std::remove(copy.c_str()) != 0 && errno != ENOENT) {
        return fail(kJournalCopy, errno);
    }
    std::string text = std::string(kJournalHead) + "\n";
    for (const std::string& target : targets) {
        text += userRelative(target) + "\n";
    }
    text += "end " + std::to_string(targets.size()) + "\n";
    std::FILE* handle = std::fopen(journalTemp.c_str(), "wb");
    if (handle == nullptr) {
        return fail(kJournal, errno);
    }
    bool written = std::fwrite(text.data(), 1, text.size(), handle) == text.size() &&
                   std::fflush(handle) == 0 && ::fsync(::fileno(handle)) == 0;
    int error = written ? 0 : errno;
    if (std::fclose(handle) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(journalTemp.c_str());
        return fail(kJournal, error);
    }
    if (!saveSetStep("journal written")) {
        return false;
    }
    if (std::rename(journalTemp.c_str(), journal.c_str()) != 0) {
        error = errno;
        std::remove(journalTemp.c_str());
        return fail(kJournal, error);
    }
    // The journal lands once its name is on the disk. Until then it is taken
    // back, and the save fails; one that cannot be taken back stands.
    if (const int synced = syncDirectory(m_userDirectory)) {
        if (std::remove(journal.c_str()) == 0) {
            return fail(shownFolder(m_userDirectory), synced);
        }
        debugPrint(3, "Cannot sync %s: %s; the save goes on from %s\n", m_userDirectory.c_str(),
                   std::strerror(synced), journal.c_str());
    }
    if (!saveSetStep("journal landed")) {
        return false;
    }
    landed();
    // Its copy, before any file is put in place: a journal that cannot be
    // read later is finished from it, and without one nothing was placed.
    {
        std::FILE* out = std::fopen(copy.c_str(), "wb");
        bool copied = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                      std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
        error = copied ? 0 : errno;
        if (out != nullptr && std::fclose(out) != 0 && copied) {
            copied = false;
            error = errno;
        }
        if (copied) {
            error = syncDirectory(m_userDirectory);
            copied = error == 0;
        }
        if (!copied) {
            std::remove(copy.c_str());
            m_saveSet.error = std::string(kJournalCopy) + ": " + std::strerror(error);
            debugPrint(3, "Cannot write %s: %s; the save is finished from %s at the next save or start\n",
                       copy.c_str(), std::strerror(error), journal.c_str());
            return false;
        }
    }
    if (!saveSetStep("journal copied")) {
        return false;
    }

    // From here on the journal stands for the save: what a failure leaves,
    // it finishes at the next save or start.
    std::set<std::string> directories;
    for (const std::string& target : targets) {
        if (std::rename((target + kTempSuffix).c_str(), target.c_str()) != 0) {
            m_saveSet.error = userRelative(target) + ": " + std::strerror(errno);
            debugPrint(3, "Cannot rename %s%s: %s; the save is finished from %s at the next save or start\n",
                       target.c_str(), kTempSuffix, std::strerror(errno), journal.c_str());
            return false;
        }
        directories.insert(getPathDirectory(target));
        forgetListing(getPathDirectory(target));
        if (!saveSetStep("renamed " + userRelative(target))) {
            return false;
        }
    }
    for (const std::string& directory : directories) {
        if (const int synced = syncDirectory(directory)) {
            debugPrint(3, "Cannot sync %s: %s\n", directory.c_str(), std::strerror(synced));
        }
    }
    // The copy goes after the journal: a copy standing alone says the save
    // landed, which it did.
    if (std::remove(journal.c_str()) == 0) {
        std::remove(copy.c_str());
    }
    if (const int synced = syncDirectory(m_userDirectory)) {
        debugPrint(3, "Cannot sync %s: %s\n", m_userDirectory.c_str(), std::strerror(synced));
    }
    forgetListing(m_userDirectory);
    saveSetStep("journal removed");
    return true;
}

bool FileSystem::journalMayStand() const
{
    return journalPresence(m_userDirectory + "/" + kJournal) != Presence::Absent ||
           journalPresence(m_userDirectory + "/" + kJournalCopy) != Presence::Absent;
}

std::optional<std::string> FileSystem::landingBesideJournal(const std::string& path) const
{
    const std::string temp = path + kTempSuffix;
    // One that cannot be looked at may be the journal's.
    if (presenceOf(temp) == Presence::Absent) {
        return path;
    }
    // The list that finishes the save: the journal's, or its copy's.
    JournalRead journal = readJournal(m_userDirectory + "/" + kJournal);
    const std::string copyPath = m_userDirectory + "/" + kJournalCopy;
    const JournalRead copy = journal.targets ? JournalRead{} : readJournal(copyPath);
    const std::optional<std::vector<std::string>>& targets = journal.targets ? journal.targets : copy.targets;
    if (targets) {
        const std::string relative = userRelative(path);
        return std::find(targets->begin(), targets->end(), relative) != targets->end() ? temp : path;
    }
    // Neither can be read. A copy that is there, whole or not, says the
    // save landed: it is finished, from the journal or from the temporaries
    // it left, and every temporary beside it is its own (while a journal
    // stands no other save writes). Without one, the save may yet be undone:
    // a write into its temporary would go with it, and one beside it would
    // be replaced.
    if (journalPresence(copyPath) == Presence::Present) {
        return temp;
    }
    return std::nullopt;
}

std::string FileSystem::getJournalCopy(const std::string& name)
{
    finishWrites();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (inSaveSet() || !journalMayStand()) {
        return std::string();
    }
    std::optional<std::string> path = resolveParent(m_userDirectory, name, false);
    if (!path) {
        return std::string();
    }
    const std::optional<std::string> landing = landingBesideJournal(*path);
    return landing && *landing != *path ? *landing : std::string();
}

bool FileSystem::keepsWriteOf(const std::string& name)
{
    finishWrites();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (inSaveSet() || !journalMayStand()) {
        return true;
    }
    std::optional<std::string> path = resolveParent(m_userDirectory, name, false);
    return !path || landingBesideJournal(*path).has_value();
}

std::string FileSystem::getRecoveryMessage() const
{
    std::string advice = "let the game read and write its folder, then try again.";
    if (m_journalUnreadable) {
        const std::string journal = kJournal;
        switch (m_wayOut) {
        case WayOut::Undo:
            advice =
                "let the game read " + journal +
                ", then try again. If it never can, remove that file: the game then goes back to the save "
                "before, whole.";
            break;
        case WayOut::FinishFromTemporaries:
            advice =
                "let the game read " + journal +
                ", then try again. If it never can, remove that file: the game then finishes that save whole "
                "from its files.";
            break;
        case WayOut::None:
            advice = "let the game read " + journal + " and " + kJournalCopy + ", then try again.";
            break;
        }
    }
    return "The last save could not be finished (" + m_recoveryError +
           ").\nNo game starts and no character is deleted until it is: " + advice;
}

namespace {

// A file a save writes, by its name in its folder: the settings in the user
// folder; the covenant's stash, the statistics and a character's files in
// the characters' folder.
bool isSaveFile(std::string_view name, bool characters)
{
    if (!characters) {
        return equalsNoCase(name, "user.cfg");
    }
    if (equalsNoCase(name, "global.sav") || equalsNoCase(name, "global.sts")) {
        return true;
    }
    const int dot = findExtension(name);
    if (dot < 0 || CharacterFileName::bareName(name).empty()) {
        return false;
    }
    const std::string_view extension = name.substr(static_cast<size_t>(dot));
    return equalsNoCase(extension, ".chr") || equalsNoCase(extension, ".his") ||
           equalsNoCase(extension, ".map") || equalsNoCase(extension, ".wld");
}

// What a save made in a folder: the temporary a journal renames,
// "<file>.tmp"; with `scratch`, also what the game writes on the way and
// never renames itself: a write beside the journal cut short
// ("<file>.tmp.tmp"), a set-aside copy's scratch file
// ("<file>.damaged….tmp") and the journal's own ("save.jnl.tmp"). Anything
// else ending in ".tmp" is not the game's.
bool isSaveTemporary(std::string_view name, bool characters, bool scratch)
{
    if (!name.ends_with(kTempSuffix)) {
        return false;
    }
    std::string_view file = name.substr(0, name.size() - std::strlen(kTempSuffix));
    if (isSaveFile(file, characters)) {
        return true;
    }
    if (!scratch) {
        return false;
    }
    if (!characters && file == FileSystem::kJournal) {
        return true;
    }
    if (file.ends_with(kTempSuffix)) {
        return isSaveFile(file.substr(0, file.size() - std::strlen(kTempSuffix)), characters);
    }
    const size_t damaged = file.find(".damaged");
    return damaged != std::string_view::npos && isSaveFile(file.substr(0, damaged), characters);
}

} // namespace

bool FileSystem::listSaveTemporaries(std::vector<std::string>& out, bool scratch, LookFailure& failure)
{
    std::vector<std::pair<std::string, bool>> folders = {{m_userDirectory, false}};
    std::error_code ec;
    if (auto characters = resolve(m_userDirectory, kCharactersFolder, &failure);
        characters && fs::is_directory(*characters, ec)) {
        folders.emplace_back(*characters, true);
    } else if (failure.error != 0) {
        return false;
    }
    for (const auto& [folder, characters] : folders) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            if (isSaveTemporary(it->path().filename().string(), characters, scratch) &&
                presenceOf(path) != Presence::Absent) {
                out.push_back(path);
            }
        }
        if (ec) {
            failure = {folder, ec.value()};
            return false;
        }
    }
    return true;
}

std::string FileSystem::unsearchableFolder(const std::string& relative) const
{
    // "<folder>/." is looked at only when the folder may be searched.
    std::string folder = m_userDirectory;
    const std::string within = getPathDirectory(relative);
    for (size_t at = 0;;) {
        struct stat st;
        if (::stat((folder + "/.").c_str(), &st) != 0) {
            return folder;
        }
        if (at >= within.size()) {
            return std::string();
        }
        const size_t slash = std::min(within.find('/', at), within.size());
        folder += "/" + within.substr(at, slash - at);
        at = slash + 1;
    }
}

bool FileSystem::recoverSaveSet()
{
    finishWrites();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_saveSetStopped || inSaveSet()) {
        return true;
    }
    m_recoveryError.clear();
    m_journalUnreadable = false;
    m_wayOut = WayOut::None;
    const std::string journal = m_userDirectory + "/" + kJournal;
    const std::string copyPath = m_userDirectory + "/" + kJournalCopy;
    int journalError = 0;
    const Presence journalHere = journalPresence(journal, &journalError);
    const JournalRead read = journalHere == Presence::Present ? readJournal(journal) : JournalRead{};
    // What finishes the save: the journal's list, its copy's, or the
    // temporaries it left; with none of them the save never landed (or
    // nothing of it was put in place), and what it left is removed.
    std::optional<std::vector<std::string>> targets = read.targets;
    bool fromTemporaries = false;
    std::string finishedFrom = kJournal;
    int copyError = 0;
    const Presence copyHere = targets ? Presence::Absent : journalPresence(copyPath, &copyError);
    const JournalRead copy = copyHere == Presence::Present ? readJournal(copyPath) : JournalRead{};
    if (!targets && journalHere != Presence::Absent && !read.torn) {
        // Not "no such file": a journal that cannot be looked at or read may
        // be whole, and then its temporaries are the last save.
        const std::string why = journalHere == Presence::Unknown ? std::strerror(journalError) : read.error;
        if (!copy.targets) {
            m_recoveryError = std::string(kJournal) + ": " + why;
            m_journalUnreadable = true;
            // A copy that is there, whole or not, says the journal landed.
            m_wayOut = copyHere == Presence::Absent    ? WayOut::Undo
                       : copyHere == Presence::Present ? WayOut::FinishFromTemporaries
                                                       : WayOut::None;
            debugPrint(
                3, "Cannot read %s: %s, nor its copy; it and the files it names stay for the next start\n",
                journal.c_str(), why.c_str());
            return false;
        }
        debugPrint(2, "Cannot read %s: %s; the last save is finished from its copy %s\n", journal.c_str(),
                   why.c_str(), kJournalCopy);
        targets = copy.targets;
        finishedFrom = kJournalCopy;
    } else if (!targets) {
        // The journal is gone (the player's way out of one that could not be
        // read) or read torn: the copy tells whether the save landed.
        if (read.torn) {
            // Only a whole journal is ever renamed into place.
            debugPrint(2, "%s: not a whole save journal\n", journal.c_str());
        }
        if (copy.targets) {
            targets = copy.targets;
            finishedFrom = kJournalCopy;
        } else if (copyHere == Presence::Unknown) {
            m_recoveryError = std::string(kJournalCopy) + ": " + std::strerror(copyError);
            m_journalUnreadable = true;
            debugPrint(3, "Cannot look at %s: %s; the files of the last save stay for the next start\n",
                       copyPath.c_str(), std::strerror(copyError));
            return false;
        } else if (copyHere == Presence::Present) {
            // It landed, whole or cut, and every temporary beside it is its own.
            debugPrint(2, "%s cannot be read (%s); the last save is finished from the files it left\n",
                       copyPath.c_str(), copy.torn ? "it is not whole" : copy.error.c_str());
            fromTemporaries = true;
        }
    }
    if (fromTemporaries) {
        std::vector<std::string> left;
        LookFailure unlisted;
        if (!listSaveTemporaries(left, false, unlisted)) {
            // One not listed would be lost with the copy.
            m_recoveryError = describeLookFailure(unlisted);
            debugPrint(3, "Cannot list %s: %s; the files of the last save stay for the next start\n",
                       unlisted.folder.c_str(), std::strerror(unlisted.error));
            return false;
        }
        targets.emplace();
        for (const std::string& path : left) {
            targets->push_back(userRelative(path.substr(0, path.size() - std::strlen(kTempSuffix))));
        }
        finishedFrom = "the files it left";
    }
    std::set<std::string> directories = {m_userDirectory};
    if (targets) {
        size_t finished = 0;
        for (const std::string& relative : *targets) {
            const std::string target = m_userDirectory + "/" + relative;
            const std::string temp = target + kTempSuffix;
            directories.insert(getPathDirectory(target));
            // A missing temporary was renamed before the run ended. One that
            // cannot be looked at is renamed all the same (a rename does not
            // look into it): gone, it was put in place already.
            int lookError = 0;
            const Presence tempHere = presenceOf(temp, &lookError);
            if (tempHere == Presence::Absent) {
                continue;
            }
            if (std::rename(temp.c_str(), target.c_str()) == 0) {
                ++finished;
                continue;
            }
            const int renameError = errno;
            if (tempHere == Presence::Unknown && renameError == ENOENT) {
                continue;
            }
            // What stops it: a folder that may not be searched, else the
            // temporary when it cannot even be looked at, else what stands in
            // the target's place.
            std::string stops = relative;
            if (tempHere == Presence::Unknown) {
                const std::string folder = unsearchableFolder(relative);
                stops = folder.empty() ? relative + kTempSuffix : shownFolder(folder);
            }
            m_recoveryError = stops + ": " + std::strerror(renameError);
            debugPrint(3, "Cannot finish the interrupted save: %s: %s; %s stays for the next start\n",
                       stops.c_str(), std::strerror(renameError), journal.c_str());
            return false;
        }
        for (const std::string& directory : directories) {
            if (const int synced = syncDirectory(directory)) {
                debugPrint(3, "Cannot sync %s: %s\n", directory.c_str(), std::strerror(synced));
            }
        }
        debugPrint(2,
                   "The last save was interrupted after all its files were written; it is finished from %s "
                   "(%zu of %zu files renamed)\n",
                   finishedFrom.c_str(), finished, targets->size());
    }
    // The journal, then its copy: a copy left alone finishes nothing more.
    if (journalHere != Presence::Absent && std::remove(journal.c_str()) != 0 && errno != ENOENT) {
        debugPrint(3, "Cannot remove %s: %s\n", journal.c_str(), std::strerror(errno));
    } else {
        std::remove(copyPath.c_str());
    }
    if (journalHere != Presence::Absent || targets) {
        if (const int synced = syncDirectory(m_userDirectory)) {
            debugPrint(3, "Cannot sync %s: %s\n", m_userDirectory.c_str(), std::strerror(synced));
        }
    }
    // Whatever the game's saves left now belongs to a save that never
    // landed, or of which nothing was put in place. A folder that cannot be
    // listed keeps them: none of them is a save's any more.
    std::vector<std::string> left;
    LookFailure unlisted;
    if (!listSaveTemporaries(left, true, unlisted)) {
        debugPrint(2, "Cannot list %s: %s; what an interrupted save may have left there stays\n",
                   unlisted.folder.c_str(), std::strerror(unlisted.error));
    }
    size_t removed = 0;
    for (const std::string& path : left) {
        if (presenceOf(path) == Presence::Present && std::remove(path.c_str()) == 0) {
            ++removed;
            directories.insert(getPathDirectory(path));
        }
    }
    for (const std::string& directory : directories) {
        forgetListing(directory);
    }
    if (removed > 0) {
        debugPrint(2,
                   "An interrupted save left %zu temporary files in %s; they are removed and the "
                   "previous save stays\n",
                   removed, m_userDirectory.c_str());
    }
    return true;
}
