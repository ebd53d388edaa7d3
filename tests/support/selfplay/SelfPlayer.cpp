#include "support/selfplay/SelfPlayer.h"

#include "client/Client.h"
#include "client/mirrors/EntityClient.h"
#include "engine/core/ByteBuffer.h"
#include "engine/core/StringUtil.h"
#include "game/covenants/Covenant.h"
#include "game/definitions/GameData.h"
#include "game/definitions/MonsterType.h"
#include "game/definitions/WorldRules.h"
#include "game/quests/Quest.h"
#include "game/world/World.h"
#include "server/Server.h"
#include "support/PlayedGame.h"
#include "support/selfplay/Bot.h"
#include "ui/UISystem.h"
#include "ui/widgets/UIList.h"

#include <chrono>
#include <functional>
#include <utility>

using namespace selfplay;

namespace {

uint64_t fnv1a(const std::vector<uint8_t>& bytes, uint64_t h = 1469598103934665603ull)
{
    for (uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

} // namespace

SelfPlayer::SelfPlayer(PlayedGame& program, uint32_t seed, FaultSink sink)
    : m_bot(std::make_unique<Bot>(program, seed, sink)), m_seed(seed), m_sink(std::move(sink))
{
}

SelfPlayer::~SelfPlayer() = default;

bool SelfPlayer::startNew(uint32_t seed, int aiCovenants, const char* covenantDifficulty,
                          const char* playerClass)
{
    PlayedGame::set("PlayerName", kPlayerName);
    PlayedGame::set("CovenantName", "Selfplay Hold");
    PlayedGame::set("PlayerClass", std::string("$$Class") + playerClass + "$$");
    PlayedGame::set("NumAiCovenants",
                    std::to_string(aiCovenants < 0 ? GameData::get().rules().maxAiCovenants : aiCovenants));
    PlayedGame::set("CovenantDifficultyLevel", covenantDifficulty);
    PlayedGame::set("WorldDifficultyLevel", "Normal");
    PlayedGame::set("StartingLevel", "1");
    PlayedGame::seedStreams(seed);
    if (!PlayedGame::run("start both 0") || !m_bot->context.program.waitForJoin()) {
        m_bot->context.fault() << "seed " << seed << ": the player cannot join";
        return false;
    }
    return attach();
}

bool SelfPlayer::resume()
{
    PlayedGame::set("resumeGameChar", kPlayerName);
    if (!PlayedGame::run("resumeGame") || !m_bot->context.program.waitForJoin()) {
        m_bot->context.fault() << "the saved character cannot be resumed";
        return false;
    }
    return attach();
}

bool SelfPlayer::attach()
{
    Context& c = m_bot->context;
    Server& server = Server::get();
    const ClientRecord* record = server.getClientCount() > 0 ? server.getClient(0) : nullptr;
    c.player = record ? dynamic_cast<Player*>(Game::get().getEntity(record->playerNumber)) : nullptr;
    c.mirror = Client::get().getLocalPlayer();
    if (!c.player || !c.mirror) {
        c.fault() << "the joined player has no " << (c.player ? "client mirror" : "server entity");
    }
    return c.player && c.mirror;
}

void SelfPlayer::letRaidsThrough()
{
    m_bot->context.letsRaidsThrough = true;
}

void SelfPlayer::setSpan(int frames)
{
    m_bot->context.span = frames;
}

void SelfPlayer::play(int frames, Figures& figures)
{
    int faultsBefore = m_bot->context.faultCount();
    for (int i = 0; i < frames; ++i) {
        Context& c = m_bot->context;
        const auto begin = std::chrono::steady_clock::now();
        c.program.frame([&] {
            if ((figures.frames + 1) % kFramesPerMinute == 0) {
                checkInvariants((figures.frames + 1) / kFramesPerMinute);
            } else if (m_bot->checks.mirrorsAgain()) {
                m_bot->checks.recheckMirrors();
            }
            decide(figures);
        });
        m_bot->tally.recordFrame(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
            c.program.lastServerMs);
        m_bot->tally.count(figures);
        ++figures.frames;
        if (c.faultCount() != faultsBefore) {
            return;
        }
        if (!m_held && dueToMoveOn()) {
            if (!moveOn(figures)) {
                return;
            }
            faultsBefore = m_bot->context.faultCount();
        }
    }
}

bool SelfPlayer::dueToMoveOn()
{
    Bot& bot = *m_bot;
    const Context& c = bot.context;
    const Player* player = c.player;
    if (c.frame % 10 != 1) {
        return false;
    }
    // Lost, it goes on once the client shows the world's end.
    if (bot.relations.worldLost()) {
        return menuShown("LoseGame") || c.frame - bot.relations.lostAt() > kFramesPerMinute;
    }
    // Outgrown, it goes on to a harder world as soon as its level opens
    // one; else once its play there has stood still for a while and no
    // quest it holds is left to do there, to a new world of its own
    // difficulty, fresh with quests, levels and gates. A quest set aside
    // after its deaths on the way is still to do: leaving it would hide
    // the stall. A world not outgrown is spent too when no quest on offer
    // is one it would take (all on or behind levels it keeps dying on):
    // its cleared levels bring no new foes. So is one whose push has no
    // level left to die on: it takes no quest while it pushes. Outgrown, a
    // quest whose prey is nowhere keeps it no longer: a quest level's dead
    // come back, but with no prey there it goes elsewhere and none dies
    // there; a level short of a harder world, it trained half an hour on
    // cleared levels.
    const bool outgrown = bot.journey.worldOutgrown();
    const bool spent = bot.tally.framesWithoutProgress() >= kSpentFrames &&
                       bot.quests.questsLeftToDo(/*preyGoneCounts=*/!outgrown) == 0;
    if (!player->isAlive() || !(outgrown ? bot.journey.harderWorldOpen() || spent
                                         : (spent && !bot.quests.questOnOffer()) || bot.push.stuck())) {
        m_dueSince = -1;
        return false;
    }
    // Not while a raid on its covenant or its own raid lasts, nor with a
    // window of its quests half done.
    const Covenant* own = player->getCovenant();
    Game& game = Game::get();
    for (int i = 0; own && i < game.getCovenantCount(); ++i) {
        const Covenant* covenant = game.getCovenant(i);
        if (covenant && covenant != own && covenant->isRaiding() && covenant->raidTarget == own->index) {
            return false;
        }
    }
    if ((own && own->isRaiding()) || bot.quests.givingUp() || bot.quests.choosing()) {
        return false;
    }
    if (m_dueSince < 0) {
        m_dueSince = c.frame;
        c.trace(
            formatString("has %s its world at level %d (its hardest level's monsters %d)%s",
                         outgrown ? "outgrown" : "no quest to take in", c.ownLevel(),
                         World::get().getLevelMonsterLevel(hardestLevel()),
                         outgrown && bot.journey.harderWorldOpen() ? "" : ", and its play there stands still")
                .c_str());
    }
    // Its done quests are handed in first, for a while.
    for (int slot = 0; slot < Player::kQuestSlots && c.frame - m_dueSince < 10 * kFramesPerMinute; ++slot) {
        const Quest* quest = player->getQuest(slot);
        if (quest && quest->isInUse() && quest->isComplete() && !bot.quests.unsolvable(quest->id)) {
            return false;
        }
    }
    return true;
}

bool SelfPlayer::moveOn(Figures& figures)
{
    Context& c = m_bot->context;
    PlayedGame& program = c.program;
    const int level = c.ownLevel();
    const bool lost = m_bot->relations.worldLost();
    // Outgrown, it moves to a harder world; else its play there stood still.
    const char* left = lost                                                                 ? "lost"
                       : m_bot->journey.worldOutgrown() && m_bot->journey.harderWorldOpen() ? "outgrown"
                                                                                            : "spent";
    const uint32_t oldSeed = World::get().getWorldSeed();
    const int faults = c.faultCount();
    int inHand = 0;
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        const Quest* quest = c.player->getQuest(slot);
        inHand += quest && quest->isInUse() ? 1 : 0;
    }
    m_bot->relations.closeWorld(figures, true);
    // The quests it leaves in hand stay behind with the world.
    if (inHand > 0) {
        figures.worldEnds += formatString(" with %d quests in hand", inHand);
        ++figures.worldsLeftWithQuests;
        figures.questsLeftInHand += inHand;
    }
    // Frames until the step has shown what it waits for; a step that never
    // does is a fault.
    auto waitFor = [&](const char* what, const std::function<bool()>& shown) {
        for (int frame = 0; frame < 100 && !shown(); ++frame) {
            program.frame();
        }
        if (!shown()) {
            c.fault() << "frame " << c.frame << ": moving on to a new world, " << what;
        }
        return shown();
    };
    auto click = [&](const std::string& button) {
        if (!clickWidget(shownWidget(button))) {
            c.fault() << "frame " << c.frame << ": moving on to a new world, no " << button << " button";
            return false;
        }
        return true;
    };
    // Save and exit: the lose window's, or the game menu's (Escape, which
    // first closes a window that is up).
    if (!menuShown("LoseGame")) {
        for (int press = 0; press < 4 && !menuShown("PauseMenu"); ++press) {
            pressKey("gameMenu");
            program.frame();
        }
    }
    if (!click(menuShown("LoseGame") ? "LoseGame::SaveAndExit" : "PauseMenu::SaveAndExit") ||
        !waitFor("the main menu never came after Save and exit",
                 [] { return !Client::get().isJoined() && menuShown("Main"); }) ||
        !click("Main::LoadCharacter") ||
        !waitFor("the Load Character window never came", [] { return menuShown("LoadCharacter"); })) {
        return false;
    }
    // The character's row in the list, then its New world.
    auto* list = dynamic_cast<UIList*>(UISystem::get().findWidget("LoadCharacter::Characters"));
    int row = -1;
    for (size_t i = 0; list && i < list->getItems().size(); ++i) {
        row = list->getItems()[i].value == kPlayerName ? static_cast<int>(i) : row;
    }
    if (row < 0) {
        c.fault() << "frame " << c.frame << ": moving on to a new world, " << kPlayerName
                  << " is not on the Load Character list";
        return false;
    }
    // A click on the row already chosen (the list chooses its first on
    // show) would be a double click, which loads the character.
    if (list->getSelectedIndex() != row) {
        clickRow(*list, row);
    }
    if (!click("LoadCharacter::NewWorld") ||
        !waitFor("the New World window never came", [] { return menuShown("NewWorld"); })) {
        return false;
    }
    // The hardest world its level allows: the window shows no other.
    std::string difficulty = "Normal";
    for (const char* name : {"Legendary", "Elite", "Champion"}) {
        if (shownWidget(std::string("NewWorld::Difficulty") + name)) {
            difficulty = name;
            break;
        }
    }
    if (!click("NewWorld::Difficulty" + difficulty) || !click("NewWorld::Start") || !program.waitForJoin()) {
        if (c.faultCount() == faults) {
            c.fault() << "frame " << c.frame << ": the new world never joined";
        }
        return false;
    }
    if (World::get().getWorldSeed() == oldSeed ||
        getWorldDifficultyLevelName(worldRules().worldDifficulty) != difficulty) {
        c.fault() << "frame " << c.frame << ": moving on to a new world, the world joined is "
                  << getWorldDifficultyLevelName(worldRules().worldDifficulty)
                  << (World::get().getWorldSeed() == oldSeed ? ", the one it left" : "") << ", not a new "
                  << difficulty << " one";
        return false;
    }
    // The parts start afresh in the new world; what the run counts goes on.
    std::unique_ptr<Bot> before = std::exchange(m_bot, std::make_unique<Bot>(program, m_seed, m_sink));
    Context& next = m_bot->context;
    next.frame = c.frame;
    next.span = c.span;
    next.deaths = c.deaths;
    next.random = c.random;
    next.letsRaidsThrough = c.letsRaidsThrough && !lost;
    if (!attach()) {
        return false;
    }
    m_bot->tally.carryFrom(before->tally);
    m_bot->fights.carryFrom(before->fights);
    m_bot->relations.carryFrom(before->relations);
    ++m_worlds;
    m_dueSince = -1;
    ++figures.worldsMovedOn;
    next.trace(formatString(
                   "moves on from its %s world at level %d to a %s world%s", left, level, difficulty.c_str(),
                   next.ownLevel() == level ? "" : formatString(" at level %d", next.ownLevel()).c_str())
                   .c_str());
    return true;
}

void SelfPlayer::finish(Figures& figures)
{
    m_bot->relations.closeWorld(figures, false);
    m_bot->tally.finish(figures);
    const int hardest = hardestLevel();
    figures.outgrewWorld = hardest < 0 || World::get().getLevelMonsterLevel(hardest) <=
                                              serverPlayer()->getStat(toIndex(CharacterStat::Level));
}

int SelfPlayer::hardestLevel()
{
    World& world = World::get();
    int hardest = -1;
    for (int level = 1; level < world.getLevelCount(); ++level) {
        if (hardest < 0 || world.getLevelMonsterLevel(level) > world.getLevelMonsterLevel(hardest)) {
            hardest = level;
        }
    }
    return hardest;
}

Player* SelfPlayer::serverPlayer() const
{
    return m_bot->context.player;
}

int SelfPlayer::pushGoal() const
{
    return m_bot->push.goal();
}

std::vector<std::string> SelfPlayer::saveEvents() const
{
    const Player* player = m_bot->context.player;
    std::vector<std::string> events;
    if (!player->isAlive()) {
        events.push_back("while dead");
    }
    // Its own raid a game minute after it was declared, and a raid on it
    // while its raiders are out, each once.
    if (m_bot->relations.inOwnRaid()) {
        events.push_back("during its own raid");
    }
    if (m_bot->raids.raidOnItUnderWay()) {
        events.push_back("during a raid on it");
    }
    // The covenant at its fullest for a resume: a recruit, and a hired
    // guard standing at the house.
    if (const Covenant* own = player->getCovenant(); own && own->getRecruitCount() > 0) {
        for (int place = 0; place < Covenant::kGuardSlots; ++place) {
            const Entity* guard = own->getGuard(place);
            if (guard && guard->isAlive()) {
                events.push_back("with a recruit and a guard at its house");
                break;
            }
        }
    }
    // Each new world it moved on to, at once.
    if (m_worlds > 1) {
        events.push_back(formatString("in new world %d", m_worlds - 1));
    }
    if (player->getPosition().zone != 0) {
        for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
            const Quest* quest = player->getQuest(slot);
            if (quest && quest->isInUse() && quest->progress > 0) {
                events.push_back("away from the town with progress on a quest");
                break;
            }
        }
    }
    return events;
}

