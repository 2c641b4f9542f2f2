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
    std::string_view text = welcome->Text();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    engine::Log::Info(std::string(RunningLine) + std::string(text));
}

}  // namespace zorvan::demo
