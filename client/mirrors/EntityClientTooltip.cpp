// The hover text of a mirror: its name line and, unless short, what it is and
// what a click does.
#include "client/mirrors/EntityClient.h"

#include "client/Client.h"
#include "client/GameClient.h"
#include "client/mirrors/CovenantClient.h"
#include "client/mirrors/MonsterTexts.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntryType.h"
#include "game/definitions/GameData.h"
#include "game/definitions/Money.h"
#include "game/world/World.h"

namespace {

// Hint lines are set off in the Highlight colour, which the Hints block opens before its first
// line.
constexpr int kHintColor = static_cast<int>(ColorType::Highlight);

// m_type and entryType() hold plain ints, so enum values are cast before they are compared.
constexpr int type(DatabaseEntryType t)
{
    return static_cast<int>(t);
}

std::string entryName(const DatabaseEntry* entry)
{
    const Database* db = Database::instance();
    // Returns empty when there is no database or no entry, so callers can append without checking.
    return db && entry ? db->getString(entry, "Name") : std::string();
}

std::string levelName(int level)
{
    const World* world = World::instance();
    // A negative level, or no world, gives an empty name.
    return world && level >= 0 ? world->getLevelName(level) : std::string();
}

// The player's own covenant is named from the player covenant client, any other from the game
// client's list; an index found in neither gives an empty string.
std::string covenantName(int index)
{
    Client* client = Client::instance();
    if (client && client->getPlayerCovenant() && index == client->getPlayerCovenantIndex()) {
        return client->getPlayerCovenant()->getDisplayName();
    }
    const GameClient* game = GameClient::instance();
    const CovenantClient* covenant = game && index >= 0 ? game->getCovenant(index) : nullptr;
    return covenant ? covenant->getDisplayName() : std::string();
}

bool samePlace(const ZonePosition& a, const ZonePosition& b)
{
    // Equal only when the zone and both coordinates match.
    return a.zone == b.zone && a.x == b.x && a.y == b.y;
}

// A block of hint lines between two colour codes.
struct Hints {
    // Refers to the caller's string, so a Hints must not outlive it.
    std::string& text;
    // When false, add does nothing and no colour code is written.
    bool shown;
    bool open = false;

    void add(const char* line)
    {
        if (!shown) {
            return;
        }
        // The colour is opened only for the first line, so a tooltip with no hints carries no
        // colour code for them.
        if (!open) {
            text += formatColorCode(kHintColor);
            open = true;
        }
        text += line;
    }
    // Runs on every return from getTooltipText, appending the pop after the last hint line.
    ~Hints()
    {
        if (open) {
            text += formatColorCode(kColorCodePop);
        }
    }
};

} // namespace