uint64_t SelfPlayer::worldHash()
{
    ByteBuffer out;
    if (!Game::get().saveWorld(out)) {
        m_bot->context.fault() << "the world cannot be saved";
    }
    return fnv1a(std::vector<uint8_t>(out.data(), out.data() + out.size()));
}

void SelfPlayer::checkInvariants(int minute)
{
    m_bot->checks.checkInvariants(minute);
}

void SelfPlayer::decide(Figures& figures)
{
    Bot& bot = *m_bot;
    Context& c = bot.context;
    Player* player = c.player;
    ++c.frame;
    if (player->getPosition().zone != c.arrivedZone) {
        c.arrivedZone = player->getPosition().zone;
        c.arrivedAt = c.frame;
    }
    // The push's plan is weighed even by a player held still: it is what
    // the stall check judges.
    if (c.frame % 10 == 1 && (c.frame % kFramesPerMinute == 1 || bot.push.due())) {
        bot.push.planStart();
    }
    if (c.frame % 10 == 1 && bot.push.pushing()) {
        bot.push.choosePushLevel();
    }
    if (m_held) {
        return;
    }
    if (!player->isAlive()) {
        decideDead();
        return;
    }
    if (m_deadFrames > 0) {
        m_deadFrames = 0;
        ++figures.resurrections;
        // The death window's Resurrect brings the player back beside its
        // covenant's life stone.
        const Covenant* own = player->getCovenant();
        c.trace(formatString(
                    "is back, %.0f from its life stone",
                    static_cast<double>(
                        own ? ZonePosition::distanceTo(player->getPosition(), own->housePosition) : -1.0f))
                    .c_str());
        if (own && (player->getPosition().zone != own->housePosition.zone ||
                    ZonePosition::distanceTo(player->getPosition(), own->housePosition) > 400.0f)) {
            c.fault() << "frame " << c.frame << ": resurrected at level " << player->getPosition().zone
                      << ", away from its life stone at level " << own->housePosition.zone;
        }
        bot.trade.planErrandsNow();
    }
    if (c.frame % 10 != 1) {
        return;
    }
    if (c.frame % 200 == 1) {
        traceState();
    }
    // An allied victory offered: its window.
    if (bot.relations.answerAlliedVictory()) {
        c.branch = "allied victory";
        return;
    }
    // A pending offer: the relations screen's trade-request page.
    if (bot.relations.answerOffer()) {
        c.branch = "offer";
        return;
    }
    if (bot.relations.declareWar()) {
        c.branch = "war";
        return;
    }
    if (bot.relations.endOwnRaid()) {
        c.branch = "stop raid";
        return;
    }
    // The relations screen holds the player still while it is up: it is
    // closed once it has served.
    if (menuShown("CovenantRelations")) {
        clickWidget(shownWidget("Hud::Relations"));
        c.branch = "relations";
        return;
    }
    // A quest being given up in the quest log is seen through first.
    if (bot.quests.givingUp() && bot.quests.giveUpQuest()) {
        c.branch = "give up";
        return;
    }
    // Called home by a raid it fights only what stands in its way. A
    // thing its quests ask for lying near is taken up before the next
    // fight but one at hand.
    const bool homeward = bot.raids.homewardToRaid();
    if (homeward && bot.gates.scrollHomeBeforeFight()) {
        c.branch = "raided";
        return;
    }
    const int wanted = bot.loot.wantedNear(homeward);
    const int foe = bot.fights.choose(homeward, wanted);
    if (foe >= 0 && bot.fights.leaveIfUnreachable(foe)) {
        return;
    }
    if (bot.fights.drinkPotion()) {
        c.branch = "potion";
        return;
    }
    if (bot.gates.homeForPotions()) {
        c.branch = "home for potions";
        return;
    }
    // Pushing, only while its covenant has no recruit (see recruitOnTheWay).
    const Covenant* own = player->getCovenant();
    const bool recruitWanted = !bot.push.pushing() || (own && own->getRecruitCount() == 0);
    if (foe >= 0 && !homeward && recruitWanted && !bot.relations.raidGateLevel() &&
        bot.recruits.recruitBeset()) {
        c.branch = "recruit";
        return;
    }
    if (foe >= 0) {
        bot.fights.attack(foe);
        c.branch = "foe";
        return;
    }
    bot.fights.clearFoe();
    if (bot.loot.pickUp(homeward, wanted)) {
        return;
    }
    if (bot.fights.waitOutWounds()) {
        c.branch = "wounds";
        return;
    }
    if (bot.gates.makingGate()) {
        c.branch = "gate";
        return;
    }
    if (!bot.push.pushing() && !bot.trade.trading() && !bot.quests.choosing() && !bot.raids.raidedNow() &&
        bot.loot.openChest()) {
        c.branch = "chest";
        return;
    }
    if (bot.gear.equip()) {
        c.branch = "equip";
        return;
    }
    if (bot.fights.fillHotBar()) {
        c.branch = "hot bar";
        return;
    }
    if (bot.raids.defend()) {
        c.branch = "raided";
        return;
    }
    // Pushing its luck, the player leaves quests, recruits, guards and
    // errands for later; a trade under way is finished.
    if (bot.push.pushing()) {
        if (bot.trade.hasErrands() && bot.trade.trading()) {
            bot.trade.runErrand(figures);
            c.branch = "errand";
            return;
        }
        if (bot.trade.hasErrands()) {
            bot.trade.dropErrands();
        }
        if (bot.recruits.recruitOnTheWay()) {
            c.branch = "push recruit";
            return;
        }
        c.branch = "push";
        // Sent home by a raid, it goes back out by the house's gate to the
        // woken gate nearest its level.
        if (bot.gates.gateOut()) {
            c.branch = "push gate out";
            return;
        }
        if (bot.gates.homeByLevelGate()) {
            c.branch = "push gate";
            return;
        }
        if (!bot.push.seekFoe()) {
            bot.walker.wander();
        }
        return;
    }
    if (bot.gear.spendPoints() || bot.gear.spendSkillPoints()) {
        c.branch = "points";
        return;
    }
    // A quest it cannot finish is given up, its slot free for another.
    if ((!bot.trade.hasErrands() || (!bot.trade.trading() && !bot.quests.choosing())) &&
        bot.quests.giveUpQuest()) {
        c.branch = "give up";
        return;
    }
    // A done quest is handed in before the next errand: a click on a
    // giver who takes it opens the solve window, not the quest list.
    if ((!bot.trade.hasErrands() || (!bot.trade.trading() && !bot.quests.choosing())) &&
        bot.quests.solveQuest()) {
        c.branch = "solve";
        return;
    }
    // On its way to its raid's gate it takes in no recruit: one chased
    // about a level or back across an edge kept it from the gate until
    // the raid was called off.
    if (!bot.trade.hasErrands() && !bot.relations.raidGateLevel() && bot.recruits.recruitSomeone()) {
        c.branch = "recruit";
        return;
    }
    if (!bot.trade.hasErrands() && bot.recruits.hireGuard(figures)) {
        c.branch = "guard";
        return;
    }
    if (bot.trade.errands(figures)) {
        c.branch = "errand";
        return;
    }
    if (bot.gates.openDoor()) {
        c.branch = "door";
        return;
    }
    if (bot.gates.gateOut()) {
        c.branch = "gate out";
        return;
    }
    c.branch = "wander";
    if (bot.gates.wakeLevelGate()) {
        c.branch = "wake gate";
        return;
    }
    if (bot.gates.homeByLevelGate()) {
        c.branch = "gate";
        return;
    }
    if (bot.hunt.hunt()) {
        c.branch = "hunt";
        return;
    }
    // A random walk to a far block finds no path from where it enters a
    // level: it stood at the edge until its search there lapsed.
    if (bot.journey.exploresForRecruits() && bot.journey.journeyGoal() == player->getPosition().zone &&
        bot.hunt.explore()) {
        c.branch = "explore";
        return;
    }
    bot.walker.wander();
}

