/*
 * The heart of the menu manager: setup and teardown, menu lookup, showing and hiding menus, widget
 * helpers, the held-button widget and the guard that delays reloads. A menu stands either by
 * itself, marked by its visible flag, or through the stack, marked by its on-stack flag. hideMenu,
 * hideAllMenus and removeFromMenuStack each put it away in the matching way. Calls that may run
 * menu commands or show or hide menus hold a CallGuard, so a reload asked meanwhile runs only when
 * the outermost guard ends. m_menus owns the menus, while stack entries and widget pointers are
 * SafePtr and read null once their target is gone.
 */
#include "ui/UISystem.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/TextReader.h"
#include "engine/input/Input.h"
#include "engine/resources/ResourceSystem.h"
#include "game/definitions/GameData.h"
#include "ui/ClientView.h"
#include "ui/UICursors.h"
#include "ui/UIDrawing.h"
#include "ui/UIValueTables.h"
#include "ui/menus/UIMenu.h"

#include <algorithm>
#include <cmath>

UISystem::UISystem() : m_cursors(std::make_unique<UICursors>())
{
    // The value tables are filled before any menu is loaded, and the destructor clears them last
    // of all.
    fillUIValueTables();
}

UISystem::~UISystem()
{
    // The stack and side stack are emptied first, then the owned menus destroyed, then the cursors
    // and tables.
    m_menuStack.clear();
    m_sideStack.clear();
    m_menus.clear();
    m_cursors.reset();
    clearUIValueTables();
}

void UISystem::setDrawing(UIDrawing* drawing)
{
    m_drawing = drawing;
    // The old font is released even when the new drawing is null, so no font of a former drawing
    // lingers.
    m_defaultFont.release();
    const GameData* data = GameData::instance();
    if (drawing && data) {
        // Font 0 of the game data is the default. An empty name leaves the interface with no
        // default font.
        std::string name = data->getFontName(0);
        if (!name.empty()) {
            m_defaultFont = drawing->loadFont(name);
        }
    }
}

void UISystem::init()
{
    // A reload asked while menus load or while Main's show commands run waits until init returns.
    CallGuard guard(*this);
    loadSettings();
    loadCursors();
    loadMenus(false);
    if (UIMenu* main = findMenu("Main"); main && !main->isVisible()) {
        main->show();
        main->setVisibleFlag(true);
    }
    registerCommands();
    // Sounds are known only where the sound system runs.
    if (ResourceSystem* resources = ResourceSystem::instance()) {
        m_newTopicSound = resources->loadIfTyped("Sounds/newHelpTopic.ogg");
    }
}

// ---- Lookups ------------------------------------------------------------------

UIMenu* UISystem::findMenu(std::string_view name) const
{
    // A linear search where the first menu of a name wins, so a later menu with the same name
    // cannot be found by name.
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        if (menu->getName() == name) {
            return menu.get();
        }
    }
    return nullptr;
}

UIWidget* UISystem::findWidget(std::string_view fullName, const TextReader* where) const
{
    // When a reader is given, its location followed by ": " prefixes each message, pointing at the
    // menu file line that named the widget.
    std::string at = where ? where->location() + ": " : std::string();
    // "Game::Close" splits into menu "Game" and widget "Close". A name without "::" is taken whole
    // as the menu name, with an empty widget name.
    size_t split = fullName.find("::");
    std::string_view menuName = fullName.substr(0, split);
    std::string_view widgetName =
        split == std::string_view::npos ? std::string_view() : fullName.substr(split + 2);
    UIMenu* menu = findMenu(menuName);
    if (!menu) {
        // %.*s with the size is used because a string_view need not end in a null character.
        debugPrint(3, "%sCould not find menu %.*s\n", at.c_str(), static_cast<int>(menuName.size()),
                   menuName.data());
        return nullptr;
    }
    UIWidget* widget = menu->findWidget(widgetName);
    if (!widget) {
        debugPrint(3, "%sCould not find widget %.*s\n", at.c_str(), static_cast<int>(widgetName.size()),
                   widgetName.data());
    }
    return widget;
}

UIMenu* UISystem::addMenu(std::unique_ptr<UIMenu> menu)
{
    // A null menu is not stored and yields null.
    if (!menu) {
        return nullptr;
    }
    // m_menus takes ownership. The returned pointer stays valid while the menu remains there.
    m_menus.push_back(std::move(menu));
    return m_menus.back().get();
}

// ---- Menu visibility -------------------------------------------------------------

void UISystem::showMenu(UIMenu* menu)
{
    // The guard is taken only when a hidden menu is actually shown.
    if (menu && !menu->isVisible()) {
        CallGuard guard(*this);
        menu->show();
        menu->setVisibleFlag(true);
    }
}

