/*
 * Puts a joystick, a hold button and a frame-animated sprite on show, and plays timed touches at
 * the first two. The widgets report through callbacks that fill directions, repeats and
 * framesShown, and Tick logs these once the script is over. The builders must run before the
 * script is put together, because they work out ringCentre and buttonCentre, at which the touches
 * are aimed.
 */
#include "demo/logic/DemoBehaviours.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/behaviours/BtnPress.h"
#include "src/behaviours/MirAnimation.h"
#include "src/behaviours/MoveStick.h"

namespace zorvan::demo {
namespace {

// The list demo taps and flings until 4.6 s after the start.
constexpr double AfterListGestures = 5.0;

using engine::Vector2;

// A rectangle placed in screen pixels from the canvas's lower-left corner.
engine::RectTransform* Place(const std::string& name, engine::Node* parent, Vector2 at, Vector2 size,
                             engine::Color color, Vector2 pivot = {0, 0}) {
    engine::Node* node = engine::Node::Create(name, parent);
    auto* rect = node->AddComponent<engine::RectTransform>();
    // Both anchors sit in the parent's lower-left corner, so the position is an offset from there.
    // The pivot decides which point lands on it: the corner for (0, 0), the middle for (0.5, 0.5).
    // The ring, placed at (200, 200) with a centred pivot, is thus in the middle of its 400 by 400
    // area.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(at);
    node->AddComponent<engine::Image>()->SetColor(color);
    return rect;
}

// Shared by the button's handler and the report, so that the logged interval is the one in use.
// The scripted hold lasts 2.25 - 1.2 = 1.05 s, which has room for three whole intervals of 300 ms.
constexpr int RepeatMills = 300;

}  // namespace

DemoBehaviours::DemoBehaviours(engine::Node* canvas) {
    // An event system that is already current is kept; a new one is made only when there is none.
    if (!engine::EventSystem::Current()) engine::Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
    BuildJoystick(canvas);
    BuildButton(canvas);
    BuildWalker();

    // Right, up, left and down around the ring, then the button held for a little over a second.
    const Vector2 c = ringCentre;
    // Times are in seconds and positions are offsets from the measured centres, so moving a widget
    // needs no change here. Finger 0 works the stick and is lifted at 0.95, before finger 1 goes
    // down on the button at 1.2.
    std::vector<engine::TimedTouch> touches = {
        {0.2, 0, c, engine::TouchPhase::Began},
        {0.25, 0, c + Vector2{20, 0}, engine::TouchPhase::Moved},
        {0.3, 0, c + Vector2{60, 0}, engine::TouchPhase::Moved},
        {0.35, 0, c + Vector2{90, 5}, engine::TouchPhase::Moved},
        {0.45, 0, c + Vector2{70, 70}, engine::TouchPhase::Moved},
        {0.55, 0, c + Vector2{0, 90}, engine::TouchPhase::Moved},
        {0.65, 0, c + Vector2{-70, 70}, engine::TouchPhase::Moved},
        {0.75, 0, c + Vector2{-90, 0}, engine::TouchPhase::Moved},
        {0.85, 0, c + Vector2{0, -90}, engine::TouchPhase::Moved},
        {0.95, 0, c + Vector2{0, -90}, engine::TouchPhase::Ended},
        {1.2, 1, buttonCentre, engine::TouchPhase::Began},
        {2.25, 1, buttonCentre, engine::TouchPhase::Ended},
    };
    // Input holds one player's touches a frame: this script waits until the list's gestures are
    // over, so neither overwrites the other's finger.
    for (engine::TimedTouch& t : touches) t.time += AfterListGestures;
    // After the shift of 5 s the first touch begins at 5.2 and the last one ends at 7.25.
    script.Play(std::move(touches));
}

void DemoBehaviours::BuildJoystick(engine::Node* canvas) {
    engine::Node* area = Place("stick", canvas, {40, 40}, {400, 400}, {0.16f, 0.18f, 0.24f, 1})->GetNode();
    auto* ring = Place("ring", area, {200, 200}, {200, 200}, {0.32f, 0.36f, 0.46f, 1}, {0.5f, 0.5f});
    Place("knob", ring->GetNode(), {100, 100}, {60, 60}, {0.9f, 0.9f, 0.95f, 1}, {0.5f, 0.5f});
    auto* stick = area->AddComponent<MoveStick>();
    stick->stickRound = ring;
    stick->onDraging = [this](float angle) {
        // Only a change of direction is recorded: right, right, up gives two entries. A direction
        // that comes back later is listed again, so the list shows the path and not a set.
        engine::Vector2Int d = MoveStickExtend_::AngleSpliter(angle);
        if (directions.empty() || !(directions.back() == d)) directions.push_back(d);
    };
    engine::Vector3 centre = ring->GetNode()->Position();  // an overlay canvas: world is screen
    ringCentre = {centre.x, centre.y};
}

void DemoBehaviours::BuildButton(engine::Node* canvas) {
    auto* rect = Place("hold", canvas, {600, 40}, {200, 120}, {0.75f, 0.28f, 0.3f, 1});
    rect->GetNode()->AddComponent<BtnPress>()->OnPressStart([this] { ++repeats; }, RepeatMills);
    engine::Vector3 corner = rect->GetNode()->Position();
    // The button's pivot is its lower-left corner, so half of its 200 by 120 size is added to
    // reach the middle. These offsets must follow any change of that size; the ring needs none, as
    // its pivot is already its centre.
    buttonCentre = {corner.x + 100, corner.y + 60};
}

void DemoBehaviours::BuildWalker() {
    constexpr int Frames = 4, Side = 16;
    walkTexture = std::make_unique<engine::Texture2D>(Frames * Side, Side, "walk");
    std::vector<engine::Sprite*> sprites;
    for (int f = 0; f < Frames; ++f) {
        // Frame f fills its own 16-pixel column of the 64 by 16 texture: f = 2 covers x from 32 to
        // 47 with red 120. Red is 60 * f in eight bits, so a sixth frame would need 300 and wrap
        // round.
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                walkTexture->SetPixel32(f * Side + x, y, {static_cast<uint8_t>(60 * f), 200, 90, 255});
        walkFrames.push_back(
            engine::Sprite::Create(walkTexture.get(), {static_cast<float>(f * Side), 0, Side, Side}, {0.5f, 0.5f}));
        walkFrames.back()->SetName(fmt::format("walk_{0}", f));
        // The animation is given raw pointers; the owning references stay in walkFrames, which
        // outlives this function.
        sprites.push_back(walkFrames.back().get());
    }
    walkTexture->Apply();
    engine::Node* walker = engine::Node::Create("walker", engine::Node::Create("role"));
    walker->AddComponent<engine::SpriteRenderer>();
    auto* anim = walker->AddComponent<MirAnimation>();
    anim->SetFrames("walk", sprites).OnFrame([this](int) { ++framesShown; }).Play(0.1f, "walk");
}

void DemoBehaviours::Tick() {
    if (done || !script.Finished()) return;
    // The first tick that finds the script finished counts 1, the second 2, and the third goes on
    // to the report.
    if (++framesAfterScript < 3) return;  // the release reaches the widgets a frame later
    // Set for good, so later ticks return at the top and the results are logged once.
    done = true;
    Report();
}

void DemoBehaviours::Report() {
    std::string path;
    for (engine::Vector2Int d : directions) path += fmt::format("{0}({1}, {2})", path.empty() ? "" : " → ", d.x, d.y);
    engine::Log::Info("[DemoGame] 摇杆方向：" + (path.empty() ? std::string("无") : path));
    engine::Log::Info(fmt::format("[DemoGame] 长按按钮：每 {0} 毫秒重复，按住期间重复 {1} 次", RepeatMills, repeats));
    engine::Log::Info(fmt::format("[DemoGame] 帧动画 walk：已换 {0} 帧", framesShown));
}

}  // namespace zorvan::demo
