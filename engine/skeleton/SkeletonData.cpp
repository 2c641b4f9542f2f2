/*
 * Turns skeleton JSON into checked, read-only data and computes bone rotations from it. Parse
 * reads the bones first, then the animations, whose timelines refer to bones by index, then the
 * optional colour and default mix; a failure at any step throws and discards the partly built
 * object. The readers ensure sorted, non-empty key lists, and Rotation relies on that without
 * testing. AnimationState keeps pointers to animations and events, so these must not move once
 * parsing is done.
 */
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/codec/Json.h"
#include "engine/codec/JsonField.h"

namespace zorvan::engine {
namespace {

using codec::Json::Value;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument("skeleton data: " + what); }

const Value& Member(const Value& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) Fail(where + ": missing \"" + key + "\"");
    return *it;
}

std::string Text(const Value& value, const std::string& where) {
    if (!value.is_string()) Fail(where + ": expected a text");
    std::string s = value.get<std::string>();
    if (s.empty()) Fail(where + ": empty name");
    return s;
}

float Seconds(const Value& value, const std::string& where) {
    float t;
    try {
        t = codec::Json::NumberField<float>(value, where);
    } catch (const std::invalid_argument& e) {
        // Thrown again through Fail so that the message carries the same prefix as the other parse
        // errors.
        Fail(e.what());
    }
    if (t < 0 || t > SkeletonData::MaxDuration) Fail(where + ": time outside [0, 3600]");
    return t;
}

// The size is checked before a caller walks the list, so an oversized one is refused before
// anything is built from it.
const Value& List(const Value& value, size_t max, const std::string& where) {
    if (!value.is_array()) Fail(where + ": expected a list");
    if (value.size() > max) Fail(where + ": more than " + std::to_string(max) + " entries");
    return value;
}

Color ReadColor(const Value& value) {
    const Value& list = List(value, 4, "color");
    if (list.size() != 4) Fail("color: expected [r, g, b, a]");
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        try {
            c[i] = codec::Json::NumberField<float>(list[i], "color");
        } catch (const std::invalid_argument& e) {
            Fail(e.what());
        }
        // Written as a negated range test so that NaN is rejected too.
        if (!(c[i] >= 0 && c[i] <= 1)) Fail("color: components must lie in [0, 1]");
    }
    return {c[0], c[1], c[2], c[3]};
}

// The position in the list is the bone's identity from here on: Skeleton uses the same number to
// index its rotations.
int BoneIndex(const std::vector<std::string>& bones, const std::string& name, const std::string& where) {
    auto it = std::find(bones.begin(), bones.end(), name);
    if (it == bones.end()) Fail(where + ": unknown bone \"" + name + "\"");
    return static_cast<int>(it - bones.begin());
}

SkeletalAnimation ReadAnimation(const Value& a, const std::vector<std::string>& bones) {
    if (!a.is_object()) Fail("animations: expected objects");
    SkeletalAnimation anim;
    // The name is read first so that later messages can tell which animation they are about.
    anim.Name = Text(Member(a, "name", "animation"), "animation name");
    const std::string where = "animation \"" + anim.Name + "\"";
    anim.Duration = Seconds(Member(a, "duration", where), where + " duration");
    if (auto it = a.find("events"); it != a.end()) {
        for (const Value& e : List(*it, SkeletonData::MaxKeys, where + " events")) {
            if (!e.is_object()) Fail(where + " events: expected objects");
            SkeletonEventData ev;
            ev.Name = Text(Member(e, "name", where + " event"), where + " event name");
            ev.Time = Seconds(Member(e, "time", where + " event"), where + " event time");
            // A time equal to the duration is accepted. A later one would fall into the following
            // loop when the animation repeats.
            if (ev.Time > anim.Duration) Fail(where + " event \"" + ev.Name + "\": time past the duration");
            anim.Events.push_back(std::move(ev));
        }
        // Events are queued in list order within a loop, so they must be sorted by time; the
        // stable sort keeps events at the same time in file order.
        std::stable_sort(anim.Events.begin(), anim.Events.end(),
                         [](const auto& x, const auto& y) { return x.Time < y.Time; });
    }
    if (auto it = a.find("rotate"); it != a.end()) {
        if (!it->is_object()) Fail(where + " rotate: expected an object of bone names");
        for (const auto& [boneName, keys] : it->items()) {
            BoneTimeline line;
            line.Bone = BoneIndex(bones, boneName, where);
            for (const Value& k : List(keys, SkeletonData::MaxKeys, where + " rotate")) {
                if (!k.is_array() || k.size() != 2) Fail(where + " rotate: keys are [time, degrees]");
                RotateKey key;
                key.Time = Seconds(k[0], where + " key time");
                try {
                    key.Degrees = codec::Json::NumberField<float>(k[1], where + " key degrees");
                } catch (const std::invalid_argument& e) {
                    Fail(e.what());
                }
                line.Keys.push_back(key);
            }
            // Rotation takes the first and last key without a test, so an empty list must not get
            // through.
            if (line.Keys.empty()) Fail(where + " rotate: a bone without keys");
            // The binary search in Rotation needs ascending times. Two keys at the same time keep
            // their file order, which makes a jump: the rotation runs up to the first and
            // continues from the second.
            std::stable_sort(line.Keys.begin(), line.Keys.end(),
                             [](const auto& x, const auto& y) { return x.Time < y.Time; });
            anim.Timelines.push_back(std::move(line));
        }
    }
    return anim;
}

}  // namespace

