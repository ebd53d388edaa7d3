/*
 * Places and draws framed help boxes on the 640 × 480 interface. While Alt or Ctrl is held, draw,
 * handleMouseButton and findLabelAtMouse each call placeLabels, which asks the client view for
 * every entity's label, puts each above a square round its point with placeBox and shifts it off
 * earlier labels, windows and the mini-map with avoidPlaced, recording it in m_placed. Otherwise
 * draw shows the current tooltip: wrap breaks its lines, placeTooltip places it, and any second
 * text is tied to the first box's upper right corner by placeAtPoint. bounds and frameWidth keep
 * every box's frame on the screen, and m_placed is emptied at the start of each placeLabels call,
 * so labels are laid out anew on each call.
 */
#include "ui/widgets/UIHelp.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCodes.h"
#include "graphics/text/TextLayout.h"
#include "ui/ClientView.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/maps/MiniMap.h"

#include <algorithm>

namespace {

// Labels are asked for entity numbers 0 to 999 only; any higher number never gets one.
constexpr int kEntityNumbers = 1000;
// Side of the square anchor centred on an entity's screen point; placeAtPoint also uses it as the
// drop below a point when there is no room above.
constexpr float kLabelAnchor = 32.0f;
// Frame width used when the upper-left corner image is missing or has no width.
constexpr float kBorderFallback = 4.0f;
// The widest line of a hover box: a longer one is broken at blanks.
constexpr float kWidestLine = 400.0f;

// The eight frame pieces in the order of drawBox's rectangle table; the width of the first one,
// the upper-left corner, is the frame width.
const char* const kBorderImages[8] = {
    "Textures/helpBorderUpperLeft.tga",  "Textures/helpBorderTop.tga",
    "Textures/helpBorderUpperRight.tga", "Textures/helpBorderRight.tga",
    "Textures/helpBorderLowerRight.tga", "Textures/helpBorderBottom.tga",
    "Textures/helpBorderLowerLeft.tga",  "Textures/helpBorderLeft.tga",
};

// Into [low, high] along one axis, its start at low when it is longer.
float keepWithin(float at, float size, float low, float high)
{
    // Example with low 5 and high 635: at 600 with size 100 gives min(600, 535) = 535; size 700
    // gives min(600, -65) = -65, then max(5, -65) = 5.
    return std::max(low, std::min(at, high - size));
}

} // namespace

bool HelpBox::overlaps(const HelpBox& other) const
{
    // Half-open test: boxes that only touch along an edge do not overlap, so labels may lie flush
    // against each other.
    return position.x < other.position.x + other.size.x && other.position.x < position.x + size.x &&
           position.y < other.position.y + other.size.y && other.position.y < position.y + size.y;
}

bool HelpBox::contains(float x, float y) const
{
    // Left and top edges count as inside, right and bottom do not, matching overlaps.
    return x >= position.x && x < position.x + size.x && y >= position.y && y < position.y + size.y;
}

UIHelp::UIHelp()
{
    UISystem* ui = UISystem::instance();
    // Without a UI system or a drawing the handles stay invalid: frameWidth then falls back to
    // kBorderFallback and drawBox skips the background and frame.
    if (UIDrawing* drawing = ui ? ui->getDrawing() : nullptr) {
        for (int i = 0; i < 8; ++i) {
            m_borders[i] = drawing->acquireImage(kBorderImages[i], 6);
        }
        m_background = drawing->acquireImage("UIBlack", 6);
    }
}

UIHelp::~UIHelp() = default;

void UIHelp::copyFrom(const UIHelp& other)
{
    // m_placed is not copied, so the copy starts with no boxes recorded.
    copyBaseFrom(other);
    m_basePosition = other.m_basePosition;
    m_baseSize = other.m_baseSize;
    m_margin = other.m_margin;
    m_gap = other.m_gap;
    for (int i = 0; i < 8; ++i) {
        m_borders[i] = other.m_borders[i];
    }
    m_background = other.m_background;
}

bool UIHelp::parseParm(const std::string& keyword, TextReader& reader)
{
    // Each of the two keywords reads one Vec2; any other keyword goes to UIWidget's parser.
    if (equalsNoCase(keyword, "basePosition")) {
        m_basePosition = reader.getVec2();
        return false;
    }
    if (equalsNoCase(keyword, "baseSize")) {
        m_baseSize = reader.getVec2();
        return false;
    }
    return UIWidget::parseParm(keyword, reader);
}

