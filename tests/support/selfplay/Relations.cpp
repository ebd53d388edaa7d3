/*
 * Handles the bot player's dealings with other covenants, all through the relations screen's
 * widgets as a user would use them. It answers deal offers and allied-victory offers, declares war
 * and a raid on the covenant that likes it least and walks there, and stops its own declared raid
 * after a while. Each of these runs as a small state machine, one click per call across many
 * frames: the screen is opened with the Hud's Relations button, checked for the right page,
 * clicked, then closed again. The count methods turn game, client and message-log state into
 * Figures and trace lines, and closeWorld checks those tallies when a world ends.
 */
#include "support/selfplay/Relations.h"

#include "client/Client.h"
#include "client/mirrors/CovenantClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtil.h"
#include "game/covenants/ActorCovenant.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/covenants/TradeTerm.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Gate.h"
#include "support/PlayedGame.h"
#include "support/selfplay/Bot.h"
#include "ui/UISystem.h"
#include "ui/menus/RelationsCovenantEntry.h"
#include "ui/menus/UIRelationsMenu.h"
#include "ui/widgets/UIWidget.h"

#include <algorithm>

namespace selfplay {

Relations::Relations(Bot& bot) : Part(bot) {}

// Advances the war-and-raid steps by one click or one walk per call, from m_warFrame on, until the
// steps reach kWarDone; false once they end or fail.
bool Relations::declareWar()
{
    return frame() >= m_warFrame && m_warStage < kWarDone && warAndRaid();
}

// Only at step 5, after StartRaid has been clicked and while the player is on its way: the level
// of the home gate that leads to the target's house.
std::optional<int> Relations::raidGateLevel() const
{
    if (m_warStage == 5) {
        if (const Gate* gate = raidHomeGate()) {
            return gate->getPosition().zone;
        }
    }
    return std::nullopt;
}

// The war steps are done and no own raid is left to stop: none was declared, Stop raid was already
// clicked, the player has no covenant, or its covenant has no raid target.
bool Relations::ownRaidOver() const
{
    const Covenant* own = player()->getCovenant();
    return m_warStage >= kWarDone &&
           (m_ownRaidDeclaredAt < 0 || m_stopRaidAt >= 0 || !own || own->raidTarget < 0);
}

// A declared raid counts only a full game minute after the declaration was seen, so the first
// minute of a raid does not count as being in it.
bool Relations::inOwnRaid() const
{
    const Covenant* own = player()->getCovenant();
    return own && own->isRaiding() && m_raidDeclared && m_ownRaidDeclaredAt >= 0 &&
           frame() - m_ownRaidDeclaredAt >= kFramesPerMinute;
}

// m_pendingOffer keeps the last offer seen, so an offer that stays pending is traced once and not
// on every frame.
void Relations::countOffers()
{
    const PlayerCovenantClient* offers = Client::get().getPlayerCovenant();
    const int pending = offers ? offers->findPendingOffer() : -1;
    if (pending >= 0 && pending != m_pendingOffer) {
        trace(formatString("is offered a deal by covenant %d", pending).c_str());
    }
    m_pendingOffer = pending;
}

// The raid is counted on the frame its announcement first shows (false to true), and that frame
// starts the clock that endOwnRaid and inOwnRaid use.
void Relations::countDeclared(Figures& figures)
{
    figures.acceptsClicked = m_acceptsClicked;
    figures.rejectsClicked = m_rejectsClicked;
    const auto* mine = dynamic_cast<const PlayerCovenant*>(player()->getCovenant());
    const bool declared = mine && mine->isRaidAnnounced();
    if (declared && !m_raidDeclared) {
        ++figures.raidsByPlayer;
        m_ownRaidDeclaredAt = frame();
        trace("declares its raid");
    }
    m_raidDeclared = declared;
}

// A negative covenant gives no offer. The range check takes every term kind from TermPeace to
// TermAlliance, so any entry of those kinds makes the offer a treaty.
bool Relations::offersTreaty(int covenant)
{
    const PlayerCovenantClient::PendingOffer* offer =
        covenant >= 0 ? Client::get().getPlayerCovenant()->getPendingOffer(covenant) : nullptr;
    return offer && std::any_of(offer->entries.begin(), offer->entries.end(), [](const OfferEntry& entry) {
               return entry.type >= static_cast<int>(TradeTermKind::TermPeace) &&
                      entry.type <= static_cast<int>(TradeTermKind::TermAlliance);
           });
}

// Only acts while the AlliedVictory menu shows; true when an answer was clicked.
bool Relations::answerAlliedVictory()
{
    if (!menuShown("AlliedVictory")) {
        return false;
    }
    // The first offer of a run is accepted or rejected by chance (rejected,
    // every covenant standing goes to war with its covenant); a later one
    // is accepted.
    if (m_alliedAnswer < 0) {
        // -1 means no answer chosen for the current offer; below(2) gives 0 or 1, and 1 accepts.
        // The choice is kept until countWorld sees the offer withdrawn, so a failed click is tried
        // again with the same answer.
        m_alliedAnswer = m_alliedAnswered ? 1 : m_ctx.random.below(2);
    }
    const char* button = m_alliedAnswer == 1 ? "AlliedVictory::Accept" : "AlliedVictory::Reject";
    if (!clickWidget(shownWidget(button))) {
        fault() << "frame " << frame() << ": an allied victory is offered but its window has no " << button
                << " button";
        return false;
    }
    m_alliedAnswered = true;
    trace(m_alliedAnswer == 1 ? "accepts the allied victory" : "rejects the allied victory");
    return true;
}

// Runs every frame. Computer covenants are told apart from player covenants by being
// ActorCovenants.
void Relations::countWorld(Figures& figures)
{
    Game& game = Game::get();
    const Covenant* own = player()->getCovenant();
    // The covenants are counted once for each Relations, not once per call.
    if (!m_worldCounted) {
        m_worldCounted = true;
        for (int i = 0; i < game.getCovenantCount(); ++i) {
            figures.computerCovenants += dynamic_cast<const ActorCovenant*>(game.getCovenant(i)) ? 1 : 0;
        }
    }
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        const Covenant* covenant = game.getCovenant(i);
        if (dynamic_cast<const ActorCovenant*>(covenant) && covenant->destroyed) {
            // try_emplace keeps the first frame a covenant was seen destroyed; closeWorld uses it
            // to judge whether its log line should have come yet.
            m_fellAt.try_emplace(i, frame());
        }
    }
    // The log of this world only: a character started again brings back
    // the lines of the world it left.
    const std::vector<std::string>& log = Client::get().getMessageLog();
    if (!m_logStarted) {
        m_logStarted = true;
        // Lines already in the log at the first call belong to another world and are skipped.
        m_logSeen = log.size();
    }
    // Returns the covenant with the lowest index whose display name is found at or after `from`
    // and starts before `to`. In "A destroys B (… influence)", A is looked for before " destroys "
    // and B after it.
    auto named = [&](const std::string& line, size_t from, size_t to) -> const Covenant* {
        for (int i = 0; i < game.getCovenantCount(); ++i) {
            const Covenant* covenant = game.getCovenant(i);
            const size_t at = covenant ? line.find(covenant->getDisplayName(), from) : std::string::npos;
            if (at != std::string::npos && at < to) {
                return covenant;
            }
        }
        return nullptr;
    };
    for (; m_logSeen < log.size(); ++m_logSeen) {
        const std::string& line = log[m_logSeen];
        // Wars and raids as the log tells them, for the trace.
        trace(("hears: " + line).c_str());
        const size_t byMonsters = line.find(" destroyed by monsters");
        const size_t destroys = line.find(" destroys ");
        const Covenant* destroyer = nullptr;
        const Covenant* destroyed = nullptr;
        if (byMonsters != std::string::npos) {
            destroyed = named(line, 0, byMonsters);
        } else if (destroys != std::string::npos && line.find(" influence)") != std::string::npos) {
            destroyer = named(line, 0, destroys);
            destroyed = named(line, destroys, std::string::npos);
        }
        // Lines that name no known covenant, or that tell of the player's own covenant's fall, are
        // not counted.
        if (!destroyed || destroyed == own) {
            continue;
        }
        // A line with no destroyer is a fall to monsters; otherwise the destroyer is the player's
        // covenant or another one.
        ++(!destroyer         ? figures.destroyedByMonsters
           : destroyer == own ? figures.destroyedBySide
                              : figures.destroyedByOther);
        ++m_told;
        trace(formatString("hears covenant %d destroyed by %s", destroyed->index,
                           !destroyer         ? "monsters"
                           : destroyer == own ? "its covenant"
                                              : "another covenant")
                  .c_str());
    }
    // An offer is counted when it appears. When it disappears, a world that has ended means it was
    // accepted; otherwise it was rejected.
    if (game.isAlliedVictoryOffered() && !m_alliedOffered) {
        ++figures.alliedOffered;
        m_alliedOfferedAt = frame();
        trace("is offered an allied victory");
    } else if (!game.isAlliedVictoryOffered() && m_alliedOffered) {
        // Taken back by the server: the player's answer.
        ++(game.isWorldEnded() ? figures.alliedAccepted : figures.alliedRejected);
        m_wonAllied = game.isWorldEnded();
        m_alliedAnswer = -1;
    }
    m_alliedOffered = game.isAlliedVictoryOffered();
    // Now and then its relations, for the trace: each covenant standing,
    // its relation to the player's covenant and their treaty.
    if (frame() % (10 * kFramesPerMinute) == 0 && own) {
        std::string relations;
        for (int i = 0; i < game.getCovenantCount(); ++i) {
            const Covenant* covenant = game.getCovenant(i);
            if (covenant && covenant != own && !covenant->destroyed) {
                relations += formatString(" %d: %.0f (treaty %d, power %d)", i,
                                          static_cast<double>(covenant->getRelation(own->index)),
                                          covenant->getRelationState(own->index), covenant->computePower());
            }
        }
        const auto part = [&](CovenantStat s) { return own->stats.get(toIndex(s)); };
        trace(
            formatString("stands with the covenants (its power %d: house %d, influence %d, people %d, items "
                         "%d, stone %d):%s",
                         own->computePower(), part(CovenantStat::House),
                         part(CovenantStat::AbsoluteInfluence), part(CovenantStat::People),
                         part(CovenantStat::Items), part(CovenantStat::LifeStone), relations.c_str())
                .c_str());
    }
    // Recorded once per world: won if the player's covenant still stands at the end, lost
    // otherwise.
    if (game.isWorldEnded() && m_wonAt < 0 && m_lostAt < 0) {
        (own && !own->destroyed ? m_wonAt : m_lostAt) = frame();
        // Won with computer covenants standing: every one of them an ally
        // of the strongest, its own covenant (or the offer accepted).
        m_wonAllied = m_wonAllied || (m_wonAt >= 0 && !game.allAiCovenantsDestroyed());
        trace(m_wonAt >= 0 ? "has won its world" : "has lost its world");
    }
}

