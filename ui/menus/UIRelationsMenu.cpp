/*
 * Runs the full-screen covenant relations screen. For each covenant slot it builds a small
 * container menu of widgets from keyword text: a crest, ranks, taxes, a lifestone bar and trait
 * icons. The pages are separate menus found by name in the UI system and linked as its children.
 * Keys, clicks, tooltips and widget lookups go to the current page first and then to the menu
 * itself. Command verbs from the widgets switch pages, toggle chart components, start raids or ask
 * for war. Each page change also keeps the client view's trading flag in step.
 */
#include "ui/menus/UIRelationsMenu.h"

#include "client/mirrors/EntityClient.h"
#include "engine/console/CommandLine.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorCodes.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextReader.h"
#include "engine/data/Localization.h"
#include "game/covenants/CovenantBase.h"
#include "game/covenants/CovenantNames.h"
#include "ui/ClientView.h"
#include "ui/UISystem.h"
#include "ui/UIValueTables.h"
#include "ui/WidgetFactory.h"
#include "ui/widgets/UICovenantTraitIcon.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIWidget.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Indexed by Page. bindPages looks each name up among the loaded menus; a name with no loaded menu
// leaves that page null.
const char* const kPageNames[UIRelationsMenu::PageCount] = {
    "RelationsMain",         "RelationsDiplomacy",        "RelationsTradeRequest", "RelationsTradeResponse",
    "RelationsPowerCompare", "RelationsInfluenceCompare", "RelationsWinProgress",  "RelationsRaid",
    "RelationsTrade",        "RelationsTradeItems",       "RelationsTreaties",     "RelationsRumor"};

// Null when no UI system exists yet, so every caller checks the view before using it.
ClientView* view()
{
    UISystem* ui = UISystem::instance();
    return ui ? ui->getClientView() : nullptr;
}

// The treaty states as plain ints, so they compare directly with what getRelationState returns.
constexpr int kWar = static_cast<int>(CovenantTreaty::War), kRaid = static_cast<int>(CovenantTreaty::Raid);

// Who is drawn into a war the player's covenant declares on `target`, as the
// game's war rules call them in: the target's protection pacts and alliances
// declare war on the declarer, the declarer's alliances on the target, and
// each of their wars calls in the same way in turn. Played on a copy of the
// treaties the covenant mirrors hold.
void warCallsIn(const ClientView& v, int own, int target, std::vector<int>& againstUs,
                std::vector<int>& withUs)
{
    // The state matrix is n by n, row by row. Rows of covenants without an object keep 1, and
    // missing or destroyed covenants are never declared on or called in.
    const int n = v.getCovenantCount();
    std::vector<int> state(static_cast<size_t>(n * n), 1);
    std::vector<bool> live(static_cast<size_t>(n), false);
    std::vector<int> raiding(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const CovenantBase* c = v.getCovenant(i);
        live[static_cast<size_t>(i)] = c && !c->destroyed;
        raiding[static_cast<size_t>(i)] = c ? c->raidTarget : -1;
        for (int j = 0; c && j < n; ++j) {
            state[static_cast<size_t>(i * n + j)] = c->getRelationState(j);
        }
    }
    // A reference into the copy, so writes change only this simulation and not the mirrors.
    auto at = [&](int a, int b) -> int& { return state[static_cast<size_t>(a * n + b)]; };
    // Each covenant drawn in, in the order first drawn, at most once.
    std::vector<int> called;
    auto warLike = [](int s) { return s == kWar || s == kRaid; };
    auto note = [](std::vector<int>& list, int x) {
        if (std::find(list.begin(), list.end(), x) == list.end()) {
            list.push_back(x);
        }
    };
    // std::function lets the lambda call itself for the chain of calls.
    std::function<void(int, int)> declare = [&](int a, int b) {
        if (a == b || !live[static_cast<size_t>(a)] || !live[static_cast<size_t>(b)]) {
            return;
        }
        // The pair becomes Raid if either one raids the other, otherwise War. For example, if a's
        // raidTarget is b, the pair becomes Raid.
        const int s =
            raiding[static_cast<size_t>(a)] == b || raiding[static_cast<size_t>(b)] == a ? kRaid : kWar;
        // Already in that state both ways, so stop. The state of a pair depends only on the fixed
        // raid targets, so each pair changes at most once and the recursion ends.
        if (at(a, b) == s && at(b, a) == s) {
            return;
        }
        // Both directions are set before anyone is called in, so the nested declarations already
        // see this war.
        at(a, b) = s;
        at(b, a) = s;
        // The victim's protectors first, then the aggressor's allies.
        for (int x = 0; x < n; ++x) {
            // A third covenant is tested by its relations with the aggressor and with the victim.
            // When it is called in for the victim, it declares on the aggressor a.
            if (live[static_cast<size_t>(x)] && x != a && x != b &&
                CovenantBase::treatyCallingToVictim(at(a, x), at(b, x)) != 0) {
                note(called, x);
                declare(x, a);
            }
        }
        for (int x = 0; x < n; ++x) {
            if (live[static_cast<size_t>(x)] && x != a && x != b &&
                CovenantBase::allianceCallsToAggressor(at(a, x), at(b, x))) {
                note(called, x);
                declare(x, b);
            }
        }
    };
    declare(own, target);
    // Sides as the wars end up: at war with the declarer, or beside it
    // against the target.
    for (int x : called) {
        if (x == target) {
            continue;
        }
        if (warLike(at(own, x))) {
            againstUs.push_back(x);
        } else if (warLike(at(target, x))) {
            withUs.push_back(x);
        }
    }
}

