/*
 * Shows a two-layer progress bar and a keyframed badge, and logs their state at set moments. The
 * constructor makes a round trip through the player cache and builds both widgets, which start
 * moving at once. After that Tick, called once a frame, adds up the elapsed time and steps from
 * Falling to Rising to Done. A failure is kept as text in error and stops Tick for good without
 * reaching Done, so a caller that waits for the end has to look at Error() as well.
 */
#include "demo/logic/DemoAnim.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/tween/McpUiAnimator.h"
#include "src/tween/ProgressBarDoubleUltimate.h"
#include "src/utils/PlayerCache.h"

namespace zorvan::demo {

namespace {

// The badge pops in: a three-keyframe scale (a sequence) and a two-keyframe fade (a tween).
constexpr const char* BadgeTracks = R"([
  {"name": "pop", "property": "scale", "duration": 0.4, "ease": "easeOut",
   "keyframes": [{"time": 0, "value": [0.5, 0.5, 1]}, {"time": 0.25, "value": [1.2, 1.2, 1]}, {"time": 0.4, "value": [1, 1, 1]}]},
  {"name": "fade", "property": "alpha", "duration": 0.3,
   "keyframes": [{"time": 0, "value": [0]}, {"time": 0.3, "value": [1]}]}
])";

engine::Image* MakeImage(engine::Node& parent, const char* name, engine::Color color) {
    engine::Node* n = engine::Node::Create(name, &parent);
    n->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 40});
    auto* image = n->AddComponent<engine::Image>();
    image->SetColor(color);
    // Bars fill from the left.
    image->SetFillMethod(engine::Image::FillMethod::Horizontal);
    image->SetFillOrigin(0);
    return image;
}

}  // namespace

DemoAnim::DemoAnim(engine::Node& canvas) {
    RoundTripCache();
    BuildBar(canvas);
    BuildBadge(canvas);
}

void DemoAnim::RoundTripCache() {
    try {
        // The values written below derive from this count, so two successive runs can be compared:
        // with runs = 3 the cache gets runs 4, best 1234.8 and sound false, and the next run logs
        // these as read back.
        const int runs = PlayerCache::RestoreInDevice<int>("demo.runs");
        engine::Log::Info(fmt::format("[DemoGame] PlayerCache 读回：runs={0} best={1} player={2} sound={3}", runs,
                                      PlayerCacheDetail::ToText(PlayerCache::RestoreInDevice<double>("demo.best")),
                                      PlayerCache::RestoreInDevice<std::string>("demo.player"),
                                      PlayerCacheDetail::ToText(PlayerCache::RestoreInDevice<bool>("demo.sound"))));
        PlayerCache::StoreInDevice("demo.runs", runs + 1);
        PlayerCache::StoreInDevice("demo.best", 1234.5 + 0.1 * runs);
        PlayerCache::StoreInDevice("demo.player", std::string("旅行者"));
        PlayerCache::StoreInDevice("demo.sound", runs % 2 == 0);
        engine::Log::Info(fmt::format("[DemoGame] PlayerCache 写入：runs={0} best={1}，下次运行读回",
                                      PlayerCache::RestoreInDevice<int>("demo.runs"),
                                      PlayerCache::Store().GetString("demo.best")));
    } catch (const std::exception& e) {
        // The constructor goes on to build the bar and the badge after this, but Tick then returns
        // at once and none of its stages is logged.
        error = std::string("PlayerCache：") + e.what();
    }
}

