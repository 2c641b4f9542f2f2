/*
 * Checks an ELF image from the outside in and throws at the first mismatch. The file header comes
 * first, then the bounds of the program header table, then each segment the loader depends on.
 * Each table or segment range is proven to lie inside the bytes before it is relied on.
 */
#include "engine/runtime/ElfImage.h"

#include <elf.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace zorvan::engine::detail {
namespace {

#if defined(__x86_64__)
constexpr uint16_t HostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t HostMachine = EM_AARCH64;
#else
#error "unsupported host architecture"
#endif

[[noreturn]] void Fail(const std::string& why) { throw std::invalid_argument("not a loadable library: " + why); }

// Subtracting after the first test cannot wrap, whereas offset + length could overflow and pass.
// With offset 90, length 20 and total 100, 20 exceeds the remaining 10 and the range is refused.
bool RangeFits(uint64_t offset, uint64_t length, uint64_t total) { return offset <= total && length <= total - offset; }

}  // namespace

void CheckLoadableElf(std::span<const uint8_t> bytes) {
    if (bytes.size() < sizeof(Elf64_Ehdr)) Fail("too short for an ELF header");
    Elf64_Ehdr eh;
    // Copied out because the bytes may not be aligned for the struct.
    std::memcpy(&eh, bytes.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) Fail("no ELF magic");
    if (eh.e_ident[EI_CLASS] != ELFCLASS64) Fail("not a 64-bit image");
    if (eh.e_ident[EI_DATA] != ELFDATA2LSB) Fail("not little-endian");
    if (eh.e_type != ET_DYN) Fail("not a shared object");
    if (eh.e_machine != HostMachine) Fail("built for another machine");
    // The loop below steps by the size of Elf64_Phdr, so the file's entry size must match it.
    if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0) Fail("no program headers");
    const uint64_t size = bytes.size();
    if (!RangeFits(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr), size)) Fail("program headers outside the file");
    bool loadable = false;
    for (uint16_t i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, bytes.data() + eh.e_phoff + uint64_t{i} * sizeof ph, sizeof ph);
        if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC) continue;
        if (!RangeFits(ph.p_offset, ph.p_filesz, size)) Fail("segment " + std::to_string(i) + " reaches past the end");
        // A segment may be larger in memory, where the remainder is zero-filled, but never the
        // reverse.
        if (ph.p_filesz > ph.p_memsz) Fail("segment " + std::to_string(i) + " larger on disk than in memory");
        loadable = loadable || ph.p_type == PT_LOAD;
    }
    // A dynamic segment alone is not enough, since it maps nothing by itself.
    if (!loadable) Fail("no loadable segment");
}

}  // namespace zorvan::engine::detail
