// Eight 12 s stereo files (the demo clip) rendered as one batch, with --jobs 1 and --jobs 2.
// On a machine with two free cores the second takes about half the time of the first.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// Runs a program to its end and returns its exit code, or 1 if it could not be started or was
// ended by a signal. The first argument must be a path, since posix_spawn does not search PATH.
int runQuietly (std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    // The pointers refer to the strings in arguments, which must stay unchanged until the spawn.
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Only standard output is discarded; error messages still reach the terminal.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", 01, 0);
    pid_t child = 0;
    const int failed = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    int status = 1;
    if (failed == 0)
        ::waitpid (child, &status, 0);
    return failed == 0 && WIFEXITED (status) ? WEXITSTATUS (status) : 1;
}

struct Material
{
    Material()
    {
        // The process id keeps concurrent runs out of each other's folder.
        folder = fs::temp_directory_path() / ("tavorn-batch-bench-" + std::to_string (::getpid()));
        fs::create_directories (folder / "out");
        const auto dry = folder / "dry.wav";
        // Leaves inputs empty, which the benchmark detects by their count.
        if (runQuietly ({ TAVORN_DEMO_MATERIAL_TOOL, dry.string() }) != 0)
            return;
        for (int i = 0; i < 8; ++i)
        {
            const auto copy = folder / ("stem-" + std::to_string (i) + ".wav");
            fs::copy_file (dry, copy);
            inputs.push_back (copy.string());
        }
    }

    ~Material() { fs::remove_all (folder); }

    fs::path folder;
    std::vector<std::string> inputs;
};

void batchOfEight (benchmark::State& state)
{
    // Built once and shared by both job counts, outside the timed loop; the folder is removed at
    // program exit.
    static const Material material;
    if (material.inputs.size() != 8)
    {
        state.SkipWithError ("could not make the demo material");
        return;
    }

    std::vector<std::string> arguments { TAVORN_RENDER_TOOL, "--out-dir", (material.folder / "out").string(), "--jobs",
                                         std::to_string (state.range (0)), "--mass", "0.7", "--lift-ramp", "0:0,10:1" };
    arguments.insert (arguments.end(), material.inputs.begin(), material.inputs.end());

    for (auto _ : state)
        if (runQuietly (arguments) != 0)
            state.SkipWithError ("the batch failed");
}

// Wall time is what counts here: the rendering happens in a child process, whose CPU time is not
// part of this one's.
BENCHMARK (batchOfEight)->ArgName ("jobs")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
