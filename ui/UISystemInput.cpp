#include "ui/UISystem.h"

#include "engine/input/Input.h"
#include "ui/UIValueTables.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/UIUseSlot.h"
#include "ui/widgets/UIWidget.h"

#include <algorithm>
#include <cstdlib>

void UISystem::updateActiveMenus(bool includeInputOnly)
{
    m_active.clear();
    auto listed = [&](UIMenu* menu) {
        return (menu->isEligible() && menu->isVisible()) || (includeInputOnly && menu->alwaysHandlesInput());
    };
    // The game menu (it pauses the game), a full-screen menu that is not the
    // game's own (Options, the editors) and all pushed over them stand over
    // the always-on-top menus too: the death window stays over the windows
    // opened after the death, not over the way out of the game. The covenant
    // screen keeps the trade's choosers over it. The walk down the stack
    // ends at its first blocker.
    size_t over = m_menuStack.size();
    for (size_t i = m_menuStack.size(); i-- > 0;) {
        const UIMenu* menu = m_menuStack[i].get();
        if (!menu) {
            continue;
        }
        if (menu->pausesGame() || (menu->blocks() && !menu->isInGameOnly())) {
            over = i;
        }
        if (menu->blocks()) {
            break;
        }
    }
    // Stack entries [to, from), top first; true when one blocks.
    auto stacked = [&](size_t from, size_t to) {
        for (size_t i = from; i-- > to;) {
            UIMenu* menu = m_menuStack[i].get();
            if (!menu) {
                continue;
            }
            m_active.push_back(menu);
            if (menu->blocks()) {
                return true;
            }
        }
        return false;
    };
    if (stacked(m_menuStack.size(), over)) {
        return;
    }
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        if (menu->isAlwaysOnTop() && !menu->isSubMenu() && !menu->isOnStack() && listed(menu.get())) {
            m_active.push_back(menu.get());
        }
    }
    if (stacked(over, 0)) {
        return;
    }
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        if (!menu->isAlwaysOnTop() && !menu->isSubMenu() && !menu->isOnStack() && listed(menu.get())) {
            m_active.push_back(menu.get());
            if (menu->blocks()) {
                return;
            }
        }
    }
}

void UISystem::collectOpenLists()
{
    m_openLists.clear();
    for (const UIMenu* menu : m_active) {
        menu->collectOpenLists(m_openLists);
    }
}

void UISystem::closeOpenLists(const UIWidget* keep)
{
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        for (const std::unique_ptr<UIWidget>& widget : menu->getWidgets()) {
            if (widget.get() != keep && widget->drawsOnTop()) {
                widget->closeList();
            }
        }
    }
}

UIWidget* UISystem::getWidgetAtMouse(bool onlyFlagged)
{
    updateActiveMenus(true);
    int x, y;
    UISystem::pointerPosition(x, y);
    // An open list lies over every menu.
    collectOpenLists();
    for (UIWidget* widget : m_openLists) {
        if (widget->containsPoint(static_cast<float>(x), static_cast<float>(y)) &&
            (!onlyFlagged || widget->isHitTestable())) {
            return widget;
        }
    }
    for (UIMenu* menu : m_active) {
        if (UIWidget* widget = menu->findWidgetAt(x, y, onlyFlagged)) {
            return widget;
        }
    }
    return nullptr;
}

bool UISystem::isFullScreenMenuShown() const
{
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        if (menu->blocks()) {
            return true;
        }
    }
    return false;
}

bool UISystem::isGameMenuShown() const
{
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        if (menu->pausesGame() && menu->isActive()) {
            return true;
        }
    }
    return false;
}

bool UISystem::isMouseOverMenu()
{
    updateActiveMenus(false);
    for (UIMenu* menu : m_active) {
        if (menu->blocks()) {
            return true;
        }
    }
    return false;
}

bool UISystem::handleKey(int key, bool down, bool repeat)
{
    CallGuard guard(*this);
    // A window a key closes went by the player's hand, not by itself.
    if (down && !repeat) {
        noteHandFrame();
    }
    updateActiveMenus(true);
    // A menu's key may show, hide or stack menus: walk a copy.
    std::vector<UIMenu*> active = m_active;
    std::vector<SafePtr<UIMenu>> safe(active.begin(), active.end());
    for (const SafePtr<UIMenu>& menu : safe) {
        if (menu && menu->handleKey(key, down, repeat)) {
            return true;
        }
    }
    return false;
}

bool UISystem::onMouseButton(int button, bool down, int x, int y)
{
    CallGuard guard(*this);
    bool modePress = down && m_mode != UIMode::Normal;
    // The help box's labels take clicks while Alt or Ctrl is held, though
    // its menu is shown only while it draws.
    UIWidget* help = m_helpWidget.get();
    bool taken =
        (help && help->handleMouseButton(button, down, x, y)) || handleMouseButton(button, down, x, y);
    if (modePress) {
        m_mode = UIMode::Normal;
    }
    return taken;
}

bool UISystem::handleMouseButton(int button, bool down, int x, int y)
{
    const bool taken = offerMouseButton(button, down, x, y);
    if (!down) {
        return taken;
    }
    const double now = getTimeSeconds();
    if (taken) {
        m_lastTakenPress = {button, x, y, now, true};
        return true;
    }
    if (pressFollowsAWindow(button, x, y, now)) {
        return true;
    }
    // The press goes on to the game: the windows it closes (those of the
    // one the player walks away from) went by the player's hand, and their
    // places are the ground's again at once.
    noteHandFrame();
    return false;
}

