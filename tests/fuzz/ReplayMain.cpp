// Runs a fuzz target over the files and folders given, once per file, without libFuzzer: the
// committed corpus and every input that ever broke a target are replayed this way in the
// ordinary test run. A target that finds a fault aborts, which fails the run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);

namespace
{
int replay (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    std::printf ("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
    std::fflush (stdout);
    LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);

    int inputs = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path (argv[i]);
        if (std::filesystem::is_directory (path))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator (path))
                if (entry.is_regular_file())
                    inputs += replay (entry.path());
        }
        else
        {
            inputs += replay (path);
        }
    }

    std::printf ("replayed %d inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}
