#pragma once
// Runs the boot in real time with a terminal front end: a progress bar that mirrors the boot
// screen (its fill, and the status line's text verbatim), the retry dialog with the cause of
// the error beside it, confirmed by Enter (or by itself after 1, 2, 4 … 30 s, see
// RetryBackoff), and a final report of where every bundle came from. A fatal error ends the
// run at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace zorvan::tools {

struct BootOptions {
    std::string updateHost;           // host[:port] of the update server
    std::filesystem::path packaged;   // packaged-content folder
    std::filesystem::path data;       // data folder: bundle cache, preferences, boot.log
    std::string appVersion;           // empty: the version the build was packaged with
    std::string caFile;               // https: PEM authorities to trust (empty: the system's)
    std::string pinnedPublicKey;      // https: "sha256//<base64>" or a public-key file (empty: none)
    bool autoRetry = false;           // confirm the retry dialog by itself (RetryBackoff)
    bool verbose = false;             // mirror the log to stderr
    double timeoutSeconds = 600;      // for the boot, until the game's root object is up
    // With gameDoneLine set, the run goes on after the game has started until the game logs
    // a line starting with gameDoneLine (success) or gameFailedLine, or gameSeconds pass.
    // Without it the game runs until it quits, runSeconds pass (when > 0) or the user stops
    // the run (SIGINT, SIGTERM); each is a normal end.
    double runSeconds = 0;
    std::string gameDoneLine;
    std::string gameFailedLine;
    double gameSeconds = 30;
    // Called on the main thread with each error the boot screen reports.
    std::function<void(const std::string&)> onError;
};

struct BootReport {
    int exitCode = 0;               // 0 the game runs, 1 the boot or the game failed, 2 time-out
    std::string finish;             // the orchestrator's finishing trace, or why it did not finish
    // bundle -> "packaged folder", "bundle cache", "update server" (or "update server (damaged
    // cached copy removed)" when a cached copy failed its checks)
    std::map<std::string, std::string> routes;
    uint64_t bytesFetched = 0;      // bundle bytes that came over the network
    int errors = 0;                 // errors the retry dialog showed
    std::vector<std::string> gameLines;  // what the game logic logged after scene 1 loaded
    std::string gameProblem;        // why the game's part of the run did not end well, if it did not
};

// Blocks until the game runs, the boot stops on a fatal error, the user cancels or the time
// runs out. Throws std::runtime_error when the folders cannot be used: a packaged folder that
// is missing, a data folder that cannot be written (with the reason).
BootReport RunBoot(const BootOptions& options, std::ostream& out);
void PrintReport(const BootReport& report, std::ostream& out);

}  // namespace zorvan::tools
