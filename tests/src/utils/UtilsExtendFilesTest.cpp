// Files, the download cache and the form POST against a real loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "engine/core/Log.h"
#include "engine/runtime/Application.h"
#include "engine/tasks/Task.h"
#include "engine/web/Web.h"
#include "src/utils/UtilsExtendFiles.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/EmbeddedServer.h"

using namespace zorvan;
using namespace zorvan::UtilsExtend;

namespace {

struct Score {
    std::string name;
    int points = 0;
    bool operator==(const Score&) const = default;
};
void to_json(engine::codec::Json::Value& j, const Score& s) { j = {{"name", s.name}, {"points", s.points}}; }
// Both keys are required: at() throws when one is missing or the value is not an object. That
// failure is what turns a cached value of the wrong shape into a default Score.
void from_json(const engine::codec::Json::Value& j, Score& s) {
    j.at("name").get_to(s.name);
    j.at("points").get_to(s.points);
}

class FilesTest : public test::PlayerFixture {
protected:
    // Content and data get separate folders inside the temporary one, so reads and writes can't
    // meet. Only the content folder is created here.
    void SetUp() override {
        StartPlayer();
        engine::Application::SetPackagedContentPath((dir.Path() / "content").string());
        engine::Application::SetDataPath((dir.Path() / "data").string());
        std::filesystem::create_directories(dir.Path() / "content");
    }
    void TearDown() override {
        // The time-out is shared state that outlives a test. One test lowers it to 1, and the same
        // test expects to find 10 when it starts.
        SetPostRequestTimeout(10);
        PlayerFixture::TearDown();
        engine::Web::Shutdown();
        engine::Application::Reset();
    }
    // Frames on the manual clock while the transfers run in real time, until done.
    void RunTask(engine::Task task) {
        bool done = false;
        // The lambda captures nothing on purpose. A coroutine's parameters are kept in its frame,
        // but captures live in the lambda object and could be gone when it resumes. The flag
        // refers to the local variable of RunTask, which the loop below watches.
        auto wrapper = [](engine::Task inner, bool& flag) -> engine::Task {
            co_await std::move(inner);
            flag = true;
        };
        engine::StartTask(wrapper(std::move(task), done));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Both kinds of time have to move: Step resumes tasks waiting on a frame, and the short
        // sleep gives the transfer real time. The deadline uses the real clock, since the manual
        // one says nothing about a stuck transfer.
        while (!done && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done) << "the task did not finish";
    }
    void Content(const std::string& relative, const std::string& text) {
        const auto p = dir.Path() / "content" / relative;
        // An output stream doesn't create folders, so the parents come first. The unnamed stream
        // below closes at the end of its statement, so the file is complete before the caller
        // reads it.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

    // As a member it exists before SetUp and is destroyed after TearDown, so the paths handed to
    // Application stay usable while the player and the web layer shut down.
    test::TempDir dir;
};

}  // namespace

TEST_F(FilesTest, DownloadsFillTheCacheAndFailuresStoreNothing) {
    test::EmbeddedServer server;
    server.Write("cfg/a.json", R"({"name": "ann", "points": 7})");
    server.Write("cfg/b.json", R"(12)");
    RunTask(DownlodFile("dl/a", server.Url("cfg/a.json")));
    EXPECT_EQ(GetFileData<Score>("dl/a"), (Score{"ann", 7}));
    // One cached entry is read three ways: decoded into a record, as unparsed text when the type
    // is a string, and as the 28 raw bytes that were served.
    EXPECT_EQ(GetFileData<std::string>("dl/a"), R"({"name": "ann", "points": 7})");
    ASSERT_TRUE(GetFileData("dl/a").has_value());
    EXPECT_EQ(GetFileData("dl/a")->size(), 28u);

    // The same key again replaces the entry.
    RunTask(DownlodFile("dl/a", server.Url("cfg/b.json")));
    EXPECT_EQ(GetFileData<int>("dl/a"), 12);

    // An error page is not file data.
    engine::LogCapture log;
    RunTask(DownlodFile("dl/missing", server.Url("cfg/none.json")));
    EXPECT_FALSE(GetFileData("dl/missing").has_value());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "DownlodFile " + server.Url("cfg/none.json")));
    // Nothing listens on this port, so the transfer fails before any reply. Together with the
    // missing page above it covers both kinds of failure.
    RunTask(DownlodFile("dl/a", "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/x"));
    EXPECT_EQ(GetFileData<int>("dl/a"), 12);  // the old entry stays
}

