/*
 * Holds a list of bundles with their direct dependencies, reads and writes it as JSON, and answers
 * which bundles another one needs. Parse and Serialize apply the same rules, valid names and no
 * bundle listed twice, so a list that Serialize accepts can be read back. Dependencies may name
 * bundles that are not in the list; lookups and the dependency walk allow for that.
 */
#include "engine/content/AssetBundleManifest.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

#include "engine/content/ContentNames.h"

namespace zorvan::engine {
namespace {

void CheckName(const std::string& name) {
    if (auto problem = BundleNameProblem(name); !problem.empty()) throw std::invalid_argument("bundle manifest: " + problem);
}

}  // namespace

AssetBundleManifest::AssetBundleManifest(std::vector<BundleInfo> list)
    : Asset(std::string(ManifestAssetName)), bundles(std::move(list)) {}

const AssetBundleManifest::BundleInfo* AssetBundleManifest::FindBundle(std::string_view name) const {
    for (const auto& b : bundles)
        if (b.Name == name) return &b;
    return nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    names.reserve(bundles.size());
    for (const auto& b : bundles) names.push_back(b.Name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    const BundleInfo* info = FindBundle(bundle);
    // An unknown bundle gives an empty list, the same answer as a bundle without dependencies.
    return info ? info->Dependencies : std::vector<std::string>{};
}

// Without cycles, each name comes after the names it depends on. If A needs B and C, and B needs
// C, asking for A gives C, B.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> order;
    // Seeded with the start, so a cycle leading back to it neither revisits nor lists it. Cycles
    // elsewhere end too, as each name is entered once.
    std::set<std::string, std::less<>> seen{std::string(bundle)};
    // Post-order walk with an explicit stack: a deep chain cannot exhaust the call stack.
    struct Frame {
        const BundleInfo* info;
        size_t next;
    };
    std::vector<Frame> stack;
    if (const BundleInfo* root = FindBundle(bundle)) stack.push_back({root, 0});
    while (!stack.empty()) {
        // This reference dangles after a push or pop, so info is copied out before pop_back and
        // next is advanced before push_back.
        Frame& top = stack.back();
        if (top.next == top.info->Dependencies.size()) {
            const BundleInfo* done = top.info;
            stack.pop_back();
            // The last frame popped is the requested bundle itself, which does not belong in its
            // own dependencies.
            if (!stack.empty()) order.push_back(done->Name);
            continue;
        }
        const std::string& dep = top.info->Dependencies[top.next++];
        if (!seen.insert(dep).second) continue;
        if (const BundleInfo* info = FindBundle(dep)) {
            stack.push_back({info, 0});
        } else {
            order.push_back(dep);  // not built into this manifest; the loader reports it
        }
    }
    return order;
}

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::span<const uint8_t> json) {
    const auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded()) throw std::invalid_argument("bundle manifest is not valid JSON");
    if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array())
        throw std::invalid_argument("bundle manifest has no \"bundles\" list");
    std::vector<BundleInfo> list;
    std::set<std::string> names;
    for (const auto& item : doc["bundles"]) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
            throw std::invalid_argument("bundle manifest entry without a name");
        BundleInfo info{item["name"].get<std::string>(), {}};
        CheckName(info.Name);
        if (!names.insert(info.Name).second) throw std::invalid_argument("bundle manifest lists \"" + info.Name + "\" twice");
        if (item.contains("dependencies")) {
            const auto& deps = item["dependencies"];
            if (!deps.is_array()) throw std::invalid_argument("dependencies of \"" + info.Name + "\" are not a list");
            // A dependency only has to pass the name check; it need not be listed as a bundle, and
            // repeats are kept.
            for (const auto& dep : deps) {
                if (!dep.is_string()) throw std::invalid_argument("dependency of \"" + info.Name + "\" is not a name");
                info.Dependencies.push_back(dep.get<std::string>());
                CheckName(info.Dependencies.back());
            }
        }
        list.push_back(std::move(info));
    }
    return std::make_shared<AssetBundleManifest>(std::move(list));
}

std::vector<uint8_t> AssetBundleManifest::Serialize(const std::vector<BundleInfo>& bundles) {
    nlohmann::json list = nlohmann::json::array();
    std::set<std::string> names;
    for (const auto& b : bundles) {
        CheckName(b.Name);
        if (!names.insert(b.Name).second) throw std::invalid_argument("bundle manifest lists \"" + b.Name + "\" twice");
        for (const auto& d : b.Dependencies) CheckName(d);
        // The dependencies member is written even when the list is empty, though Parse also
        // accepts an entry without it.
        list.push_back({{"name", b.Name}, {"dependencies", b.Dependencies}});
    }
    const std::string text = nlohmann::json{{"bundles", list}}.dump();
    return {text.begin(), text.end()};
}

}  // namespace zorvan::engine
