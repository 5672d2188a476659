/*
 * Pins down the command line's grammar: which arguments become which option fields, which defaults
 * fill the gaps, and the exact sentence given for a line that is refused. parseCommandLine returns
 * either the options or one message; tests of good lines go through parsed(), which unwraps the
 * options, while tests of refusals look at the message itself. Nothing is opened or rendered, so
 * the file names are mere strings. The ranges and words of the parameter options are also checked
 * against the table of expected parameters, so that the two cannot drift apart unnoticed.
 */
#include "ExpectedParameters.h"
#include "renderer/NumberText.h"
#include "renderer/RenderOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace vell::render
{
namespace
{
using Arguments = std::vector<std::string>;

// For lines that ought to parse. A refusal is recorded as a failure with its message, and default
// options are returned, so the caller's own checks still run and may add further failures after
// the real one.
RenderOptions parsed (const Arguments& arguments)
{
    auto result = parseCommandLine (arguments);
    if (auto* error = std::get_if<std::string> (&result))
    {
        ADD_FAILURE() << "unexpected error: " << *error;
        return {};
    }
    return std::get<RenderOptions> (result);
}

TEST (RenderOptions, PlainCommandLineLeavesEverySettingToTheProcessor)
{
    const auto options = parsed ({ "in.wav", "out.wav" });

    EXPECT_FALSE (options.showUsage);
    EXPECT_EQ (options.inputPath, "in.wav");
    EXPECT_EQ (options.outputPath, "out.wav");
    // An empty setting is not the same as a setting of 0: "--mass 0" stores a value, as the range
    // test below shows, while here nothing may be stored at all.
    for (const auto& setting : options.settings)
        EXPECT_FALSE (setting);
    EXPECT_FALSE (options.style || options.massRamp || options.liftRamp);
    EXPECT_EQ (options.blockSize, 512);
    // Asked through sampleFormat() because no --format was given: the answer then comes from the
    // container, and for WAV it is float32.
    EXPECT_EQ (options.sampleFormat(), SampleFormat::float32);
    EXPECT_TRUE (options.statePath.empty());
    EXPECT_TRUE (options.saveStatePath.empty());
}

TEST (RenderOptions, EveryOptionReachesItsField)
{
    // The line mixes the forms on purpose: paths before, between and after options, a value joined
    // by "=", a signed "+6", and "-0.3", which must be read as the value of --tone although it
    // starts with a dash. The first free argument is IN and the second OUT, however far apart they
    // stand.
    const auto options = parsed ({ "--mass", "0.6", "in.flac", "--lift=0.4", "--style", "spiral", "--tone", "-0.3",
                                   "--drive", "+6", "--voicing", "focus", "--block", "64", "--format", "pcm24",
                                   "--state", "old.state", "--save-state", "new.state", "out.wav" });

    EXPECT_EQ (options.inputPath, "in.flac");
    EXPECT_EQ (options.outputPath, "out.wav");
    // Compared exactly, not nearly: the text has to become the same float as the literal 0.6f.
    EXPECT_EQ (options[Parameter::mass], 0.6f);
    EXPECT_EQ (options[Parameter::lift], 0.4f);
    EXPECT_EQ (options.style, LiftStyle::spiral);
    EXPECT_EQ (options[Parameter::massTone], -0.3f);
    EXPECT_EQ (options[Parameter::massDrive], 6.0f);
    // A word option stores its item's number as a float. The items are tilt and focus in that
    // order, so focus is 1.
    EXPECT_EQ (options[Parameter::massVoicing], 1.0f);
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_EQ (options.format, SampleFormat::pcm24);
    EXPECT_EQ (options.statePath, "old.state");
    EXPECT_EQ (options.saveStatePath, "new.state");
}

TEST (RenderOptions, ValuesAtTheEndsOfTheirRangesAreAccepted)
{
    // Both ends belong to the range. The refusals just outside are in the table of bad lines:
    // -1.01 for --tone, 18.5 for --drive, 0 and 65537 for --block.
    const auto low = parsed ({ "a", "b", "--mass", "0", "--lift", "0", "--tone", "-1", "--drive", "-18", "--block", "1" });
    EXPECT_EQ (low[Parameter::mass], 0.0f);
    EXPECT_EQ (low[Parameter::massTone], -1.0f);
    EXPECT_EQ (low[Parameter::massDrive], -18.0f);
    EXPECT_EQ (low.blockSize, 1);

    // "1e0" shows that exponent notation is read as a number too.
    const auto high = parsed ({ "a", "b", "--mass", "1", "--lift", "1e0", "--tone", "1", "--drive", "18", "--block", "65536" });
    EXPECT_EQ (high[Parameter::lift], 1.0f);
    EXPECT_EQ (high[Parameter::massDrive], 18.0f);
    EXPECT_EQ (high.blockSize, 65536);
}

TEST (RenderOptions, EachStyleWordSelectsItsStyle)
{
    const std::pair<const char*, LiftStyle> cases[] { { "classic", LiftStyle::classic }, { "air", LiftStyle::air },
                                                      { "spiral", LiftStyle::spiral },   { "surge", LiftStyle::surge },
                                                      { "ascend", LiftStyle::ascend },   { "bloom", LiftStyle::bloom } };
    for (const auto& [word, style] : cases)
        EXPECT_EQ (parsed ({ "a", "b", "--style", word }).style, style) << word;
}

TEST (RenderOptions, EveryWordValueMatchesInAnyCase)
{
    // The words are tried capitalised, in full capitals and in mixed case, both as a separate
    // argument and after "=", since either form has to reach the same comparison.
    EXPECT_EQ (parsed ({ "a", "b", "--style", "Classic" }).style, LiftStyle::classic);
    EXPECT_EQ (parsed ({ "a", "b", "--style=BLOOM" }).style, LiftStyle::bloom);
    EXPECT_EQ (parsed ({ "a", "b", "--style", "sPiRaL" }).style, LiftStyle::spiral);
    EXPECT_EQ (parsed ({ "a", "b", "--voicing", "Focus" })[Parameter::massVoicing], 1.0f);
    EXPECT_EQ (parsed ({ "a", "b", "--voicing", "TILT" })[Parameter::massVoicing], 0.0f);
    EXPECT_EQ (parsed ({ "a", "b", "--format", "PCM24" }).format, SampleFormat::pcm24);
    EXPECT_EQ (parsed ({ "a", "b", "--format=Float" }).format, SampleFormat::float32);
    // --out-format is accepted only together with --out-dir, so these two lines have to be
    // batches.
    EXPECT_EQ (parsed ({ "--out-dir", "d", "--out-format", "AIFF", "a" }).container, Container::aiff);
    EXPECT_EQ (parsed ({ "--out-dir", "d", "--out-format", "Flac", "a" }).container, Container::flac);
}

TEST (RenderOptions, OutputTypeFollowsTheExtensionAndFormatDefaultsToWhatItHolds)
{
    struct Case
    {
        Arguments arguments;
        Container container;
        SampleFormat format;
    };
    // The format is the one asked for, or else the container's default: float32 for WAV, and pcm24
    // for AIFF and FLAC, which hold integers only. "dir.v2/out.aiff" has a dot in its directory
    // that must not be taken for the extension, and "/dev/null" has no extension at all and falls
    // back to WAV. The last row has no OUT, so its container comes from --out-format.
    const Case cases[] {
        { { "a", "out.wav" }, Container::wav, SampleFormat::float32 },
        { { "a", "OUT.WAV", "--format", "pcm16" }, Container::wav, SampleFormat::pcm16 },
        { { "a", "out.aif" }, Container::aiff, SampleFormat::pcm24 },
        { { "a", "dir.v2/out.aiff", "--format", "pcm16" }, Container::aiff, SampleFormat::pcm16 },
        { { "a", "out.flac" }, Container::flac, SampleFormat::pcm24 },
        { { "a", "/dev/null" }, Container::wav, SampleFormat::float32 },
        { { "--out-dir", "d", "a", "b", "--out-format", "flac" }, Container::flac, SampleFormat::pcm24 },
    };
    for (const auto& expected : cases)
    {
        const auto options = parsed (expected.arguments);
        EXPECT_EQ (options.container, expected.container) << expected.arguments[1];
        // sampleFormat() is compared rather than the format field, because half of the point is
        // the default used when --format is absent.
        EXPECT_EQ (options.sampleFormat(), expected.format) << expected.arguments[1];
    }
}

TEST (RenderOptions, SwitchesAndBatchOptionsReachTheirFields)
{
    // "r.PNG" also shows that the check for a .png name ignores case and that the path is kept as
    // it was typed.
    const auto single = parsed ({ "in.wav", "out.wav", "--no-dither", "--allow-truncated", "--report", "r.PNG" });
    EXPECT_FALSE (single.dither);
    EXPECT_TRUE (single.allowTruncated);
    EXPECT_EQ (single.reportPath, "r.PNG");
    EXPECT_FALSE (single.isBatch());

    // --report alone: the picture beside OUT; before an IN of a batch it does not take it.
    EXPECT_EQ (parsed ({ "in.wav", "renders/out.flac", "--report" }).reportPath, "renders/out.png");
    // With no extension to replace, .png is added to the name; the dot in "renders.d" belongs to
    // the directory and stays.
    EXPECT_EQ (parsed ({ "in.wav", "renders.d/out", "--report" }).reportPath, "renders.d/out.png");

    // The inputs are scattered among the options and must still be collected in order. For
    // perFileArguments, --out-dir, --report, --jobs and --out-format are left out, and what
    // remains keeps its order, with "--format" and "pcm16" joined into the single argument
    // "--format=pcm16".
    const auto batch = parsed ({ "--out-dir", "renders", "--report", "a.wav", "--jobs", "3", "--mass=0.5", "b.flac", "--no-dither",
                                 "--out-format", "aiff", "--format", "pcm16" });
    EXPECT_TRUE (batch.reportBesideOutput);
    EXPECT_TRUE (batch.isBatch());
    EXPECT_EQ (batch.outputDirectory, "renders");
    EXPECT_EQ (batch.batchInputs, (std::vector<std::string> { "a.wav", "b.flac" }));
    EXPECT_EQ (batch.jobs, 3);
    EXPECT_EQ (batch.container, Container::aiff);
    // What each file's own render is given: the options, without the batch's.
    EXPECT_EQ (batch.perFileArguments, (std::vector<std::string> { "--mass=0.5", "--no-dither", "--format=pcm16" }));
}

// Every parameter the renderer offers as an option of its own takes exactly the values the
// plug-in's parameter holds: its whole range, or its items by name in lower case.
TEST (RenderOptions, ParameterOptionsTakeTheParametersValues)
{
    // The row has to be a reference into the table, because its address gives its index below;
    // with a copy the pointer subtraction would mean nothing.
    for (const auto& row : expected::parameters)
    {
        if (row.renderOption.empty())
            continue;
        SCOPED_TRACE (row.id);
        const std::string option (row.renderOption);
        // The row's index is used as the Parameter value, so the expected table must list its rows
        // in the order of that enum.
        const auto parameter = (Parameter) (&row - expected::parameters.data());

        if (row.kind == expected::Kind::continuous)
        {
            // Each end is written out by formatNumber and must parse back to the identical float,
            // so this also holds the two conversions to each other.
            for (const float end : { row.minimum, row.maximum })
                EXPECT_EQ (parsed ({ "a", "b", option, formatNumber (end) })[parameter], end);

            // One whole unit past the top, so --drive, which ends at 18, is tried with 19 and must
            // answer "--drive 19 is outside -18..18". The assertion below comes first because
            // std::get throws if the line was accepted.
            const auto beyond = parseCommandLine ({ "a", "b", option, formatNumber (row.maximum + 1.0f) });
            ASSERT_TRUE (std::holds_alternative<std::string> (beyond));
            EXPECT_EQ (std::get<std::string> (beyond), option + " " + formatNumber (row.maximum + 1.0f) + " is outside "
                                                           + formatNumber (row.minimum) + ".." + formatNumber (row.maximum));
            continue;
        }

        // Items count up from the parameter's minimum: for --voicing, which starts at 0, tilt is 0
        // + 0 and focus is 0 + 1.
        for (std::size_t item = 0; item < row.choices.size(); ++item)
        {
            std::string word (row.choices[item]);
            // The lambda takes an unsigned char because std::tolower is undefined for negative
            // values other than EOF, which a plain char may hold.
            std::transform (word.begin(), word.end(), word.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
            EXPECT_EQ (parsed ({ "a", "b", option, word })[parameter], row.minimum + (float) item);
        }
    }
}

// The help's lines for the parameters, as a user reads them.
TEST (RenderOptions, HelpGivesEachParametersRangeAndTheFreshDefaults)
{
    const auto help = usageText();
    // Each text is looked for anywhere in the help, spacing and line end included, so a changed
    // column, range, word list or default fails here, while other lines may be added or moved
    // freely.
    for (const char* line : {
             "  --mass V              Mass amount, 0..1\n",
             "  --lift V              Lift amount, 0..1\n",
             "  --tone V              Mass tone, -1 (warm)..1 (bright)\n",
             "  --drive DB            Mass input drive, -18..18 dB\n",
             "  --voicing V           Mass voicing: tilt or focus\n",
             "  --style S             Lift style: classic, air, spiral, surge, ascend or bloom (any case)\n",
             "mass 0, lift 0, tone 0, drive 0 dB, voicing tilt, style bloom.\n",
             "Runs IN through Vellurant TAVORN block by block, as a host would, followed by 2.6 s of\n" })
        EXPECT_NE (help.find (line), std::string::npos) << line;
}

TEST (RenderOptions, RampsBecomeCurves)
{
    const auto options = parsed ({ "a", "b", "--lift-ramp", "0:0,8:1", "--mass-ramp", "0.5:0.25" });

    // Asserted rather than expected, because the lines below dereference both curves; the size
    // check after it guards the [1] in the same way.
    ASSERT_TRUE (options.liftRamp && options.massRamp);
    ASSERT_EQ (options.liftRamp->getPoints().size(), 2u);
    EXPECT_EQ (options.liftRamp->getPoints()[1].seconds, 8.0);
    EXPECT_EQ (options.liftRamp->getPoints()[1].value, 1.0f);
    // The only point lies at 0.5 s, so asking at 0 s shows that a curve holds its first value
    // before its first point.
    EXPECT_EQ (options.massRamp->valueAt (0.0), 0.25f);
}

TEST (RenderOptions, DoubleDashEndsTheOptionsAndTheSwitchesScriptsUse)
{
    // Without the "--", "-h" would ask for the help instead of naming IN. The --mass before it is
    // still read as an option.
    const auto dashed = parsed ({ "--mass", "0.5", "--", "-h", "--version" });
    EXPECT_FALSE (dashed.showUsage);
    EXPECT_FALSE (dashed.showVersion);
    EXPECT_EQ (dashed.inputPath, "-h");
    EXPECT_EQ (dashed.outputPath, "--version");

    const auto batch = parsed ({ "--out-dir", "d", "--", "-x.wav", "--y.wav" });
    EXPECT_EQ (batch.batchInputs, (Arguments { "-x.wav", "--y.wav" }));

    // --report stops before "--" rather than take it as its file.
    const auto beside = parsed ({ "--report", "--", "a.wav", "b.wav" });
    EXPECT_EQ (beside.reportPath, "b.png");

    // The short "-q" is passed on to each file's render under its long name, --quiet.
    const auto scripted = parsed ({ "a.wav", "b.wav", "-q", "--json" });
    EXPECT_TRUE (scripted.quiet);
    EXPECT_TRUE (scripted.json);
    EXPECT_EQ (scripted.perFileArguments, (Arguments { "--quiet", "--json" }));

    // The documented top of --jobs is accepted.
    EXPECT_EQ (parsed ({ "--out-dir", "d", "--jobs", "64", "a.wav" }).jobs, 64);

    // '-' after --report is standard output once IN and OUT are given, and IN before that.
    EXPECT_EQ (parsed ({ "a.wav", "b.wav", "--report", "-" }).reportPath, "-");
    // Unlike --report, --save-state cannot go without a value, and a lone "-" counts as one,
    // although an argument such as "--lift" in that place would not.
    EXPECT_EQ (parsed ({ "a.wav", "b.wav", "--save-state", "-" }).saveStatePath, "-");
    // IN has not been given yet, so --report leaves the "-" to it and "b.wav" becomes OUT.
    EXPECT_EQ (parsed ({ "--report", "-", "b.wav" }).inputPath, "-");
}

TEST (RenderOptions, HelpWinsOverEverythingElse)
{
    EXPECT_TRUE (parsed ({ "--help" }).showUsage);
    // The 7 is out of range and OUT is missing, yet the later -h still wins: a user who asks for
    // help must not be answered with an error.
    EXPECT_TRUE (parsed ({ "in.wav", "--mass", "7", "-h" }).showUsage);
    EXPECT_NE (usageText().find ("Usage: tavorn-render IN OUT"), std::string::npos);
}

// A refused line and the whole message expected for it, without the "tavorn-render: " that the
// command puts in front when it prints.
struct BadCommandLine
{
    Arguments arguments;
    std::string message;
};

TEST (RenderOptions, EachBadCommandLineNamesItsProblem)
{
    // Some rows rest on fine distinctions. In "a -- --mass b" the dashes make --mass the OUT, so b
    // is one argument too many. "-0.1" after --lift is a value out of range, but "--lift" after
    // --mass means that the value is missing. "0:0," ends in an empty point, which is quoted as
    // ''. Ramp times must rise strictly, so 4 after 4 is refused just like 2 after 4. For
    // "out.wav.tmp" only the last extension counts.
    const BadCommandLine cases[] {
        { {}, "missing IN and OUT files" },
        { { "in.wav" }, "missing OUT file" },
        { { "a", "b", "c" }, "unexpected argument 'c' after IN and OUT" },
        { { "", "b" }, "IN is an empty path" },
        { { "a", "b", "--frobnicate", "1" }, "unknown option --frobnicate" },
        { { "a", "b", "-m", "1" }, "unknown option -m" },
        { { "a", "b", "--", "c" }, "unexpected argument 'c' after IN and OUT" },
        { { "a", "--", "--mass", "b" }, "unexpected argument 'b' after IN and OUT" },
        { { "--", "-a" }, "missing OUT file" },
        { { "a", "b", "--mass" }, "--mass needs a value" },
        { { "a", "b", "--mass", "--lift", "0.4" }, "--mass needs a value" },
        { { "a", "b", "--mass=" }, "--mass needs a value" },
        { { "a", "b", "--state", "" }, "--state needs a value" },
        { { "a", "b", "--mass", "1.5" }, "--mass 1.5 is outside 0..1" },
        { { "a", "b", "--lift", "-0.1" }, "--lift -0.1 is outside 0..1" },
        { { "a", "b", "--tone", "-1.01" }, "--tone -1.01 is outside -1..1" },
        { { "a", "b", "--drive", "18.5" }, "--drive 18.5 is outside -18..18" },
        { { "a", "b", "--mass", "0.6x" }, "--mass '0.6x' is not a number" },
        { { "a", "b", "--mass", "nan" }, "--mass 'nan' is not a number" },
        { { "a", "b", "--drive", "inf" }, "--drive 'inf' is not a number" },
        { { "a", "b", "--drive", "+-3" }, "--drive '+-3' is not a number" },
        { { "a", "b", "--mass", "0,5" }, "--mass '0,5' is not a number" },
        { { "a", "b", "--style", "loud" }, "--style 'loud' is not one of classic, air, spiral, surge, ascend, bloom" },
        { { "a", "b", "--voicing", "wide" }, "--voicing 'wide' is not one of tilt, focus" },
        { { "a", "b", "--format", "pcm8" }, "--format 'pcm8' is not one of float, pcm24, pcm16" },
        { { "a", "b", "--block", "0" }, "--block 0 is outside 1..65536" },
        { { "a", "b", "--block", "65537" }, "--block 65537 is outside 1..65536" },
        { { "a", "b", "--block", "12.5" }, "--block '12.5' is not a whole number" },
        { { "a", "b", "--mass", "0.1", "--mass=0.2" }, "--mass is given twice" },
        { { "a", "b", "--mass", "0.5", "--mass-ramp", "0:0" }, "--mass and --mass-ramp both set Mass; give one of them" },
        { { "a", "b", "--lift-ramp", "0:0", "--lift", "1" }, "--lift and --lift-ramp both set Lift; give one of them" },
        { { "a", "b", "--lift-ramp", "0:0,8" }, "--lift-ramp point '8' is not seconds:value" },
        { { "a", "b", "--lift-ramp", "0:0," }, "--lift-ramp point '' is not seconds:value" },
        { { "a", "b", "--lift-ramp", "0:0:1" }, "--lift-ramp point '0:0:1' is not seconds:value" },
        { { "a", "b", "--lift-ramp", "0:0,8:1.5" }, "--lift-ramp value 1.5 is outside 0..1" },
        { { "a", "b", "--mass-ramp", "-1:0" }, "--mass-ramp point '-1:0' has a negative time" },
        { { "a", "b", "--lift-ramp", "4:0,2:1" }, "--lift-ramp times must rise: '2:1' comes after 4 s" },
        { { "a", "b", "--lift-ramp", "4:0,4:1" }, "--lift-ramp times must rise: '4:1' comes after 4 s" },
        { { "a", "out.mp3" }, "OUT 'out.mp3' is not a file the renderer writes; name it .wav, .aif, .aiff or .flac" },
        { { "a", "out.wav.tmp" }, "OUT 'out.wav.tmp' is not a file the renderer writes; name it .wav, .aif, .aiff or .flac" },
        { { "a", "out.flac", "--format", "float" }, "--format float: FLAC holds integer samples only; use pcm24 or pcm16" },
        { { "a", "out.aiff", "--format=float" }, "--format float: AIFF holds integer samples only; use pcm24 or pcm16" },
        { { "a", "b", "--no-dither=yes" }, "--no-dither takes no value" },
        { { "a", "b", "--allow-truncated", "--allow-truncated" }, "--allow-truncated is given twice" },
        { { "a", "b", "--report", "r.jpg" }, "--report 'r.jpg' is not a .png file" },
        { { "a", "b", "--jobs", "2" }, "--jobs is for a batch; give --out-dir too" },
        { { "a", "b", "--out-format", "flac" }, "--out-format is for a batch; give --out-dir too" },
        { { "--out-dir", "d" }, "missing IN files for --out-dir" },
        { { "--out-dir", "d", "a", "--save-state", "s" }, "--save-state writes one file; it cannot go with --out-dir" },
        { { "--out-dir", "d", "a", "--report", "r.png" }, "--report in a batch takes no file: each picture goes beside its output" },
        { { "-", "-", "--report" }, "--report needs a FILE.png when OUT is standard output" },
        { { "--out-dir", "d", "-" }, "a batch reads files; standard input ('-') is for a single render" },
        { { "--out-dir", "d", "a", "--jobs", "0" }, "--jobs 0 is outside 1..64" },
        { { "--out-dir", "d", "a", "--jobs", "65" }, "--jobs 65 is outside 1..64" },
        { { "a", "-", "--save-state", "-" }, "OUT and --save-state cannot both be standard output ('-')" },
        { { "a", "b", "--save-state=-", "--report=-" }, "--save-state and --report cannot both be standard output ('-')" },
        { { "a", "b", "--quiet", "-q" }, "--quiet is given twice" },
        { { "a", "b", "--json=yes" }, "--json takes no value" },
        { { "--out-dir", "d", "a", "--out-format", "mp3" }, "--out-format 'mp3' is not one of wav, aiff, flac" },
        { { "--out-dir", "d", "a", "--out-format", "flac", "--format", "float" }, "--format float: FLAC holds integer samples only; use pcm24 or pcm16" },
    };

    // The rows are independent, and the expected message is printed with a failure because the
    // arguments alone would not tell which row it was.
    for (const auto& bad : cases)
    {
        const auto result = parseCommandLine (bad.arguments);
        const auto* message = std::get_if<std::string> (&result);
        // A line accepted by mistake gives a null pointer here, so the test has to stop before the
        // dereference; the rows after it are then not tried.
        ASSERT_NE (message, nullptr) << bad.message;
        EXPECT_EQ (*message, bad.message);
        // The command prints a refusal as one line and adds the line end itself, so the message
        // may not contain one.
        EXPECT_EQ (message->find ('\n'), std::string::npos);
    }
}

} // namespace
} // namespace vell::render
