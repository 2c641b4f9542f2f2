/*
 * Plays keyed sprite lists on a sprite renderer. SetFrames stores a list and the half size of its
 * sprites, the Play that takes a speed selects a list and shows its first frame, and FixedUpdate
 * steps through it, running the frame callback, Show and, at the end of a cycle, the completion
 * callback. Show also offsets the node by placement and half size, so SetFrames has to come before
 * a placed sprite is shown.
 */
#include "src/behaviours/MirAnimation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"

namespace zorvan {

using engine::Sprite;
using engine::Vector2;

namespace extendRoleAnition {

// Renames the sprite objects themselves, and Show later looks up placements by the cleaned name.
std::vector<Sprite*>& ClearClone(std::vector<Sprite*>& list) {
    static constexpr std::string_view Clone = "(Clone)";
    for (Sprite* sp : list) {
        if (!sp || sp->Name().find(Clone) == std::string::npos) continue;
        std::string name = sp->Name();
        // Searches again after each cut, so "A(Clone)(Clone)" ends as "A".
        for (size_t at; (at = name.find(Clone)) != std::string::npos;) name.erase(at, Clone.size());
        sp->SetName(std::move(name));
    }
    return list;
}

}  // namespace extendRoleAnition

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The number must fill the whole trimmed text: " 12 " gives 12, while "12px", an empty line and
// "inf" give nothing.
std::optional<float> ParseNumber(std::string_view s) {
    s = Trim(s);
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// Runs once, from Start or from an earlier Play or SetSprite, so callers need not wait for Start.
// A renderer added to the node afterwards is not looked for again.
void MirAnimation::Init() {
    if (start) return;
    start = true;
    engine::Node* node = GetNode();
    selfTransform.Reset(node);
    parentRect.Reset(node->Parent());
    if (engine::Node* parent = node->Parent()) {
        engine::Vector3 p = parent->Position();
        parentAnchor = fanAnchor = {p.x, p.y};
    }
    thisImage.Reset(node->GetComponent<engine::SpriteRenderer>());
    if (!thisImage.Get())
        engine::Log::Error("MirAnimation on \"" + node->Name() + "\" has no sprite renderer to show frames on");
}

// Also lifts a forced play, so ordinary plays are accepted again. Callbacks and the placement map
// are kept.
MirAnimation& MirAnimation::Clear() {
    spritesList.clear();
    spriteSize.clear();
    SetHorizontalFlipPic(false);
    playedSprites.reset();
    force = false;
    return *this;
}

MirAnimation& MirAnimation::SetFrames(const std::string& key, std::vector<Sprite*> sprites, bool clearClone) {
    if (clearClone) extendRoleAnition::ClearClone(sprites);
    auto frames = std::make_shared<Frames>();
    frames->reserve(sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        Sprite* sp = sprites[i];
        if (!sp) {
            engine::Log::Warning("MirAnimation: frame " + std::to_string(i) + " of \"" + key + "\" is missing");
        } else {
            Vector2 size = sp->GetRect().size();
            // Half the width to the right and half the height down: a 100 by 60 sprite stores (50,
            // -30).
            spriteSize[sp->Id()] = {size.x * 0.5f, size.y * -0.5f};
        }
        frames->emplace_back(sp);
    }
    // A play in progress holds its own pointer to the old list, so replacing a key does not pull
    // frames from under FixedUpdate.
    spritesList[key] = std::move(frames);
    return *this;
}

MirAnimation& MirAnimation::SetMode(PlayMode m) {
    mode = m;
    curFrame = 0;
    return *this;
}

MirAnimation& MirAnimation::Play(const std::string& key, int frameIndex) {
    Init();
    auto it = spritesList.find(key);
    if (it == spritesList.end() || it->second->empty()) return *this;
    const Frames& frames = *it->second;
    // The clamp needs a non-empty list, which the test above ensures; index 7 in a list of 4 shows
    // frame 3.
    int index = std::clamp(frameIndex, 0, static_cast<int>(frames.size()) - 1);
    if (engine::SpriteRenderer* r = thisImage.Get()) r->SetSprite(frames[static_cast<size_t>(index)].Get());
    return *this;
}

void MirAnimation::Show(Sprite* sp) {
    engine::SpriteRenderer* r = thisImage.Get();
    if (!r) return;
    r->SetSprite(sp);
    engine::Node* self = selfTransform.Get();
    if (!self) return;
    if (sp && placementMap) {
        auto place = placementMap->find(sp->Name());
        if (place != placementMap->end()) {
            auto size = spriteSize.find(sp->Id());
            if (size == spriteSize.end()) {
                // Registering the sprite with SetFrames first is the contract; a lapse costs
                // the half-size part of the offset, not the frame.
                engine::Log::Warning(
                    "MirAnimation: sprite \"" + sp->Name() +
                    "\" has a placement but was never registered with SetFrames; its size counts as (0, 0)");
                // Storing the zero size keeps the warning from repeating every time this sprite is
                // shown.
                size = spriteSize.emplace(sp->Id(), Vector2{}).first;
            }
            Vector2 s = size->second, o = place->second;
            // A half size of (50, -30) and a placement of (10, -20) give (0.6, -0.5).
            self->SetLocalPosition({(s.x + o.x) / 100.f, (s.y + o.y) / 100.f, 0});
            return;
        }
    }
    // Without a placement the node returns to its origin, so the offset of the previous frame does
    // not linger.
    self->SetLocalPosition({0, 0, 0});
}

MirAnimation& MirAnimation::SetSprite(Sprite* sp) {
    Init();
    Show(sp);
    if (actionFrame) actionFrame(curFrame);
    return *this;
}

MirAnimation& MirAnimation::SetPlacement(const Placement* placement) {
    if (placement) placementMap = *placement;
    return *this;
}

MirAnimation& MirAnimation::SetPlacement(std::span<const engine::TextAsset* const> textArr) {
    placementMap = ReadPlacement(textArr);
    return *this;
}

MirAnimation::Placement MirAnimation::ReadPlacement(std::span<const engine::TextAsset* const> textArr) const {
    Placement out;
    for (const engine::TextAsset* text : textArr) {
        if (!text) continue;
        std::string body(text->Text());
        // Carriage returns are dropped so that files with Windows line endings split and parse
        // alike.
        std::erase(body, '\r');
        std::string_view rest = body;
        std::string_view lines[2];
        int count = 0;
        // Text after the second line is ignored. A lone "5" is skipped silently, but "5" followed
        // by a newline has an empty second line and gets the warning below.
        while (count < 2) {
            size_t nl = rest.find('\n');
            lines[count++] = rest.substr(0, nl);
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
        if (count < 2) continue;
        std::optional<float> values[2];
        bool ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
            values[i] = ParseNumber(lines[i]);
            if (!values[i]) {
                engine::Log::Warning("MirAnimation: placement \"" + text->Name() + "\" line " + std::to_string(i + 1) +
                                     " is not a number: \"" + std::string(lines[i]) + "\"");
                ok = false;
            }
        }
        // At the default rate of 4, lines "10" and "5" store (40, -20). The rate is applied while
        // reading, so SetScaleRate must come before the placements are read. For assets of the
        // same name the later one wins.
        if (ok) out[text->Name()] = {*values[0] * scaleRate, -*values[1] * scaleRate};
    }
    return out;
}

MirAnimation& MirAnimation::SetScaleRate(float r) {
    if (std::isfinite(r)) scaleRate = r;
    return *this;
}

MirAnimation& MirAnimation::Play(float speed, const std::string& key, bool forced, bool continuePlaying) {
    // A forced play holds until another forced Play or Clear; reaching the end of its cycle does
    // not release it.
    if (force && !forced) return *this;
    force = forced;
    Init();
    // Set before the test for the same key, so repeating a call can change the pace without
    // restarting the animation.
    playSpeed = (std::isnan(speed) || speed < 0) ? 0.f : speed;
    if (key == playingKey && continuePlaying) return *this;
    lastPlayTime = engine::Time::RealtimeSinceStartup();
    curFrame = 0;
    auto it = spritesList.find(key);
    // An unknown key leaves no list: FixedUpdate then idles and the last picture stays.
    playedSprites = it != spritesList.end() ? it->second : nullptr;
    if (playedSprites && !playedSprites->empty()) SetSprite((*playedSprites)[0].Get());
    playingKey = key;
    return *this;
}

MirAnimation& MirAnimation::OnFrame(std::function<void(int)> frameAction) {
    actionFrame = std::move(frameAction);
    return *this;
}

// Shares one slot per key with OnStepComplete, so the later registration replaces the earlier.
// This kind is removed when it fires; the other stays for the following cycles.
MirAnimation& MirAnimation::OnComplete(std::function<void()> call, const std::string& key) {
    completeCall[key] = {std::move(call), true};
    return *this;
}

MirAnimation& MirAnimation::OnStepComplete(std::function<void()> call, const std::string& key) {
    completeCall[key] = {std::move(call), false};
    return *this;
}

// Acts on a change of state alone, so repeated calls leave the parent untouched. Mirroring the
// parent also mirrors the placement offset that Show writes to the child.
MirAnimation& MirAnimation::SetHorizontalFlipPic(bool value) {
    engine::Node* parent = parentRect.Get();
    if (value && !fan) {
        if (parent) {
            parent->SetLocalScale({-1, 1, 1});
            parent->SetLocalPosition({fanAnchor.x, fanAnchor.y, 0});
        }
    } else if (!value && fan) {
        if (parent) {
            parent->SetLocalPosition({parentAnchor.x, parentAnchor.y, 0});
            parent->SetLocalScale({1, 1, 1});
        }
    }
    fan = value;
    return *this;
}

void MirAnimation::FixedUpdate() {
    double now = engine::Time::RealtimeSinceStartup();
    if (now - lastPlayTime < playSpeed) return;
    // Restarts the interval from now, so a long stall costs one step instead of a burst of frames
    // to catch up.
    lastPlayTime = now;
    if (mode == PlayMode::Set || !playedSprites) return;
    if (actionFrame) actionFrame(curFrame);
    // The callback may have cleared or replaced the play.
    if (!playedSprites || playedSprites->empty()) return;
    const Frames& frames = *playedSprites;
    // curFrame is public and the callback may switch to a shorter list, so the index is checked
    // again before use.
    if (curFrame < 0 || curFrame >= static_cast<int>(frames.size())) curFrame = 0;
    Show(frames[static_cast<size_t>(curFrame)].Get());
    ++curFrame;
    // In a list of 4 this is passed in the same step that shows frame 3, so completion fires as
    // the last frame appears.
    if (curFrame < static_cast<int>(frames.size())) return;
    auto done = completeCall.find(playingKey);
    if (done != completeCall.end()) {
        // Moved out while it runs: the callback may replace its own entry. Map entries stay
        // put while others are added, and only the one-shot path removes one.
        std::function<void()> call = std::move(done->second.a);
        if (done->second.del) {
            completeCall.erase(done);
            if (call) call();
        } else {
            MirEvent& entry = done->second;
            if (call) call();
            // An entry still empty and not one-shot means the callback registered nothing new, so
            // the old function goes back; otherwise the new registration stands.
            if (!entry.a && !entry.del) entry.a = std::move(call);
        }
    }
    curFrame = 0;
}

}  // namespace zorvan
