// `zorvan pack`: a content folder to bundles, the build's manifest bundle and the update
// manifest, as a packaged-content folder or an update-server tree.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pack/ContentSource.h"
#include "tools/pack/ReleaseSigner.h"
#include "tools/pack/ReleaseWriter.h"
#include "tools/pack/StaleFiles.h"

namespace zorvan::tools {

namespace {

// Two empty strings choose a mode: no serverAppVersion means a packaged folder rather than a
// server tree, and no signKey means an unsigned release.
struct PackOptions {
    std::string content;
    std::string out;
    int version = 0;
    std::vector<std::string> overlays;
    std::vector<std::string> files;
    std::string serverAppVersion;
    std::string signKey;
};

std::vector<uint8_t> ReadBuiltFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gathers content from the folders and single files, writes the release, deals with leftovers of
// earlier runs, lists the bundles and signs last. Bad arguments and empty content are refused
// before anything is written to the output folder.
void Pack(const PackOptions& options) {
    if (options.version < 0)
        throw std::invalid_argument("--version must be 0 or more (the release number), got " + std::to_string(options.version));
    // CONTENT_DIR comes first and the overlays follow in command-line order, because an overlay's
    // files replace or add to those before it.
    std::vector<std::filesystem::path> folders{options.content};
    folders.insert(folders.end(), options.overlays.begin(), options.overlays.end());
    ContentSource content = ReadContentFolders(folders);
    for (const auto& pair : options.files) {
        // Splits at the first "=", so a file name may hold one but an asset path may not:
        // "a/b.bytes=x=y" reads file "x=y" into asset "a/b.bytes". An empty half on either side is
        // refused.
        const size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size())
            throw std::invalid_argument("--file wants ASSET_PATH=FILE, got \"" + pair + "\"");
        content.PutAsset(pair.substr(0, eq), ReadBuiltFile(pair.substr(eq + 1)));
    }
    // Checked after the --file assets are in, since these can supply bundles when the folders hold
    // none.
    if (content.Bundles.empty())
        throw std::invalid_argument("content folder " + options.content +
                                    " holds no bundles: expected files below bundles/<bundle name>/, or --file");
    const ReleaseLayout layout{options.serverAppVersion};
    std::optional<ReleaseSigner> signer;
    // The signer is made before WriteRelease, so a key it refuses stops the command while the
    // output is still untouched.
    if (!options.signKey.empty()) signer.emplace(options.signKey);
    const UpdateManifest manifest = WriteRelease(content, options.version, options.out, layout);
    // A packaged folder is rebuilt whole. A server tree is live: clients that read the previous
    // manifest may still fetch its bundles, so they are only named.
    for (const auto& path : FindStaleFiles(ReleaseFolder(options.out, layout), manifest)) {
        // Only plain entries of a packaged folder are deleted. Directories are just named, even
        // there, and so is everything left over in a server tree.
        if (layout.ServerAppVersion.empty() && !std::filesystem::is_directory(path)) {
            std::filesystem::remove(path);
            std::cout << "removed " << path.string() << ": not part of this release\n";
        } else {
            // Warnings go to stderr, so the listing on stdout stays free of them.
            std::cerr << "warning: " << path.string() << " is not part of this release\n";
        }
    }
    for (const auto& [key, item] : *manifest.Items)
        std::cout << item->Name << "  " << item->Hash << "  crc=" << item->CRC << "  " << item->Size << " bytes\n";
    std::cout << "release " << options.version << ": " << manifest.ItemCount() << " bundles in "
              << ReleaseFolder(options.out, layout).string() << "\n";
    if (signer) {
        // Has to follow WriteRelease, as it signs the manifest found in the release folder.
        signer->Sign(ReleaseFolder(options.out, layout));
        std::cout << "signed: UpdateManifest.txt.sig and UpdateManifest.pub beside the manifest\n";
    }
}

}  // namespace

void AddPackCommand(CLI::App& app) {
    // Shared with the callback, which runs during parsing, after this function has returned.
    auto options = std::make_shared<PackOptions>();
    CLI::App* pack = app.add_subcommand("pack", "Pack a content folder into bundles, \"AssetBundles\" and \"UpdateManifest.txt\".");
    pack->add_option("CONTENT_DIR", options->content, "Content folder: bundles/<name>/..., bundles.json, resources/, aot/")
        ->required()
        ->check(CLI::ExistingDirectory);
    pack->add_option("OUT_DIR", options->out, "Output folder (created)")->required();
    // Required, so the default of 0 in PackOptions never becomes a release number by omission.
    // Negative values pass the parser and are refused in Pack.
    pack->add_option("--version", options->version, "Content release number written to the manifest")->required();
    pack->add_option("--overlay", options->overlays, "Content folder whose files replace or add to CONTENT_DIR's")
        ->check(CLI::ExistingDirectory);
    pack->add_option("--file", options->files, "ASSET_PATH=FILE: an asset taken from a built file");
    pack->add_option("--server", options->serverAppVersion,
                     "Write the update-server tree for this application version instead of a packaged folder");
    pack->add_option("--sign-key", options->signKey,
                     "Ed25519 private key (PEM): also write UpdateManifest.txt.sig and UpdateManifest.pub");
    pack->callback([options] { Pack(*options); });
}

}  // namespace zorvan::tools