void UISystem::noteHandFrame()
{
    if (const Input* input = Input::instance()) {
        m_handFrame = static_cast<int64_t>(input->getPollCount());
    }
}

bool UISystem::pressFollowsAWindow(int button, int x, int y, double now)
{
    // The world map and the editors take what their menus leave.
    if (!panelsTakePresses()) {
        return false;
    }
    // The second press of a double click whose first a window took: on a
    // Close it would walk to the ground the window has just left.
    const TakenPress& last = m_lastTakenPress;
    if (last.valid && last.button == button && now - last.at < m_doubleClickInterval.toSeconds() &&
        std::abs(x - last.x) <= kDoubleClickReach && std::abs(y - last.y) <= kDoubleClickReach) {
        return true;
    }
    // A press on the place of a window gone a moment before was aimed at
    // the window (its Close, after Accept took it away).
    for (const GoneWindow& gone : m_goneWindows) {
        const UIMenu* menu = gone.menu.get();
        if (menu && !menu->isActive() && now - gone.at < kGoneWindowSeconds && menu->coversPoint(x, y)) {
            return true;
        }
    }
    // The help row's places, a read topic's empty one too.
    return helpRowUnder(x, y);
}

bool UISystem::offerMouseButton(int button, bool down, int x, int y)
{
    updateActiveMenus(true);
    std::vector<SafePtr<UIMenu>> active(m_active.begin(), m_active.end());
    // An open list hears the mouse before every menu; a press anywhere else
    // only closes it.
    collectOpenLists();
    if (!m_openLists.empty()) {
        std::vector<SafePtr<UIWidget>> lists(m_openLists.begin(), m_openLists.end());
        for (const SafePtr<UIWidget>& list : lists) {
            if (list && list->handleMouseButton(button, down, x, y)) {
                return true;
            }
        }
        if (down) {
            closeOpenLists();
            return true;
        }
    }
    // Besides the two clicks that pick up and lay down, a press carried
    // onto a hot-bar place and let go there lays what it carries.
    if (m_drag && !down && button == 0) {
        auto* place = dynamic_cast<UIUseSlot*>(getWidgetAtMouse(false));
        if (place && place != m_drag.get() && place->placeDragged(m_drag.get())) {
            return true;
        }
    }
    if (m_drag && down) {
        UIWidget* target = getWidgetAtMouse(false);
        if (m_drag && m_drag->acceptsDrop(target)) {
            return true;
        }
    }
    if (down && pressAimedBefore(x, y)) {
        return true;
    }
    bool blocked = false;
    for (const SafePtr<UIMenu>& menu : active) {
        if (!menu) {
            continue;
        }
        blocked = blocked || menu->blocks();
        if (menu->handleMouseButton(button, down, x, y)) {
            return true;
        }
    }
    if (!blocked && m_drag && down) {
        m_drag->endDrag();
        return true;
    }
    return false;
}

bool UISystem::pressAimedBefore(int x, int y)
{
    // A window that comes or goes under the pointer takes no press made
    // before the player could see the change: the press was aimed at what
    // lay there before, and is nobody's (it would otherwise click the new
    // window's button, or reach the ground a window has just left). Presses
    // the program makes itself carry no frame and follow everything shown.
    const Input* input = Input::instance();
    const int64_t seen = input ? input->getDispatchedSeenFrame() : -1;
    if (seen < 0 || m_lastDrawFrame < 0) {
        return false;
    }
    for (const std::unique_ptr<UIMenu>& menu : m_menus) {
        if (menu->isSubMenu() || menu->getLastDrawn() < 0) {
            continue;
        }
        const bool active = std::find(m_active.begin(), m_active.end(), menu.get()) != m_active.end();
        // Shown: drawn in the last draw, and since a frame the press followed.
        // Gone: drawn in a frame the press may not have followed.
        const bool shownUnseen =
            active && (menu->getLastDrawn() != m_lastDrawFrame || menu->getFirstDrawn() > seen);
        const bool goneUnseen = !active && menu->getLastDrawn() >= seen;
        if ((shownUnseen || goneUnseen) && menu->coversPoint(x, y)) {
            return true;
        }
    }
    // Shown since the last draw and never drawn at all.
    for (UIMenu* menu : m_active) {
        if (menu->getLastDrawn() < 0 && menu->coversPoint(x, y)) {
            return true;
        }
    }
    return false;
}

bool UISystem::handleMouseScroll(bool up)
{
    CallGuard guard(*this);
    updateActiveMenus(true);
    collectOpenLists();
    std::vector<SafePtr<UIWidget>> lists(m_openLists.begin(), m_openLists.end());
    for (const SafePtr<UIWidget>& list : lists) {
        if (list && list->onMouseWheel(up ? 1 : -1)) {
            return true;
        }
    }
    std::vector<SafePtr<UIMenu>> active(m_active.begin(), m_active.end());
    for (const SafePtr<UIMenu>& menu : active) {
        if (menu && menu->handleMouseWheel(up)) {
            return true;
        }
    }
    return false;
}

void UISystem::pointerPosition(int& x, int& y)
{
    x = y = 0;
    if (const Input* input = Input::instance()) {
        input->getMousePosition(x, y);
    }
}
