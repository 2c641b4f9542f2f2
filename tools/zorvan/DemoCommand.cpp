// `zorvan demo`: packs the demo content (release 1 packaged, release 2 on the server), serves
// release 2 from the embedded update server on a loopback port, starts the demo game server
// on two more, and boots against it; the game logic then talks to the game server and plays
// its tweens, and the run ends when it says it is done. The data folder stays between runs,
// so a second run finds the changed bundles in the bundle cache.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include "demo/config/GameServerConfig.h"
#include "demo/logic/DemoGame.h"
#include "demo/server/GameServer.h"
#include "engine/runtime/Application.h"
#include "src/net/NetSettings.h"
#include "tools/boot/BootRunner.h"
#include "tools/pack/ContentSource.h"
#include "tools/pack/ReleaseWriter.h"
#include "tools/updateserver/LocalCertificates.h"
#include "tools/updateserver/UpdateServer.h"
#include "tools/zorvan/DemoContent.h"

namespace zorvan::tools {

namespace {

namespace fs = std::filesystem;

struct DemoOptions {
    std::string work;
    bool autoRetry = false;
    bool fresh = false;
    bool verbose = false;
    bool tls = false;
    uint64_t rate = 8 * 1024;
    // The game server's payload cipher and KCP conversation; the client is given the same.
    std::string desKey = "zorvan-k";
    std::string desIv = "zorvan-v";
    uint32_t kcpConv = 1;
    double gameSeconds = 20;
};

fs::path DefaultWorkFolder() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "demo"; }

int RunDemo(const DemoOptions& options) {
    // Checked before anything starts: both must be 8 characters.
    CipherKeys::FromText(options.desKey, options.desIv);
    const fs::path work = options.work.empty() ? DefaultWorkFolder() : fs::path(options.work);
    if (options.fresh) fs::remove_all(work / "data");
    const std::string appVersion = engine::Application::Version();
    const UpdateManifest first = WriteRelease(DemoRelease(false), 1, work / "packaged");
    const UpdateManifest second = WriteRelease(DemoRelease(true), 2, work / "server", ReleaseLayout{appVersion});
    std::cout << "Demo content: release 1 (" << first.ItemCount() << " bundles) packaged in "
              << (work / "packaged").string() << ", release 2 on the update server; changed:";
    for (const auto& [key, item] : *second.Items)
        if (!item->HasSameHash(first.Items->Get(key).get())) std::cout << " " << item->Name;
    std::cout << "\n";

    ServerOptions serverOptions;
    serverOptions.root = work / "server";
    // Over https: a throw-away authority made for this run, which the boot then trusts.
    std::optional<LocalCertificates> certs;
    if (options.tls) {
        certs.emplace(work / "tls");
        serverOptions.tlsCert = certs->Good().certFile;
        serverOptions.tlsKey = certs->Good().keyFile;
    }
    UpdateServer server(serverOptions);
    // Bundles come at a visible pace, and ui_p fails once so the retry dialog shows.
    const std::string bundles = "/download/vrkp/" + appVersion + "/Android/AssetBundles/";
    FaultRule pace;
    pace.pathPrefix = bundles;
    pace.bytesPerSecond = options.rate;
    FaultRule failOnce = pace;
    failOnce.pathPrefix = bundles + "ui_p";
    failOnce.status = 503;
    server.SetFaults({failOnce, pace});
    server.Start();
    std::cout << "Update server: " << server.BaseUrl() << "/ over " << serverOptions.root.string() << "\n";

    demo::GameServerOptions gameOptions;
    gameOptions.Key = options.desKey;
    gameOptions.Iv = options.desIv;
    gameOptions.KcpConv = options.kcpConv;
    demo::GameServer game(gameOptions);
    game.Start();
    NetSettings::SetKeys(options.desKey, options.desIv);
    demo::GameServerConfig address;
    address.Host = gameOptions.Host;
    address.TcpPort = game.TcpPort();
    address.KcpPort = game.UdpPort();
    address.KcpConv = options.kcpConv;
    address.Write(work / "data");
    std::cout << "Game server: TCP " << address.Host << ":" << address.TcpPort << ", KCP " << address.Host << ":"
              << address.KcpPort << " (conv " << address.KcpConv << "), written to "
              << (work / "data" / demo::GameServerConfig::FileName).string() << "\n";

    BootOptions boot;
    boot.updateHost = (options.tls ? "https://127.0.0.1:" : "127.0.0.1:") + std::to_string(server.Port());
    if (certs) boot.caFile = certs->CaFile().string();
    boot.packaged = work / "packaged";
    boot.data = work / "data";
    boot.autoRetry = options.autoRetry;
    boot.verbose = options.verbose;
    boot.onError = [&server, pace](const std::string&) { server.SetFaults({pace}); };
    boot.gameDoneLine = demo::DemoGame::FinishedLine;
    boot.gameFailedLine = demo::DemoGame::FailedLine;
    boot.gameSeconds = options.gameSeconds;
    const BootReport report = RunBoot(boot, std::cout);
    const demo::GameServerStats seen = game.Stats();
    game.Stop();
    int bundleRequests = 0;
    for (const auto& request : server.Requests()) bundleRequests += request.find(bundles) != std::string::npos;
    server.Stop();
    PrintReport(report, std::cout);
    std::cout << "  bundle requests the server saw: " << bundleRequests << "\n";
    std::cout << "  game server saw: " << seen.TcpAccepted << " TCP connection(s), " << seen.KcpSessionsCreated
              << " KCP session(s), " << seen.MessagesReceived << " message(s), " << seen.HeartbeatsReceived
              << " heartbeat(s)\n";
    if (report.exitCode == 0 && report.bytesFetched > 0)
        std::cout << "Run `zorvan demo` again: the changed bundles then come from the bundle cache, none from the server.\n";
    return report.exitCode;
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
    auto options = std::make_shared<DemoOptions>();
    CLI::App* demo = app.add_subcommand("demo", "Pack the demo content, serve it on loopback and boot against it.");
    demo->add_option("--work", options->work, "Work folder (default: demo/ beside the build's bin/)");
    demo->add_flag("--auto-retry", options->autoRetry, "Confirm the retry dialog by itself, after 1, 2, 4 … 30 s");
    demo->add_flag("--tls", options->tls, "Serve the update over https with a throw-away certificate authority");
    demo->add_flag("--fresh", options->fresh, "Forget the bundle cache and preferences of earlier runs");
    demo->add_flag("--verbose", options->verbose, "Mirror the log to stderr");
    demo->add_option("--rate", options->rate, "Bytes per second the server sends bundles at")->capture_default_str();
    demo->add_option("--des-key", options->desKey, "DES key of the game server's payloads, 8 characters")
        ->capture_default_str();
    demo->add_option("--des-iv", options->desIv, "DES IV of the game server's payloads, 8 characters")
        ->capture_default_str();
    demo->add_option("--kcp-conv", options->kcpConv, "KCP conversation id")->capture_default_str();
    demo->add_option("--game-seconds", options->gameSeconds, "Seconds the game logic may take once it runs")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    demo->callback([options] {
        if (const int code = RunDemo(*options); code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace zorvan::tools
