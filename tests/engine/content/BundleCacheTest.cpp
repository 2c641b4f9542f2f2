/*
 * Exercises the on-disk bundle cache inside a temporary folder that each test gets afresh. A
 * version lives at cache/name/hash and gets there by Store or by adopting a finished temporary
 * file; downloads in progress sit beside it under names ending in ".part". The tests look at the
 * folder directly as well as through the cache, to pin down file names, what a clean-up may delete
 * and which names or errors are refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/BundleCache.h"
#include "engine/runtime/Application.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;
namespace fs = std::filesystem;

namespace {

const Hash128 H1 = Hash128::Parse("0123456789abcdef0123456789abcdef");
const Hash128 H2 = Hash128::Parse("fedcba9876543210fedcba9876543210");

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class BundleCacheTest : public ::testing::Test {
protected:
    // Declared before the cache because the cache's path is built from it; members are destroyed
    // in reverse, so the folder also outlives the cache.
    zorvan::test::TempDir dir;
    BundleCache cache{(dir / "cache").string()};
};

}  // namespace

TEST_F(BundleCacheTest, StoredVersionsAreKeyedByNameAndHash) {
    EXPECT_TRUE(cache.Ready());
    EXPECT_FALSE(cache.IsVersionCached("http://host/Android/AssetBundles/ui_p", H1));
    cache.Store("ui_p", H1, Bytes("one"));
    cache.Store("ui_p", H2, Bytes("two!"));
    cache.Store("font_p", H1, Bytes("f"));
    EXPECT_TRUE(cache.IsVersionCached("http://host/Android/AssetBundles/ui_p", H1));
    // The name is the last path segment with query and fragment cut off, so this URL also means
    // ui_p. Host and folders play no part in the key.
    EXPECT_TRUE(cache.IsVersionCached("http://host/AssetBundles/ui_p?v=3#top", H2));
    // Cache names are case-sensitive, unlike asset names inside a bundle.
    EXPECT_FALSE(cache.IsVersionCached("http://host/AssetBundles/UI_P", H1));
    // The list is sorted by name, then hash, and the last value is the size in bytes: "two!" gives
    // 4.
    EXPECT_EQ(cache.List(), (std::vector<CachedBundleVersion>{{"font_p", H1, 1}, {"ui_p", H1, 3}, {"ui_p", H2, 4}}));
    EXPECT_EQ(dir.Read("cache/ui_p/" + H2.ToString()), "two!");

    EXPECT_TRUE(cache.ClearOtherCachedVersions("ui_p", H2));
    EXPECT_EQ(cache.List(), (std::vector<CachedBundleVersion>{{"font_p", H1, 1}, {"ui_p", H2, 4}}));
    // Clearing a name with nothing stored succeeds, while removing a version that is already gone,
    // as below, returns false.
    EXPECT_TRUE(cache.ClearOtherCachedVersions("never_stored", H2));
    EXPECT_TRUE(cache.Remove("font_p", H1));
    EXPECT_FALSE(cache.Remove("font_p", H1));
    EXPECT_TRUE(cache.ClearAll());
    EXPECT_TRUE(cache.List().empty());
    EXPECT_TRUE(cache.Ready());
}

TEST_F(BundleCacheTest, NamesAreCheckedBeforeTheyTouchTheFileSystem) {
    // In each URL the last segment is empty or a dot name. "a%00/" ends in a slash, so it too has
    // an empty one.
    for (const char* url : {"http://host/", "http://host/..", "http://host/.", "", "http://host/a%00/"}) {
        EXPECT_THROW(cache.IsVersionCached(url, H1), std::invalid_argument) << url;
    }
    // The NUL case needs an explicit length, or the literal would end at "a" and be a valid name.
    // 256 characters is one more than the 255 bytes common file systems allow for a name.
    for (const std::string& name : std::vector<std::string>{"..", "a/b", "a\\b", std::string("a\0b", 3), std::string(256, 'n'), ""}) {
        EXPECT_THROW(cache.Store(name, H1, Bytes("x")), std::invalid_argument);
        EXPECT_THROW(cache.ClearOtherCachedVersions(name, H1), std::invalid_argument);
    }
    EXPECT_FALSE(fs::exists(dir / "cache" / "a")) << "nothing was created for a rejected name";
    EXPECT_EQ(BundleCache::BundleNameFromUrl("file:///x/AssetBundles/scripts_p"), "scripts_p");
}

TEST_F(BundleCacheTest, AVersionAppearsOnlyWhenAdopted) {
    const std::string temp = cache.NewTempPath("ui_p", H1);
    EXPECT_NE(temp, cache.NewTempPath("ui_p", H1)) << "every writer gets its own file";
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before the next check.
    std::ofstream(temp) << "partial";
    EXPECT_FALSE(cache.IsCached("ui_p", H1));
    EXPECT_TRUE(cache.List().empty());

    cache.Store("ui_p", H1, Bytes("old"));
    std::ofstream(temp, std::ios::trunc) << "new";
    EXPECT_EQ(dir.Read("cache/ui_p/" + H1.ToString()), "old") << "readers see the old copy until adopted";
    // Adopting moves the file over the stored copy, so the temporary path no longer exists
    // afterwards.
    cache.Adopt(temp, "ui_p", H1);
    EXPECT_EQ(dir.Read("cache/ui_p/" + H1.ToString()), "new");
    EXPECT_FALSE(fs::exists(temp));
    // The failed adoption must leave the version already in place untouched, which the last line
    // checks.
    EXPECT_THROW(cache.Adopt(temp, "ui_p", H1), std::runtime_error) << "a missing file is no version";
    EXPECT_EQ(dir.Read("cache/ui_p/" + H1.ToString()), "new");
}

TEST_F(BundleCacheTest, OpeningTheCacheRemovesWhatDeadProcessesLeftAndKeepsResumableDownloads) {
    const std::string own = std::to_string(getpid());
    struct File {
        std::string name;
        bool kept;
    };
    // Temporary names have the form hash.process-number.part. The id 999999999 is above the
    // largest Linux allows, so no running process can own it, while the own id marks a live
    // writer.
    const File files[] = {
        {H1.ToString(), true},                                  // a stored version
        {H2.ToString() + ".part", true},                        // a download to continue
        {H2.ToString() + "." + own + "-7.part", true},          // this process is writing it
        {H2.ToString() + ".999999999-1.part", false},           // its writer is gone
        {H2.ToString() + ".999999999-2.part.part-Ab12Cd", false},  // an earlier layout's leftover
        {H2.ToString() + ".part-Zz9Yy8", false},
        {"notes.txt", true},                                    // not ours: left alone
    };
    // The files have to be in place before the first Ready call, since that is what triggers the
    // clean-up; constructing the cache in the fixture does not.
    for (const File& f : files) dir.Write("cache/ui_p/" + f.name, "x");
    ASSERT_TRUE(cache.Ready());
    for (const File& f : files) EXPECT_EQ(fs::exists(dir / "cache/ui_p" / f.name), f.kept) << f.name;

    // Once per process: a file left after the first opening waits for the next clean-up.
    dir.Write("cache/ui_p/" + H2.ToString() + ".999999999-3.part", "x");
    ASSERT_TRUE(cache.Ready());
    EXPECT_TRUE(fs::exists(dir / "cache/ui_p" / (H2.ToString() + ".999999999-3.part")));
}

TEST_F(BundleCacheTest, ClearingOtherVersionsTakesTheirPartialDownloadsUnlessOneIsBeingWritten) {
    cache.Store("ui_p", H1, Bytes("keep"));
    const std::string stale = H2.ToString() + ".999999999-1.part";  // no such process
    dir.Write("cache/ui_p/" + stale, "left by a crash");
    // The temporary path belongs to this running process, unlike the stale one, so the clean-up
    // has to tell the two apart.
    const std::string live = cache.NewTempPath("ui_p", H2);
    std::ofstream(live) << "being written";
    const std::string partial = cache.PartialPathOf("ui_p", H2);
    std::ofstream(partial) << "an older release, half fetched";
    // H1 is the version to keep, so everything named after H2 is a candidate. The partial file has
    // no lock on it yet and goes.
    EXPECT_TRUE(cache.ClearOtherCachedVersions("ui_p", H1));
    EXPECT_FALSE(fs::exists(dir / "cache" / "ui_p" / stale));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(live)) << "this process's write goes on";
    EXPECT_TRUE(cache.IsCached("ui_p", H1));

    std::ofstream(partial) << "downloading";
    // The lock belongs to this open file description, so an attempt to lock the file through
    // another open conflicts even within one process. It lasts until the descriptor is closed.
    const int fd = open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // A partial file in use is skipped without counting as a failure, so the result is still true.
    EXPECT_TRUE(cache.ClearOtherCachedVersions("ui_p", H1));
    EXPECT_TRUE(fs::exists(partial)) << "a download in progress keeps its file";
    close(fd);
}

TEST_F(BundleCacheTest, WritesTheStorageRefusesAreMarkedAsSuch) {
    // A regular file takes the place of the folder, so creating the folder fails for a reason
    // other than space or permission.
    dir.Write("cache/ui_p", "a file where the bundle's folder would be");
    try {
        cache.PartialPathOf("ui_p", H1);
        FAIL() << "no folder, no path";
    } catch (const std::runtime_error& e) {
        EXPECT_FALSE(BundleCache::IsNotWritable(e.what())) << "a file in the way is no storage refusal: " << e.what();
    }
    for (int error : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS}) EXPECT_TRUE(BundleCache::IsStorageErrno(error)) << error;
    for (int error : {0, ENOENT, EIO, EEXIST}) EXPECT_FALSE(BundleCache::IsStorageErrno(error)) << error;
    // The marker is found in the middle of a longer message, so callers may put their own text in
    // front of it.
    EXPECT_TRUE(BundleCache::IsNotWritable("资源 x 下载失败：bundle cache cannot be written: disk full"));
}

TEST_F(BundleCacheTest, DefaultCacheFollowsTheDataPath) {
    // The data path is shared by the whole process; Reset at the end keeps this test's folder from
    // leaking into others.
    Application::SetDataPath((dir / "data").string());
    EXPECT_EQ(BundleCache::Default().Root(), (dir / "data" / "BundleCache").string());
    Application::Reset();
}
