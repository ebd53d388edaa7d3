/*
 * Presents one skill of the local player as a slot widget. Each update finds the player's skill
 * record again from the tree and skill index, places the slot on its menu page or at its hot-bar
 * parent's origin, picks the icon and tint, and gives a one-time use hint. Drawing layers the
 * tinted icon, a cooldown wipe, the outline and level, the price of the next raise and a line to a
 * linked skill. Clicks use the skill, queue a raise in skill-raising mode, or start and end a
 * drag. setSource and update both call lookUp, so m_skill and m_level are as fresh as the later of
 * those calls.
 */
#include "ui/widgets/UISkillSlot.h"

#include "client/mirrors/EntityClient.h"
#include "client/mirrors/SkillClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "game/definitions/CharacterClass.h"
#include "game/definitions/GameEnums.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillDefinition.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/UIValueTables.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/WidgetReads.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kBlack = "Textures/black.tga";
// The stat that getSkillPowerCost is compared against, both for the use hint and for the tooltip's
// shortage line.
constexpr int kPowerStat = 80;
// The stat that the point cost of the next raise is compared against when picking the cost's
// colour.
constexpr int kSkillPointsStat = 94;

// Copies the three channels of colour-system entry `index` into a float triple, the form the
// drawing calls take for tints.
void rgb(int index, float out[3])
{
    Color c = ColorSystem::getColor(index);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

// The entity states that distract: minor, decent and major, own and the enemy's.
constexpr uint32_t kDistractionStates = (7u << 7) | (7u << 18);

} // namespace

UISkillSlot::UISkillSlot()
{
    m_canClick = true;
    m_activatingButton = 6;
    UISystem* ui = UISystem::instance();
    // The outline is acquired once here; without an interface or drawing it stays invalid, and
    // draw then skips the outline.
    if (UIDrawing* drawing = ui ? ui->getDrawing() : nullptr) {
        m_outline = drawing->acquireImage("Textures/outline.tga", 6);
    }
}

UISkillSlot::~UISkillSlot() = default;

// Only the slot base fields and the two source indices are copied; m_skill and m_level keep their
// own values until the next lookUp.
void UISkillSlot::copyFrom(const UISkillSlot& other)
{
    copySlotFrom(other);
    m_tree = other.m_tree;
    m_skillIndex = other.m_skillIndex;
}

// The keyword takes two integers in order, tree first, then skill index; returning false keeps the
// block reader going, since true means the closing brace.
bool UISkillSlot::parseParm(const std::string& keyword, TextReader& reader)
{
    if (equalsNoCase(keyword, "skillIndex")) {
        m_tree = reader.getInt();
        m_skillIndex = reader.getInt();
        return false;
    }
    return UIWidget::parseParm(keyword, reader);
}

void UISkillSlot::getSource(int& kind, int& a, int& b) const
{
    // Kind 1 marks a skill source, the same value the use slot stores for skills, so a hot-bar
    // record built from this slot rebuilds a skill slot.
    kind = 1;
    a = m_tree;
    b = m_skillIndex;
}

void UISkillSlot::setSource(int tree, int skill)
{
    m_tree = tree;
    m_skillIndex = skill;
    // Looking up at once lets a hot-bar slot show its skill before its first update.
    lookUp();
}

void UISkillSlot::lookUp()
{
    ClientView* view = widgetClientView();
    // A negative index or a missing client view leaves no skill, and m_level becomes -1, below the
    // level of 1 that drawing, usability and hints require.
    m_skill = view && m_tree >= 0 && m_skillIndex >= 0 ? view->getPlayerSkill(m_tree, m_skillIndex) : nullptr;
    m_level = m_skill ? m_skill->getLevel() : -1;
}

bool UISkillSlot::isPassive() const
{
    const SkillDefinition* definition = m_skill ? m_skill->getDefinition() : nullptr;
    return definition && definition->passive;
}

bool UISkillSlot::isVisible() const
{
    // A slot whose source found no record is hidden, and draw returns early for it.
    return UIWidget::isVisible() && m_skill != nullptr;
}

