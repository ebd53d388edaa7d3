/*
 * Diplomacy between covenants: adding them to the game, changing treaty and trade-route states on
 * both sides at once, announcing each change with coloured names, and passing its consequences on
 * to every live covenant. announceDiplomacy is the hub. It turns a war into a raid when a raid
 * target is involved, tells every live covenant about a broken treaty while the old state can
 * still be read, writes both sides, then starts the follow-ups: war calls in treaty partners, and
 * protection or alliance calls in raiders. sendCovenantMessage picks type 2 or 3 by whether the
 * player's covenant is concerned.
 */
#include "game/world/Game.h"

#include "engine/core/ColorCodes.h"
#include "engine/core/DebugSystem.h"
#include "engine/core/StringUtil.h"
#include "engine/data/Localization.h"
#include "game/covenants/Covenant.h"
#include "game/covenants/CovenantNames.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/GameEnums.h"
#include "game/definitions/WorldRules.h"
#include "game/entities/Player.h"
#include "game/world/ServerLink.h"

#include <cmath>

namespace {
// Relation states are stored as plain ints, so the treaty enum is compared through these.
constexpr int kPeace = static_cast<int>(CovenantTreaty::Peace);
constexpr int kWar = static_cast<int>(CovenantTreaty::War);
constexpr int kRaid = static_cast<int>(CovenantTreaty::Raid);
constexpr int kNonAggression = static_cast<int>(CovenantTreaty::NonAggressionPact);
constexpr int kMutualProtection = static_cast<int>(CovenantTreaty::MutualProtectionPact);
constexpr int kAlliance = static_cast<int>(CovenantTreaty::Alliance);

// The three pacts whose end counts as a broken treaty; peace, war and raid do not.
bool isTreaty(int state)
{
    return state == kNonAggression || state == kMutualProtection || state == kAlliance;
}

// The states under which a covenant stands by a partner, used by callInProtectors unless only
// alliances count.
bool isProtection(int state)
{
    return state == kMutualProtection || state == kAlliance;
}

// Empty while GameData does not exist yet, so messages built before then just miss the name.
std::string treatyName(int treaty)
{
    return GameData::instance() ? GameData::get().getColoredTreatyName(treaty) : std::string();
}

// As an argument of a translated text: argument values cannot carry text
// keys, so the name is translated here, and its colour is closed.
std::string treatyArgument(int treaty)
{
    // Without a localization the text-key markers are stripped, so the raw markers never reach the
    // reader.
    const Localization* localization = Localization::instance();
    std::string name = treatyName(treaty);
    return (localization ? localization->translateCopy(name) : stripTextKeyMarkers(name)) +
           formatColorCode(145);
}

std::string routeName(int size)
{
    return GameData::instance() ? GameData::get().getColoredTradeRouteName(size) : std::string();
}

// Used to skip entries that are null or destroyed before telling a covenant anything.
bool isLive(const Covenant* covenant)
{
    return covenant && !covenant->destroyed;
}
} // namespace

// Null when there is no first player.
Covenant* Game::getPlayerCovenant() const
{
    const Player* player = getFirstPlayer();
    return player ? player->getCovenant() : nullptr;
}

// With no first player both sides of the comparison are null, so a null argument counts as the
// player's covenant.
bool Game::isPlayerCovenant(const Covenant* covenant) const
{
    return covenant == getPlayerCovenant();
}

bool Game::isPlayerTargetingCovenant(const Covenant* covenant) const
{
    const Player* player = getFirstPlayer();
    return player && player->getTargetCovenant() == covenant;
}

std::string Game::getCovenantColoredName(int index) const
{
    return coloredName(getCovenant(index));
}

// Refuses null or a full list with -1; otherwise the returned value equals the covenant's own
// index, its slot in m_covenants.
int Game::addCovenant(std::unique_ptr<Covenant> covenant)
{
    if (!covenant)
        return -1;
    if (static_cast<int>(m_covenants.size()) >= CovenantBase::kMaxCovenants) {
        debugPrint(3, "addCovenant: the list already holds %d covenants; the new one is refused\n",
                   CovenantBase::kMaxCovenants);
        return -1;
    }
    covenant->index = static_cast<int>(m_covenants.size());
    // The player's covenant of a loaded world takes back its saved standing.
    if (m_parked.pending && covenant->isPlayerCovenant()) {
        covenant->influence.adventure = m_parked.values[0];
        covenant->influence.competition = m_parked.values[1];
        covenant->influence.world = m_parked.values[2];
        covenant->influence.transferred = m_parked.values[3];
        for (size_t i = 0; i < m_parked.states.size(); ++i) {
            covenant->setRelationState(static_cast<int>(i), m_parked.states[i]);
            covenant->setRelationSubState(static_cast<int>(i), m_parked.routes[i]);
        }
        covenant->linkedCovenant = m_parked.linked;
        covenant->raidTarget = m_parked.raidTarget;
        if (auto* own = dynamic_cast<PlayerCovenant*>(covenant.get()))
            own->raidAnnounced = m_parked.raidDeclared;
        // Replaced by a fresh ParkedRelations once taken.
        m_parked = ParkedRelations();
    }
    m_covenants.push_back(std::move(covenant));
    return static_cast<int>(m_covenants.size()) - 1;
}