bool UIHelp::isLabelKeyHeld()
{
    const Input* input = Input::instance();
    // Alt or Ctrl on either side of the keyboard; false when there is no input system.
    return input && (input->isKeyHeld(DIK_LMENU) || input->isKeyHeld(DIK_RMENU) ||
                     input->isKeyHeld(DIK_LCONTROL) || input->isKeyHeld(DIK_RCONTROL));
}

UIHelp::Bounds UIHelp::bounds() const
{
    // The frame is drawn outside the box: the box keeps its width of room
    // from every edge of the screen, and 5 at the least at the sides.
    const float frame = frameWidth();
    // Example: frame 4 gives left 5, top 4, right 635, bottom 476; frame 8 gives left 8, top 8,
    // right 632, bottom 472.
    return {std::max(kLeftEdge, frame), 0.0f + frame, std::min(kRightEdge, kScreenWidth - frame),
            kScreenHeight - frame};
}

float UIHelp::frameWidth() const
{
    UISystem* ui = UISystem::instance();
    UIDrawing* drawing = ui ? ui->getDrawing() : nullptr;
    Vec2 corner = drawing && m_borders[0].isValid() ? drawing->imageSize(m_borders[0]) : Vec2();
    return corner.x > 0.0f ? corner.x : kBorderFallback;
}

HelpBox UIHelp::placeBox(Vec2 textSize, Vec2 anchorPosition, Vec2 anchorSize, bool below) const
{
    const Bounds in = bounds();
    HelpBox box;
    // The text plus a margin on every side: text 100 × 30 with margin 5 gives a 110 × 40 box.
    box.size = {textSize.x + 2.0f * m_margin.x, textSize.y + 2.0f * m_margin.y};
    if (anchorSize.x == 0.0f && anchorSize.y == 0.0f) {
        box.position = {keepWithin(m_basePosition.x, box.size.x, in.left, in.right),
                        keepWithin(m_basePosition.y, box.size.y, in.top, in.bottom)};
        return box;
    }
    // Centred across the anchor, then kept within the bounds.
    float x = anchorPosition.x + anchorSize.x * 0.5f - box.size.x * 0.5f;
    box.position.x = keepWithin(x, box.size.x, in.left, in.right);
    const float aboveY = anchorPosition.y - m_gap.y - box.size.y;
    const float belowY = anchorPosition.y + anchorSize.y + m_gap.y;
    // Example with anchor y 100, anchor height 32, gap 20 and a 40-high box: above is 100 - 20 -
    // 40 = 40, below is 152. When neither fits, the box is centred on the screen height.
    float y = kScreenHeight * 0.5f - box.size.y * 0.5f;
    // A requested `below` that does not fit falls to the screen centre, not to the place above.
    if (!below && aboveY >= in.top) {
        y = aboveY;
    } else if (belowY + box.size.y <= in.bottom) {
        y = belowY;
    }
    // An anchor above the screen's top puts "below" above it too.
    box.position.y = keepWithin(y, box.size.y, in.top, in.bottom);
    return box;
}

HelpBox UIHelp::placeAtPoint(Vec2 textSize, Vec2 point) const
{
    const Bounds in = bounds();
    HelpBox box;
    box.size = {textSize.x + 2.0f * m_margin.x, textSize.y + 2.0f * m_margin.y};
    // Right of the point by the margin; when that passes the right bound, left of the point by the
    // margin.
    float x = point.x + m_margin.x;
    if (x + box.size.x > in.right) {
        x = point.x - m_margin.x - box.size.x;
    }
    box.position.x = keepWithin(x, box.size.x, in.left, in.right);
    // Bottom edge at the point; above the top bound it drops to 32 below the point, and past the
    // bottom bound it is centred.
    float y = point.y - box.size.y;
    if (y < in.top) {
        y = point.y + kLabelAnchor;
        if (y + box.size.y > in.bottom) {
            y = kScreenHeight * 0.5f - box.size.y * 0.5f;
        }
    }
    box.position.y = keepWithin(y, box.size.y, in.top, in.bottom);
    return box;
}

