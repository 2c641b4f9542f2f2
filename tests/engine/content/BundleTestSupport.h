#pragma once
// Bundles built for tests, and edits that keep or break their checksum on purpose.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/BundleIndex.h"
#include "engine/content/BundleWriter.h"

namespace zorvan::test {

// Bundle "ui_p" with two text assets: "ui_p/a.txt" = "alpha", "ui_p/b.txt" = "bravo".
inline std::vector<uint8_t> TwoTextBundle() {
    engine::BundleWriter w("ui_p");
    w.AddText("ui_p/a.txt", "alpha");
    w.AddText("ui_p/b.txt", "bravo");
    return w.Finish();
}

inline void PutLE(std::vector<uint8_t>& b, size_t at, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes a CRC that matches the edited bytes, so the structural checks are what fails.
inline void Reseal(std::vector<uint8_t>& b) { PutLE(b, engine::BundleCrcOffset, engine::ComputeBundleCrc(b), 4); }

}  // namespace zorvan::test
