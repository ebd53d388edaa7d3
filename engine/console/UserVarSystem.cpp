/*
 * Keeps the user variables in a map keyed by lower-cased name, where each variable is created once
 * and owned, and reads and writes the two cfg files. loadConfig applies default.cfg lines as
 * defaults with their flags, then user.cfg lines as saved values; every line passes through
 * applyConfigLine, which hands "VirtualKey" lines to the key bindings. When a user.cfg or saved
 * copy exists but cannot be read, keepUnread records it, and from then on mayWriteUserConfig
 * refuses writes to the remembered path. buildUserConfig turns the saved variables and the
 * bindings back into text, and writeUserConfigText sends it through the file system inside the
 * user folder, else through an atomic write.
 */
#include "engine/console/UserVarSystem.h"
#include "engine/files/WholeFile.h"

#include "engine/console/CommandLine.h"
#include "engine/console/VirtualKeys.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/AtomicWrite.h"
#include "engine/files/FileSystem.h"

#include <filesystem>
#include <fstream>
#include <iterator>

bool UserVarSystem::isWritableName(std::string_view name)
{
    // "VirtualKey" is the keyword applyConfigLine routes to the key bindings, so a variable of
    // that name could never be read back as one.
    if (name.empty() || equalsNoCase(name, "VirtualKey") || name.starts_with("//")) {
        return false;
    }
    for (char c : name) {
        // The cast keeps bytes above 127 (UTF-8 letters) from comparing as negative and being
        // refused; blank, tab and every control character are at or below ' '.
        if (c == '"' || static_cast<unsigned char>(c) <= ' ') {
            return false;
        }
    }
    return true;
}

namespace {

// The file's name when the path names a file of the user folder, else "".
std::string nameInUserFolder(const std::string& path)
{
    const FileSystem* files = FileSystem::instance();
    // Both sides are normalised lexically, without touching the disk, so "dir/./user.cfg" matches
    // the folder "dir"; only a file directly in the folder matches, and "<user>/chars/x.chr" gives
    // "" because its parent is "chars". With no FileSystem the result is also "".
    const std::filesystem::path target = std::filesystem::path(path).lexically_normal();
    if (files && target.has_filename() &&
        target.parent_path() == std::filesystem::path(files->getUserDirectory()).lexically_normal()) {
        return target.filename().string();
    }
    return std::string();
}

} // namespace

UserVarSystem::UserVarSystem()
{
    UserVar& developer = create("developer", "0");
    // The hooks look DebugSystem up at each change, so a change while it does not exist only
    // alters the variable.
    developer.setChangeHook([](const UserVar& v) {
        if (DebugSystem* debug = DebugSystem::instance()) {
            debug->setDeveloper(v.getBool());
        }
    });
    UserVar& logfile = create("logfile", "2");
    logfile.setChangeHook([](const UserVar& v) {
        if (DebugSystem* debug = DebugSystem::instance()) {
            debug->setLogMode(v.getInt());
        }
    });
    // Set only once the engine's own variables exist; userVarsReady reads it.
    m_ready = true;
}

UserVarSystem::~UserVarSystem()
{
    // Cleared so that userVarsReady reports false while the system is being destroyed.
    m_ready = false;
}

UserVar& UserVarSystem::create(const std::string& name, const std::string& defaultText)
{
    // operator[] inserts an empty slot for a new key. A second create of the same name, in any
    // case, returns the existing variable unchanged: create("Developer", "1") gives the
    // constructor's developer with its "0" and its lower-case spelling.
    auto& slot = m_vars[toLowerCopy(name)];
    if (!slot) {
        slot = std::make_unique<UserVar>(name, defaultText);
    }
    return *slot;
}

UserVar* UserVarSystem::findVar(std::string_view name) const
{
    auto it = m_vars.find(toLowerCopy(name));
    return it == m_vars.end() ? nullptr : it->second.get();
}

UserVarRef UserVarSystem::getVar(const std::string& name, const std::string& defaultText, unsigned flags)
{
    if (name.empty()) {
        debugPrint(3, "getVar: empty user variable name\n");
        return UserVarRef();
    }
    if (UserVar* var = findVar(name)) {
        // An existing variable takes the caller's default only when it has none, as with one first
        // met in user.cfg, whose default applyConfigLine forgets; its value is left alone.
        if (!var->hasDefault()) {
            var->setDefault(defaultText);
        }
        return UserVarRef(var);
    }
    if (!(flags & kCreate)) {
        return UserVarRef();
    }
    return UserVarRef(&create(name, defaultText));
}

