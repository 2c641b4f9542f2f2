// `zorvan serve` and the CLI's help, run as the user runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <regex>

#include "tests/support/TempDir.h"
#include "tests/tools/zorvan/CliProcess.h"

using ::testing::HasSubstr;
using zorvan::test::CliProcess;
using zorvan::test::TempDir;

namespace {

TEST(ZorvanCli, HelpOnEveryCommand) {
    std::string out;
    EXPECT_EQ(CliProcess::Run({"--help"}, &out), 0);
    EXPECT_THAT(out, HasSubstr("serve"));
    EXPECT_EQ(CliProcess::Run({"serve", "--help"}, &out), 0);
    for (const char* option : {"DIR", "--port", "--failure-rate", "--seed", "--delay-ms", "--drop-after", "--corrupt",
                               "--status", "--fault-path"})
        EXPECT_THAT(out, HasSubstr(option));
}

TEST(ZorvanCli, BadInvocationsFailWithAMessage) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "A subcommand is required"},
        {{"serve"}, "DIR is required"},
        {{"serve", (dir / "missing").string()}, "Directory does not exist"},
        {{"serve", dir.Path().string(), "--failure-rate", "1.5"}, "--failure-rate"},
        {{"serve", dir.Path().string(), "--stall-after", "10"}, "a stall needs a delay"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_NE(CliProcess::Run(c.args, nullptr, &err), 0) << c.message;
        EXPECT_THAT(err, HasSubstr(c.message));
    }
}

TEST(ZorvanCli, ServePrintsItsPortServesTheTreeAndStopsOnSignal) {
    TempDir dir;
    dir.Write("Android/UpdateManifest.txt", "{}");
    dir.Write("Android/AssetBundles/ui_p", "bundle");
    CliProcess serve(
        {"serve", dir.Path().string(), "--port", "0", "--status", "503", "--fault-path", "/Android/AssetBundles"});
    auto line = serve.ReadLine();
    ASSERT_TRUE(line.has_value()) << serve.Wait() << serve.Errors();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(*line, m, std::regex("Serving (.*) on http://127\\.0\\.0\\.1:([0-9]+)/"))) << *line;
    EXPECT_EQ(m[1].str(), std::filesystem::canonical(dir.Path()).string());

    httplib::Client client("127.0.0.1", std::stoi(m[2].str()));
    auto manifest = client.Get("/Android/UpdateManifest.txt");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->status, 200);
    EXPECT_EQ(manifest->body, "{}");
    auto bundle = client.Get("/Android/AssetBundles/ui_p");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->status, 503);

    // A port already taken ends a second server at once, with a fault status.
    {
        CliProcess second({"serve", dir.Path().string(), "--port", m[2].str()});
        if (second.ReadLine(std::chrono::seconds(5))) second.Signal(SIGTERM);  // it serves: the fault
        EXPECT_EQ(second.Wait(), 1);
        EXPECT_THAT(second.Errors(), HasSubstr("cannot listen on 127.0.0.1:" + m[2].str()));
    }

    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.Wait(), 0) << serve.Errors();
    EXPECT_THAT(serve.Output(), HasSubstr("Stopped"));
}

}  // namespace
