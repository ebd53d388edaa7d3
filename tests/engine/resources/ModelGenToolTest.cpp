// Runs the model generator (tools/gen/modelgen.cpp) on small descriptions.
#include "engine/resources/AnimationResource.h"
#include "engine/resources/SkeletonResource.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes the description as desc.modelsrc in the temporary directory and runs the modelgen tool on
// it through the shared helper. The tests then read the tool's results from the out folder under
// that same directory.
ToolRun runModelGen(const TempDir& dir, const std::string& description)
{
    return runGenerator("modelgen", dir, "desc.modelsrc", description);
}

TEST(ModelGenTool, WritesReadableFilesAndLeavesUnchangedOnesAlone)
{
    TempDir dir;
    // Two bones: root with rest position 0 0 1, and arm under root. The trailing '#' text is part
    // of the input, so a successful run also shows that comments at the end of a line are
    // accepted.
    const std::string description = "skeleton s.mds   # the bones\n"
                                    "bone root - 0 0 1\n"
                                    "bone arm root\n"
                                    "animation w.mda frames 4 move 1 0 0 swing arm 30\n"
                                    "animation f.mda frames 3 turn arm y -90 shift root 0 0 8\n";
    ToolRun first = runModelGen(dir, description);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::vector<uint8_t> mds = readFileBytes(dir.path() / "out" / "s.mds");
    auto skeleton = SkeletonResource::parse("s.mds", mds.data(), mds.size());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getNumBones(), 2);
    EXPECT_EQ(skeleton->getBone(1)->parent, 0);
    std::vector<uint8_t> mda = readFileBytes(dir.path() / "out" / "w.mda");
    auto anim = AnimationResource::parse("w.mda", mda.data(), mda.size());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->getNumFrames(), 4);
    // Frame 3 of w.mda holds the root's rest position (0,0,1) plus three steps of move 1 0 0,
    // giving (3,0,1). So move adds its offset once per frame, counting from frame 0.
    EXPECT_EQ(anim->getKey(3, 0).position, Vec3(3, 0, 1));
    // A fall: from the rest pose at the first frame, halfway at the second,
    // turned and raised in full at the last, its bounds holding the pose.
    std::vector<uint8_t> fall = readFileBytes(dir.path() / "out" / "f.mda");
    auto fallen = AnimationResource::parse("f.mda", fall.data(), fall.size());
    ASSERT_NE(fallen, nullptr);
    EXPECT_EQ(fallen->getKey(0, 0).position, Vec3(0, 0, 1));
    // shift root 0 0 8 over 3 frames is spread over 2 steps of 4, so the root's z goes 1, 5, 9.
    EXPECT_EQ(fallen->getKey(1, 0).position, Vec3(0, 0, 5));
    EXPECT_EQ(fallen->getKey(2, 0).position, Vec3(0, 0, 9));
    const Quaternion half = fallen->getKey(1, 1).rotation, whole = fallen->getKey(2, 1).rotation;
    // The full turn is -90 degrees about y, which as a quaternion has y = -sin(45°) and w =
    // cos(45°). Halfway, at -45 degrees, y = -sin(22.5°).
    EXPECT_NEAR(half.y, -std::sin(degToRad(22.5f)), 1e-5f);
    EXPECT_NEAR(whole.y, -std::sin(degToRad(45.0f)), 1e-5f);
    EXPECT_NEAR(whole.w, std::cos(degToRad(45.0f)), 1e-5f);
    // The root is only shifted, never turned, so its rotation stays the identity.
    EXPECT_EQ(fallen->getKey(2, 0).rotation, Quaternion());
    // The lowest z of frame 2's bounds is 9, the root's raised height there, so the bounds follow
    // the posed bones.
    EXPECT_NEAR(fallen->getFrameBoundsMin(2).z, 9.0f, 1e-5f);

    // A second run makes the same bytes and is newer than its description
    // (the build compares the times), with no temporary file left.
    auto stamp = std::filesystem::last_write_time(dir.path() / "out" / "s.mds");
    // Moves the file's time an hour back, so the rewrite on the second run is sure to look newer
    // even where time stamps are coarse.
    std::filesystem::last_write_time(dir.path() / "out" / "s.mds", stamp - std::chrono::hours(1));
    stamp = std::filesystem::last_write_time(dir.path() / "out" / "s.mds");
    ASSERT_EQ(runModelGen(dir, description).exitCode, 0);
    // The rerun rewrites the file even though its bytes come out the same, so the time moves
    // forward.
    EXPECT_GT(std::filesystem::last_write_time(dir.path() / "out" / "s.mds"), stamp);
    EXPECT_EQ(readFileBytes(dir.path() / "out" / "s.mds"), mds);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "s.mds.tmp"));
}

TEST(ModelGenTool, BadValuesAreRefusedWithFileAndLine)
{
    TempDir dir;
    struct Case {
        const char* description;
        const char* message;
    };
    // Each case pairs a description with the message the tool must print. The message starts with
    // the description's file name and the 1-based line of the bad statement; both a huge frame
    // count and 0 are refused by range.
    const Case cases[] = {
        {"bone root -\nbone arm root 1 x 2\n", "desc.modelsrc:2: bone rest position needs three numbers"},
        {"bone root - 1 2 3 4\n", "desc.modelsrc:1: bone rest position needs three numbers"},
        {"bone root -\nanimation w.mda frames 4 move 1 x 2\n",
         "desc.modelsrc:2: animation move has a missing or bad value"},
        {"bone root -\nanimation w.mda frames 4 swing\n",
         "desc.modelsrc:2: animation swing has a missing or bad value"},
        {"bone root -\nanimation w.mda frames 2000000000\n",
         "desc.modelsrc:2: animation needs 1 to 100000 frames"},
        {"bone root -\nanimation w.mda frames 0\n", "desc.modelsrc:2: animation needs 1 to 100000 frames"},
        {"bone root -\nanimation w.mda frames 2 turn root w 90\n",
         "desc.modelsrc:2: turn needs the axis x, y or z, not w"},
        {"bone root -\nanimation w.mda frames 2 shift leg 0 0 1\n", "desc.modelsrc:2: unknown bone leg"},
    };
    for (const Case& c : cases) {
        ToolRun run = runModelGen(dir, c.description);
        // Exit code 1 marks a refusal. The output is searched rather than compared, so other text
        // around the message is allowed.
        EXPECT_EQ(run.exitCode, 1) << c.description;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.description << "\n" << run.output;
    }
    // All cases share one directory and every animation line was refused, so no run may have
    // written w.mda.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "w.mda"));
}

} // namespace
