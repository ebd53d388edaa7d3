/*
 * Decides whether a numbered UI condition holds for a widget, so the widget can show, blink, glow
 * or highlight on it. checkCondition answers the rows that need only the widget's own fields, user
 * variables or the game data rules, and passes every other number to checkGameCondition.
 * checkGameCondition reads the client view: player stats and quest slots, covenants and their
 * treaty states, the targeted entity, and the minimap and world map singletons. Both return false,
 * not an error, when a view, player, covenant or singleton is missing. Some game rows call back
 * into checkCondition for ParentWidgetSelected, so the two methods can recurse one step.
 */
#include "ui/widgets/UIWidget.h"

#include "client/mirrors/EntityClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtil.h"
#include "game/covenants/CovenantBase.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "ui/UIDrawing.h"
#include "ui/UISystem.h"
#include "ui/UIValueTables.h"
#include "ui/maps/MiniMap.h"
#include "ui/maps/WorldMap.h"
#include "ui/menus/UIMenu.h"
#include "ui/widgets/WidgetReads.h"

#include <cmath>
#include <cstdlib>

namespace {

// Reads the minCharacterLevel rule for the given difficulty. Without GameData it returns 0, so
// every parsed character level passes the CanPlay rows.
int minLevelToPlay(WorldDifficultyLevel difficulty)
{
    const GameData* data = GameData::instance();
    return data ? data->rules().minCharacterLevel[static_cast<size_t>(difficulty)] : 0;
}

// NothingEquipped scans places 0 to 17 of the Equipment inventory group.
constexpr int kEquipmentPlaces = 18;
// Relation state numbers as returned by getRelationState. War and Raid count as hostile in
// ImportantCovenant; MutualProtection and Alliance count as friends in FriendBeingRaided.
constexpr int kTreatyWar = 2;
constexpr int kTreatyRaid = 3;
constexpr int kTreatyMutualProtection = 5;
constexpr int kTreatyAlliance = 6;

// A null covenant counts as out, the same as a destroyed one, so WonGame treats an empty slot as
// fallen.
bool isOut(const CovenantBase* covenant)
{
    return !covenant || covenant->destroyed;
}

// A pair i < j of covenants for which the test holds.
template <typename Test> bool anyCovenantPair(const ClientView& view, Test test)
{
    // Each unordered pair is visited once, with i < j. The test gets covenant i and the index j,
    // so it reads only i's relation towards j, not j's towards i. A null covenant at i skips its
    // whole row through the `a &&` in the inner loop.
    int count = view.getCovenantCount();
    for (int i = 0; i < count; ++i) {
        const CovenantBase* a = view.getCovenant(i);
        for (int j = i + 1; a && j < count; ++j) {
            if (test(*a, j)) {
                return true;
            }
        }
    }
    return false;
}

bool lowHealth(int health, int maximum)
{
    // The maximum >= 1 check keeps the division from running on zero. For example, 24 of 100 gives
    // 0.24 and is true, while 25 of 100 gives exactly 0.25 and is false.
    return maximum >= 1 && static_cast<float>(health) / static_cast<float>(maximum) < 0.25f;
}

} // namespace

