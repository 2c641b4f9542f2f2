/*
 * Loads shared libraries from byte buffers through HotReload and checks whose code runs, what is
 * refused and how a process holding one exits. The libraries share one exported function that
 * returns a different name in each build, so a call shows which copy is in use. Loading also runs
 * the library's entry point, and its log line or exception is part of the result. The exit check
 * starts a child process, because static teardown cannot be observed from inside a running test.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/HotReload.h"

using namespace zorvan::engine;

namespace {

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string NameOf(const Assembly& assembly) {
    auto name = assembly.FindFunction<const char*()>("LogicName");
    return name ? name() : "<none>";
}

// The mapping of a library loaded from memory names the in-memory file, never a path on disk.
bool MappedFromMemory(const Assembly& assembly) {
    // Finds the mapping that contains the function's address. Each line starts with a hexadecimal
    // range whose end is exclusive, hence the strict comparison with its upper bound.
    const void* code = assembly.FindSymbol("LogicName");
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2) continue;
        const auto at = reinterpret_cast<uintptr_t>(code);
        if (at >= from && at < to) return line.find("/memfd:zorvan-assembly") != std::string::npos;
    }
    return false;
}

// Length that ends one byte inside the last loadable segment.
size_t CutInsideLastSegment(const std::vector<uint8_t>& elf) {
    Elf64_Ehdr eh;
    // Copied out instead of cast, since a byte buffer promises no alignment for the struct. The
    // input must be a whole 64-bit ELF file, as the offsets are used unchecked.
    std::memcpy(&eh, elf.data(), sizeof eh);
    uint64_t end = 0;
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, elf.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        // Uses the size in the file, not in memory, as zero-filled data takes no file bytes. The
        // end of the file will not do: section headers often sit there, and loading does not need
        // them. Segments ending at 0x500 and 0x2300 give a cut at 0x22ff.
        if (ph.p_type == PT_LOAD) end = std::max<uint64_t>(end, ph.p_offset + ph.p_filesz);
    }
    return static_cast<size_t>(end - 1);
}

}  // namespace

TEST(HotReload, SecondLibraryRunsItsOwnCodeWhileTheFirstStaysLoaded) {
    LogCapture log;
    auto first = HotReload::LoadAssembly(ReadFile(LOGIC_first));
    auto second = HotReload::LoadAssembly(ReadFile(LOGIC_second));
    // Called after both loads, so a second library that took over the first one's symbols would
    // show up as "second" here.
    EXPECT_EQ(NameOf(*first), "first");
    EXPECT_EQ(NameOf(*second), "second");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"logic entry first", "logic entry second"}));
    EXPECT_TRUE(MappedFromMemory(*first));
    EXPECT_TRUE(MappedFromMemory(*second));
}

TEST(HotReload, ReloadAfterUnloadRunsTheNewCode) {
    auto first = HotReload::LoadAssembly(ReadFile(LOGIC_first));
    ASSERT_EQ(NameOf(*first), "first");
    // Drops the test's handle before the next load; the new code must run, not a copy kept under
    // the same symbol names.
    first.reset();
    auto second = HotReload::LoadAssembly(ReadFile(LOGIC_second));
    EXPECT_EQ(NameOf(*second), "second");
    auto again = HotReload::LoadAssembly(ReadFile(LOGIC_first));
    EXPECT_EQ(NameOf(*again), "first");
}

TEST(HotReload, BytesThatAreNotALoadableLibraryAreRejected) {
    const auto good = ReadFile(LOGIC_first);
    // The cases below cut and patch at fixed offsets, which needs a file of real size.
    ASSERT_GT(good.size(), 4096u);
    auto withByte = [&](size_t at, uint8_t value) {
        auto copy = good;
        copy[at] = value;
        return copy;
    };
    // Offsets from the ELF header: byte 4 is the class (1 is 32-bit), 16 the low byte of the type
    // (2 is a fixed executable) and 18 the low byte of the machine (0x28 is ARM). The first 64
    // bytes are exactly the 64-bit header, so that case has no program headers left.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 64)},
        {"last segment cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(CutInsideLastSegment(good)))},
        {"32-bit class", withByte(4, 1)},
        {"executable type", withByte(16, 2)},
        {"other machine", withByte(18, 0x28)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(HotReload::LoadAssembly(c.bytes), std::invalid_argument) << c.what;
    }
}

TEST(HotReload, EntryPointIsRequiredAndItsFailureFailsTheLoad) {
    // Catches by type so that the message can be checked too. A missing entry point is an
    // invalid_argument, one that throws a runtime_error carrying the original text; neither type
    // derives from the other, so a mix-up escapes and fails the test.
    try {
        HotReload::LoadAssembly(ReadFile(LOGIC_no_entry));
        FAIL() << "loaded without an entry point";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "assembly has no entry point ZorvanAssemblyMain");
    }
    try {
        HotReload::LoadAssembly(ReadFile(LOGIC_throws));
        FAIL() << "a failing entry point went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "assembly entry point failed: logic refused to start");
    }
    // Neither failure leaves the library behind: a good one still loads and runs.
    EXPECT_EQ(NameOf(*HotReload::LoadAssembly(ReadFile(LOGIC_second))), "second");
}

// Exit takes statics down in reverse order of construction: the holder of the game logic goes
// after the runtime's own statics, and something destroyed after the holder still calls in.
TEST(HotReload, AProcessHoldingGameLogicInStaticsExitsCleanly) {
    // Merges stderr into the pipe, because sanitizer reports go there and are searched for below.
    const std::string command = std::string(EXIT_CHILD) + " " + LOGIC_first + " 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, child)) output.append(buffer, n);
    // Called after reading to the end of the output, so the child never blocks on a full pipe
    // while the parent waits for it.
    const int status = pclose(child);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    // The child returns 2 to 4 when its own setup fails, which tells such a failure from a bad
    // teardown.
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("loaded first\n"), std::string::npos) << output;
    // Printed by a destructor that runs after the child's last handle is gone, so the library's
    // code must still be mapped then.
    EXPECT_NE(output.find("late call into first\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    // The undefined behaviour sanitizer can report and carry on with exit code 0, so the status
    // alone is not enough.
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}
