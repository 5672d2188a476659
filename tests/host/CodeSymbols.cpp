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

    template <typename Record>
    const Record* recordAt (const std::string& file, std::uint64_t offset, std::uint64_t count = 1)
    {
        if (offset > file.size() || count > (file.size() - offset) / sizeof (Record))
            return nullptr;
        return reinterpret_cast<const Record*> (file.data() + offset);
    }
} // namespace

std::vector<RealTimeAudit::CodeRange> functionsIn (const char* loadedModulePath, std::initializer_list<const char*> namePrefixes)
{
    std::vector<RealTimeAudit::CodeRange> ranges;

    void* module = dlopen (loadedModulePath, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return ranges;

    link_map* map = nullptr;
    const bool loaded = dlinfo (module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr;
    const auto loadBias = loaded ? (std::uintptr_t) map->l_addr : 0;
    dlclose (module); // whoever loaded it keeps it loaded
    if (! loaded)
        return ranges;

    const auto file = readFile (loadedModulePath != nullptr ? loadedModulePath : "/proc/self/exe");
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

        const auto& names = sections[table.sh_link];
        const auto numSymbols = table.sh_size / sizeof (Elf64_Sym);
        const auto* symbols = recordAt<Elf64_Sym> (file, table.sh_offset, numSymbols);
        if (symbols == nullptr || recordAt<char> (file, names.sh_offset, names.sh_size) == nullptr)
            continue;

        for (std::uint64_t i = 0; i < numSymbols; ++i)
        {
            const auto& symbol = symbols[i];
            if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_size == 0 || symbol.st_name >= names.sh_size)
                continue;

            const std::string_view name (file.data() + names.sh_offset + symbol.st_name,
                                         strnlen (file.data() + names.sh_offset + symbol.st_name, names.sh_size - symbol.st_name));
            for (const auto* prefix : namePrefixes)
                if (name.starts_with (prefix))
                    ranges.push_back ({ loadBias + symbol.st_value, loadBias + symbol.st_value + symbol.st_size });
        }
    }

    return ranges;
}

} // namespace vell::testing
