/*
 * Runs the whole demo from one component: Start builds the parts, Update ticks those that exist
 * and then asks whether all have ended, and the closing step logs the outcome and quits the
 * application. A part that fails does not hold up the others. The first failure noted is kept, and
 * at the end it decides between the finished line and the failed one.
 */
#include "demo/logic/DemoGame.h"

#include <exception>

#include <fmt/format.h>

#include "demo/config/GameServerConfig.h"
#include "demo/logic/DemoBehaviours.h"
#include "demo/logic/DemoAnim.h"
#include "demo/logic/DemoLists.h"
#include "demo/logic/DemoNetwork.h"
#include "demo/logic/DemoText.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/runtime/Application.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/hotupdate/HUResources.h"
#include "src/tween/lite/TweenExtensions.h"

namespace zorvan::demo {

namespace {

constexpr float SlideSeconds = 0.8f;
constexpr float FadeSeconds = 0.6f;

}  // namespace

DemoGame::DemoGame() = default;

// Copies just the settings that VisitFields exposes; the running parts, counters and failure text
// belong to one instance, and the copy's own Start builds its parts. A new setting has to be added
// in both places.
DemoGame::DemoGame(const DemoGame& other)
    : Component(other),
      welcomeAsset(other.welcomeAsset),
      titleTarget(other.titleTarget),
      replySeconds(other.replySeconds) {}

// Defined here, where the part types are complete, as the owning pointers need that to delete
// them.
DemoGame::~DemoGame() = default;

void DemoGame::VisitFields(engine::FieldVisitor& visitor) {
    visitor.Field("welcomeAsset", welcomeAsset);
    visitor.Field("titleTarget", titleTarget);
    visitor.Field("replySeconds", replySeconds);
}

void DemoGame::Start() {
    GetNode()->AddComponent<DemoText>();
    ShowWelcome();
    PlayTweens();
    anim = std::make_unique<DemoAnim>(*GetNode());
    StartNetwork();
    lists = std::make_unique<DemoLists>(*GetNode());
    behaviours = std::make_unique<DemoBehaviours>(GetNode());
}

void DemoGame::Update() {
    if (network) network->Tick();
    if (lists) lists->Tick();
    if (anim) anim->Tick();
    if (behaviours) behaviours->Tick();
    // Comes after the ticks, so a part that ends in this frame is noticed in this frame.
    FinishWhenIdle();
}

void DemoGame::OnDestroy() {
    network.reset();
    lists.reset();
    anim.reset();
    behaviours.reset();
}

void DemoGame::ShowWelcome() {
    auto welcome = HUResources::Load<engine::TextAsset>(welcomeAsset);
    if (!welcome) {
        NoteFailure("欢迎语资源不存在：" + welcomeAsset);
        // ShowWelcome runs ahead of the other steps that note a failure, so the text held here is
        // the one just built.
        engine::Log::Error("[DemoGame] " + failure);
        return;
    }
    std::string_view text = welcome->Text();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    engine::Log::Info(std::string(RunningLine) + std::string(text));
}

void DemoGame::PlayTweens() {
    using namespace ZorvanTweenLite;
    // The completions may outlive this component (they do not when its node goes first).
    const engine::Ref<DemoGame> self(this);

    engine::Node* titleNode = GetNode()->Find("title");
    auto* title = titleNode ? titleNode->GetComponent<engine::RectTransform>() : nullptr;
    // A missing node, a missing RectTransform and a tween that did not start all lead to a handle
    // that is not active, and so to the same failure note below.
    const UIAnimationHandle slide =
        title ? TweenExtensions::TweenAnchorPos(title, titleTarget, SlideSeconds).SetEase(Ease::BackOut).Handle()
              : UIAnimationHandle{};
    if (slide.IsActive()) {
        // Counted before the completion is attached, so that TweenEnded has something to take off
        // even if it is called straight away.
        ++tweensRunning;
        const engine::Ref<engine::RectTransform> rect(title);
        slide.OnComplete([self, rect] {
            if (DemoGame* game = self.Get()) {
                const engine::Vector2 at = rect.Get() ? rect.Get()->AnchoredPosition() : engine::Vector2{};
                game->TweenEnded(fmt::format("标题锚点位置 ({0:g}, {1:g})", at.x, at.y));
            }
        });
    } else {
        NoteFailure("标题的 TweenAnchorPos 没有开始");
    }

    auto* group = GetComponent<engine::CanvasGroup>();
    const UIAnimationHandle fade =
        group ? TweenExtensions::TweenFade(group, 1.f, FadeSeconds).SetEase(Ease::OutQuad).Handle() : UIAnimationHandle{};
    if (fade.IsActive()) {
        ++tweensRunning;
        const engine::Ref<engine::CanvasGroup> alpha(group);
        fade.OnComplete([self, alpha] {
            // An alpha of -1 in the log means that the canvas group was gone when the fade ended.
            if (DemoGame* game = self.Get())
                game->TweenEnded(fmt::format("画布透明度 {0:g}", alpha.Get() ? alpha.Get()->Alpha() : -1.f));
        });
    } else {
        NoteFailure("画布的 TweenFade 没有开始");
    }
}

void DemoGame::TweenEnded(const std::string& what) {
    engine::Log::Info("[DemoGame] 缓动结束：" + what);
    // Pairs with the increments in PlayTweens; FinishWhenIdle holds the end back until the count
    // is 0 again.
    --tweensRunning;
}

void DemoGame::StartNetwork() {
    std::optional<GameServerConfig> config;
    try {
        config = GameServerConfig::Read(engine::Application::DataPath());
        if (config) config->Check();
    } catch (const std::exception& e) {
        NoteFailure(std::string("游戏服务器配置无效：") + e.what());
        // Leaves network null, so the end of the demo does not wait for a connection, but the
        // noted failure makes it close with the failed line.
        return;
    }
    // Having no file is a normal way to run: nothing is noted as a failure, and the demo can still
    // finish well without a server.
    if (!config) {
        engine::Log::Info(std::string("[DemoGame] 数据目录里没有 ") + GameServerConfig::FileName + "，不连游戏服务器");
        return;
    }
    engine::Log::Info(fmt::format("[DemoGame] 连接游戏服务器 {0}：TCP {1}，KCP {2}（conv {3}）", config->Host,
                                  config->TcpPort, config->KcpPort, config->KcpConv));
    network = std::make_unique<DemoNetwork>(*config, replySeconds);
}

void DemoGame::NoteFailure(std::string what) {
    // Later failures are dropped, since they may only follow from the first.
    if (failure.empty()) failure = std::move(what);
}

void DemoGame::FinishWhenIdle() {
    if (finished || tweensRunning > 0 || (behaviours && !behaviours->Done()) || (network && network->State() == DemoNetwork::Outcome::Running)) return;
    if (lists && !lists->Done()) return;
    // An animation with an error stops ticking and never becomes Done, so the error has to count
    // as an end too; otherwise the demo would wait for ever.
    if (anim && !anim->Done() && anim->Error().empty()) return;
    // Keeps a further Update from logging the result and asking to quit a second time.
    finished = true;
    // The order sets the priority: if both the animation and the network failed and nothing was
    // noted earlier, the animation's text is the one logged.
    if (anim && !anim->Error().empty()) NoteFailure(anim->Error());
    if (network && network->State() == DemoNetwork::Outcome::Failed) NoteFailure(network->Error());
    if (failure.empty()) engine::Log::Info(FinishedLine);
    else engine::Log::Error(FailedLine + failure);
    // The demo is a show with an end: `zorvan boot` stops when the game logic does.
    engine::Application::Quit();
}

}  // namespace zorvan::demo
