#pragma once
// The demo game's root behaviour, on the "Canvas" prefab: it reads its welcome text through
// the resource registry and reports that the game runs.
#include <string>

#include "engine/core/Component.h"

namespace zorvan::demo {

class DemoGame : public engine::Component {
public:
    // The asset with the text the game shows first.
    std::string welcomeAsset = "config_p/welcome";

    void VisitFields(engine::FieldVisitor& visitor) override;
    void Start() override;

    // The line the game logs once it runs; tools look for this prefix.
    static constexpr const char* RunningLine = "[DemoGame] 游戏逻辑运行中：";
};

}  // namespace zorvan::demo
