/*
 * UIMenu owns an ordered list of widgets and links to a parent menu and to sub-menu pages, one of
 * which is shown at a time. Drawing, updating, input, tooltips and hit tests first check that the
 * menu is active, then go through its widgets in draw order, then pass on to the page that
 * getSelectedSubMenuMenu returns, which repeats the same steps. Menus are built by parse, which
 * turns each token into a widget or a menu keyword. Parent and page links are checked so they
 * cannot form a loop. Showing and hiding run the menu's command lists and the widget hooks, and a
 * menu that pauses the game sets and clears auto pause.
 */
#include "ui/menus/UIMenu.h"

#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "ui/ClientView.h"
#include "ui/UISystem.h"
#include "ui/WidgetFactory.h"
#include "ui/widgets/UIWidget.h"

#include <algorithm>

namespace {

// Null when there is no UI system, so every caller checks the result before using the view.
ClientView* clientView()
{
    UISystem* ui = UISystem::instance();
    return ui ? ui->getClientView() : nullptr;
}

// Wraps the reader's out-parameter call, so a keyword's value can be assigned or pushed in one
// expression.
std::string readToken(TextReader& reader)
{
    std::string token;
    reader.readToken(token, false);
    return token;
}

} // namespace

UIMenu::UIMenu() = default;

UIMenu::~UIMenu()
{
    // Widgets go first, while the menu they point at still exists.
    m_widgets.clear();
}

// Three separate vetoes. An in-game-only menu needs a running game, and a missing client view
// counts as not running. A menu hidden by the world map is out while that map is shown. A
// hide-when-paused menu is out while paused, but with no view that check passes.
bool UIMenu::isEligible() const
{
    ClientView* view = clientView();
    if (m_inGameOnly && !(view && view->isGameRunning())) {
        return false;
    }
    if (m_hiddenByWorldMap) {
        const UISystem* ui = UISystem::instance();
        if (ui && ui->isWorldMapShown()) {
            return false;
        }
    }
    return !(m_hideWhenPaused && view && view->isPaused());
}

// A menu that is visible or on the stack is still inactive while it is not eligible.
bool UIMenu::isActive() const
{
    return isEligible() && (m_visible || m_onStack);
}

void UIMenu::draw()
{
    if (!isActive()) {
        return;
    }
    // An open list is drawn by the UI system after every menu.
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        if (!m_widgets[i]->drawsOnTop()) {
            m_widgets[i]->draw();
        }
    }
    // The page is drawn after its parent's widgets, so it appears over them.
    if (UIMenu* page = getSelectedSubMenuMenu()) {
        page->draw();
    }
}

// Gathers the visible widgets that draw on top, from this menu and then down the chain of shown
// pages, so the UI system can draw them after every menu. An inactive menu adds nothing.
void UIMenu::collectOpenLists(std::vector<UIWidget*>& out) const
{
    if (!isActive()) {
        return;
    }
    for (const std::unique_ptr<UIWidget>& widget : m_widgets) {
        if (widget->drawsOnTop() && widget->isVisible()) {
            out.push_back(widget.get());
        }
    }
    if (const UIMenu* page = getSelectedSubMenuMenu()) {
        page->collectOpenLists(out);
    }
}

void UIMenu::update(float seconds)
{
    if (!isActive()) {
        return;
    }
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        m_widgets[i]->update(seconds);
    }
    if (UIMenu* page = getSelectedSubMenuMenu()) {
        page->update(seconds);
    }
    // Auto pause is set again on every update while the menu is active in game, and only hide
    // clears it.
    if (m_pausesGame) {
        if (ClientView* view = clientView(); view && view->isInGame()) {
            view->setAutoPause(true);
        }
    }
}

// m_alwaysHandleInput lets an inactive menu take keys. The order is: a page that is capturing
// keys, then this menu's widgets in draw order where the first to accept wins, then the page.
bool UIMenu::handleKey(int key, bool down, bool repeat)
{
    if (!isActive() && !m_alwaysHandleInput) {
        return false;
    }
    // A key being captured for a binding is the capture's, Escape too: the
    // window's own hot keys wait until it ends.
    UIMenu* page = getSelectedSubMenuMenu();
    if (page && page->isCapturingKeys()) {
        return page->handleKey(key, down, repeat);
    }
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        if (m_widgets[i]->keyPressed(key, down, repeat)) {
            return true;
        }
    }
    // The shown page hears keys as it hears buttons (its key-binding input).
    return page && page->handleKey(key, down, repeat);
}

