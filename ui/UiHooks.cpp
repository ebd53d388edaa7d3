/*
 * Builds the interface objects through three app hooks and wires them into the graphics frame
 * hooks, the debug console and the client. createUiSystem makes the client view, drawing, UI
 * system and map objects; setupWorld initialises the UI and installs every hook; destroySystems
 * clears those hooks and then frees the objects. A single UiParts, held by a shared pointer that
 * all three lambdas capture, owns the objects between these calls. Most frame hooks look up
 * UISystem::instance() on each call, so they return false or a fixed default while no UI exists.
 */
#include "ui/UiHooks.h"

#include "client/Client.h"
#include "engine/app/AppHooks.h"
#include "engine/app/DebugConsole.h"
#include "engine/input/Input.h"
#include "graphics/GraphicsSystem.h"
#include "ui/ConsoleScrollBar.h"
#include "ui/GraphicsDrawing.h"
#include "ui/LiveClientView.h"
#include "ui/UISystem.h"
#include "ui/maps/LiveMapWorld.h"
#include "ui/maps/MapHooks.h"
#include "ui/maps/MiniMap.h"
#include "ui/maps/WorldMap.h"

#include <algorithm>
#include <memory>

namespace {

// Owns the interface objects. Each app hook lambda holds the shared pointer, so the struct lives
// as long as any of them.
struct UiParts {
    std::unique_ptr<LiveClientView> view;
    std::unique_ptr<GraphicsDrawing> drawing;
    std::unique_ptr<UISystem> ui;
    // Made after the settings, whose image names it takes.
    std::unique_ptr<ConsoleScrollBar> consoleBar;
    // UI time of the console bar's last frame; the next frame's elapsed seconds are measured from
    // it.
    double consoleTime = 0.0;
    // Made after the interface, registered after its menus, deleted before it.
    std::unique_ptr<LiveMapWorld> mapWorld;
    std::unique_ptr<WorldMap> worldMap;
    std::unique_ptr<MiniMap> miniMap;
};

// The console lambdas capture a raw pointer, so clearFrameHooks must remove them before the
// UiParts goes away. The checks on p->ui and p->consoleBar cover the stretch after destroySystems
// has reset those members.
void installConsoleBar(const std::shared_ptr<UiParts>& parts, FrameHooks& hooks)
{
    parts->consoleBar = std::make_unique<ConsoleScrollBar>();
    // Starts from the current time, so the first frame's elapsed time is not the whole time since
    // start-up.
    parts->consoleTime = parts->ui->getTimeSeconds();
    UiParts* p = parts.get();
    hooks.consoleScrollBar = [p](int lines, int shown, int scrollBack) {
        double now = p->ui ? p->ui->getTimeSeconds() : 0.0;
        // Once the UI is gone, now is 0 and the difference turns negative. For example, 0 − 5.0 is
        // clamped to 0 rather than passing −5 seconds to the bar.
        float seconds = static_cast<float>(std::max(0.0, now - p->consoleTime));
        p->consoleTime = now;
        // Without a bar the requested scroll-back passes through unchanged. Either way the value
        // goes to the console and back to the caller.
        int back = p->consoleBar ? p->consoleBar->frame(lines, shown, scrollBack, seconds) : scrollBack;
        if (DebugConsole* console = DebugConsole::instance()) {
            console->setScroll(back);
        }
        return back;
    };
    if (DebugConsole* console = DebugConsole::instance()) {
        console->setMouseHook([p](int button, bool down, int x) {
            // The console reports only x, so y comes from Input, or 0 when there is no input
            // system.
            int y = Input::instance() ? Input::get().getMouseY() : 0;
            return p->consoleBar && p->consoleBar->mouseButton(button, down, x, y);
        });
    }
}

// Every hook resolves the UI at call time. With no UI they give false, the anchor (10, 420), a
// width of 0, a zero offset or empty cursor text.
void fillFrameHooks(FrameHooks& hooks)
{
    hooks.isFullScreenMenuShown = [] {
        UISystem* ui = UISystem::instance();
        return ui && ui->isFullScreenMenuShown();
    };
    hooks.updateAndDrawMenus = [](double seconds) {
        if (UISystem* ui = UISystem::instance()) {
            ui->updateAndDraw(static_cast<float>(seconds));
        }
    };
    hooks.drawDragAndCursor = [] {
        if (UISystem* ui = UISystem::instance()) {
            ui->drawDragAndCursor();
        }
    };
    hooks.isMouseOverMenu = [] {
        UISystem* ui = UISystem::instance();
        return ui && ui->isMouseOverMenu();
    };
    hooks.handleMouseScroll = [](bool up) {
        UISystem* ui = UISystem::instance();
        return ui && ui->handleMouseScroll(up);
    };
    hooks.getMessageAnchor = [] {
        UISystem* ui = UISystem::instance();
        return ui ? ui->getSettings().eventsTextPosition : Vec2(10.0f, 420.0f);
    };
    hooks.getMessageWidth = [] {
        UISystem* ui = UISystem::instance();
        return ui ? ui->getSettings().eventsTextWidth : 0.0f;
    };
    hooks.isGameMenuShown = [] {
        UISystem* ui = UISystem::instance();
        return ui && ui->isGameMenuShown();
    };
    // The four floats go to windowOverBox in the order they are stored.
    hooks.isBoxUnderWindow = [](const float box[4]) {
        UISystem* ui = UISystem::instance();
        return ui && ui->windowOverBox(box[0], box[1], box[2], box[3]);
    };
    hooks.getUseSlotOffset = [] {
        UISystem* ui = UISystem::instance();
        return ui ? ui->getSettings().fullUseSlotsOffset : Vec2();
    };
    hooks.getTextCursor = [] {
        UISystem* ui = UISystem::instance();
        return ui ? ui->getTextCursor() : std::string();
    };
    hooks.drawHelpMenu = [](double seconds) {
        if (UISystem* ui = UISystem::instance()) {
            ui->drawHelpMenu(static_cast<float>(seconds));
        }
    };
}

// Empties every hook that fillFrameHooks and installConsoleBar set, including the console's mouse
// hook. Without this, a frame could call into objects that destroySystems has freed.
void clearFrameHooks(FrameHooks& hooks)
{
    hooks.isFullScreenMenuShown = nullptr;
    hooks.updateAndDrawMenus = nullptr;
    hooks.drawDragAndCursor = nullptr;
    hooks.isMouseOverMenu = nullptr;
    hooks.handleMouseScroll = nullptr;
    hooks.getMessageAnchor = nullptr;
    hooks.getMessageWidth = nullptr;
    hooks.isGameMenuShown = nullptr;
    hooks.isBoxUnderWindow = nullptr;
    hooks.getUseSlotOffset = nullptr;
    hooks.getTextCursor = nullptr;
    hooks.drawHelpMenu = nullptr;
    hooks.consoleScrollBar = nullptr;
    if (DebugConsole* console = DebugConsole::instance()) {
        console->setMouseHook(nullptr);
    }
}

} // namespace