void UISystem::hideMenu(UIMenu* menu)
{
    if (!menu) {
        return;
    }
    CallGuard guard(*this);
    // A stacked menu leaves through the stack, which clears its on-stack flag. Otherwise only a
    // menu shown by itself is hidden.
    if (isOnMenuStack(menu)) {
        removeFromMenuStack(menu);
    } else if (menu->isVisible()) {
        menu->hide();
        menu->setVisibleFlag(false);
    }
}

void UISystem::toggleMenu(UIMenu* menu)
{
    if (!menu) {
        return;
    }
    CallGuard guard(*this);
    // An active menu that is only on the stack is not visible, so the toggle leaves it as it
    // stands.
    if (menu->isActive()) {
        if (menu->isVisible()) {
            menu->hide();
            menu->setVisibleFlag(false);
        }
    } else if (!menu->isVisible()) {
        menu->show();
        menu->setVisibleFlag(true);
    }
}

void UISystem::pushPopMenu(UIMenu* menu)
{
    if (!menu) {
        return;
    }
    // For an active menu that is not stacked, removeFromMenuStack finds no entry and nothing
    // changes.
    if (menu->isActive()) {
        removeFromMenuStack(menu);
    } else {
        pushMenu(menu);
    }
}

void UISystem::pushMenu(UIMenu* menu)
{
    if (!menu) {
        return;
    }
    CallGuard guard(*this);
    // A window stands on the stack once: opened again (its opener stays
    // pressable while it shows) it comes to the top. Standing there twice it
    // was drawn twice a frame, which read as newly shown in every frame, and
    // each press on it went as made before it showed.
    const auto stacked = std::find_if(m_menuStack.begin(), m_menuStack.end(),
                                      [menu](const SafePtr<UIMenu>& entry) { return entry.get() == menu; });
    // Erasing, then appending, moves a stacked menu to the top: pushing A onto A, B, C gives B, C,
    // A.
    if (stacked != m_menuStack.end()) {
        m_menuStack.erase(stacked);
    }
    m_menuStack.emplace_back(menu);
    // A menu already shown by the stack is not shown again, so its show runs only when it first
    // enters.
    if (!menu->isOnStack()) {
        // Shown through the stack only: the visible flag stays as it was,
        // so taking the menu off the stack puts it away again.
        bool wasVisible = menu->isVisible();
        menu->show();
        menu->setVisibleFlag(wasVisible);
        menu->setOnStack(true);
    }
}

void UISystem::popMenu()
{
    if (m_menuStack.empty()) {
        return;
    }
    CallGuard guard(*this);
    // The entry of a deleted menu reads null and is popped all the same.
    UIMenu* menu = m_menuStack.back().get();
    m_menuStack.pop_back();
    // Only a menu the stack showed is hidden here.
    if (menu && menu->isOnStack()) {
        menu->hide();
        menu->setOnStack(false);
    }
}

void UISystem::removeFromMenuStack(UIMenu* menu)
{
    if (!menu) {
        return;
    }
    // Searches from the top, and takes the guard only once an entry is found.
    for (size_t i = m_menuStack.size(); i-- > 0;) {
        if (m_menuStack[i].get() == menu) {
            CallGuard guard(*this);
            m_menuStack.erase(m_menuStack.begin() + static_cast<std::ptrdiff_t>(i));
            if (menu->isOnStack()) {
                menu->hide();
                menu->setOnStack(false);
            }
            return;
        }
    }
}

void UISystem::hideAllMenus()
{
    CallGuard guard(*this);
    // Called as a game ends or starts: an item held on the pointer goes back
    // to its place (a drag moves nothing until it lands), rather than riding
    // into the main menu and the next game to be dropped there.
    setDragWidget(nullptr);
    // An index loop over m_menus; the guard keeps any reload from replacing the vector before the
    // loop ends.
    for (size_t i = 0; i < m_menus.size(); ++i) {
        UIMenu* menu = m_menus[i].get();
        // Submenus are skipped and left as they stand.
        if (menu->isSubMenu()) {
            continue;
        }
        if (isOnMenuStack(menu)) {
            removeFromMenuStack(menu);
        } else if (menu->isVisible()) {
            menu->hide();
            menu->setVisibleFlag(false);
        }
    }
    // The world map is a window of play too: the lost game's window, and the
    // next world, do not open over it.
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        if (UserVar* map = vars->findVar("drawWorldMap"); map && map->getInt() != 0) {
            map->setValue("0");
        }
    }
}

bool UISystem::isOnMenuStack(const UIMenu* menu) const
{
    for (const SafePtr<UIMenu>& entry : m_menuStack) {
        if (entry.get() == menu) {
            return true;
        }
    }
    return false;
}

