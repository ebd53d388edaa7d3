/*
 * Reads and writes a character's save files, and keeps two per-file guards against overwriting:
 * files that could not be read, and damaged files that could not be moved aside. readChecked
 * records each read's outcome in those sets, keepAside moves a damaged file to a ".damaged" name
 * or marks it kept, and write checks both sets before opening a file. Messages for the player are
 * queued by tellPlayer and drained by takeTold. One mutex guards all three shared collections, and
 * the sets hold lower-case names.
 */
#include "client/player/CharacterFiles.h"

#include "engine/core/ByteBuffer.h"
#include "engine/core/DebugSystem.h"
#include "engine/files/CharacterFileName.h"
#include "engine/files/FileSystem.h"

#include "engine/core/StringUtil.h"

#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace {

// Damaged files that could not be set aside, and files that could not be
// read, by their lower-case names (the file system finds names without
// regard to case).
std::mutex g_filesMutex;
// Lower-casing on insert and lookup makes "Chars/A.chr" and "chars/a.chr" one entry.
std::set<std::string> g_keptDamaged;
std::set<std::string> g_leftUnread;
// Texts queue in the order tellPlayer was called and stay until takeTold drains them.
std::vector<std::string> g_told;

// The head of readChecked's `why` for a file that could not be read.
constexpr std::string_view kUnreadable = "cannot be read: ";

// Lowers the name before the lookup, so a mark set under any spelling is found.
bool isIn(const std::set<std::string>& files, const std::string& file)
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    return files.count(toLowerCopy(file)) != 0;
}

// Inserting a name already present, or erasing one that is absent, changes nothing.
void mark(std::set<std::string>& files, const std::string& file, bool on)
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    if (on) {
        files.insert(toLowerCopy(file));
    } else {
        files.erase(toLowerCopy(file));
    }
}

} // namespace

namespace CharacterFiles {

bool fileName(const std::string& characterName, const char* extension, std::string& out)
{
    if (CharacterFileName::make(characterName, extension, out)) {
        return true;
    }
    // Logged at level 2; the caller gets false and must not use out as a file name.
    debugPrint(2, "Character name \"%s\" cannot name a file\n", characterName.c_str());
    return false;
}

bool write(const std::string& file, const ByteBuffer& bytes)
{
    FileSystem* files = FileSystem::instance();
    // The unread check comes first: an unread file is never written, whatever its damaged mark
    // says.
    if (isIn(g_leftUnread, file)) {
        debugPrint(2, "%s: not saved, so as not to write over it: it could not be read\n",
                   CharacterFileName::onDisk(file).c_str());
        // Reports success without writing, so the unread file keeps its bytes and the rest of the
        // save goes on.
        return true;
    }
    if (isIn(g_keptDamaged, file)) {
        debugPrint(3, "%s: not saved, so as not to overwrite the damaged file that could not be set aside\n",
                   CharacterFileName::onDisk(file).c_str());
        // The rest of the save waits with it: it is one save.
        if (files) {
            files->failSaveSet(file, "a damaged file that could not be set aside is in its place");
        }
        // Unlike the unread case, this fails, and the whole save set has already been told to fail
        // with it.
        return false;
    }
    // Opened only when neither set names the file.
    File* handle = files ? files->open(file, true, false, true, true) : nullptr;
    if (!handle) {
        debugPrint(3, "%s: cannot be opened for writing, the old file stays\n",
                   CharacterFileName::onDisk(file).c_str());
        return false;
    }
    bool written = files->write(handle, bytes.data(), bytes.size());
    // Close runs even after a failed write, so the handle is released; success needs both results.
    bool closed = files->close(handle);
    if (!written || !closed) {
        debugPrint(3, "%s: cannot be written, the old file stays\n", CharacterFileName::onDisk(file).c_str());
        return false;
    }
    return true;
}

void logRefusal(const std::string& file, const std::string& field, size_t offset)
{
    // For field "name" at offset 12 this logs the file's on-disk name, then ": name at byte 12".
    debugPrint(2, "%s: %s at byte %zu\n", CharacterFileName::onDisk(file).c_str(), field.c_str(), offset);
}

namespace {

bool keepAside(const std::string& file, const ByteBuffer* copy, std::string* keptAs)
{
    FileSystem* files = FileSystem::instance();
    if (!files) {
        return false;
    }
    std::string tail;
    std::string error;
    // Log lines name the folder as it is spelled on disk ("Chars" or "chars").
    const std::string shown = CharacterFileName::onDisk(file);
    // The bytes are copied into a local vector so the pointer passed below stays valid for the
    // whole call.
    const std::vector<uint8_t> bytes = copy ? copy->bytes() : std::vector<uint8_t>();
    if (!files->keepAside(file, ".damaged", copy ? &bytes : nullptr, tail, error)) {
        debugPrint(3, "%s: cannot be set aside as %s.damaged: %s; it is kept, and not saved over\n",
                   shown.c_str(), shown.c_str(), error.c_str());
        // Marked kept, so later writes refuse this file and fail their save set instead of
        // overwriting it.
        keepDamaged(file);
        return false;
    }
    debugPrint(2, "%s: set aside as %s%s\n", shown.c_str(), shown.c_str(), tail.c_str());
    if (keptAs) {
        *keptAs = shown + tail;
    }
    // Once the file is moved aside its name is free again, so the kept mark is cleared and saves
    // may write it.
    keepDamaged(file, false);
    return true;
}

} // namespace

bool setAside(const std::string& file, std::string* keptAs)
{
    // No bytes are passed, unlike copyAside.
    return keepAside(file, nullptr, keptAs);
}

bool copyAside(const std::string& file, const ByteBuffer& bytes, std::string* keptAs)
{
    return keepAside(file, &bytes, keptAs);
}

void keepDamaged(const std::string& file, bool keep)
{
    mark(g_keptDamaged, file, keep);
}

void leaveUnread(const std::string& file, bool leave)
{
    mark(g_leftUnread, file, leave);
}

void tellPlayer(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    g_told.push_back(text);
}

std::vector<std::string> takeTold()
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    // The queue is swapped out under the lock, so each message is returned exactly once and the
    // queue is left empty.
    return std::exchange(g_told, {});
}