void UISkillSlot::checkAvailable()
{
    ClientView* view = widgetClientView();
    if (!view || !m_skill) {
        return;
    }
    // Only reports: the message uses the definition's shown name, or an empty name without a
    // definition, and the slot keeps its source.
    if (!view->hasLocalPlayer() || m_tree < 0 || m_skillIndex < 0 || m_skill->getLevel() < 1) {
        const SkillDefinition* definition = m_skill->getDefinition();
        view->showErrorMessage(
            formatString("Don't have the %s skill", definition ? definition->getShownName().c_str() : ""));
    }
}

void UISkillSlot::update(float seconds)
{
    UIWidget::update(seconds);
    // The record is found again first because every later step reads m_skill and m_level.
    lookUp();
    ClientView* view = widgetClientView();
    const SkillDefinition* definition = m_skill ? m_skill->getDefinition() : nullptr;
    // A tree slot that is not being dragged is centred on the record's tree coordinates, which are
    // fractions of the menu page: treeX 0.5 on an 800-wide page with a 32-wide slot gives x = 400
    // - 16 = 384. A definition with hardCodedLocation keeps the position from the menu file.
    if (m_standalone && !m_draggedDrawing) {
        const auto* placed = dynamic_cast<const SkillClient*>(m_skill);
        if (placed && m_menu && !(definition && definition->hardCodedLocation)) {
            Vec2 page = m_menu->getSize();
            m_position = {placed->treeX * page.x - m_size.x / 2.0f, placed->treeY * page.y - m_size.y / 2.0f};
        }
    } else if (m_heldByHotBar) {
        m_position = {0.0f, 0.0f};
    }
    setTexture(definition && !definition->textureName.empty() ? definition->textureName : kBlack);
    // Usable means learned and checkSkillUse returning 0; the tint dims only where usability is
    // shown, so a tree slot keeps full colour.
    bool usable = m_level >= 1 && view && view->checkSkillUse(*m_skill) == 0;
    m_colour = ColorSystem::getColor(!showsUsability() || usable ? 0 : kDimmedColour);

    // Hints are only for learned skills whose definition asks for one, held by the hot bar, with a
    // local player.
    if (!m_skill || !definition || m_level < 1 || !definition->showSkillHint || !m_heldByHotBar || !view ||
        !view->hasLocalPlayer()) {
        return;
    }
    if (view->checkSkillUse(*m_skill) != 0) {
        // While the skill cannot be used, the hint is re-armed, so becoming usable again can hint
        // once more.
        m_hintGiven = false;
        return;
    }
    bool ready = m_skill->isReady() && view->getPlayerStat(kPowerStat) >= getSkillPowerCost(*m_skill);
    // The hint fires on the change to ready: m_hintGiven stays true while ready, so a skill ready
    // for many frames hints once.
    if (ready && !m_hintGiven) {
        view->addUseHint(definition->getEntryName());
    }
    m_hintGiven = ready;
}