UserVarRef UserVarSystem::setVar(const std::string& name, const std::string& value)
{
    // The value doubles as the default, so a newly created variable starts with value equal to
    // default.
    UserVarRef ref = getVar(name, value, kCreate);
    if (ref.isValid()) {
        ref->setValue(value);
    }
    return ref;
}

std::vector<const UserVar*> UserVarSystem::listVars() const
{
    std::vector<const UserVar*> out;
    out.reserve(m_vars.size());
    for (const auto& [key, var] : m_vars) {
        out.push_back(var.get());
    }
    return out;
}

void UserVarSystem::loadConfig(const std::string& defaultPath, const std::string& userPath)
{
    std::string text;
    // On Failed, readWholeFile has already logged the reason, so the other overload gets an empty
    // name and logs nothing more about default.cfg; on Missing it gets the name and logs "Cannot
    // read".
    WholeFileResult result = readWholeFile(defaultPath, text);
    if (result == WholeFileResult::Failed) {
        // Said why already; the defaults stay as the code has them.
        loadConfig(nullptr, std::string(), userPath);
        return;
    }
    loadConfig(result == WholeFileResult::Read ? &text : nullptr, defaultPath, userPath);
}

void UserVarSystem::loadConfig(const std::string* defaultText, const std::string& defaultName,
                               const std::string& userPath)
{
    // Remembered before either file is read, so a write later in the run creates user.cfg there
    // even when it was missing.
    m_userConfigPath = userPath;
    if (defaultText) {
        parseConfigText(*defaultText, defaultName, true);
    } else if (!defaultName.empty()) {
        debugPrint(2, "Cannot read %s\n", defaultName.c_str());
    }
    std::string text;
    std::string reason;
    std::string path = userPath;
    WholeFileResult read = readWholeFile(path, text, &reason);
    const std::string name = nameInUserFolder(path);
    // Only when user.cfg is missing under the given spelling and lies directly in the user folder:
    // for example, with "User.cfg" on disk, findWriteTarget returns that path and it is read
    // instead.
    if (FileSystem* files = FileSystem::instance(); read == WholeFileResult::Missing && !name.empty()) {
        // Spelt otherwise ("User.cfg", as a copy from another system may
        // leave it), it is what a write of user.cfg replaces: it is read.
        std::string unseen;
        const std::string target = files->findWriteTarget(name, unseen);
        if (!unseen.empty()) {
            // Neither is known to be missing: nothing is written over it.
            reason = unseen;
            read = WholeFileResult::Failed;
        } else if (!target.empty() && target != path) {
            path = target;
            read = readWholeFile(path, text, &reason);
        }
    }
    switch (read) {
    case WholeFileResult::Read:
        parseConfigText(text, path, false);
        break;
    case WholeFileResult::Missing:
        // A missing user.cfg blocks nothing: the first write creates it.
        debugPrint(1, "No %s yet\n", path.c_str());
        break;
    case WholeFileResult::Failed:
        // The defaults stand in for it; written out they would replace the
        // player's settings, keys and Continue's character.
        keepUnread(path, reason);
        break;
    }
}

void UserVarSystem::readSavedCopy(const std::string& path)
{
    std::string text;
    std::string reason;
    // Only a failed read stops here; otherwise the text is applied as user lines, so its values
    // replace those already taken from user.cfg.
    if (readWholeFile(path, text, &reason) == WholeFileResult::Failed) {
        // Any write of user.cfg now would go into that copy.
        keepUnread(path, reason);
        return;
    }
    parseConfigText(text, path, false);
}

void UserVarSystem::keepUnread(const std::string& path, const std::string& reason)
{
    // Only the file name is kept, for messages. No method here clears it, so writes of user.cfg
    // stay refused for the rest of the run.
    m_unreadFile = std::filesystem::path(path).filename().string();
    m_unreadReason = reason;
    debugPrint(2, "%s cannot be read (%s): the settings are not written in this run\n", path.c_str(),
               reason.c_str());
}