// The rows that read the game: false without the player, its covenant or a
// running game, whichever the row needs.
bool UIWidget::checkGameCondition(int condition) const
{
    ClientView* view = widgetClientView();
    if (!view) {
        return false;
    }
    const bool player = view->hasLocalPlayer();
    const CovenantBase* own = view->getPlayerCovenant();
    const int ownIndex = view->getPlayerCovenantIndex();
    const bool running = view->isGameRunning();
    // With nothing targeted, rank is -1, so none of the monster rank rows match.
    const EntityClient* selected = view->getTargetEntity(true);
    const int rank = selected ? selected->getRank() : -1;

    switch (condition) {
    case UICondition::AttributePoints:
        return player && view->getPlayerStat(static_cast<int>(CharacterStat::AttributePointsLeft)) > 0;
    case UICondition::SkillPoints:
        return player && view->getPlayerStat(static_cast<int>(CharacterStat::SkillPointsLeft)) > 0;
    // Points held that no raise can be bought with, for want of copper or
    // of points: the menus say which.
    case UICondition::SkillPointsWithoutMoney:
        return player && view->getPlayerStat(static_cast<int>(CharacterStat::SkillPointsLeft)) > 0 &&
               view->isSkillRaiseShortOfMoney();
    case UICondition::SkillPointsShort:
        return player && view->getPlayerStat(static_cast<int>(CharacterStat::SkillPointsLeft)) > 0 &&
               view->isSkillRaiseShortOfPoints();
    case UICondition::QuestNotice: {
        if (!player) {
            return false;
        }
        // True when any of the six slots holds a finished quest, or when no slot holds a quest at
        // all. It is false only when quests are held and none is finished.
        bool any = false;
        for (int slot = 0; slot < 6; ++slot) {
            if (view->playerHasQuest(slot)) {
                any = true;
                if (view->isPlayerQuestFinished(slot)) {
                    return true;
                }
            }
        }
        return !any;
    }
    case UICondition::AtWar:
        if (!running || !own) {
            return false;
        }
        // Hostility is read from each covenant's side towards the player's covenant index, not the
        // other way round.
        for (int i = 0; i < view->getCovenantCount(); ++i) {
            const CovenantBase* covenant = view->getCovenant(i);
            if (covenant && covenant->isHostile(ownIndex)) {
                return true;
            }
        }
        return false;
    case UICondition::OutstandingDiplomacyRequest:
        return own && view->findPendingOffer() != -1;
    case UICondition::BeingRaided:
        return own && view->isPlayerCovenantBeingRaided();
    case UICondition::BeingRaidedOrAttacked:
        return own && (view->isPlayerCovenantBeingRaided() || view->isPlayerCovenantAttacked());
    case UICondition::FriendBeingRaided:
        // Unlike the rows that test own plainly, this row also yields false once the player's
        // covenant is destroyed.
        if (isOut(own)) {
            return false;
        }
        for (int i = 0; i < view->getCovenantCount(); ++i) {
            int state = own->getRelationState(i);
            if ((state == kTreatyMutualProtection || state == kTreatyAlliance) &&
                view->isCovenantBeingRaided(i)) {
                return true;
            }
        }
        return false;
    case UICondition::Raiding:
        return own && view->isPlayerCovenantRaiding();
    case UICondition::ImportantCovenant: {
        const CovenantBase* described = getCovenant();
        if (!described || !own) {
            return false;
        }
        // When the widget's entity type gives no index (-1), for example a covenant reached
        // through an entity, the covenant's own index field is used instead.
        int index = getCovenantIndex();
        if (index < 0) {
            index = described->index;
        }
        if (described == own || index == ownIndex) {
            return true;
        }
        auto hostile = [](int state) { return state == kTreatyWar || state == kTreatyRaid; };
        // Hostility is checked in both directions, so a war or raid state held by either side
        // alone is enough.
        return hostile(described->getRelationState(ownIndex)) || hostile(own->getRelationState(index));
    }
    case UICondition::ChampionMonster:
        return rank == 1 || rank == 2;
    case UICondition::EliteMonster:
        return rank == 3 || rank == 4;
    case UICondition::UniqueMonster:
        return rank == 5;
    case UICondition::LegendMonster:
        return rank == 6;
    case UICondition::BossMonster:
        return rank == 7;
    case UICondition::NormalVendor:
        // Guard vendors and gamblers are excluded here, so a vendor matches only one of the three
        // vendor rows.
        return selected && selected->isVendor() && !selected->isGuardVendor() && !selected->isGambler();
    case UICondition::GuardVendor:
        return selected && selected->isGuardVendor();
    case UICondition::Gambler:
        return selected && selected->isGambler();
    case UICondition::LowHealth: {
        // The widget's entity comes first. The lifestone of the widget's covenant is read only
        // when the widget has no entity.
        if (const EntityClient* entity = getEntity()) {
            return lowHealth(entity->getHealth(), entity->getMaxHealth());
        }
        const CovenantBase* covenant = getCovenant();
        return covenant && lowHealth(covenant->getLifestoneHealth(), covenant->getLifestoneMaxHealth());
    }
    case UICondition::NearLevelUp:
        // Experience must be strictly above 90 percent of the amount needed, rounded. For example,
        // XpNeeded 1000 gives 900, so 901 is true and 900 is false.
        return player && view->getPlayerStat(static_cast<int>(CharacterStat::Xp)) >
                             static_cast<int>(std::lround(
                                 view->getPlayerStat(static_cast<int>(CharacterStat::XpNeeded)) * 0.9));
    case UICondition::HasQuestAvailable:
        return player && selected && selected->hasNewQuestForPlayer();
    case UICondition::TutorialQuest:
        return player && selected && selected->hasNewQuestForPlayer() && selected->getNpcType() == 11;
    case UICondition::EntityValid:
        return getEntity() != nullptr;
    case UICondition::EntityDead: {
        const EntityClient* entity = getEntity();
        return entity && entity->isDead();
    }
    case UICondition::EntityHasHealth: {
        const EntityClient* entity = getEntity();
        return entity && entity->getMaxHealth() > 0;
    }
    case UICondition::EntityHasPower: {
        const EntityClient* entity = getEntity();
        return entity && entity->getPower() > 0;
    }
    case UICondition::ValidSelectedQuest:
        // The quest slot comes from the bound user variable. The row also requires the parent
        // widget to be selected.
        return checkCondition(UICondition::ParentWidgetSelected) && player &&
               view->playerHasQuest(boundVarInt(m_userVar));
    case UICondition::CanSkipSelectedPlayerQuest: {
        if (!checkCondition(UICondition::ParentWidgetSelected) || !player) {
            return false;
        }
        int slot = boundVarInt(m_userVar);
        return view->playerHasQuest(slot) && view->canSkipQuest(view->getPlayerQuestId(slot));
    }
    case UICondition::CanSkipSelectedQuest: {
        // Here the user variable holds a quest id, not a slot. A quest already held in any of the
        // six slots is never offered as skippable.
        if (!player || !boundVarReady(m_userVar)) {
            return false;
        }
        int id = m_userVar.getInt();
        for (int slot = 0; slot < 6; ++slot) {
            if (view->playerHasQuest(slot) && view->getPlayerQuestId(slot) == id) {
                return false;
            }
        }
        return view->canSkipQuest(id);
    }
    case UICondition::ValidTimedEvent: {
        const EntityClient* entity = getEntity();
        // The local player mirror is swapped for getPlayerEntity before the progress kind is read.
        // A kind of 0 means no timed event.
        if (entity && entity == view->getLocalPlayer()) {
            entity = view->getPlayerEntity();
        }
        return entity && entity->getProgressKind() != 0;
    }
    case UICondition::TownBeingAttacked:
        // The two flags pick attack and siege in that order: (true, false) for an attack, (false,
        // true) for a siege.
        return running && view->hasOpenTownQuest(true, false);
    case UICondition::TownBeingSieged:
        return running && view->hasOpenTownQuest(false, true);
    case UICondition::TimedQuest:
        return player && view->findMostUrgentQuest() != nullptr;
    case UICondition::LostGame:
        return running && own && own->destroyed;
    case UICondition::WonGame: {
        if (!running || !own) {
            return false;
        }
        for (int i = 0; i < view->getCovenantCount(); ++i) {
            // True when every other covenant slot is null or destroyed. The player's covenant's
            // own destroyed flag is not checked in this row.
            if (i != ownIndex && !isOut(view->getCovenant(i))) {
                return false;
            }
        }
        return true;
    }
    case UICondition::ShowTreaties:
        // With rel_simplify off the treaties are always shown. With it on, they are shown only
        // when some pair has a relation state other than 1.
        return !getUserVarBool("rel_simplify") || anyCovenantPair(*view, [](const CovenantBase& a, int j) {
            return a.getRelationState(j) != 1;
        });
    case UICondition::ShowTradeRoutes:
        return !getUserVarBool("rel_simplify") || anyCovenantPair(*view, [](const CovenantBase& a, int j) {
            return a.getRelationSubState(j) != 0;
        });
    case UICondition::ExtraTextEvents: {
        UISystem* ui = UISystem::instance();
        UIDrawing* drawing = ui ? ui->getDrawing() : nullptr;
        return drawing && drawing->textEventCount() > 0;
    }
    case UICondition::ItemSet1:
        // The active item set index is 0-based, so ItemSet1 matches 0 and ItemSet2 matches 1.
        return player && view->getActiveItemSet() == 0;
    case UICondition::ItemSet2:
        return player && view->getActiveItemSet() == 1;
    case UICondition::NothingEquipped:
        if (!player) {
            return false;
        }
        for (int place = 0; place < kEquipmentPlaces; ++place) {
            if (view->getPlayerItem(static_cast<int>(InventoryGroupIndex::Equipment), place)) {
                return false;
            }
        }
        return true;
    case UICondition::PotentialRecruit:
        return own && selected && view->isRecruitCandidate(selected);
    case UICondition::MiniMapOn: {
        const MiniMap* map = MiniMap::instance();
        return map && map->isShown();
    }
    case UICondition::GateMapOn: {
        const WorldMap* map = WorldMap::instance();
        return map && map->isAtGate();
    }
    default:
        // None and CovenantPoints.
        return false;
    }
}

