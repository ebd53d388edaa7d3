/*
 * Turns the covenant's diplomacy calls into lines queued for the player's client and game
 * messages, and runs shared adventures with another covenant. Offers, results and expiries become
 * numbered lines carrying covenant indexes, with -1 for a missing covenant. A relation change
 * becomes a text whose number of decimals follows the change's size. Starting an adventure links
 * both covenants through linkedCovenant and makes the player lead the partner's leader. Stopping
 * it clears the link on this side before telling the partner, so the partner's call back returns
 * early.
 */
#include "game/covenants/PlayerCovenant.h"

#include "engine/core/StringUtil.h"
#include "game/covenants/TradeOffer.h"
#include "game/entities/Player.h"
#include "game/world/Game.h"
#include "game/world/ServerLink.h"

#include <cmath>

namespace {
// Offer type, result code, message kinds and quest types matched below.
constexpr int kOfferGood = 2;
constexpr int kCompletionRequest = 3;
constexpr int kRelationMessageKind = 6;
constexpr int kOwnAffairsKind = 2;
constexpr int kTownAttackQuest = 35;
constexpr int kSiegeQuest = 45;
// The partner's leader and the player.
constexpr int kAdventurePartySize = 2;
} // namespace

// Each term adds " side kind value", so type 1 from covenant 4 with one term (0, 2, 50) queues "1
// 4 0 2 50".
void PlayerCovenant::receiveOffer(Covenant* from, const TradeOffer& offer)
{
    std::string terms;
    for (const TradeTerm& term : offer.terms)
        appendFormat(terms, " %d %d %d", term.side, term.kind, term.value);
    queueServerLine(ServerLine::OfferToPlayer, "%d %d%s", offer.type, from ? from->index : -1, terms.c_str());
}

void PlayerCovenant::resendPendingOffers()
{
    const Game* game = Game::instance();
    for (int i = 0; game && i < game->getCovenantCount(); ++i) {
        Covenant* other = game->getCovenant(i);
        if (!other || other == this || other->destroyed)
            continue;
        // Reads the offer the other covenant holds for this one's index; an inactive or term-less
        // one is not shown.
        const PendingOffer& pending = other->getPendingOffer(index);
        if (pending.active && !pending.offer.terms.empty())
            receiveOffer(other, pending.offer);
    }
}

void PlayerCovenant::receiveOfferResult(Covenant* from, const TradeOffer& offer, bool accepted, int code)
{
    // The trade is carried out before the result line is queued, so the client gets the line after
    // the state has changed.
    if (accepted) {
        if (Game* game = Game::instance())
            game->executeTradeOffer(offer, this, from);
    }
    if (offer.type == kCompletionRequest && code == kOfferGood)
        receiveOffer(from, offer);
    queueServerLine(ServerLine::DiplomacyResult, "%d %d", code, from ? from->index : -1);
}

void PlayerCovenant::sendDiplomacyResult(Covenant* to, int code)
{
    queueServerLine(ServerLine::DiplomacyResult, "%d %d", code, to ? to->index : -1);
}

void PlayerCovenant::offerExpired(int other)
{
    queueServerLine(ServerLine::OfferExpired, "%d", other);
}

// Compares against 0.1, 0.01 and 0.001 in turn: 0.5 gives 1, 0.05 gives 2, 0.005 and anything
// smaller give 3. The sign is dropped first, so -0.05 also gives 2.
int PlayerCovenant::relationDecimals(float change)
{
    const float a = std::fabs(change);
    if (a > 1.0f)
        return 1;
    const float step = 0.1f;
    float t = step;
    for (int k = 1; k <= 3; ++k) {
        if (t < a)
            return k;
        t *= step;
    }
    return 3;
}

std::string PlayerCovenant::relationChangeText(float change, const std::string& coloredName)
{
    // The sign is always printed, so a change of 0.05 reads "+0.05 relation (name)".
    const double d = static_cast<double>(change);
    switch (relationDecimals(change)) {
    case 1:
        return formatString("%+.1f relation (%s)", d, coloredName.c_str());
    case 2:
        return formatString("%+.2f relation (%s)", d, coloredName.c_str());
    default:
        return formatString("%+.3f relation (%s)", d, coloredName.c_str());
    }
}

void PlayerCovenant::sendRelationChange(Covenant* other, float change)
{
    if (!other || other->destroyed || change == 0.0f)
        return;
    const Game* game = Game::instance();
    // With no Game the name part is empty, but the message is still sent.
    const std::string coloredName = game ? game->getCovenantColoredName(other->index) : std::string();
    sendGameMessage(relationChangeText(change, coloredName), kRelationMessageKind);
}

// ---- Shared adventures

void PlayerCovenant::startSharedAdventure(Covenant* partner)
{
    Game* game = Game::instance();
    Player* p = getPlayer();
    Sentient* leader = partner ? partner->getLeader() : nullptr;
    if (!game || !p || !leader)
        return;
    // Either side raiding or being raided refuses the adventure before any party or link changes.
    if (isRaiding() || isBeingRaided() || partner->isRaiding() || partner->isBeingRaided()) {
        game->sendGameMessage("Can't adventure together during raids", kOwnAffairsKind);
        return;
    }
    if (game->hasOpenQuestOfType(kTownAttackQuest) || game->hasOpenQuestOfType(kSiegeQuest)) {
        game->sendGameMessage("Can't adventure together during town attacks", kOwnAffairsKind);
        return;
    }
    // The player's party is broken up first, then the link is set before the partner is told, and
    // only then does the player take over the partner's leader.
    p->disbandParty();
    linkedCovenant = partner->index;
    partner->startSharedAdventure(this);
    leader->setLeader(p, kAdventurePartySize);
    game->sendGameMessage("Adventuring with " + game->getCovenantColoredName(partner->index),
                          kOwnAffairsKind);
}

void PlayerCovenant::stopSharedAdventure(Covenant* stopper)
{
    Game* game = Game::instance();
    if (linkedCovenant == -1 || !game)
        return;
    // Only a stop started by this covenant passes it on to the partner; a stop started by the
    // partner just shows who stopped it.
    if (stopper == this) {
        if (Covenant* partner = game->getCovenant(linkedCovenant); partner && partner != this) {
            // The partner's own stop must not find this one still linked.
            linkedCovenant = -1;
            partner->stopSharedAdventure(this);
        }
    } else if (stopper) {
        game->sendGameMessage(game->getCovenantColoredName(stopper->index) +
                                  " has stopped adventuring with us",
                              kOwnAffairsKind);
    }
    if (Player* p = getPlayer())
        p->disbandParty();
    linkedCovenant = -1;
}