// Walks down the chain of shown pages, so a capture anywhere below makes every menu above it
// report capturing.
bool UIMenu::isCapturingKeys() const
{
    if (std::any_of(m_widgets.begin(), m_widgets.end(),
                    [](const std::unique_ptr<UIWidget>& w) { return w->capturesKeys(); })) {
        return true;
    }
    const UIMenu* page = getSelectedSubMenuMenu();
    return page && page->isCapturingKeys();
}

// Own widgets come first, then the page. Only a top menu, not a sub-menu, then swallows a press on
// its area. Its coversPoint includes the page, so a press on the page's panel is taken there.
bool UIMenu::handleMouseButton(int button, bool down, int x, int y)
{
    if (!isActive() && !m_alwaysHandleInput) {
        return false;
    }
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        if (m_widgets[i]->handleMouseButton(button, down, x, y)) {
            return true;
        }
    }
    UIMenu* page = getSelectedSubMenuMenu();
    if (page && page->handleMouseButton(button, down, x, y)) {
        return true;
    }
    // Its pages are asked as part of it.
    return !isSubMenu() && takesPanelPress(button, down, x, y);
}

namespace {

// A window's drawn background. A thin track under a bar (a target's health,
// a timed event) is none: the world under it stays clickable and seen.
bool isPanel(const UIWidget& widget)
{
    // A background has negative draw order. For example, a 200 by 8 health track fails the 16
    // limit on its height and is no panel.
    constexpr float kMinPanelSide = 16.0f;
    const Vec2 size = widget.getSize();
    return widget.getDrawOrder() < 0.0f && widget.hasTexture() && widget.isVisible() &&
           size.x >= kMinPanelSide && size.y >= kMinPanelSide;
}

} // namespace

bool UIMenu::liesOnPanel(int x, int y) const
{
    for (const std::unique_ptr<UIWidget>& widget : m_widgets) {
        if (isPanel(*widget) && widget->containsPoint(static_cast<float>(x), static_cast<float>(y))) {
            return true;
        }
    }
    const UIMenu* page = getSelectedSubMenuMenu();
    return page && page->liesOnPanel(x, y);
}

// The bounds include both edges. For example, at (10,10) with size (100,50), the point (110,60) is
// covered and (111,60) is not. A zero size skips the menu's own rectangle and leaves only the
// panels and the page.
bool UIMenu::coversPoint(int x, int y) const
{
    const Vec2 size = getSize();
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    if (size.x > 0.0f && size.y > 0.0f && px >= m_position.x && px <= m_position.x + size.x &&
        py >= m_position.y && py <= m_position.y + size.y) {
        return true;
    }
    if (liesOnPanel(x, y)) {
        return true;
    }
    const UIMenu* page = getSelectedSubMenuMenu();
    return page && page->coversPoint(x, y);
}

// The comparisons are strict, so boxes that only touch do not meet. A menu at x 0 with width 100
// does not meet a box whose left is 100.
bool UIMenu::overlapsBox(float left, float top, float right, float bottom) const
{
    auto meets = [&](Vec2 at, Vec2 size) {
        return size.x > 0.0f && size.y > 0.0f && at.x < right && left < at.x + size.x && at.y < bottom &&
               top < at.y + size.y;
    };
    if (meets(m_position, getSize())) {
        return true;
    }
    for (const std::unique_ptr<UIWidget>& widget : m_widgets) {
        if (isPanel(*widget) && meets(widget->getScreenPosition(), widget->getSize())) {
            return true;
        }
    }
    const UIMenu* page = getSelectedSubMenuMenu();
    return page && page->overlapsBox(left, top, right, bottom);
}

// Only buttons 0 and 1 count, and only while the UI system has presses taken by panels switched
// on.
bool UIMenu::takesPanelPress(int button, bool down, int x, int y) const
{
    // A press inside a window stays with the window and runs nothing: a gap
    // between its buttons or its places is no way to the ground under it.
    // The release is left alone, so a hold begun elsewhere ends.
    if (!down || (button != 0 && button != 1)) {
        return false;
    }
    UISystem* ui = UISystem::instance();
    return ui && ui->panelsTakePresses() && coversPoint(x, y);
}