// Holds the first key's value before it and the last key's value after it, and interpolates
// linearly in between. A bone without a timeline gets base back, so the caller decides what an
// unanimated bone shows.
float SkeletalAnimation::Rotation(int bone, float time, float base) const {
    for (const BoneTimeline& line : Timelines) {
        if (line.Bone != bone) continue;
        const auto& keys = line.Keys;
        if (time <= keys.front().Time) return keys.front().Degrees;
        if (time >= keys.back().Time) return keys.back().Degrees;
        // The two tests above leave a time strictly between the first and last key, so this finds
        // a later key that also has one before it.
        auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const RotateKey& k) { return t < k.Time; });
        auto prev = next - 1;
        const float span = next->Time - prev->Time;
        // For keys (1, 10) and (3, 50) at time 1.5, f is 0.5 / 2 = 0.25 and the result is 10 + 40
        // * 0.25 = 20 degrees.
        const float f = span > 0 ? (time - prev->Time) / span : 1.f;
        return prev->Degrees + (next->Degrees - prev->Degrees) * f;
    }
    return base;
}

std::shared_ptr<const SkeletonData> SkeletonData::Parse(std::string_view json) {
    Value root;
    try {
        root = codec::Json::Parse(json);
    } catch (const std::invalid_argument& e) {
        Fail(std::string("not readable JSON (") + e.what() + ")");
    }
    if (!root.is_object()) Fail("expected an object");
    auto data = std::make_shared<SkeletonData>();
    if (auto it = root.find("bones"); it != root.end()) {
        for (const Value& b : List(*it, MaxBones, "bones")) {
            std::string name = Text(b, "bone name");
            // Timelines find their bone by name, so a repeated name would leave the second bone
            // out of reach.
            if (std::find(data->bones.begin(), data->bones.end(), name) != data->bones.end())
                Fail("bone \"" + name + "\" named twice");
            data->bones.push_back(std::move(name));
        }
    }
    // Unlike the bones, the animations member is required, though its list may be empty. Bones
    // must be complete by now, since ReadAnimation resolves names against them.
    for (const Value& a : List(Member(root, "animations", "skeleton"), MaxAnimations, "animations")) {
        SkeletalAnimation anim = ReadAnimation(a, data->bones);
        // Looks among the animations stored so far. FindAnimation returns the first match, so a
        // second of the same name could never be played.
        if (data->FindAnimation(anim.Name)) Fail("animation \"" + anim.Name + "\" named twice");
        data->animations.push_back(std::move(anim));
    }
    if (auto it = root.find("color"); it != root.end()) data->color = ReadColor(*it);
    if (auto it = root.find("defaultMix"); it != root.end()) data->defaultMix = Seconds(*it, "defaultMix");
    return data;
}

// A file that cannot be opened gives std::runtime_error, while bad content gives
// std::invalid_argument from Parse, so callers can tell the two apart.
std::shared_ptr<const SkeletonData> SkeletonData::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("skeleton data: cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

// The pointer leads into the animation list and is valid only while this data object lives; null
// means no such name.
const SkeletalAnimation* SkeletonData::FindAnimation(std::string_view name) const {
    for (const SkeletalAnimation& a : animations)
        if (a.Name == name) return &a;
    return nullptr;
}

// One shared instance, because AnimationState::Add recognises the empty animation by its address.
// Having no timelines, it makes Rotation return base for any bone, and its zero duration makes it
// complete on the first update.
const SkeletalAnimation& SkeletonData::Empty() {
    static const SkeletalAnimation empty{"<empty>", 0, {}, {}};
    return empty;
}

}  // namespace zorvan::engine