TEST_F(FilesTest, CachedValuesOfTheWrongShapeGiveDefaults) {
    test::EmbeddedServer server;
    server.Write("big", "3000000000");
    // The quotes are part of the body, so this is valid JSON of the wrong type and not broken
    // text.
    server.Write("text", "\"hello\"");
    RunTask(DownlodFile("big", server.Url("big")));
    RunTask(DownlodFile("text", server.Url("text")));
    engine::LogCapture log;
    // 3000000000 is above the int32 limit of 2147483647. The result is the default and a logged
    // error, while the same entry reads correctly as int64 below.
    EXPECT_EQ(GetFileData<int32_t>("big"), 0);  // out of range: no cast
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "JSON number 3000000000 is out of range for int32"));
    EXPECT_EQ(GetFileData<int64_t>("big"), 3000000000);
    EXPECT_EQ(GetFileData<Score>("text"), Score{});
    EXPECT_EQ(GetFileData<double>("text"), 0);
    // A key that was not downloaded gives the same defaults as a bad value, so a caller that must
    // tell them apart has to ask the untyped GetFileData, which returns an optional.
    EXPECT_EQ(GetFileData<Score>("never"), Score{});
    EXPECT_EQ(GetFileData<std::string>("never"), "");
}

TEST_F(FilesTest, PostTable) {
    test::EmbeddedServer server;
    std::map<std::string, std::string> seen;
    server.Server().SetPostHandler("/ok", [&](const std::string&, const std::string& body, const std::string&) {
        seen["/ok"] = body;
        return tools::PostReply{200, "accepted"};
    });
    server.Server().SetPostHandler("/broken", [&](const std::string&, const std::string&, const std::string&) {
        return tools::PostReply{500, "trace"};
    });
    const struct {
        const char* what;
        std::string url;
        FormFiller fill;
        std::string reply, error;
    } rows[] = {
        {"success", server.Url("ok"), [](engine::WebForm& f) { f.AddField("id", 9); }, "accepted", ""},
        {"no filler posts an empty form", server.Url("ok"), {}, "accepted", ""},
        {"an error status", server.Url("broken"), {}, "", "500"},
        {"refused", "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/ok", {}, "", "onnect"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string reply, error;
        engine::LogCapture log;
        RunTask(PostRequest(r.url, r.fill, [&](const std::string& s) { reply = s; },
                            [&](const std::string& e) { error = e; }));
        // For the 500 row this also shows that the server's body "trace" doesn't reach the success
        // callback.
        EXPECT_EQ(reply, r.reply);
        if (r.error.empty()) {
            EXPECT_TRUE(error.empty()) << error;
        } else {
            // Only a fragment is compared. "onnect" leaves out the first letter, so it matches
            // both "Connect" and "connect" in the transport's message.
            EXPECT_NE(error.find(r.error), std::string::npos) << error;
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, error));
        }
    }
    // Two rows post to /ok and the map keeps the later body. The first sent an id field, the
    // second had no filler, so what remains must be empty.
    EXPECT_EQ(seen["/ok"], "");
    // No callbacks at all is fine too.
    RunTask(PostRequest(server.Url("broken"), {}, {}, {}));
}