bool UIMenu::getTooltip(int x, int y, UITooltip& out)
{
    if (!isActive()) {
        return false;
    }
    // A widget that answers without text (a panel that only swallows the
    // mouse) lies under the widgets after it: they, and the page shown on
    // it, are asked before its empty answer is taken.
    bool blocked = false;
    UITooltip blocking;
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        UIWidget* widget = m_widgets[i].get();
        if (!widget->isVisible() || !widget->containsPoint(static_cast<float>(x), static_cast<float>(y)) ||
            !widget->showsHighlightInfo()) {
            continue;
        }
        // Each widget answers into a copy of out, so one that declines leaves out untouched for
        // the next.
        UITooltip answer = out;
        if (!widget->getTooltip(answer)) {
            continue;
        }
        if (widget->hasProtectedZone()) {
            answer.position = widget->getProtectedZonePosition();
            answer.size = widget->getProtectedZoneSize();
        } else {
            answer.position = widget->getScreenPosition();
            answer.size = widget->getSize();
        }
        answer.alpha = widget->getHighlightBackgroundAlpha();
        // The first widget with text wins at once, even over an empty answer from a widget before
        // it.
        if (!answer.text.empty()) {
            out = answer;
            return true;
        }
        // Only the first empty answer is kept as the blocking one.
        if (!blocked) {
            blocked = true;
            blocking = answer;
        }
    }
    UIMenu* page = getSelectedSubMenuMenu();
    UITooltip answer = out;
    // The page's answer is taken if it has text, or if no own widget blocked. An empty answer from
    // the page loses to an own blocking one.
    if (page && page->getTooltip(x, y, answer) && (!answer.text.empty() || !blocked)) {
        out = answer;
        return true;
    }
    if (blocked) {
        out = blocking;
        return true;
    }
    return false;
}

// The widgets are held in ascending draw order, so the first match is the one with the lowest
// order. onlyFlagged also requires isHitTestable.
UIWidget* UIMenu::findWidgetAt(int x, int y, bool onlyFlagged)
{
    if (!isActive()) {
        return nullptr;
    }
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        UIWidget* widget = m_widgets[i].get();
        if (widget->isVisible() && widget->canClick() &&
            widget->containsPoint(static_cast<float>(x), static_cast<float>(y)) &&
            (!onlyFlagged || widget->isHitTestable())) {
            return widget;
        }
    }
    UIMenu* page = getSelectedSubMenuMenu();
    return page ? page->findWidgetAt(x, y, onlyFlagged) : nullptr;
}

// Each token is first tried as a widget type, through maker if one is given, otherwise through
// createWidget. A null result makes it a menu keyword. The widget's block is parsed before
// addWidget, because its place in the list depends on the draw order it reads.
void UIMenu::parse(TextReader& reader, const WidgetMaker& maker)
{
    std::string token;
    while (reader.readToken(token, true)) {
        std::unique_ptr<UIWidget> widget = maker ? maker(token) : createWidget(token);
        if (!widget) {
            parseParm(token, reader);
            continue;
        }
        widget->parseBlock(reader);
        UIWidget* added = addWidget(std::move(widget));
        added->setMenu(this);
        added->finishSetup();
    }
}

// Keywords are matched without case. An unknown keyword is logged at level 1, and no value is read
// for it.
bool UIMenu::parseParm(const std::string& keyword, TextReader& reader)
{
    auto is = [&keyword](const char* name) { return equalsNoCase(keyword, name); };
    UISystem* ui = UISystem::instance();
    if (is("name")) {
        m_name = readToken(reader);
    } else if (is("position")) {
        m_position = reader.getVec2();
    } else if (is("size")) {
        m_size = reader.getVec2();
    } else if (is("alwaysOnTop")) {
        m_alwaysOnTop = reader.getBool();
    } else if (is("visible")) {
        setVisible(reader.getBool());
    } else if (is("addShowCommand")) {
        m_showCommands.push_back(readToken(reader));
    } else if (is("addHideCommand")) {
        m_hideCommands.push_back(readToken(reader));
    } else if (is("addSubMenu")) {
        std::string name = readToken(reader);
        // A name that finds no menu is skipped without a message. Only a refusal from addSubMenu
        // is logged.
        if (UIMenu* page = ui ? ui->findMenu(name) : nullptr; page && !addSubMenu(page)) {
            debugPrint(3, "%s: menu %s cannot be its own parent\n", reader.location().c_str(),
                       m_name.c_str());
        }
    } else if (is("fullScreen")) {
        m_fullScreen = reader.getBool();
    } else if (is("subMenu")) {
        m_subMenu = reader.getBool();
    } else if (is("allowedToReload")) {
        m_allowedToReload = reader.getBool();
    } else if (is("externalName")) {
        m_externalName = readToken(reader);
    } else if (is("inGameOnly")) {
        // The keyword alone sets the flag; no value follows it.
        m_inGameOnly = true;
    } else if (is("parent")) {
        std::string name = readToken(reader);
        UIMenu* parent = ui ? ui->findMenu(name) : nullptr;
        // A name that is not found gives a null parent, which setParent accepts, so the menu's
        // parent is cleared.
        if (!setParent(parent)) {
            debugPrint(3, "%s: menu %s cannot be its own parent\n", reader.location().c_str(),
                       m_name.c_str());
        }
    } else if (is("alwaysHandleInput")) {
        m_alwaysHandleInput = reader.getBool();
    } else if (is("pausesGame")) {
        m_pausesGame = reader.getBool();
    } else if (is("hideWhenPaused")) {
        m_hideWhenPaused = reader.getBool();
    } else {
        debugPrint(1, "%s: Unknown menu parm %s\n", reader.location().c_str(), keyword.c_str());
    }
    return false;
}