// Adds this world's end to figures.worldEnds; `leaving` adds the minute at which the player left.
void Relations::closeWorld(Figures& figures, bool leaving)
{
    // Every computer covenant that fell while the world lasted was told in
    // the message log with its destroyer; a won world's end ends the rest
    // untold.
    // One that fell in the last second may still have its line on the way
    // to the client.
    int fallen = 0;
    int fallenBefore = 0;
    for (const auto& [index, at] : m_fellAt) {
        ++fallen;
        // kFramesPerMinute / 60 frames is one game second. A fall older than that must have been
        // told, so m_told has to lie between the falls older than a second and all falls. For
        // example, 3 falls with one only a few frames old allow 2 or 3 tellings.
        fallenBefore += frame() - at > kFramesPerMinute / 60 ? 1 : 0;
    }
    // A won world is not checked, since its end removes the remaining covenants without a log
    // line.
    if (m_wonAt < 0 && (m_told < fallenBefore || m_told > fallen)) {
        fault() << "frame " << frame() << ": " << fallen << " computer covenants fell, " << m_told
                << " told in the message log";
    }
    // An allied victory offered in the last game minute may still wait for
    // its answer.
    if (m_alliedOffered && frame() - m_alliedOfferedAt < kFramesPerMinute) {
        // Taken off again so it does not count as offered and never answered.
        --figures.alliedOffered;
    }
    std::string end = getWorldDifficultyLevelName(worldRules().worldDifficulty);
    if (m_wonAt >= 0 || m_lostAt >= 0) {
        end += formatString(": %s at game minute %d",
                            m_wonAt < 0   ? "lost"
                            : m_wonAllied ? "won by an allied victory"
                                          : "won",
                            (m_wonAt >= 0 ? m_wonAt : m_lostAt) / kFramesPerMinute);
    } else {
        end += ": open";
    }
    if (leaving) {
        end += formatString(", left at game minute %d", frame() / kFramesPerMinute);
    }
    // Ends from several worlds are joined with "; ".
    figures.worldEnds += (figures.worldEnds.empty() ? "" : "; ") + end;
}

