#include "ui/widgets/UISkillSlotIncrease.h"

#include "client/mirrors/SkillClient.h"
#include "engine/core/StringUtil.h"
#include "game/definitions/GameData.h"
#include "game/skills/SkillBase.h"
#include "game/skills/SkillDefinition.h"
#include "ui/widgets/UISkillSlot.h"
#include "ui/widgets/WidgetReads.h"

#include <cmath>

namespace {

constexpr int kSkillPointsStat = 94;
constexpr int kMoneyStat = 96;

// What the server charges for the points of a raise, fraction dropped.
double moneyForPoints(int points)
{
    const GameData* data = GameData::instance();
    const double perPoint = data ? static_cast<double>(data->rules().moneyPerSkillPoint) : 0.0;
    return std::floor(perPoint * static_cast<double>(points));
}

} // namespace

UISkillSlotIncrease::UISkillSlotIncrease()
{
    m_canClick = true;
}

const UISkillSlot* UISkillSlotIncrease::parentSlot() const
{
    return dynamic_cast<const UISkillSlot*>(getParent());
}

bool UISkillSlotIncrease::raiseCost(const SkillBase& skill, int& points, double& money)
{
    const SkillDefinition* definition = skill.getDefinition();
    if (!definition || definition->isBasic()) {
        return false;
    }
    const int level = skill.getLevel();
    // A skill without a maximum may always be raised.
    if (definition->maxSkillLevel != 0 && level >= getSkillMaxLevel(skill)) {
        return false;
    }
    // A skill that rises with a stat is not bought with points: the server
    // would raise a points stat its level never reads.
    if (definition->statReq != SkillDefinition::kNoStat) {
        return false;
    }
    points = skill.getPointCost(level);
    money = moneyForPoints(points);
    return true;
}

bool UISkillSlotIncrease::canRaise() const
{
    const UISkillSlot* slot = parentSlot();
    const SkillBase* skill = slot ? slot->getSkill() : nullptr;
    ClientView* view = widgetClientView();
    int points = 0;
    double money = 0.0;
    if (!skill || !view || !view->hasLocalPlayer() || !raiseCost(*skill, points, money)) {
        return false;
    }
    // The server refuses a raise the gold does not cover ("Not enough
    // money"); the button is shown only for a raise that goes through.
    return points <= view->getPlayerStat(kSkillPointsStat) &&
           money <= static_cast<double>(view->getPlayerStat(kMoneyStat));
}

void UISkillSlotIncrease::draw()
{
    if (canRaise()) {
        UIWidget::draw();
    }
}

bool UISkillSlotIncrease::getTooltip(UITooltip& out)
{
    if (!canRaise()) {
        out = UITooltip();
        return false;
    }
    const SkillBase* skill = parentSlot()->getSkill();
    UIWidget::getTooltip(out);
    out.text =
        formatString("Left click to increase %s by 1\n", skill->getDefinition()->getShownName().c_str()) +
        widgetClientView()->describeSkill(*skill, ClientView::SkillText::RaiseCost);
    return true;
}

void UISkillSlotIncrease::onClick(int button, bool down, int x, int y)
{
    UIWidget::onClick(button, down, x, y);
    ClientView* view = widgetClientView();
    if (!down || button != 0 || !view || !canRaise()) {
        return;
    }
    const UISkillSlot* slot = parentSlot();
    view->queueServerCommand(formatString("increaseSkill %d %d ", slot->getTree(), slot->getSkillIndex()));
    view->playInterfaceSound(view->getGameSound("SoundNameSkillIncrease"));
}