// The widget goes after every widget with a lower draw order, before any equal ones. For orders
// [0,1,1,2], a new 1 lands at index 1. A null widget changes nothing.
UIWidget* UIMenu::addWidget(std::unique_ptr<UIWidget> widget)
{
    if (!widget) {
        return nullptr;
    }
    size_t at = 0;
    while (at < m_widgets.size() && m_widgets[at]->getDrawOrder() < widget->getDrawOrder()) {
        ++at;
    }
    UIWidget* added = widget.get();
    m_widgets.insert(m_widgets.begin() + static_cast<std::ptrdiff_t>(at), std::move(widget));
    return added;
}

// Hands ownership back to the caller. Returns null if this menu does not hold the widget.
std::unique_ptr<UIWidget> UIMenu::removeWidget(UIWidget* widget)
{
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        if (m_widgets[i].get() == widget) {
            std::unique_ptr<UIWidget> out = std::move(m_widgets[i]);
            m_widgets.erase(m_widgets.begin() + static_cast<std::ptrdiff_t>(i));
            return out;
        }
    }
    return nullptr;
}

// Puts the same object back at the place its current draw order gives, so pointers to it stay
// valid.
void UIMenu::reinsertWidget(UIWidget* widget)
{
    if (std::unique_ptr<UIWidget> owned = removeWidget(widget)) {
        addWidget(std::move(owned));
    }
}

UIWidget* UIMenu::findWidget(std::string_view name) const
{
    for (const std::unique_ptr<UIWidget>& widget : m_widgets) {
        if (widget->getInternalName() == name) {
            return widget.get();
        }
    }
    return nullptr;
}

UIMenu* UIMenu::getSubMenu(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_subMenus.size())) {
        return nullptr;
    }
    return m_subMenus[static_cast<size_t>(index)].get();
}

// The start menu itself counts. The cap of 100000 steps ends a walk that has a loop in it.
bool UIMenu::parentChainContains(const UIMenu* from, const UIMenu* target)
{
    // A chain longer than the menus there are has a loop in it already.
    for (int steps = 0; from && steps < 100000; ++steps, from = from->m_parent.get()) {
        if (from == target) {
            return true;
        }
    }
    return false;
}

// Depth-first over the page links, with a seen list so loops end. The start menu itself counts as
// reached.
bool UIMenu::pagesReach(const UIMenu* from, const UIMenu* target)
{
    std::vector<const UIMenu*> seen;
    std::vector<const UIMenu*> todo{from};
    while (!todo.empty()) {
        const UIMenu* menu = todo.back();
        todo.pop_back();
        if (!menu) {
            continue;
        }
        if (menu == target) {
            return true;
        }
        if (std::find(seen.begin(), seen.end(), menu) != seen.end()) {
            continue;
        }
        seen.push_back(menu);
        for (const SafePtr<UIMenu>& page : menu->m_subMenus) {
            todo.push_back(page.get());
        }
    }
    return false;
}

// Refuses when this menu is in the new parent's chain, which includes parent == this. A null
// parent is always accepted.
bool UIMenu::setParent(UIMenu* parent)
{
    if (parent && parentChainContains(parent, this)) {
        return false;
    }
    m_parent = parent;
    return true;
}

