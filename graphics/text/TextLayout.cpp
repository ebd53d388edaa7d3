/*
 * Lays out text carrying caret codes. breakLines wraps text to a width using the caller's
 * measuring function and carries colour codes onto each new line. prepare translates the text and
 * unescapes its newlines. walk turns the text into textured quads grouped in one run per drawing
 * font, tracking the pen, a colour stack and the overall size. Sizes come from the requested font,
 * and the drawing font's widths are rescaled to the requested font's heights.
 */
#include "graphics/text/TextLayout.h"

#include "engine/core/ColorCodes.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Localization.h"
#include "graphics/text/FontResource.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Colour numbers from kColourCount upward fall back to colour 0. kRestoreColour pops the colour
// stack instead of setting a colour.
constexpr int kColourCount = 149;
constexpr int kRestoreColour = 145;
constexpr int kShadowColour = 10;

// A caret, a letter and three digits.
bool codeAt(std::string_view text, size_t i, char& letter, int& number)
{
    // For example, ^c012 gives letter c and number 12. Fewer than five characters left, or a
    // non-digit, means no code.
    if (i + 5 > text.size() || text[i] != '^' || !std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
        return false;
    }
    number = 0;
    for (size_t k = i + 2; k < i + 5; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) {
            return false;
        }
        number = number * 10 + (text[k] - '0');
    }
    letter = text[i + 1];
    return true;
}

void setColour(float out[3], const Color& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

} // namespace

std::vector<std::string> TextLayout::breakLines(std::string_view text, float width,
                                                const std::function<float(const std::string&)>& widthOf)
{
    std::vector<std::string> lines;
    // The colour codes in force where a line begins.
    std::string codes;
    auto keepCodes = [&codes](std::string_view line) {
        for (size_t i = 0; i < line.size(); ++i) {
            if (isColorCodeAt(line, i)) {
                codes += line.substr(i, kColorCodeLength);
                i += kColorCodeLength - 1;
            }
        }
    };
    size_t start = 0;
    // The <= lets a trailing newline produce a final empty line, and empty text gives one empty
    // line.
    while (start <= text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string line;
        // Each line starts with every colour code met on earlier lines, and widths are measured
        // with those codes in front.
        std::string lineCodes = codes;
        size_t at = start;
        while (at < end) {
            size_t blank = text.find(' ', at);
            if (blank == std::string_view::npos || blank > end) {
                blank = end;
            }
            const std::string word(text.substr(at, blank - at));
            at = blank + 1;
            // Runs of spaces give empty words, which are dropped, so words are rejoined with
            // single spaces.
            if (word.empty()) {
                continue;
            }
            const std::string longer = line.empty() ? word : line + " " + word;
            // A line's first word is always taken, so a word wider than the width gets a line to
            // itself.
            if (line.empty() || widthOf(lineCodes + longer) <= width) {
                line = longer;
            } else {
                lines.push_back(lineCodes + line);
                keepCodes(line);
                lineCodes = codes;
                line = word;
            }
        }
        lines.push_back(lineCodes + line);
        keepCodes(line);
        start = end + 1;
    }
    return lines;
}

std::string TextLayout::prepare(std::string_view text)
{
    std::string out(text);
    // Translation runs first, so escaped newlines in translated text also become line breaks.
    if (Localization* localization = Localization::instance()) {
        localization->translate(out);
    }
    unescapeNewlines(out);
    return out;
}

float TextLayout::drawnWidth(const FontResource& requested, const FontResource& drawing, int g)
{
    const FontResource::Glyph& d = drawing.glyphs[static_cast<size_t>(g)];
    // Drawing width is scaled to the requested height: heights 16 and 32 with width 20 give 10. A
    // zero drawing height gives 0 instead of a division by zero.
    if (d.height == 0) {
        return 0.0f;
    }
    float ratio =
        static_cast<float>(requested.glyphs[static_cast<size_t>(g)].height) / static_cast<float>(d.height);
    return static_cast<float>(d.width) * ratio;
}

