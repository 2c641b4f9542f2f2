/*
 * Runs a click as one sequence: disable the button, play the sound, punch the scale, then restore
 * and switch the listed objects. Restore is reached from the punch's completion, from Update or
 * from OnEnable.
 */
#include "src/behaviours/BtnClickEvent.h"

#include "engine/core/Node.h"
#include "src/tween/UIAnimationExtensions.h"

namespace zorvan {

engine::Ref<engine::AudioSource> BtnClickEvent::audio;

void BtnClickEvent::Start() {
    engine::Node* node = GetNode();
    engine::Button* b = node->GetComponent<engine::Button>();
    if (!b) b = node->AddComponent<engine::Button>();
    button.Reset(b);
    oldScale = node->LocalScale();
    // The first instance to start creates the shared source, and later ones reuse it. Click
    // therefore sets its own clip before playing.
    if (!audio.Get()) {
        auto* source = engine::Node::Create(SoundObjectName)->AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetLoop(false);
        source->Stop();
        source->SetClip(clickSound.Get());
        audio.Reset(source);
    }
    b->OnClick().AddListener([this] { Click(); });
}

void BtnClickEvent::Click() {
    engine::Button* b = button.Get();
    if (!b) return;
    b->SetEnabled(false);
    engine::AudioSource* source = audio.Get();
    if (engine::AudioClip* clip = clickSound.Get(); clip && source) {
        source->SetClip(clip);
        source->Play();
    }
    animating = true;
    punch =
        UIAnimationExtensions::UIPunchScale(GetNode(), engine::Vector3{0.1f, 0.1f, 0.1f}, 0.05f, 8).OnComplete([this] {
            Restore();
            for (auto& [object, active] : dic)
                if (engine::Node* n = object.Get()) n->SetActive(active);
        });
    // A punch that is not running by now may never complete, so the button is released at once.
    if (!punch.IsActive()) Restore();
}

void BtnClickEvent::Restore() {
    animating = false;
    punch = {};
    // A punch cut short can leave the scale part-way, so the one saved in Start is put back.
    GetNode()->SetLocalScale(oldScale);
    if (engine::Button* b = button.Get()) b->SetEnabled(true);
}

void BtnClickEvent::Update() {
    // The punch ended without completing; the objects in dic are not switched on this path.
    if (animating && !punch.IsActive()) Restore();
}

void BtnClickEvent::OnEnable() {
    if (animating) {
        punch.Kill();
        Restore();
    }
}

}  // namespace zorvan
