// One full update by `zorvan boot`, again and again, with one call failing each time: every
// file-system call on the data folder (open, write, fsync, rename, unlink, mkdir, readdir) and
// every transfer (connect, receive) in turn, with what a phone meets (a full disk, no
// permission, an I/O error, a refused or reset connection). Each start must come through the
// retry dialog or stop with a clear error, leave nothing half-written, and the next clean start
// must complete the update. The failures come from a library preloaded into the boot
// (tests/support/fault); beside AddressSanitizer it needs ASan's link-order check off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/src/hotupdate/BootProcess.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/src/hotupdate/DataFolderCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/NginxServer.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using Clock = BootProcess::Clock;

constexpr size_t AtOnce = 8;
constexpr auto BootLimit = std::chrono::seconds(90);
// All starts together, inside ctest's limit for one test.
constexpr auto AllLimit = std::chrono::seconds(600);

struct Fault {
    std::string call;
    int error;
};

// Each kind of call with the errors worth failing it with.
const Fault Faults[] = {
    {"open", EACCES},  {"open", ENOSPC},   {"write", ENOSPC},         {"write", EIO},
    {"fsync", EIO},    {"rename", EACCES}, {"unlink", EACCES},        {"mkdir", EACCES},
    {"mkdir", ENOSPC}, {"readdir", EIO},   {"connect", ECONNREFUSED}, {"recv", ECONNRESET},
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override {
        packaged = tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
        tools::WriteRelease(DemoContent(true), 2, nginx.WwwRoot(), tools::ReleaseLayout{AppVersion});
    }

    std::vector<std::string> Command(const fs::path& data) const {
        return ZorvanBootArgs(ZORVAN_CLI, nginx.Port(), dir / "packaged", data);
    }

    // The preloaded library: fail call number `at` of `call` (0: only count) below data.
    static std::vector<std::string> Environment(const fs::path& data, const fs::path& report, const Fault& fault,
                                                long at) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {"LD_PRELOAD=" ZORVAN_FAULT_SHIM,
                "ASAN_OPTIONS=verify_asan_link_order=0" + (asan ? ":" + std::string(asan) : std::string()),
                "ZORVAN_FAULT_DIR=" + data.string(),
                "ZORVAN_FAULT_CALL=" + fault.call,
                "ZORVAN_FAULT_AT=" + std::to_string(at),
                "ZORVAN_FAULT_ERRNO=" + std::to_string(fault.error),
                "ZORVAN_FAULT_REPORT=" + report.string()};
    }

    NginxServer nginx;
    TempDir dir;
    UpdateManifest packaged;
};

struct Case {
    Fault fault;
    long at = 0;
    fs::path data, log, report;
    std::unique_ptr<BootProcess> boot;
    int faultedExit = 0;
    std::string faultedOutput;
    bool fired = false;
    bool cleanStarted = false;
};

