/*
 * Finds where named functions sit in memory by pairing the running process with the module's file
 * on disk. The dynamic loader says whether the module is loaded and at what offset; the file's ELF
 * symbol table gives each function's link-time address and size, and the sum is the run-time
 * range. Results are kept for the life of the process, so a repeated query skips the file. Failure
 * at any stage gives an empty list, not an error.
 */
#include "CodeSymbols.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace vell::testing
{
namespace
{
    std::string readFile (const char* path)
    {
        std::ifstream stream (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    }

    // Gives a view into the file's bytes, valid only while that string lives, or nullptr if the
    // records don't all fit. Testing the offset first keeps the subtraction from wrapping, and
    // dividing avoids an overflowing count * size. With 100 bytes, offset 40 and 24-byte records,
    // 60 / 24 allows two; asking for three gives nullptr.
    template <typename Record>
    const Record* recordAt (const std::string& file, std::uint64_t offset, std::uint64_t count = 1)
    {
        if (offset > file.size() || count > (file.size() - offset) / sizeof (Record))
            return nullptr;
        return reinterpret_cast<const Record*> (file.data() + offset);
    }

    std::vector<RealTimeAudit::CodeRange> rangesIn (const std::string& file, std::uintptr_t loadBias,
                                                    const std::vector<std::string>& namePrefixes)
    {
        std::vector<RealTimeAudit::CodeRange> ranges;
        const auto* header = recordAt<Elf64_Ehdr> (file, 0);
        if (header == nullptr || std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
            return ranges;

        const auto* sections = recordAt<Elf64_Shdr> (file, header->e_shoff, header->e_shnum);
        if (sections == nullptr)
            return ranges;

        for (int s = 0; s < header->e_shnum; ++s)
        {
            const auto& table = sections[s];
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
                continue;

            // A symbol table's sh_link is the index of the section holding its names.
            const auto& names = sections[table.sh_link];
            const auto numSymbols = table.sh_size / sizeof (Elf64_Sym);
            const auto* symbols = recordAt<Elf64_Sym> (file, table.sh_offset, numSymbols);
            const auto* text = recordAt<char> (file, names.sh_offset, names.sh_size);
            if (symbols == nullptr || text == nullptr)
                continue;

            for (std::uint64_t i = 0; i < numSymbols; ++i)
            {
                const auto& symbol = symbols[i];
                // A size of zero, as imported functions have, would give an empty range.
                if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_size == 0 || symbol.st_name >= names.sh_size)
                    continue;

                const std::string_view name (text + symbol.st_name, strnlen (text + symbol.st_name, names.sh_size - symbol.st_name));
                // A name matching two prefixes is listed twice. With a bias of 0x10000, a symbol
                // at 0x1200 of size 0x40 gives 0x11200 to 0x11240, end exclusive.
                for (const auto& prefix : namePrefixes)
                    if (name.starts_with (prefix))
                        ranges.push_back ({ loadBias + symbol.st_value, loadBias + symbol.st_value + symbol.st_size });
            }
        }
        return ranges;
    }

    // The same file loaded at the same place gives the same answer; a host loads and unloads a
    // module many times over, and a sanitizer build's module is large to read.
    struct Answer
    {
        std::string path;
        std::uintptr_t loadBias;
        std::vector<std::string> namePrefixes;
        std::vector<RealTimeAudit::CodeRange> ranges;
    };
} // namespace

std::vector<RealTimeAudit::CodeRange> functionsIn (const char* loadedModulePath, std::initializer_list<const char*> namePrefixes)
{
    // RTLD_NOLOAD only finds a module already loaded, but success still takes a reference, which
    // dlclose gives back.
    void* module = dlopen (loadedModulePath, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return {};

    link_map* map = nullptr;
    const bool loaded = dlinfo (module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr;
    const auto loadBias = loaded ? (std::uintptr_t) map->l_addr : 0;
    dlclose (module); // whoever loaded it keeps it loaded
    if (! loaded)
        return {};

    const std::string path = loadedModulePath != nullptr ? loadedModulePath : "/proc/self/exe";
    const std::vector<std::string> prefixes (namePrefixes.begin(), namePrefixes.end());

    static std::vector<Answer> answers;
    // The bias is part of the key because a module reloaded elsewhere has different ranges.
    for (const auto& answer : answers)
        if (answer.path == path && answer.loadBias == loadBias && answer.namePrefixes == prefixes)
            return answer.ranges;

    answers.push_back ({ path, loadBias, prefixes, rangesIn (readFile (path.c_str()), loadBias, prefixes) });
    return answers.back().ranges;
}

} // namespace vell::testing
