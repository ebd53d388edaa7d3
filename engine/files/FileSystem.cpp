/*
 * Maps relative game file names onto real files in a base directory, a user directory, an optional
 * generated directory and zip packages, matching each path part without regard to case through
 * per-directory listings kept in `m_listings`. Reads look in the user directory for edited level
 * and model folders first, then the base directory, the generated directory, and the packages from
 * last mounted to first. Writes go to the user directory through a temporary file that close, or a
 * background committer thread fed by closeInBackground, hands to commitAtomicWrite. Calls that
 * read the user directory first call finishWrites, which waits for queued commits and drops
 * listings those commits made stale. `m_mutex` guards listings, open files, packages and
 * statistics, while `m_commitMutex` guards the commit queue shared with runCommits.
 */
#include "engine/files/FileSystem.h"

#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/AtomicWrite.h"
#include "engine/files/PathUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// mountPackages opens these in this order, and lookups walk `m_packages` backwards, so a member in
// the second package is found before one with the same key in the first.
const char* const kPackageNames[] = {"assets001.zip", "assets002.zip"};

// "/" separators, no leading "./", no trailing "/".
std::string cleanRelative(std::string_view name)
{
    // Repeated "./" prefixes and trailing slashes are removed, so "././Levels/" becomes "Levels";
    // a path of only slashes becomes empty, which the constructor and mountGeneratedDirectory turn
    // back into "/".
    std::string path = normalizeSlashes(name);
    while (path.starts_with("./")) {
        path.erase(0, 2);
    }
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Splits at every "/" and keeps empty parts: "a//b" gives {"a", "", "b"}, "a/" gives {"a", ""},
// and "" gives {""}, so the result is never empty, which resolve's `parts[0]` and resolveParent's
// `parts.back()` rely on.
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` makes a final empty part after a trailing "/", which isSafeRelativePath then
    // rejects.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Strips at most one "*" and then at most one ".", so "*.png", ".png" and "png" all become "png".
std::string cleanExtension(std::string_view extension)
{
    if (extension.starts_with("*")) {
        extension.remove_prefix(1);
    }
    if (extension.starts_with(".")) {
        extension.remove_prefix(1);
    }
    return std::string(extension);
}

// An empty extension matches every name.
bool matchesExtension(std::string_view name, const std::string& extension)
{
    return extension.empty() || hasExtension(name, extension);
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders the editors write into the user directory: read from there
// before the game data, so a level or model built next sees the edit.
bool isEditedFolder(std::string_view relative)
{
    // True only for a name inside the folder, with a "/" right after it: "levels/a.lvl" matches,
    // "LevelsOld/a.lvl" does not.
    auto under = [relative](std::string_view folder) {
        return relative.size() > folder.size() && relative[folder.size()] == '/' &&
               equalsNoCase(relative.substr(0, folder.size()), folder);
    };
    // The folders themselves also count, so listLoose merges the user copy when listing "Levels"
    // itself.
    return under("Levels") || under("Models") || equalsNoCase(relative, "Levels") ||
           equalsNoCase(relative, "Models");
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Both seconds and nanoseconds must match; any difference makes lookupName list the directory
// again.
bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Appends what is left of the stream; false on a read error.
bool readRest(std::FILE* handle, std::vector<uint8_t>& out)
{
    // Reads 64 KiB at a time until fread returns 0; ferror then tells end of file from a failure,
    // and bytes read before a failure stay in `out`.
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), handle)) > 0) {
        out.insert(out.end(), buffer, buffer + n);
    }
    return std::ferror(handle) == 0;
}

void sortNoCase(std::vector<std::string>::iterator begin, std::vector<std::string>::iterator end)
{
    // Names equal without case fall back to byte order, so "A" and "a" always come out in the same
    // order.
    std::sort(begin, end, [](const std::string& a, const std::string& b) {
        int c = compareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}

// Moves the names to the end of `out`, each once whatever its case (the first
// one met wins), and sorts what was added.
void appendUniqueSorted(std::vector<std::string>& names, std::vector<std::string>& out)
{
    // `seen` covers only the names added now, not what `out` already held, so a name may appear
    // again if an earlier call put it there.
    std::set<std::string> seen;
    size_t first = out.size();
    for (std::string& name : names) {
        if (seen.insert(toLowerCopy(name)).second) {
            out.push_back(std::move(name));
        }
    }
    // Only the newly added range is sorted; entries already in `out` keep their places.
    sortNoCase(out.begin() + static_cast<long>(first), out.end());
}

} // namespace

// An empty directory means the current one, and cleanRelative removes "./" and trailing slashes
// before the checks below.
FileSystem::FileSystem(const std::string& baseDirectory, const std::string& userDirectory, bool mount)
    : m_baseDirectory(cleanRelative(baseDirectory.empty() ? "." : baseDirectory)),
      m_userDirectory(cleanRelative(userDirectory.empty() ? "." : userDirectory))
{
    // An all-slash absolute path cleans to "", so it is restored as "/"; a relative one like "./"
    // becomes ".".
    if (m_baseDirectory.empty()) {
        m_baseDirectory = baseDirectory.starts_with("/") ? "/" : ".";
    }
    if (m_userDirectory.empty()) {
        m_userDirectory = userDirectory.starts_with("/") ? "/" : ".";
    }
    // Mounting is optional here so that a caller may construct first and call mountPackages later.
    if (mount) {
        mountPackages();
    }
}

void FileSystem::mountPackages()
{
    // Clearing first makes a second call replace the package list instead of adding duplicates.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_packages.clear();
    for (const char* packageName : kPackageNames) {
        // The package name is matched without case, so "ASSETS001.ZIP" on disk is still found.
        auto real = resolve(m_baseDirectory, packageName);
        if (!real || !isRegularFile(*real)) {
            // Normal for an install of loose files.
            debugPrint(1, "Package %s/%s not found\n", m_baseDirectory.c_str(), packageName);
            continue;
        }
        auto package = std::make_unique<ZipPackage>();
        // A package that fails to open is left out without a message, so `m_packages` holds only
        // opened ones, in kPackageNames order.
        if (package->open(*real)) {
            m_packages.push_back(std::move(package));
        }
    }
}

void FileSystem::mountGeneratedDirectory(const std::string& directory)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An empty argument unmounts: locate, listLoose and listDirectories skip the generated
    // directory while this is empty.
    m_generatedDirectory = directory.empty() ? std::string() : cleanRelative(directory);
    if (m_generatedDirectory.empty() && directory.starts_with("/")) {
        m_generatedDirectory = "/";
    }
}

// The stop flag is set under the commit mutex so runCommits cannot miss it between its check and
// its wait.
FileSystem::~FileSystem()
{
    {
        std::lock_guard<std::mutex> commits(m_commitMutex);
        m_stopCommits = true;
    }
    m_commitWake.notify_all();
    // runCommits returns only once its queue is empty, so this join waits for every queued commit
    // to finish.
    if (m_committer.joinable()) {
        m_committer.join();
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A positive depth means a save set was begun and never committed; its files are dropped so
    // the earlier save stays whole.
    if (m_saveSet.depth > 0) {
        debugPrint(2, "A save was never committed; the previous save stays\n");
        dropSaveSetFiles();
    }
    // Any file still open is closed here; an open write has its temporary removed, so its target
    // keeps its old content, unless a test stopped the run's saves.
    for (auto& file : m_open) {
        if (file->handle != nullptr) {
            std::fclose(file->handle);
        }
        if (file->writing && !m_saveSetStopped) {
            debugPrint(2, "%s was never closed; the old file stays\n", file->name.c_str());
            std::remove(file->tempPath.c_str());
        }
    }
    m_open.clear();
}

// Accepts 1 to kMaxUserNameLength ASCII letters, digits, spaces, hyphens and apostrophes; any
// other byte, including those above 0x7F, fails.
bool FileSystem::isValidUserName(std::string_view name)
{
    if (name.empty() || name.size() > static_cast<size_t>(kMaxUserNameLength)) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                  c == '-' || c == '\'';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The leading separator is checked before normalizing so that both "/x" and "\x" are refused as
// absolute.
bool FileSystem::isSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\') {
        return false;
    }
    // Each part must be non-empty, not "." or "..", and free of control bytes, so "a//b", "a/" and
    // "Levels/../x" all fail.
    for (const std::string& part : splitPath(normalizeSlashes(path))) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        for (char c : part) {
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
        }
    }
    return true;
}

// The prefix is added only when the path does not already begin with it, compared without case:
// ("Levels", "levels/a.lvl") returns "levels/a.lvl", ("Levels", "a.lvl") returns "Levels/a.lvl".
std::string FileSystem::addDirectoryPrefix(const std::string& directory, const std::string& path)
{
    std::string result = normalizeSlashes(path);
    std::string prefix = normalizeSlashes(directory) + "/";
    if (result.size() >= prefix.size() &&
        equalsNoCase(std::string_view(result).substr(0, prefix.size()), prefix)) {
        return result;
    }
    return prefix + result;
}

// Lower-cased names of a directory, re-read when the directory changed. A
// miss in a listing taken within a second of the directory's last change is
// checked again, since time stamps may be too coarse to show the change. A
// directory that cannot be listed tells nothing of its names: `error` gets
// the reason, and nothing is kept of it.
std::optional<std::string> FileSystem::lookupName(const std::string& directory, const std::string& lowerName,
                                                  int* error, bool folder)
{
    struct stat st;
    // ENOENT and ENOTDIR only mean the directory is absent, which is not reported as an error.
    if (::stat(directory.c_str(), &st) != 0) {
        if (error && errno != ENOENT && errno != ENOTDIR) {
            *error = errno;
        }
        m_listings.erase(directory);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        m_listings.erase(directory);
        return std::nullopt;
    }
    // The second pass always lists afresh, even when the cached listing has the same time stamp.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = m_listings.find(directory);
        // A listing is made when none is cached, when the directory's modification time differs
        // from the cached one, or on the retry.
        if (it == m_listings.end() || !sameTime(it->second.modified, st.st_mtim) || attempt == 1) {
            Listing listing;
            listing.modified = st.st_mtim;
            // The wall-clock time of the listing is kept so a later miss can tell whether the
            // listing might predate a change sharing the same time stamp.
            clock_gettime(CLOCK_REALTIME, &listing.listedAt);
            std::error_code ec;
            for (fs::directory_iterator dir(directory, ec), end; !ec && dir != end; dir.increment(ec)) {
                std::string real = dir->path().filename().string();
                // All spellings that lower-case alike share one key, so "Save" and "save" both sit
                // under "save".
                listing.names[toLowerCopy(real)].push_back(real);
            }
            for (auto& [lower, spellings] : listing.names) {
                // Sorting the spellings makes the choice below independent of the order the
                // directory returns them in.
                std::sort(spellings.begin(), spellings.end());
            }
            // A listing cut short by an error is discarded rather than cached, since a missing
            // name in it proves nothing.
            if (ec) {
                if (error) {
                    *error = ec.value();
                }
                m_listings.erase(directory);
                return std::nullopt;
            }
            it = m_listings.insert_or_assign(directory, std::move(listing)).first;
        }
        auto found = it->second.names.find(lowerName);
        if (found != it->second.names.end()) {
            // Names that differ only in case: whatever order the folder
            // lists them in, the same one is taken, of the kind asked for
            // when there is one.
            for (const std::string& real : found->second) {
                // `folder` chooses whether a directory or a regular file is wanted among the
                // spellings.
                if (folder ? isDirectory(directory + "/" + real) : isRegularFile(directory + "/" + real)) {
                    return real;
                }
            }
            // When no spelling is of the wanted kind, the first in sorted order is returned
            // anyway.
            return found->second.front();
        }
        // A miss is trusted when the listing was taken more than a second after the last change:
        // modified at 100 s and listed at 102 s stops here, listed at 101 s tries once more.
        if (it->second.listedAt.tv_sec > it->second.modified.tv_sec + 1) {
            break;
        }
    }
    return std::nullopt;
}

void FileSystem::forgetListing(const std::string& directory)
{
    m_listings.erase(directory);
}

bool FileSystem::isCharactersFolder(std::string_view name)
{
    // Compared without case, so any spelling of kCharactersFolder counts.
    return equalsNoCase(name, kCharactersFolder);
}

std::optional<std::string> FileSystem::ownCharactersFolder() const
{
    // Only the exact spellings kCharactersFolder and then "chars" are tried, and the first that is
    // a directory wins.
    for (const char* spelling : {kCharactersFolder, "chars"}) {
        if (isDirectory(m_userDirectory + "/" + spelling)) {
            return std::string(spelling);
        }
    }
    return std::nullopt;
}

std::optional<std::string> FileSystem::resolve(const std::string& root, const std::string& relative,
                                               LookFailure* failure)
{
    std::string clean = cleanRelative(relative);
    // An empty or all-slash relative name resolves to the root itself.
    if (clean.empty()) {
        return root;
    }
    const std::vector<std::string> parts = splitPath(clean);
    // The characters folder gets special spelling rules only as the first part under the user
    // directory.
    const bool characters = root == m_userDirectory && isCharactersFolder(parts[0]);
    std::string exact = root + "/" + clean;
    struct stat st;
    // The exact path is tried first as a fast path; it is skipped for the characters folder so
    // that ownCharactersFolder's choice of spelling always applies.
    if (!characters && ::stat(exact.c_str(), &st) == 0) {
        return exact;
    }
    std::string current = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // Every part but the last must be a folder; the characters folder is one even when it is
        // the only part.
        const bool folder = i + 1 < parts.size() || (i == 0 && characters);
        // With no characters folder in either spelling, the case-free lookup below is tried for it
        // instead.
        if (i == 0 && characters) {
            if (auto own = ownCharactersFolder()) {
                current += "/" + *own;
                continue;
            }
        } else if (std::string candidate = current + "/" + part; ::stat(candidate.c_str(), &st) == 0) {
            current = std::move(candidate);
            continue;
        }
        int error = 0;
        // Each part not found with its given spelling is looked up without case in the folder
        // reached so far.
        auto real = lookupName(current, toLowerCopy(part), &error, folder);
        if (!real) {
            // Only a folder listed whole says the name is not there.
            if (failure && error != 0) {
                failure->folder = current;
                failure->error = error;
            }
            return std::nullopt;
        }
        current += "/" + *real;
    }
    // The result carries the on-disk spellings: with "Levels/a.lvl" on disk, "levels/A.LVL"
    // resolves to "<root>/Levels/a.lvl".
    return current;
}

// Gives the name as it is spelt on disk, relative to the user directory; from the first part that
// is missing, the caller's spelling is kept for that part and every later one, with no further
// lookups.
std::string FileSystem::shownUserName(const std::string& name)
{
    std::string current = m_userDirectory;
    std::string shown;
    bool onDisk = true;
    const std::vector<std::string> parts = splitPath(cleanRelative(name));
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string real = parts[i];
        const bool folder = i + 1 < parts.size();
        if (onDisk) {
            struct stat st;
            const bool characters = i == 0 && isCharactersFolder(real);
            auto own = characters ? ownCharactersFolder() : std::nullopt;
            if (own) {
                real = *own;
            } else if (::stat((current + "/" + real).c_str(), &st) != 0 || characters) {
                auto listed = lookupName(current, toLowerCopy(real), nullptr, folder || characters);
                onDisk = listed.has_value();
                real = listed.value_or(real);
            }
            current += "/" + real;
        }
        // The user directory itself is left out: "levels/new/a.lvl" with only "Levels" on disk
        // gives "Levels/new/a.lvl".
        shown += (shown.empty() ? "" : "/") + real;
    }
    return shown;
}

std::string FileSystem::findWriteTarget(const std::string& name, std::string& unseen)
{
    // Pending background commits land first, and their directories' listings are dropped, before
    // the target is looked up.
    finishWrites();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    unseen.clear();
    const std::string clean = cleanRelative(name);
    if (!isSafeRelativePath(clean)) {
        return std::string();
    }
    LookFailure failure;
    // With `create` false nothing is made: a missing folder gives an empty result with `unseen`
    // empty, while an unreadable one also fills `unseen`.
    auto target = resolveParent(m_userDirectory, clean, false, nullptr, &failure);
    if (!target && failure.error != 0) {
        unseen = describeLookFailure(failure);
    }
    return target.value_or(std::string());
}

std::string FileSystem::spelledOnDisk(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Unsafe names are handed back unchanged instead of being looked up.
    return isSafeRelativePath(cleanRelative(name)) ? shownUserName(name) : name;
}

std::string FileSystem::shownFolder(const std::string& folder) const
{
    // Paths inside the user directory are shown relative to it; the directory itself gets a fixed
    // wording.
    return folder == m_userDirectory ? std::string("the user folder") : userRelative(folder);
}

std::string FileSystem::describeLookFailure(const LookFailure& failure) const
{
    return shownFolder(failure.folder) + ": " + std::strerror(failure.error);
}

std::optional<std::string> FileSystem::resolveParent(const std::string& root, const std::string& relative,
                                                     bool create, std::string* why, LookFailure* failure)
{
    // Every refusal stores its reason in `why` when the caller asked for one and yields no path.
    auto refuse = [why](std::string reason) -> std::optional<std::string> {
        if (why) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    // The root and any of its parents are made when missing, before any part is resolved.
    if (!isDirectory(root)) {
        std::error_code ec;
        fs::create_directories(root, ec);
        if (ec) {
            debugPrint(3, "Cannot create the directory %s: %s\n", root.c_str(), ec.message().c_str());
            return refuse("its folder cannot be made (" + ec.message() + ")");
        }
    }
    // All parts but the last are folders to walk or make; the last is the file name.
    std::vector<std::string> parts = splitPath(cleanRelative(relative));
    std::string current = root;
    // A name is taken only where the folder's names could be seen: one
    // spelt otherwise may stand there ("Chars" for "chars"), and a second
    // folder beside it would hide what the first holds.
    auto unseen = [&](int error) {
        if (failure) {
            *failure = {current, error};
        }
        const std::string shown = describeLookFailure({current, error});
        debugPrint(3, "Cannot look for %s in %s: %s\n", relative.c_str(), current.c_str(),
                   std::strerror(error));
        return refuse("its folder cannot be read (" + shown + ")");
    };
    // Walks only the folder parts; the file name is handled after the loop.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // The characters' folder is the one reads find.
        const bool characters = current == m_userDirectory && isCharactersFolder(parts[i]);
        std::string candidate = current + "/" + parts[i];
        // An existing characters folder is entered under its own spelling, whatever spelling the
        // caller used.
        if (characters) {
            if (auto own = ownCharactersFolder()) {
                current += "/" + *own;
                continue;
            }
        } else if (isDirectory(candidate)) {
            current = std::move(candidate);
            continue;
        }
        // Reuse an existing directory whose name differs only in case.
        int error = 0;
        auto real = lookupName(current, toLowerCopy(parts[i]), &error, true);
        // A parent that cannot be listed stops the walk, since a folder of another case may be
        // hidden in it.
        if (error != 0) {
            return unseen(error);
        }
        if (real) {
            const std::string there = current + "/" + *real;
            struct stat st;
            // The case variant found is entered only when it really is a directory.
            if (::stat(there.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                current = there;
                continue;
            }
            // A file of that name holds no character's file: the folder is
            // made beside it, as the game spells it.
            if (!characters) {
                // A file holding the folder's name blocks any other folder: the reason names that
                // file.
                return refuse("its folder's name is taken by " + userRelative(there));
            }
            candidate = current + "/" + kCharactersFolder;
        }
        // Without `create`, a missing folder ends the walk with no path and no reason.
        if (!create) {
            return std::nullopt;
        }
        // EEXIST is accepted, since the folder may have appeared after the checks above.
        if (::mkdir(candidate.c_str(), 0755) != 0 && errno != EEXIST) {
            const std::string reason = std::strerror(errno);
            debugPrint(3, "Cannot create the directory %s: %s\n", candidate.c_str(), reason.c_str());
            return refuse("its folder cannot be made (" + reason + ")");
        }
        // The parent gained an entry, so its cached listing is dropped before anything looks in it
        // again.
        forgetListing(current);
        current = std::move(candidate);
    }
    // A missing file keeps the caller's spelling; an existing file of another case is reused
    // instead, so a write replaces it rather than adding a second file beside it.
    std::string target = current + "/" + parts.back();
    if (!isRegularFile(target)) {
        int error = 0;
        auto real = lookupName(current, toLowerCopy(parts.back()), &error);
        if (error != 0) {
            return unseen(error);
        }
        if (real && isRegularFile(current + "/" + *real)) {
            target = current + "/" + *real;
        }
    }
    return target;
}

std::optional<FileSystem::Found> FileSystem::locate(const std::string& name, bool userDirectory, bool edited,
                                                    LookFailure* failure)
{
    // A read from the user directory must see every background commit already queued.
    if (userDirectory) {
        finishWrites();
    }
    std::string clean = cleanRelative(name);
    // An empty name is refused without a log line; any other unsafe name is logged.
    if (!isSafeRelativePath(clean)) {
        if (!clean.empty()) {
            debugPrint(3, "Refused file name %s (leaves its directory)\n", name.c_str());
        }
        return std::nullopt;
    }
    Found found;
    // Only base-directory reads with `edited` set look first at the user directory's edited level
    // and model folders.
    if (!userDirectory && edited && isEditedFolder(clean)) {
        auto edited = resolve(m_userDirectory, clean);
        if (edited && isRegularFile(*edited)) {
            found.realPath = *edited;
            // The message is logged once per lower-cased name, and only when a shipped copy also
            // exists; that inner lookup passes `edited` false, so it cannot come back here.
            if (m_shadowLogged.insert(toLowerCopy(clean)).second && locate(clean, false, false)) {
                debugPrint(1, "%s: the edited file in the user directory is read before the shipped one\n",
                           clean.c_str());
            }
            return found;
        }
    }
    LookFailure unseen;
    auto real = resolve(userDirectory ? m_userDirectory : m_baseDirectory, clean, &unseen);
    // A directory of the same name does not count as a found file.
    if (real && isRegularFile(*real)) {
        found.realPath = *real;
        return found;
    }
    if (userDirectory) {
        // Only "no such file" is missing: a user file the system fails to
        // look at otherwise may hold a save, so it is found, and reading it
        // fails with the reason.
        struct stat st;
        if (real && ::stat(real->c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR) {
            found.realPath = *real;
            return found;
        }
        // Nor is a name in a folder that cannot be listed: it is not known.
        if (failure && !real) {
            *failure = unseen;
        }
        return std::nullopt;
    }
    // The generated directory is searched after the base directory and before any package.
    if (!m_generatedDirectory.empty()) {
        real = resolve(m_generatedDirectory, clean);
        if (real && isRegularFile(*real)) {
            found.realPath = *real;
            return found;
        }
    }
    // Packages are searched from the last mounted to the first, so a later package overrides an
    // earlier one.
    for (auto it = m_packages.rbegin(); it != m_packages.rend(); ++it) {
        if (const ZipPackage::Member* member = (*it)->find(clean)) {
            found.package = it->get();
            found.member = member;
            return found;
        }
    }
    return std::nullopt;
}

// Reads a found file whole into `out`, from its package member or from disk; filesOpened is left
// to the callers.
bool FileSystem::readFound(const Found& found, std::vector<uint8_t>& out)
{
    out.clear();
    if (found.package != nullptr) {
        if (!found.package->read(*found.member, out)) {
            ++m_stats.failedMembers;
            return false;
        }
        ++m_stats.membersRead;
        m_stats.bytesRead += out.size();
        return true;
    }
    std::FILE* handle = std::fopen(found.realPath.c_str(), "rb");
    if (handle == nullptr) {
        return false;
    }
    bool ok = readRest(handle, out);
    std::fclose(handle);
    // Bytes already read count toward the statistics even when the read then fails.
    m_stats.bytesRead += out.size();
    return ok;
}

File* FileSystem::open(const std::string& name, bool write, bool textMode, bool userDirectory,
                       bool createDirectories)
{
    // A file still being committed shares its temporary file with this one.
    if (write) {
        finishWrites();
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string clean = cleanRelative(name);
    if (!isSafeRelativePath(clean)) {
        debugPrint(3, "Refused file name %s (leaves its directory)\n", name.c_str());
        return nullptr;
    }
    // The File record is owned by `m_open`; the raw pointer returned stays valid until close or
    // closeInBackground takes it out.
    auto file = std::make_unique<File>();
    file->name = name;
    file->writing = write;
    file->textMode = textMode;
    if (write) {
        if (m_saveSetStopped) {
            debugPrint(1, "%s: not written, a test stopped the run's saves\n", name.c_str());
            return nullptr;
        }
        // Its temporary could be renamed by the journal still standing.
        if (inSaveSet() && m_saveSet.blocked) {
            return nullptr;
        }
        std::string why;
        // `createDirectories` decides whether missing folders are made; the target keeps an
        // existing file's spelling.
        auto target = resolveParent(m_userDirectory, clean, createDirectories, &why);
        if (!target) {
            noteSaveSetFailure(name, why.empty() ? "its folder cannot be made" : why);
            return nullptr;
        }
        file->path = *target;
        // Writing goes to "<target>.tmp"; close later passes both paths to commitAtomicWrite.
        file->tempPath = *target + ".tmp";
        if (!inSaveSet() && journalMayStand()) {
            // A journal that stands renames "<file>.tmp" over its file when
            // it is finished: this write neither takes up that name (a run
            // killed amid it would leave half a file there) nor goes round
            // the journal. It lands in the journal's temporary while that
            // waits, so that the finished save carries it.
            const std::optional<std::string> landing = landingBesideJournal(*target);
            if (!landing) {
                debugPrint(2,
                           "%s: not written: the unfinished save that cannot be read may put its own copy in "
                           "its place, or throw that copy away\n",
                           name.c_str());
                return nullptr;
            }
            file->path = *landing;
            file->tempPath = *target + ".tmp.tmp";
            if (file->path != *target) {
                debugPrint(2,
                           "%s: goes into the unfinished save, which puts it in place when it is finished\n",
                           name.c_str());
            }
        }
        // "wb" truncates whatever an earlier run left under the temporary name.
        file->handle = std::fopen(file->tempPath.c_str(), "wb");
        if (file->handle == nullptr) {
            const std::string reason = std::strerror(errno);
            debugPrint(3, "Cannot write %s: %s\n", file->path.c_str(), reason.c_str());
            noteSaveSetFailure(file->path, reason);
            return nullptr;
        }
    } else {
        // A read follows locate's search order, edited user copies included.
        auto found = locate(clean, userDirectory);
        if (!found) {
            return nullptr;
        }
        // A package member is read into memory in full when opened, and its member name stands as
        // the path.
        if (found->package != nullptr) {
            if (!readFound(*found, file->memberData)) {
                return nullptr;
            }
            file->fromPackage = true;
            file->path = found->member->name;
        } else {
            file->path = found->realPath;
            file->handle = std::fopen(file->path.c_str(), "rb");
            if (file->handle == nullptr) {
                return nullptr;
            }
        }
    }
    // Opens for both reading and writing are counted.
    ++m_stats.filesOpened;
    m_open.push_back(std::move(file));
    return m_open.back().get();
}

bool FileSystem::close(File* file)
{
    if (file == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The pointer is matched against owned records; a pointer not in `m_open`, including one
    // already closed, is refused.
    auto it = std::find_if(m_open.begin(), m_open.end(), [file](const auto& f) { return f.get() == file; });
    if (it == m_open.end()) {
        debugPrint(3, "Close of a file that is not open\n");
        return false;
    }
    // The record leaves `m_open` before the commit, so a failed commit still leaves the file
    // closed.
    std::unique_ptr<File> record = std::move(*it);
    m_open.erase(it);
    if (!record->writing) {
        if (record->handle != nullptr) {
            std::fclose(record->handle);
        }
        return true;
    }
    if (inSaveSet()) {
        return closeIntoSaveSet(std::move(record));
    }
    // A write that failed commits with false, so the work is not put in place.
    bool ok = commitAtomicWrite(record->handle, record->tempPath, record->path, !record->failed);
    // The commit changed the target's directory, so its cached listing is dropped.
    forgetListing(getPathDirectory(record->path));
    return ok;
}

bool FileSystem::closeInBackground(File* file)
{
    std::unique_ptr<File> record;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it =
            std::find_if(m_open.begin(), m_open.end(), [file](const auto& f) { return f.get() == file; });
        // close relocks `m_mutex`, which the recursive mutex allows while this scope holds it.
        if (it == m_open.end() || !(*it)->writing || (*it)->failed || inSaveSet()) {
            // Nothing to commit: a plain close, which logs what went wrong.
            // A file of a save set waits for the set's commit.
            return close(file);
        }
        record = std::move(*it);
        m_open.erase(it);
        // A listing taken before the rename must not outlive it.
        forgetListing(getPathDirectory(record->path));
    }
    {
        std::lock_guard<std::mutex> commits(m_commitMutex);
        // The committer thread is started lazily, on the first background close, under the commit
        // mutex so only one is ever started.
        if (!m_committer.joinable()) {
            m_committer = std::thread(&FileSystem::runCommits, this);
        }
        // Commits run in the order they were queued.
        m_commits.push_back(std::move(record));
    }
    m_commitWake.notify_one();
    return true;
}

void FileSystem::runCommits()
{
    std::unique_lock<std::mutex> commits(m_commitMutex);
    for (;;) {
        // Wakes when asked to stop or when work is queued.
        m_commitWake.wait(commits, [this] { return m_stopCommits || !m_commits.empty(); });
        // With the stop flag set but work still queued, the loop carries on, so every queued
        // commit is done before the thread ends.
        if (m_commits.empty()) {
            return;
        }
        std::unique_ptr<File> record = std::move(m_commits.front());
        m_commits.pop_front();
        // The record is no longer in the queue while it commits, so this flag is what makes
        // finishWrites wait for it.
        m_commitBusy = true;
        // The commit mutex is released during the slow commit so closeInBackground can keep
        // queueing.
        commits.unlock();
        // Only records without a failed write are queued, so the commit always keeps the work.
        commitAtomicWrite(record->handle, record->tempPath, record->path, true);
        record->handle = nullptr;
        commits.lock();
        // Directories are recorded rather than forgotten here: the listings are guarded by
        // `m_mutex`, which finishWrites takes on the caller's thread.
        m_committedDirectories.push_back(getPathDirectory(record->path));
        m_commitBusy = false;
        m_commitsDone.notify_all();
    }
}

void FileSystem::finishWrites()
{
    std::vector<std::string> directories;
    {
        std::unique_lock<std::mutex> commits(m_commitMutex);
        // Returns only once nothing is queued and no commit is in flight.
        m_commitsDone.wait(commits, [this] { return m_commits.empty() && !m_commitBusy; });
        directories.swap(m_committedDirectories);
    }
    // The commit mutex is released before `m_mutex` is taken, so the two are never held in that
    // order.
    if (!directories.empty()) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const std::string& directory : directories) {
            forgetListing(directory);
        }
    }
}

bool FileSystem::readAll(File* file, std::vector<uint8_t>& out)
{
    out.clear();
    if (file == nullptr || file->writing) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A package member hands out a copy of the bytes read at open.
    if (file->fromPackage) {
        out = file->memberData;
        return true;
    }
    // Each call rewinds first, so repeated calls each return the whole file.
    if (file->handle == nullptr || std::fseek(file->handle, 0, SEEK_SET) != 0) {
        return false;
    }
    bool ok = readRest(file->handle, out);
    m_stats.bytesRead += out.size();
    return ok;
}

bool FileSystem::write(File* file, const void* data, size_t size)
{
    if (file == nullptr || !file->writing || file->handle == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A zero-length write succeeds without touching the file.
    if (size > 0 && std::fwrite(data, 1, size, file->handle) != size) {
        // The failed flag makes close commit with false and makes closeInBackground fall back to a
        // plain close.
        file->failed = true;
        const std::string reason = std::strerror(errno);
        debugPrint(3, "Writing %s failed: %s\n", file->path.c_str(), reason.c_str());
        noteSaveSetFailure(file->path, reason);
        return false;
    }
    m_stats.bytesWritten += size;
    return true;
}

std::optional<std::vector<uint8_t>> FileSystem::readFile(const std::string& name, bool userDirectory)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto found = locate(name, userDirectory);
    if (!found) {
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    // An empty file is reported the same as a missing one.
    if (!readFound(*found, data) || data.empty()) {
        return std::nullopt;
    }
    ++m_stats.filesOpened;
    return data;
}

// Read when found and read whole, Missing when absent, and Failed with `reason` when a folder
// could not be listed or the file could not be opened or read.
FileSystem::UserRead FileSystem::readUserFile(const std::string& name, std::vector<uint8_t>& out,
                                              std::string& reason)
{
    out.clear();
    reason.clear();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    LookFailure unseen;
    auto found = locate(name, true, true, &unseen);
    if (!found) {
        if (unseen.error != 0) {
            reason = std::strerror(unseen.error);
            return UserRead::Failed;
        }
        return UserRead::Missing;
    }
    std::FILE* handle = std::fopen(found->realPath.c_str(), "rb");
    if (handle == nullptr) {
        reason = std::strerror(errno);
        return UserRead::Failed;
    }
    const bool ok = readRest(handle, out);
    // errno is captured before fclose can overwrite it.
    const int error = errno;
    std::fclose(handle);
    if (!ok) {
        // Partial data is dropped, so Failed always leaves `out` empty.
        out.clear();
        reason = error != 0 ? std::strerror(error) : "a read failed";
        return UserRead::Failed;
    }
    ++m_stats.filesOpened;
    m_stats.bytesRead += out.size();
    return UserRead::Read;
}

FileSystem::UserRead FileSystem::readUser(const std::string& name, std::vector<uint8_t>& out,
                                          std::string& reason)
{
    // Without a file system instance the name counts as missing, with empty output.
    FileSystem* files = instance();
    if (!files) {
        out.clear();
        reason.clear();
        return UserRead::Missing;
    }
    return files->readUserFile(name, out, reason);
}

bool FileSystem::fileExists(const std::string& name, bool userDirectory)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string clean = cleanRelative(name);
    if (!isSafeRelativePath(clean)) {
        return false;
    }
    LookFailure unseen;
    // A name in a folder that cannot be listed counts as existing, since it may be there.
    return locate(clean, userDirectory, true, &unseen).has_value() || unseen.error != 0;
}

FileSystem::UserRead FileSystem::lookForUserFile(const std::string& name, std::string& reason)
{
    reason.clear();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    LookFailure unseen;
    if (locate(name, true, true, &unseen)) {
        return UserRead::Read;
    }
    if (unseen.error == 0) {
        return UserRead::Missing;
    }
    reason = describeLookFailure(unseen);
    return UserRead::Failed;
}

bool FileSystem::deleteUserFile(const std::string& name, std::string* why)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    LookFailure unseen;
    auto found = locate(name, true, true, &unseen);
    if (!found) {
        if (unseen.error != 0 && why) {
            *why = describeLookFailure(unseen);
        }
        // A missing file counts as deleted, while an unreadable folder counts as a failure.
        return unseen.error == 0;
    }
    // ENOENT after locate found the file means it vanished meanwhile, which also counts as gone.
    const bool gone = std::remove(found->realPath.c_str()) == 0 || errno == ENOENT;
    if (!gone && why) {
        *why = userRelative(found->realPath) + ": " + std::strerror(errno);
    }
    forgetListing(getPathDirectory(found->realPath));
    return gone;
}

bool FileSystem::renameUserFile(const std::string& from, const std::string& to, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string target = cleanRelative(to);
    if (!isSafeRelativePath(target)) {
        error = "the new name leaves its directory";
        return false;
    }
    auto found = locate(from, true);
    if (!found) {
        error = std::strerror(ENOENT);
        return false;
    }
    std::string why;
    // Missing folders for the new name are made, and an existing file matching it without case is
    // reused, so rename replaces that file.
    auto real = resolveParent(m_userDirectory, target, true, &why);
    if (!real) {
        error = why.empty() ? "its directory cannot be made" : why;
        return false;
    }
    if (::rename(found->realPath.c_str(), real->c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Both the old and the new directories changed, so both cached listings are dropped.
    forgetListing(getPathDirectory(found->realPath));
    forgetListing(getPathDirectory(*real));
    syncDirectory(getPathDirectory(*real));
    return true;
}

namespace {

// rename() that never replaces: EEXIST when the target is there.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Any error other than "flag not supported", EEXIST included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without it: the folder is this program's alone, so a
    // look first is enough. Only "no such file" leaves the name free.
    struct stat st;
    // lstat, so a dangling symbolic link also holds the name.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    // A look that fails with anything but ENOENT fails the rename with that errno.
    if (errno != ENOENT) {
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// The bytes in a new file of that folder, synced; its path, or "" with errno.
std::string writeScratch(const std::string& pathStem, const std::vector<uint8_t>& bytes)
{
    // mkstemps replaces the six X's; the 4 is the length of the ".tmp" suffix kept after them.
    std::string path = pathStem + ".XXXXXX.tmp";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        return std::string();
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // Loops over short writes and retries on EINTR.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero or failed write stops the loop, leaving `done` short of the size.
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    // fsync is called only when every byte was written.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        // A failed close with all bytes written reports close's errno; otherwise the one saved
        // from the write or fsync is restored.
        errno = written ? errno : error;
        return std::string();
    }
    return path;
}

} // namespace

bool FileSystem::keepAside(const std::string& name, const std::string& suffix,
                           const std::vector<uint8_t>* copy, std::string& keptAs, std::string& error)
{
    // At most 9999 kept names are tried: the suffix alone, then suffix ".2" through ".9999".
    constexpr int kMostCopies = 9999;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto found = locate(name, true);
    if (!found) {
        error = std::strerror(ENOENT);
        return false;
    }
    const std::string& real = found->realPath;
    // A copy is written whole under a scratch name first: a copy under its
    // kept name is never half of one.
    std::string from = real;
    // With `copy`, the file stays where it is and the given bytes are kept aside; without it, the
    // file itself is moved aside.
    if (copy) {
        from = writeScratch(real + suffix, *copy);
        if (from.empty()) {
            error = std::strerror(errno);
            return false;
        }
    }
    bool kept = false;
    for (int n = 1; n <= kMostCopies && !kept; ++n) {
        const std::string tail = n == 1 ? suffix : suffix + "." + std::to_string(n);
        if (renameNoReplace(from, real + tail) == 0) {
            keptAs = tail;
            kept = true;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (!kept) {
        error = errno == EEXIST ? "every name it could have is taken" : std::strerror(errno);
        // A scratch copy that found no name is removed rather than left behind.
        if (copy) {
            ::unlink(from.c_str());
        }
        return false;
    }
    forgetListing(getPathDirectory(real));
    syncDirectory(getPathDirectory(real));
    return true;
}

void FileSystem::listLoose(const std::string& directory, const std::string& extension, bool recursive,
                           std::vector<std::string>& names, bool userDirectory, std::string* unreadable)
{
    if (userDirectory) {
        finishWrites();
    }
    // User listings cover only the user directory and are the only ones that report an unreadable
    // folder.
    if (userDirectory) {
        listLooseIn(m_userDirectory, directory, extension, recursive, names, unreadable);
        return;
    }
    // User edits are listed first: appendUniqueSorted keeps the first spelling met, so the edited
    // spellings win.
    if (isEditedFolder(directory)) {
        listLooseIn(m_userDirectory, directory, extension, recursive, names);
    }
    listLooseIn(m_baseDirectory, directory, extension, recursive, names);
    if (!m_generatedDirectory.empty()) {
        listLooseIn(m_generatedDirectory, directory, extension, recursive, names);
    }
}

void FileSystem::listLooseIn(const std::string& rootDirectory, const std::string& directory,
                             const std::string& extension, bool recursive, std::vector<std::string>& names,
                             std::string* unreadable)
{
    LookFailure unseen;
    auto real = resolve(rootDirectory, directory, &unseen);
    // `unreadable` is set only when a folder on the way could not be listed, not when the folder
    // is simply missing.
    if (!real && unreadable && unseen.error != 0) {
        *unreadable = describeLookFailure(unseen);
    }
    if (!real || !isDirectory(*real)) {
        return;
    }
    fs::path root(*real);
    std::error_code ec;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        // Entries whose type cannot be read are skipped like non-files.
        if (!entry.is_regular_file(typeError)) {
            return;
        }
        // Names are relative to the listed folder with "/" separators, so a recursive listing
        // gives names like "sub/a.png".
        std::string relative = entry.path().lexically_relative(root).generic_string();
        if (matchesExtension(relative, extension)) {
            names.push_back(relative);
        }
    };
    if (recursive) {
        // Recursive listings skip folders they may not read and stop quietly at any other error,
        // keeping what was gathered.
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            add(*it);
        }
    } else {
        // Only the user directory's listings say when they could not be made.
        const auto options =
            unreadable ? fs::directory_options::none : fs::directory_options::skip_permission_denied;
        for (fs::directory_iterator it(root, options, ec), end; !ec && it != end; it.increment(ec)) {
            add(*it);
        }
        if (ec && unreadable) {
            *unreadable = describeLookFailure({*real, ec.value()});
        }
    }
}

void FileSystem::listFiles(std::vector<std::string>& out, const std::string& directory,
                           const std::string& extension, bool userDirectory, bool recursive,
                           std::string* unreadable)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string dir = cleanRelative(directory);
    // An empty directory means the root; an unsafe one adds nothing to `out`.
    if (!dir.empty() && !isSafeRelativePath(dir)) {
        return;
    }
    std::string ext = cleanExtension(extension);
    std::vector<std::string> names;
    // An unreadable folder is reported only for user-directory listings.
    listLoose(dir, ext, recursive, names, userDirectory, userDirectory ? unreadable : nullptr);
    if (!userDirectory) {
        // Package members are compared by their makeKey form, with "/" after the folder so
        // "Levels" does not match "LevelsOld/...".
        std::string prefix = dir.empty() ? std::string() : ZipPackage::makeKey(dir) + "/";
        for (auto it = m_packages.rbegin(); it != m_packages.rend(); ++it) {
            for (const ZipPackage::Member& member : (*it)->getMembers()) {
                std::string key = ZipPackage::makeKey(member.name);
                if (!key.starts_with(prefix)) {
                    continue;
                }
                std::string relative = member.name.substr(prefix.size());
                // A non-recursive listing skips members below a subfolder.
                if (!recursive && relative.find('/') != std::string::npos) {
                    continue;
                }
                if (matchesExtension(relative, ext)) {
                    names.push_back(relative);
                }
            }
        }
    }
    // Loose names come before package names, so a loose spelling wins over a package one that
    // differs only in case.
    appendUniqueSorted(names, out);
}

void FileSystem::listDirectories(const std::string& directory, std::vector<std::string>& out,
                                 bool userDirectory)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string dir = cleanRelative(directory);
    if (!dir.empty() && !isSafeRelativePath(dir)) {
        return;
    }
    std::vector<std::string> names;
    // User listings use only the user directory; others use the base directory and then the
    // generated one.
    std::vector<std::string> roots{userDirectory ? m_userDirectory : m_baseDirectory};
    if (!userDirectory && !m_generatedDirectory.empty()) {
        roots.push_back(m_generatedDirectory);
    }
    for (const std::string& root : roots) {
        auto real = resolve(root, dir);
        if (!real || !isDirectory(*real)) {
            continue;
        }
        std::error_code ec;
        for (fs::directory_iterator it(*real, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            // Only directories are listed; entries whose type cannot be read are skipped.
            if (it->is_directory(typeError)) {
                names.push_back(it->path().filename().string());
            }
        }
    }
    if (!userDirectory) {
        std::string prefix = dir.empty() ? std::string() : ZipPackage::makeKey(dir) + "/";
        for (auto it = m_packages.rbegin(); it != m_packages.rend(); ++it) {
            for (const auto& [key, name] : (*it)->getDirectories()) {
                // Only immediate children are taken: with prefix "levels/", "levels/city" is
                // listed but "levels/city/old" is not.
                if (key.starts_with(prefix) && key.size() > prefix.size() &&
                    key.find('/', prefix.size()) == std::string::npos) {
                    names.push_back(name.substr(prefix.size()));
                }
            }
        }
    }
    appendUniqueSorted(names, out);
}

// Fills year, month from 1 to 12, day, hour, minute and second, in local time for loose files.
bool FileSystem::modifiedTime(const std::string& name, bool userDirectory, int out[6])
{
    auto found = locate(name, userDirectory);
    if (!found) {
        return false;
    }
    if (found->package != nullptr) {
        // A package member's time comes from its stored DOS date.
        ZipPackage::splitDosDate(found->member->dosDate, out);
        return true;
    }
    struct stat st;
    if (::stat(found->realPath.c_str(), &st) != 0) {
        return false;
    }
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    // struct tm counts years from 1900 and months from 0, hence the offsets.
    out[0] = local.tm_year + 1900;
    out[1] = local.tm_mon + 1;
    out[2] = local.tm_mday;
    out[3] = local.tm_hour;
    out[4] = local.tm_min;
    out[5] = local.tm_sec;
    return true;
}

// Compares two base-directory files.
bool FileSystem::isNewer(const std::string& a, const std::string& b)
{
    return isNewer(a, false, b, false);
}

bool FileSystem::isNewer(const std::string& a, bool aInUserDirectory, const std::string& b,
                         bool bInUserDirectory)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int timeA[6];
    int timeB[6];
    // A missing `a` is never newer, while a missing `b` makes any found `a` newer.
    if (!modifiedTime(a, aInUserDirectory, timeA)) {
        return false;
    }
    if (!modifiedTime(b, bInUserDirectory, timeB)) {
        return true;
    }
    // Compares year, month, day, hour, minute, second in turn: true only when `a` is strictly
    // later, so equal times give false, and times differing only in seconds 30 against 29 give
    // true.
    return std::lexicographical_compare(timeB, timeB + 6, timeA, timeA + 6);
}

std::string FileSystem::makeNumberedFileName(const std::string& prefix, const std::string& extension)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string clean = cleanRelative(prefix);
    // The "0000" probe checks the name is safe and finds the directory that numbered names would
    // go in.
    std::string probe = clean + "0000." + extension;
    if (!isSafeRelativePath(probe)) {
        debugPrint(3, "Refused file name %s (leaves its directory)\n", probe.c_str());
        return std::string();
    }
    // Creates the directory first, so that an unreadable or missing one is
    // not mistaken for one with every number free.
    auto target = resolveParent(m_userDirectory, probe, true);
    if (!target) {
        debugPrint(3, "Cannot create the directory for %s\n", probe.c_str());
        return std::string();
    }
    std::string directory = getPathDirectory(*target);
    std::string base = clean;
    // Only the last part of the prefix is matched against the directory's names.
    stripDirectory(base);
    std::set<std::string> taken;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        debugPrint(3, "Cannot read the directory %s: %s\n", directory.c_str(), ec.message().c_str());
        return std::string();
    }
    // Names are lower-cased, so a taken name in any case blocks that number.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        taken.insert(toLowerCopy(it->path().filename().string()));
    }
    // Numbers run from 0000 to 9999 and the first free one is taken: with "shots/shot" and "png",
    // when "shot0000.png" to "shot0002.png" exist, "shots/shot0003.png" is returned.
    for (int number = 0; number <= 9999; ++number) {
        std::string name = formatString("%s%04d.%s", base.c_str(), number, extension.c_str());
        struct stat st;
        // A name the system fails to look at otherwise than "no such
        // file" may be a file: it is passed over.
        if (taken.count(toLowerCopy(name)) == 0 && ::stat((directory + "/" + name).c_str(), &st) != 0 &&
            errno == ENOENT) {
            // The result carries the caller's cleaned prefix, relative to the user directory.
            return formatString("%s%04d.%s", clean.c_str(), number, extension.c_str());
        }
    }
    debugPrint(3, "No free file name left for %s####.%s\n", clean.c_str(), extension.c_str());
    return std::string();
}

FileSystem::Statistics FileSystem::getStatistics() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A copy taken under the lock, so the counters returned belong to the same moment.
    return m_stats;
}

size_t FileSystem::getPackageCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_packages.size();
}

void FileSystem::logStatistics()
{
    // One copy feeds all three lines, so they report the same moment.
    Statistics stats = getStatistics();
    debugPrintRaw("FileSystem: %llu files opened, %llu package members read (%llu damaged)\n",
                  static_cast<unsigned long long>(stats.filesOpened),
                  static_cast<unsigned long long>(stats.membersRead),
                  static_cast<unsigned long long>(stats.failedMembers));
    debugPrintRaw("Bytes read: %llu\n", static_cast<unsigned long long>(stats.bytesRead));
    debugPrintRaw("Bytes written: %llu\n", static_cast<unsigned long long>(stats.bytesWritten));
}

std::string makeNumberedFileName(const std::string& prefix, const std::string& extension)
{
    // Uses the process's FileSystem instance and gives an empty name when there is none.
    FileSystem* fileSystem = FileSystem::instance();
    if (fileSystem == nullptr) {
        debugPrint(3, "makeNumberedFileName: no file system\n");
        return std::string();
    }
    return fileSystem->makeNumberedFileName(prefix, extension);
}