bool UserVarSystem::mayWriteUserConfig() const
{
    // Empty until loadConfig or setUserConfigPath has supplied a path.
    if (m_userConfigPath.empty()) {
        debugPrint(2, "No user.cfg path to write to\n");
        return false;
    }
    if (!m_unreadFile.empty()) {
        debugPrint(2, "%s: not written, so as not to write over %s, which could not be read\n",
                   m_userConfigPath.c_str(), m_unreadFile.c_str());
        return false;
    }
    return true;
}

bool UserVarSystem::readConfigFile(const std::string& path, bool isDefault)
{
    std::string text;
    // Missing and Failed both just give false here; unlike loadConfig, nothing is recorded as
    // unread.
    if (readWholeFile(path, text) != WholeFileResult::Read) {
        return false;
    }
    parseConfigText(text, path, isDefault);
    return true;
}

void UserVarSystem::parseConfigText(std::string_view text, const std::string& fileName, bool isDefault)
{
    forEachConfigLine(text, [&](const std::vector<std::string>& words, int lineNumber) {
        applyConfigLine(words, isDefault, fileName, lineNumber);
    });
}

bool UserVarSystem::applyConfigLine(const std::vector<std::string>& words, bool isDefault,
                                    const std::string& fileName, int lineNumber)
{
    const char* file = fileName.c_str();
    // A blank line arrives as no words and counts as well formed.
    if (words.empty()) {
        return true;
    }
    // Matched without regard to case; with no VirtualKeys instance the line is rejected.
    if (equalsNoCase(words[0], "VirtualKey")) {
        VirtualKeys* keys = VirtualKeys::instance();
        if (!keys) {
            debugPrint(2, "%s:%d: no key bindings to apply VirtualKey to\n", file, lineNumber);
            return false;
        }
        return keys->applyConfigLine(words, isDefault, fileName, lineNumber);
    }
    const std::string& name = words[0];
    if (!isWritableName(name)) {
        debugPrint(2, "%s:%d: bad variable name %s\n", file, lineNumber, name.c_str());
        return false;
    }
    if (words.size() < 2) {
        debugPrint(2, "%s:%d: %s has no value\n", file, lineNumber, name.c_str());
        return false;
    }
    const std::string& value = words[1];
    bool save = false;
    bool restart = false;
    // For example, `name "Bob" save` is rejected whole in user.cfg, while in default.cfg every
    // word after the value is read as a flag.
    if (!isDefault && words.size() > 2) {
        // Not a "name value" line: creating the first word would write the
        // damage back on every save.
        debugPrint(
            2, "%s:%d: more than a name and a value (flags are read from default.cfg only); line ignored\n",
            file, lineNumber);
        return false;
    }
    for (size_t i = 2; i < words.size(); ++i) {
        if (equalsNoCase(words[i], "save")) {
            save = true;
        } else if (equalsNoCase(words[i], "restart")) {
            restart = true;
        } else {
            // An unknown flag is logged, but the rest of the line still applies.
            debugPrint(2, "%s:%d: unknown flag %s\n", file, lineNumber, words[i].c_str());
        }
    }

    UserVar* var = findVar(name);
    if (!var) {
        // A variable first seen in user.cfg forgets its default, so a later getVar can give it the
        // code's default.
        var = &create(name, value);
        if (!isDefault) {
            var->forgetDefault();
        }
    }
    // Flags only ever switch on: a later default.cfg line without "save" leaves an earlier "save"
    // in force.
    if (isDefault) {
        var->setDefault(value);
        if (save) {
            var->setSaved(true);
        }
        if (restart) {
            var->setNeedsRestart(true);
        }
    } else {
        // What user.cfg holds was saved before and is saved again.
        var->setSaved(true);
    }
    // Set last in both cases, so a default.cfg line also resets the current value to the new
    // default.
    var->setValue(value);
    return true;
}