// Keeps the click counters and the answered flags when a new Relations takes over. Without them,
// the first-answer-by-chance rules for offers and allied victories would start over.
void Relations::carryFrom(const Relations& before)
{
    m_acceptsClicked = before.m_acceptsClicked;
    m_rejectsClicked = before.m_rejectsClicked;
    m_offersAnswered = before.m_offersAnswered;
    m_alliedAnswered = before.m_alliedAnswered;
}

// Several frames per offer: open the screen, reopen it if it is on the wrong page, click Accept or
// Reject, close. Returns true whenever it clicked or is busy with the screen.
bool Relations::answerOffer()
{
    PlayerCovenantClient* own = Client::get().getPlayerCovenant();
    if (m_relationsOpened && (!own || own->findPendingOffer() < 0)) {
        // The offer went before it was answered: the screen closes again.
        m_relationsOpened = false;
        if (menuShown("CovenantRelations")) {
            clickWidget(shownWidget("Hud::Relations"));
        }
        return true;
    }
    if (!own || own->findPendingOffer() < 0 || frame() < m_nextOfferLook) {
        return false;
    }
    // The screen is looked at again at most every 10 frames while an offer waits.
    m_nextOfferLook = frame() + 10;
    if (!menuShown("CovenantRelations")) {
        m_relationsOpened = true;
        if (!clickWidget(shownWidget("Hud::Relations"))) {
            fault() << "the Hud has no Relations button to open the relations screen";
        }
        return true;
    }
    // Open on another page (its raid, its war), the screen's buttons for
    // the offer are not on show: it is closed, and opens again on the offer.
    auto* relations = dynamic_cast<UIRelationsMenu*>(UISystem::get().findMenu("CovenantRelations"));
    if (relations && (relations->getCurrentPage() != relations->getPage(UIRelationsMenu::TradeRequest) ||
                      relations->getTalkCovenant() != own->findPendingOffer())) {
        clickWidget(shownWidget("Hud::Relations"));
        m_relationsOpened = false;
        return true;
    }
    // A treaty offered (peace, a pact, an alliance) is accepted: the way
    // to an allied victory. Of the other offers every other one is
    // accepted, the first by chance.
    if (m_offersAnswered == 0) {
        // Starts at 2 or 3. The parity of this counter decides: 2 accepts the first non-treaty
        // offer and 3 rejects it, then they alternate. A treaty offer is accepted by
        // short-circuit, so it does not advance the counter.
        m_offersAnswered = 2 + m_ctx.random.below(2);
    }
    const bool accept = offersTreaty(own->findPendingOffer()) || m_offersAnswered++ % 2 == 0;
    const char* button = accept ? "RelationsTradeRequest::Accept" : "RelationsTradeRequest::Reject";
    if (!clickWidget(shownWidget(button))) {
        fault() << "an offer is pending but the trade-request page has no " << button << " button";
        m_nextOfferLook = frame() + kFramesPerMinute;
    } else {
        ++(accept ? m_acceptsClicked : m_rejectsClicked);
    }
    trace(button);
    // Back to the game: the Hud's button closes the screen again.
    clickWidget(shownWidget("Hud::Relations"));
    m_relationsOpened = false;
    m_nextOfferLook = frame() + 40;
    return true;
}