TEST_F(FilesTest, PostTimesOutWhenTheServerSaysNothing) {
    // The web layer measures its time-out on the real clock, so the test shortens it.
    test::EmbeddedServer server;
    std::promise<void> release;
    // A shared future can be copied into the handler, which a plain future can't. The handler's
    // wait is bounded, so it ends by itself even if the release is not reached.
    std::shared_future<void> released = release.get_future().share();
    server.Server().SetPostHandler("/slow", [released](const std::string&, const std::string&, const std::string&) {
        released.wait_for(std::chrono::seconds(10));
        return tools::PostReply{200, "late"};
    });
    EXPECT_EQ(PostRequestTimeout(), 10);
    SetPostRequestTimeout(1);
    std::string reply, error;
    const auto start = std::chrono::steady_clock::now();
    RunTask(PostRequest(server.Url("slow"), {}, [&](const std::string& s) { reply = s; },
                        [&](const std::string& e) { error = e; }));
    // Lets the handler return at once instead of sitting out its ten seconds. It must come after
    // RunTask, or the server would answer before the time-out.
    release.set_value();
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(error.empty());
    // The lower bound shows that the error came from waiting and not from an early failure. It is
    // 100 ms under the one-second time-out to leave room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(FilesTest, ReadsFromTheContentFolderAndWritesWholeFilesToTheDataFolder) {
    EXPECT_EQ(StreamPath(), (dir.Path() / "content").string() + "/");
    EXPECT_EQ(WritePath(), (dir.Path() / "data").string() + "/");
    Content("levels/one.json", R"({"name": "one", "points": 1})");
    Content("levels/two.json", "{}");
    Content("levels/notes.txt", "x");
    // A folder whose name fits the pattern. It must not be counted, so the listing has three
    // entries without a pattern and two with "*.json".
    std::filesystem::create_directories(dir.Path() / "content" / "levels" / "sub.json");
    const auto all = LoadAllFiles("levels");
    ASSERT_EQ(all.size(), 3u);
    const auto json = LoadAllFiles("levels", "*.json");
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(FileOrFolderName(json[0]), "one.json");
    EXPECT_THROW(LoadAllFiles("no-such-folder"), std::filesystem::filesystem_error);

    EXPECT_EQ(FileDecoder<Score>("levels/one.json"), (Score{"one", 1}));
    EXPECT_THROW(FileDecoder<Score>("levels/none.json"), std::runtime_error);

    engine::LogCapture log;
    // Nothing here creates the save folder beforehand, so the writer has to make it.
    WriterDecoder("save/slot1.json", Score{"me", 42});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "save/slot1.json写入成功!!"));
    std::ifstream in(dir.Path() / "data" / "save" / "slot1.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, R"({"name":"me","points":42})");
    // A string is written as it stands, without JSON quotes. It is shorter than the record before
    // it, so any bytes left over from the old file would show.
    WriterDecoder("save/slot1.json", std::string("short"));  // replaces the whole file
    std::ifstream again(dir.Path() / "data" / "save" / "slot1.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "short");
    // Nothing but the file itself is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "data" / "save")) entries += e.exists();
    EXPECT_EQ(entries, 1);

    // A folder where the file should go: the write fails whole and leaves no temporary file.
    std::filesystem::create_directories(dir.Path() / "data" / "save" / "taken");
    // A file can't replace an existing folder, so the last step of the write fails. The count of 2
    // afterwards is slot1.json and the folder itself.
    EXPECT_THROW(WriterDecoder("save/taken", 1), std::runtime_error);
    entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "data" / "save")) entries += e.exists();
    EXPECT_EQ(entries, 2);
}

// Either slash ends a folder part, and the later one counts: "a/b\c" gives "c". A path ending in a
// slash has an empty name.
TEST(FileOrFolderNameTest, Table) {
    const std::pair<const char*, const char*> rows[] = {
        {"a/b/c.txt", "c.txt"}, {"name", "name"}, {"a\\b\\c", "c"}, {"dir/", ""}, {"", ""}, {"a/b\\c", "c"}};
    for (const auto& [path, name] : rows) EXPECT_EQ(FileOrFolderName(path), name) << path;
}
