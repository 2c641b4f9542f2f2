#pragma once
// Downloaded bundles on disk, one file per version: ROOT/<bundle name>/<32 hex digits of the
// hash>. A version is written to a temporary file beside its place and renamed into place
// when complete, so a reader never sees part of one. Entries are checked when they are
// opened (BundleRequest); a bad one is removed there. Names are validated before they touch
// the file system. The object is a small value: copy it to other threads freely.
//
// Temporary files all end in ".part": "<hash>.part" is the download of that version so far,
// kept across failures and restarts so the next try continues it; "<hash>.<pid>-<n>.part" is
// a write in progress by process pid. The first Ready of a root in a process removes those
// of processes that no longer run (a crash or a kill mid-write).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/Hash128.h"

namespace zorvan::engine {

using codec::Hash128;

struct CachedBundleVersion {
    std::string Name;
    Hash128 Hash;
    uint64_t Size = 0;
    bool operator==(const CachedBundleVersion&) const = default;
};

class BundleCache {
public:
    explicit BundleCache(std::string root);
    // Under the application's data path ("BundleCache"), as it is at the time of the call.
    static BundleCache Default();

    const std::string& Root() const { return root; }
    // Creates the root folder when it is missing; false when that is impossible.
    bool Ready() const;
    // Empty when Ready, else why the root folder cannot be used.
    std::string ReadyProblem() const;

    // Failures to write the cache itself (no permission, a read-only or full disk) are
    // reported with this prefix: unlike a bad download, trying again does not help.
    static constexpr std::string_view NotWritablePrefix = "bundle cache cannot be written: ";
    static bool IsNotWritable(std::string_view error) { return error.find(NotWritablePrefix) != std::string_view::npos; }
    // True for the system errors that mean the storage refuses writes.
    static bool IsStorageErrno(int error);

    // The last segment of the URL's path. Throws std::invalid_argument when that is no valid
    // bundle name.
    static std::string BundleNameFromUrl(std::string_view url);
    // Throws std::invalid_argument for a URL or name that is no valid bundle name.
    bool IsVersionCached(std::string_view url, const Hash128& hash) const;
    bool IsCached(std::string_view name, const Hash128& hash) const;
    std::string PathOf(std::string_view name, const Hash128& hash) const;

    // A fresh path beside the version's place for writing it; it is not part of the cache
    // until Adopt. Throws std::invalid_argument for a bad name, std::runtime_error when the
    // folder cannot be made.
    std::string NewTempPath(std::string_view name, const Hash128& hash) const;
    // The download of the version so far ("<hash>.part"), its folder made. Throws like
    // NewTempPath.
    std::string PartialPathOf(std::string_view name, const Hash128& hash) const;
    // Renames a complete file from NewTempPath into place, replacing an older copy of that
    // version. Throws std::runtime_error (the file is removed) when it fails.
    void Adopt(const std::string& tempPath, std::string_view name, const Hash128& hash) const;
    // Writes the bytes through a temporary file.
    void Store(std::string_view name, const Hash128& hash, std::span<const uint8_t> bytes) const;

    bool Remove(std::string_view name, const Hash128& hash) const;
    // Removes every version of the bundle but keepHash, with the partial downloads of the
    // others and the temporary files of dead processes; true when nothing failed.
    bool ClearOtherCachedVersions(std::string_view name, const Hash128& keepHash) const;
    // Removes every bundle; true when nothing failed.
    bool ClearAll() const;
    // Every stored version, by name then hash.
    std::vector<CachedBundleVersion> List() const;

private:
    std::string FolderOf(std::string_view name) const;
    std::string MakeFolderOf(std::string_view name) const;
    void SweepOrphans() const;
    std::string root;
};

}  // namespace zorvan::engine