std::string UserVarSystem::buildUserConfig(std::string_view overrideName,
                                           std::string_view overrideValue) const
{
    // Names starting with "//" are refused by isWritableName, so no variable line can begin like
    // this header.
    std::string out = "// User settings, written by the game.\n";
    for (const auto& [key, var] : m_vars) {
        // Only saved variables are written, in map order, which is ascending lower-cased name.
        if (!var->isSaved()) {
            continue;
        }
        // A name with a blank, which setVar allows, would read back as separate words, so it is
        // skipped with a line.
        if (!isWritableName(var->getName())) {
            debugPrint(2, "User variable \"%s\" cannot be saved: bad name\n", var->getName().c_str());
            continue;
        }
        // An empty overrideName matches nothing; otherwise the match ignores case, and only the
        // text written changes, not the variable.
        const std::string_view value = !overrideName.empty() && equalsNoCase(var->getName(), overrideName)
                                           ? overrideValue
                                           : std::string_view(var->getString());
        // A double quote could not be read back and a line break would end
        // the line: the first is dropped, the second becomes a blank.
        out += var->getName();
        out += " \"";
        for (char c : value) {
            if (c == '"') {
                continue;
            }
            // For example, the value a"b, a line break, then c is written as "ab c".
            out += (c == '\n' || c == '\r') ? ' ' : c;
        }
        out += "\"\n";
    }
    // Key bindings follow all variables, through VirtualKeys' own writer.
    if (VirtualKeys* keys = VirtualKeys::instance()) {
        keys->appendUserConfig(out);
    }
    return out;
}

bool UserVarSystem::writeUserConfig()
{
    // The guard runs first, so a refused write builds no text.
    return mayWriteUserConfig() && writeUserConfig(m_userConfigPath);
}

bool UserVarSystem::writeUserConfigWith(std::string_view name, std::string_view value)
{
    return mayWriteUserConfig() && writeUserConfigText(m_userConfigPath, buildUserConfig(name, value));
}

bool UserVarSystem::writeUserConfig(const std::string& path)
{
    // This overload takes its path directly and does not consult mayWriteUserConfig.
    return writeUserConfigText(path, buildUserConfig());
}

bool UserVarSystem::writeUserConfigText(const std::string& path, const std::string& text)
{
    // In the user folder it goes through the file system, so that a save
    // open on this thread carries it (the character Continue resumes is the
    // one of the save on disk, even after a crash).
    FileSystem* files = FileSystem::instance();
    // True only when both the write and the close succeed; close runs even after a failed write.
    if (const std::string name = nameInUserFolder(path); files && !name.empty()) {
        File* file = files->open(name, true, false, true);
        if (!file) {
            return false;
        }
        const bool written = files->write(file, text);
        return files->close(file) && written;
    }
    // Outside the user folder, or with no FileSystem, the text goes through "<path>.tmp" and a
    // rename.
    return writeFileAtomically(path, text);
}

size_t UserVarSystem::getSavedCount() const
{
    size_t n = 0;
    for (const auto& [key, var] : m_vars) {
        n += var->isSaved() ? 1 : 0;
    }
    return n;
}

size_t UserVarSystem::getChangedFromDefaultCount() const
{
    size_t n = 0;
    for (const auto& [key, var] : m_vars) {
        // Counts variables whose isDefault() is false.
        n += var->isDefault() ? 0 : 1;
    }
    return n;
}

void UserVarSystem::logStatistics() const
{
    debugPrintRaw("User variables: %zu, %zu saved, %zu changed from default\n", getCount(), getSavedCount(),
                  getChangedFromDefaultCount());
}

bool userVarsReady()
{
    UserVarSystem* vars = UserVarSystem::instance();
    // False while there is no instance as well as before the constructor finishes.
    return vars && vars->isReady();
}

std::string getUserVarString(std::string_view name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    UserVar* var = vars ? vars->findVar(name) : nullptr;
    return var ? var->getString() : std::string();
}

int getUserVarInt(std::string_view name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    UserVar* var = vars ? vars->findVar(name) : nullptr;
    return var ? var->getInt() : 0;
}

float getUserVarFloat(std::string_view name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    UserVar* var = vars ? vars->findVar(name) : nullptr;
    return var ? var->getFloat() : 0.0f;
}

bool getUserVarBool(std::string_view name)
{
    // Any value whose integer reading is not 0 counts as true.
    return getUserVarInt(name) != 0;
}

void setUserVar(const std::string& name, const std::string& value)
{
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        // setVar creates a missing variable, with the value as its default.
        vars->setVar(name, value);
    } else {
        debugPrint(3, "No user variables to set %s in\n", name.c_str());
    }
}
