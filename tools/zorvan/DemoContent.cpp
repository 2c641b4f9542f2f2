/*
 * Builds the demo's content in memory from source folders and one library file whose paths are
 * fixed when the tool is compiled.
 */
#include "tools/zorvan/DemoContent.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::tools {

ContentSource DemoRelease(bool second) {
    namespace fs = std::filesystem;
    const fs::path source = ZORVAN_DEMO_CONTENT_DIR;
    std::vector<fs::path> folders{source / "base"};
    // The overlay goes after the base, as ReadContentFolders gets the folders in this order.
    if (second) folders.push_back(source / "release2");
    ContentSource content = ReadContentFolders(folders);
    std::ifstream logic(ZORVAN_DEMO_LOGIC_FILE, std::ios::binary);
    if (!logic) throw std::runtime_error("the demo game logic " + std::string(ZORVAN_DEMO_LOGIC_FILE) + " is not built");
    content.PutAsset("scripts_p/Assembly-CSharp.bytes",
                     {std::istreambuf_iterator<char>(logic), std::istreambuf_iterator<char>()});
    return content;
}

}  // namespace zorvan::tools
