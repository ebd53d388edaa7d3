/*
 * Keeps the explored record of each level, which fogs both maps, and runs the world map's
 * per-frame logic. update resets the records when the world's id or seed changes, shows or hides
 * the WorldMap menu to follow the drawWorldMap variable, carries on a drag, reads the scroll
 * position back from the two bars and then lifts explored cells around the player. A record is a
 * square of RGBA cells, one per 2 × 2 tiles, whose colour is the average of those tiles and whose
 * alpha is how far the cell is explored. Alpha is only ever raised, each change bumps
 * m_exploredChanges, and dirty records are uploaded as textures only when drawn or recreated.
 */
#include "ui/maps/WorldMap.h"

#include "engine/console/UserVarSystem.h"
#include "engine/input/Input.h"
#include "ui/ClientView.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/maps/MapWorld.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/UIScrollBar.h"

#include <algorithm>
#include <cmath>

namespace {

// Exploring looks this far around the player; closer than the near
// distance a cell is seen whole.
constexpr float kExploreReach = 400.0f;
constexpr float kExploreNear = 240.0f;

} // namespace

WorldMap::WorldMap(MapWorld& world, ClientView& view) : m_world(world), m_view(view)
{
    // Each explored cell covers 2 × 2 tiles, so a level of 128 tiles has a 64-cell side; the floor
    // of 1 keeps a world with no tiles from making empty records.
    m_n = std::max(1, m_world.getLevelTiles() / 2);
}

WorldMap::~WorldMap()
{
    dropLevels();
}

void WorldMap::registerCommands(UIDrawing* drawing)
{
    m_drawing = drawing;
    if (UserVarSystem* vars = UserVarSystem::instance()) {
        // kCreate makes the variable with "0" when it does not exist yet, so the map starts
        // hidden.
        m_drawWorldMap = vars->getVar("drawWorldMap", "0", UserVarSystem::kCreate);
        // The status texts the map hides name the switch as the menus load,
        // before this: it is off, never empty (toggle leaves that alone).
        if (m_drawWorldMap.isValid() && m_drawWorldMap.getString().empty()) {
            m_drawWorldMap->setDefault("0");
            m_drawWorldMap.setString("0");
        }
        m_showZoneNames = vars->getVar("wm_showZoneNames", "1", UserVarSystem::kCreate);
    }
    // The bars are looked up again here because the menus may have been loaded since construction.
    findWidgets();
    if (drawing) {
        m_circle = drawing->acquireImage("Textures/circle.tga", 6);
        m_plus = drawing->acquireImage("Textures/plus.tga", 6);
        m_cross = drawing->acquireImage("Textures/x.tga", 6);
        UISystem* ui = UISystem::instance();
        if (ui && !ui->getSettings().worldMapKeyFontName.empty()) {
            m_keyFont = drawing->loadFont(ui->getSettings().worldMapKeyFontName);
        }
    }
    // Recomputed as in the constructor and resetForWorld, so records made after this use the
    // world's current level size.
    m_n = std::max(1, m_world.getLevelTiles() / 2);
}

void WorldMap::findWidgets()
{
    UISystem* ui = UISystem::instance();
    m_menu = ui ? ui->findMenu("WorldMap") : nullptr;
    m_verticalBar = m_menu ? m_menu->findWidget("VerticalScrollBar") : nullptr;
    m_horizontalBar = m_menu ? m_menu->findWidget("HorizontalScrollBar") : nullptr;
    // New bars start empty: the next layout gives them their range.
    m_verticalSize = -1;
    m_horizontalSize = -1;
}

UIScrollBar* WorldMap::getVerticalBar() const
{
    return dynamic_cast<UIScrollBar*>(m_verticalBar.get());
}

UIScrollBar* WorldMap::getHorizontalBar() const
{
    return dynamic_cast<UIScrollBar*>(m_horizontalBar.get());
}

bool WorldMap::isShown() const
{
    return m_drawWorldMap.isValid() && m_drawWorldMap.getInt() != 0;
}

bool WorldMap::isAtGate() const
{
    return m_view.hasLocalPlayer() && m_view.getPlayerAction() == 14;
}

void WorldMap::dropLevels()
{
    // Textures are deleted only when a drawing interface is set; without one no texture was ever
    // uploaded.
    for (std::unique_ptr<ExploredLevel>& level : m_levels) {
        if (level && level->texture >= 0 && m_drawing) {
            m_drawing->deleteTexture(level->texture);
        }
    }
    m_levels.clear();
    // The counter is bumped even when there were no levels, so readers always redraw after a drop.
    ++m_exploredChanges;
}

