// Skeleton files: what is read, and every malformed file refused with a clear reason.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;

TEST(SkeletonDataTest, ReadsAnimationsEventsKeysAndColour) {
    // The events and the rotation keys are written out of time order on purpose, since the parser
    // has to sort both.
    auto data = SkeletonData::Parse(R"({"color": [1, 1, 1, 0.5], "defaultMix": 0.1, "bones": ["a"],
        "animations": [{"name": "x", "duration": 2, "events": [{"name": "late", "time": 1.5}, {"name": "early", "time": 0.5}],
                        "rotate": {"a": [[2, 40], [0, 0]]}}]})");
    ASSERT_EQ(data->Animations().size(), 1u);
    const SkeletalAnimation* x = data->FindAnimation("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Events.front().Name, "early");
    // The arguments are bone index, time and fallback angle. Halfway between the sorted keys (0,
    // 0) and (2, 40) the angle is 20; bone 1 has no keys, so the fallback of 99 comes back.
    EXPECT_FLOAT_EQ(x->Rotation(0, 1, 99), 20);
    EXPECT_FLOAT_EQ(x->Rotation(1, 1, 99), 99);
    EXPECT_EQ(data->FindAnimation("y"), nullptr);
    EXPECT_FLOAT_EQ(data->DefaultMix(), 0.1f);
    Skeleton skeleton(data);
    EXPECT_FLOAT_EQ(skeleton.A(), 0.5f);
    // An unknown bone throws, unlike an unknown animation, for which the lookup above gives null.
    EXPECT_THROW(skeleton.BoneRotation("b"), std::out_of_range);
}

TEST(SkeletonDataTest, RefusesMalformedFiles) {
    // Each row pairs a file with part of the message it must cause. Apart from the first three,
    // the JSON is well formed and breaks one rule: 1e39 is above the largest float, about 3.4e38,
    // an event at 2 s lies outside a 1 s animation, and a bone must be listed before it can be
    // rotated.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"animations": [{"name": "x", "duration": 1}])", "not readable JSON"},
        {R"([1])", "expected an object"},
        {R"({})", "missing \"animations\""},
        {R"({"animations": [{"name": "x", "duration": 1}, {"name": "x", "duration": 2}]})", "animation \"x\" named twice"},
        {R"({"animations": [{"duration": 1}]})", "missing \"name\""},
        {R"({"animations": [{"name": "", "duration": 1}]})", "empty name"},
        {R"({"animations": [{"name": "x", "duration": -1}]})", "time outside [0, 3600]"},
        {R"({"animations": [{"name": "x", "duration": 1e39}]})", "is out of range for float"},
        {R"({"animations": [{"name": "x", "duration": "1"}]})", "expected a number"},
        {R"({"animations": [{"name": "x", "duration": 1, "events": [{"name": "e", "time": 2}]}]})", "past the duration"},
        {R"({"animations": [{"name": "x", "duration": 1, "rotate": {"leg": [[0, 1]]}}]})", "unknown bone \"leg\""},
        {R"({"animations": [{"name": "x", "duration": 1, "rotate": {}}], "bones": ["a", "a"]})", "bone \"a\" named twice"},
        {R"({"bones": ["a"], "animations": [{"name": "x", "duration": 1, "rotate": {"a": [[0]]}}]})", "keys are [time, degrees]"},
        {R"({"bones": ["a"], "animations": [{"name": "x", "duration": 1, "rotate": {"a": []}}]})", "without keys"},
        {R"({"animations": [], "color": [1, 1, 1]})", "expected [r, g, b, a]"},
        {R"({"animations": [], "color": [1, 1, 1, 2]})", "[0, 1]"},
    };
    for (const auto& [json, fragment] : cases) {
        SCOPED_TRACE(json);
        try {
            SkeletonData::Parse(json);
            // Records the failure and carries on with the next row, where FAIL would leave the
            // test at once. An exception of another type is not caught below, so it fails the test
            // as well.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // Searches for a fragment, so the message may also say where in the file the problem
            // is.
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}

TEST(SkeletonDataTest, LoadsFromAFile) {
    zorvan::test::TempDir dir;
    // A file that cannot be read is a runtime_error, while bad content is an invalid_argument, so
    // callers can tell the two apart.
    EXPECT_THROW(SkeletonData::Load(dir.Path() / "missing.json"), std::runtime_error);
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // opens it. Bones, colour and default mix are left out, which shows that they are optional.
    std::ofstream(dir.Path() / "s.json") << R"({"animations": [{"name": "idle", "duration": 1}]})";
    EXPECT_NE(SkeletonData::Load(dir.Path() / "s.json")->FindAnimation("idle"), nullptr);
}
