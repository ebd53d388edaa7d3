#include "engine/resources/ResourceSystem.h"
#include "engine/core/MemorySystem.h"
#include "engine/resources/TextResource.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace {

// A resource remembering which thread built it.
class ProbeResource : public Resource {
public:
    ProbeResource(std::string text, std::thread::id thread) : text(std::move(text)), thread(thread) {}
    std::string text;
    std::thread::id thread;
    // subType is what getSubType reports, and reloadExtension's sub-type filter reads it.
    int subType = 0;
    int getSubType() const override { return subType; }
};

class ResourceSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources.setBaseDirectory(dir.path().string());
        ResourceTypeInfo probe;
        probe.extension = "prb";
        probe.factory = [this](const std::string&, const uint8_t* data, size_t size, int) {
            ++builds;
            auto r = std::make_unique<ProbeResource>(std::string(reinterpret_cast<const char*>(data), size),
                                                     std::this_thread::get_id());
            // Text starting with "sub" gives sub-type 7 and anything else gives 0. rfind from
            // position 0 is a prefix test.
            r->subType = r->text.rfind("sub", 0) == 0 ? 7 : 0;
            return r;
        };
        resources.registerType(probe);
        // The text type brings a placeholder for missing files, which the missing-file test relies
        // on.
        TextResource::registerType(resources);
    }

    ProbeResource* probe(const ResourceHandle& h) { return resources.getAs<ProbeResource>(h); }

    TempDir dir;
    LogCapture log;
    ResourceSystem resources;
    std::atomic<int> builds{0};
};

TEST_F(ResourceSystemTest, HandlesCountReferencesAndUnloadAtZero)
{
    dir.write("a.prb", "alpha");
    ResourceHandle first = resources.load("a.prb");
    ResourceHandle second = resources.load("A.PRB"); // names compare without case
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getIndex(), second.getIndex());
    // Both loads share one entry, so its count is 2.
    EXPECT_EQ(resources.getRefCount(first.getIndex()), 2);
    {
        ResourceHandle copy = first;
        EXPECT_EQ(resources.getRefCount(first.getIndex()), 3);
        ResourceHandle assigned;
        assigned = copy;
        EXPECT_EQ(resources.getRefCount(first.getIndex()), 4);
        ResourceHandle& alias = assigned;
        assigned = alias; // self-assignment keeps the count
        EXPECT_EQ(resources.getRefCount(first.getIndex()), 4);
    }
    // copy and assigned gave their references back when the block ended, so the count is 2 again.
    EXPECT_EQ(resources.getRefCount(first.getIndex()), 2);
    ASSERT_NE(probe(first), nullptr);
    EXPECT_EQ(probe(first)->text, "alpha");
    EXPECT_EQ(first.getFileName(), "a.prb");

    int index = first.getIndex();
    // release drops the reference and sets the handle's index to -1. The entry stays loaded while
    // first still holds it.
    second.release();
    EXPECT_EQ(second.getIndex(), -1);
    EXPECT_TRUE(resources.isLoaded(index));
    first.release();
    // The last release unloads right away.
    EXPECT_FALSE(resources.isLoaded(index));
    EXPECT_EQ(resources.get(index), nullptr); // unloaded entries give no object, at once

    // Loading again reuses the entry and builds a new object.
    ResourceHandle again = resources.load("a.prb");
    EXPECT_EQ(again.getIndex(), index);
    ASSERT_NE(probe(again), nullptr);
    // The factory ran again, so one file has 2 builds.
    EXPECT_EQ(builds, 2);
}