void Game::sendGameMessage(const std::string& text, int type)
{
    ::sendGameMessage(text, type);
}

// Mode 0 gives type 2 only for the player's covenant; mode 1 also gives 2 when the player has a
// protection pact with it; any other mode is used as the type itself. Nothing is sent without a
// player covenant.
void Game::sendCovenantMessage(const Covenant* covenant, const std::string& text, int mode)
{
    const Covenant* player = getPlayerCovenant();
    if (!player)
        return;
    int type = mode;
    if (mode == 0) {
        type = covenant == player ? 2 : 3;
    } else if (mode == 1) {
        type = covenant == player || (covenant && player->hasProtectionPact(covenant->index)) ? 2 : 3;
    }
    sendGameMessage(text, type);
}

// Changes the state between a and b on both sides. If both already hold the new state it returns
// early, so a repeated call sends no message and no follow-ups.
void Game::announceDiplomacy(int a, int b, int state, bool silent)
{
    Covenant* first = getCovenant(a);
    Covenant* second = getCovenant(b);
    if (!first || !second || first == second || first->destroyed || second->destroyed)
        return;
    // The null check keeps the no-player case, where isPlayerCovenant(null) is true, from setting
    // the flag.
    if (!m_playerDiplomacy && isPlayerCovenant(first) && getPlayerCovenant())
        m_playerDiplomacy = true;
    // A war between a raider and its target is stored as a raid and is always silent;
    // announceRaidStart sends its own message.
    if (state == kWar && (first->raidTarget == b || second->raidTarget == a)) {
        state = kRaid;
        silent = true;
    }
    int former = first->getRelationState(b);
    int formerBack = second->getRelationState(a);
    if (former == state && formerBack == state)
        return;
    // Read from b's side before the write: if b held an Alliance with a and the new state is
    // Peace, every live covenant hears of the broken alliance first.
    if (isTreaty(formerBack) && (state == kPeace || state == kWar || state == kRaid))
        notifyTreatyBroken(a, b);
    first->setRelationState(b, state);
    second->setRelationState(a, state);

    if (!silent) {
        std::string nameA = coloredName(first);
        std::string nameB = coloredName(second);
        // A war goes through sendCovenantMessage with the victim as subject, so it shows as type 2
        // when the player's covenant is the one attacked. A raid state has no branch here and
        // prints nothing.
        if (state == kWar) {
            sendCovenantMessage(second, nameA + " declares " + treatyName(kWar) + " on " + nameB, 0);
        } else if (state == kPeace && isTreaty(former)) {
            sendGameMessage(nameA + " has cancelled their " + treatyName(former) + " with " + nameB, 3);
        } else if (state == kPeace) {
            sendGameMessage(nameA + " and " + nameB + " declare peace", 3);
        } else if (state == kAlliance) {
            sendGameMessage(nameA + " and " + nameB + " have forged an " + treatyName(kAlliance), 3);
        } else if (state == kNonAggression || state == kMutualProtection) {
            sendGameMessage(nameA + " and " + nameB + " have signed a " + treatyName(state), 3);
        }
    }

    // War and raid both run the war follow-ups; a non-aggression pact has none.
    if (state == kWar || state == kRaid) {
        onWarDeclared(a, b);
    } else if (state == kPeace) {
        first->forgetCovenantTargets(second);
        second->forgetCovenantTargets(first);
    } else if (state == kMutualProtection) {
        onMutualProtectionSigned(a, b);
    } else if (state == kAlliance) {
        onAllianceSigned(a, b);
    }
}

