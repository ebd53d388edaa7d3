#include "client/ClientUi.h"
#include "client/mirrors/EntityClient.h"
#include "ui/ClientView.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/UIValueTables.h"
#include "ui/UiHooks.h"
#include "ui/maps/MiniMap.h"
#include "ui/maps/WorldMap.h"
#include "ui/menus/UIMenu.h"
#include "ui/menus/UIRelationsMenu.h"
#include "ui/widgets/UIStatusEffectIcons.h"
#include "ui/widgets/UIWidget.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// The drawn windows' panels and the shown widgets of every drawn menu, as
// (left, top, right, bottom); what covers the whole screen is no window, but
// a full-screen menu's panel, words and buttons are, and so are the covenant
// screen's crests and their names. The mini-map's square counts as a window,
// and so does the world map's open area, where its level names and labels
// lie. The message log counts too: a notice lay across its lines.
std::vector<std::array<float, 4>> shownBoxes(UISystem& ui)
{
    std::vector<std::array<float, 4>> boxes;
    auto addWidget = [&](const UIWidget& widget) {
        const Vec2 at = widget.getScreenPosition();
        Vec2 size = widget.getSize();
        // A row of effect icons has no size of its own: the icons it draws.
        if (const auto* icons = dynamic_cast<const UIStatusEffectIcons*>(&widget)) {
            size = icons->getDrawnExtent();
        }
        if (widget.isVisible() && size.x > 0.0f && size.y > 0.0f && (size.x < 640.0f || size.y < 480.0f)) {
            boxes.push_back({at.x, at.y, at.x + size.x, at.y + size.y});
        }
    };
    auto add = [&](const UIMenu& menu) {
        for (const auto& widget : menu.getWidgets()) {
            addWidget(*widget);
        }
    };
    const bool fullScreen = ui.isFullScreenMenuShown();
    const WorldMap* worldMap = WorldMap::instance();
    if (worldMap && worldMap->isShown()) {
        boxes.push_back(worldMap->openArea());
    } else if (const MiniMap* miniMap = MiniMap::instance(); !fullScreen && miniMap && miniMap->isDrawn()) {
        const UISettings& s = ui.getSettings();
        boxes.push_back({s.miniMapMaskPosition.x, s.miniMapMaskPosition.y,
                         s.miniMapMaskPosition.x + s.miniMapMaskSize.x,
                         s.miniMapMaskPosition.y + s.miniMapMaskSize.y});
    }
    if (std::array<float, 4> log{}; ui.getDrawing() && ui.getDrawing()->messageLogBox(log)) {
        boxes.push_back(log);
    }
    // A page counts only as the open page of a drawn menu: the pages of a
    // closed one keep their own shown flags.
    for (const UIMenu* menu : ui.getDrawnMenus()) {
        add(*menu);
        if (const UIMenu* page = menu->getSelectedSubMenuMenu()) {
            add(*page);
        }
        if (const auto* relations = dynamic_cast<const UIRelationsMenu*>(menu)) {
            if (const UIMenu* page = relations->getCurrentPage()) {
                add(*page);
            }
            // The circle's crests stand on its first page only.
            const ClientView* view = ui.getClientView();
            const bool circle = relations->getCurrentPage() == relations->getPage(UIRelationsMenu::Main);
            const int covenants =
                view && circle ? std::min(view->getCovenantCount(), UIRelationsMenu::kEntries) : 0;
            for (int i = 0; i < covenants; ++i) {
                add(*relations->getEntry(i).container);
            }
        }
    }
    return boxes;
}

// A centred notice of the size given stands at its home, or, when that lies
// over a drawn window (or another notice), at the nearest place clear of
// every window, widget and notice; false with none clear.
bool noticePlace(UISystem& ui, Vec2 home, Vec2 size, const ClientUi::Boxes& others, Vec2& at)
{
    at = home;
    if (size.x <= 0.0f || size.y <= 0.0f) {
        return true;
    }
    std::vector<std::array<float, 4>> boxes = shownBoxes(ui);
    boxes.insert(boxes.end(), others.begin(), others.end());
    constexpr float kGap = 2.0f;
    const float hw = size.x / 2.0f + kGap, hh = size.y / 2.0f + kGap;
    auto clear = [&](float x, float y) {
        return std::none_of(boxes.begin(), boxes.end(), [&](const std::array<float, 4>& b) {
            return x - hw < b[2] && b[0] < x + hw && y - hh < b[3] && b[1] < y + hh;
        });
    };
    if (home.x - hw >= 0.0f && home.x + hw <= 640.0f && home.y - hh >= 0.0f && home.y + hh <= 480.0f &&
        clear(home.x, home.y)) {
        return true;
    }
    float nearest = -1.0f;
    for (float y = hh; y <= 480.0f - hh; y += 4.0f) {
        for (float x = hw; x <= 640.0f - hw; x += 4.0f) {
            const float d = (x - home.x) * (x - home.x) + (y - home.y) * (y - home.y);
            if ((nearest < 0.0f || d < nearest) && clear(x, y)) {
                nearest = d;
                at = {x, y};
            }
        }
    }
    return nearest >= 0.0f;
}