// "A", "A and B", "A, B and C".
std::string nameList(const ClientView& v, const std::vector<int>& covenants)
{
    // An empty list gives an empty string. For three covenants, index 1 gets ", " and the last one
    // gets " and ".
    std::string out;
    for (size_t i = 0; i < covenants.size(); ++i) {
        if (i > 0) {
            out += i + 1 == covenants.size() ? " and " : ", ";
        }
        out += coloredName(v.getCovenant(covenants[i]));
    }
    return out;
}

// The tooltip of a crest: name, relations, raid, then the extra line.
std::vector<UITextSourceRecord> crestSources(const std::string& extra)
{
    // A name and a newline, then the relation and raid lines. The extra line is added only when it
    // is not empty.
    std::vector<UITextSourceRecord> out = {{UITextSource::ColoredCovenantName, -1, ""},
                                           {UITextSource::Text, -1, "\n"},
                                           {UITextSource::RelationWithPlayerCovenant, -1, ""},
                                           {UITextSource::RaidingCovenant, -1, ""}};
    if (!extra.empty()) {
        out.push_back({UITextSource::Text, -1, extra});
    }
    return out;
}

// Widgets made from a keyword text as a menu file would give them.
void addWidgets(UIMenu& menu, const std::string& text)
{
    // The reader is named after the menu. The maker turns "TraitIcon" into a trait icon and leaves
    // every other type word to the shared widget factory.
    TextReader reader(text, "CovenantRelations");
    menu.parse(reader, [](std::string_view type) -> std::unique_ptr<UIWidget> {
        if (type == "TraitIcon") {
            return std::make_unique<UICovenantTraitIcon>();
        }
        return createWidget(type);
    });
}

} // namespace