TEST_F(ResourceSystemTest, EmptyNameMakesNoEntryAndMissingFileNeverHangs)
{
    resources.startLoader();
    ResourceHandle none = resources.load("");
    EXPECT_EQ(none.getIndex(), -1);
    // The empty name creates no entry at all. Queries with -1 return null or an empty name.
    EXPECT_EQ(resources.getEntryCount(), 0);
    EXPECT_EQ(resources.get(-1), nullptr);
    EXPECT_EQ(resources.getFileName(-1), "");
    EXPECT_EQ(resources.findOrCreateIndex(""), -1);

    auto start = std::chrono::steady_clock::now();
    ResourceHandle missingText = resources.load("nowhere/gone.txt");
    ResourceHandle missingProbe = resources.load("nowhere/gone.prb");
    Resource* placeholder = resources.get(missingText);
    Resource* nothing = resources.get(missingProbe);
    // Settled at once: retries that wait would show, a busy machine's pace not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    // "txt" has a placeholder type, "prb" none.
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isPlaceholder());
    EXPECT_EQ(dynamic_cast<TextResource*>(placeholder)->getSize(), 0u);
    EXPECT_EQ(nothing, nullptr);
    // Loaded here means the attempt has settled, even though get gives null.
    EXPECT_TRUE(resources.isLoaded(missingProbe.getIndex()));
    // Both missing files count as failures, whether a placeholder stood in or not.
    EXPECT_TRUE(log.contains("nowhere/gone.prb: cannot read resource file", 2));
    EXPECT_EQ(resources.getStatistics().failures, 2u);

    // An extension without a type is an error line, and still settles.
    dir.write("odd.xyz", "?");
    ResourceHandle odd = resources.load("odd.xyz");
    EXPECT_EQ(resources.get(odd), nullptr);
    // Unlike a missing file, an unknown extension is logged at level 3.
    EXPECT_TRUE(log.contains("odd.xyz: no resource type for extension \"xyz\"", 3));
}

TEST_F(ResourceSystemTest, ConcurrentLoadsBuildEachFileOnceOnTheLoaderThread)
{
    constexpr int kFiles = 40;
    constexpr int kThreads = 6;
    for (int i = 0; i < kFiles; ++i) {
        dir.write("f" + std::to_string(i) + ".prb", "content " + std::to_string(i));
    }
    resources.startLoader();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    std::vector<std::vector<ResourceHandle>> held(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i) {
                // Thread t starts at file 7t, so thread 1 first asks for f7. The threads therefore
                // reach the same files both at different times and at once.
                int n = (i + t * 7) % kFiles;
                ResourceHandle h = resources.load("f" + std::to_string(n) + ".prb");
                auto* r = resources.getAs<ProbeResource>(h);
                if (!r || r->text != "content " + std::to_string(n)) {
                    ++wrong;
                }
                held[t].push_back(h);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(wrong, 0);
    // 6 threads make 240 loads of 40 files, yet each file is built once.
    EXPECT_EQ(builds, kFiles);
    EXPECT_EQ(resources.getEntryCount(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        int index = resources.findEntry("f" + std::to_string(i) + ".prb");
        ASSERT_GE(index, 0);
        // Each thread holds one handle (its local one went out of scope).
        EXPECT_EQ(resources.getRefCount(index), kThreads);
        auto* r = dynamic_cast<ProbeResource*>(resources.get(index));
        ASSERT_NE(r, nullptr);
        // Each object was built on the loader thread, not on the test's main thread.
        EXPECT_NE(r->thread, std::this_thread::get_id());
    }
    // Destroying the held handles brings every count to 0 and unloads each entry. Exactly 40
    // entries were made, so their indices are 0..39.
    held.clear();
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_FALSE(resources.isLoaded(i));
    }
}

TEST_F(ResourceSystemTest, LoaderThreadLoadsQueuedDependencyInlineAndSurvivesCycles)
{
    // A type whose factory needs another resource, as a model needs its parts.
    ResourceTypeInfo dep;
    dep.extension = "dep";
    dep.factory = [this](const std::string&, const uint8_t* data, size_t size,
                         int) -> std::unique_ptr<Resource> {
        std::string target(reinterpret_cast<const char*>(data), size);
        // The factory itself loads another resource. On the loader thread that load has to be
        // built inline, since the loader cannot wait on its own queue.
        ResourceHandle part = resources.load(target);
        Resource* r = resources.get(part);
        auto* p = dynamic_cast<ProbeResource*>(r);
        return std::make_unique<ProbeResource>(p ? "got " + p->text : std::string("none"),
                                               std::this_thread::get_id());
    };
    resources.registerType(dep);
    dir.write("part.prb", "part");
    dir.write("whole.dep", "part.prb");
    dir.write("self.dep", "self.dep"); // needs itself

    resources.startLoader();
    auto result = std::async(std::launch::async, [&] {
        ResourceHandle whole = resources.load("whole.dep");
        ResourceHandle self = resources.load("self.dep");
        auto* w = resources.getAs<ProbeResource>(whole);
        auto* s = resources.getAs<ProbeResource>(self);
        return std::make_pair(w ? w->text : "", s ? s->text : "");
    });
    // A 60-second limit turns a deadlock into a failure instead of a hung test run.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a wait hung";
    auto [whole, self] = result.get();
    EXPECT_EQ(whole, "got part");
    // self.dep asking for itself gets no object, so the cycle ends in "none" rather than a hang.
    EXPECT_EQ(self, "none");
}

TEST_F(ResourceSystemTest, WithoutLoaderOneThreadLoadsAndTheOthersWait)
{
    ResourceTypeInfo slow;
    slow.extension = "slow";
    slow.factory = [this](const std::string&, const uint8_t*, size_t, int) -> std::unique_ptr<Resource> {
        ++builds;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::make_unique<ProbeResource>("slow", std::this_thread::get_id());
    };
    resources.registerType(slow);
    dir.write("a.slow", "x");
    // No loader runs, so building happens on whichever thread calls get first.
    ResourceHandle h = resources.load("a.slow");
    std::vector<Resource*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads call get at once. The 100 ms sleep in the factory makes them overlap: one
        // builds while the others wait for its result.
        threads.emplace_back([&, t] { seen[t] = resources.get(h); });
    }
    for (auto& th : threads) {
        th.join();
    }
    // There is one build, and every thread sees the same object.
    EXPECT_EQ(builds, 1);
    for (Resource* r : seen) {
        EXPECT_NE(r, nullptr);
        EXPECT_EQ(r, seen[0]);
    }
}

