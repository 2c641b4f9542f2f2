// Kill at random: `zorvan boot` against nginx, sent SIGKILL at a random moment of its update,
// again and again. After every kill (and every boot that ended before its kill) the data folder
// must hold no stored manifest whose bundles are not all at hand (cached and sound, or the same
// in the packaged folder), and no cached version that is not the release's bytes. Once a
// release is stored the next one goes up, so every start has an update to do. At the end one
// boot runs to its end.
//   hotupdate_soak_boot [--kills N] [--seed S]
// Prints its figures; exits 0 when nothing was violated.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/Bundle.h"
#include "engine/content/BundleCache.h"
#include "engine/content/ContentHash.h"
#include "engine/prefs/Prefs.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/NginxServer.h"
#include "tools/pack/ReleaseWriter.h"

extern char** environ;

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ui_p carries this much changing data, sent at NginxRate, so a kill often lands mid-transfer.
constexpr size_t ChangingBytes = 1 << 20;
constexpr uint64_t NginxRate = 4 << 20;
constexpr auto BootLimit = std::chrono::seconds(120);

tools::ContentSource Release(int version) {
    tools::ContentSource content = DemoContent(true);
    std::vector<uint8_t> noise(ChangingBytes);
    std::mt19937 random(static_cast<uint32_t>(version));
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    content.PutAsset("ui_p/soak.bin", noise);
    const std::string mark = "release " + std::to_string(version);
    content.PutAsset("config_p/soak.txt", {mark.begin(), mark.end()});
    return content;
}

