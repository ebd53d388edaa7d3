#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ByteBuffer;

// The character's files in the user directory and the checked way of
// reading and writing them.
namespace CharacterFiles {

// "chars/<name>" + extension by the one name rule; false, with one line, for
// a name the rule refuses.
bool fileName(const std::string& characterName, const char* extension, std::string& out);

// Writes the whole buffer; the old file is replaced only once every byte is
// written. False, with a level-3 line naming the file, when it fails, and
// when the file is a damaged one that could not be set aside (it is kept).
// A file left unread (below) is not written, with a line, and that is no
// failure: the rest of a save goes on without it.
bool write(const std::string& file, const ByteBuffer& bytes);
// One level-2 line "<file>: <field> at byte <offset>".
void logRefusal(const std::string& file, const std::string& field, size_t offset);
// Renames a refused file to "<file>.damaged" beside it, or, when that name
// is taken by an earlier one, to "<file>.damaged.2", ".3" and so on: no
// copy replaces another. With a line. `keptAs` (when given) gets the name as
// on disk. When that fails the damaged file stays where it is and no save
// may overwrite it for the rest of the run (or until it reads whole again).
bool setAside(const std::string& file, std::string* keptAs = nullptr);
// The same for a damaged file that stays in place: those bytes are kept
// under the first free such name.
bool copyAside(const std::string& file, const ByteBuffer& bytes, std::string* keptAs = nullptr);
// Keeps the file from being saved over: a damaged file whose copy could not
// be made. `keepDamaged(file, false)` lifts it.
void keepDamaged(const std::string& file, bool keep = true);
// A file that is there but could not be read holds bytes that are probably
// sound: it is left as it is, and no write of this program replaces it
// until it is read again (readChecked marks and lifts it).
void leaveUnread(const std::string& file, bool leave = true);

// What the player is told at the next start of a game about the files read
// for it: a file that could not be read, or one set aside.
void tellPlayer(const std::string& text);
// The texts told since the last call, oldest first; the list empties.
std::vector<std::string> takeTold();

// Words for a character that cannot start because of its file: why (the
// problem readChecked gives), for the start screens.
std::string whyNotStarted(const std::string& verb, const std::string& player, const std::string& fileOnDisk,
                          const std::string& what, const std::string& problem);

enum class ReadResult { Read, Missing, Refused, Unreadable };
// Reads the file and hands its bytes to the reader, which names the field it
// stopped at when it refuses them; a refusal is logged with that field and
// offset. A file that is there but cannot be read is Unreadable, logged with
// the system's reason, and left unread. `why` (when given) gets the line's
// words after the file's name: "<field> at byte <offset>", or "cannot be
// read: <reason>".
ReadResult readChecked(const std::string& file,
                       const std::function<bool(ByteBuffer& in, std::string& field)>& reader,
                       std::string* why = nullptr);

// The system's reason in the `why` of an Unreadable file; "" for another.
std::string unreadableReason(const std::string& why);

// A counted list of flags, one 4-byte value each.
bool readFlags(ByteBuffer& in, std::vector<bool>& out);

} // namespace CharacterFiles
