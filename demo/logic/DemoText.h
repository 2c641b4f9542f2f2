#pragma once
// A Chinese label shown three times through ZorvanText, under parents scaled to 1x, 2x and 4x
// after the labels exist, so each one's raster size follows its zoom and the text stays sharp.
// Logs the raster sizes once they have settled.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "src/text/ZorvanText.h"

namespace zorvan::demo {

class DemoText : public engine::Component {
public:
    static constexpr const char* Sample = "高清文字，缩放不糊";
    static constexpr const char* SettledLine = "[DemoGame] 高清文字：";

    void Start() override;
    void Update() override;

private:
    static constexpr std::array<float, 3> Scales{1.f, 2.f, 4.f};
    std::array<engine::Ref<engine::Node>, 3> parents;
    std::array<engine::Ref<ZorvanText>, 3> labels;
    int frames = 0;
    bool logged = false;
};

}  // namespace zorvan::demo
