// The client's side of the sound system, on the recording driver: theme
// music, the pause through the client's queries and the sounds of a state
// message.
#include "client/Client.h"
#include "client/ClientSoundQueries.h"
#include "client/GameClient.h"
#include "client/mirrors/CovenantClient.h"
#include "client/mirrors/InventoryClient.h"
#include "client/mirrors/ItemClient.h"
#include "client/player/PlayerClient.h"
#include "client/player/PlayerCovenantClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/data/Database.h"
#include "engine/net/SocketLayer.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundFileWriter.h"
#include "sound/SoundResourceTypes.h"
#include "sound/SoundSystem.h"
#include "support/ClientMessageBytes.h"
#include "support/RecordingSoundDriver.h"
#include "support/SoundTestFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace CMB = ClientMessageBytes;

namespace {

// Builds frames × channels interleaved samples of a sine with amplitude 9000, which stays inside
// the int16 range. For example, tone(2205, 1) gives 2205 samples, and tone(22050, 2) gives 44100
// samples.
std::vector<int16_t> tone(int frames, int channels)
{
    std::vector<int16_t> s(static_cast<size_t>(frames * channels));
    for (size_t i = 0; i < s.size(); ++i) {
        // The phase advances 0.1 radians per sample, not per frame, so in a stereo tone the two
        // channels of a frame hold neighbouring points of the wave.
        s[i] = static_cast<int16_t>(9000 * std::sin(static_cast<double>(i) * 0.1));
    }
    return s;
}

// Each test sees a fixture with a scratch directory, a resource system, vars and a log from
// SoundTestFixture, plus the members declared at the bottom. Members are destroyed in reverse
// order of declaration, so client goes first and database goes last.
class ClientSoundTest : public SoundTestFixture {
protected:
    void SetUp() override
    {
        SoundTestFixture::SetUp();
        // Each of the five short sounds is 2205 frames of mono 16-bit audio at 22050 Hz, which
        // lasts 0.1 s.
        writeFileBytes(dir.file("mono.wav"), SoundFileWriter::makeWave(tone(2205, 1), 1, 22050, 16));
        writeFileBytes(dir.file("alert.wav"), SoundFileWriter::makeWave(tone(2205, 1), 1, 22050, 16));
        for (const char* name : {"won.wav", "lost.wav", "attribute.wav"}) {
            writeFileBytes(dir.file(name), SoundFileWriter::makeWave(tone(2205, 1), 1, 22050, 16));
        }
        std::vector<uint8_t> ogg;
        // The theme is 22050 stereo frames at 44100 Hz, which is half a second. If the encoder
        // fails, the ASSERT ends SetUp and the test body does not run.
        ASSERT_TRUE(SoundFileWriter::makeOgg(tone(22050, 2), 2, 44100, 0.2f, 5, ogg));
        writeFileBytes(dir.file("theme.ogg"), ogg);
        // This entry has to be in the database before GameClient::registerCommands below, because
        // the game state made there reads the theme name and the message sounds from it.
        database.addSubDatabase(
            "GameSystem", "gamesystem.dbl",
            "GameSystem\n{\n    ThemeMusicName \"theme.ogg\"\n    MusicFadeTime 2.0\n"
            "    SoundNameMessageAlert \"alert.wav\"\n    SoundNameInvalidAction \"alert.wav\"\n"
            "    SoundNameWonGame \"won.wav\"\n    SoundNameLostGame \"lost.wav\"\n"
            "    SoundNameAttributeIncrease \"attribute.wav\"\n}\n");
        client.registerCommands();
        GameClient::registerCommands();
    }
    void TearDown() override
    {
        // The query pointer is cleared before sound.shutdown, and sound shuts down before the game
        // state and the client it was asking.
        SoundTestFixture::TearDown();
        sound.setClientQueries(nullptr);
        sound.shutdown();
        GameClient::destroy();
        client.shutdown();
    }
    void start()
    {
        // Tests that never call start keep the sound system uninitialised, which is the situation
        // UninitialisedSoundPlaysAndLogsNothing checks.
        ASSERT_TRUE(sound.init(&driver));
        sound.setClientQueries(&queries);
    }
    void join(const std::vector<std::pair<uint32_t, std::string>>& names = {})
    {
        NetAddress server;
        getLocalAddress(server, kServerPort);
        // The joined message carries player 0 and the id-to-file sound names. Because it is sent
        // from the local address on kServerPort, the client accepts it as the server's.
        ByteBuffer joined = CMB::joined(0, names);
        client.dispatchMessage(joined, server);
        ASSERT_TRUE(client.isJoined());
    }
    void deliver(ByteBuffer message)
    {
        NetAddress server;
        getLocalAddress(server, kServerPort);
        client.dispatchMessage(message, server);
    }
    // The first frame that wants the theme asks the loader for it; the
    // frame after the loader has it starts it.
    bool thinkUntilThemePlays()
    {
        client.think(0.05);
        resources.waitForQueueEmpty();
        client.think(0.05);
        return client.isThemePlaying();
    }
    // The game state made in SetUp asked for its sounds before sound ran:
    // they are built without buffers. Once those loads are done, a new game
    // state asks for them again, now with sound running.
    void remakeGameStateWithSound()
    {
        resources.waitForQueueEmpty();
        GameClient::destroy();
        GameClient::registerCommands();
    }
    // Counts only channels from index 2 upward, so channels 0 and 1 never appear in any count in
    // this file.
    int channelsInUse()
    {
        int n = 0;
        for (int i = 2; i < SoundSystem::kChannelCount; ++i) {
            const SoundChannel* channel = sound.getChannel(i);
            n += channel && channel->inUse ? 1 : 0;
        }
        return n;
    }
    // The files of the channels in use, in channel order.
    std::vector<std::string> playing()
    {
        std::vector<std::string> names;
        for (int i = 2; i < SoundSystem::kChannelCount; ++i) {
            const SoundChannel* channel = sound.getChannel(i);
            if (channel && channel->inUse) {
                // Reports the loaded file name by resource index, so the names can be compared
                // with paths such as "Sounds/alarm.ogg".
                names.push_back(ResourceSystem::get().getFileName(channel->resource.getIndex()));
            }
        }
        return names;
    }

