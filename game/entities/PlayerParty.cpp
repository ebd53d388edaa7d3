/*
 * Handles the player's party and covenant recruits: taking an actor into the player's covenant as
 * a follower or sending it home, inviting a stored recruit by slot, disbanding, starting a raid,
 * re-inviting saved party slots after a join, and the XP and loot rules of a linked covenant. Most
 * methods look up the covenant as a PlayerCovenant and return quietly without one.
 * restoreJoinParty consumes m_joinParty once and goes through inviteToParty, so the same
 * party-size check applies to it.
 */
#include "game/entities/Player.h"

#include "engine/data/Localization.h"
#include "game/covenants/ActorCovenant.h"
#include "game/covenants/PlayerCovenant.h"
#include "game/definitions/GameData.h"
#include "game/entities/Actor.h"
#include "game/world/Game.h"
#include "game/world/NpcDisplayName.h"

namespace {
constexpr int kPartyMessage = 4;
// Centred for a moment, kept in the log.
constexpr int kJoinedMessage = 2;

// Without a game instance this gives 0, and then the check in recruitToCovenant refuses every
// joining recruit, since any follower count is at least -1.
int adventurePartySize()
{
    const Game* game = Game::instance();
    return game ? game->settings().maxAdventureGroupSize : 0;
}
} // namespace

void Player::recruitToCovenant(Actor* npc, bool joinParty)
{
    auto* covenant = dynamic_cast<PlayerCovenant*>(getCovenant());
    if (!covenant)
        return;
    // One place per person: a member is not taken in again.
    if (npc && covenant->findRecruitByActor(npc))
        return;
    if (!npc || !covenant->canTakeRecruit()) {
        sendMessage(kPartyMessage, "Already have max covenant recruits");
        return;
    }
    const int partySize = adventurePartySize();
    // The limit counts the player too: with a group size of 4, three followers (3 >= 3) already
    // fill the party.
    if (joinParty && static_cast<int>(m_followers.size()) >= partySize - 1) {
        sendMessage(kPartyMessage, "Already have max party size");
        return;
    }
    // A negative result from addRecruit ends the call with no sound or message.
    if (covenant->addRecruit(npc) < 0)
        return;
    if (joinParty)
        npc->setLeader(this, partySize);
    else
        covenant->sendRecruitHome(npc);
    playSound("Sounds/newRecruit.ogg", 500.0f, 100.0f);
    // Said as well as heard: the recruit window's click went unanswered.
    sendMessage(kJoinedMessage, wrapText(joinParty ? "RecruitJoinedParty" : "RecruitJoinedCovenant", "%s",
                                         getNpcDisplayName(npc).c_str()));
}

void Player::inviteToParty(int recruitSlot, int partyLimit)
{
    auto* covenant = dynamic_cast<PlayerCovenant*>(getCovenant());
    if (!covenant)
        return;
    // The limit comes from the caller; restoreJoinParty passes the raid group size, not the
    // adventure size.
    if (static_cast<int>(m_followers.size()) >= partyLimit - 1) {
        sendMessage(kPartyMessage, "Already have max party size");
        return;
    }
    // An empty or invalid slot does nothing and sends no message.
    if (Actor* actor = covenant->getRecruitActorForPlayer(recruitSlot, this))
        actor->setLeader(this, partyLimit);
}

void Player::disbandParty()
{
    auto* covenant = dynamic_cast<PlayerCovenant*>(getCovenant());
    // clearLeader takes the follower out of the list.
    std::vector<Sentient*> followers = m_followers;
    for (Sentient* follower : followers) {
        if (!follower)
            continue;
        follower->clearLeader();
        // Only Actor followers are sent home, and only with a player covenant; any other follower
        // just loses its leader.
        if (auto* actor = dynamic_cast<Actor*>(follower); actor && covenant)
            covenant->sendRecruitHome(actor);
    }
    m_followers.clear();
    updatePartyXpShare();
}

void Player::startRaid(const std::vector<int>& arguments)
{
    auto* covenant = dynamic_cast<PlayerCovenant*>(getCovenant());
    if (!covenant || arguments.empty())
        return;
    // The first argument is passed alone and the rest as a list: {3, 7, 9} gives startRaid(3, {7,
    // 9}, this).
    covenant->startRaid(arguments[0], std::vector<int>(arguments.begin() + 1, arguments.end()), this);
}

void Player::restoreJoinParty()
{
    // The slots are taken even when the method returns early, so they are never invited twice;
    // clear() leaves the moved-from member known empty.
    std::vector<int32_t> slots = std::move(m_joinParty);
    m_joinParty.clear();
    const Game* game = Game::instance();
    if (!getCovenant() || !game)
        return;
    for (int32_t slot : slots)
        inviteToParty(slot, game->settings().maxRaidGroupSize);
}

float Player::getAdventureXpMult() const
{
    const Covenant* covenant = getCovenant();
    // A linked covenant (anything but -1) halves adventure XP.
    return covenant && covenant->linkedCovenant != -1 ? 0.5f : 1.0f;
}

void Player::giveAdventureLoot(Actor* victim)
{
    const Covenant* covenant = getCovenant();
    const Game* game = Game::instance();
    if (!covenant || covenant->linkedCovenant == -1 || !game)
        return;
    // A linked covenant that is not an ActorCovenant gets no loot.
    if (auto* partner = dynamic_cast<ActorCovenant*>(game->getCovenant(covenant->linkedCovenant)))
        partner->takeLootFromActor(victim);
}