// Scans every entity for a linked gate whose far end lies within 400 of the target's house while
// the gate itself does not. The first one found is the gate that leads there from somewhere else.
const Gate* Relations::raidHomeGate() const
{
    const Covenant* target = Game::get().getCovenant(m_raidTarget);
    if (!target) {
        return nullptr;
    }
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        const auto* gate = dynamic_cast<const Gate*>(Game::get().getEntity(i));
        const Entity* far = gate ? gate->getLinked() : nullptr;
        if (gate && gate->getKind() == Gate::kLinked && far &&
            ZonePosition::distanceTo(far->getPosition(), target->housePosition) < 400.0f &&
            ZonePosition::distanceTo(gate->getPosition(), target->housePosition) >= 400.0f) {
            return gate;
        }
    }
    return nullptr;
}

// One step per call, kept in m_warStage. 0 opens the screen. 1 clicks the crest of the covenant
// with the lowest relation to the player's. 2, 3 and 4 click War, Raid and StartRaid. 5 and above
// closes the screen and travels to the target's house.
bool Relations::warAndRaid()
{
    auto* relations = dynamic_cast<UIRelationsMenu*>(UISystem::get().findMenu("CovenantRelations"));
    const Covenant* own = player()->getCovenant();
    if (!relations || !own) {
        m_warStage = kWarDone;
        return false;
    }
    // Six game minutes after m_warFrame the war is given up. The stopRaid command is sent only
    // when a raid target is set but the raid was never announced.
    if (frame() > m_warFrame + 6 * kFramesPerMinute) {
        // A raid it never came to is called off, not left waiting to
        // break out when it next passes the target's house, at peace
        // by then or not.
        const auto* mine = dynamic_cast<const PlayerCovenant*>(own);
        if (own->raidTarget >= 0 && mine && !mine->isRaidAnnounced() && !executeCommandLine("stopRaid")) {
            fault() << "frame " << frame() << ": the command stopRaid is unknown";
        }
        trace("gives up its raid");
        m_warStage = kWarDone;
        return false;
    }
    const bool shown = relations->isActive();
    switch (m_warStage) {
    case 0:
        if (!shown) {
            clickWidget(shownWidget("Hud::Relations"));
        }
        m_warStage = 1;
        return true;
    case 1: {
        // Choosing a crest needs the Main page; from any other page the screen is closed so step 0
        // can open it fresh.
        if (!shown || relations->getCurrentPage() != relations->getPage(UIRelationsMenu::Main)) {
            m_warStage = 0;
            if (shown) {
                clickWidget(shownWidget("Hud::Relations"));
            }
            return true;
        }
        GameClient& client = GameClient::get();
        const int mine = Client::get().getPlayerCovenantIndex();
        int worst = -1;
        for (int i = 0; i < static_cast<int>(client.getCovenantCount()); ++i) {
            const CovenantClient* other = client.getCovenant(i);
            if (i == mine || !other || other->destroyed) {
                continue;
            }
            // Skips the player's own covenant and destroyed ones. A strictly lower value replaces
            // the current pick, so on a tie the lower index wins.
            if (worst < 0 || client.getRelationValue(i, mine) < client.getRelationValue(worst, mine)) {
                worst = i;
            }
        }
        // The circle of crests is laid out by the screen's update, which
        // the headless program never runs: once here, as a shown frame would.
        relations->update(static_cast<float>(PlayedGame::kFrameMs / 1000.0));
        UIWidget* crest = worst >= 0 ? relations->getEntry(worst).picture : nullptr;
        if (!crest) {
            m_warStage = kWarDone;
            return false;
        }
        // The crest's centre is clicked with a press followed by a release, as a mouse click would
        // be.
        const Vec2 at = crest->getScreenPosition();
        const int x = static_cast<int>(at.x + crest->getSize().x / 2.0f);
        const int y = static_cast<int>(at.y + crest->getSize().y / 2.0f);
        relations->handleMouseButton(0, true, x, y);
        relations->handleMouseButton(0, false, x, y);
        m_raidTarget = worst;
        m_warStage = 2;
        trace(formatString("talks to covenant %d", worst).c_str());
        return true;
    }
    case 2:
        // The crest click must have opened the chosen covenant's diplomacy page before War is
        // clicked; otherwise the steps stop.
        if (relations->getCurrentPage() != relations->getPage(UIRelationsMenu::Diplomacy) ||
            relations->getTalkCovenant() != m_raidTarget) {
            fault() << "a click on covenant " << m_raidTarget << "'s crest does not open its page";
            m_warStage = kWarDone;
            return false;
        }
        [[fallthrough]];
    case 3:
    case 4: {
        // The page's covenant becomes the current one with the screen's
        // update (see above).
        relations->update(static_cast<float>(PlayedGame::kFrameMs / 1000.0));
        const char* button = m_warStage == 2   ? "RelationsDiplomacy::War"
                             : m_warStage == 3 ? "RelationsDiplomacy::Raid"
                                               : "RelationsRaid::StartRaid";
        if (!clickWidget(shownWidget(button))) {
            fault() << "the relations screen shows no " << button << " button";
            m_warStage = kWarDone;
            return false;
        }
        trace(formatString("%s (current covenant %d, talk %d)", button,
                           GameClient::get().getCurrentCovenant(), relations->getTalkCovenant())
                  .c_str());
        // Each button moves the step on by one, so War, Raid and StartRaid come one per call in
        // that order.
        ++m_warStage;
        if (m_warStage == 5) {
            m_raidGateSince = frame();
            // The death count at StartRaid lets a later death end the raid, while deaths before it
            // do not.
            m_deathsAtRaid = m_ctx.deaths;
        }
        return true;
    }
    default: {
        // The screen left open from the clicks is closed first, taking a call of its own.
        if (shown) {
            clickWidget(shownWidget("Hud::Relations"));
            return true;
        }
        const Covenant* target = Game::get().getCovenant(m_raidTarget);
        // A death on the way ends it (the player rises at home); one before
        // it set out does not.
        if (own->raidTarget < 0 || !target || m_ctx.deaths > m_deathsAtRaid) {
            trace("its raid is over");
            m_warStage = kWarDone;
            return false;
        }
        // Within 250 of the target's house counts as arrived, and the steps end.
        if (ZonePosition::distanceTo(player()->getPosition(), target->housePosition) < 250.0f) {
            trace("reaches its raid's target");
            m_warStage = kWarDone;
            return false;
        }
        // The raid's gate at home leads to the target's life stone, also when
        // the target's house stands on the player's level; the journey takes
        // the player home first.
        const Gate* gate = raidHomeGate();
        // Even on the target's level, a player more than 600 from the house goes by the gate when
        // it stands on the gate's level.
        const bool byGate = gate && gate->getPosition().zone == player()->getPosition().zone &&
                            ZonePosition::distanceTo(player()->getPosition(), target->housePosition) > 600.0f;
        if (!byGate && player()->getPosition().zone == target->housePosition.zone) {
            m_bot.walker.walkTo(target->housePosition);
            return true;
        }
        if (!gate) {
            trace("finds no raid gate");
            m_warStage = kWarDone;
            return false;
        }
        // Off the gate's level this returns false and leaves the travel to the other journeys.
        if (gate->getPosition().zone != player()->getPosition().zone) {
            return false;
        }
        EntityClient* clickable = mirrorOf(gate->getEntityNumber());
        if (!clickable || distance(gate->getPosition(), player()->getPosition()) > 200.0f) {
            m_bot.walker.walkTo(gate->getPosition());
            return true;
        }
        // The gate is selected again only if it is not the current target or the player is idle,
        // so a selection in progress is not restarted every frame.
        if (mirror()->getTarget(false) != clickable || mirror()->action == PlayerClient::kActionNone) {
            mirror()->selectEntity(clickable);
            m_ctx.usedGateAt = frame();
        }
        return true;
    }
    }
}