// Refuses when the menu is this one or one of its ancestors, or when its own pages lead back here.
// Either case would make show, draw and input recurse without end. A null menu is accepted and
// nothing changes.
bool UIMenu::addSubMenu(UIMenu* menu)
{
    if (!menu) {
        return true;
    }
    if (parentChainContains(this, menu) || pagesReach(menu, this)) {
        return false;
    }
    m_subMenus.push_back(menu);
    menu->m_parent = this;
    if (!menu->m_visible) {
        menu->show();
        menu->m_visible = true;
    }
    return true;
}

// The index is stored even when no page has it. Tabs are matched by their position, so an index
// with no tab leaves every tab unselected.
void UIMenu::selectSubMenu(int index)
{
    m_selectedSubMenu = index;
    for (size_t k = 0; k < m_subMenuTabs.size(); ++k) {
        if (UIWidget* tab = m_subMenuTabs[k].get()) {
            tab->setSelected(static_cast<int>(k) == index);
        }
    }
}

// Tabs are gathered in draw order, and the stored selection is applied to them again.
void UIMenu::collectSubMenuTabs()
{
    m_subMenuTabs.clear();
    for (const std::unique_ptr<UIWidget>& widget : m_widgets) {
        if (widget->isSubMenuTab()) {
            m_subMenuTabs.emplace_back(widget.get());
        }
    }
    selectSubMenu(m_selectedSubMenu);
}

// Nothing runs when the state is unchanged, so the command lists never run twice in a row. show
// sets the flag itself, but hide does not.
void UIMenu::setVisible(bool visible)
{
    if (visible == m_visible) {
        return;
    }
    if (visible) {
        show();
    } else {
        hide();
        m_visible = false;
    }
}

// wasVisible is read before the flag is set, so widgets get true only when the menu was hidden
// before. The commands run before onShow and the widget setup.
void UIMenu::show()
{
    bool wasVisible = m_visible;
    m_visible = true;
    runCommands(m_showCommands);
    onShow();
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        m_widgets[i]->initialize(!wasVisible);
    }
}

// Leaves m_visible as it is; the caller clears it.
void UIMenu::hide()
{
    runCommands(m_hideCommands);
    onHide();
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        m_widgets[i]->onHide();
    }
    if (m_pausesGame) {
        if (ClientView* view = clientView(); view && view->isInGame()) {
            view->setAutoPause(false);
        }
    }
}

void UIMenu::refreshWidgets()
{
    // The chain of selected pages, each once.
    std::vector<UIMenu*> seen;
    for (UIMenu* menu = this; menu; menu = menu->getSelectedSubMenuMenu()) {
        for (UIMenu* s : seen) {
            if (s == menu) {
                // Stops at the first repeat, so a loop in page selection cannot spin forever.
                return;
            }
        }
        seen.push_back(menu);
        for (size_t i = 0; i < menu->m_widgets.size(); ++i) {
            menu->m_widgets[i]->refresh();
        }
    }
}

void UIMenu::copyWidgetsFrom(const UIMenu& other)
{
    // Without this check, clearing the widgets would empty the source before it is copied.
    if (&other == this) {
        return;
    }
    m_widgets.clear();
    for (const std::unique_ptr<UIWidget>& widget : other.m_widgets) {
        // Clones are set up in the same order as parsed widgets: sorted in, then told their menu,
        // then finished.
        UIWidget* added = addWidget(cloneWidget(*widget));
        added->setMenu(this);
        added->finishSetup();
    }
}

// Not gated by isActive, so the widgets of hidden menus hear it too.
void UIMenu::notifyPlayerUpdate(int value)
{
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        m_widgets[i]->onPlayerUpdate(value);
    }
}

void UIMenu::notifyGameStart()
{
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        m_widgets[i]->onGameStart();
    }
}

bool UIMenu::handleMouseWheel(bool up)
{
    if (!isActive() && !m_alwaysHandleInput) {
        return false;
    }
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        // Up becomes a step of 1 and down a step of -1.
        if (m_widgets[i]->onMouseWheel(up ? 1 : -1)) {
            return true;
        }
    }
    // The shown page hears the steps its parent leaves, as it hears buttons.
    UIMenu* page = getSelectedSubMenuMenu();
    return page && page->handleMouseWheel(up);
}
