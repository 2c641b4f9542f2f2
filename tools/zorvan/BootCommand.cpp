// `zorvan boot`: the boot against any update server, with the terminal front end.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "tools/boot/BootRunner.h"

namespace zorvan::tools {

void AddBootCommand(CLI::App& app) {
    // Held by shared_ptr because this function returns before CLI11 parses: the options are bound
    // by reference, and the callback's copies of the pointers keep the targets alive.
    auto options = std::make_shared<BootOptions>();
    // The two folders are parsed as strings and reach BootOptions only in the callback, when
    // parsing has filled them.
    auto packaged = std::make_shared<std::string>();
    auto data = std::make_shared<std::string>();
    CLI::App* boot = app.add_subcommand("boot", "Boot: update the content from a server, then start the game logic.");
    boot->add_option("--update-host", options->updateHost, "Update server host[:port], or https://host[:port]; the release path is added")
        ->required();
    boot->add_option("--packaged", *packaged, "Packaged-content folder (from `zorvan pack`)")
        ->required()
        ->check(CLI::ExistingDirectory);
    boot->add_option("--data", *data, "Data folder: bundle cache, preferences, boot.log (created)")->required();
    boot->add_option("--app-version", options->appVersion, "Application version in the release path");
    boot->add_option("--ca-file", options->caFile, "https: PEM file of the authorities to trust (default: the system's)")
        ->check(CLI::ExistingFile);
    boot->add_option("--pin", options->pinnedPublicKey,
                     "https: the server's public key must match: sha256//<base64> or a public-key file");
    boot->add_flag("--auto-retry", options->autoRetry, "Confirm the retry dialog by itself, after 1, 2, 4 … 30 s");
    boot->add_flag("--verbose", options->verbose, "Mirror the log to stderr");
    boot->add_option("--timeout", options->timeoutSeconds, "Give up when the game has not started after this many seconds")
        ->capture_default_str();
    // The default shown in the help is the value BootOptions holds at this moment, so changing it
    // there changes the help too. Negative values are refused while parsing, before the callback.
    boot->add_option("--run-seconds", options->runSeconds,
                     "Seconds the game logic runs once started; 0: until it quits or the run is stopped (Ctrl-C)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    boot->callback([options, packaged, data] {
        options->packaged = *packaged;
        options->data = *data;
        const BootReport report = RunBoot(*options, std::cout);
        PrintReport(report, std::cout);
        // Thrown after the report is printed, so a failed boot still shows its details. CLI11
        // passes the code up to the caller of parse; with 0 the callback simply returns.
        if (report.exitCode != 0) throw CLI::RuntimeError(report.exitCode);
    });
}

}  // namespace zorvan::tools