UIRelationsMenu::UIRelationsMenu()
{
    m_name = "CovenantRelations";
    m_fullScreen = true;
    // Set before the entries are built, because buildEntry hands m_badgeSources to each crest.
    m_badgeHint =
        formatColorCode(8) + "\nLeft click to talk to covenant" + "\nRight click to select/deselect covenant";
    m_badgeSources = crestSources(m_badgeHint);
    m_ownBadgeSources = crestSources(formatColorCode(8) + "\nRight click to select/deselect covenant");
    m_lifestoneHint = formatColorCode(8) + "\nLeft click to select the lifestone";
    for (int i = 0; i < kEntries; ++i) {
        buildEntry(i);
    }
    UISystem* ui = UISystem::instance();
    // Positions come from the UI settings, or the origin when no UI system exists.
    Vec2 picture = ui ? ui->getSettings().relationPicturePos : Vec2();
    Vec2 name = ui ? ui->getSettings().relationNamePos : Vec2();
    // The talk picture and name belong to the menu itself, not to an entry. They are placed with
    // %g so fractional positions survive.
    addWidgets(*this, formatString("Widget {\n internalName TalkPicture\n position %g %g\n size 64 64\n"
                                   " entityType EnemyCovenant\n highlightBackgroundAlpha 1\n}\n"
                                   "Widget {\n internalName TalkName\n position %g %g\n size 100 20\n"
                                   " textAlignment Center\n}\n",
                                   picture.x, picture.y, name.x, name.y));
    // Null when the parse made no widget of that name, so every use checks first.
    m_talkPicture = findWidget("TalkPicture");
    m_talkName = findWidget("TalkName");
    if (m_talkPicture) {
        m_talkPicture->setHighlightSources(crestSources(""));
    }
    // The toggles only learn their index here; bindPages attaches their widgets.
    for (int k = 0; k < kPowerComponents; ++k) {
        m_powerToggles[static_cast<size_t>(k)].componentIndex = k;
    }
    for (int k = 0; k < kInfluenceComponents; ++k) {
        m_influenceToggles[static_cast<size_t>(k)].componentIndex = k;
    }
    // Pages are bound first because setCurrentPage looks at the current page when it decides the
    // trading flag.
    bindPages();
    setCurrentPage(Main);
    bindVariables();
    if (ui) {
        // A replaced relations menu leaves its listener behind, reading null.
        SafePtr<UIRelationsMenu> self(this);
        // A reload may replace the page menus, so the lookups and parent links are redone each
        // time.
        ui->addReloadListener([self] {
            if (UIRelationsMenu* menu = self.get()) {
                menu->bindPages();
            }
        });
    }
}

UIRelationsMenu::~UIRelationsMenu() = default;

// The menus may load before the variables exist: drawing asks again.
void UIRelationsMenu::bindVariables()
{
    // m_simplify is bound last, so once it is valid all four variables are bound and later calls
    // do nothing.
    UserVarSystem* vars = userVarsReady() ? UserVarSystem::instance() : nullptr;
    if (!vars || m_simplify.isValid()) {
        return;
    }
    // Each variable is created with the value "1" when it does not exist yet.
    m_showRelations = vars->getVar("rel_showRelations", "1", UserVarSystem::kCreate);
    m_showTreaties = vars->getVar("rel_showTreaties", "1", UserVarSystem::kCreate);
    m_showTradeRoutes = vars->getVar("rel_showTradeRoutes", "1", UserVarSystem::kCreate);
    m_simplify = vars->getVar("rel_simplify", "1", UserVarSystem::kCreate);
}

void UIRelationsMenu::buildEntry(int i)
{
    // Each entry owns its container. The container is parented to this menu and shown once here.
    RelationsCovenantEntry& entry = m_entries[static_cast<size_t>(i)];
    entry.covenantIndex = i;
    entry.container = std::make_unique<UIMenu>();
    UIMenu& box = *entry.container;
    box.setParent(this);
    box.show();
    // Every widget of the entry carries this, so its text sources and stats refer to covenant i.
    const std::string about = formatString(" entityType EnemyCovenant\n entityIndex %d\n", i);
    // Coordinates are within the container. The crest is 64 by 64 at the origin with the name
    // above it, and the "Eliminated" label is drawn over the crest at draw order 1. The three rank
    // and tax labels are stacked to the right at x 66, the lifestone bar is at y 69 and the two
    // trait icons are at y 77.
    addWidgets(
        box, "Widget {\n internalName Picture\n position 0 0\n size 64 64\n highlightBackgroundAlpha 1\n" +
                 about + "}\n" + "Widget {\n position 0 -12\n size 64 10\n textSource ColoredCovenantName\n" +
                 " textAlignment Center\n useTextBackdrop 1\n" + about + "}\n" +
                 "Widget {\n internalName Eliminated\n position 0 32\n size 64 64\n text \"$$Eliminated$$\"\n"
                 " drawOrder 1\n useTextBackdrop 1\n" +
                 about + "}\n" +
                 "Widget {\n position 66 0\n size 50 15\n textSource CovenantInfluenceRank\n"
                 " highlightText \"Covenant influence rank\"\n useTextBackdrop 1\n" +
                 about + "}\n" +
                 "Widget {\n position 66 15\n size 50 15\n textSource CovenantPowerRank\n"
                 " highlightText \"Covenant power rank\"\n useTextBackdrop 1\n" +
                 about + "}\n" +
                 "Widget {\n position 66 30\n size 50 15\n textSource CovenantTaxes\n"
                 " highlightTextSource CovenantTaxesVerbose\n highlightText \"Covenant taxes\"\n"
                 " useTextBackdrop 1\n" +
                 about + "}\n" +
                 "StatBar {\n internalName Lifestone\n position 0 69\n size 64 5\n texture "
                 "Textures/UI/gradiant_green.tga\n color " +
                 ColorSystem::getName(2) +
                 "\n stat Other CovenantHealth CovenantMaxHealth\n"
                 " highlightText \"Covenant lifestone health\\n\"\n" +
                 about + "}\n" + "TraitIcon {\n internalName Trait0\n position 4 77\n size 24 24\n" + about +
                 "}\n" + "TraitIcon {\n internalName Trait1\n position 36 77\n size 24 24\n" + about + "}\n");
    // Null when missing; the input and tooltip code check these before use.
    entry.picture = box.findWidget("Picture");
    entry.eliminatedLabel = box.findWidget("Eliminated");
    entry.lifestoneBar = box.findWidget("Lifestone");
    if (entry.picture) {
        entry.picture->setHighlightSources(m_badgeSources);
    }
    // Each icon is told its slot, 0 or 1. The cast skips a widget of that name that is no trait
    // icon.
    for (int t = 0; t < 2; ++t) {
        if (auto* icon = dynamic_cast<UICovenantTraitIcon*>(box.findWidget("Trait" + std::to_string(t)))) {
            icon->setTraitIndex(t);
        }
    }
}