    Database database;
    SocketLayer sockets;
    SoundSystem sound;
    RecordingSoundDriver driver;
    ClientSoundQueries queries;
    Client client;
};

} // namespace

TEST_F(ClientSoundTest, ThemePlaysUntilJoined)
{
    start();
    EXPECT_EQ(GameClient::get().getThemeMusicName(), "theme.ogg");
    // The theme must be playing before the join, so the check after the join shows that joining is
    // what stopped it.
    ASSERT_TRUE(thinkUntilThemePlays());
    EXPECT_GE(sound.getMusicChannel(), 0);
    join();
    client.think(0.05);
    EXPECT_FALSE(client.isThemePlaying());
}

TEST_F(ClientSoundTest, PausedJoinedClientSilencesLoopingChannels)
{
    start();
    join();
    SoundChannel* channel = sound.findFreeChannel();
    ASSERT_NE(channel, nullptr);
    // Plays on a free channel with owner -1 and sound id 0; the same argument order appears in the
    // ambience file, where 42 and 5 become the owner and the sound id.
    sound.playSound(channel, ZonePosition3(-1, 0.0f, 0.0f, 0.0f), resources.load("mono.wav"), -1, 0, true,
                    0.0f, 0.0f);
    ASSERT_TRUE(channel->inUse);
    // Setting only the var is enough for the queries to report the pause. The next update then
    // takes the channel's driver gain down to 0.
    vars.setVar("paused", "1");
    EXPECT_TRUE(queries.isPaused());
    sound.update();
    EXPECT_FLOAT_EQ(driver.gain[channel->handle], 0.0f);
}

TEST_F(ClientSoundTest, StateMessageSoundsReachTheSoundSystem)
{
    start();
    join({{3, "mono.wav"}});
    CMB::StateValues s;
    // The entries are given as id, owner and minimum distance. Three entries are sent, but the
    // count of 1 shows that only one of them takes a channel, and the loop checks that channel.
    s.sounds = {{3, 4, 50.0f}, {kMessageEndMark, 5, 0.0f}, {500, 6, 0.0f}};
    deliver(CMB::state(s));
    ASSERT_EQ(channelsInUse(), 1);
    for (int i = 2; i < SoundSystem::kChannelCount; ++i) {
        SoundChannel* channel = sound.getChannel(i);
        if (channel->inUse) {
            EXPECT_EQ(channel->owner, 4);
            EXPECT_FLOAT_EQ(channel->minDist, 50.0f);
            EXPECT_EQ(channel->position.zone, 0);
            EXPECT_FLOAT_EQ(channel->position.x, 5.0f);
            EXPECT_FLOAT_EQ(channel->position.y, 6.0f);
        }
    }
}

