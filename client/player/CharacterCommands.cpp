#include "client/player/CharacterCommands.h"

#include "client/Client.h"
#include "client/StartNotes.h"
#include "client/player/CharacterFiles.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/NameGenerator.h"
#include "engine/files/CharacterFileName.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PathUtil.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameData.h"

#include <memory>

namespace {

// The client's own draws do not touch the streams the world is made from.
constexpr int kClientStream = 4;

std::string var(const char* name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    const UserVar* found = vars ? vars->findVar(name) : nullptr;
    return found ? found->getString() : std::string();
}

// A saved character read into fresh mirrors (the covenant's stash is not
// needed to show it, and is not read). A file that cannot be read leaves
// `problem` saying why: "<field> at byte <offset>", "cannot be read:
// <reason>", or "missing".
struct SavedCharacter {
    std::unique_ptr<PlayerCovenantClient> covenant = std::make_unique<PlayerCovenantClient>();
    std::unique_ptr<PlayerClient> player = std::make_unique<PlayerClient>();
    std::string problem;

    explicit SavedCharacter(const std::string& name)
    {
        if (!player->load(name, covenant.get())) {
            problem = player->loadRefused ? player->loadProblem : "missing";
        }
    }
};

// Why a character's file gives no class or level, in the list's words.
std::string unreadable(const std::string& problem)
{
    if (const std::string reason = CharacterFiles::unreadableReason(problem); !reason.empty()) {
        return "its file cannot be read (" + reason + ")";
    }
    return problem == "missing" ? "its file is missing" : "its file is damaged (" + problem + ")";
}

} // namespace

namespace CharacterCommands {

void getAvailableCharacters(std::vector<ListEntry>& list)
{
    FileSystem* files = FileSystem::instance();
    if (!files) {
        return;
    }
    const GameData* data = GameData::instance();
    std::vector<std::string> names;
    std::string unlisted;
    files->listFiles(names, "chars", "chr", true, false, &unlisted);
    if (!unlisted.empty()) {
        // Not an empty list: the characters are there, unseen.
        debugPrint(2, "The saved characters cannot be listed: %s\n", unlisted.c_str());
        setUserVar("StartMessage", "The saved characters cannot be listed (" + unlisted +
                                       ").\nThey are left as they are: let the game read that folder, then "
                                       "try again.");
    }
    for (std::string name : names) {
        int dot = findExtension(name);
        if (dot >= 0) {
            name.resize(static_cast<size_t>(dot));
        }
        SavedCharacter saved(name);
        ListEntry entry;
        entry.value = name;
        if (!saved.problem.empty()) {
            // Never a class or level it may not have.
            entry.name = name + "\n  " + unreadable(saved.problem);
            list.push_back(std::move(entry));
            continue;
        }
        std::string covenant =
            saved.covenant->name.empty() ? saved.covenant->getDefinitionName() : saved.covenant->name;
        const CharacterClass* characterClass =
            data ? data->findCharacterClassById(saved.player->stats.get(PlayerClient::kStatClass)) : nullptr;
        entry.name = formatString("%s (%s)\n  level %d %s", name.c_str(), covenant.c_str(),
                                  saved.player->stats.get(PlayerClient::kStatLevel),
                                  characterClass ? characterClass->name.c_str() : "");
        list.push_back(std::move(entry));
    }
}

void getNumCovenantOptions(std::vector<ListEntry>& list)
{
    ListEntry random;
    random.name = "Random";
    random.value = "0";
    list.push_back(random);
    const GameData* data = GameData::instance();
    if (!data) {
        return;
    }
    for (int n = data->rules().minAiCovenants; n <= data->rules().maxAiCovenants; ++n) {
        ListEntry entry;
        entry.name = formatString("%d covenants", n);
        entry.value = formatString("%d", n);
        list.push_back(std::move(entry));
    }
}

void randomPlayerName(const CommandArgs&)
{
    const Database* db = Database::instance();
    std::string className = stripTextKeyMarkers(var("PlayerClass"));
    const DatabaseEntry* entry = db && !className.empty() ? db->findEntry(className, "Class") : nullptr;
    int index = entry ? db->getInt(entry, "Index", 0) : 0;
    const char* seedName = index == 0 || index == 3 ? "npcsMale" : "npcsFemale";
    NameGenerator* names = NameGenerator::instance();
    if (!names) {
        return;
    }
    setUserVar("PlayerName", names->generateName(seedName, Random::next(kClientStream)));
}

void parseCharacter(const CommandArgs&)
{
    const std::string name = var("PlayerName");
    SavedCharacter saved(name);
    if (!saved.problem.empty() && saved.player->loadRefused) {
        // No level is known: the page says why, as its Start would.
        setUserVar("ParsedCharacterLevel", "not known");
        std::string file;
        CharacterFileName::make(name, ".chr", file);
        setUserVar("StartMessage",
                   CharacterFiles::whyNotStarted("start", name, CharacterFileName::onDisk(file),
                                                 "its character file", saved.problem));
        return;
    }
    setUserVar("ParsedCharacterLevel", formatString("%d", saved.player->stats.get(PlayerClient::kStatLevel)));
}

void updateParsedCharacterLevel(const CommandArgs&)
{
    Client* client = Client::instance();
    if (PlayerClient* player = client ? client->getLocalPlayer() : nullptr) {
        setUserVar("ParsedCharacterLevel", formatString("%d", player->stats.get(PlayerClient::kStatLevel)));
    }
}

void deleteCharacter(const CommandArgs&)
{
    std::string name = var("PlayerName");
    std::string stem;
    // A name the file rule refuses names no file: nothing is deleted.
    if (!CharacterFileName::make(name, "", stem)) {
        return;
    }
    if (FileSystem* files = FileSystem::instance()) {
        // A save that could not be finished would put the character's files
        // back, whole or in part: it is finished first, and while it cannot
        // be, nothing is deleted (as no game starts).
        if (!files->recoverSaveSet()) {
            debugPrint(2, "deleteCharacter: the last save is not finished (%s); %s is not deleted\n",
                       files->getRecoveryError().c_str(), name.c_str());
            StartNotes::tell(StartNotes::unfinishedSave());
            return;
        }
        // The notes that stand for the whole run stay.
        StartNotes::tell("");
        std::string kept;
        for (const char* extension : {".chr", ".his", ".map", ".wld"}) {
            // Gone, the file is no longer one to keep from saves: a new
            // character of the name has its own saved.
            std::string why;
            if (files->deleteUserFile(stem + extension, &why)) {
                CharacterFiles::leaveUnread(stem + extension, false);
                CharacterFiles::keepDamaged(stem + extension, false);
                continue;
            }
            debugPrint(2, "deleteCharacter: %s%s is not deleted (%s)\n", stem.c_str(), extension,
                       why.c_str());
            if (kept.empty()) {
                kept = why;
            }
            // While its character file may be there, so is the character:
            // none of its files goes, and Continue keeps it.
            if (std::string_view(extension) == ".chr") {
                StartNotes::tell(
                    formatString("Cannot delete %s (%s).\nNothing of it is deleted: let the game "
                                 "read and write its folder, then try again.",
                                 name.c_str(), why.c_str()));
                return;
            }
        }
        if (!kept.empty()) {
            StartNotes::tell(
                formatString("%s is deleted, but not all of its files (%s).", name.c_str(), kept.c_str()));
        }
    }
    if (equalsNoCase(var("resumeGameChar"), name)) {
        setUserVar("resumeGameChar", "");
    }
}

} // namespace CharacterCommands