void UIRelationsMenu::bindPages()
{
    UISystem* ui = UISystem::instance();
    // Without a UI system every page becomes null. A page that is found is linked as this menu's
    // child.
    for (int p = 0; p < PageCount; ++p) {
        UIMenu* page = ui ? ui->findMenu(kPageNames[p]) : nullptr;
        m_pages[static_cast<size_t>(p)] = page;
        if (page) {
            page->setParent(this);
        }
    }
    for (int k = 0; k < kPowerComponents; ++k) {
        // Looked up by qualified "Menu::Widget" name, and only while the page exists. For example,
        // component 2 looks for "RelationsPowerCompare::Power2".
        m_powerToggles[static_cast<size_t>(k)].widget =
            m_pages[PowerCompare] && ui ? ui->findWidget(formatString("RelationsPowerCompare::Power%d", k))
                                        : nullptr;
    }
    for (int k = 0; k < kInfluenceComponents; ++k) {
        m_influenceToggles[static_cast<size_t>(k)].widget =
            m_pages[InfluenceCompare] && ui
                ? ui->findWidget(formatString("RelationsInfluenceCompare::Influence%d", k))
                : nullptr;
    }
    m_raidNpcList = m_pages[Raid] && ui ? ui->findWidget("RelationsRaid::RaidNpcList") : nullptr;
}

void UIRelationsMenu::setCurrentPage(Page page)
{
    // The page is recorded even without a view; only the trading flag needs a local player.
    m_current = page;
    ClientView* v = view();
    if (!v || !v->hasLocalPlayer()) {
        return;
    }
    // Trading holds only on the TradeItems or TradeRequest page, and only while that page's menu
    // exists. The flag is written only when it changes.
    bool trading = getCurrentPage() && (page == TradeItems || page == TradeRequest);
    if (v->getTradingFlag() != trading) {
        v->setTradingFlag(trading);
    }
}

bool UIRelationsMenu::isTalkPage(Page page)
{
    // The pages that show the covenant being talked to; Main and the three comparison pages are
    // not among them.
    return page == Diplomacy || page == TradeRequest || page == TradeResponse || page == Raid ||
           page == Trade || page == TradeItems || page == Treaties || page == Rumor;
}

bool UIRelationsMenu::isOut(int covenant) const
{
    // Out when there is no view, no covenant object, or the covenant is destroyed.
    ClientView* v = view();
    const CovenantBase* c = v ? v->getCovenant(covenant) : nullptr;
    return !c || c->destroyed;
}

void UIRelationsMenu::showDefaultPage()
{
    // Clearing the remembered page keeps DoneWithTradeResponse from returning to a trade page
    // afterwards.
    m_previous = PageCount;
    ClientView* v = view();
    int offer = v && v->getPlayerCovenant() ? v->findPendingOffer() : -1;
    if (offer == -1) {
        setCurrentPage(Main);
        return;
    }
    // A pending offer opens the request page on that offer. Offer kind 1 sets the response to 7,
    // kind 2 sets 6, and any other kind sets 5.
    setCurrentPage(TradeRequest);
    refreshTalk(offer);
    int kind = v->getPendingOfferKind(offer);
    v->setDiplomacyResponse(offer, kind == 1 ? 7 : (kind == 2 ? 6 : 5));
}