void UISkillSlot::draw()
{
    if (!isVisible()) {
        return;
    }
    UISystem* ui = UISystem::instance();
    UIDrawing* drawing = ui ? ui->getDrawing() : nullptr;
    ClientView* view = ui ? ui->getClientView() : nullptr;
    const SkillDefinition* definition = m_skill->getDefinition();
    if (!drawing || !view || !definition) {
        return;
    }
    Vec2 at = getScreenPosition();
    // The icon in the slot's colour: dimmed while the skill cannot be used.
    if (m_image.isValid()) {
        const float tint[3] = {m_colour.r, m_colour.g, m_colour.b};
        drawing->drawImage(m_image, at.x, at.y, at.x + m_size.x, at.y + m_size.y, m_alpha, tint, false,
                           false);
    }
    float white[3];
    rgb(0, white);
    // With no standard image 1 the cooldown wipe is not drawn.
    const ResourceHandle* wipe = drawing->standardImage(1);
    float left = m_skill->getTimerRemaining();
    // The wipe shows only while the timer has time left, at 0.75 alpha over the icon, its extent
    // the cooldown fraction held within 0..1.
    if (left > 0.0f && wipe) {
        drawing->drawRadialWipe(*wipe, at.x, at.y, m_size.x, m_size.y, 0.75f, white,
                                std::clamp(m_skill->getCooldownFraction(), 0.0f, 1.0f));
    }
    // The widget's own font when it has one, else the interface default, used for both the level
    // and the cost.
    const ResourceHandle& font = m_font.isValid() ? m_font : ui->getDefaultFont();
    if (m_level >= 1) {
        if (m_outline.isValid()) {
            float outline[3];
            rgb(kOutlineColour, outline);
            drawing->drawImage(m_outline, at.x, at.y, at.x + m_size.x, at.y + m_size.y, 1.0f, outline, false,
                               false);
        }
        // A basic skill shows no level number, nor does the copy drawn under the mouse.
        if (!m_draggedDrawing && !definition->isBasic()) {
            // The level stands inside the right edge, on the lower third.
            std::string level = std::to_string(m_level);
            Vec2 laid = drawing->layoutText(font, level);
            // With a 40-high slot and a 12-high text, y is at.y + 26.67 - 6, cut to an int; x
            // leaves 7 pixels between the text and the right edge.
            drawing->drawText(font, level, static_cast<int>(at.x + m_size.x - 7.0f - laid.x),
                              static_cast<int>(at.y + m_size.y * 2.0f / 3.0f - laid.y / 2.0f), white, false,
                              1.0f);
        }
    }
    int maximum = getSkillMaxLevel(*m_skill);
    // A non-basic skill whose definition sets maxSkillLevel 0 counts as uncapped and always shows
    // a price.
    bool belowMaximum = m_level < maximum || (!definition->isBasic() && definition->maxSkillLevel == 0);
    if (m_standalone && !m_draggedDrawing && belowMaximum) {
        // An unlearned skill has m_level -1, so the cost is asked for level 0, the first raise; a
        // cost of 0 or less draws nothing.
        int cost = m_skill->getPointCost(std::max(m_level, 0));
        if (cost > 0) {
            float colour[3];
            // Colour 1 when the player's points are short of the cost, colour 2 when they cover
            // it.
            rgb(view->getPlayerStat(kSkillPointsStat) < cost ? 1 : 2, colour);
            std::string text = std::to_string(cost);
            Vec2 laid = drawing->layoutText(font, text);
            // The cost is centred under the slot, 6 pixels below its bottom edge.
            drawing->drawText(font, text, static_cast<int>(at.x + (m_size.x - laid.x) / 2.0f),
                              static_cast<int>(at.y + m_size.y + 6.0f), colour, false, 1.0f);
        }
    }
    // Only a definition marked linkedEnd draws the connecting line.
    if (definition->linkedEnd) {
        drawLinkLine();
    }
    drawHotKeyHint();
}

// From this slot's centre to the centre of the slot of the skill it links to.
void UISkillSlot::drawLinkLine()
{
    UISystem* ui = UISystem::instance();
    UIDrawing* drawing = ui ? ui->getDrawing() : nullptr;
    const SkillBase* linked = m_skill ? m_skill->getLinked() : nullptr;
    if (!drawing || !linked || !m_menu) {
        return;
    }
    // The partner is the first other skill slot on the same menu whose record is the very object
    // getLinked returns; with none found nothing is drawn.
    for (const auto& widget : m_menu->getWidgets()) {
        const auto* other = dynamic_cast<const UISkillSlot*>(widget.get());
        if (!other || other == this || other->getSkill() != linked) {
            continue;
        }
        Vec2 from = getScreenPosition();
        Vec2 to = other->getScreenPosition();
        float colour[3];
        rgb(kOutlineColour, colour);
        drawing->drawLine(from.x + m_size.x / 2.0f, from.y + m_size.y / 2.0f,
                          to.x + other->getSize().x / 2.0f, to.y + other->getSize().y / 2.0f, 2.0f, colour,
                          0xFFFF);
        return;
    }
}

