// Fonts and text of the graphics system: the standard fonts, drawing and
// measuring text, and the font helpers.
#include "graphics/GraphicsSystem.h"

#include "engine/resources/ResourceSystem.h"
#include "graphics/ScreenGeometry.h"
#include "graphics/StageDrawer.h"
#include "graphics/shaders/Shader.h"
#include "graphics/text/FontResource.h"
#include "graphics/text/TextLayout.h"

namespace {

// Null when there is no resource system or the handle is invalid, so each caller tests a single
// pointer.
const FontResource* resolveFont(const ResourceHandle& handle)
{
    ResourceSystem* resources = ResourceSystem::instance();
    return resources && handle.isValid() ? resources->getAs<FontResource>(handle) : nullptr;
}

// A "^f" code: the list font and the font that draws it.
TextLayout::FontSwitch fontSwitcher(GraphicsSystem& graphics)
{
    // The callable keeps a reference to graphics and must not outlive it. When the entry's font
    // does not resolve, it returns false and leaves both out-parameters untouched. Otherwise the
    // drawing font is the next larger standard font, or the requested one when that does not
    // resolve.
    return [&graphics](int entry, const FontResource*& requested, const FontResource*& drawing) {
        // An entry outside the list is mapped to entry 0 inside getListFont.
        const ResourceHandle& handle = graphics.getListFont(entry);
        const FontResource* r = resolveFont(handle);
        if (!r) {
            return false;
        }
        const FontResource* d = resolveFont(graphics.nextLargerFont(handle));
        requested = r;
        drawing = d ? d : r;
        return true;
    };
}

} // namespace

// Every list slot starts empty and is loaded on first request by getListFont. The four standard
// handles are then filled from list entries. Because getListFont maps out-of-range entries to 0, a
// list of one name gives all four the same font.
void GraphicsSystem::setGameValues(const FrameGameValues& values)
{
    m_gameValues = values;
    m_listFonts.clear();
    m_listFonts.resize(values.fontNames.size());
    ResourceSystem* resources = ResourceSystem::instance();
    if (!resources || values.fontNames.empty()) {
        return;
    }
    // The log font is list entry 1, the default font entry 0.
    const int entries[4] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i) {
        m_fontHandles[static_cast<size_t>(i)] = getListFont(entries[i]);
    }
}

const ResourceHandle& GraphicsSystem::getListFont(int entry)
{
    // Returned by reference, so a static empty handle serves when there is no font list.
    static const ResourceHandle none;
    if (m_listFonts.empty()) {
        return none;
    }
    if (entry < 0 || entry >= static_cast<int>(m_listFonts.size())) {
        entry = 0;
    }
    ResourceHandle& handle = m_listFonts[static_cast<size_t>(entry)];
    ResourceSystem* resources = ResourceSystem::instance();
    // The first request loads the font and caches the handle in the list, so later requests for
    // the entry reuse it.
    if (!handle.isValid() && resources) {
        handle = resources->load(m_gameValues.fontNames[static_cast<size_t>(entry)]);
    }
    return handle;
}

const ResourceHandle& GraphicsSystem::getFontHandle(int index) const
{
    static const ResourceHandle none;
    return index >= 0 && index < 4 ? m_fontHandles[static_cast<size_t>(index)] : none;
}

const ResourceHandle& GraphicsSystem::nextLargerFont(const ResourceHandle& font) const
{
    // A standard font maps to the next standard slot only while r_higherResFonts is nonzero. The
    // last slot, and any handle outside the first three slots, map to themselves.
    if (getVar("r_higherResFonts").getInt() != 0 && font.isValid()) {
        for (int i = 0; i < 3; ++i) {
            if (m_fontHandles[static_cast<size_t>(i)] == font) {
                return m_fontHandles[static_cast<size_t>(i) + 1];
            }
        }
    }
    return font;
}

float GraphicsSystem::glyphAdvance(const FontResource& font, unsigned char character)
{
    // The result is the glyph's height field, as a float.
    return static_cast<float>(font.glyphs[character].height);
}

float GraphicsSystem::scaledGlyphWidth(const FontResource& a, const FontResource& b, unsigned char character)
{
    const FontResource::Glyph& ga = a.glyphs[character];
    // Width of a's glyph scaled by b's glyph height over a's: width 10 and heights 8 and 16 give
    // 20. A zero height in a returns 0 instead of dividing by it.
    if (ga.height == 0) {
        return 0.0f;
    }
    return static_cast<float>(ga.width) * (static_cast<float>(b.glyphs[character].height) / ga.height);
}

void GraphicsSystem::drawText(const ResourceHandle& font, const std::string& text, int x, int y,
                              const float colour[3], bool shadow, float opacity)
{
    const FontResource* requested = resolveFont(font);
    const FontResource* drawing = resolveFont(nextLargerFont(font));
    if (!drawing) {
        drawing = requested;
    }
    // Nothing is drawn unless the font in use, requested or its fallback, has a valid texture.
    if (!requested || !drawing || !drawing->texture.isValid()) {
        return;
    }
    TextLayout::Style style;
    style.x = static_cast<float>(x);
    style.y = static_cast<float>(y);
    std::copy(colour, colour + 3, style.colour);
    style.shadow = shadow;
    style.lineSpacing = m_textLineSpacing;
    // drawing is set here but left unset in layoutText, which only reads the result's size.
    style.drawing = true;
    auto switchFont = fontSwitcher(*this);
    TextLayout::Result result =
        TextLayout::walk(TextLayout::prepare(text), requested, drawing, style, switchFont);
    ResourceSystem& resources = ResourceSystem::get();
    for (const TextLayout::Run& run : result.runs) {
        // Each run is drawn with the shader of its own drawing font, because a ^f code can switch
        // fonts mid-text. A run whose shader does not resolve ends the call, so that run and every
        // later one stay undrawn.
        auto* shader = resources.getAs<Shader>(run.drawing->texture);
        if (!shader) {
            return;
        }
        // The shader is prepared before the run's quads go into the batch, and drawShaderStages
        // follows them, so each run is finished before the next run's shader is set up.
        prepareShader(shader);
        for (const TextLayout::Quad& q : run.quads) {
            ScreenGeometry::addTexturedRect(m_stageDrawer->batch(), q.x0, q.y0, q.x1, q.y1, q.uv, q.colour,
                                            opacity);
        }
        drawShaderStages(nullptr, false);
    }
}

Vec2 GraphicsSystem::layoutText(const std::string& text, const ResourceHandle& font)
{
    // Empty text or an invalid handle returns a default Vec2 without walking the layout.
    if (text.empty() || !font.isValid()) {
        return {};
    }
    const FontResource* requested = resolveFont(font);
    const FontResource* drawing = resolveFont(nextLargerFont(font));
    if (!requested) {
        return {};
    }
    TextLayout::Style style;
    style.lineSpacing = m_textLineSpacing;
    auto switchFont = fontSwitcher(*this);
    TextLayout::Result result = TextLayout::walk(TextLayout::prepare(text), requested,
                                                 drawing ? drawing : requested, style, switchFont);
    return {result.width, result.height};
}

std::vector<std::string> GraphicsSystem::wrapLines(const std::string& text, const ResourceHandle& font,
                                                   float width)
{
    // Each candidate line is measured whole through layoutText in the same font, so lines break by
    // the widths drawing uses.
    return TextLayout::breakLines(TextLayout::prepare(text), width,
                                  [&](const std::string& line) { return layoutText(line, font).x; });
}
