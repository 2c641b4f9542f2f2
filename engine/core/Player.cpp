/*
 * Drives the engine from start to quit, one frame at a time, using the time of a supplied clock.
 * Start runs the startup hooks and loads the first scene; each frame then runs fixed steps,
 * updates and hook phases in a set order, and leaves destroys, scene loads and quitting to the
 * end. The current player and the quit request are shared by the whole process, so one player
 * exists at a time and its destructor resets the shared engine state for the next.
 */
#include "engine/core/Player.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace zorvan::engine {

namespace {

Player* current = nullptr;
bool quitRequested = false;

// A local static is built on first use, so hooks can be registered during static initialisation in
// any order.
std::vector<std::function<void()>>& startupHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// Every live component of every loaded scene, collected first: handlers may destroy others.
template <typename F>
void ForEachLiveComponent(F&& f) {
    std::vector<ObjectId> ids;
    auto collect = [&](Scene* scene) {
        if (!scene)
            return;
        for (Node* root : scene->GetRootGameObjects())
            root->ForEachComponentInTree([&](Component& c) {
                if (c.IsActiveAndEnabled()) ids.push_back(c.Id());
            });
    };
    for (int i = 0; i < SceneManager::LoadedSceneCount(); ++i) collect(SceneManager::GetLoadedScene(i));
    collect(SceneManager::PersistentScene());
    // Each id is looked up again just before its call, so components destroyed by an earlier
    // handler are skipped. An exception is logged per component and does not keep the rest from
    // being called.
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(Object::Find(id))) {
            try {
                f(*c);
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
}

}  // namespace

Player::Player(std::shared_ptr<const Clock> c) : clock(c ? std::move(c) : std::make_shared<SystemClock>()) {
    // Thrown before any shared state is touched, so the running player is not disturbed.
    if (current) throw std::logic_error("only one Player may run at a time");
    current = this;
    quitRequested = false;
    Time::Reset();
    Time::Install(clock);
}

// The order matters: quit handlers need the scenes still loaded, and the shutdown hooks must run
// before the hook list is cleared. Current() stays valid until the very end.
Player::~Player() {
    if (started) BroadcastQuit();
    SceneManager::Reset();
    FrameHooks::Run(FrameHooks::Phase::Shutdown);
    FrameHooks::Reset();
    detail::World::Get().Reset();
    Time::Reset();
    Time::Install(nullptr);
    quitRequested = false;
    current = nullptr;
}

Player* Player::Current() { return current; }

void Player::Start() {
    if (started) return;
    // Set before the hooks and the scene load, so a nested Start returns at once.
    started = true;
    running = true;
    Time::StartClock(clock->Seconds());
    for (auto& hook : startupHooks()) hook();
    if (SceneManager::SceneCountInBuildSettings() > 0) {
        try {
            SceneManager::LoadNow(0, LoadSceneMode::Single);
        } catch (const std::out_of_range&) {
            SceneManager::EnsureActiveScene();
        }
    } else {
        SceneManager::EnsureActiveScene();
    }
}

void Player::Frame() {
    if (!started) Start();
    if (!running) return;
    auto& world = detail::World::Get();
    Time::BeginFrame(clock->Seconds());
    FrameHooks::Run(FrameHooks::Phase::EarlyUpdate);

    // Unused time carries over: with a step of 0.02 and a frame of 0.05, two steps run and 0.01
    // remains for the next frame.
    fixedAccumulator += Time::DeltaTime();
    const double step = Time::FixedDeltaTime();
    int steps = 0;
    while (fixedAccumulator >= step && steps < MaxFixedStepsPerFrame) {
        fixedAccumulator -= step;
        world.Run(detail::World::FixedUpdateList);
        ++steps;
    }
    if (steps == MaxFixedStepsPerFrame && fixedAccumulator >= step) fixedAccumulator = 0;  // a long stall: drop the backlog

    world.RunStarts();
    world.Run(detail::World::UpdateList);
    FrameHooks::Run(FrameHooks::Phase::Tasks);
    world.Run(detail::World::LateUpdateList);
    FrameHooks::Run(FrameHooks::Phase::AfterUpdates);
    FrameHooks::Run(FrameHooks::Phase::Rebuild);
    world.RunPendingDestroys();
    SceneManager::ProcessPendingLoad();
    FrameHooks::Run(FrameHooks::Phase::EndOfFrame);

    // Checked last, so a quit requested during a frame still lets that frame finish.
    if (quitRequested) {
        BroadcastQuit();
        running = false;
    }
}

void Player::Run(double framesPerSecond) {
    const auto period = std::chrono::duration<double>(framesPerSecond > 0 ? 1.0 / framesPerSecond : 0.0);
    auto next = std::chrono::steady_clock::now();
    if (!started) Start();
    while (running) {
        Frame();
        // The deadline advances by whole periods, so a late wake-up shortens the next sleep. At 50
        // frames per second a 5 ms frame sleeps about 15 ms; a frame that overruns resets the
        // deadline to now, which avoids a burst of catch-up frames. A rate of zero or less never
        // sleeps.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        const auto now = std::chrono::steady_clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;
    }
}

void Player::Quit() { quitRequested = true; }
bool Player::QuitRequested() { return quitRequested; }

Event<bool>& Player::FocusChanged() {
    static Event<bool> event;
    return event;
}

Event<>& Player::Quitting() {
    static Event<> event;
    return event;
}

void Player::BroadcastQuit() {
    // Both Frame and the destructor can get here; the flag keeps the quit handlers from running
    // twice.
    if (quitSent) return;
    quitSent = true;
    Quitting().Invoke();
    ForEachLiveComponent([](Component& c) { c.OnApplicationQuit(); });
}

void Player::SendApplicationFocus(bool focused) {
    FocusChanged().Invoke(focused);
    ForEachLiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Player::SendApplicationPause(bool paused) {
    ForEachLiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Player::AddStartupHook(std::function<void()> hook) {
    if (hook) startupHooks().push_back(std::move(hook));
}

}  // namespace zorvan::engine