// Any trade route between the pair is cancelled silently first. Treaty partners of the victim then
// join against the aggressor, and allies of the aggressor join against the victim. Each join goes
// back through announceDiplomacy, which can start onWarDeclared for the new pair, so chains of
// treaties spread a war.
void Game::onWarDeclared(int aggressor, int victim)
{
    Covenant* a = getCovenant(aggressor);
    Covenant* b = getCovenant(victim);
    if (!a || !b)
        return;
    announceTradeRoute(aggressor, victim, 0, true);
    b->onWarStarted(a);

    auto honour = [this](Covenant* x, int treaty, Covenant* partner, Covenant* enemy) {
        announceDiplomacy(x->index, enemy->index, kWar, true);
        std::string text = wrapText("DeclareWarHonorTreaty", "%s %s %s %s %s", coloredName(x).c_str(),
                                    treatyArgument(treaty).c_str(), coloredName(partner).c_str(),
                                    treatyArgument(kWar).c_str(), coloredName(enemy).c_str());
        sendCovenantMessage(enemy, text, 0);
    };
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* x = getCovenant(i);
        if (!isLive(x) || x == a || x == b)
            continue;
        // A non-zero result is the treaty that calls this covenant to the victim's side; zero
        // means it stays out.
        if (int treaty = CovenantBase::treatyCallingToVictim(a->getRelationState(i), b->getRelationState(i)))
            honour(x, treaty, b, a);
    }
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* x = getCovenant(i);
        if (!isLive(x) || x == a || x == b)
            continue;
        if (CovenantBase::allianceCallsToAggressor(a->getRelationState(i), b->getRelationState(i)))
            honour(x, kAlliance, a, b);
    }
    playSoundAtPlayer("Sounds/declaredWar.ogg");
}

// Must run before the new state is written, because former is read from b's view of a. The first
// covenant is told of the second; all others, the second included, are told of the first.
void Game::notifyTreatyBroken(int a, int b)
{
    Covenant* first = getCovenant(a);
    Covenant* second = getCovenant(b);
    if (!first || !second)
        return;
    int former = second->getRelationState(a);
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* c = getCovenant(i);
        if (isLive(c))
            c->onTreatyCancelled(c == first ? second : first, first, former);
    }
}

// Same order as for treaties: the caller has not yet written the new size, so former is still the
// old route.
void Game::notifyTradeRouteCancelled(int a, int b)
{
    Covenant* first = getCovenant(a);
    Covenant* second = getCovenant(b);
    if (!first || !second)
        return;
    int former = first->getRelationSubState(b);
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* c = getCovenant(i);
        if (isLive(c))
            c->onTradeRouteCancelled(c == first ? second : first, first, former);
    }
}

// Covenants outside the pair hear of their shared adventure progress; the pair themselves are
// skipped.
void Game::notifyOtherCovenants(int a, int b)
{
    Covenant* first = getCovenant(a);
    Covenant* second = getCovenant(b);
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* c = getCovenant(i);
        if (isLive(c) && i != a && i != b)
            c->onSharedAdventureProgress(first, second);
    }
}

namespace {
// Any live covenant raiding one signer goes to war with the other signer unless it already
// protects that one. Example: x raids a, then a and b sign mutual protection; if x has only peace
// with b, x now declares war on b, announced.
void callInProtectors(Game& game, int a, int b, bool allianceOnly)
{
    auto protects = [allianceOnly](int state) {
        return allianceOnly ? state == kAlliance : isProtection(state);
    };
    for (int i = 0; i < game.getCovenantCount(); ++i) {
        Covenant* x = game.getCovenant(i);
        if (!isLive(x))
            continue;
        if (x->raidTarget == a && !protects(x->getRelationState(b)))
            game.announceDiplomacy(i, b, kWar, false);
        if (x->raidTarget == b && !protects(x->getRelationState(a)))
            game.announceDiplomacy(i, a, kWar, false);
    }
}
} // namespace

void Game::onMutualProtectionSigned(int a, int b)
{
    callInProtectors(*this, a, b, false);
}

void Game::onAllianceSigned(int a, int b)
{
    callInProtectors(*this, a, b, true);
}

// A size of 0 cancels only when either side had a route; otherwise it just writes 0. Both sides
// are stamped with m_clock. A start message is sent only when either side's size changes, so
// renewing the same size is silent.
void Game::announceTradeRoute(int a, int b, int size, bool silent)
{
    Covenant* first = getCovenant(a);
    Covenant* second = getCovenant(b);
    if (!first || !second || first == second || first->destroyed || second->destroyed)
        return;
    int former = first->getRelationSubState(b);
    int formerBack = second->getRelationSubState(a);
    bool cancelled = size == 0 && (former != 0 || formerBack != 0);
    if (cancelled)
        notifyTradeRouteCancelled(a, b); // the partners still hold the former size
    first->setTradeRoute(b, size, m_clock);
    second->setTradeRoute(a, size, m_clock);
    if (silent)
        return;
    if (cancelled) {
        sendCovenantMessage(second,
                            coloredName(first) + " cancelled " + routeName(former) + " Trade Route with " +
                                coloredName(second),
                            0);
    } else if (former != size || formerBack != size) {
        sendCovenantMessage(second,
                            coloredName(first) + " and " + coloredName(second) + " start " + routeName(size) +
                                " Trade Route",
                            0);
    }
}