// Runs every case's failing start and then its clean start, AtOnce processes at a time.
template <typename Faulted, typename Clean>
void RunAll(std::vector<Case>& cases, Faulted faulted, Clean clean) {
    std::vector<Case*> running;
    size_t next = 0;
    const auto until = Clock::now() + AllLimit;
    while (next < cases.size() || !running.empty()) {
        while (running.size() < AtOnce && next < cases.size()) {
            cases[next].boot = faulted(cases[next]);
            running.push_back(&cases[next++]);
        }
        for (size_t i = 0; i < running.size();) {
            Case& c = *running[i];
            if (!c.boot->WaitUntil(Clock::now()) && Clock::now() < until) {
                ++i;
                continue;
            }
            c.boot->Kill();  // a start that hangs fails the case below
            if (c.cleanStarted) {
                running.erase(running.begin() + static_cast<long>(i));
                continue;
            }
            c.faultedExit = c.boot->ExitCode();
            c.faultedOutput = ReadText(c.log);
            c.fired = ReadText(c.report).find("fired") != std::string::npos;
            c.boot = clean(c);
            c.cleanStarted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(FaultInjection, EveryFileCallAndTransferOfAnUpdateFailsInTurn) {
    // How many calls of each kind one full update makes.
    const fs::path countData = dir / "count", countReport = dir / "count.report";
    {
        BootProcess count(Command(countData), dir / "count.log", Environment(countData, countReport, {"", 0}, 0));
        ASSERT_TRUE(count.WaitUntil(Clock::now() + BootLimit));
        ASSERT_EQ(count.ExitCode(), 0) << ReadText(dir / "count.log");
    }
    std::map<std::string, long> calls;
    std::istringstream report(ReadText(countReport));
    for (std::string kind; report >> kind;) report >> calls[kind];
    for (const char* kind : {"open", "write", "fsync", "rename", "unlink", "mkdir", "readdir", "connect", "recv"})
        EXPECT_GT(calls[kind], 0) << kind << ": the update makes such calls, so each must be failed once";

    std::vector<Case> cases;
    for (const Fault& fault : Faults)
        for (long at = 1; at <= calls[fault.call]; ++at) {
            Case c;
            c.fault = fault;
            c.at = at;
            const std::string name = fault.call + "-" + std::to_string(fault.error) + "-" + std::to_string(at);
            c.data = dir / name;
            c.log = dir / (name + ".log");
            c.report = dir / (name + ".report");
            cases.push_back(std::move(c));
        }
    // Each failing start is followed by the next start, with nothing failing.
    RunAll(
        cases,
        [&](Case& c) {
            return std::make_unique<BootProcess>(Command(c.data), c.log, Environment(c.data, c.report, c.fault, c.at));
        },
        [&](Case& c) { return std::make_unique<BootProcess>(Command(c.data), c.log); });

    int fired = 0, recovered = 0, stopped = 0;
    std::map<std::string, int> missed, planned;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.call + " number " + std::to_string(c.at) + " failing with " +
                     std::strerror(c.fault.error));
        fired += c.fired;
        missed[c.fault.call] += !c.fired;
        ++planned[c.fault.call];
        // Through the retry dialog (or unharmed) to the end, or a clear stop: never a crash, a
        // hang or a silent failure.
        EXPECT_THAT(c.faultedExit, AnyOf(0, 1)) << c.faultedOutput;
        if (c.faultedExit == 0) ++recovered;
        if (c.faultedExit == 1) {
            ++stopped;
            EXPECT_THAT(c.faultedOutput, AnyOf(HasSubstr("  cause: "), HasSubstr("zorvan: "))) << c.faultedOutput;
        }
        const DataFolderState afterFault = CheckDataFolder(c.data, packaged, true);
        EXPECT_THAT(afterFault.violations, ::testing::IsEmpty()) << "after the failing start";

        const std::string all = ReadText(c.log);
        EXPECT_EQ(c.boot->ExitCode(), 0) << all.substr(c.faultedOutput.size());
        const DataFolderState afterClean = CheckDataFolder(c.data, packaged, true);
        EXPECT_THAT(afterClean.violations, ::testing::IsEmpty()) << "after the clean start";
        EXPECT_EQ(afterClean.storedVersion, 2) << "the clean start applied the release";
    }
    // Writes and receives follow how the bytes arrive, so a start may make a few fewer of them
    // than the counting one; every other call comes the same each time.
    for (const auto& [call, n] : missed) {
        if (call == "write" || call == "recv")
            EXPECT_LE(n, planned[call] / 4) << call << ": most planned failures happened";
        else
            EXPECT_EQ(n, 0) << call << ": every planned failure happened";
    }
    std::cout << cases.size() << " failing starts (" << fired << " met their failure): " << recovered
              << " came through, " << stopped << " stopped with a clear error; every next start completed\n";
}

}  // namespace
}  // namespace zorvan::test