TEST_F(ResourceSystemTest, KeptImagesAreCountedInTheTypesMemoryCategory)
{
    ResourceTypeInfo snd;
    snd.extension = "snd";
    // keepImage keeps the file's bytes with the resource after the factory runs, and they are
    // counted under the Sound memory category.
    snd.keepImage = true;
    snd.memoryCategory = static_cast<int>(MemCategory::Sound);
    snd.factory = [](const std::string&, const uint8_t*, size_t, int) {
        return std::make_unique<ProbeResource>("", std::this_thread::get_id());
    };
    resources.registerType(snd);
    dir.write("boom.snd", std::string(5000, 'b'));
    int64_t before = MemorySystem::getStats(MemCategory::Sound).currentBytes;
    {
        ResourceHandle h = resources.load("boom.snd");
        Resource* r = resources.get(h);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(r->keepsImage());
        ASSERT_EQ(r->getImageSize(), 5000u);
        EXPECT_EQ(r->getImage()[4999], 'b');
        // GE leaves room for other sound memory alongside the 5000 bytes.
        EXPECT_GE(MemorySystem::getStats(MemCategory::Sound).currentBytes, before + 5000);
    }
    // Unloaded with its last handle: the image is freed.
    EXPECT_EQ(MemorySystem::getStats(MemCategory::Sound).currentBytes, before);
    // Types without the flag keep nothing, unless the load asks for it.
    dir.write("plain.prb", "x");
    dir.write("kept.prb", "xyz");
    ResourceHandle plain = resources.load("plain.prb");
    EXPECT_FALSE(resources.get(plain)->keepsImage());
    EXPECT_EQ(resources.get(plain)->getImage(), nullptr);
    // kKeepImage on the load asks for the image on a type that keeps none by default.
    ResourceHandle kept = resources.load("kept.prb", ResourceSystem::kKeepImage);
    ASSERT_TRUE(resources.get(kept)->keepsImage());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(resources.get(kept)->getImage())), "xyz");
    // imageBytes counts only kept's 3 bytes. boom's 5000 left when it unloaded.
    EXPECT_EQ(resources.getStatistics().imageBytes, 3u);
}