void UIRelationsMenu::talkTo(int covenant)
{
    // -1 stands for no covenant, as the TalkToCovenant verb can pass on.
    if (covenant == -1) {
        return;
    }
    m_talkCovenant = covenant;
    setCurrentPage(Diplomacy);
    if (ClientView* v = view()) {
        v->clearDiplomacyResponse();
    }
}

// War is asked once more before it is declared; on a covenant already at
// war (or raiding or raided) it is only said so.
void UIRelationsMenu::askWar()
{
    ClientView* v = view();
    UISystem* ui = UISystem::instance();
    const CovenantBase* own = v ? v->getPlayerCovenant() : nullptr;
    // It returns silently without a player covenant or UI system, or when the target is out or is
    // the player's own covenant.
    if (!own || !ui || isOut(m_talkCovenant) || m_talkCovenant == v->getPlayerCovenantIndex()) {
        return;
    }
    const std::string name = coloredName(v->getCovenant(m_talkCovenant));
    if (own->isHostile(m_talkCovenant)) {
        v->showErrorMessage(wrapText("AlreadyAtWar", "%s", name.c_str()));
        return;
    }
    if (UIWidget* question = ui->findWidget("DeclareWarAsk::Question")) {
        question->setText(wrapText("DeclareWarAsk", "%s", name.c_str()));
    }
    // Said before the war: who its treaties bring in on either side.
    if (UIWidget* calledIn = ui->findWidget("DeclareWarAsk::CalledIn")) {
        std::vector<int> againstUs, withUs;
        warCallsIn(*v, v->getPlayerCovenantIndex(), m_talkCovenant, againstUs, withUs);
        std::string text;
        if (!againstUs.empty()) {
            text += wrapText("DeclareWarCallsInFoes", "%s", nameList(*v, againstUs).c_str());
        }
        if (!withUs.empty()) {
            // The newline goes in only when both parts are present.
            text += (text.empty() ? "" : "\n") +
                    wrapText("DeclareWarCallsInFriends", "%s", nameList(*v, withUs).c_str());
        }
        calledIn->setText(text);
    }
    UIMenu* ask = ui->findMenu("DeclareWarAsk");
    // Pushed only when not already active, so repeated asks do not stack the question.
    if (ask && !ask->isActive()) {
        ui->pushMenu(ask);
    }
}

void UIRelationsMenu::startRaid()
{
    // The selected values of the raid list follow the covenant number, one space apart. A missing
    // list, or one that is no UIList, adds nothing.
    std::string line = formatString("serverCommand Raid %d", m_talkCovenant);
    if (auto* list = dynamic_cast<UIList*>(m_raidNpcList.get())) {
        std::vector<std::string> values;
        list->getSelectedValues(values);
        for (const std::string& value : values) {
            line += " " + value;
        }
    }
    if (UISystem* ui = UISystem::instance()) {
        ui->runCommand(line);
    }
    // The flag is cleared after hide(), so the menu also reads as not visible.
    if (isVisible()) {
        hide();
        setVisibleFlag(false);
    }
}

// The covenant's life stone as the player's target; when it became the
// target the screen gives way to the game, where its health bar shows.
void UIRelationsMenu::selectLifestone(int covenant)
{
    UISystem* ui = UISystem::instance();
    if (!ui) {
        return;
    }
    // The menu closes only when the command has already made that lifestone the target entity.
    ui->runCommand(formatString("selectLifestone %d", covenant));
    ClientView* v = view();
    const EntityClient* target = v ? v->getTargetEntity(false) : nullptr;
    if (target && target->isLifeStone() && target->getCovenantIndex() == covenant && isActive()) {
        // Sent as a command line, so the base menu's hide handling applies.
        handleCommand("menuCommand hide");
    }
}

