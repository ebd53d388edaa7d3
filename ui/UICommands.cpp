/*
 * Registers the interface's console commands and creates its user variables at their defaults, and
 * holds the handlers those commands call. Each handler captures this and calls back into this
 * UISystem. The commands cover menu showing and the menu stack, commands sent on to widgets and
 * menus, widget placement and user variables driven by level, and opening a story. Level comes
 * from levelForMethods, which reads the live player's Level stat or, with no player, the
 * ParsedCharacterLevel user variable. showHistory tries its sources in a fixed order and opens the
 * first one naming a file that exists.
 */
#include "client/mirrors/EntityClient.h"
#include "game/definitions/GameEnums.h"
#include "ui/UISystem.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIUseSlot.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/files/FileSystem.h"
#include "game/definitions/GameEnums.h"
#include "ui/ClientView.h"
#include "ui/UIValueTables.h"
#include "ui/menus/UIMenu.h"

#include <cmath>
#include <cstdlib>

namespace {

// Name and default value text of one user variable that registerCommands creates.
struct VariableRow {
    const char* name;
    const char* value;
};

// In the order the interface keeps their handles.
const VariableRow kVariables[UISystem::kVariableCount] = {
    {"ui_inGameHealthBars", "1"},         {"ui_playerHealthBar", "0"},
    {"ui_hardwareCursor", "1"},           {"drawUI", "1"},
    {"ui_showSimpleTips", "1"},           {"ui_constrainMouse", "0"},
    {"ui_showDamageNumbers", "1"},        {"ui_showXpNumbers", "1"},
    {"ui_hideNumbersDuringRaids", "0"},   {"ui_showUseHints", "1"},
    {"ui_maxTextEventsShown", "10"},      {"ui_autoAttack", "1"},
    {"ui_disablePartyMemberDialog", "0"},
};

// Joins the arguments from index from onward with single spaces; the result is empty when from is
// past the end. ("w", "cmd", "a", "b") from 1 gives "cmd a b".
std::string joinArguments(const CommandArgs& args, size_t from)
{
    std::string line;
    for (size_t i = from; i < args.size(); ++i) {
        if (!line.empty()) {
            line += ' ';
        }
        line += args[i];
    }
    return line;
}

} // namespace

int UISystem::levelForMethods() const
{
    if (m_view && m_view->hasLocalPlayer()) {
        return m_view->getPlayerStat(static_cast<int>(CharacterStat::Level));
    }
    return getUserVarInt("ParsedCharacterLevel");
}

// A name that fails isValidUserName leaves CovenantDir unchanged and prints at debug level 2; a
// valid name sets it to "chars/" followed by the name.
void UISystem::setCovenantDir()
{
    std::string name = getUserVarString("CovenantName");
    if (!FileSystem::isValidUserName(name)) {
        debugPrint(2, "setCovenantDir: \"%s\" is no covenant name\n", name.c_str());
        return;
    }
    setUserVar("CovenantDir", "chars/" + name);
}

// Sets Y on the straight line from start to end at level/100; X stays as it was. Start 100, end
// 300 and level 25 give 150. A level above 100 goes past end. Any method name other than
// ParsedCharacterLevel keeps t at 0, so the widget lands on start.
void UISystem::moveWidgetY(const CommandArgs& args)
{
    UIWidget* widget = findWidget(args[0]);
    if (!widget) {
        return;
    }
    int start = std::atoi(args[1].c_str());
    int end = std::atoi(args[2].c_str());
    float t = 0.0f;
    if (equalsNoCase(args[3], "ParsedCharacterLevel")) {
        t = static_cast<float>(levelForMethods()) / 100.0f;
    }
    Vec2 at = widget->getPosition();
    at.y = static_cast<float>(start) + static_cast<float>(end - start) * t;
    widget->setPosition(at);
}