void WorldMap::resetForWorld(int worldId, int seed)
{
    dropLevels();
    // Records, bar ranges and hover all belong to the old world; the next layout recentres on the
    // player and gives the bars their range again.
    m_recentre = true;
    m_mapSize = 0;
    m_verticalSize = -1;
    m_horizontalSize = -1;
    m_hovered = -1;
    m_worldId = worldId;
    m_worldSeed = seed;
    m_n = std::max(1, m_world.getLevelTiles() / 2);
}

ExploredLevel* WorldMap::getExploredLevel(int level, bool create)
{
    // The index bound keeps a file or message from growing the table past 4096 entries.
    if (level < 0 || level > kMaxLevelIndex) {
        return nullptr;
    }
    if (static_cast<size_t>(level) < m_levels.size() && m_levels[static_cast<size_t>(level)]) {
        return m_levels[static_cast<size_t>(level)].get();
    }
    // Records only for levels the world holds: a damaged zone makes nothing.
    if (!create || (m_world.isLoaded() && level >= m_world.getLevelCount())) {
        return nullptr;
    }
    // The table grows on demand and holds null entries for levels never visited.
    if (static_cast<size_t>(level) >= m_levels.size()) {
        m_levels.resize(static_cast<size_t>(level) + 1);
    }
    // A new record is sized by m_n as it stands now; records made before a change of m_n keep
    // their old side.
    m_levels[static_cast<size_t>(level)] = std::make_unique<ExploredLevel>(m_n);
    return m_levels[static_cast<size_t>(level)].get();
}

void WorldMap::setExploredCell(int level, int cx, int cy, int alpha)
{
    ExploredLevel* record = getExploredLevel(level, true);
    if (!record || cx < 0 || cy < 0 || cx >= record->side || cy >= record->side) {
        return;
    }
    int sum[3] = {0, 0, 0};
    int count = 0;
    // t walks the cell's four tiles: bit 0 picks the column and bit 1 the row, so t = 3 reads tile
    // (2cx + 1, 2cy + 1).
    for (int t = 0; t < 4; ++t) {
        MapTileColours colours;
        // Tiles with no colours are left out of the average rather than counted as black.
        if (m_world.getTileColours(level, 2 * cx + (t & 1), 2 * cy + (t >> 1), 1, colours) && colours.rgba) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += colours.rgba[c];
            }
            ++count;
        }
    }
    uint8_t* pixel = record->cell(cx, cy);
    for (int c = 0; c < 3; ++c) {
        // With no coloured tile the cell is black; otherwise the integer mean, e.g. reds 10, 20,
        // 30 over three tiles give 20.
        pixel[c] = static_cast<uint8_t>(count ? std::clamp(sum[c] / count, 0, 255) : 0);
    }
    // The alpha is written as given, even below the old value; explore and updateAreas only call
    // this to raise it.
    pixel[3] = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    record->dirty = true;
    ++m_exploredChanges;
}

float WorldMap::getTileExplored(int tileX, int tileY, int level) const
{
    if (level < 0 || static_cast<size_t>(level) >= m_levels.size() || !m_levels[static_cast<size_t>(level)]) {
        return 0.0f;
    }
    const ExploredLevel& record = *m_levels[static_cast<size_t>(level)];
    // A tile maps to its cell by halving, so tiles 6 and 7 both read cell 3.
    int cx = tileX / 2, cy = tileY / 2;
    if (tileX < 0 || tileY < 0 || cx >= record.side || cy >= record.side) {
        return 0.0f;
    }
    int alpha = record.cell(cx, cy)[3];
    // Alpha 255 is returned as exactly 1 so a fully explored cell compares equal to 1.
    return alpha >= 255 ? 1.0f : static_cast<float>(alpha) / 255.0f;
}

float WorldMap::getTileVisibility(int tileX, int tileY, int level) const
{
    // Coordinates and level that wrapCell does not accept read as unexplored.
    if (!m_world.wrapCell(tileX, tileY, level)) {
        return 0.0f;
    }
    // Each neighbour is checked with its own copy of the level, so whatever wrapCell does to it,
    // every neighbour starts from the caller's level.
    auto explored = [this, level](int x, int y) {
        int l = level;
        return m_world.wrapCell(x, y, l) ? getTileExplored(x, y, l) : 0.0f;
    };
    // Toward the neighbouring cell: left or up from an even tile, else right or down.
    int sx = tileX % 2 == 0 ? -1 : 1;
    int sy = tileY % 2 == 0 ? -1 : 1;
    // The tile's own cell weighs three times each of its three neighbours: own cell explored and
    // neighbours not gives 3/6 = 0.5, softening the fog's edge.
    float v = 3.0f * explored(tileX, tileY) + explored(tileX + sx, tileY) + explored(tileX, tileY + sy) +
              explored(tileX + sx, tileY + sy);
    v /= 6.0f;
    // Values of 0.95 or more are rounded to 1, so interiors show with no faint fog.
    return v >= 0.95f ? 1.0f : v;
}

