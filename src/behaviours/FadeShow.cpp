/*
 * Awake adds a SrcAnimator to the node, SetClips hands it the sprites, and its completion callback
 * then drives Jump; before Awake, SetClips does nothing.
 */
#include "src/behaviours/FadeShow.h"

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/ui/Screen.h"

namespace zorvan {

void FadeShow::Awake() { anima.Reset(GetNode()->AddComponent<SrcAnimator>()); }

void FadeShow::SetClips(std::span<engine::Sprite* const> sprites) {
    SrcAnimator* a = anima.Get();
    if (!a) return;
    a->SetClips(sprites, engine::Random::Range(3, 20), true);
    a->OnComplete([this] { Jump(); }, false);
}

void FadeShow::Jump() {
    int w = engine::Screen::Width(), h = engine::Screen::Height();
    // Half extents around zero: a width of 1080 draws x between -540 and 540.
    GetNode()->SetLocalPosition({static_cast<float>(engine::Random::Range(-w / 2, w / 2)),
                                 static_cast<float>(engine::Random::Range(-h / 2, h / 2)), 0});
    if (SrcAnimator* a = anima.Get()) a->SetSpeed(static_cast<float>(engine::Random::Range(3, 20)));
}

}  // namespace zorvan
