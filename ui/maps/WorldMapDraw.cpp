/*
 * Lays out and draws the full-screen map. layout runs each frame before drawing: it fixes the
 * origin at level 0's grid cell, sizes the scroll bars from the farthest known level, recentres on
 * the player after the map was hidden, rebuilds the labels in a fixed order with the local player
 * first, picks the hovered label and collects the level names. Map points are in map units, 128
 * per level side, and reach the screen through groundPoint, which offsets them by the player's
 * position and the bars' row and column, and then through the view's camera. draw paints the
 * explored textures as ground quads, the names and covenant key in the overlay, and the label
 * markers in three layers.
 */
#include "ui/maps/WorldMap.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/input/Input.h"
#include "game/covenants/CovenantBase.h"
#include "game/covenants/CovenantDefinition.h"
#include "game/definitions/GameEnums.h"
#include "ui/ClientView.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/maps/MapWorld.h"
#include "ui/widgets/UIScrollBar.h"

#include <algorithm>
#include <cmath>

namespace {

// Entity numbers 0 to 999 are asked of the view for labels.
constexpr int kEntityNumbers = 1000;
constexpr int kColourCount = 149;
constexpr int kNoMapColour = 146;
// A label is hovered only when drawn less than 10 screen pixels from the pointer.
constexpr float kHoverReach = 10.0f;
const char* const kGateHint = "\n^c008Right click to teleport to gate";

void colourOf(int index, float out[3])
{
    // Indexes outside the colour table fall back to colour 0.
    Color c = ColorSystem::getColor(index >= 0 && index < kColourCount ? index : 0);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

// The NPC types with an area in town.
const int kNpcAreaTypes[] = {1, 2, 3, 4, 6, 7, 8, 9};

bool within(Vec2 at, const std::array<float, 4>& box)
{
    // Edges count as inside.
    return at.x >= box[0] && at.x <= box[2] && at.y >= box[1] && at.y <= box[3];
}

} // namespace

Vec2 WorldMap::levelCentre(int level) const
{
    // A level outside the world gets grid cell (0, 0), so it lies at the origin's negative offset.
    int gx = 0, gy = 0;
    if (level >= 0 && level < m_world.getLevelCount()) {
        m_world.getGridPosition(level, gx, gy);
    }
    // An off-grid player level stands at the origin.
    if (m_offGrid && level == m_player.zone) {
        gx = m_originX;
        gy = m_originY;
    }
    // Each grid step is one level span: with origin (1, 0), a level at (3, 2) is centred at (256,
    // 256).
    return {kLevelSpan * static_cast<float>(gx - m_originX), kLevelSpan * static_cast<float>(gy - m_originY)};
}

Vec2 WorldMap::mapPoint(const ZonePosition& position) const
{
    Vec2 centre = levelCentre(position.zone);
    // Side of the level in world units; a position at half the side lands on the level's centre.
    float side = static_cast<float>(m_world.getLevelTiles()) * m_world.getTileSize();
    if (!(side > 0.0f)) {
        return centre;
    }
    // The level's square runs from centre − 64 to centre + 64 in map units.
    return {centre.x - kLevelSpan * 0.5f + kLevelSpan * (position.x / side),
            centre.y - kLevelSpan * 0.5f + kLevelSpan * (position.y / side)};
}

bool WorldMap::isLevelShown(int level) const
{
    if (level < 0 || level >= m_world.getLevelCount()) {
        return false;
    }
    // Off the grid only the player's own level is shown.
    if (m_offGrid) {
        return level == m_player.zone;
    }
    int gx = 0, gy = 0;
    m_world.getGridPosition(level, gx, gy);
    // Levels on the grid have non-negative grid coordinates; negative ones are off-grid.
    return gx >= 0 && gy >= 0;
}

bool WorldMap::isKnownLevel(int level) const
{
    // A negative level turns into a huge index here and fails the size check.
    if (static_cast<size_t>(level) < m_levels.size() && m_levels[static_cast<size_t>(level)]) {
        return true;
    }
    // A level with no record is still known when the player activated a gate there or has a quest
    // in it.
    std::vector<int> gates = m_view.getActivatedGateLevels();
    return std::find(gates.begin(), gates.end(), level) != gates.end() || m_view.playerHasQuestInLevel(level);
}

Vec2 WorldMap::groundPoint(Vec2 map) const
{
    float column = static_cast<float>(m_viewColumn);
    float row = static_cast<float>(m_viewRow);
    // A column step moves the ground point by (−4, −4) and a row step by (+4, −4), so the bars
    // scroll along the two diagonals of the ground.
    return {m_player.x + map.x - 4.0f * column + 4.0f * row, m_player.y + map.y - 4.0f * column - 4.0f * row};
}

Vec2 WorldMap::screenPoint(Vec2 map) const
{
    Vec2 ground = groundPoint(map);
    ZonePosition at(m_player.zone, ground.x, ground.y);
    // The point is already relative to the player's zone and must not be wrapped into another
    // level.
    at.needsNormalizing = false;
    return m_view.worldToScreen(at);
}

void WorldMap::addLabel(const ZonePosition& at, const float colour[3], int kind, float size, std::string text,
                        int target)
{
    MapLabel label;
    label.position = at;
    std::copy(colour, colour + 3, label.colour);
    label.kind = kind;
    label.size = size;
    label.text = std::move(text);
    label.target = target;
    m_labels.push_back(std::move(label));
}

void WorldMap::addLabels(const ZonePosition& player)
{
    // Labels are rebuilt from scratch each layout, so hover's enlargement lasts one frame.
    m_labels.clear();
    const bool atGate = isAtGate();
    float colour[3];
    std::string text;
    int code = 0;
    ZonePosition at;

    // The local player first (entity number -1 of the view).
    colourOf(0, colour);
    text.clear();
    if (m_view.getMapEntity(-1, true, at, text, code) && code != kNoMapColour) {
        colourOf(code, colour);
    }
    // The player's label is always index 0, which draw's layering relies on.
    addLabel(player, colour, MapLabel::Plain, 4.0f, text, -1);
    for (int number = 0; number < kEntityNumbers; ++number) {
        if (!m_view.getMapEntity(number, true, at, text, code)) {
            continue;
        }
        // Colour code kNoMapColour draws in colour 0.
        colourOf(code != kNoMapColour ? code : 0, colour);
        addLabel(at, colour, MapLabel::Plain, 4.0f, text, -1);
    }
    for (int i = 0; i < m_view.getCovenantCount(); ++i) {
        const CovenantBase* covenant = m_view.getCovenant(i);
        if (!covenant || covenant->destroyed) {
            continue;
        }
        const CovenantDefinition* definition = covenant->getDefinition();
        colourOf(definition ? definition->color : 0, colour);
        std::string line = covenant->getDisplayName() + " covenant location";
        if (atGate) {
            line += "\n^c008Right click to teleport to covenant";
        }
        // The target is the covenant's index in the view's list, destroyed ones included, so it
        // stays the index the gateToCovenant command names.
        addLabel(covenant->housePosition, colour, MapLabel::Covenant, 8.0f, line, i);
    }
    // Colour 8 set here stays in use for all gate, connection and town gate labels below.
    colourOf(8, colour);
    ZonePosition own = m_view.getReturnPosition();
    if (own.zone != -1) {
        // The player's own gate has no target, so clicking it sends nothing.
        addLabel(own, colour, MapLabel::Gate, 4.0f, "Player's Gate", -1);
    }
    // At a gate the clickable gates are drawn three times larger.
    const float gateSize = atGate ? 12.0f : 4.0f;
    std::vector<int> gates = m_view.getActivatedGateLevels();
    for (size_t i = 0; i < gates.size(); ++i) {
        int level = gates[i];
        if (level < 0 || level >= m_world.getLevelCount()) {
            continue;
        }
        const ExploredLevel* record = static_cast<size_t>(level) < m_levels.size()
                                          ? m_levels[static_cast<size_t>(level)].get()
                                          : nullptr;
        // A gate noted by notePortal takes precedence over the world's stored position.
        ZonePosition where =
            record && record->gate.zone != -1 ? record->gate : m_world.getStoredPosition(level);
        addLabel(where, colour, MapLabel::Gate, gateSize,
                 m_world.getLevelName(level) + " Gate" + (atGate ? kGateHint : ""), static_cast<int>(i));
    }
    const float tile = m_world.getTileSize();
    for (size_t level = 0; level < m_levels.size(); ++level) {
        const ExploredLevel* record = m_levels[level].get();
        if (!record) {
            continue;
        }
        std::vector<MapConnection> connections = m_world.getConnections(static_cast<int>(level));
        for (size_t i = 0; i < connections.size(); ++i) {
            // A portal noted for this slot replaces the world's connection position.
            ZonePosition where = i < record->connections.size() && record->connections[i].zone != -1
                                     ? record->connections[i]
                                     : connections[i].position;
            int tx = static_cast<int>(std::floor(where.x / tile));
            int ty = static_cast<int>(std::floor(where.y / tile));
            // Connections show only once their tile is over a quarter visible.
            if (getTileVisibility(tx, ty, where.zone) > 0.25f) {
                addLabel(where, colour, MapLabel::Gate, 4.0f,
                         "To " + m_world.getLevelName(connections[i].targetLevel), -1);
            }
        }
    }
    std::vector<ZonePosition> townGates = m_world.getTownGates();
    for (size_t i = 0; i < townGates.size(); ++i) {
        addLabel(townGates[i], colour, MapLabel::TownGate, gateSize,
                 std::string("Town Gate") + (atGate ? kGateHint : ""), static_cast<int>(i));
    }
    float edgeColour[3];
    // Level-edge connections use colour 7 and need more than half visibility.
    colourOf(7, edgeColour);
    for (size_t level = 0; level < m_levels.size(); ++level) {
        if (!m_levels[level]) {
            continue;
        }
        const int l = static_cast<int>(level);
        for (int edge = 0; edge < 4; ++edge) {
            int other = -1, tx = 0, ty = 0;
            if (!m_world.getEdgeLabel(l, edge, other, tx, ty)) {
                continue;
            }
            if (getTileVisibility(tx, ty, l) > 0.5f) {
                ZonePosition where(l, (static_cast<float>(tx) + 0.5f) * tile,
                                   (static_cast<float>(ty) + 0.5f) * tile);
                addLabel(where, edgeColour, MapLabel::Connection, 8.0f,
                         "Connection from " + m_world.getLevelName(l) + " to " + m_world.getLevelName(other),
                         -1);
            }
        }
    }
    for (int type : kNpcAreaTypes) {
        ZonePosition where = m_world.getNpcPosition(type);
        if (where.zone == -1) {
            continue;
        }
        // NPC types 6 and above use colour 8, the others colour 3.
        colourOf(type >= 6 ? 8 : 3, colour);
        addLabel(where, colour, MapLabel::Plain, 4.0f, "$$NpcType" + getNpcTypeName(type) + "$$ area", -1);
    }
}

int WorldMap::labelAt(int x, int y) const
{
    int found = -1;
    // Starting at the reach makes labels at 10 pixels or more never match.
    float best = kHoverReach;
    // Only the labels drawn: those of shown levels inside the open area.
    const std::array<float, 4> area = openArea();
    for (size_t i = 0; i < m_labels.size(); ++i) {
        if (!isLevelShown(m_labels[i].position.zone)) {
            continue;
        }
        Vec2 at = screenPoint(mapPoint(m_labels[i].position));
        if (!within(at, area)) {
            continue;
        }
        float d = std::hypot(at.x - static_cast<float>(x), at.y - static_cast<float>(y));
        // Ties keep the earlier label.
        if (d < best) {
            best = d;
            found = static_cast<int>(i);
        }
    }
    return found;
}

void WorldMap::hover()
{
    // The tooltip is cleared first, so it disappears when the pointer leaves every label.
    m_tooltipText.clear();
    int mx = 0, my = 0;
    if (const Input* input = Input::instance()) {
        input->getMousePosition(mx, my);
    }
    m_hovered = labelAt(mx, my);
    if (m_hovered >= 0) {
        MapLabel& label = m_labels[static_cast<size_t>(m_hovered)];
        const Vec2 at = screenPoint(mapPoint(label.position));
        // The hovered marker is drawn four times its size, e.g. 4 grows to 16.
        label.size *= 4.0f;
        m_tooltipText = label.text;
        m_tooltipSize = {8.0f, 8.0f};
        // The tooltip box is 8 × 8, centred on the label's screen point.
        m_tooltipPosition = {at.x - 4.0f, at.y - 4.0f};
    }
}

void WorldMap::layout()
{
    m_originX = 0;
    m_originY = 0;
    if (m_world.getLevelCount() > 0) {
        // Level 0's grid cell is the origin; with no levels it is (0, 0).
        m_world.getGridPosition(0, m_originX, m_originY);
    }
    m_player = m_view.getPlayerPosition();
    m_labels.clear();
    m_names.clear();
    if (m_player.zone == -1) {
        m_tooltipText.clear();
        m_hovered = -1;
        return;
    }
    m_offGrid = false;
    if (m_player.zone >= 0 && m_player.zone < m_world.getLevelCount()) {
        int gx = 0, gy = 0;
        m_world.getGridPosition(m_player.zone, gx, gy);
        // The player's level is off the grid when either grid coordinate is negative; it is then
        // drawn alone at the origin.
        m_offGrid = gx < 0 || gy < 0;
    }

    int largestX = 0, largestY = 0;
    for (int level = 0; level < m_world.getLevelCount(); ++level) {
        if (!isKnownLevel(level)) {
            continue;
        }
        int gx = 0, gy = 0;
        m_world.getGridPosition(level, gx, gy);
        largestX = std::max(largestX, gx - m_originX);
        largestY = std::max(largestY, gy - m_originY);
    }
    // Map size grows with the farthest known level: largest offsets (2, 1) give (2 + 1 + 2) × 16 =
    // 80.
    m_mapSize = (largestX + largestY + 2) * 16;
    UIScrollBar* vertical = getVerticalBar();
    UIScrollBar* horizontal = getHorizontalBar();
    // Ranges are set only when the size changed, so the bars keep their scroll position from frame
    // to frame.
    if (vertical && m_verticalSize != m_mapSize) {
        vertical->setRange(3 * m_mapSize, 60);
        m_verticalSize = m_mapSize;
    }
    if (horizontal && m_horizontalSize != m_mapSize) {
        horizontal->setRange(3 * m_mapSize, 60);
        m_horizontalSize = m_mapSize;
    }
    if (m_recentre) {
        Vec2 at = mapPoint(m_player);
        // Inverts groundPoint for the player's map point: column (x + y)/8 and row column − x/4,
        // so (40, 24) gives column 8 and row −2.
        int column = static_cast<int>(std::floor((at.x + at.y) / 8.0f));
        int row = static_cast<int>(std::floor(static_cast<float>(column) - at.x / 4.0f));
        if (horizontal) {
            horizontal->scrollTo(column);
        }
        if (vertical) {
            // The vertical bar is reversed, so the row is turned into an item from the bottom.
            vertical->scrollTo(m_mapSize - row - 1);
        }
    }
    // The position is read back from the bars, which may have kept the scroll within their range.
    if (vertical) {
        m_viewRow = m_mapSize - vertical->getFirstVisible() - 1;
    }
    if (horizontal) {
        m_viewColumn = horizontal->getFirstVisible();
    }

    addLabels(m_player);
    // Hover runs after the labels are rebuilt, since labelAt indexes the new list.
    hover();

    // Names are shown unless the wm_showZoneNames variable exists and is 0.
    if (!m_showZoneNames.isValid() || m_showZoneNames.getInt() != 0) {
        for (size_t level = 0; level < m_levels.size(); ++level) {
            const int l = static_cast<int>(level);
            if (!m_levels[level] || !isLevelShown(l)) {
                continue;
            }
            Vec2 centre = levelCentre(l);
            if (m_offGrid) {
                // Off the grid the name is raised 70 map units above the level's centre.
                centre.y -= 70.0f;
            }
            m_names.push_back({m_world.getLevelName(l), centre, m_view.playerHasQuestInLevel(l)});
        }
    }
    // Recentring happens once per opening; afterwards the bars move freely.
    m_recentre = false;
}

std::array<float, 4> WorldMap::openArea() const
{
    // Without bars the open area is the full 640 × 480 screen.
    std::array<float, 4> area{0.0f, 0.0f, 640.0f, 480.0f};
    if (const UIWidget* bar = m_verticalBar.get()) {
        const Vec2 at = bar->getScreenPosition();
        area[1] = at.y;
        // The vertical bar's left edge is the area's right side, and its height sets the top and
        // bottom.
        area[2] = at.x;
        area[3] = at.y + bar->getSize().y;
    }
    if (const UIWidget* bar = m_horizontalBar.get()) {
        // The horizontal bar's top caps the bottom edge.
        area[3] = std::min(area[3], bar->getScreenPosition().y);
    }
    return area;
}

// A name stands just above its level's square on the screen, centred over it,
// so that the marks inside the level stay clear of it (off the grid, centred
// on its raised middle). It is kept inside the map's open area, clear of the
// bars, of the Close button above the area and of the status texts around
// it; a level whose middle lies outside that area has its name left out, and
// so has one that the message log, drawn over the map, would cover.
bool WorldMap::placeName(const NameMark& name, Vec2 size, Vec2& out) const
{
    // A name whose level's middle is off the open area is dropped before any placement.
    const Vec2 middle = screenPoint(name.at);
    const std::array<float, 4> area = openArea();
    if (!within(middle, area)) {
        return false;
    }
    out = {middle.x - size.x * 0.5f, middle.y - size.y * 0.5f};
    if (!m_offGrid) {
        const float half = kLevelSpan * 0.5f;
        float top = middle.y;
        for (const Vec2 corner :
             {Vec2{-half, -half}, Vec2{half, -half}, Vec2{-half, half}, Vec2{half, half}}) {
            // The level's highest screen point is the least y of its four corners.
            top = std::min(top, screenPoint({name.at.x + corner.x, name.at.y + corner.y}).y);
        }
        // Two pixels of gap above the square's top.
        out.y = top - size.y - 2.0f;
    }
    // Clamped so the whole text box stays in the area; a text wider than the area ends at its left
    // edge.
    out.x = std::max(area[0], std::min(out.x, area[2] - size.x));
    out.y = std::max(area[1], std::min(out.y, area[3] - size.y));
    std::array<float, 4> log;
    // The log's box uses the same x0, y0, x1, y1 order; any overlap hides the name.
    return !(m_drawing && m_drawing->messageLogBox(log) && out.x < log[2] && log[0] < out.x + size.x &&
             out.y < log[3] && log[1] < out.y + size.y);
}

void WorldMap::draw()
{
    // Without a drawing interface only the layout runs, so state is still updated.
    if (!m_drawing) {
        layout();
        return;
    }
    // The map stands in place of the scene: the screen is cleared first.
    m_drawing->setupPlayerCamera(1.0f, true);
    // Layout runs after the camera is set up, since screenPoint goes through the view's camera.
    layout();
    // With no player the overlay is restored and nothing is drawn.
    if (m_player.zone == -1) {
        m_drawing->setOrthoOverlay();
        return;
    }
    // The squares, names and marks stay inside the open area, off the bars
    // and the windows around it (the hot bar, the status texts).
    const std::array<float, 4> area = openArea();
    m_drawing->setClip(true, area);
    float white[3];
    colourOf(0, white);
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    auto groundCorner = [this](Vec2 map) {
        Vec2 g = groundPoint(map);
        ZonePosition at(m_player.zone, g.x, g.y);
        at.needsNormalizing = false;
        return at;
    };
    for (size_t level = 0; level < m_levels.size(); ++level) {
        ExploredLevel* record = m_levels[level].get();
        if (!record || !isLevelShown(static_cast<int>(level))) {
            continue;
        }
        // Dirty textures are uploaded just before use, so cells raised since the last frame show.
        uploadLevel(*record);
        Vec2 centre = levelCentre(static_cast<int>(level));
        Vec2 corner{centre.x - kLevelSpan * 0.5f, centre.y - kLevelSpan * 0.5f};
        // Each level is a ground quad of side 128 from its map corner, in the player's zone.
        m_drawing->drawGroundQuad(record->texture, groundCorner(corner), kLevelSpan, uv, false, white, 1.0f);
    }

    m_drawing->setOrthoOverlay();
    UISystem* ui = UISystem::instance();
    // Names use the interface's default font, or the key font when there is no interface.
    const ResourceHandle& font = ui ? ui->getDefaultFont() : m_keyFont;
    for (const NameMark& name : m_names) {
        const Vec2 size = m_drawing->layoutText(font, name.text);
        Vec2 at;
        if (!placeName(name, size, at)) {
            continue;
        }
        float colour[3];
        // Names of levels with a quest use colour 2.
        colourOf(name.questLevel ? 2 : 0, colour);
        m_drawing->drawText(font, name.text, static_cast<int>(at.x), static_cast<int>(at.y), colour, false,
                            1.0f);
    }
    m_drawing->setClip(false, area);
    if (ui) {
        const UISettings& s = ui->getSettings();
        // One row a standing covenant, in the list's order: a fallen one
        // leaves no empty row in the key.
        std::vector<const CovenantBase*> standing;
        for (int i = 0; i < m_view.getCovenantCount(); ++i) {
            const CovenantBase* covenant = m_view.getCovenant(i);
            if (covenant && !covenant->destroyed) {
                standing.push_back(covenant);
            }
        }
        const size_t count = standing.size();
        for (size_t i = 0; i < count; ++i) {
            const CovenantBase* covenant = standing[i];
            // Rows stack upward and end one line above the key position: with three covenants, the
            // first sits three lines above it.
            float y =
                std::round(s.worldMapKeyPosition.y - static_cast<float>(count - i) * s.worldMapKeyLineSpace);
            float x = std::round(s.worldMapKeyPosition.x);
            const CovenantDefinition* definition = covenant->getDefinition();
            float colour[3];
            colourOf(definition ? definition->color : 0, colour);
            m_drawing->drawImage(m_cross, x, y, x + s.worldMapKeyMarkerSize, y + s.worldMapKeyMarkerSize,
                                 1.0f, colour, false, false);
            // The key font is used when loaded, otherwise the names' font.
            m_drawing->drawText(m_keyFont.isValid() ? m_keyFont : font, covenant->getDisplayName(),
                                static_cast<int>(std::round(s.worldMapKeyTextOffset)), static_cast<int>(y),
                                white, false, 1.0f);
        }
    }

    // The camera is set again without clearing, so the markers go over the quads.
    m_drawing->setupPlayerCamera(1.0f, false);
    m_drawing->setClip(true, area);
    // A house stands among the town's people and areas, and a new player
    // at home: the covenants' crosses go over every dot, the player's (the
    // first label) over the others.
    auto layer = [this](size_t i) { return m_labels[i].kind == MapLabel::Covenant ? 2 : i == 0 ? 1 : 0; };
    // Pass 0 draws ordinary labels, pass 1 the player, pass 2 the covenants, each later pass on
    // top.
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < m_labels.size(); ++i) {
            const MapLabel& label = m_labels[i];
            if (layer(i) != pass || !isLevelShown(label.position.zone)) {
                continue;
            }
            Vec2 at = mapPoint(label.position);
            // Covenants use the plus image and everything else the circle, both centred on the
            // label with side twice its size.
            m_drawing->drawGroundImage(label.kind == MapLabel::Covenant ? m_plus : m_circle,
                                       groundCorner({at.x - label.size, at.y - label.size}),
                                       2.0f * label.size, label.colour, 1.0f);
        }
    }
    // The clip is lifted and the overlay set again for the interface drawn after the map.
    m_drawing->setClip(false, area);
    m_drawing->setOrthoOverlay();
}
