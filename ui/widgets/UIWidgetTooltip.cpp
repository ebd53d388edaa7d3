/*
 * Builds tooltip text for UI widgets. getTooltip may first hand the request to another widget
 * found by its redirect name, tracking the widgets already asked in a shared static list so a
 * redirect loop stops; if that yields nothing, the widget uses its own steps. Those steps give
 * either a difficulty word from the level gap between the widget's entity and the local player, or
 * the name with a hot key hint, then add highlight text and highlight sources.
 */
#include "ui/widgets/UIWidget.h"

#include "engine/core/ColorCodes.h"
#include "game/definitions/GameEnums.h"
#include "ui/ClientView.h"
#include "ui/UISystem.h"
#include "ui/UIValueTables.h"

#include <algorithm>

namespace {

// The widgets asked in the tooltip request under way, so that a chain of
// redirects never comes back to one of them.
std::vector<const UIWidget*>& askedWidgets()
{
    // Shared by every widget and kept for the whole program.
    static std::vector<const UIWidget*> asked;
    return asked;
}

// For example, -3 gives "Easy", 3 gives "Hard" and 6 or more gives "Impossible".
const char* levelWord(int d)
{
    if (d <= -5)
        return "Very easy";
    if (d <= -2)
        return "Easy";
    if (d <= 2)
        return "Average";
    if (d <= 4)
        return "Hard";
    if (d == 5)
        return "Very hard";
    return "Impossible";
}

} // namespace

// With no entity the result is minus the player's level, so a level 10 player gives -10.
int UIWidget::getEntityLevelDifference() const
{
    UISystem* ui = UISystem::instance();
    ClientView* view = ui ? ui->getClientView() : nullptr;
    if (!view || !view->hasLocalPlayer()) {
        return 0;
    }
    int player = view->getPlayerStat(static_cast<int>(CharacterStat::Level));
    EntityClient* entity = getEntity();
    if (!entity) {
        return -player;
    }
    return view->getEntityLevel(entity) - player;
}

std::string UIWidget::getHotKeyHint(const std::string& action) const
{
    // -1 means no hot key is bound.
    if (m_hotKey == -1) {
        return std::string();
    }
    std::string key = getKeyDisplayName(m_hotKey);
    std::string out = formatColorCode(8);
    if (action.empty()) {
        out += "$$Press the$$ " + key + " $$key$$";
    } else {
        out += "$$Press the$$ " + key + " $$key to$$ " + action;
    }
    out += formatColorCode(145);
    return out;
}

bool UIWidget::getTooltip(UITooltip& out)
{
    std::vector<const UIWidget*>& asked = askedWidgets();
    if (!m_highlightRedirect.empty()) {
        UISystem* ui = UISystem::instance();
        UIWidget* target = ui ? ui->findWidget(m_highlightRedirect) : nullptr;
        // If A redirects to B and B back to A, B finds A already asked and uses its own steps.
        if (target && std::find(asked.begin(), asked.end(), target) == asked.end() &&
            std::find(asked.begin(), asked.end(), this) == asked.end()) {
            asked.push_back(this);
            bool answered = target->getTooltip(out);
            // Popped before the result is checked so the list always matches the current nesting.
            asked.pop_back();
            if (answered) {
                return true;
            }
        }
    }
    return tooltipOwnSteps(out);
}

bool UIWidget::tooltipOwnSteps(UITooltip& out)
{
    bool placed = false;
    if (!m_textSources.empty() && m_textSources.front().type == UITextSource::EntityLevel) {
        // What has no level is neither easy nor hard.
        const EntityClient* entity = getEntity();
        ClientView* view = UISystem::instance() ? UISystem::instance()->getClientView() : nullptr;
        if (entity && view && view->getEntityLevel(entity) < 1) {
            return false;
        }
        out.text = levelWord(getEntityLevelDifference());
        placed = true;
    } else if (!m_name.empty()) {
        // A named widget returns here and skips the highlight steps.
        out.text = m_name + "\n" + getHotKeyHint("$$open$$");
        return true;
    }
    bool highlight = false;
    if (!m_highlightText.empty()) {
        // Replaces any level word set above.
        out.text = m_highlightText;
        highlight = true;
    }
    if (!m_highlightSources.empty() && m_highlightSources.front().type != UITextSource::None) {
        if (highlight) {
            out.text += "\n";
        }
        std::string extra = buildSourceText(m_highlightSources, *this);
        // If sources add nothing, the newline added after highlight text stays.
        if (!extra.empty() || highlight) {
            out.text += extra;
            highlight = highlight || !extra.empty();
        }
    }
    (void)placed;
    // A widget that blocks the mouse reports success even with empty text.
    return highlight || m_blocksMouse;
}
