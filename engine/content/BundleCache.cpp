#include "engine/content/BundleCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "engine/content/ContentNames.h"
#include "engine/runtime/Application.h"

namespace zorvan::engine {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view TempSuffix = ".part";

void CheckName(std::string_view name) {
    if (auto problem = BundleNameProblem(name); !problem.empty()) throw std::invalid_argument(problem);
}

std::string SystemError(const std::string& what) {
    const int error = errno;
    std::string text = what + ": " + std::strerror(error);
    return BundleCache::IsStorageErrno(error) ? std::string(BundleCache::NotWritablePrefix) + text : text;
}

// root / child as the path join gives it for a plain relative child, without parsing the
// path: every load asks for several of these.
std::string Join(std::string_view root, std::string_view child) {
    std::string out;
    out.reserve(root.size() + 1 + child.size());
    out.append(root);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(child);
    return out;
}

// A stored version's file name: the hash as Hash128::ToString writes it.
bool IsVersionFileName(std::string_view file) {
    return file.size() == Hash128::TextLength &&
           file.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

enum class TempKind { None, Partial, Live, Orphan };

// What a file in a bundle's folder is, as far as temporary files go.
TempKind TempKindOf(std::string_view file) {
    if (file.size() <= Hash128::TextLength + 1 || !IsVersionFileName(file.substr(0, Hash128::TextLength)) ||
        file[Hash128::TextLength] != '.' || file.find(TempSuffix) == std::string_view::npos)
        return TempKind::None;
    const std::string_view rest = file.substr(Hash128::TextLength + 1);
    if (rest == TempSuffix.substr(1)) return TempKind::Partial;
    // "<pid>-<n>.part": kept while that process runs. Any other form is a leftover of an
    // earlier layout that nothing writes any more.
    const std::string_view pid = rest.substr(0, rest.find('-'));
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string_view::npos ||
        pid.size() == rest.size())
        return TempKind::Orphan;
    const bool alive = kill(static_cast<pid_t>(std::stol(std::string(pid))), 0) == 0 || errno == EPERM;
    return alive ? TempKind::Live : TempKind::Orphan;
}

// A partial download nobody is writing (its writer holds a lock on it) is removed.
bool RemoveUnlocked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool ok = true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) ok = unlink(path.c_str()) == 0 || errno == ENOENT;
    close(fd);
    return ok;
}

}  // namespace

BundleCache::BundleCache(std::string root) : root(std::move(root)) {}

BundleCache BundleCache::Default() { return BundleCache(Join(Application::DataPath(), "BundleCache")); }

bool BundleCache::IsStorageErrno(int error) {
    return error == ENOSPC || error == EDQUOT || error == EACCES || error == EPERM || error == EROFS;
}

bool BundleCache::Ready() const { return ReadyProblem().empty(); }

std::string BundleCache::ReadyProblem() const {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        fs::create_directories(root, ec);
        std::error_code again;
        if (!fs::is_directory(root, again))
            return "cannot create the folder " + root + ": " + (ec ? ec.message() : std::string("a file is in the way"));
    }
    SweepOrphans();
    return {};
}

// Once per root and process: what killed processes left behind goes before anything is
// written, so their files never pile up.
void BundleCache::SweepOrphans() const {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(root).second) return;
    }
    std::error_code ec;
    for (fs::directory_iterator dir(root, ec), end; !ec && dir != end; dir.increment(ec)) {
        std::error_code inner;
        if (!BundleNameProblem(dir->path().filename().string()).empty() || !dir->is_directory(inner)) continue;
        for (fs::directory_iterator file(dir->path(), inner); !inner && file != end; file.increment(inner))
            if (TempKindOf(file->path().filename().string()) == TempKind::Orphan) {
                std::error_code rm;
                fs::remove(file->path(), rm);
            }
    }
}

std::string BundleCache::BundleNameFromUrl(std::string_view url) {
    const std::string_view path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (auto problem = BundleNameProblem(name); !problem.empty())
        throw std::invalid_argument("no bundle name in URL \"" + std::string(url) + "\": " + problem);
    return std::string(name);
}

std::string BundleCache::FolderOf(std::string_view name) const {
    CheckName(name);
    return Join(root, name);
}

std::string BundleCache::PathOf(std::string_view name, const Hash128& hash) const {
    return Join(FolderOf(name), hash.ToString());
}