void UISkillSlot::activate()
{
    ClientView* view = widgetClientView();
    // Both indices must be valid and a local player present before the client is asked to use the
    // skill.
    if (view && m_tree >= 0 && m_skillIndex >= 0 && view->hasLocalPlayer()) {
        view->useSkill(m_tree, m_skillIndex);
    }
}

void UISkillSlot::onClick(int button, bool down, int x, int y)
{
    // Acts on presses only, after the base handling.
    UIWidget::onClick(button, down, x, y);
    UISystem* ui = UISystem::instance();
    ClientView* view = ui ? ui->getClientView() : nullptr;
    if (!down || !view) {
        return;
    }
    // Button 1 uses the skill. Button 0 queues a raise in skill-raising mode; otherwise it ends
    // any skill-slot drag in progress, or starts dragging this slot.
    if (button == 1) {
        activate();
    } else if (button == 0 && ui->getUIMode() == UIMode::IncreaseSkill) {
        // The command carries tree and skill index with a trailing space, the same text
        // UISkillSlotIncrease queues.
        view->queueServerCommand(formatString("increaseSkill %d %d ", m_tree, m_skillIndex));
    } else if (button == 0) {
        if (dynamic_cast<UISkillSlot*>(ui->getDragWidget())) {
            ui->setDragWidget(nullptr);
        } else if (m_skill && !isPassive()) {
            // A passive skill is never used, so it has no place on the hot bar.
            ui->setDragWidget(this);
        }
    }
}

// Builds the skill text, the use-key hint and, where usability shows, the reasons it cannot be
// used now. Asking for the tooltip also opens the matching help topics.
bool UISkillSlot::getTooltip(UITooltip& out)
{
    ClientView* view = widgetClientView();
    if (!m_skill || !view || !view->hasLocalPlayer()) {
        return false;
    }
    UIWidget::getTooltip(out);
    const SkillDefinition* definition = m_skill->getDefinition();
    std::string text = view->describeSkill(*m_skill, ClientView::SkillText::Tooltip);
    text += getHotKeyHint("$$use$$");
    if (showsUsability() && definition) {
        std::string lines;
        // Time left rounds up: 0.2 seconds reads as 1 second, and exactly 0 writes no line.
        int seconds = static_cast<int>(std::ceil(m_skill->getTimerRemaining()));
        if (seconds == 1) {
            lines += "\nCan't use for another 1 second";
        } else if (seconds > 1) {
            lines += formatString("\nCan't use for another %d seconds", seconds);
        }
        if (getSkillPowerCost(*m_skill) > view->getPlayerStat(kPowerStat)) {
            const CharacterClass* type = view->getPlayerClass();
            lines += "\nNot enough " + (type ? type->powerName : std::string());
        }
        const EntityClient* target = view->getTargetEntity(false);
        // The enemy line appears when there is no target, or when the target's mouse action for
        // these arguments is not 2.
        if (definition->needsEnemy && (!target || target->getMouseAction(true, false) != 2)) {
            lines += "\nNeed an enemy";
        }
        if (!lines.empty()) {
            // Added only when at least one reason exists, so the colour codes never frame an empty
            // block.
            text += "^c099" + lines + "^c145";
        }
    }
    if (m_skill->causesCriticalHits() || m_skill->causesCrushingBlows() || m_skill->causesDeepWounds()) {
        view->showHelpTopic("FindCombatPercents");
    }
    if (definition) {
        // Either set of required states counts: any distraction bit opens that topic, and any
        // required state at all opens the general one.
        uint32_t states = definition->requiredEntityStateOne | definition->requiredEntityStateAll;
        if ((states & kDistractionStates) != 0) {
            view->showHelpTopic("Distractions");
        }
        if (states != 0) {
            view->showHelpTopic("StateRequirements");
        }
    }
    out.text = text;
    return true;
}