// The graphics system's context lock: recursive, with owner and nesting.
struct FakeContextLock {
    std::recursive_mutex mutex;
    // owner is read by the hook before it is known whether this thread holds the mutex, so it is
    // atomic.
    std::atomic<std::thread::id> owner{};
    int nesting = 0;

    void acquire()
    {
        mutex.lock();
        owner = std::this_thread::get_id();
        ++nesting;
    }
    void release()
    {
        // owner is cleared only when the outermost level is released.
        if (--nesting == 0) {
            owner = std::thread::id();
        }
        mutex.unlock();
    }
};

TEST_F(ResourceSystemTest, WaitGivesUpEveryLevelOfTheContextLock)
{
    FakeContextLock gl;
    // The first hook runs before a wait: it gives up every level this thread holds and returns how
    // many. The second hook takes that many levels back after the wait.
    resources.setContextLockHooks({[&] {
                                       if (gl.owner.load() != std::this_thread::get_id()) {
                                           // A thread that does not own the lock gives up nothing.
                                           return 0;
                                       }
                                       int levels = gl.nesting;
                                       for (int i = 0; i < levels; ++i) {
                                           gl.release();
                                       }
                                       return levels;
                                   },
                                   [&](int levels) {
                                       for (int i = 0; i < levels; ++i) {
                                           gl.acquire();
                                       }
                                   }});
    // The loader needs the context to build this type (a texture upload).
    ResourceTypeInfo tex;
    tex.extension = "tex";
    // The factory takes the lock on the loader thread. If the waiting thread kept its two levels,
    // the loader would block and the wait would never end.
    tex.factory = [&](const std::string&, const uint8_t*, size_t, int) -> std::unique_ptr<Resource> {
        gl.acquire();
        auto r = std::make_unique<ProbeResource>("uploaded", std::this_thread::get_id());
        gl.release();
        return r;
    };
    resources.registerType(tex);
    dir.write("wall.tex", "pixels");

    resources.startLoader();
    auto result = std::async(std::launch::async, [&] {
        gl.acquire();
        gl.acquire(); // nested twice, as a draw call inside a frame does
        ResourceHandle h = resources.load("wall.tex");
        auto* r = resources.getAs<ProbeResource>(h);
        int nestingAfter = gl.nesting;
        bool ownerAfter = gl.owner.load() == std::this_thread::get_id();
        gl.release();
        gl.release();
        return std::make_tuple(r ? r->text : std::string(), nestingAfter, ownerAfter);
    });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "deadlock on the lock";
    auto [text, nesting, owner] = result.get();
    EXPECT_EQ(text, "uploaded");
    // After load returns, the waiting thread holds both levels again and is the owner.
    EXPECT_EQ(nesting, 2);
    EXPECT_TRUE(owner);
}

TEST_F(ResourceSystemTest, ReloadExtensionRebuildsOnlyMatchingLoadedEntries)
{
    dir.write("one.prb", "old");
    dir.write("two.prb", "sub old");
    dir.write("note.txt", "text");
    resources.startLoader();
    ResourceHandle one = resources.load("one.prb");
    ResourceHandle two = resources.load("two.prb");
    ResourceHandle note = resources.load("note.txt");
    // Waits until the loader has built everything queued, so builds has settled.
    resources.waitForQueueEmpty();
    ASSERT_EQ(builds, 2);

    dir.write("one.prb", "new");
    dir.write("two.prb", "sub new");
    // Sub-type filter: only "two" has sub-type 7.
    EXPECT_EQ(resources.reloadExtension("PRB", 7), 1);
    EXPECT_EQ(probe(two)->text, "sub new");
    EXPECT_EQ(probe(one)->text, "old");
    // Without a sub-type both prb entries reload, and note.txt is untouched.
    EXPECT_EQ(resources.reloadExtension("prb"), 2);
    EXPECT_EQ(probe(one)->text, "new");
    EXPECT_EQ(resources.getAs<TextResource>(note)->getText(), "text");
    // No loaded entry has that extension, so nothing is reloaded.
    EXPECT_EQ(resources.reloadExtension("mdl"), 0);
    // 1 + 2 + 0 makes 3 reloads in all.
    EXPECT_EQ(resources.getStatistics().reloads, 3u);
}

