/*
 * Turns keyframe tracks into running tweens on the component's own node. ParseTracks only converts
 * JSON into Track values; playing works on the public tracks list, which is normalised again at
 * each Play because it may have been edited. Play stops the previous run, picks tracks by trigger
 * or autoPlay, and BuildTrack turns each into a tween or sequence held in activeTweens, where Stop
 * finds it. Awake must run before playing, since it caches the components that the position,
 * colour, fill and size properties write to.
 */
#include "src/tween/McpUiAnimator.h"

#include <algorithm>
#include <stdexcept>

#include "engine/codec/Json.h"
#include "engine/codec/JsonField.h"
#include "engine/core/Mathf.h"
#include "engine/core/Node.h"
#include "src/tween/UIAnimationManager.h"
#include "src/tween/lite/Sequence.h"
#include "src/tween/lite/TweenExtensions.h"

namespace zorvan {
namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using engine::codec::Json::Value;
using namespace ZorvanTweenLite;

// Shortest tween or segment; it keeps lengths above zero when keyframes share a time.
constexpr float MinSeconds = 0.001f;
constexpr float MaxSeconds = 120;
constexpr int Endless = -1;

// Folds ASCII letters only and keeps spaces, so triggers compared through it must match in their
// whitespace.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Property and loop-type names: trimmed, then lower case.
std::string Folded(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return Lower(s);
}

// Anything but "yoyo", an empty or misspelt name included, restarts.
LoopType ParseLoopType(std::string_view name) { return Folded(name) == "yoyo" ? LoopType::Yoyo : LoopType::Restart; }

// A z of 0 becomes 1, so a scale given with x and y alone does not flatten the object: (2, 3, 0)
// is applied as (2, 3, 1).
Vector3 ScaleOf(Vector4 v) { return {v.x, v.y, v.z == 0 ? 1.f : v.z}; }

// Field readers for ParseTracks: each names the field in its error.
[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument("keyframe tracks: " + what); }

// A missing or null field gives the fallback; a value of another type is an error and is not
// converted. BoolField follows the same rule.
std::string TextField(const Value& track, const char* key, std::string fallback) {
    auto it = track.find(key);
    if (it == track.end() || it->is_null()) return fallback;
    if (!it->is_string()) Fail(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

bool BoolField(const Value& track, const char* key, bool fallback) {
    auto it = track.find(key);
    if (it == track.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) Fail(std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

// Rethrows the number reader's complaint through Fail, so it carries the same "keyframe tracks"
// prefix as the other errors.
float FloatField(const Value& v, std::string_view what) {
    try {
        return engine::codec::Json::NumberField<float>(v, what);
    } catch (const std::invalid_argument& e) {
        Fail(e.what());
    }
}

McpUiAnimator::Keyframe ReadKeyframe(const Value& k) {
    if (!k.is_object()) Fail("a keyframe must be an object");
    McpUiAnimator::Keyframe key;
    if (auto it = k.find("time"); it != k.end()) key.time = FloatField(*it, "time");
    if (auto it = k.find("value"); it != k.end()) {
        if (!it->is_array() || it->size() > 4) Fail("\"value\" must be a list of up to four numbers");
        float* parts[] = {&key.value.x, &key.value.y, &key.value.z, &key.value.w};
        // Numbers fill x, y, z, w in order, and a shorter list leaves the remaining parts at their
        // defaults. The size check above keeps i inside parts.
        for (size_t i = 0; i < it->size(); ++i) *parts[i] = FloatField((*it)[i], "value");
    }
    return key;
}

}  // namespace

std::vector<McpUiAnimator::Track> McpUiAnimator::ParseTracks(std::string_view json) {
    Value root;
    try {
        root = engine::codec::Json::Parse(json);
    } catch (const std::invalid_argument& e) {
        Fail(std::string("not readable JSON (") + e.what() + ")");
    }
    if (!root.is_array()) Fail("expected a list of tracks");
    // The message spells the limit out, so a change to MaxTracks must change the text too; the
    // same goes for MaxKeyframes below.
    if (root.size() > MaxTracks) Fail("more than 256 tracks");
    std::vector<Track> out;
    for (const Value& t : root) {
        if (!t.is_object()) Fail("a track must be an object");
        // The fresh Track supplies the fallbacks: each reader gets the field's own default, so the
        // defaults live only in the header.
        Track track;
        track.name = TextField(t, "name", track.name);
        track.property = TextField(t, "property", track.property);
        if (auto it = t.find("duration"); it != t.end()) track.duration = FloatField(*it, "duration");
        if (auto it = t.find("delay"); it != t.end()) track.delay = FloatField(*it, "delay");
        track.ease = TextField(t, "ease", track.ease);
        track.loop = BoolField(t, "loop", track.loop);
        track.loopType = TextField(t, "loopType", track.loopType);
        track.autoPlay = BoolField(t, "autoPlay", track.autoPlay);
        track.trigger = TextField(t, "trigger", track.trigger);
        if (auto it = t.find("keyframes"); it != t.end() && !it->is_null()) {
            if (!it->is_array()) Fail("\"keyframes\" must be a list");
            if (it->size() > MaxKeyframes) Fail("more than 1024 keyframes in a track");
            for (const Value& k : *it) track.keyframes.push_back(ReadKeyframe(k));
        }
        // Times are kept as written, neither clamped nor sorted; NormalizeTrack does that before
        // playing.
        out.push_back(std::move(track));
    }
    return out;
}

// The cached component pointers and running tweens are not copied, since they belong to the other
// object; the copy looks up its own components in Awake.
McpUiAnimator::McpUiAnimator(const McpUiAnimator& other)
    : Component(other), tracks(other.tracks), playOnEnable(other.playOnEnable) {}

Ease McpUiAnimator::ParseEase(std::optional<std::string_view> value) { return ZorvanTweenLite::ParseEase(value); }

// Accepts the full name or a short alias, so " Opacity " gives Alpha. An unknown name gives None,
// for which CreateTween returns an empty tweener and BuildTrack adds nothing.
McpUiAnimator::Property McpUiAnimator::ParseProperty(std::string_view name) {
    const std::string n = Folded(name);
    if (n == "anchoredposition" || n == "anchorpos") return Property::AnchoredPosition;
    if (n == "localposition" || n == "position") return Property::LocalPosition;
    if (n == "localscale" || n == "scale") return Property::LocalScale;
    if (n == "localeulerangles" || n == "rotation") return Property::LocalEulerAngles;
    if (n == "alpha" || n == "opacity") return Property::Alpha;
    if (n == "color") return Property::Color;
    if (n == "fillamount") return Property::FillAmount;
    if (n == "sizedelta" || n == "size") return Property::SizeDelta;
    return Property::None;
}

void McpUiAnimator::NormalizeTrack(Track& track) {
    // NaN fails every comparison, so it lands on the lower bound.
    track.duration = track.duration >= MinSeconds ? std::min(track.duration, MaxSeconds) : MinSeconds;
    track.delay = track.delay > 0 ? std::min(track.delay, MaxSeconds) : 0.f;
    // Uses the duration clamped above, so that step must come first. With a duration of 1, times
    // of -0.5, 0.4 and 3 become 0, 0.4 and 1.
    for (Keyframe& k : track.keyframes) k.time = k.time > 0 ? std::min(k.time, track.duration) : 0.f;
    // Stable, so keyframes with equal times, including those clamped together, keep their listed
    // order. The comparison also relies on NaN times having become 0 above.
    std::stable_sort(track.keyframes.begin(), track.keyframes.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void McpUiAnimator::NormalizeTracks() {
    for (Track& t : tracks) NormalizeTrack(t);
}

void McpUiAnimator::CacheComponents() {
    rect = GetComponent<engine::RectTransform>();
    graphic = GetComponent<engine::Graphic>();
    image = GetComponent<engine::Image>();
    canvasGroup = GetComponent<engine::CanvasGroup>();
}

// Alpha needs a CanvasGroup, so one is added to the node on first use. The result can be null when
// there is no node.
engine::CanvasGroup* McpUiAnimator::RequireCanvasGroup() {
    if (!canvasGroup) canvasGroup = GetComponent<engine::CanvasGroup>();
    if (!canvasGroup && GetNode()) canvasGroup = GetNode()->AddComponent<engine::CanvasGroup>();
    return canvasGroup;
}

// Writes a value at once, and does nothing if the component for the property is missing. Alpha and
// fill amount are clamped to 0 to 1, as CreateTween does for their end values.
void McpUiAnimator::ApplyImmediate(Property property, Vector4 v) {
    engine::Node* node = GetNode();
    switch (property) {
        case Property::AnchoredPosition:
            if (rect) rect->SetAnchoredPosition({v.x, v.y});
            break;
        case Property::LocalPosition:
            if (node) node->SetLocalPosition({v.x, v.y, v.z});
            break;
        case Property::LocalScale:
            if (node) node->SetLocalScale(ScaleOf(v));
            break;
        case Property::LocalEulerAngles:
            if (node) node->SetLocalEulerAngles({v.x, v.y, v.z});
            break;
        case Property::Alpha:
            if (auto* group = RequireCanvasGroup()) group->SetAlpha(engine::Mathf::Clamp01(v.x));
            break;
        case Property::Color:
            if (graphic) graphic->SetColor({v.x, v.y, v.z, v.w});
            break;
        case Property::FillAmount:
            if (image) image->SetFillAmount(engine::Mathf::Clamp01(v.x));
            break;
        case Property::SizeDelta:
            if (rect) rect->SetSizeDelta({v.x, v.y});
            break;
        case Property::None: break;
    }
}

Tweener McpUiAnimator::CreateTween(Property property, Vector4 from, Vector4 to, float duration) {
    ApplyImmediate(property, from);
    engine::Node* node = GetNode();
    switch (property) {
        case Property::AnchoredPosition: return TweenExtensions::TweenAnchorPos(rect, {to.x, to.y}, duration);
        case Property::LocalPosition: return TweenExtensions::TweenLocalMove(node, {to.x, to.y, to.z}, duration);
        case Property::LocalScale: return TweenExtensions::TweenScale(node, ScaleOf(to), duration);
        case Property::LocalEulerAngles: return TweenExtensions::TweenLocalRotate(node, {to.x, to.y, to.z}, duration);
        case Property::Alpha:
            return TweenExtensions::TweenFade(RequireCanvasGroup(), engine::Mathf::Clamp01(to.x), duration);
        case Property::Color: return TweenExtensions::TweenColor(graphic, {to.x, to.y, to.z, to.w}, duration);
        case Property::FillAmount:
            return TweenExtensions::TweenFillAmount(image, engine::Mathf::Clamp01(to.x), duration);
        case Property::SizeDelta: {
            // The empty tweener is dropped by the IsActive check in BuildTrack.
            if (!rect) return Tweener();
            engine::RectTransform* r = rect;
            return ZorvanTween::To([r] { return r->SizeDelta(); }, [r](Vector2 v) { r->SetSizeDelta(v); },
                                   {to.x, to.y}, duration);
        }
        case Property::None: break;
    }
    return Tweener();
}

// With two keyframes their times only decide which comes first, and the tween lasts the track's
// whole duration. With more, each segment lasts the gap between its keyframes, and the sequence
// begins at the first keyframe whatever its time: 0.2, 0.5 and 1 give segments of 0.3 and 0.5.
// Fewer than two build nothing.
void McpUiAnimator::BuildTrack(Track& track) {
    NormalizeTrack(track);
    const auto& keys = track.keyframes;
    if (keys.size() < 2) return;
    const Property property = ParseProperty(track.property);
    const Ease ease = ParseEase(std::string_view(track.ease));
    const int loops = track.loop ? Endless : 1;
    const LoopType loopType = ParseLoopType(track.loopType);

    if (keys.size() == 2) {
        Tweener t = CreateTween(property, keys[0].value, keys[1].value, std::max(track.duration, MinSeconds));
        if (!t.Handle().IsActive()) return;
        t.SetEase(ease).SetUpdate(true);
        if (track.delay > 0) t.SetDelay(track.delay);
        t.SetLoops(loops, loopType);
        activeTweens.push_back(std::make_unique<Tweener>(t));
        return;
    }

    Sequence sequence = TweenLite::Sequence();
    bool any = false;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        // Keyframes at the same time make a near-instant jump: times 0, 0.5, 0.5 and 1 give
        // lengths of 0.5, 0.001 and 0.5.
        const float length = std::max(keys[i + 1].time - keys[i].time, MinSeconds);
        Tweener t = CreateTween(property, keys[i].value, keys[i + 1].value, length);
        if (!t.Handle().IsActive()) continue;
        t.SetEase(ease).SetUpdate(true);
        // The track's delay goes on the first segment that could be built, so it is waited for
        // once before the others follow.
        if (!any && track.delay > 0) t.SetDelay(track.delay);
        sequence.Append(t);
        any = true;
    }
    // No segment could be built, so the empty sequence is killed and not left behind.
    if (!any) {
        sequence.Kill();
        return;
    }
    // Each segment wrote its own start while being built; show where the track begins.
    ApplyImmediate(property, keys[0].value);
    sequence.SetLoops(loops, loopType);
    sequence.Play();
    activeTweens.push_back(std::make_unique<Sequence>(sequence));
}

void McpUiAnimator::Play() { Play(std::string_view()); }

// A named trigger ignores autoPlay, and one that matches no track still stops what was running.
void McpUiAnimator::Play(std::string_view trigger) {
    // Killed without end values, so old tweens neither fight the new ones over a property nor jump
    // to their ends first.
    Stop(false);
    NormalizeTracks();
    const int count = static_cast<int>(tracks.size());
    // Scales with the track count but never below 4 for the first number: one track asks for 4 and
    // 1, five tracks for 10 and 5.
    UIAnimationManager::Prewarm(std::max(2 * count, 4), count);
    const std::string wanted = Lower(trigger);
    for (Track& track : tracks) {
        const bool chosen = wanted.empty() ? track.autoPlay : Lower(track.trigger) == wanted;
        if (chosen) BuildTrack(track);
    }
}

void McpUiAnimator::Stop(bool applyEnd) {
    for (auto it = activeTweens.rbegin(); it != activeTweens.rend(); ++it) {
        if (applyEnd) (*it)->Complete();
        else (*it)->Kill(false);
    }
    activeTweens.clear();
}

// At 1 or more it completes only what an earlier Play left in activeTweens; with nothing there, no
// value changes.
void McpUiAnimator::SetProgress(float progress) {
    if (progress <= 0) Play();
    else if (progress >= 1) Stop(true);
}

void McpUiAnimator::Awake() {
    CacheComponents();
    NormalizeTracks();
    // Room for a typical play without regrowing; more tracks than this still work.
    activeTweens.reserve(8);
}

void McpUiAnimator::OnEnable() {
    if (playOnEnable) Play();
}

// Properties stay where the kill left them, and with playOnEnable set the next enable plays from
// the start.
void McpUiAnimator::OnDisable() { Stop(false); }

}  // namespace zorvan