// Stops the player's declared raid once its party is spent (some fell and none stand) or once it
// has run its length, by going through the screen to the Stop raid button. Returns true while it
// is busy with the screen.
bool Relations::endOwnRaid()
{
    const Covenant* own = player()->getCovenant();
    if (m_ownRaidDeclaredAt < 0 || m_stopRaidAt >= 0 || !own || own->raidTarget < 0) {
        return false;
    }
    int alive = 0, dead = 0;
    own->countRaidParty(alive, dead);
    const bool spent = dead > 0 && alive == 0;
    // A push that is due waits for the raid's end, which carries the player
    // home: the raid ends soon after the minute of its save point.
    const int length =
        m_bot.push.due() ? kFramesPerMinute + kFramesPerMinute / 6 : kOwnRaidMinutes * kFramesPerMinute;
    if (!spent && frame() - m_ownRaidDeclaredAt < length) {
        return false;
    }
    // Tries for at most a game minute; after that it faults and marks the raid as stopped so it is
    // not tried again.
    if (m_stopRaidSince < 0) {
        m_stopRaidSince = frame();
    } else if (frame() - m_stopRaidSince > kFramesPerMinute) {
        fault() << "frame " << frame() << ": for a game minute the relations screen gave no Stop raid";
        m_stopRaidAt = frame();
        return false;
    }
    auto* relations = dynamic_cast<UIRelationsMenu*>(UISystem::get().findMenu("CovenantRelations"));
    if (!relations) {
        return false;
    }
    const int target = own->raidTarget;
    // From whatever page is showing, the screen is driven toward Stop raid: Main leads to the
    // target's crest, the diplomacy page leads to Raid, the raid page leads to Stop raid, and any
    // other page goes Back.
    UIMenu* page = relations->getCurrentPage();
    if (!relations->isActive()) {
        clickWidget(shownWidget("Hud::Relations"));
    } else if (page == relations->getPage(UIRelationsMenu::Raid) && relations->getTalkCovenant() == target &&
               shownWidget("RelationsRaid::StopRaid")) {
        m_stopRaidAt = frame();
        m_stopRaidTarget = target;
        // The log size at the click marks where checkOwnRaidEnded starts looking, so older "has
        // stopped raiding" lines are not taken for this one.
        m_stopRaidLogFrom = Client::get().getMessageLog().size();
        clickWidget(shownWidget("RelationsRaid::StopRaid"));
        trace(
            formatString("ends its raid on covenant %d (%d raiders standing, %d fallen)", target, alive, dead)
                .c_str());
    } else if (page == relations->getPage(UIRelationsMenu::Diplomacy) &&
               relations->getTalkCovenant() == target) {
        clickWidget(shownWidget("RelationsDiplomacy::Raid"));
    } else if (page == relations->getPage(UIRelationsMenu::Main)) {
        // The circle is laid out by the screen's update (see warAndRaid).
        relations->update(static_cast<float>(PlayedGame::kFrameMs / 1000.0));
        UIWidget* crest = relations->getEntry(target).picture;
        const Vec2 at = crest->getScreenPosition();
        const int x = static_cast<int>(at.x + crest->getSize().x / 2.0f);
        const int y = static_cast<int>(at.y + crest->getSize().y / 2.0f);
        relations->handleMouseButton(0, true, x, y);
        relations->handleMouseButton(0, false, x, y);
        // Updated again after the click so the page change is applied before the next call looks
        // at it.
        relations->update(static_cast<float>(PlayedGame::kFrameMs / 1000.0));
    } else if (!page || !clickWidget(shownWidget(page->getName() + "::Back"))) {
        return false;
    }
    return true;
}