int WorldMap::exploreAlpha(float d)
{
    if (d <= kExploreNear) {
        return 255;
    }
    if (d >= kExploreReach) {
        return 0;
    }
    // Linear fade between the two distances: d = 320 gives (1 − 80/160) × 255 = 127.
    return static_cast<int>((1.0f - (d - kExploreNear) / (kExploreReach - kExploreNear)) * 255.0f);
}

void WorldMap::explore(const ZonePosition& player)
{
    const float tile = m_world.getTileSize();
    // Samples are two tiles apart, one per cell, over a square of side 2 × 400 around the player.
    const float step = 2.0f * tile;
    for (float dy = -kExploreReach; dy <= kExploreReach; dy += step) {
        for (float dx = -kExploreReach; dx <= kExploreReach; dx += step) {
            int level = player.zone;
            int tx = static_cast<int>(std::floor((player.x + dx) / tile));
            int ty = static_cast<int>(std::floor((player.y + dy) / tile));
            // Samples that wrap off the world, land on a level the world does not hold or on one
            // not loaded are skipped.
            if (!m_world.wrapCell(tx, ty, level) || level < 0 || level >= m_world.getLevelCount() ||
                !m_world.isLevelLoaded(level)) {
                continue;
            }
            ExploredLevel* record = getExploredLevel(level, true);
            if (!record) {
                continue;
            }
            int cx = tx / 2, cy = ty / 2;
            if (cx < 0 || cy < 0 || cx >= record->side || cy >= record->side) {
                continue;
            }
            // Fully explored cells are skipped before the distance is worked out.
            int old = record->cell(cx, cy)[3];
            if (old >= 255) {
                continue;
            }
            // Square corners beyond 400 get alpha 0 and so never change a cell, which makes the
            // explored area a disc.
            int alpha = exploreAlpha(std::sqrt(dx * dx + dy * dy));
            if (alpha > old) {
                setExploredCell(level, cx, cy, alpha);
            }
        }
    }
}

void WorldMap::update(float)
{
    // A loaded world with another id or seed means a new world: all explored state is dropped.
    if (m_world.isLoaded() && (m_world.getWorldId() != m_worldId || m_world.getWorldSeed() != m_worldSeed)) {
        resetForWorld(m_world.getWorldId(), m_world.getWorldSeed());
    }
    // Until a world has been seen there is nothing to show or explore.
    if (m_worldId == -1) {
        return;
    }
    UISystem* ui = UISystem::instance();
    UIMenu* menu = m_menu.get();
    // The variable drives the menu: turning it on shows the menu, turning it off hides it, even
    // from the menu stack.
    if (isShown()) {
        if (ui && menu && !menu->isVisible()) {
            ui->showMenu(menu);
        }
    } else {
        if (ui && menu && (menu->isVisible() || ui->isOnMenuStack(menu))) {
            ui->hideMenu(menu);
        }
        // While hidden the map keeps asking to recentre, so it opens on the player.
        m_recentre = true;
    }
    ZonePosition player = m_view.getPlayerPosition();
    if (player.zone == -1) {
        return;
    }
    if (m_dragging) {
        if (isShown()) {
            int x = 0, y = 0;
            if (const Input* input = Input::instance()) {
                input->getMousePosition(x, y);
            }
            // A drag still in progress is continued with the current pointer position as if the
            // button were pressed again, so the bars follow the pointer each frame.
            onClick(0, true, x, y);
        } else {
            m_dragging = false;
            m_view.setMapCapture(false);
        }
    }
    if (UIScrollBar* bar = getVerticalBar()) {
        // The vertical bar counts from the bottom, so its first visible item is turned into a row
        // from the top.
        m_viewRow = m_mapSize - bar->getFirstVisible() - 1;
    }
    if (UIScrollBar* bar = getHorizontalBar()) {
        m_viewColumn = bar->getFirstVisible();
    }
    // Exploring runs every frame whether or not the map is shown.
    explore(player);
}

void WorldMap::updateAreas()
{
    ExploredLevel* record = getExploredLevel(0, false);
    // Called on every state update: a record shown whole stays so, since
    // cells are only ever raised.
    if (!record || record->revealedWhole) {
        return;
    }
    for (int cy = 0; cy < record->side; ++cy) {
        for (int cx = 0; cx < record->side; ++cx) {
            if (record->cell(cx, cy)[3] != 255) {
                // Level 0 is revealed whole: each cell not already full is raised to 255.
                setExploredCell(0, cx, cy, 255);
            }
        }
    }
    record->revealedWhole = true;
}