void EntityClient::getTooltipText(std::string& out, bool shortText, bool anyEntity, bool withName,
                                  bool clickHints) const
{
    // Cleared first, so every early return below leaves an empty tooltip.
    out.clear();
    // The local player's own mirror has no entry of its own: its name is
    // the player's (it is the target that selecting oneself gives).
    const bool own = isOwnCharacter();
    if (!m_entry && !own) {
        return;
    }
    // Without anyEntity, only monster types and the own character get a tooltip.
    if (!anyEntity && m_type != type(DatabaseEntryType::MonsterType) && !own) {
        return;
    }
    Client* client = Client::instance();
    const PlayerClient* player = client ? client->getLocalPlayer() : nullptr;
    // The dead's clicks do nothing in the world: no hint offers one.
    const bool tips = clickHints && !shortText && (!client || client->getUi().simpleTips()) &&
                      !(player && player->isDead());
    const Database* db = Database::instance();
    // Declared before the branches, so its destructor closes the hint colour after whichever
    // branch returns.
    Hints hints{out, tips};

    if (own) {
        // With anyEntity false and withName true, the text is only " (your character)".
        if (anyEntity && player) {
            out += player->getGeneratedName();
        }
        if (withName) {
            out += " (your character)";
        }
        return;
    }
    if (m_type == type(DatabaseEntryType::Item)) {
        const GameData* data = GameData::instance();
        // The quality is range-checked before it indexes the text table; an out-of-range quality
        // adds no prefix.
        if (data && m_quality >= 0 && m_quality < kItemRarityCount) {
            out += data->rules().itemQualityText[static_cast<size_t>(m_quality)];
        }
        // Qualities 5 and 6 show the base's name, 7 the base's base; a
        // missing base keeps the entry's own.
        const DatabaseEntry* named = m_entry;
        // Quality 7 on an entry whose base has no base of its own stops after one step and shows
        // the first base's name.
        int depth = m_quality == 7 ? 2 : (m_quality == 5 || m_quality == 6 ? 1 : 0);
        for (int i = 0; i < depth && named->getBase(); ++i) {
            named = named->getBase();
        }
        out += entryName(named);
        out += formatColorCode(kColorCodePop);
        hints.add("\nLeft click to pick up");
        hints.add("\nHold down Alt to see all items on ground");
        return;
    }
    if (m_type == type(DatabaseEntryType::Money)) {
        out += formatMoney(m_money);
        hints.add("\nLeft click to pick up");
        hints.add("\nHold down Alt to see all items on ground");
        return;
    }
    if (m_type == type(DatabaseEntryType::QuestItem)) {
        if (m_questTarget && m_questArchetype) {
            // The monster's name comes first only when the target is a monster type, giving
            // "<monster> <quest item name>".
            if (entryType(m_questTarget) == type(DatabaseEntryType::MonsterType)) {
                out += entryName(m_questTarget) + " ";
            }
            out += db ? db->getString(m_questArchetype, "QuestItemName") : std::string();
        } else {
            out += entryName(m_entry);
        }
        hints.add("\nLeft click to pick up");
        hints.add("\nHold down Alt to see all items on ground");
        if (isOwnDrop()) {
            hints.add("\nPickup to reduce experience penalty by half");
        }
        return;
    }
    if (m_type == type(DatabaseEntryType::Chest)) {
        std::string color = db ? db->getString(m_entry, "Color") : std::string();
        // A chest without a "Color" string keeps the current colour.
        if (!color.empty()) {
            out += formatColorCode(parseColorType(color));
        }
        out += entryName(m_entry);
        hints.add("\nLeft click to open");
        return;
    }
    if (m_gate) {
        const int zone = getPosition().zone;
        // Without a target, zone 0 gives "Town Gate" or "Covenant Gate"; any other zone gives
        // "<level name> Gate".
        if (!m_hasGateTarget || m_gateTarget.zone < 0) {
            if (zone == 0) {
                out += m_townGate ? "Town Gate" : "Covenant Gate";
            } else {
                out += formatString("%s Gate", levelName(zone).c_str());
            }
        } else if (m_gateTarget.zone == 0) {
            const GameClient* game = GameClient::instance();
            if (!player) {
                out += "Gate to home";
            } else if (samePlace(m_gateTarget, player->returnPosition)) {
                const CovenantBase* nearest = game ? game->findNearestCovenant(m_gateTarget) : nullptr;
                out += formatString("Gate to %s", nearest ? nearest->getDisplayName().c_str() : "");
            } else if (samePlace(m_gateTarget, player->secondPosition)) {
                out += formatString("Gate to %s", levelName(0).c_str());
            } else {
                out += "Gate to home";
            }
        } else {
            out += formatString("%s to %s", entryName(m_entry).c_str(), levelName(m_gateTarget.zone).c_str());
        }
        // "activate" is shown only for a targetless gate outside zone 0 whose level gate is not
        // active yet; with no player, the gate counts as inactive.
        bool toActivate = (!m_hasGateTarget || m_gateTarget.zone < 0) && zone != 0 &&
                          (!player || !player->isCurrentLevelGateActive());
        hints.add(toActivate ? "\nLeft click to activate" : "\nLeft click to use");
        return;
    }
    if (m_lifeStone) {
        out += entryName(m_entry);
        const int covenant = getCovenantIndex();
        if (!shortText && covenant >= 0) {
            out += "\n" + covenantName(covenant);
        }
        // Only the player's own covenant's stone offers use; a stone of another covenant, or of
        // none, is attacked.
        if (covenant >= 0 && client && covenant == client->getPlayerCovenantIndex()) {
            if (!shortText) {
                out += "\nSlowly heals characters when used";
            }
            hints.add("\nLeft click to use");
        } else {
            hints.add("\nLeft click to attack");
        }
        return;
    }
    if (m_toggleUsable) {
        out += entryName(m_entry);
        hints.add("\nLeft click to use");
        return;
    }

    if (m_npc) {
        std::string name;
        getDisplayName(name, true, true);
        out += name;
    } else {
        std::string name;
        getMonsterRankText(name, m_rank, m_level, entryName(m_entry), false, true, true);
        out += name;
        // Only ranked monsters get a pop after the name.
        if (m_rank != 0) {
            out += formatColorCode(kColorCodePop);
        }
    }
    // Short text stops after the name line: no description, covenant or hints.
    if (shortText) {
        return;
    }
    if (m_stash) {
        // The text key is appended straight after the name, with no newline before it.
        out += m_bookshelf     ? "$$BookshelfDesc$$"
               : m_playerStash ? "$$PlayerStashDesc$$"
                               : "$$SharedStashDesc$$";
    }
    const int covenant = getCovenantIndex();
    if (covenant >= 0) {
        out += "\n" + covenantName(covenant);
    }
    const int place = getPartyPlace();
    if (m_npc && place >= 0) {
        // Party place 0 gives F1 for food and F6 for a potion.
        out += formatString("\nDrop food (F%d) or healing potion (F%d)\non recruit to heal", place + 1,
                            place + 6);
    } else if (m_npc && covenant >= 0 && client && covenant == client->getPlayerCovenantIndex()) {
        out += "\nDrop food or healing potion\non recruit to heal";
    }
    if (!m_textFile.empty()) {
        hints.add("\nPress H for description");
    }
    // The left-click line names what a click in reach does: a renegade or a
    // hostile covenant's person is fought, not talked to; a pedestal and a
    // covenant's guard at peace open a house's window.
    const int onClick = getMouseAction(true, true);
    // The role flags are checked before onClick, so a gambler, vendor, NPC list or stash keeps its
    // own line even when a click would attack.
    if (m_gambler) {
        hints.add("\nLeft click to gamble");
    } else if (m_vendor) {
        hints.add("\nLeft click to buy and sell");
    } else if (m_npcList) {
        hints.add("\nLeft click to manage npcs");
    } else if (m_stash) {
        hints.add("\nLeft click to open");
    } else if (onClick == PlayerClient::kActionAttack) {
        hints.add("\nLeft click to attack");
    } else if (m_npc || !m_offeredQuests.empty()) {
        hints.add("\nLeft click to talk");
    } else if (onClick == PlayerClient::kActionOwnHouse) {
        hints.add("\nLeft click to manage guards");
    } else if (onClick == PlayerClient::kActionOtherHouse) {
        hints.add("\nLeft click to see their house");
    }
    // Added whenever hints are shown, as the last hint line before the destructor's pop.
    hints.add("\nRight click to select only");
}