void UIRelationsMenu::handleCommand(const std::string& line)
{
    std::vector<std::string> words;
    splitCommandLine(line, words);
    // An empty or blank line does nothing.
    if (words.empty()) {
        return;
    }
    const std::string& verb = words[0];
    // Component numbers outside the toggles name nothing.
    const int component = words.size() > 1 ? std::atoi(words[1].c_str()) : 0;
    auto toggles = [&](bool power, auto act) {
        const int count = power ? kPowerComponents : kInfluenceComponents;
        // An out-of-range component leaves every toggle unchanged.
        if (component < 0 || component >= count) {
            return;
        }
        for (int k = 0; k < count; ++k) {
            act(power ? m_powerToggles[static_cast<size_t>(k)] : m_influenceToggles[static_cast<size_t>(k)],
                k);
        }
    };
    auto page = [&](Page p) { setCurrentPage(p); };
    if (verb == "ShowRelations") {
        page(Main);
    } else if (verb == "ShowDefaultRelations") {
        showDefaultPage();
    } else if (verb == "ShowTradeResponse") {
        // The page is remembered so that DoneWithTradeResponse can go back to it.
        m_previous = m_current;
        page(TradeResponse);
    } else if (verb == "ShowPowerCompare") {
        page(PowerCompare);
    } else if (verb == "ShowInfluenceCompare") {
        page(InfluenceCompare);
    } else if (verb == "ShowWinProgress") {
        page(WinProgress);
    } else if (verb == "ShowPower" || verb == "ShowInfluence") {
        // "ShowPower 2" turns on toggle 2 and leaves the others as they are.
        toggles(verb == "ShowPower",
                [&](RelationsChartToggle& t, int k) { t.shown = t.shown || k == component; });
    } else if (verb == "TogglePower" || verb == "ToggleInfluence") {
        // "TogglePower 2" flips toggle 2 only.
        toggles(verb == "TogglePower",
                [&](RelationsChartToggle& t, int k) { t.shown = k == component ? !t.shown : t.shown; });
    } else if (verb == "OnlyShowPower" || verb == "OnlyShowInfluence") {
        // "OnlyShowPower 2" shows toggle 2 and hides every other toggle.
        toggles(verb == "OnlyShowPower", [&](RelationsChartToggle& t, int k) { t.shown = k == component; });
    } else if (verb == "RaidMenu") {
        page(Raid);
    } else if (verb == "TradeMenu") {
        page(Trade);
    } else if (verb == "TradeItemsMenu") {
        page(TradeItems);
    } else if (verb == "TreatiesMenu") {
        page(Treaties);
    } else if (verb == "RumorMenu") {
        page(Rumor);
    } else if (verb == "DiplomacyMenu") {
        // Back from one of its pages to the page of the covenant talked to.
        talkTo(m_talkCovenant);
    } else if (verb == "StartRaid") {
        startRaid();
    } else if (verb == "AskWar") {
        askWar();
    } else if (verb == "DoneWithTradeResponse") {
        // The response returns to a trade page only when it was opened from one; otherwise the
        // default page decides.
        if (m_previous == Trade || m_previous == TradeItems) {
            setCurrentPage(m_previous);
        } else {
            showDefaultPage();
        }
    } else if (verb == "TalkToCovenant") {
        ClientView* v = view();
        // This uses the selected entity. talkTo ignores a covenant index of -1.
        const EntityClient* selected = v ? v->getTargetEntity(true) : nullptr;
        if (selected) {
            talkTo(selected->getCovenantIndex());
        }
    } else {
        // Unrecognized verbs, including the "menuCommand" ones, go to the base menu.
        UIMenu::handleCommand(line);
    }
}

// The first show selects every entry, so the first view draws the lines of
// every pair; later shows keep the selection a right click on a crest changed.
void UIRelationsMenu::onShow()
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        for (RelationsCovenantEntry& entry : m_entries) {
            entry.selected = true;
        }
    }
    // This opens the trade request page instead of Main whenever an offer is pending.
    showDefaultPage();
    if (ClientView* v = view()) {
        v->showHelpTopic("Influence");
    }
}

void UIRelationsMenu::onHide()
{
    ClientView* v = view();
    if (!v) {
        return;
    }
    // Offers ignored while the screen was open are forgotten when it closes.
    if (v->getPlayerCovenant()) {
        v->clearIgnoredOffers();
    }
    // Leaving the screen from a trade page must not leave trading set.
    if (v->hasLocalPlayer() && v->getTradingFlag()) {
        v->setTradingFlag(false);
    }
}