// Handles the rows that read the widget itself, user variables or the game data rules; every other
// number falls through to checkGameCondition.
bool UIWidget::checkCondition(int condition) const
{
    switch (condition) {
    case UICondition::ParentWidgetSelected:
        return m_parent && m_parent->isSelected();
    case UICondition::TextMatchesUserVar:
        // This is an exact, case-sensitive comparison with the widget's text.
        return boundVarReady(m_userVar) && m_userVar.getString() == m_text;
    case UICondition::StatMaxed:
        return isStatMaxed();
    case UICondition::SubmenuSelected:
        return m_menu && m_subMenuIndex == m_menu->getSelectedSubMenu();
    case UICondition::UserVarSet:
        return boundVarReady(m_userVar) && m_userVar.getBool();
    case UICondition::UserVarNotSet:
        return boundVarReady(m_userVar) && !m_userVar.getBool();
    case UICondition::UserVarDeleteVerification:
        // The match is case-insensitive, so "DELETE" also passes.
        return boundVarReady(m_userVar) && equalsNoCase(m_userVar.getString(), "delete");
    case UICondition::CanResumeGame:
        return !getUserVarString("resumeGameChar").empty();
    case UICondition::CanPlayChampion:
        // The parsed level is compared with the difficulty's minimum; being equal to the minimum
        // is enough.
        return getUserVarInt("ParsedCharacterLevel") >= minLevelToPlay(WorldDifficultyLevel::Champion);
    case UICondition::CanPlayElite:
        return getUserVarInt("ParsedCharacterLevel") >= minLevelToPlay(WorldDifficultyLevel::Elite);
    case UICondition::CanPlayLegendary:
        return getUserVarInt("ParsedCharacterLevel") >= minLevelToPlay(WorldDifficultyLevel::Legendary);
    case UICondition::AlwaysTrue:
        return true;
    case UICondition::BelowDifficultyMinLevel: {
        const GameData* data = GameData::instance();
        if (!data) {
            return false;
        }
        // The widget's text holds the level. Text that is not a number, or is "0", becomes level
        // 1; for example "12" gives 12.
        int level = std::atoi(m_text.c_str());
        if (level == 0) {
            level = 1;
        }
        std::string name = getUserVarString("WorldDifficultyLevel");
        // An empty difficulty name means difficulty 0. A parse result outside 0 to
        // kWorldDifficultyCount - 1 yields false rather than indexing the table.
        int difficulty = name.empty() ? 0 : static_cast<int>(parseWorldDifficultyLevel(name));
        if (difficulty < 0 || difficulty >= kWorldDifficultyCount) {
            return false;
        }
        // The test is strictly less than, so a level equal to the minimum is not below it.
        return level < data->rules().worldDifficultyMinLevel[static_cast<size_t>(difficulty)];
    }
    case UICondition::PlayerWarrior:
    case UICondition::PlayerRogue:
    case UICondition::PlayerPriest:
    case UICondition::PlayerMage: {
        ClientView* view = widgetClientView();
        // The four class rows must stay consecutive: the offset from PlayerWarrior is the class
        // index, so PlayerPriest gives 2.
        return view && view->getChosenClassIndex() == condition - UICondition::PlayerWarrior;
    }
    default:
        return checkGameCondition(condition);
    }
}