std::string unreadableReason(const std::string& why)
{
    // "cannot be read: access denied" gives "access denied"; any text without that head gives an
    // empty string.
    return why.starts_with(kUnreadable) ? why.substr(kUnreadable.size()) : std::string();
}

std::string whyNotStarted(const std::string& verb, const std::string& player, const std::string& fileOnDisk,
                          const std::string& what, const std::string& problem)
{
    // An unreadable file gets a "let the game read it" message; any other problem is reported as
    // damage.
    if (problem.starts_with(kUnreadable)) {
        return formatString(
            "Cannot %s %s: %s %s cannot be read (%s).\nIt is left as it is: let the game read "
            "it, then try again.",
            verb.c_str(), player.c_str(), what.c_str(), fileOnDisk.c_str(),
            unreadableReason(problem).c_str());
    }
    return formatString("Cannot %s %s: %s %s is damaged (%s).\nIt is left as it is; log.txt says more.",
                        verb.c_str(), player.c_str(), what.c_str(), fileOnDisk.c_str(), problem.c_str());
}

ReadResult readChecked(const std::string& file,
                       const std::function<bool(ByteBuffer& in, std::string& field)>& reader,
                       std::string* why)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    const FileSystem::UserRead read = FileSystem::readUser(file, bytes, reason);
    // Each outcome keeps the marks in step: Missing clears both, Failed sets unread, and bytes
    // that were read clear unread.
    if (read == FileSystem::UserRead::Missing) {
        // Gone (moved away by hand): nothing damaged is left to keep.
        keepDamaged(file, false);
        leaveUnread(file, false);
        return ReadResult::Missing;
    }
    if (read == FileSystem::UserRead::Failed) {
        // Not damaged: the bytes were never seen. They stay as they are.
        leaveUnread(file);
        debugPrint(3, "%s: cannot be read: %s\n", CharacterFileName::onDisk(file).c_str(), reason.c_str());
        if (why) {
            *why = std::string(kUnreadable) + reason;
        }
        // Unreadable leaves the damaged mark as it was, because the bytes were never checked.
        return ReadResult::Unreadable;
    }
    leaveUnread(file, false);
    ByteBuffer in(std::move(bytes));
    std::string field;
    // The reader names the field it refused; the offset is wherever it stopped reading.
    if (!reader(in, field)) {
        logRefusal(file, field, in.getReadPos());
        if (why) {
            *why = field + " at byte " + std::to_string(in.getReadPos());
        }
        // A refusal clears neither mark, so a file still marked as damaged and kept stays
        // protected.
        return ReadResult::Refused;
    }
    keepDamaged(file, false);
    // Only a full parse clears the damaged mark.
    return ReadResult::Read;
}

bool readFlags(ByteBuffer& in, std::vector<bool>& out)
{
    uint32_t count = in.readCount(4);
    // The count is checked before out is resized, so a failed count never sizes the vector.
    if (in.failed()) {
        return false;
    }
    out.assign(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = in.readUInt() != 0;
    }
    // Every flag is read before the buffer is checked once; a short buffer therefore gives false,
    // with out only partly read.
    return in.ok();
}

} // namespace CharacterFiles