// A missing page is skipped: the relations menu's own handling goes on.
bool UIRelationsMenu::handleKey(int key, bool down, bool repeat)
{
    // An inactive menu passes keys on by returning false.
    if (!isActive()) {
        return false;
    }
    if (UIMenu* page = getCurrentPage(); page && page->handleKey(key, down, repeat)) {
        return true;
    }
    return UIMenu::handleKey(key, down, repeat);
}

bool UIRelationsMenu::handleMouseButton(int button, bool down, int x, int y)
{
    if (!isActive()) {
        return false;
    }
    // The current page gets the click before any crest does.
    UIMenu* page = getCurrentPage();
    if (page && page->handleMouseButton(button, down, x, y)) {
        return true;
    }
    // Its own widgets and the background of the page shown.
    auto panel = [&] {
        // A press not handled elsewhere still counts as taken if it falls on this menu's box or
        // panels, or on the page's.
        return takesPanelPress(button, down, x, y) || (page && page->takesPanelPress(button, down, x, y));
    };
    // Crest clicks are handled only for presses while Main is shown.
    if (!down || !page || m_current != Main) {
        return panel();
    }
    // Bounded by both the covenant count and the number of entries built.
    for (int i = 0; i < m_covenantCount && i < kEntries; ++i) {
        RelationsCovenantEntry& entry = m_entries[static_cast<size_t>(i)];
        // A left click on a living covenant's lifestone bar is checked before its crest and
        // selects that lifestone.
        if (button == 0 && !isOut(i) && entry.lifestoneBar &&
            entry.lifestoneBar->containsPoint(static_cast<float>(x), static_cast<float>(y))) {
            selectLifestone(i);
            return true;
        }
        if (!entry.picture || !entry.picture->containsPoint(static_cast<float>(x), static_cast<float>(y))) {
            continue;
        }
        // The crest of an out covenant takes no action; the press only counts as taken.
        if (isOut(i)) {
            return panel();
        }
        // A right click toggles the entry's selection, including on the player's own crest.
        if (button == 1) {
            entry.selected = !entry.selected;
            return true;
        }
        ClientView* v = view();
        // A left click talks to any covenant but the player's own. Either way the press still
        // counts as taken.
        if (button == 0 && v && i != v->getPlayerCovenantIndex()) {
            talkTo(i);
        }
        return panel();
    }
    return panel();
}

bool UIRelationsMenu::getTooltip(int x, int y, UITooltip& out)
{
    UIMenu* page = getCurrentPage();
    // On a talk page, only the talk picture gives this tooltip. It is placed and shaded like the
    // picture.
    if (page && isTalkPage(m_current)) {
        if (m_talkPicture && m_talkPicture->isVisible() &&
            m_talkPicture->containsPoint(static_cast<float>(x), static_cast<float>(y)) &&
            m_talkPicture->getTooltip(out)) {
            out.position = m_talkPicture->getScreenPosition();
            out.size = m_talkPicture->getSize();
            out.alpha = m_talkPicture->getHighlightBackgroundAlpha();
            return true;
        }
    } else if (page && m_current == Main) {
        for (int i = 0; i < m_covenantCount && i < kEntries; ++i) {
            const RelationsCovenantEntry& entry = m_entries[static_cast<size_t>(i)];
            // On Main, an entry's container answers first. Over a living covenant's lifestone bar,
            // the selection hint is added to its text.
            if (entry.container->getTooltip(x, y, out)) {
                if (!isOut(i) && entry.lifestoneBar &&
                    entry.lifestoneBar->containsPoint(static_cast<float>(x), static_cast<float>(y))) {
                    out.text += m_lifestoneHint;
                }
                return true;
            }
        }
    }
    // Otherwise the page answers, then the menu's own widgets.
    if (!(page && page->getTooltip(x, y, out))) {
        UIMenu::getTooltip(x, y, out);
    }
    return true;
}

UIWidget* UIRelationsMenu::findWidgetAt(int x, int y, bool onlyFlagged)
{
    // Widgets of the shown page win over this menu's own widgets.
    if (UIMenu* page = getCurrentPage()) {
        if (UIWidget* found = page->findWidgetAt(x, y, onlyFlagged)) {
            return found;
        }
    }
    return UIMenu::findWidgetAt(x, y, onlyFlagged);
}