void SelfPlayer::decideDead()
{
    Context& c = m_bot->context;
    ++m_deadFrames;
    // The death window's button, as the user clicks it; while a resurrection
    // waits (a raid) the window shows none.
    const EntityClient* body = c.mirror ? c.mirror->getServerMirror() : nullptr;
    const bool waiting = body && body->getProgressKind() == EntityClient::kProgressResurrecting;
    if (m_deadFrames % 40 == 0 && !waiting) {
        if (!clickWidget(shownWidget("PlayerDead::Resurrect"))) {
            c.fault() << "frame " << c.frame << ": dead, but the death window has no Resurrect button";
        }
    }
}

void SelfPlayer::traceState() const
{
    const Bot& bot = *m_bot;
    const Context& c = bot.context;
    for (int slot = 0; slot < Player::kQuestSlots; ++slot) {
        Quest* quest = c.player->getQuest(slot);
        if (quest && quest->isInUse()) {
            const MonsterType* prey = quest->getMonsterType(0);
            c.trace(formatString("quest %d type %d: progress %d of %d, target level %d (monsters %d), "
                                 "complete %d, solver %d, prey %s on level %d",
                                 quest->id, quest->type, quest->progress, quest->goal,
                                 quest->getTargetLevel(), Quests::targetMonsterLevel(*quest),
                                 quest->isComplete(), bot.quests.solverOf(*quest),
                                 prey ? prey->getName().c_str() : "-", bot.hunt.knownPreyLevel(quest->id))
                        .c_str());
        }
    }
    c.trace(
        formatString("level %d, health %d, potions %d, foe %d, loot %d, errands %zu, action %d, money %d, "
                     "quests %d, route %zu, walking %d, last %s",
                     c.ownLevel(), c.player->getHealth(), c.carriedPotionCount(), bot.fights.foe(),
                     bot.loot.target(), bot.trade.errandCount(), c.mirror->action, c.money(),
                     c.player->countQuests(), bot.walker.routeSize(), c.mirror->hasDestination(), c.branch)
            .c_str());
}
