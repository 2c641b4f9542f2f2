/*
 * Drives the boot screen from the first frame to the start of the game. Start wires the screen and
 * launches two coroutines: RunUpdate, which runs the updater, and RefreshUI, which redraws its
 * static progress until end is set. Completion loads scene 1; the unloading of scene 0 then
 * triggers OnSceneUnloaded, which loads the game logic and its metadata, and OnSceneLoaded creates
 * the root prefab. These two handlers are static and share only static state, because the
 * component belongs to the scene being left.
 */
#include "src/hotupdate/HotUpdate.h"

#include <exception>
#include <stdexcept>
#include <filesystem>

#include <fmt/format.h>

#include "engine/content/Prefab.h"
#include "engine/content/Resources.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/HotReload.h"
#include "engine/web/WebTls.h"
#include "engine/controls/Button.h"
#include "src/hotupdate/BootProgress.h"
#include "src/hotupdate/HUResources.h"
#include "src/hotupdate/IgnoreCase.h"
#include "src/hotupdate/config/AOTDefine.h"
#include "src/hotupdate/config/Const.h"

namespace zorvan {

namespace Log = engine::Log;
using engine::SceneManager;
using engine::Task;

namespace {

// The static handlers unsubscribe themselves after their one run.
engine::Event<engine::Scene&>::Token unloadedToken = 0;
// Zero means not subscribed, for this token and the one above; OnEnable and ResetStatics rely on
// it.
engine::Event<engine::Scene&, engine::LoadSceneMode>::Token loadedToken = 0;

// A new engine instance starts with empty scene events: the old tokens mean nothing there.
const bool forgetTokensAtStart = [] {
    engine::Player::AddStartupHook([] { unloadedToken = loadedToken = 0; });
    return true;
}();

}  // namespace

// Built on each call, so a change to PackageSuffix takes effect at once.
std::string HotUpdate::ScriptPackage() { return "scripts" + HUResources::PackageSuffix; }

std::string HotUpdate::FormatSpeed(int64_t value) { return zorvan::FormatSpeed(value); }

void HotUpdate::OnEnable() {
    // The tokens are static, so enabling the component again, or enabling a second copy, does not
    // subscribe the handlers twice.
    if (!unloadedToken) unloadedToken = SceneManager::SceneUnloaded().Add(&HotUpdate::OnSceneUnloaded);
    if (!loadedToken) loadedToken = SceneManager::SceneLoaded().Add(&HotUpdate::OnSceneLoaded);
}

// Prepares everything the two coroutines need before starting them. If a node, a component or a
// dialog button is missing, it logs the reason and returns, and no update is started.
void HotUpdate::Start() {
    tryContinue = false;
    end = false;
    // RefreshUI dereferences this, so it must exist before that coroutine starts.
    uiRefreshWait = std::make_unique<engine::WaitForSecondsRealtime>(UiRefreshInterval);

    engine::Node* self = GetNode();
    engine::Node* valNode = self->Find("pgsDownloader/val");
    engine::Node* speedNode = self->Find("pgsDownloader/txtSpeed");
    engine::Node* progressNode = self->Find("pgsDownloader/txtProgress");
    engine::Node* dialogNode = self->Find("Dialog");
    if (!valNode || !speedNode || !progressNode || !dialogNode) {
        Log::Error("热更新界面节点不完整，请检查 pgsDownloader/val、txtSpeed、txtProgress 和 Dialog。");
        return;
    }
    auto* image = valNode->GetComponent<engine::Image>();
    auto* speed = speedNode->GetComponent<engine::Text>();
    auto* progress = progressNode->GetComponent<engine::Text>();
    progressImage = image;
    speedText = speed;
    retryDialog = dialogNode;
    if (!image || !speed || !progress) {
        Log::Error("热更新界面组件缺失，请检查 Image/Text 组件。");
        return;
    }
    image->SetFillAmount(0);
    progress->SetEnabled(false);  // all status goes to the speed line

    engine::Node* okNode = dialogNode->Find("btnOk");
    engine::Node* cancelNode = dialogNode->Find("btnCancel");
    auto* ok = okNode ? okNode->GetComponent<engine::Button>() : nullptr;
    auto* cancel = cancelNode ? cancelNode->GetComponent<engine::Button>() : nullptr;
    if (!ok || !cancel) {
        Log::Error("热更新 Dialog 缺少 btnOk 或 btnCancel Button。");
        return;
    }
    // Listeners already on the buttons are dropped, so a click does just what is set here.
    ok->OnClick().RemoveAllListeners();
    cancel->OnClick().RemoveAllListeners();
    // The callbacks below hold this reference instead of a raw pointer, since they can outlive the
    // component; the button handler checks it before use.
    const engine::Ref<HotUpdate> me(this);
    ok->OnClick().AddListener([me] {
        if (HotUpdate* h = me.Get()) {
            // Only raises the flag; the predicate installed by onException in RunUpdate passes it
            // on to the updater.
            h->tryContinue = true;
            if (engine::Node* dialog = h->retryDialog.Get()) dialog->SetActive(false);
        }
    });
    cancel->OnClick().AddListener([] { engine::Application::Quit(); });

    // Loader routines run as tasks of this component. The runner is static and is set before
    // RunUpdate can start a load.
    CustomLoading<UpdateItemPtr, AssetBundleUpdate::BundlePtr>::RoutineRunner = [me](Task routine) {
        engine::StartTask(me.Get(), std::move(routine));
    };
    // A folder that was set earlier is kept; the packaged default fills in only when none was
    // given.
    if (HUResources::AssetBundleFolder.empty())
        HUResources::AssetBundleFolder =
            (std::filesystem::path(engine::Application::PackagedContentPath()) / "AssetBundles").string();
    // Either setting alone is enough to apply both. This is done before the updater is created, so
    // the settings are in place for its requests.
    if (!Const::updateCaFile.empty() || !Const::updatePinnedPublicKey.empty()) {
        try {
            engine::WebTls::Set({Const::updateCaFile, Const::updatePinnedPublicKey, false});
        } catch (const std::invalid_argument& e) {
            // Downloads then fail their certificate check, and the dialog names it.
            Log::Error(std::string("TLS settings of the update server refused: ") + e.what());
        }
    }
    assetBundleUpdate = std::make_unique<AssetBundleUpdate>(Const::updateUrl(), engine::Application::PackagedContentPath());
    engine::StartTask(this, RunUpdate());
    engine::StartTask(this, RefreshUI());
}

// Runs the updater to its end. The callbacks are locals of the coroutine, so they stay alive in
// its frame while Start is awaited.
Task HotUpdate::RunUpdate() {
    if (!assetBundleUpdate) {
        Log::Error("AssetBundleUpdate 尚未初始化。");
        co_return;
    }
    AssetBundleUpdate::UpdateCallback onUpdate = [this](const LoadingItem&) { UpdateProgressUI(); };
    AssetBundleUpdate::CompleteCallback onComplete = [this] {
        // Forces the counter to the total so the last redraw shows a full bar: 7 of 8 becomes 8 of
        // 8, and the fill is 1.
        AssetBundleUpdate::currentItemCompleted = AssetBundleUpdate::currentItemTotal;
        AssetBundleUpdate::currentStatus = "更新完成";
        UpdateProgressUI();
        // Set before the scene switch so that RefreshUI leaves its loop.
        end = true;
        // A failed scene load is logged here and does not travel back into the updater that called
        // this callback.
        try {
            SceneManager::LoadScene(1, engine::LoadSceneMode::Single);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    };
    AssetBundleUpdate::ExceptionCallback onException = [this](const std::string& err) {
        Log::Error(Const::updateUrl() + "-reason:" + err);
        // Cleared before the dialog appears, so a click that answered an earlier failure does not
        // count as consent for this one.
        tryContinue = false;
        if (engine::Node* dialog = retryDialog.Get()) dialog->SetActive(true);
        // The predicate reads the flag whenever it is called, so it turns true once btnOk has been
        // clicked.
        assetBundleUpdate->TryContinue = [this] { return tryContinue; };
        UpdateProgressUI();
    };
    co_await assetBundleUpdate->Start(onUpdate, onComplete, onException);
    // Covers a Start that returns without reporting completion; otherwise RefreshUI would keep
    // looping.
    end = true;
}

Task HotUpdate::RefreshUI() {
    // The flag is tested between waits, so after end is set the loop may sleep through one more
    // interval before it finishes.
    while (!end) {
        UpdateProgressUI();
        co_await *uiRefreshWait;
    }
}

void HotUpdate::UpdateProgressUI() {
    engine::Image* image = progressImage.Get();
    engine::Text* text = speedText.Get();
    // The screen may be incomplete or already gone, and progress callbacks can still arrive then;
    // they draw nothing.
    if (!image || !text) return;
    const BootProgressView view = CurrentBootProgress();
    image->SetFillAmount(view.Fill);
    text->SetText(view.Text);
}

// Entries are independent: a missing or empty file is logged and skipped, and the result code of a
// load is logged without stopping the rest.
void HotUpdate::LoadMetadataForAOTAssemblies() {
    constexpr auto mode = engine::MetadataMode::Superset;
    for (std::string_view name : AOTDefine::AOTMetaAssemblyNames) {
        const std::string path = "AOT/" + std::string(name);
        auto asset = engine::Resources::Load<engine::TextAsset>(path);
        if (!asset || asset->Bytes().empty()) {
            Log::Error("AOT 元数据文件不存在或为空：" + path);
            continue;
        }
        const auto ret = engine::HotReload::LoadMetadataForAOTAssembly(asset->Bytes(), static_cast<int>(mode));
        Log::Info(fmt::format("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", name, engine::MetadataModeName(mode),
                              engine::MetadataLoadResultName(ret)));
    }
}

void HotUpdate::OnSceneUnloaded(engine::Scene& scene) {
    // Other scenes leave the subscription in place, so it waits for the boot scene.
    if (scene.BuildIndex() != 0) return;
    SceneManager::SceneUnloaded().Remove(unloadedToken);
    // Clearing the token lets OnEnable subscribe again if the boot scene is entered another time.
    unloadedToken = 0;
    // Holds shared ownership of the bundles while the game logic is being loaded.
    const std::vector<HUResources::BundlePtr> snapshot = HUResources::Backup();
    HUResources::BundlePtr scripts;
    for (const auto& bundle : snapshot)
        if (bundle && IgnoreCase::Equals(bundle->Name(), ScriptPackage())) scripts = bundle;
    if (!scripts) {
        Log::Error("热更新脚本资源包不存在：" + ScriptPackage());
        return;
    }
    auto asset = scripts->LoadAsset<engine::TextAsset>(ScriptName);
    if (!asset || asset->Bytes().empty()) {
        Log::Error("热更新 DLL 资源不存在或为空：" + ScriptPackage() + "/" + std::string(ScriptName));
        return;
    }
    try {
        // The static pointer keeps the assembly loaded after this handler returns.
        mainAssembly = engine::HotReload::LoadAssembly(asset->Bytes());
        Log::Info("热更新 Assembly 加载完成。");
    } catch (const std::exception& e) {
        Log::Error(fmt::format("加载热更新 Assembly 失败：{0}", e.what()));
        return;
    }
    // Reached only once the assembly has loaded; the failures above return first.
    LoadMetadataForAOTAssemblies();
    HUResources::AddRangeAssetBundle(snapshot);
}

void HotUpdate::OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode) {
    if (scene.BuildIndex() != 1) return;
    SceneManager::SceneLoaded().Remove(loadedToken);
    loadedToken = 0;
    // With the defaults this is "prefab_p/Canvas": bundle prefab_p, asked for the lower-case asset
    // name "prefab_p/canvas".
    const std::string path = "prefab" + HUResources::PackageSuffix + "/" + RootPrefabName;
    auto prefab = HUResources::Load<engine::Prefab>(path);
    if (!prefab) {
        Log::Error("启动根节点 Prefab 不存在：" + path);
        return;
    }
    // The root gets the plain prefab name, so code can find it by RootPrefabName.
    if (engine::Node* root = prefab->Instantiate()) root->SetName(RootPrefabName);
}

void HotUpdate::ResetStatics() {
    // A handler that has already run left its token at zero, so there is nothing to remove for it.
    if (unloadedToken) SceneManager::SceneUnloaded().Remove(unloadedToken);
    if (loadedToken) SceneManager::SceneLoaded().Remove(loadedToken);
    unloadedToken = loadedToken = 0;
    // The component types it registered still point into its code: it stays loaded for the
    // life of the process (never destroyed, so no exit-time order can unload it early).
    static auto* retired = new std::vector<std::shared_ptr<engine::Assembly>>();
    if (mainAssembly) retired->push_back(std::move(mainAssembly));
    mainAssembly.reset();
}

}  // namespace zorvan