// After Stop raid, waits for the covenant's raid target to be cleared and for a log line naming
// its own covenant before " has stopped raiding " and the target after it. A game minute without
// both is a fault; either way the check then ends.
void Relations::checkOwnRaidEnded()
{
    if (m_stopRaidAt < 0 || m_ownRaidEnded) {
        return;
    }
    const Covenant* own = player()->getCovenant();
    const Covenant* target = Game::get().getCovenant(m_stopRaidTarget);
    const std::vector<std::string>& log = Client::get().getMessageLog();
    bool told = false;
    for (size_t i = std::min(m_stopRaidLogFrom, log.size()); own && target && i < log.size() && !told; ++i) {
        const std::string& line = log[i];
        const size_t at = line.find(" has stopped raiding ");
        told = at != std::string::npos && line.find(own->getDisplayName()) < at &&
               line.find(target->getDisplayName(), at) != std::string::npos;
    }
    if (own && own->raidTarget < 0 && told) {
        m_ownRaidEnded = true;
        trace("its raid has ended");
        return;
    }
    if (frame() - m_stopRaidAt > kFramesPerMinute) {
        m_ownRaidEnded = true;
        fault() << "frame " << frame() << ": a game minute after stopRaid its raid on covenant "
                << m_stopRaidTarget << (own && own->raidTarget >= 0 ? " still lasts" : " ended")
                << (told ? "" : ", and no \"has stopped raiding\" line came");
    }
}

} // namespace selfplay
