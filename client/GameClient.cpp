/*
 * Owns the single game client, which the constructor fills from the "GameSystem" database entry
 * (interface sounds, theme music, precache list), from the game data's font names and from two
 * World level listeners. reset returns the per-world state (entity mirrors, covenants, rankings,
 * level sound banks) to its starting values; it runs at construction, at destruction and whenever
 * a game ends. registerCommands makes the instance, registers the "EntityClient" class record, the
 * command table and two user variables, in that order. verifyCharName checks the typed names and
 * records each refusal with the names it judged, so withdrawStaleRefusal can clear the refusal
 * once either name changes.
 */
#include "client/GameClient.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PathUtil.h"
#include "engine/object/ClassRecord.h"
#include "engine/object/ClassRegistry.h"
#include "engine/resources/ResourceSystem.h"
#include "game/definitions/GameData.h"
#include "game/world/World.h"

namespace {

// The sound keys of "GameSystem", in the order of the interface sounds.
constexpr const char* kSoundKeys[GameClient::kSoundCount] = {
    "SoundNameItemPickup",    "SoundNameQuestComplete", "SoundNameQuestFailed",       "SoundNameMessageAlert",
    "SoundNameInvalidAction", "SoundNameLostEffect",    "SoundNameBuyItem",           "SoundNameSellItem",
    "SoundNameUseSlot",       "SoundNameSkillIncrease", "SoundNameAttributeIncrease", "SoundNameWonGame",
    "SoundNameLostGame",
};

// The function-local static holds the instance registerCommands makes until destroy resets it;
// s_instance only points at it.
std::unique_ptr<GameClient>& ownedGameClient()
{
    static std::unique_ptr<GameClient> owned;
    return owned;
}

// Yields an empty string both when there is no variable system and when the variable does not
// exist.
std::string userVarText(const char* name)
{
    UserVarSystem* vars = UserVarSystem::instance();
    const UserVar* var = vars ? vars->findVar(name) : nullptr;
    return var ? var->getString() : std::string();
}

// The names the last refusal judged: it stands while both are as they were.
std::string& refusedNames()
{
    static std::string names;
    return names;
}

// The newline separator keeps pairs apart that would join alike, e.g. "ab" + "c" and "a" + "bc".
std::string typedNames()
{
    return userVarText("CovenantName") + '\n' + userVarText("PlayerName");
}

// Records the names before the key, so withdrawStaleRefusal compares later typing against exactly
// the names this refusal judged.
void setLastError(const char* key)
{
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        refusedNames() = typedNames();
        vars->getVar("LastError", "", UserVarSystem::kCreate).setString(key);
        // Shown at the same place: the refusal of an earlier start goes.
        vars->getVar("StartMessage", "", UserVarSystem::kCreate).setString("");
    }
}

} // namespace

GameClient::GameClient()
{
    // Set first, so instance() is already valid while the sounds load and the listeners are added.
    s_instance = this;
    m_influence.spare = true;
    m_autoSave.spare = true;
    loadGameSystem();
    // Level sound banks follow the levels the world builds and drops.
    if (World* world = World::instance()) {
        // The listener ids are kept so the destructor can remove both; they stay -1 when there is
        // no World.
        m_levelListeners[0] =
            world->addLevelListener(World::kFirstBuilt, [this](int level) { onLevelBuilt(level); });
        m_levelListeners[1] =
            world->addLevelListener(World::kFirstReleased, [this](int level) { onLevelRemoved(level); });
    }
    if (GameData* data = GameData::instance()) {
        // Fonts 0 to kFontCount - 1; empty names and handles that fail to load are not kept.
        for (int font = 0; font < kFontCount; ++font) {
            std::string name = data->getFontName(font);
            if (!name.empty()) {
                ResourceHandle handle = loadKnownType(name);
                if (handle.isValid()) {
                    m_precache.push_back(std::move(handle));
                }
            }
        }
    }
    m_weatherClient = std::make_unique<WeatherClient>();
    reset();
}

GameClient::~GameClient()
{
    reset();
    if (World* world = World::instance()) {
        for (int id : m_levelListeners) {
            world->removeLevelListener(id);
        }
    }
    m_weatherClient.reset();
    // Cleared only when it still points at this object, so a newer instance is not forgotten.
    if (s_instance == this) {
        s_instance = nullptr;
    }
    m_precache.clear();
    for (ResourceHandle& sound : m_sounds) {
        sound.release();
    }
}

ResourceHandle GameClient::loadKnownType(const std::string& name)
{
    ResourceSystem* resources = ResourceSystem::instance();
    // An empty name or a missing resource system gives a default, invalid handle, which callers
    // filter with isValid.
    return resources && !name.empty() ? resources->loadIfTyped(name) : ResourceHandle();
}