// Mode 1 shows the raid as type 2 when the target is the player's covenant or under the player's
// protection. This message is the raid's only one, since announceDiplomacy prints nothing for the
// raid state.
void Game::announceRaidStart(int raider, int target)
{
    Covenant* r = getCovenant(raider);
    Covenant* t = getCovenant(target);
    if (!r || !t || r == t)
        return;
    sendCovenantMessage(t,
                        coloredName(r) + " is " + formatColorCode(worldRules().raidColorIndex) + "raiding" +
                            formatColorCode(145) + " " + coloredName(t),
                        1);
    r->onRaidStarted(t);
    announceDiplomacy(raider, target, kRaid, false);
    playSoundAtPlayer("Sounds/startedRaid.ogg");
}

// The raider's target is cleared even when one side is already destroyed or the pair is no longer
// raiding.
void Game::announceRaidEnd(int raider, int target)
{
    Covenant* r = getCovenant(raider);
    Covenant* t = getCovenant(target);
    if (!r || !t || r == t)
        return;
    r->raidTarget = -1;
    if (r->destroyed || t->destroyed)
        return;
    if (r->getRelationState(target) != kRaid)
        return;
    sendGameMessage(coloredName(r) + " has stopped raiding " + coloredName(t), 3);
    // If the target is not raiding back, the pair drops to plain war quietly; a counter-raid keeps
    // the raid state.
    if (t->raidTarget != raider)
        announceDiplomacy(raider, target, kWar, true);
    t->onRaidRepelled(r);
    // Checked again because onRaidRepelled may end either covenant.
    if (r->destroyed || t->destroyed)
        return;
    // Named after who stood where: the player's raid repelled, or the player's house held.
    const Player* player = getFirstPlayer();
    const Covenant* own = player ? player->getCovenant() : nullptr;
    const ChatDialogType told = own == r   ? ChatDialogType::CovenantDefendedPlayerRaid
                                : own == t ? ChatDialogType::PlayerDefendedRaid
                                           : ChatDialogType::CovenantDefendedRaid;
    raiseNpcChat(told, coloredName(r), coloredName(t));
}

// Below 0.25 the stone is in danger, from 0.25 to below 0.5 threatened, and from 0.5 up nothing is
// said; for example 0.3 gives threatened.
void Game::announceLifestoneDanger(int covenant, float fraction)
{
    const Covenant* c = getCovenant(covenant);
    if (!isLive(c))
        return;
    if (fraction < 0.25f)
        sendGameMessage(coloredName(c) + " covenant's life stone is in danger", 3);
    else if (fraction < 0.5f)
        sendGameMessage(coloredName(c) + " covenant's life stone is threatened", 3);
}

// Sets peace both ways with every other covenant, with no announcement and no broken-treaty
// notice. With an unknown index only the other covenants' entries are reset.
void Game::resetRelationStatesWith(int covenant)
{
    Covenant* c = getCovenant(covenant);
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* other = getCovenant(i);
        if (!other || other == c)
            continue;
        other->setRelationState(covenant, kPeace);
        if (c)
            c->setRelationState(i, kPeace);
    }
}

// Clears trade routes both ways in the same manner, without notifying the partners.
void Game::resetRelationSubStatesWith(int covenant)
{
    Covenant* c = getCovenant(covenant);
    for (int i = 0; i < getCovenantCount(); ++i) {
        Covenant* other = getCovenant(i);
        if (!other || other == c)
            continue;
        other->setRelationSubState(covenant, static_cast<int>(TradeRoute::None));
        if (c)
            c->setRelationSubState(i, static_cast<int>(TradeRoute::None));
    }
}

void Game::onCovenantDestroyed(Covenant* destroyed, Covenant* destroyer)
{
    if (!destroyed)
        return;
    if (!destroyer) {
        sendGameMessage(coloredName(destroyed) + " destroyed by monsters", 3);
        onCovenantEnded(destroyed, nullptr);
        return;
    }
    // The gain is the change in the destroyer's competition influence, taken in long long.
    // Example: 1000 before and 1500 after gives a gain of 500 in the message.
    int before = destroyer->influence.competition;
    addDestructionInfluence(destroyed->influence, destroyer->influence,
                            destroyer->getMultiplier(static_cast<int>(CovenantMultiplier::Influence)));
    long long gain = static_cast<long long>(destroyer->influence.competition) - before;
    sendGameMessage(coloredName(destroyer) + " destroys " + coloredName(destroyed) + " (gains " +
                        formatThousands(gain) + " influence)",
                    3);
    onCovenantEnded(destroyed, destroyer);
}

// Nothing is sent when silent.
void Game::announcePeaceRejected(const Covenant* rejecting, const Covenant* proposing, bool silent)
{
    if (!silent)
        sendGameMessage(coloredName(rejecting) + " rejects peace treaty from " + coloredName(proposing), 3);
}