TextLayout::Result TextLayout::walk(std::string_view text, const FontResource* requested,
                                    const FontResource* drawing, const Style& style,
                                    const FontSwitch& switchFont)
{
    Result result;
    if (!requested || !drawing) {
        return result;
    }
    float current[3] = {style.colour[0], style.colour[1], style.colour[2]};
    std::vector<std::array<float, 3>> stack;
    float shadow[3];
    setColour(shadow, ColorSystem::getColor(kShadowColour));
    bool locked = false;
    float penX = 0.0f, penY = 0.0f, lineHeight = 0.0f;
    bool lineEmpty = true;
    if (style.drawing) {
        result.runs.push_back({drawing, {}});
    }

    auto addQuad = [&](float x0, float y0, float x1, float y1, const FontResource::Glyph& g,
                       const float c[3]) {
        Quad q;
        q.x0 = style.x + x0;
        q.y0 = style.y + y0;
        q.x1 = style.x + x1;
        q.y1 = style.y + y1;
        q.uv[0] = g.left;
        q.uv[1] = 1.0f - g.top;
        q.uv[2] = g.right;
        q.uv[3] = 1.0f - g.bottom;
        std::copy(c, c + 3, q.colour);
        result.runs.back().quads.push_back(q);
    };

    for (size_t i = 0; i < text.size(); ++i) {
        char letter = 0;
        int number = 0;
        if (codeAt(text, i, letter, number)) {
            i += 4;
            // After ^l, later codes are still skipped but have no effect.
            if (locked) {
                continue;
            }
            if (letter == 'c') {
                if (number >= kColourCount) {
                    number = 0;
                }
                std::array<float, 3> previous{current[0], current[1], current[2]};
                // Setting a colour pushes the one it replaces. Restoring pops it, or returns to
                // the style colour once the stack is empty, so nested colours unwind in order.
                if (number == kRestoreColour) {
                    if (stack.empty()) {
                        std::copy(style.colour, style.colour + 3, current);
                    } else {
                        std::copy(stack.back().begin(), stack.back().end(), current);
                        stack.pop_back();
                    }
                } else {
                    setColour(current, ColorSystem::getColor(number));
                    stack.push_back(previous);
                }
            } else if (letter == 'f') {
                // A switch reported while drawing starts a new run. A drawing font without a valid
                // texture stops the walk with stopped set, keeping what was laid out so far.
                if (switchFont && switchFont(number, requested, drawing) && style.drawing) {
                    if (!drawing->texture.isValid()) {
                        result.stopped = true;
                        break;
                    }
                    result.runs.push_back({drawing, {}});
                }
            } else if (letter == 'l') {
                locked = true;
            }
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            // An empty line takes glyph 0's height, so blank lines still advance.
            if (lineHeight == 0.0f) {
                lineHeight = std::max(0.0f, static_cast<float>(requested->glyphs[0].height));
            }
            penY += style.lineSpacing + lineHeight;
            result.height += style.lineSpacing + lineHeight;
            penX = 0.0f;
            lineHeight = 0.0f;
            lineEmpty = true;
            continue;
        }
        if (byte == '\t') {
            // A tab advances five drawn space widths plus one.
            penX += drawnWidth(*requested, *drawing, ' ') * 5.0f + 1.0f;
            result.width = std::max(result.width, penX);
            continue;
        }
        int g = requested->charIndexes[byte];
        if (g < 0) {
            continue;
        }
        // A record the file left out, or gave a negative size, takes no room.
        float w = std::max(0.0f, drawnWidth(*requested, *drawing, g));
        float h = std::max(0.0f, static_cast<float>(requested->glyphs[static_cast<size_t>(g)].height));
        if (style.drawing) {
            const FontResource::Glyph& dg = drawing->glyphs[static_cast<size_t>(g)];
            // The shadow quad is offset one pixel and added before the glyph's quad in the same
            // run.
            if (style.shadow) {
                addQuad(penX + 1, penY + 1, penX + w + 1, penY + h + 1, dg, shadow);
            }
            addQuad(penX, penY, penX + w, penY + h, dg, current);
        }
        penX += w + 1.0f;
        lineEmpty = false;
        lineHeight = std::max(lineHeight, h);
        result.width = std::max(result.width, penX);
    }
    // Only a non-empty last line adds height: A, newline, B with height 10 and spacing 2 give 12 +
    // 12 = 24.
    if (!lineEmpty) {
        result.height += style.lineSpacing + lineHeight;
    }
    return result;
}