TEST_F(ClientSoundTest, UninitialisedSoundPlaysAndLogsNothing)
{
    join({{3, "mono.wav"}});
    // Clearing the log after the join means only lines written during the state message and the
    // frames would fail the test.
    log.clear();
    CMB::StateValues s;
    s.sounds = {{3, 4, 50.0f}};
    deliver(CMB::state(s));
    // Five think and draw frames of 0.05 s each give the theme and the sounds time to start if
    // they were going to.
    for (int i = 0; i < 5; ++i) {
        client.think(0.05);
        client.draw(0.05);
    }
    EXPECT_EQ(channelsInUse(), 0);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_FALSE(client.isThemePlaying());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ClientSoundTest, CovenantEliminatedPlaysOnceWhenNewlySetAfterTheFirstSection)
{
    // The Sounds folder is made before the eliminated sound's file is written under the scratch
    // directory.
    std::filesystem::create_directories(dir.path() / "Sounds");
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(SoundFileWriter::makeOgg(tone(4410, 1), 1, 22050, 0.2f, 5, ogg));
    writeFileBytes(dir.file(CovenantClient::kEliminatedSound), ogg);
    start();
    CovenantClient covenant(0);
    CovenantSection section;
    section.destroyed = true;
    // The sequence is destroyed on the first section, then not destroyed, then destroyed twice.
    // Only the change from false to true plays a sound, and the repeated true adds nothing, so
    // exactly one channel ends up in use.
    covenant.readSection(section);
    EXPECT_EQ(channelsInUse(), 0);
    section.destroyed = false;
    covenant.readSection(section);
    section.destroyed = true;
    covenant.readSection(section);
    covenant.readSection(section);
    ASSERT_EQ(channelsInUse(), 1);
    for (int i = 2; i < SoundSystem::kChannelCount; ++i) {
        if (sound.getChannel(i)->inUse) {
            // An owner of -1 and zone -1 mean the eliminated sound is not tied to any entity or
            // place.
            EXPECT_EQ(sound.getChannel(i)->owner, -1);
            EXPECT_EQ(sound.getChannel(i)->position.zone, -1);
        }
    }
}

