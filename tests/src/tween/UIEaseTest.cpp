/*
 * Checks the easing curves against fixed numbers, then the two steps that lead from a track name
 * to a curve. ParseEase turns a name into an Ease, ToUIEase turns that into a UIEase, and
 * UIEaseUtility::Evaluate picks the curve by that value and applies it to a time. Evaluate returns
 * exactly 0 or 1 outside the open range from 0 to 1, whereas the curve function OutBounce called
 * directly does not clamp. Unknown input falls back instead of failing: an unlisted curve is
 * linear and an unrecognised name is InOutQuad. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/tween/UIEase.h"
#include "src/tween/lite/Ease.h"

using namespace zorvan;
using zorvan::ZorvanTweenLite::Ease;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Turns a plain index into a curve, including indexes just outside the listed members, so a loop
// can cover both.
UIEase AllEases(int i) { return static_cast<UIEase>(i); }

}  // namespace

// Expected values come from the curve definitions evaluated in double precision.
TEST(UIEase, EveryCurveAtQuarterPoints) {
    // The three columns are the values at 0.25, 0.5 and 0.75. OutQuad at 0.25, for example, is 1 -
    // 0.75 * 0.75 = 0.4375.
    struct Row {
        UIEase ease;
        double q1, half, q3;
    } rows[] = {
    {UIEase::Linear, 0.250000000, 0.500000000, 0.750000000},
    {UIEase::InQuad, 0.062500000, 0.250000000, 0.562500000},
    {UIEase::OutQuad, 0.437500000, 0.750000000, 0.937500000},
    {UIEase::InOutQuad, 0.125000000, 0.500000000, 0.875000000},
    {UIEase::Smooth, 0.156250000, 0.500000000, 0.843750000},
    {UIEase::CubicOut, 0.578125000, 0.875000000, 0.984375000},
    {UIEase::BackOut, 0.817409688, 1.087697500, 1.064136563},
    {UIEase::ElasticOut, 0.911611652, 1.015625000, 1.005524272},
    {UIEase::InOutSine, 0.146446609, 0.500000000, 0.853553391},
    {UIEase::InOutExpo, 0.015625000, 0.500000000, 0.984375000},
    {UIEase::InExpo, 0.005524272, 0.031250000, 0.176776695},
    {UIEase::OutExpo, 0.823223305, 0.968750000, 0.994475728},
    {UIEase::OutQuart, 0.683593750, 0.937500000, 0.996093750},
    {UIEase::InOutFlash, 0.250000000, 0.500000000, 0.750000000},
    {UIEase::InCubic, 0.015625000, 0.125000000, 0.421875000},
    {UIEase::OutCubic, 0.578125000, 0.875000000, 0.984375000},
    {UIEase::InOutCubic, 0.062500000, 0.500000000, 0.937500000},
    {UIEase::InQuart, 0.003906250, 0.062500000, 0.316406250},
    {UIEase::InOutQuart, 0.031250000, 0.500000000, 0.968750000},
    {UIEase::InQuint, 0.000976562, 0.031250000, 0.237304688},
    {UIEase::OutQuint, 0.762695312, 0.968750000, 0.999023438},
    {UIEase::InOutQuint, 0.015625000, 0.500000000, 0.984375000},
    {UIEase::InCirc, 0.031754163, 0.133974596, 0.338562172},
    {UIEase::OutCirc, 0.661437828, 0.866025404, 0.968245837},
    {UIEase::InOutCirc, 0.066987298, 0.500000000, 0.933012702},
    {UIEase::InElastic, -0.005524272, -0.015625000, 0.088388348},
    {UIEase::InOutElastic, 0.011969444, 0.500000000, 0.988030556},
    {UIEase::InBack, -0.064136563, -0.087697500, 0.182590312},
    {UIEase::InOutBack, -0.099681844, 0.500000000, 1.099681844},
    {UIEase::InBounce, 0.027343750, 0.234375000, 0.527343750},
    {UIEase::OutBounce, 0.472656250, 0.765625000, 0.972656250},
    {UIEase::InOutBounce, 0.117187500, 0.500000000, 0.882812500},
    {UIEase::InSine, 0.076120467, 0.292893219, 0.617316568},
    {UIEase::OutSine, 0.382683432, 0.707106781, 0.923879533},
    };
    // A curve added to the enum without a row here stops the test before any row is checked.
    ASSERT_EQ(std::size(rows), size_t(UIEaseCount));
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.ease));
        // Both ends are compared exactly while inner points get a tolerance of 1e-6, because a
        // tween that ends at 0.999999 would miss its target value.
        EXPECT_EQ(UIEaseUtility::Evaluate(r.ease, 0.f), 0.f);
        EXPECT_NEAR(UIEaseUtility::Evaluate(r.ease, 0.25f), r.q1, 1e-6);
        EXPECT_NEAR(UIEaseUtility::Evaluate(r.ease, 0.5f), r.half, 1e-6);
        EXPECT_NEAR(UIEaseUtility::Evaluate(r.ease, 0.75f), r.q3, 1e-6);
        EXPECT_EQ(UIEaseUtility::Evaluate(r.ease, 1.f), 1.f);
    }
}

// Points off the quarter grid: the overshooting curves at their extremes, the flash curve
// (whose wobble vanishes at every quarter) and the piecewise bounce segments.
TEST(UIEase, OvershootExtremesAndPiecewiseSegments) {
    // Several rows are mirror pairs, since an In curve at t is 1 minus the Out curve at 1 - t:
    // ElasticOut at 0.13474 is 1.373098, so InElastic at 0.86526 is -0.373098. The InOutCirc row
    // is easy to follow by hand: (1 - sqrt(1 - 0.6 * 0.6)) / 2 = 0.1.
    struct Row {
        UIEase ease;
        float t;
        double expected;
    } rows[] = {
        {UIEase::BackOut, 0.580105f, 1.100004071},
        {UIEase::ElasticOut, 0.13474f, 1.373098045},
        {UIEase::InElastic, 0.86526f, -0.373098045},
        {UIEase::InOutElastic, 0.596f, 1.118347936},
        {UIEase::InOutElastic, 0.404f, -0.118347936},
        {UIEase::InBack, 0.419895f, -0.100004071},
        {UIEase::InOutBack, 0.75939f, 1.100151384},
        {UIEase::InOutBack, 0.24061f, -0.100151384},
        {UIEase::InOutFlash, 0.125f, 0.170922012},
        {UIEase::InOutFlash, 0.375f, 0.264134456},
        {UIEase::InOutFlash, 0.9f, 0.864732885},
        {UIEase::InOutBounce, 0.6f, 0.65125},
        {UIEase::InBounce, 0.1f, 0.011875},
        {UIEase::InOutExpo, 0.3f, 0.03125},
        {UIEase::InOutCirc, 0.3f, 0.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(r.ease) << " at " << r.t);
        EXPECT_NEAR(UIEaseUtility::Evaluate(r.ease, r.t), r.expected, 1e-6);
    }
}

TEST(UIEase, OutOfRangeTimeAndUnlistedMembers) {
    // Runs one index past the listed curves on both sides. The clamp holds for those too: an
    // unlisted curve at time 2 gives 1, not 2, and NaN counts as 0 for each of them.
    for (int i = -1; i <= UIEaseCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(i), -0.5f), 0.f);
        EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(i), -Inf), 0.f);
        EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(i), NaN), 0.f);
        EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(i), 2.f), 1.f);
        EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(i), Inf), 1.f);
    }
    // Inside the range an unlisted value returns its time unchanged, like Linear. With 34 curves
    // numbered from 0, index 34 is the first one past the end.
    EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(34), 0.3f), 0.3f);
    EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(-1), 0.3f), 0.3f);
    EXPECT_EQ(UIEaseUtility::Evaluate(AllEases(0x7fffffff), 0.3f), 0.3f);
}

TEST(UIEase, BounceSegmentsJoinContinuously) {
    // These are the times where the bounce formula changes to its next parabola. The curve touches
    // 1 at each of them, so a wrong offset in one segment would show as a jump.
    for (float boundary : {1.f / 2.75f, 2.f / 2.75f, 2.5f / 2.75f}) {
        // The nearest float below the boundary is still computed by the earlier segment, so the
        // comparison sets two different formulas side by side.
        float below = std::nextafter(boundary, 0.f);
        EXPECT_NEAR(UIEaseUtility::OutBounce(below), UIEaseUtility::OutBounce(boundary), 1e-5);
        EXPECT_NEAR(UIEaseUtility::OutBounce(boundary), 1.0, 1e-5);
    }
    // No clamping of its own outside (0, 1).
    EXPECT_NEAR(UIEaseUtility::OutBounce(1.5f), 7.5625 * std::pow(1.5 - 2.625 / 2.75, 2) + 0.984375, 1e-5);
    // CubicOut and OutCubic are two members with one curve. Calling a curve function directly must
    // also give the very same float as going through Evaluate, hence the exact comparisons.
    for (float t = 0.01f; t < 1.f; t += 0.01f) {
        EXPECT_EQ(UIEaseUtility::Evaluate(UIEase::CubicOut, t), UIEaseUtility::Evaluate(UIEase::OutCubic, t));
        EXPECT_EQ(UIEaseUtility::OutCubic(t), UIEaseUtility::Evaluate(UIEase::OutCubic, t));
        EXPECT_EQ(UIEaseUtility::InOutFlash(t), UIEaseUtility::Evaluate(UIEase::InOutFlash, t));
    }
}

TEST(Ease, MapsOntoRuntimeCurves) {
    // The first 26 values carry the same number in both enums, so the conversion keeps them as
    // they are. Later ones are numbered differently and need the explicit pairs below.
    for (int i = 0; i <= 25; ++i) EXPECT_EQ(static_cast<int>(ZorvanTweenLite::ToUIEase(Ease(i))), i);
    // Two source members may share a target: OutBack and BackOut both become BackOut. Numbers
    // outside the enum, negative ones included, become Linear.
    struct Row {
        Ease from;
        UIEase to;
    } rows[] = {
        {Ease::OutElastic, UIEase::ElasticOut}, {Ease::InOutElastic, UIEase::InOutElastic},
        {Ease::InBack, UIEase::InBack},         {Ease::OutBack, UIEase::BackOut},
        {Ease::BackOut, UIEase::BackOut},       {Ease::InOutBack, UIEase::InOutBack},
        {Ease::InBounce, UIEase::InBounce},     {Ease::OutBounce, UIEase::OutBounce},
        {Ease::InOutBounce, UIEase::InOutBounce}, {Ease::InSine, UIEase::InSine},
        {Ease::OutSine, UIEase::OutSine},       {Ease(36), UIEase::Linear},
        {Ease(-1), UIEase::Linear},             {Ease(1000), UIEase::Linear},
    };
    for (const Row& r : rows) EXPECT_EQ(ZorvanTweenLite::ToUIEase(r.from), r.to) << static_cast<int>(r.from);
}

TEST(Ease, ParsesTrackNames) {
    // Case and surrounding whitespace are ignored, including multi-byte UTF-8 spaces, but a space
    // inside a name is not. The accepted words are their own list, not the enum's member names, so
    // OutBack and OutQuad fall back to InOutQuad. The elasticOut literal is split because its
    // first letter would otherwise be read as part of the hex escape. The explicit length 8 keeps
    // the embedded null, so the whole view must match and not just the part before it.
    struct Row {
        std::optional<std::string_view> name;
        Ease ease;
    } rows[] = {
        {"linear", Ease::Linear},
        {"EaseIn", Ease::InQuad},
        {"EaseOut", Ease::OutQuad},
        {"easeInOut", Ease::InOutQuad},
        {"SMOOTH", Ease::Smooth},
        {"  BackOut\t", Ease::BackOut},
        {"\xE3\x80\x80" "elasticOut\xC2\xA0", Ease::ElasticOut},
        {"OutBack", Ease::InOutQuad},
        {"OutQuad", Ease::InOutQuad},
        {"Bounce", Ease::InOutQuad},
        {"", Ease::InOutQuad},
        {"   ", Ease::InOutQuad},
        {"back out", Ease::InOutQuad},
        {std::nullopt, Ease::InOutQuad},
        {std::string_view("linear\0x", 8), Ease::InOutQuad},
    };
    // An absent name is printed as "null" because an empty optional must not be dereferenced.
    for (const Row& r : rows)
        EXPECT_EQ(ZorvanTweenLite::ParseEase(r.name), r.ease) << (r.name ? std::string(*r.name) : "null");
}
