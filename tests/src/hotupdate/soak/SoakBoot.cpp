// Kill at random: `zorvan boot` against nginx, sent SIGKILL at a random moment of its update,
// again and again. After every kill (and every boot that ended before its kill) the data folder
// must hold no stored manifest whose bundles are not all at hand (cached and sound, or the same
// in the packaged folder), and no cached version that is not the release's bytes. Once a
// release is stored the next one goes up, so every start has an update to do. At the end one
// boot runs to its end.
//   hotupdate_soak_boot [--kills N] [--seed S] [--paced]
// --paced has nginx pace its responses, so a transfer is cut in two and many kills land between
// its halves (a boot then takes a second longer).
// Prints its figures; exits 0 when nothing was violated.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "src/hotupdate/AssetBundleUpdate.h"
#include "tests/src/hotupdate/BootProcess.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/src/hotupdate/DataFolderCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/NginxServer.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ui_p carries this much changing data. Paced, nginx sends a response's first second's worth at
// once and the rest a second later.
constexpr size_t ChangingBytes = 5 << 18;
constexpr uint64_t NginxRate = 1 << 20;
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

struct Figures {
    int kills = 0;
    int completed = 0;
    int applied = 0;  // releases stored whole before the next went up
    std::vector<std::string> violations;
    size_t maxTemporaryFiles = 0;
    int resumable = 0;
    uint64_t resumableBytes = 0;
};

// Bytes of partial downloads waiting in the cache.
uint64_t PartialBytes(const fs::path& data) {
    uint64_t bytes = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(data / "BundleCache", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".part" && it->is_regular_file(ec)) bytes += it->file_size(ec);
    return bytes;
}

// Checks the folder after a boot ended; returns the stored release, 0 for none.
int Check(const fs::path& data, const UpdateManifest& packaged, const std::string& when, bool exited,
          Figures& figures) {
    const DataFolderState state = CheckDataFolder(data, packaged, exited);
    for (const auto& v : state.violations) figures.violations.push_back(when + ": " + v);
    figures.maxTemporaryFiles = std::max(figures.maxTemporaryFiles, state.temporaryFiles);
    return state.storedVersion;
}

int Run(int kills, uint64_t seed, bool paced) {
    const auto began = Clock::now();
    NginxServer nginx(paced ? NginxRate : 0);
    TempDir dir;
    const UpdateManifest packaged = tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
    int version = 2;
    tools::WriteRelease(Release(version), version, nginx.WwwRoot(), tools::ReleaseLayout{AppVersion});
    const fs::path log = dir / "boots.log";
    auto command = [&](const fs::path& data) {
        return ZorvanBootArgs(ZORVAN_CLI, nginx.Port(), dir / "packaged", data);
    };

    // How long a whole boot takes here: kills fall anywhere inside it.
    const auto calibrationStart = Clock::now();
    BootProcess calibration(command(dir / "calibration"), log);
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
        if (const uint64_t kept = PartialBytes(data); kept > 0) {
            ++figures.resumable;
            figures.resumableBytes += kept;
        }
        BootProcess boot(command(data), log);
        const std::string when = "start " + std::to_string(figures.kills + figures.completed + 1);
        int stored = 0;
        if (boot.WaitUntil(Clock::now() +
                           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)))) {
            if (boot.ExitCode() != 0)
                figures.violations.push_back(when + ": boot exited with " + std::to_string(boot.ExitCode()));
            stored = Check(data, packaged, when + " (ended by itself)", true, figures);
            ++figures.completed;
        } else {
            boot.Kill();
            ++figures.kills;
            stored = Check(data, packaged, when + " (killed after " + std::to_string(at) + " s)", false, figures);
        }
        if (stored == version) {
            ++figures.applied;
            ++version;
            tools::WriteRelease(Release(version), version, nginx.WwwRoot(), tools::ReleaseLayout{AppVersion});
        }
    }

    BootProcess last(command(data), log);
    if (!last.WaitUntil(Clock::now() + BootLimit)) {
        last.Kill();
        figures.violations.push_back("the last boot did not end");
    } else if (last.ExitCode() != 0) {
        figures.violations.push_back("the last boot exited with " + std::to_string(last.ExitCode()));
    }
    if (Check(data, packaged, "after the last boot", last.Ended() && last.ExitCode() >= 0, figures) != version)
        figures.violations.push_back("the last boot did not store release " + std::to_string(version));

    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::cout << "kill-at-random" << (paced ? " (paced)" : "") << ": " << figures.kills << " kills, "
              << figures.completed << " boots ended before their kill, 1 last boot; " << figures.applied
              << " releases applied; seed " << seed << "; a whole boot took " << bootSeconds << " s; " << seconds
              << " s in all\n"
              << "  starts that found a partial download to continue: " << figures.resumable << " ("
              << figures.resumableBytes << " bytes kept); most temporary files at once: " << figures.maxTemporaryFiles
              << "\n"
              << "  violations: " << figures.violations.size() << "\n";
    for (const auto& v : figures.violations) std::cout << "  ! " << v << "\n";
    return figures.violations.empty() ? 0 : 1;
}

}  // namespace
}  // namespace zorvan::test

int main(int argc, char** argv) {
    int kills = 20;
    uint64_t seed = std::random_device()();
    bool paced = false, usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const std::string flag = argv[i];
        if (flag == "--paced")
            paced = true;
        else if (flag == "--kills" && i + 1 < argc)
            kills = std::atoi(argv[++i]);
        else if (flag == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            usage = true;
    }
    if (usage || kills < 1) {
        std::fprintf(stderr, "usage: %s [--kills N] [--seed S] [--paced]\n", argv[0]);
        return 2;
    }
    try {
        return zorvan::test::Run(kills, seed, paced);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