TEST_F(ClientSoundTest, ItemSoundsUseRequestsAndTypeMultipliers)
{
    database.addSubDatabase("Items", "items.dbl",
                            "Bread\n{\n    Type Item\n    ItemType Food\n    DropSoundName \"mono.wav\"\n}\n"
                            "Water\n{\n    Type Item\n    ItemType Drink\n    UseSoundName \"mono.wav\"\n}\n"
                            "Rock\n{\n    Type Item\n}\n");
    start();
    ItemClient bread;
    bread.setItemEntry(database.findEntry("Bread"));
    EXPECT_TRUE(bread.getDropSound().isValid());
    EXPECT_FALSE(bread.getUseSound().isValid());
    // No use sound: the request is queued all the same, nothing plays.
    ItemClient::use(bread, 3, 4);
    EXPECT_EQ(client.getQueuedCommands(), (std::vector<std::string>{"useItem 3 4"}));
    EXPECT_EQ(channelsInUse(), 0);
    ItemClient::playSound(bread);
    EXPECT_EQ(channelsInUse(), 1);
    // Reloading from an entry without a drop sound lets the old one go.
    bread.setItemEntry(database.findEntry("Rock"));
    EXPECT_FALSE(bread.getDropSound().isValid());

    // With factors 1.5 and 0.5, Food (Bread) gets 1.5, Drink (Water) gets 0.5, and Rock, which has
    // no ItemType, stays at 1.0.
    GameClient::get().setScaleFactors(1.5f, 0.5f);
    bread.setItemEntry(database.findEntry("Bread"));
    ItemClient water;
    water.setItemEntry(database.findEntry("Water"));
    ItemClient rock;
    rock.setItemEntry(database.findEntry("Rock"));
    EXPECT_FLOAT_EQ(bread.getTypeMultiplier(), 1.5f);
    EXPECT_FLOAT_EQ(water.getTypeMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(rock.getTypeMultiplier(), 1.0f);
    // Without a local player nothing is usable.
    EXPECT_FALSE(water.isUsable());
    InventoryClient inventory;
    // createItem hands back a new item that the unique_ptr owns. The cast checks that this item is
    // a client item.
    std::unique_ptr<ItemBase> made(inventory.createItem());
    EXPECT_NE(dynamic_cast<ItemClient*>(made.get()), nullptr);
}

TEST_F(ClientSoundTest, MessagesAndErrorsSoundOnlyWhereTheyShould)
{
    start();
    // Without this step, the message sounds of the game state built in SetUp would have no
    // buffers, and none of the counts below could rise.
    remakeGameStateWithSound();
    join();
    GameClient& game = GameClient::get();
    // Kinds 2 and 6 and the quiet error take no channel. Kind 7 and the non-quiet error each add
    // one.
    game.showMessage(2, "centred");
    game.showMessage(6, "relation");
    game.showErrorMessage("quiet", true);
    EXPECT_EQ(channelsInUse(), 0);
    game.showMessage(7, "alert");
    EXPECT_EQ(channelsInUse(), 1);
    game.showErrorMessage("refused", false);
    EXPECT_EQ(channelsInUse(), 2);
    // A point spent on an attribute sounds at once, before the server answers.
    ASSERT_TRUE(CommandSystem::get().execute("ClientIncrementAttribute Strength", nullptr, false, true));
    EXPECT_EQ(client.getQueuedCommands().back(), "IncAtrb Strength");
    EXPECT_EQ(channelsInUse(), 3);
}

// Winning and losing each play their own sound at the player.
TEST_F(ClientSoundTest, TheGameEndsWithItsSound)
{
    start();
    remakeGameStateWithSound();
    join();
    GameClient::get().wonGame();
    // playing() is rebuilt on every call. The won sound fills the first channel in use and the
    // lost sound the second, in channel order.
    ASSERT_EQ(playing().size(), 1u);
    EXPECT_NE(playing()[0].find("won.wav"), std::string::npos) << playing()[0];
    GameClient::get().lostGame();
    ASSERT_EQ(playing().size(), 2u);
    EXPECT_NE(playing()[1].find("lost.wav"), std::string::npos) << playing()[1];
}

TEST_F(ClientSoundTest, TheThemePlaysInTheTownOnly)
{
    start();
    // startGame(false) creates the local player that the later lookup requires.
    ASSERT_TRUE(client.startGame(false));
    join(); // into zone 0, the town
    ASSERT_TRUE(thinkUntilThemePlays());
    PlayerClient* player = client.getLocalPlayer();
    ASSERT_NE(player, nullptr);
    // Moving to zone 3 stops the theme on the next think. Moving back to zone 0 starts it again
    // through the same two-frame loading cycle.
    player->setPosition(ZonePosition(3, 64.0f, 64.0f));
    client.think(0.05);
    EXPECT_FALSE(client.isThemePlaying());
    player->setPosition(ZonePosition(0, 64.0f, 64.0f));
    EXPECT_TRUE(thinkUntilThemePlays());
    client.endGame();
}

// The player's own activity is heard at its body: a cue while it lasts, the
// identifying done sound after it, silence after anything else; a raided
// house sounds its alarm every five seconds.
TEST_F(ClientSoundTest, ThePlayersActivityAndTheRaidAlarmAreHeard)
{
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(SoundFileWriter::makeOgg(tone(4410, 1), 1, 22050, 0.2f, 5, ogg));
    std::filesystem::create_directories(dir.path() / "Sounds" / "Items");
    for (const char* name : {"Sounds/Items/identifying.ogg", "Sounds/Items/doneIdentifying.ogg",
                             "Sounds/openingChest.ogg", "Sounds/alarm.ogg"}) {
        writeFileBytes(dir.file(name), ogg);
    }
    start();
    ASSERT_TRUE(client.startGame(false));
    join();
    PlayerClient* player = client.getLocalPlayer();
    ASSERT_NE(player, nullptr);
    // The player takes entity 4, and onNewEntity links that entity as the player's server mirror.
    // The progress calls below go through this mirror.
    player->setPlayerEntityNumber(4);
    GameClient::get().setEntity(4, std::make_unique<EntityClient>());
    client.onNewEntity(*GameClient::get().getEntity(4));
    EntityClient* mirror = player->getServerMirror();
    ASSERT_NE(mirror, nullptr);
    struct Step {
        int kind;
        std::vector<std::string> heard;
    };
    // Each expected list holds at most one file, so each step's sound also means the previous one
    // no longer holds a channel. The final kind 0, after the chest, leaves nothing playing.
    const Step steps[] = {{2, {"Sounds/Items/identifying.ogg"}},
                          {0, {"Sounds/Items/doneIdentifying.ogg"}},
                          {3, {"Sounds/openingChest.ogg"}},
                          {0, {}}};
    for (const Step& step : steps) {
        // Kind 0 is given a duration of 0 and the other kinds 5 s.
        mirror->startProgress(step.kind == 0 ? 0.0f : 5.0f, step.kind);
        player->update(0.0f);
        EXPECT_EQ(playing(), step.heard) << "activity " << step.kind;
    }

    // Stopping every counted channel lets the alarm count start from silence.
    for (int i = 2; i < SoundSystem::kChannelCount; ++i) {
        sound.stopChannel(sound.getChannel(i));
    }
    PlayerCovenantClient* covenant = client.getPlayerCovenant();
    ASSERT_NE(covenant, nullptr);
    covenant->beingRaided = true;
    std::vector<int> alarms;
    // The first update covers 0 s and each later one covers 1 s, so updates happen at seconds 0
    // through 11. An alarm is counted when the number of sounds playing grows, and the expected
    // result {0, 5, 10} means one alarm at the first update and then one every five seconds.
    for (int second = 0; second < 12; ++second) {
        const size_t before = playing().size();
        covenant->update(second == 0 ? 0.0f : 1.0f);
        if (playing().size() > before) {
            alarms.push_back(second);
        }
    }
    EXPECT_EQ(alarms, (std::vector<int>{0, 5, 10}));
    for (const std::string& name : playing()) {
        EXPECT_EQ(name, "Sounds/alarm.ogg");
    }
}
