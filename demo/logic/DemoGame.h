#pragma once
// The demo game's root behaviour, on the "Canvas" prefab: it reads its welcome text through
// the resource registry, slides its title in and fades the canvas up with the tween-lite
// calls, and talks to the game server named in the data folder over TCP and KCP. When all
// of that has ended it logs one finishing line.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"

namespace zorvan::demo {

class DemoAnim;
class DemoNetwork;
class DemoBehaviours;
class DemoLists;

class DemoGame : public engine::Component {
public:
    DemoGame();
    // A copy takes the settings, never the running state.
    DemoGame(const DemoGame& other);
    ~DemoGame() override;

    // The asset with the text the game shows first.
    std::string welcomeAsset = "config_p/welcome";
    // Where the title slides to, as its anchored position.
    engine::Vector2 titleTarget{0, 160};
    // Seconds the game server gets for each answer.
    float replySeconds = 5;

    void VisitFields(engine::FieldVisitor& visitor) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Lines tools look for: the game runs, and everything it does has ended well or not.
    static constexpr const char* RunningLine = "[DemoGame] 游戏逻辑运行中：";
    static constexpr const char* FinishedLine = "[DemoGame] 演示完成";
    static constexpr const char* FailedLine = "[DemoGame] 演示失败：";

private:
    void ShowWelcome();
    void PlayTweens();
    void StartNetwork();
    void TweenEnded(const std::string& what);
    // The first failure is the one reported.
    void NoteFailure(std::string what);
    void FinishWhenIdle();

    std::unique_ptr<DemoNetwork> network;
    std::unique_ptr<DemoLists> lists;
    std::unique_ptr<DemoAnim> anim;
    std::unique_ptr<DemoBehaviours> behaviours;
    int tweensRunning = 0;
    std::string failure;
    bool finished = false;
};

}  // namespace zorvan::demo