void GameClient::loadGameSystem()
{
    const Database* db = Database::instance();
    const DatabaseEntry* entry = db ? db->findEntry("GameSystem") : nullptr;
    // Without the entry, sounds, music name, fade time and precache keep whatever they held
    // before.
    if (!entry) {
        debugPrint(3, "GameSystem database entry not found!\n");
        return;
    }
    for (int i = 0; i < kSoundCount; ++i) {
        // Index i takes kSoundKeys[i], e.g. index 10 takes "SoundNameAttributeIncrease", which is
        // kAttributeIncreaseSound.
        m_sounds[static_cast<size_t>(i)] = loadKnownType(db->getString(entry, kSoundKeys[i]));
    }
    m_themeMusicName = db->getString(entry, "ThemeMusicName");
    m_musicFadeTime = db->getFloat(entry, "MusicFadeTime", 0.0f);
    // Handles are appended, never cleared here, so each loadSettings call adds the list again.
    for (const std::string& name : db->getStringList(entry, "precache")) {
        if (name.empty()) {
            continue;
        }
        ResourceHandle handle = loadKnownType(name);
        if (handle.isValid()) {
            m_precache.push_back(std::move(handle));
        }
    }
}

void GameClient::reset()
{
    m_loaded = false;
    m_quitRefused = false;
    m_gameEnded = false;
    m_alliedVictory = false;
    m_valueV4 = 12.0f;
    m_gameTime = GameTime();
    for (auto& entity : m_entities) {
        entity.reset();
    }
    // -1 means no covenant page is current.
    m_currentCovenant = -1;
    // The covenants are the next world's: a leader check before its first
    // state message would otherwise rank this world's.
    m_covenants.clear();
    m_covenantCount = 0;
    m_influenceRanking.clear();
    m_powerRanking.clear();
    m_influence.active = false;
    m_leadersStored = false;
    m_unknownModelIndices.clear();
    releaseLevelSoundBanks();
}

void GameClient::registerCommands()
{
    // A second call returns here, so commands and user variables are registered once only.
    if (GameClient::instance()) {
        return;
    }
    // The constructor runs here and reads "GameSystem", hence the database must already be loaded.
    ownedGameClient() = std::make_unique<GameClient>();
    GameClient& game = *ownedGameClient();
    // Mirrors take their class record from here, with the animation events
    // and their handlers.
    if (ClassRegistry* classes = ClassRegistry::instance(); classes && !classes->findClass("EntityClient")) {
        ClassRecord* record = classes->registerClass("EntityClient", "Listener", &EntityClient::declareEvents,
                                                     &EntityClient::bindHandlers);
        record->declareEvents();
        record->bindHandlers();
    }
    if (CommandSystem* commands = CommandSystem::instance()) {
        registerCommandTable(*commands);
    }
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        // kCreate makes the variable with the given default ("300.0" seconds, "1") when it does
        // not exist yet.
        game.m_autoSaveTime = vars->getVar("autoSaveTime", "300.0", UserVarSystem::kCreate);
        game.m_drawPlayerHelmet = vars->getVar("ui_drawPlayerHelmet", "1", UserVarSystem::kCreate);
    }
}

void GameClient::withdrawStaleRefusal()
{
    UserVarSystem* vars = UserVarSystem::instance();
    UserVar* refusal = vars ? vars->findVar("LastError") : nullptr;
    // Clears only a refusal that is shown and whose recorded names differ from the ones now typed.
    if (refusal && !refusal->getString().empty() && typedNames() != refusedNames()) {
        refusal->setValue("");
    }
}

void GameClient::destroy()
{
    ownedGameClient().reset();
}

bool GameClient::verifyCharName()
{
    std::string covenant = userVarText("CovenantName");
    std::string player = userVarText("PlayerName");
    // The order of checks decides which refusal shows: empty covenant, empty player, invalid
    // covenant, invalid player, then the file lookup.
    if (covenant.empty()) {
        setLastError("$$ErrorCovenantNameEmpty$$");
        return false;
    }
    if (player.empty()) {
        setLastError("$$ErrorCharacterNameEmpty$$");
        return false;
    }
    // Every later use takes the names as typed (file names, command lines,
    // text keys), so they must follow the user-name rule as they stand.
    if (!FileSystem::isValidUserName(covenant)) {
        setLastError("$$ErrorCovenantNameInvalid$$");
        return false;
    }
    if (!FileSystem::isValidUserName(player)) {
        setLastError("$$ErrorCharacterNameInvalid$$");
        return false;
    }
    FileSystem* files = FileSystem::instance();
    std::string unseen;
    // Without a file system the lookup counts as Missing, and the name is accepted.
    const auto there = files ? files->lookForUserFile(formatString("chars/%s.chr", player.c_str()), unseen)
                             : FileSystem::UserRead::Missing;
    if (there == FileSystem::UserRead::Read) {
        setLastError("$$ErrorCharacterNameUsed$$");
        return false;
    }
    if (there == FileSystem::UserRead::Failed) {
        // A character of that name may be saved there: a new one would be
        // saved over it, or beside it in a second folder.
        setLastError("");
        // setLastError("") runs first: it records the names, empties "LastError" and clears
        // "StartMessage", which this explanation then fills; swapping the two would erase it.
        setUserVar(
            "StartMessage",
            formatString("Cannot start %s: the game cannot tell whether a character of that name is "
                         "saved (%s).\nIt takes no name it cannot check: let the game read its folder, "
                         "then try again.",
                         player.c_str(), unseen.c_str()));
        return false;
    }
    return true;
}