// Method names other than the two level forms change nothing. The variable is created when
// missing. The NewMin form only ever raises the value and leaves it alone when it already holds
// the rounded level or more.
void UISystem::calculateUserVar(const CommandArgs& args)
{
    bool plain = equalsNoCase(args[1], "ParsedCharacterLevel");
    bool newMin = equalsNoCase(args[1], "ParsedCharacterLevelNewMin");
    if (!plain && !newMin) {
        return;
    }
    int level = levelForMethods();
    // Rounds to the nearest multiple of 5, halves upward: 12 gives floor(2.4 + 0.5) * 5 = 10, and
    // 13 gives floor(2.6 + 0.5) * 5 = 15.
    int rounded = static_cast<int>(std::floor(static_cast<double>(level) / 5.0 + 0.5)) * 5;
    UserVarSystem* vars = UserVarSystem::instance();
    if (!vars) {
        return;
    }
    UserVarRef var = vars->getVar(args[0], "", UserVarSystem::kCreate);
    if (newMin && var.getInt() >= rounded) {
        return;
    }
    var.setString(formatString("%d", rounded));
}

void UISystem::showHistory()
{
    std::string text;
    UIWidget* widget = getWidgetAtMouse(false);
    if (widget) {
        widget->getText(text);
    }
    // A vendor's goods have no history for the player.
    const EntityClient* selected = m_view ? m_view->getTargetEntity(false) : nullptr;
    auto* slot = dynamic_cast<UIItemSlot*>(widget);
    if (slot && slot->getGroup() == toIndex(InventoryGroupIndex::Loot) && selected && selected->isVendor()) {
        return;
    }
    // Only a file the game can read is a story: another text (an area's
    // name, a file that is missing) opens nothing.
    auto isStory = [](const std::string& name) {
        FileSystem* files = FileSystem::instance();
        return !name.empty() && files && files->fileExists(name);
    };
    // Over the world, the one whose hover text offers the key ("Press H for
    // description") before the one selected: the key answers what the
    // pointer names, not a selection made elsewhere.
    if (!isStory(text) && m_view && !getWidgetAtMouse(true)) {
        if (const EntityClient* hovered = m_view->getEntityUnderMouse()) {
            text = hovered->getTextFile();
        }
    }
    // The selection's story is tried whether the pointer is over a window or not.
    if (!isStory(text)) {
        text = m_view ? m_view->getSelectedStoryFile() : std::string();
    }
    // With neither, and the pointer over the world rather than a window,
    // the story of the area the player stands in.
    if (!isStory(text) && !getWidgetAtMouse(true)) {
        text = m_view ? m_view->getLevelStoryFile(m_view->getCurrentLevel()) : std::string();
    }
    if (isStory(text)) {
        openStory(text);
    }
}

// The file is stored before the Story menu is pushed. The pointer's position is then recorded and
// the held-tooltip flag set.
void UISystem::openStory(const std::string& file)
{
    m_storyFile = file;
    runCommand("pushMenu Story");
    pointerPosition(m_tooltipHeldX, m_tooltipHeldY);
    m_tooltipHeld = true;
}

