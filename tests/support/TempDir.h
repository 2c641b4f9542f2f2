#pragma once
// A fresh directory under the system temporary folder, removed with its contents at the end.
#include <filesystem>
#include <string>

namespace zorvan::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // Writes a file (creating parent folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;

private:
    std::filesystem::path path;
};

}  // namespace zorvan::test