std::vector<UIMenu*> UISystem::getMenuStack() const
{
    std::vector<UIMenu*> out;
    // Deleted menus go in as null, so each position matches its stack entry.
    for (const SafePtr<UIMenu>& entry : m_menuStack) {
        out.push_back(entry.get());
    }
    return out;
}

// ---- Helpers ------------------------------------------------------------------------

void UISystem::runCommand(const std::string& line)
{
    CallGuard guard(*this);
    executeCommandLine(line);
}

void UISystem::runCommandList(const std::vector<std::string>& lines)
{
    CallGuard guard(*this);
    // Iterating a copy keeps the loop sound if a command changes the caller's list.
    std::vector<std::string> copy = lines;
    for (const std::string& line : copy) {
        executeCommandLine(line);
    }
}

GameTime UISystem::getTime() const
{
    const Clock* clock = Clock::instance();
    return clock ? clock->getGameTime() : GameTime();
}

bool UISystem::isDoubleClick(const GameTime& now, const GameTime& previous) const
{
    GameTime difference = now - previous;
    // Strictly less: a second press exactly one interval later (0.5 s by default) is not a double
    // click.
    return difference < m_doubleClickInterval;
}

bool UISystem::isBlinkOn(float period) const
{
    if (period <= 0.0f) {
        return false;
    }
    double t = getTimeSeconds();
    // With period 0.5, times in [0, 0.5) give on and [0.5, 1) give off, repeating each second.
    return static_cast<long long>(std::floor(t / period)) % 2 == 0;
}

bool UISystem::showDamageNumbers() const
{
    // While variable 8 is set and the player's covenant raids or is raided, the numbers are off
    // whatever variable 6 says. An invalid reference counts as off.
    if (m_variables[8].isValid() && m_variables[8].getBool() && m_view &&
        (m_view->isPlayerCovenantBeingRaided() || m_view->isPlayerCovenantRaiding())) {
        return false;
    }
    return m_variables[6].isValid() && m_variables[6].getBool();
}

bool UISystem::showXpNumbers() const
{
    if (m_variables[8].isValid() && m_variables[8].getBool() && m_view &&
        (m_view->isPlayerCovenantBeingRaided() || m_view->isPlayerCovenantRaiding())) {
        return false;
    }
    return m_variables[7].isValid() && m_variables[7].getBool();
}

bool UISystem::showSimpleTips() const
{
    return m_variables[4].isValid() && m_variables[4].getBool();
}

UserVarRef UISystem::getVariable(int index) const
{
    // An index outside 0 to 12, such as -1 or 13, gives an empty reference.
    return index >= 0 && index < kVariableCount ? m_variables[index] : UserVarRef();
}

// ---- Held button -----------------------------------------------------------------

void UISystem::setRepeatWidget(UIWidget* widget, int button)
{
    // Setting the same widget again keeps its held time and repeat count, so a running repeat is
    // not restarted.
    if (m_held.get() == widget && widget) {
        return;
    }
    // One widget holds the button at a time.
    if (UIWidget* old = m_held.get()) {
        // The former holder releases before the pointer moves, so passing null releases and clears
        // the hold.
        old->releaseButton();
    }
    m_held = widget;
    m_heldButton = button;
    m_heldTime = 0.0f;
    m_repeatCount = 0;
}

void UISystem::clearHeldWidget(const UIWidget* widget)
{
    // A null or different widget leaves the hold untouched. No release is sent, and m_heldButton
    // is kept.
    if (widget && m_held.get() == widget) {
        m_held = nullptr;
        m_heldTime = 0.0f;
        m_repeatCount = 0;
    }
}

bool UISystem::sendToHeldWidget(int button, bool down)
{
    UIWidget* held = m_held.get();
    if (!held) {
        return false;
    }
    // The held widget's handling may run commands, so a reload they ask for waits.
    CallGuard guard(*this);
    held->onMouseHeld(button, down);
    return true;
}

// ---- Nested calls -----------------------------------------------------------------

UISystem::CallGuard::CallGuard(UISystem& ui) : m_ui(ui)
{
    ++m_ui.m_callDepth;
}

UISystem::CallGuard::~CallGuard()
{
    // The flag is cleared before loading, so one request yields one reload. The reload runs at
    // depth zero.
    if (--m_ui.m_callDepth == 0 && m_ui.m_reloadPending) {
        m_ui.m_reloadPending = false;
        m_ui.loadMenus(true);
    }
}

void UISystem::requestReload()
{
    // Inside any guard the request is only marked, so several requests collapse into one reload.
    if (m_callDepth > 0) {
        m_reloadPending = true;
        return;
    }
    loadMenus(true);
}

void UISystem::addReloadListener(std::function<void()> listener)
{
    m_reloadListeners.push_back(std::move(listener));
}
