/*
 * Connects the world map, mini-map and UI cursor to the graphics frame hooks, the client UI
 * callbacks, the platform hooks and the sound system; clearMapHooks undoes all of it. Each
 * callback looks up its singleton when called and does nothing, or returns a fixed answer, when
 * that singleton is absent. g_platformHooks holds the id of the platform hook set, so repeated
 * installs register it only once and a clear can remove it.
 */
#include "ui/maps/MapHooks.h"

#include "client/ClientUi.h"
#include "engine/platform/Platform.h"
#include "graphics/FrameHooks.h"
#include "sound/SoundSystem.h"
#include "ui/UICursors.h"
#include "ui/UISystem.h"
#include "ui/maps/MiniMap.h"
#include "ui/maps/WorldMap.h"

namespace {

// Id returned by Platform::addHooks; -1 while nothing is registered.
int g_platformHooks = -1;

} // namespace

void installMapHooks(FrameHooks& frame, ClientUi* client)
{
    frame.updateWorldMap = [](double seconds) {
        if (WorldMap* map = WorldMap::instance()) {
            map->update(static_cast<float>(seconds));
        }
    };
    frame.isWorldMapShown = [] {
        WorldMap* map = WorldMap::instance();
        return map && map->isShown();
    };
    frame.drawWorldMap = [] {
        if (WorldMap* map = WorldMap::instance()) {
            map->draw();
        }
    };
    frame.drawMiniMap = [] {
        if (MiniMap* map = MiniMap::instance()) {
            map->draw();
        }
    };
    frame.setCursor = [](int cursor) {
        if (UISystem* ui = UISystem::instance()) {
            ui->setCursor(cursor, false);
        }
    };
    frame.recreateWorldMapTextures = [] {
        if (WorldMap* map = WorldMap::instance()) {
            map->recreateTextures();
        }
    };
    frame.uploadMiniMap = [] {
        if (MiniMap* map = MiniMap::instance()) {
            map->recreateTexture();
        }
    };
    if (client) {
        client->loadExploredMap = [](const std::string& file) {
            if (WorldMap* map = WorldMap::instance()) {
                map->loadExplored(file);
            }
        };
        client->saveExploredMap = [](const std::string& file) {
            WorldMap* map = WorldMap::instance();
            // With no world map, saving counts as a success.
            return !map || map->saveExplored(file);
        };
        client->updateMapAreas = [] {
            if (WorldMap* map = WorldMap::instance()) {
                map->updateAreas();
            }
        };
        // Only a false value invalidates the mini-map; true is ignored.
        client->setMiniMapBuilt = [](bool built) {
            MiniMap* map = MiniMap::instance();
            if (map && !built) {
                map->invalidate();
            }
        };
        client->miniMapCovers = [](int x, int y) {
            const MiniMap* mini = MiniMap::instance();
            return mini && mini->covers(x, y);
        };
        // Takes a copy of the miniMapCovers callback set just above, so it must stay after that
        // assignment. Clearing client->miniMapCovers later does not change this copy.
        client->worldMapButton = [covers = client->miniMapCovers](int button, bool down, int x, int y) {
            WorldMap* map = WorldMap::instance();
            if (map && map->onClick(button, down, x, y)) {
                return true;
            }
            // A press on the mini-map is no click on the ground behind it;
            // a release goes on, so a hold begun elsewhere ends.
            return down && covers(x, y);
        };
        client->notePortal = [](const ZonePosition& entity, const ZonePosition& target) {
            if (WorldMap* map = WorldMap::instance()) {
                map->notePortal(entity, target);
            }
        };
    }
    // Registers only when no id is held, so a second install adds no second set of platform hooks.
    if (Platform* platform = Platform::instance(); platform && g_platformHooks < 0) {
        Platform::Hooks hooks;
        hooks.updateCursor = [] {
            if (UISystem* ui = UISystem::instance()) {
                ui->updateCursor();
            }
        };
        g_platformHooks = platform->addHooks(std::move(hooks));
    }
    if (SoundSystem* sound = SoundSystem::instance()) {
        // Lets the sound system ask whether the UI currently shows the busy cursor.
        sound->setBusyCursorQuery([] {
            UISystem* ui = UISystem::instance();
            return ui && ui->getCurrentCursor() == UICursors::kBusy;
        });
    }
}

void clearMapHooks(FrameHooks& frame, ClientUi* client)
{
    frame.updateWorldMap = nullptr;
    frame.isWorldMapShown = nullptr;
    frame.drawWorldMap = nullptr;
    frame.drawMiniMap = nullptr;
    frame.setCursor = nullptr;
    frame.recreateWorldMapTextures = nullptr;
    frame.uploadMiniMap = nullptr;
    if (client) {
        client->loadExploredMap = nullptr;
        client->saveExploredMap = nullptr;
        client->updateMapAreas = nullptr;
        client->setMiniMapBuilt = nullptr;
        client->worldMapButton = nullptr;
        client->miniMapCovers = nullptr;
        client->notePortal = nullptr;
    }
    if (Platform* platform = Platform::instance(); platform && g_platformHooks >= 0) {
        platform->removeHooks(g_platformHooks);
    }
    // Reset even when there is no platform, so the next install registers again.
    g_platformHooks = -1;
    if (SoundSystem* sound = SoundSystem::instance()) {
        sound->setBusyCursorQuery(nullptr);
    }
}