// With no CommandSystem this returns at once, so neither the commands nor the user variables below
// are created.
void UISystem::registerCommands()
{
    CommandSystem* commands = CommandSystem::instance();
    if (!commands) {
        return;
    }
    // Puts the arguments in registerCommand's order and passes 0 as its last argument.
    auto add = [commands](const char* name, const char* types, const char* argNames, const char* help,
                          bool internalOnly, CommandHandler handler) {
        commands->registerCommand(std::move(handler), name, help, argNames, types, internalOnly, 0);
    };
    add("showMenu", "s", "menuName", "Shows a menu", true, [this](const CommandArgs& a) { showMenu(a[0]); });
    add("hideMenu", "s", "menuName", "Hides a menu", true, [this](const CommandArgs& a) { hideMenu(a[0]); });
    add("pushMenu", "s", "menuName", "Pushes the menu on to the menu stack", true,
        [this](const CommandArgs& a) { pushMenuByName(a[0]); });
    // With no name, the top menu is popped; with one, that menu is taken from the stack wherever
    // it stands.
    add("popMenu", "S", "menuName", "Pops off the top menu on to the menu stack", true,
        [this](const CommandArgs& a) {
            if (a.empty()) {
                popMenu();
            } else {
                removeFromMenuStack(findMenu(a[0]));
            }
        });
    add("toggleMenu", "s", "menuName", "toggles a menus visibility", true,
        [this](const CommandArgs& a) { toggleMenu(findMenu(a[0])); });
    add("pushPopMenu", "s", "menuName", "toggles a menus visibility using push/pop", true,
        [this](const CommandArgs& a) { pushPopMenu(findMenu(a[0])); });
    add("refreshWidget", "s", "widgetName", "Refreshes a widget", true, [this](const CommandArgs& a) {
        if (UIWidget* widget = findWidget(a[0])) {
            widget->refresh();
        }
    });
    add("setCovenantDir", "", "", "Sets up the covenant directory", true,
        [this](const CommandArgs&) { setCovenantDir(); });
    // The widget gets "widgetCommand" followed by every argument after the widget name, the
    // command word included.
    add("widgetCommand", "ssSSSSSS", "widgetName widgetCommand parm1 parm2 parm3 parm4 parm5 parm6",
        "Sends a command to a widget", true, [this](const CommandArgs& a) {
            if (UIWidget* widget = findWidget(a[0])) {
                widget->executeCommand("widgetCommand " + joinArguments(a, 1));
            }
        });
    // Nothing is sent when only the menu name was given.
    add("sendCommandToMenu", "sSSSSSS", "menuName command parm1 parm2 parm3 parm4 parm5 parm6",
        "Sends a command to a menu", true, [this](const CommandArgs& a) {
            UIMenu* menu = findMenu(a[0]);
            if (menu && a.size() > 1) {
                menu->handleCommand(joinArguments(a, 1));
            }
        });
    // The only command here registered with internalOnly false.
    add("reloadMenus", "", "", "Reloads all of the menus", false,
        [this](const CommandArgs&) { requestReload(); });
    add("setUIMode", "s", "modeName", "Sets the UI mode", true,
        [this](const CommandArgs& a) { m_mode = lookupUIMode(a[0]); });
    add("showHistory", "", "", "Shows the history of the highlighted item", true,
        [this](const CommandArgs&) { showHistory(); });
    // buy is called only when kept reports that the slot still exists after sell.
    add("sellHighlightedItem", "", "", "Sells the highlighted item", true, [this](const CommandArgs&) {
        if (auto* slot = dynamic_cast<UIItemSlot*>(getWidgetAtMouse(false))) {
            SafePtr<UIWidget> kept(slot);
            slot->sell();
            if (kept) {
                slot->buy();
            }
        }
    });
    // The use-slot sound plays after the slot is cleared, and only when a client view is attached.
    add("clearUseSlot", "", "", "Clears the highlighted use slot", true, [this](const CommandArgs&) {
        if (auto* place = dynamic_cast<UIUseSlot*>(getWidgetAtMouse(false))) {
            place->clear();
            if (m_view) {
                m_view->playInterfaceSound(m_view->getGameSound("SoundNameUseSlot"));
            }
        }
    });
    add("setFocus", "s", "widgetName", "Sets the focus to the specified widget", true,
        [this](const CommandArgs& a) {
            if (UIWidget* widget = findWidget(a[0])) {
                m_focus = widget;
            }
        });
    // The two numbers become the start and end Y values in moveWidgetY.
    add("moveWidgetY", "sdds", "widgetName startX endX MethodName",
        "Moves the widget to a different position based on the parameters", true,
        [this](const CommandArgs& a) { moveWidgetY(a); });
    add("calculateUserVar", "ss", "userVarName MethodName", "Sets the user var based on the method", true,
        [this](const CommandArgs& a) { calculateUserVar(a); });
    registerHelpTopicCommands();

    // Each handle goes to m_variables at its index in kVariables, and a variable not yet present
    // is created with that row's default.
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        for (int i = 0; i < kVariableCount; ++i) {
            m_variables[i] = vars->getVar(kVariables[i].name, kVariables[i].value, UserVarSystem::kCreate);
        }
    }
}