TEST_F(ResourceSystemTest, EntryHasExtensionCountsLoadedEntriesOnly)
{
    dir.write("a.txt", "x");
    ResourceHandle a = resources.load("a.txt");
    // findOrCreateIndex makes an entry without taking a reference or starting a load.
    int pending = resources.findOrCreateIndex("b.txt");
    EXPECT_FALSE(resources.entryHasExtension(a.getIndex(), "txt")); // queued, loader not started
    ASSERT_NE(resources.get(a), nullptr);                           // inline without a loader
    EXPECT_TRUE(resources.entryHasExtension(a.getIndex(), "TXT"));
    EXPECT_FALSE(resources.entryHasExtension(a.getIndex(), "prb"));
    EXPECT_FALSE(resources.entryHasExtension(pending, "txt"));
    EXPECT_EQ(resources.getRefCount(pending), 0);
    // An index with no entry simply gives false.
    EXPECT_FALSE(resources.entryHasExtension(99, "txt"));
}

TEST_F(ResourceSystemTest, FatalErrorOnLoaderThreadIsHandedToTheMainThread)
{
    ResourceTypeInfo bad;
    bad.extension = "bad";
    bad.factory = [this](const std::string& name, const uint8_t*, size_t, int) -> std::unique_ptr<Resource> {
        resources.raiseLoaderFatal("Out of memory while loading " + name);
    };
    resources.registerType(bad);
    dir.write("x.bad", "1");
    resources.startLoader();
    ResourceHandle x = resources.load("x.bad");
    // The failed load gives the caller null instead of leaving it blocked.
    EXPECT_EQ(resources.get(x), nullptr);
    std::string text;
    // takeFatalError hands the loader's message to this thread and reports whether one was raised.
    ASSERT_TRUE(resources.takeFatalError(text));
    EXPECT_EQ(text, "Out of memory while loading x.bad");
    // The loader thread ends; a minute only catches one that does not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (resources.isLoaderRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(resources.isLoaderRunning());
}

TEST_F(ResourceSystemTest, ReleasedWhileQueuedNeverBuildsAndStatisticsAreLogged)
{
    dir.write("q.prb", "q");
    {
        // The handle is gone while its load is still queued, because no loader is running yet.
        ResourceHandle h = resources.load("q.prb");
    }
    resources.startLoader();
    resources.waitForQueueEmpty();
    // With no reference left, the queued request is skipped and nothing is built.
    EXPECT_EQ(builds, 0);
    ResourceHandle h = resources.load("q.prb");
    resources.waitForQueueEmpty();
    EXPECT_TRUE(h.isLoaded());
    resources.logStatistics();
    // The one entry was loaded by the second request.
    EXPECT_TRUE(log.contains("Resources: 1 entries, 1 loaded"));
}