// A boot of the real command, its output appended to a log.
class Boot {
public:
    Boot(const std::vector<std::string>& args, const fs::path& log) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) throw std::runtime_error("cannot start " + args[0]);
        posix_spawn_file_actions_destroy(&files);
    }
    // True once it ended by itself by `until`; its exit code is then Status().
    bool WaitUntil(Clock::time_point until) {
        for (;;) {
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Kill() {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

private:
    pid_t pid = -1;
    int status = 0;
};

struct Figures {
    int kills = 0;
    int completed = 0;
    int applied = 0;  // releases stored whole before the next went up
    std::vector<std::string> violations;
    size_t maxTemporaryFiles = 0;
};

UpdateManifestPtr ReadManifest(const std::string& json) {
    UpdateManifestPtr manifest;
    std::string error;
    if (json.empty() || !AssetBundleUpdate::TryDeserializeManifest(json, manifest, error)) return nullptr;
    return manifest;
}

// The invariants of the data folder after a process died, whenever it died. Returns the
// version of the stored manifest, 0 when there is none.
int Check(const fs::path& data, const UpdateManifest& packaged, const std::string& when, Figures& figures) {
    auto violate = [&](const std::string& what) { figures.violations.push_back(when + ": " + what); };
    const engine::BundleCache cache((data / "BundleCache").string());
    for (const auto& version : cache.List()) {
        try {
            const std::string path = cache.PathOf(version.Name, version.Hash);
            const engine::BundleDigest digest = engine::DigestBundle(*engine::BundleSource::OpenFile(path));
            if (digest.ContentHash != version.Hash)
                violate("cached " + version.Name + " " + version.Hash.ToString() + " holds other bytes");
            engine::Bundle::Open(engine::BundleSource::OpenFile(path), digest.Crc, digest.Crc);
        } catch (const std::exception& e) {
            violate("cached " + version.Name + " " + version.Hash.ToString() + " is damaged: " + e.what());
        }
    }
    size_t temporary = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(cache.Root(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".part") != std::string::npos) ++temporary;
    figures.maxTemporaryFiles = std::max(figures.maxTemporaryFiles, temporary);

    if (!fs::exists(data / "prefs.db")) return 0;
    engine::Prefs prefs(data / "prefs.db");
    const std::string stored = prefs.GetString(std::string(AssetBundleUpdate::VersionKey), "");
    if (stored.empty()) return 0;
    const UpdateManifestPtr manifest = ReadManifest(stored);
    if (!manifest) {
        violate("stored manifest unreadable");
        return 0;
    }
    // Bundles the release shares with the packaged folder are used from there, not cached.
    for (const auto& [name, item] : *manifest->Items)
        if (!cache.IsCached(item->Name, item->GetHash()) && !item->HasSameHash(packaged.Items->Get(item->Name).get()))
            violate("stored manifest version " + std::to_string(manifest->Version) + " lists " + item->Name + " " + item->Hash +
                    ", which is neither cached nor packaged");
    return manifest->Version;
}

int Run(int kills, uint64_t seed) {
    const auto began = Clock::now();
    NginxServer nginx(NginxRate);
    TempDir dir;
    const UpdateManifest packaged = tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
    int version = 2;
    tools::WriteRelease(Release(version), version, nginx.WwwRoot(), tools::ReleaseLayout{AppVersion});
    const fs::path log = dir / "boots.log";
    auto command = [&](const fs::path& data) {
        return std::vector<std::string>{ZORVAN_CLI,  "boot", "--auto-retry", "--update-host",
                                        "127.0.0.1:" + std::to_string(nginx.Port()), "--packaged", (dir / "packaged").string(),
                                        "--data",    data.string(), "--app-version", AppVersion, "--timeout", "60"};
    };

    // How long a whole boot takes here: kills fall anywhere inside it.
    const auto calibrationStart = Clock::now();
    Boot calibration(command(dir / "calibration"), log);
    if (!calibration.WaitUntil(Clock::now() + BootLimit) || calibration.ExitCode() != 0) {
        std::cerr << "the calibration boot failed; see " << log << "\n" << std::ifstream(log).rdbuf();
        return 1;
    }
    const double bootSeconds = std::chrono::duration<double>(Clock::now() - calibrationStart).count();

    Figures figures;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> moment(0.0, bootSeconds);
    const fs::path data = dir / "data";
    while (figures.kills < kills) {
        const double at = moment(random);
        Boot boot(command(data), log);
        const std::string when = "start " + std::to_string(figures.kills + figures.completed + 1);
        int stored = 0;
        if (boot.WaitUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)))) {
            if (boot.ExitCode() != 0) figures.violations.push_back(when + ": boot exited with " + std::to_string(boot.ExitCode()));
            stored = Check(data, packaged, when + " (ended by itself)", figures);
            ++figures.completed;
        } else {
            boot.Kill();
            ++figures.kills;
            stored = Check(data, packaged, when + " (killed after " + std::to_string(at) + " s)", figures);
        }
        if (stored == version) {
            ++figures.applied;
            ++version;
            tools::WriteRelease(Release(version), version, nginx.WwwRoot(), tools::ReleaseLayout{AppVersion});
        }
    }

    Boot last(command(data), log);
    if (!last.WaitUntil(Clock::now() + BootLimit)) {
        last.Kill();
        figures.violations.push_back("the last boot did not end");
    } else if (last.ExitCode() != 0) {
        figures.violations.push_back("the last boot exited with " + std::to_string(last.ExitCode()));
    }
    if (Check(data, packaged, "after the last boot", figures) != version)
        figures.violations.push_back("the last boot did not store release " + std::to_string(version));

    // What the boots said about their transfers.
    int resumed = 0, repaired = 0;
    std::ifstream lines(data / "boot.log");
    for (std::string line; std::getline(lines, line);) {
        resumed += line.find("包完成 ") != std::string::npos && line.find(" response=206 ") != std::string::npos;
        repaired += line.find("] cached bundle ") != std::string::npos && line.find(" removed: ") != std::string::npos;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::cout << "kill-at-random: " << figures.kills << " kills, " << figures.completed
              << " boots ended before their kill, 1 last boot; " << figures.applied << " releases applied; seed " << seed << "; a whole boot took " << bootSeconds
              << " s; " << seconds << " s in all\n"
              << "  transfers resumed with a range: " << resumed << "; damaged cached copies found: " << repaired
              << "; most temporary files at once: " << figures.maxTemporaryFiles << "\n"
              << "  violations: " << figures.violations.size() << "\n";
    for (const auto& v : figures.violations) std::cout << "  ! " << v << "\n";
    if (repaired != 0) std::cout << "  ! a kill never damages a stored bundle, yet " << repaired << " were found\n";
    return figures.violations.empty() && repaired == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zorvan::test

int main(int argc, char** argv) {
    int kills = 20;
    uint64_t seed = std::random_device()();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--kills") kills = std::atoi(argv[i + 1]);
        else if (flag == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else argc = 0;
    }
    if (argc % 2 != 1 || kills < 1) {
        std::fprintf(stderr, "usage: %s [--kills N] [--seed S]\n", argv[0]);
        return 2;
    }
    try {
        return zorvan::test::Run(kills, seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
