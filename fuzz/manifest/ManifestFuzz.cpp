// The release manifest reader on any text: it either refuses the text with its documented
// exception or gives a manifest whose written form reads back to the same manifest.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "src/hotupdate/UpdateManifest.h"

using namespace zorvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UpdateManifestPtr manifest;
    try {
        manifest = UpdateManifestJson::Read(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!manifest) return 0;
    const std::string written = UpdateManifestJson::Write(*manifest);
    const UpdateManifestPtr again = UpdateManifestJson::Read(written);
    if (!again || UpdateManifestJson::Write(*again) != written) std::abort();
    return 0;
}