// A cache type standing in for its source: the cache, else the source built
// by the source's factory under the cache's name, else the placeholder.
TEST_F(ResourceSystemTest, StandInTypeFallsBackToTheSourceOneLevelOnly)
{
    ResourceTypeInfo source;
    source.extension = "src";
    source.factory = [](const std::string& name, const uint8_t* data, size_t size, int) {
        return std::make_unique<ProbeResource>(
            "source:" + std::string(reinterpret_cast<const char*>(data), size), std::this_thread::get_id());
    };
    source.standsInFor = "prb"; // never followed from a stand-in
    resources.registerType(source);
    ResourceTypeInfo cache;
    cache.extension = "cch";
    cache.standsInFor = "src";
    cache.factory = [](const std::string&, const uint8_t* data, size_t size,
                       int) -> std::unique_ptr<Resource> {
        std::string text(reinterpret_cast<const char*>(data), size);
        if (text == "broken") {
            // A null from the cache factory is treated as a failed cache, so the source is tried
            // next.
            return nullptr;
        }
        return std::make_unique<ProbeResource>("cache:" + text, std::this_thread::get_id());
    };
    cache.placeholderFactory = [](const std::string&) {
        return std::make_unique<ProbeResource>("missing", std::this_thread::get_id());
    };
    resources.registerType(cache);
    dir.write("a.cch", "good");
    dir.write("a.src", "A");
    dir.write("b.cch", "broken");
    dir.write("b.src", "B");
    dir.write("c.src", "C");
    dir.write("d.prb", "never");

    ResourceHandle a = resources.load("a.cch");
    ResourceHandle b = resources.load("b.cch");
    ResourceHandle c = resources.load("c.cch");
    ResourceHandle d = resources.load("d.cch");
    EXPECT_EQ(probe(a)->text, "cache:good");
    // b.cch is broken, so b.src is built by the source's factory. The object keeps the cache's
    // name and is not a placeholder.
    EXPECT_EQ(probe(b)->text, "source:B");
    EXPECT_FALSE(probe(b)->isPlaceholder());
    EXPECT_EQ(probe(b)->getFileName(), "b.cch");
    EXPECT_EQ(resources.getFileName(b.getIndex()), "b.cch");
    // c.cch does not exist, so c.src is used directly.
    EXPECT_EQ(probe(c)->text, "source:C");
    // d.src is missing; its own stand-in d.prb is not followed.
    EXPECT_EQ(probe(d)->text, "missing");
    EXPECT_TRUE(probe(d)->isPlaceholder());
    // Only d ended in the placeholder. b's null factory and c's missing cache count as no failure.
    EXPECT_EQ(resources.getStatistics().failures, 1u);
}

TEST_F(ResourceSystemTest, TypeReaderAndFactoryKeptImagesWin)
{
    ResourceTypeInfo own;
    own.extension = "own";
    std::vector<std::string> asked;
    // fileReader supplies the bytes in place of the file, so x.own never has to exist on disk.
    own.fileReader = [&](const std::string& name, std::vector<uint8_t>& out) {
        asked.push_back(name);
        std::string text = "from reader";
        out.assign(text.begin(), text.end());
        return true;
    };
    own.factory = [](const std::string&, const uint8_t* data, size_t size, int flags) {
        auto r = std::make_unique<ProbeResource>(std::string(reinterpret_cast<const char*>(data), size),
                                                 std::this_thread::get_id());
        if (flags & ResourceSystem::kKeepImage) {
            const uint8_t converted[3] = {1, 2, 3};
            // When asked to keep an image, the factory keeps its own converted bytes.
            r->keepImage(converted, sizeof converted, 1);
        }
        return r;
    };
    resources.registerType(own);
    ResourceHandle h = resources.load("x.own", ResourceSystem::kKeepImage);
    ProbeResource* r = probe(h);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text, "from reader");
    EXPECT_EQ(asked, std::vector<std::string>{"x.own"});
    // The factory's converted image stays; the raw file bytes do not replace it.
    ASSERT_EQ(r->getImageSize(), 3u);
    EXPECT_EQ(r->getImage()[2], 3);

    // A factory keeping nothing gets the raw bytes under the flag.
    dir.write("k.prb", "raw");
    ResourceHandle k = resources.load("k.prb", ResourceSystem::kKeepImage);
    ASSERT_NE(probe(k), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(probe(k)->getImage()), probe(k)->getImageSize()),
              "raw");
}

} // namespace