void WorldMap::notePortal(const ZonePosition& entity, const ZonePosition& target)
{
    // A portal into level 0 is not recorded.
    if (target.zone == 0) {
        return;
    }
    if (entity.zone < 0 || entity.zone >= m_world.getLevelCount()) {
        return;
    }
    // Target level −1 marks the entity as the level's gate; level 0 keeps no gate.
    if (target.zone == -1) {
        if (entity.zone > 0) {
            if (ExploredLevel* record = getExploredLevel(entity.zone, true)) {
                record->gate = entity;
            }
        }
        return;
    }
    ExploredLevel* record = getExploredLevel(entity.zone, true);
    if (!record) {
        return;
    }
    // The entity is stored at the index of every world connection to the target level, so labels
    // use the portal's real place instead of the world's default.
    std::vector<MapConnection> connections = m_world.getConnections(entity.zone);
    for (size_t i = 0; i < connections.size(); ++i) {
        if (connections[i].targetLevel != target.zone) {
            continue;
        }
        // Unrecorded slots are padded with zone −1, which addLabels reads as use the world's
        // position.
        if (record->connections.size() < i + 1) {
            record->connections.resize(i + 1, ZonePosition(-1, 0.0f, 0.0f));
        }
        record->connections[i] = entity;
    }
}

void WorldMap::recreateTextures()
{
    for (std::unique_ptr<ExploredLevel>& level : m_levels) {
        if (level) {
            // Forgetting the texture id and marking the record dirty makes uploadLevel create a
            // new texture of the same pixels.
            level->texture = -1;
            level->dirty = true;
            uploadLevel(*level);
        }
    }
}

void WorldMap::uploadLevel(ExploredLevel& level)
{
    if (!m_drawing || !level.dirty) {
        return;
    }
    // The old id is passed so an existing texture is refilled; −1 asks for a new one.
    level.texture =
        m_drawing->uploadTexture(level.texture, level.pixels.data(), level.side, level.side, false);
    level.dirty = false;
}

bool WorldMap::onClick(int button, bool down, int x, int y)
{
    if (!isShown()) {
        return false;
    }
    if (button == 0) {
        if (down) {
            // The first press starts the drag at the pointer and tells the view the map captures
            // the pointer.
            if (!m_dragging) {
                m_dragging = true;
                m_dragX = x;
                m_dragY = y;
                m_view.setMapCapture(true);
            } else {
                // 2.15 pixels of drag move a bar by one item.
                int rows = static_cast<int>(static_cast<float>(m_dragY - y) / 2.15f);
                int columns = static_cast<int>(static_cast<float>(m_dragX - x) / 2.15f);
                // The division truncates toward zero, so a pointer moved up by 10 pixels scrolls
                // the vertical bar 4 items down.
                if (UIScrollBar* bar = getVerticalBar()) {
                    bar->scrollTo(bar->getFirstVisible() + rows);
                }
                if (UIScrollBar* bar = getHorizontalBar()) {
                    bar->scrollTo(bar->getFirstVisible() + columns);
                }
                // The anchor moves to the pointer even when the move was under one item, so slow
                // drags can leave the bars still.
                m_dragX = x;
                m_dragY = y;
            }
        } else if (m_dragging) {
            m_dragging = false;
            m_view.setMapCapture(false);
        }
        return true;
    }
    // The label where the press is: the last frame's hover is from where the
    // pointer stood then, and a pointer moved and pressed between two frames
    // travelled by the label it had left (or by none).
    const int pressed = down && isAtGate() ? labelAt(x, y) : -1;
    // Only a press at a gate on a gate, covenant or town gate label with a target sends a command;
    // any other button press is still swallowed.
    if (pressed >= 0) {
        const MapLabel& label = m_labels[static_cast<size_t>(pressed)];
        const char* format = label.kind == MapLabel::Gate       ? "gate %d"
                             : label.kind == MapLabel::Covenant ? "gateToCovenant %d"
                             : label.kind == MapLabel::TownGate ? "gateTown %d"
                                                                : nullptr;
        if (format && label.target != -1) {
            char line[64];
            std::snprintf(line, sizeof(line), format, label.target);
            m_view.queueServerCommand(line);
            // The map closes once the teleport command is queued.
            m_drawWorldMap.setString("0");
        }
    }
    return true;
}

bool WorldMap::getTooltip(UITooltip& out)
{
    // A hovered label's tooltip takes precedence over the menu's widgets.
    if (!m_tooltipText.empty()) {
        out.text = m_tooltipText;
        out.position = m_tooltipPosition;
        out.size = m_tooltipSize;
        out.alpha = 1.0f;
        return true;
    }
    UIMenu* menu = m_menu.get();
    int x = 0, y = 0;
    if (const Input* input = Input::instance()) {
        input->getMousePosition(x, y);
    }
    return menu && menu->getTooltip(x, y, out);
}
