#pragma once
// A button with a click sound, a short scale punch and objects shown or hidden after the click.
// The button stays disabled while the punch runs. The punch may end without completing (its
// node's tweens killed before re-animating it): the button then gets its scale back and is
// enabled again, as it is whenever this component is enabled, so it can never stay dead.
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/controls/Button.h"
#include "engine/core/Component.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan {

class BtnClickEvent final : public engine::Component {
public:
    static constexpr const char* SoundObjectName = "ClickSoundObj";

    BtnClickEvent() = default;
    BtnClickEvent(const BtnClickEvent& other) : Component(other), dic(other.dic), clickSound(other.clickSound) {}

    // After a click each object is set active (true) or inactive (false).
    std::vector<std::pair<engine::Ref<engine::Node>, bool>> dic;
    engine::Ref<engine::AudioClip> clickSound;

    // The source every instance plays its click on (null before the first instance started).
    static engine::AudioSource* SharedAudio() { return audio.Get(); }
    bool Animating() const { return animating; }

    void Start() override;
    void Update() override;
    void OnEnable() override;

private:
    void Click();
    void Restore();

    static engine::Ref<engine::AudioSource> audio;
    engine::Ref<engine::Button> button;
    engine::Vector3 oldScale{1, 1, 1};
    UIAnimationHandle punch;
    bool animating = false;
};

}  // namespace zorvan