void DemoAnim::BuildBar(engine::Node& canvas) {
    engine::Node* root = engine::Node::Create("hpBar", &canvas);
    // In the strip above the list.
    root->AddComponent<engine::RectTransform>()->SetAnchoredPosition({-60, 900});
    auto* b = root->AddComponent<ProgressBarDoubleUltimate>();
    // The track is not handed to the bar component, so it stays as the fixed background behind the
    // two moving images.
    MakeImage(*root, "track", {0.25f, 0.25f, 0.3f, 1});
    b->bgBar = MakeImage(*root, "bg", {1, 0.8f, 0.2f, 1});
    b->frontBar = MakeImage(*root, "front", {0.2f, 0.8f, 0.3f, 1});
    engine::Node* label = engine::Node::Create("value", root);
    label->AddComponent<engine::RectTransform>();
    b->valText = label->AddComponent<engine::Text>();
    b->textMode = ProgressTextMode::CurrentMax;
    b->Init(100, 100);
    // Starts the fall from the full 100 to 35; the Falling stage in Tick times this movement and
    // logs it.
    b->SetValue(35);
    bar = b;
}

void DemoAnim::BuildBadge(engine::Node& canvas) {
    engine::Node* node = engine::Node::Create("badge", &canvas);
    auto* rect = node->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({96, 96});
    rect->SetAnchoredPosition({420, 900});
    node->AddComponent<engine::Image>()->SetColor({0.3f, 0.6f, 1, 1});
    auto* animator = node->AddComponent<McpUiAnimator>();
    try {
        animator->tracks = McpUiAnimator::ParseTracks(BadgeTracks);
    } catch (const std::exception& e) {
        // Leaves badge empty. Tick tests error before it tests the references, so the parse
        // message is kept and not replaced by the one about destroyed nodes.
        error = e.what();
        return;
    }
    animator->Play();
    badge = animator;
}

// Uses the bar without a null test: Tick, its caller, has already checked the reference in the
// same call.
std::string DemoAnim::BarState() const {
    const ProgressBarDoubleUltimate* b = bar.Get();
    return fmt::format("前条 {0:.2f} 后条 {1:.2f}", b->frontBar->FillAmount(), b->bgBar->FillAmount());
}

void DemoAnim::Tick() {
    if (Done() || !error.empty()) return;
    // Checked on each running frame, since the canvas may take the nodes away in the middle of a
    // stage.
    if (!bar.Get() || !badge.Get()) {
        error = "动画节点已被销毁";
        return;
    }
    elapsed += engine::Time::DeltaTime();
    // Half way through a bar animation the leading and the trailing bar differ.
    if (middle.empty() && elapsed >= MiddleSeconds) middle = BarState();
    // One long frame can pass both marks: a first step of 2 s exceeds 0.15 and 1.4, so the middle
    // and the end are sampled in the same call and the log shows equal figures.
    if (elapsed < (stage == Stage::Falling ? FallSeconds : RiseSeconds)) return;
    // The overshoot is dropped, not carried over: the rise starts in this very frame, so its time
    // has to count from zero.
    elapsed = 0;
    if (stage == Stage::Falling) {
        // The exchange empties middle while handing its text to the log, which lets the next stage
        // take a sample of its own.
        engine::Log::Info("[DemoGame] 双进度条跌到 35：途中 " + std::exchange(middle, {}) + "，结束 " + BarState() +
                          "，文字 " + bar.Get()->valText->GetText());
        bar->SetValue(80);
        stage = Stage::Rising;
        return;
    }
    engine::Log::Info("[DemoGame] 双进度条升到 80：途中 " + std::exchange(middle, {}) + "，结束 " + BarState() +
                      "，文字 " + bar.Get()->valText->GetText());
    engine::Node* node = badge.Get()->GetNode();
    // At least 1.9 s have been counted by now, against tracks of 0.4 s and 0.3 s, so this looks at
    // the badge well past their length. An alpha of -1 in the log means that the node has no
    // CanvasGroup; BuildBadge does not add one itself.
    const auto* group = node->GetComponent<engine::CanvasGroup>();
    const engine::Vector3 scale = node->LocalScale();
    engine::Log::Info(fmt::format("[DemoGame] 关键帧动画：缩放 ({0:g}, {1:g}, {2:g})，透明度 {3:g}", scale.x, scale.y,
                                  scale.z, group ? group->Alpha() : -1.f));
    stage = Stage::Done;
}

}  // namespace zorvan::demo