void installUiHooks(AppHooks& hooks)
{
    auto parts = std::make_shared<UiParts>();
    // Creation order matters. The view exists before the UI is given it, and the map world exists
    // before the world map and mini-map, which keep references to it and to the view. The mini-map
    // also keeps a reference to the world map.
    chainHook(hooks.createUiSystem, [parts] {
        parts->view = std::make_unique<LiveClientView>();
        parts->drawing = std::make_unique<GraphicsDrawing>();
        parts->ui = std::make_unique<UISystem>();
        parts->ui->setClientView(parts->view.get());
        parts->mapWorld = std::make_unique<LiveMapWorld>();
        parts->worldMap = std::make_unique<WorldMap>(*parts->mapWorld, *parts->view);
        parts->miniMap = std::make_unique<MiniMap>(*parts->mapWorld, *parts->view, *parts->worldMap);
    });
    // Nothing happens if createUiSystem has not made the UI.
    chainHook(hooks.setupWorld, [parts] {
        UISystem* ui = parts->ui.get();
        if (!ui) {
            return;
        }
        // The default font is the game data's, loaded by now.
        ui->setDrawing(parts->drawing.get());
        // init runs before the map objects register their commands and vars, so these come after
        // the interface's menus.
        ui->init();
        parts->worldMap->registerCommands(parts->drawing.get());
        parts->miniMap->registerVars(parts->drawing.get());
        // After a menu reload the world map looks up its widgets again.
        ui->addReloadListener([] {
            if (WorldMap* map = WorldMap::instance()) {
                map->findWidgets();
            }
        });
        Client* client = Client::instance();
        if (GraphicsSystem* graphics = GraphicsSystem::instance()) {
            // With no client, only the frame and platform parts of the map hooks are installed.
            installMapHooks(graphics->getFrameHooks(), client ? &client->getUi() : nullptr);
            graphics->setTextLineSpacing(ui->getSettings().spaceBetweenTextLines);
            fillFrameHooks(graphics->getFrameHooks());
            // Comes after init, because the scroll bar takes its image names from the settings.
            installConsoleBar(parts, graphics->getFrameHooks());
        }
        if (client) {
            installClientUi(client->getUi(), *ui);
        }
    });
    // Clears all hooks before freeing anything, so no frame hook reaches a freed object. The
    // resets run in reverse order of creation: the mini-map before the world map it references,
    // the map objects before the UI, and the view last because the UI holds a pointer to it.
    chainHookFirst(hooks.destroySystems, [parts] {
        Client* client = Client::instance();
        if (GraphicsSystem* graphics = GraphicsSystem::instance()) {
            clearFrameHooks(graphics->getFrameHooks());
            clearMapHooks(graphics->getFrameHooks(), client ? &client->getUi() : nullptr);
        }
        if (Client* client = Client::instance()) {
            clearClientUi(client->getUi());
        }
        parts->consoleBar.reset();
        parts->miniMap.reset();
        parts->worldMap.reset();
        parts->mapWorld.reset();
        parts->ui.reset();
        parts->drawing.reset();
        parts->view.reset();
    });
}