namespace {

// A type without a file whose builds can be held open.
struct NameBuilt : public Resource {
    // flags records the flags the name factory was given.
    int flags = 0;
};

TEST(ResourceSystemNameTypes, FlagsInKeyAndForcedReloadOfABuildInProgress)
{
    LogCapture log;
    ResourceSystem resources;
    std::mutex gate;
    std::atomic<int> builds{0};
    std::atomic<bool> building{false};
    ResourceTypeInfo info;
    info.extension = "nb";
    info.flagsInKey = true;
    info.nameFactory = [&](const std::string&, int flags) -> std::unique_ptr<Resource> {
        building = true;
        // The factory stops here while the test holds gate, so a build can be caught in progress.
        std::lock_guard<std::mutex> hold(gate);
        ++builds;
        auto r = std::make_unique<NameBuilt>();
        r->flags = flags;
        return r;
    };
    resources.registerType(info);

    ResourceHandle one = resources.load("a.nb", 1);
    // With flagsInKey, loads with flags 1 and 6 make two entries, and case still does not matter.
    ResourceHandle six = resources.load("A.NB", 6);
    EXPECT_NE(one.getIndex(), six.getIndex());
    EXPECT_EQ(resources.findEntry("a.nb", 6), six.getIndex());
    EXPECT_EQ(static_cast<NameBuilt*>(resources.get(six))->flags, 6); // built inline: no loader yet
    EXPECT_EQ(static_cast<NameBuilt*>(resources.get(one))->flags, 1);

    builds = 0;
    building = false;
    // Locked before the loader starts, so the first rebuild stalls inside the factory.
    std::unique_lock<std::mutex> held(gate);
    resources.startLoader();
    // Both entries are queued for rebuild. With false, an entry already being built is left alone,
    // as the next call shows.
    EXPECT_EQ(resources.reloadExtension("nb", -1, false), 2);
    while (!building) {
        std::this_thread::yield();
    }
    // One entry is being built now: only a forced reload catches it.
    EXPECT_EQ(resources.reloadExtension("nb", -1, false), 0);
    EXPECT_GE(resources.reloadExtension("nb", -1, true), 1);
    held.unlock();
    resources.waitForQueueEmpty();
    // After the gate opens, the non-forced rebuilds and the forced one come to 3 builds in all.
    EXPECT_EQ(builds.load(), 3);
    EXPECT_NE(resources.get(one), nullptr);
    EXPECT_NE(resources.get(six), nullptr);
    // Ends the loader thread started above.
    resources.stopLoader();
}

TEST(ResourceSystemNameTypes, ReadinessCheckDefersWithoutBlockingAndBreaksCycles)
{
    LogCapture log;
    ResourceSystem resources;
    std::vector<std::string> order;
    std::mutex orderMutex;
    ResourceTypeInfo info;
    info.extension = "dep";
    info.nameFactory = [&](const std::string& name, int) -> std::unique_ptr<Resource> {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(name);
        return std::make_unique<NameBuilt>();
    };
    // "a.dep" waits for "b.dep", "b.dep" for "c.dep"; "x.dep" and "y.dep"
    // wait for each other.
    info.readinessCheck = [&](const std::string& name, int) {
        const char* dep = name == "a.dep"   ? "b.dep"
                          : name == "b.dep" ? "c.dep"
                          : name == "x.dep" ? "y.dep"
                          : name == "y.dep" ? "x.dep"
                                            : "";
        return resources.findEntry(dep);
    };
    resources.registerType(info);
    ResourceHandle a = resources.load("a.dep");
    ResourceHandle b = resources.load("b.dep");
    ResourceHandle c = resources.load("c.dep");
    ResourceHandle x = resources.load("x.dep");
    ResourceHandle y = resources.load("y.dep");
    // All five are queued before the loader starts, so the build order comes only from the
    // readiness checks.
    resources.startLoader();
    resources.waitForQueueEmpty();
    ASSERT_EQ(order.size(), 5u);
    auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    // c is built before b, and b before a, since each waits for the one it depends on.
    EXPECT_LT(pos("c.dep"), pos("b.dep"));
    EXPECT_LT(pos("b.dep"), pos("a.dep"));
    // x and y wait for each other. The cycle is broken, both load, and each logs a line naming the
    // one that waits for it.
    EXPECT_TRUE(x.isLoaded() && y.isLoaded());
    EXPECT_TRUE(log.contains("which waits for it", 2));
    resources.stopLoader();

    // After the loader stopped, get() builds the dependency first.
    order.clear();
    // The forced reload with no loader leaves the builds to get on this thread.
    resources.reloadExtension("dep", -1, true);
    EXPECT_NE(resources.get(a), nullptr);
    // Getting a builds b first, which in turn builds c first.
    EXPECT_LT(pos("b.dep"), pos("a.dep"));
    EXPECT_LT(pos("c.dep"), pos("b.dep"));
}

} // namespace