bool BundleCache::IsCached(std::string_view name, const Hash128& hash) const {
    std::error_code ec;
    return fs::is_regular_file(PathOf(name, hash), ec);
}

bool BundleCache::IsVersionCached(std::string_view url, const Hash128& hash) const {
    return IsCached(BundleNameFromUrl(url), hash);
}

std::string BundleCache::MakeFolderOf(std::string_view name) const {
    std::string folder = FolderOf(name);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::string why = "cannot create cache folder for \"" + std::string(name) + "\": " + ec.message();
        if (ec.category() == std::generic_category() && IsStorageErrno(ec.value())) why = std::string(NotWritablePrefix) + why;
        throw std::runtime_error(why);
    }
    return folder;
}

std::string BundleCache::NewTempPath(std::string_view name, const Hash128& hash) const {
    static std::atomic<uint64_t> counter{0};
    return Join(MakeFolderOf(name), hash.ToString()) + "." + std::to_string(getpid()) + "-" + std::to_string(++counter) +
           std::string(TempSuffix);
}

std::string BundleCache::PartialPathOf(std::string_view name, const Hash128& hash) const {
    return Join(MakeFolderOf(name), hash.ToString()) + std::string(TempSuffix);
}

// No fdatasync before the rename, on purpose. A crash can leave a renamed entry whose bytes
// never reached the disk (empty, short or zero-filled), but every entry is verified (format
// and CRC-32, against the release's CRC too) each time it is opened, and a bad one is removed
// and fetched again; the release's manifest is saved only after its bundles were verified. A
// flush per file would cost a disk round trip per bundle and buy nothing those checks do not.
void BundleCache::Adopt(const std::string& tempPath, std::string_view name, const Hash128& hash) const {
    const std::string finalPath = PathOf(name, hash);
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        const std::string why = SystemError("cannot move cache file into place " + finalPath);
        unlink(tempPath.c_str());
        throw std::runtime_error(why);
    }
}

void BundleCache::Store(std::string_view name, const Hash128& hash, std::span<const uint8_t> bytes) const {
    const std::string temp = NewTempPath(name, hash);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(SystemError("cannot create cache file " + temp));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = SystemError("cannot write cache file " + temp);
            close(fd);
            unlink(temp.c_str());
            throw std::runtime_error(why);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    Adopt(temp, name, hash);
}

bool BundleCache::Remove(std::string_view name, const Hash128& hash) const {
    std::error_code ec;
    return fs::remove(PathOf(name, hash), ec) && !ec;
}

// Every load that succeeds ends here, so this lists the folder with the plain directory calls
// instead of building a path object per entry.
bool BundleCache::ClearOtherCachedVersions(std::string_view name, const Hash128& keepHash) const {
    const std::string folder = FolderOf(name);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return errno == ENOENT;
    const std::string keep = keepHash.ToString();
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            ok = ok && errno == 0;
            break;
        }
        const std::string_view file = entry->d_name;
        if (file == keep) continue;
        const TempKind temp = TempKindOf(file);
        if (temp == TempKind::Partial) {
            ok = RemoveUnlocked(Join(folder, file)) && ok;
            continue;
        }
        if (!IsVersionFileName(file) && temp != TempKind::Orphan) continue;
        ok = std::remove(Join(folder, file).c_str()) == 0 && ok;
    }
    closedir(dir);
    return ok;
}

bool BundleCache::ClearAll() const {
    std::error_code ec;
    bool ok = true;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        ok = ok && !rm;
    }
    return ok && (!ec || ec == std::errc::no_such_file_or_directory);
}

std::vector<CachedBundleVersion> BundleCache::List() const {
    std::vector<CachedBundleVersion> out;
    std::error_code ec;
    for (fs::directory_iterator dir(root, ec), end; !ec && dir != end; dir.increment(ec)) {
        const std::string name = dir->path().filename().string();
        if (!BundleNameProblem(name).empty() || !dir->is_directory(ec)) continue;
        std::error_code inner;
        for (fs::directory_iterator file(dir->path(), inner); !inner && file != end; file.increment(inner)) {
            const std::string text = file->path().filename().string();
            auto hash = Hash128::TryParse(text);
            if (!hash || hash->ToString() != text || !file->is_regular_file(inner)) continue;
            out.push_back({name, *hash, static_cast<uint64_t>(file->file_size(inner))});
        }
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return std::tie(a.Name, a.Hash) < std::tie(b.Name, b.Hash); });
    return out;
}

}  // namespace zorvan::engine