// What notices keep clear of, as one number: it changes when a window
// opens, closes or moves, a widget shows or hides, a full-screen menu comes
// or goes, or the message log grows or shrinks.
size_t noticeLayout(UISystem& ui)
{
    size_t key = ui.isFullScreenMenuShown() ? 1u : 0u;
    std::hash<float> hash;
    for (const std::array<float, 4>& box : shownBoxes(ui)) {
        for (const float v : box) {
            key = key * 1000003u ^ hash(v);
        }
    }
    return key;
}

} // namespace

void installClientUi(ClientUi& slots, UISystem& ui)
{
    UISystem* system = &ui;
    slots.notifyGameStart = [system] { system->notifyGameStart(); };
    slots.notifyPlayerUpdate = [system] { system->notifyPlayerUpdate(0); };
    slots.menuKey = [system](int key, bool down, bool repeat) {
        return system->handleKey(key, down, repeat);
    };
    slots.captureButton = [system](int button, bool down) { return system->sendToHeldWidget(button, down); };
    slots.menuButton = [system](int button, bool down, int x, int y) {
        return system->onMouseButton(button, down, x, y);
    };
    slots.isMouseOverMenu = [system] { return system->isMouseOverMenu(); };
    slots.hideAllMenus = [system] { system->hideAllMenus(); };
    slots.showGameMenus = [system] { system->showGameMenus(); };
    slots.hasMenu = [system](const std::string& name) { return system->findMenu(name) != nullptr; };
    slots.showMenu = [system](const std::string& name) { system->showMenu(name); };
    slots.hideMenu = [system](const std::string& name) { system->hideMenu(name); };
    slots.pushMenu = [system](const std::string& name) { system->pushMenuByName(name); };
    slots.removeMenuFromStack = [system](const std::string& name) {
        system->removeFromMenuStackByName(name);
    };
    slots.showDamageNumbers = [system] { return system->showDamageNumbers(); };
    slots.showXpNumbers = [system] { return system->showXpNumbers(); };
    slots.showSimpleTips = [system] { return system->showSimpleTips(); };
    slots.centerTextPosition = [system] { return system->getSettings().centerTextPosition; };
    slots.noticePlace = [system](Vec2 home, Vec2 size, const ClientUi::Boxes& others, Vec2& at) {
        return noticePlace(*system, home, size, others, at);
    };
    slots.noticeLayout = [system] { return noticeLayout(*system); };
    slots.relationChangeTextPosition = [system] {
        const UISettings& s = system->getSettings();
        return system->isFullScreenMenuShown() ? s.relationChangeTextPositionOverWindow
                                               : s.relationChangeTextPosition;
    };
    slots.eventsTextPosition = [system] { return system->getSettings().eventsTextPosition; };
    slots.findHelpTopic = [system](const std::string& name) { return system->findHelpTopic(name); };
    slots.helpTopicCount = [system] { return system->getHelpTopicCount(); };
    slots.nextHelpTopic = [system](int topic) {
        return system->findHelpTopic(system->getNextHelpTopic(topic));
    };
    slots.addHelpTopicButton = [system](int topic) { system->addHelpTopicButton(topic); };
    slots.shownHelpTopics = [system] { return system->getShownHelpTopics(); };
    slots.putBackHelpRow = [system](const std::vector<int>& places) { system->putBackHelpRow(places); };
    slots.startHelpTopic = [system] { return system->findHelpTopic(system->getStartHelpTopic()); };
    slots.pendingFirstTopic = [system] { return system->getStartHelpTopic(); };
    // A new class: skill pages and tree names read the player again.
    slots.notifyClassChange = [system](int) {
        for (const auto& menu : system->getMenus()) {
            menu->refreshWidgets();
        }
    };
    slots.hoveredPartyMember = [system] {
        UIWidget* widget = system->getWidgetAtMouse(false);
        const EntityClient* member =
            widget && widget->getEntityType() == UIEntity::PartyMember ? widget->getEntity() : nullptr;
        return member ? member->getEntityNumber() : -1;
    };
}

void clearClientUi(ClientUi& slots)
{
    slots.notifyGameStart = nullptr;
    slots.notifyPlayerUpdate = nullptr;
    slots.menuKey = nullptr;
    slots.captureButton = nullptr;
    slots.menuButton = nullptr;
    slots.isMouseOverMenu = nullptr;
    slots.hideAllMenus = nullptr;
    slots.showGameMenus = nullptr;
    slots.hasMenu = nullptr;
    slots.showMenu = nullptr;
    slots.hideMenu = nullptr;
    slots.pushMenu = nullptr;
    slots.removeMenuFromStack = nullptr;
    slots.showDamageNumbers = nullptr;
    slots.showXpNumbers = nullptr;
    slots.showSimpleTips = nullptr;
    slots.centerTextPosition = nullptr;
    slots.noticePlace = nullptr;
    slots.noticeLayout = nullptr;
    slots.relationChangeTextPosition = nullptr;
    slots.eventsTextPosition = nullptr;
    slots.findHelpTopic = nullptr;
    slots.helpTopicCount = nullptr;
    slots.nextHelpTopic = nullptr;
    slots.addHelpTopicButton = nullptr;
    slots.shownHelpTopics = nullptr;
    slots.putBackHelpRow = nullptr;
    slots.startHelpTopic = nullptr;
    slots.pendingFirstTopic = nullptr;
    slots.notifyClassChange = nullptr;
    slots.hoveredPartyMember = nullptr;
}