HelpBox UIHelp::avoidPlaced(HelpBox box)
{
    // The result is dropped: without `offWindows` the box is always recorded, moved or not.
    avoidPlaced(box, false);
    return box;
}

bool UIHelp::avoidPlaced(HelpBox& placedBox, bool offWindows)
{
    // Works on a copy, so the caller's box is left unchanged when false is returned.
    const HelpBox box = placedBox;
    const Bounds in = bounds();
    // A place off the screen is no place: the label must be read whole.
    auto isFree = [this, &in, offWindows](const HelpBox& candidate) {
        return candidate.position.x >= in.left && candidate.position.y >= in.top &&
               candidate.position.x + candidate.size.x <= in.right &&
               candidate.position.y + candidate.size.y <= in.bottom &&
               std::none_of(m_placed.begin(), m_placed.end(),
                            [&candidate](const HelpBox& placed) { return candidate.overlaps(placed); }) &&
               !(offWindows && liesOverWindow(candidate));
    };
    HelpBox chosen = box;
    if (!isFree(box)) {
        // Up, then down by the box's height, then right by its width; the
        // last try stands when nothing is free.
        const Vec2 steps[3] = {{0.0f, -box.size.y}, {0.0f, box.size.y}, {box.size.x, 0.0f}};
        bool found = false;
        for (int direction = 0; direction < 3 && !found; ++direction) {
            // Whole box lengths from the original place, k = 1 to kAvoidSteps: a 40-high box at y
            // 200 tries 160, 120, … upward, then 240, 280, … downward, then steps of its width to
            // the right.
            for (int k = 1; k <= kAvoidSteps; ++k) {
                chosen.position = {box.position.x + steps[direction].x * static_cast<float>(k),
                                   box.position.y + steps[direction].y * static_cast<float>(k)};
                if (isFree(chosen)) {
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            // After all tries the last position, eight widths to the right, is pulled back into
            // the bounds and may still overlap; with `offWindows` it is refused when it lies over
            // a window, and nothing is recorded.
            chosen.position = {keepWithin(chosen.position.x, chosen.size.x, in.left, in.right),
                               keepWithin(chosen.position.y, chosen.size.y, in.top, in.bottom)};
            if (offWindows && liesOverWindow(chosen)) {
                return false;
            }
        }
    }
    // Recorded so that later boxes of the same pass keep off it.
    m_placed.push_back(chosen);
    placedBox = chosen;
    return true;
}

const ResourceHandle& UIHelp::textFont() const
{
    if (m_font.isValid()) {
        // The widget's own font, else the UI default; with neither, the invalid m_font is
        // returned.
        return m_font;
    }
    UISystem* ui = UISystem::instance();
    return ui ? ui->getDefaultFont() : m_font;
}

Vec2 UIHelp::measure(const std::string& text) const
{
    UISystem* ui = UISystem::instance();
    UIDrawing* drawing = ui ? ui->getDrawing() : nullptr;
    // Zero without a drawing, so a box then shrinks to its margins.
    return drawing ? drawing->layoutText(textFont(), text) : Vec2();
}

// A hover box's lines are broken to fit: one line of a long description
// (a statistic's) ran off the screen.
std::string UIHelp::wrap(const std::string& text) const
{
    std::string shown = TextLayout::prepare(text);
    const Bounds in = bounds();
    // The narrower of 400 and the usable width less margins: bounds 5 to 635 with margin 5 give
    // min(400, 620) = 400.
    float width = std::min(kWidestLine, in.right - in.left - 2.0f * m_margin.x);
    // Lines that would reach past the screen's foot take its whole width.
    for (int pass = 0; pass < 2; ++pass) {
        std::string out;
        for (const std::string& line :
             TextLayout::breakLines(shown, width, [this](const std::string& l) { return measure(l).x; })) {
            out += (out.empty() ? "" : "\n") + line;
        }
        // The first pass is kept when the whole box fits the usable height; the second pass is
        // kept as it stands.
        if (pass == 1 || measure(out).y + 2.0f * m_margin.y <= in.bottom - in.top) {
            return out;
        }
        // The full usable width, 620 in the example above.
        width = in.right - in.left - 2.0f * m_margin.x;
    }
    return shown;
}

HelpBox UIHelp::tooltipBox(const UITooltip& tooltip) const
{
    HelpBox box;
    // Whether a place clear of windows was found is ignored: the box is the one placeTooltip left
    // in `out`.
    placeTooltip(tooltip, box);
    return box;
}

bool UIHelp::placeTooltip(const UITooltip& tooltip, HelpBox& out) const
{
    // Measured after wrapping, so the box fits the lines draw shows.
    const Vec2 text = measure(wrap(tooltip.text));
    const HelpBox box = placeBox(text, tooltip.position, tooltip.size, tooltip.below);
    out = box;
    // Without clearOfWindows the first place stands even over a window.
    if (!tooltip.clearOfWindows || !liesOverWindow(box)) {
        return true;
    }
    // Above its anchor or below it, then aside step by step: the nearest
    // place clear of the windows.
    const HelpBox under = placeBox(text, tooltip.position, tooltip.size, !tooltip.below);
    const Bounds in = bounds();
    // Shifts of 8 pixels per step, up to 320: each step tries the preferred side, then the
    // opposite side of the anchor, left before right; the first clear try wins.
    for (int step = 0; step <= 40; ++step) {
        for (const HelpBox& start : {box, under}) {
            for (const float side : {-1.0f, 1.0f}) {
                HelpBox tried = start;
                tried.position.x = keepWithin(start.position.x + side * 8.0f * static_cast<float>(step),
                                              start.size.x, in.left, in.right);
                if (!liesOverWindow(tried)) {
                    out = tried;
                    return true;
                }
            }
        }
    }
    return false;
}

bool UIHelp::liesOverWindow(const HelpBox& box) const
{
    UISystem* ui = UISystem::instance();
    if (!ui) {
        return false;
    }
    // The frame counts, so the tested rectangle is the box grown by the frame width on each side.
    const float b = frameWidth();
    const float left = box.position.x - b, top = box.position.y - b;
    const float right = box.position.x + box.size.x + b, bottom = box.position.y + box.size.y + b;
    // The mini-map mask is only tested while the mini-map is drawn, with the same half-open rule
    // as HelpBox::overlaps.
    if (const MiniMap* map = MiniMap::instance(); map && map->isDrawn()) {
        const UISettings& s = ui->getSettings();
        if (left < s.miniMapMaskPosition.x + s.miniMapMaskSize.x && s.miniMapMaskPosition.x < right &&
            top < s.miniMapMaskPosition.y + s.miniMapMaskSize.y && s.miniMapMaskPosition.y < bottom) {
            return true;
        }
    }
    return ui->windowOverBox(left, top, right, bottom);
}

std::vector<UIHelp::Label> UIHelp::placeLabels()
{
    std::vector<Label> labels;
    // Labels are placed in entity-number order, so lower numbers take the free places first.
    clearPlaced();
    UISystem* ui = UISystem::instance();
    ClientView* view = ui ? ui->getClientView() : nullptr;
    if (!view) {
        return labels;
    }
    for (int number = 0; number < kEntityNumbers; ++number) {
        std::string text;
        Vec2 screen;
        if (!view->getEntityLabel(number, text, screen) || text.empty()) {
            continue;
        }
        // Entities whose point is off the screen get no label.
        if (screen.x < 0.0f || screen.x >= 640.0f || screen.y < 0.0f || screen.y >= kScreenHeight) {
            continue;
        }
        // Measured after unescaping, so the box is sized for the same text that is drawn.
        unescapeNewlines(text);
        // A 32-pixel square centred on the entity's point, so with room the label sits m_gap above
        // that square.
        HelpBox box =
            placeBox(measure(text), {screen.x - kLabelAnchor * 0.5f, screen.y - kLabelAnchor * 0.5f},
                     {kLabelAnchor, kLabelAnchor});
        // A label lies over no window nor the mini-map: one with no place
        // beside them is not shown (its thing is clicked in the world).
        if (avoidPlaced(box, true)) {
            labels.push_back({number, text, box});
        }
    }
    return labels;
}

int UIHelp::findLabelAtMouse()
{
    // Without the key no layout is done at all.
    if (!isLabelKeyHeld()) {
        return -1;
    }
    int x = 0, y = 0;
    if (const Input* input = Input::instance()) {
        input->getMousePosition(x, y);
    }
    // Labels are placed again here, so the hit test matches draw's layout as long as nothing on
    // the screen has moved.
    for (const Label& label : placeLabels()) {
        if (label.box.contains(static_cast<float>(x), static_cast<float>(y))) {
            return label.entity;
        }
    }
    return -1;
}

void UIHelp::drawBox(const HelpBox& box, const std::string& text, float alpha)
{
    UISystem* ui = UISystem::instance();
    UIDrawing* drawing = ui ? ui->getDrawing() : nullptr;
    if (!drawing) {
        return;
    }
    // Text, frame and background share one colour, taken from colour entry 0.
    Color white = ColorSystem::getColor(0);
    const float colour[3] = {white.r, white.g, white.b};
    float x0 = box.position.x, y0 = box.position.y;
    float x1 = x0 + box.size.x, y1 = y0 + box.size.y;
    if (m_background.isValid()) {
        // Only the background takes the given alpha; the frame pieces are drawn fully opaque.
        drawing->drawImage(m_background, x0, y0, x1, y1, alpha, colour, false, false);
    }
    const float b = frameWidth();
    // Corners outside the box's corners, edges along its sides: upper left,
    // top, upper right, right, lower right, bottom, lower left, left.
    const float pieces[8][4] = {
        {x0 - b, y0 - b, x0, y0}, {x0, y0 - b, x1, y0}, {x1, y0 - b, x1 + b, y0}, {x1, y0, x1 + b, y1},
        {x1, y1, x1 + b, y1 + b}, {x0, y1, x1, y1 + b}, {x0 - b, y1, x0, y1 + b}, {x0 - b, y0, x0, y1},
    };
    for (int i = 0; i < 8; ++i) {
        if (m_borders[i].isValid()) {
            drawing->drawImage(m_borders[i], pieces[i][0], pieces[i][1], pieces[i][2], pieces[i][3], 1.0f,
                               colour, false, false);
        }
    }
    // Text starts one margin inside the box, truncated to whole pixels.
    drawing->drawText(textFont(), text, static_cast<int>(x0 + m_margin.x), static_cast<int>(y0 + m_margin.y),
                      colour, false, 1.0f);
}

void UIHelp::draw()
{
    if (!isVisible()) {
        return;
    }
    // While the key is held, labels replace the tooltip entirely.
    if (isLabelKeyHeld()) {
        for (const Label& label : placeLabels()) {
            drawBox(label.box, label.text, 1.0f);
        }
        return;
    }
    UISystem* ui = UISystem::instance();
    UITooltip tooltip;
    if (!ui || !ui->getTooltip(tooltip) || tooltip.text.empty()) {
        return;
    }
    // Wrapped the same way placeTooltip measures it, so the lines fit the box.
    const std::string text = wrap(tooltip.text);
    HelpBox box;
    // A hover of the world with no place beside the windows is not shown:
    // it belongs under them.
    if (!placeTooltip(tooltip, box)) {
        return;
    }
    drawBox(box, text, tooltip.alpha);
    if (!tooltip.secondText.empty()) {
        const std::string second = wrap(tooltip.secondText);
        // Tied to the first box's upper right corner: right of it by the margin with its bottom at
        // the first box's top, unless placeAtPoint must move it. It is not kept clear of windows.
        HelpBox tied = placeAtPoint(measure(second), {box.position.x + box.size.x, box.position.y});
        drawBox(tied, second, tooltip.alpha);
    }
}

bool UIHelp::handleMouseButton(int button, bool down, int x, int y)
{
    UISystem* ui = UISystem::instance();
    ClientView* view = ui ? ui->getClientView() : nullptr;
    // Only a press of button 0, with a local player and the label key held; everything else is
    // passed on.
    if (!isVisible() || button != 0 || !down || !view || !view->hasLocalPlayer() || !isLabelKeyHeld()) {
        return false;
    }
    for (const Label& label : placeLabels()) {
        if (label.box.contains(static_cast<float>(x), static_cast<float>(y))) {
            // The first label in entity-number order under the point is selected.
            view->selectEntity(label.entity);
            return true;
        }
    }
    return false;
}
