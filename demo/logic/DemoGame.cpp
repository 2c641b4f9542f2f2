#include "demo/logic/DemoGame.h"

#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "src/hotupdate/HUResources.h"

namespace zorvan::demo {

void DemoGame::VisitFields(engine::FieldVisitor& visitor) { visitor.Field("welcomeAsset", welcomeAsset); }

void DemoGame::Start() {
    auto welcome = HUResources::Load<engine::TextAsset>(welcomeAsset);
    if (!welcome) {
        engine::Log::Error("[DemoGame] 欢迎语资源不存在：" + welcomeAsset);
        return;
    }
    engine::Log::Info(std::string(RunningLine) + std::string(welcome->Text()));
}

}  // namespace zorvan::demo
