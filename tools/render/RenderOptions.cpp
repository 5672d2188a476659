/*
 * Turns the command line into a RenderOptions value, or into one line saying what is wrong with
 * it. parseCommandLine walks the arguments once, sorting them into file paths and options; for
 * each option it checks the name, then repetition, then that a value is there, and hands the pair
 * to readOption, which picks the reader. The readers share one convention: an empty Error means
 * success, and the target is written only once the text has passed its checks. The first error
 * ends the parse, so no partly filled options reach the caller. Missing files and conflicting
 * settings are judged last, when every argument has been seen.
 */
#include "RenderOptions.h"

#include "NumberText.h"

#include <algorithm>
#include <array>
#include <set>

namespace vell::render
{
namespace
{
    using Error = std::optional<std::string>;

    std::string quoted (std::string_view text)
    {
        std::string result (1, '\'');
        result.append (text).push_back ('\'');
        return result;
    }

    // Both ends of the range are accepted, so --drive takes -18 and 18 themselves but not 18.5.
    // The target stays empty on failure, and an empty target is what tells the renderer to keep
    // the processor's own value.
    Error readAmount (std::optional<float>& target, const std::string& option, std::string_view text, ParameterRange range)
    {
        const auto value = parseFiniteFloat (text);
        if (! value)
            return option + " " + quoted (text) + " is not a number";
        if (! range.contains (*value))
            return option + " " + std::string (text) + " is outside " + range.describe();

        target = *value;
        return std::nullopt;
    }

    Error readRamp (std::optional<AutomationCurve>& target, const std::string& option, std::string_view text, ParameterRange range)
    {
        // The parser gets the option name and the range so that its message can stand as it is;
        // this function only moves the curve or the error out of the variant.
        auto curve = parseAutomationCurve (option, text, range);
        if (auto* error = std::get_if<std::string> (&curve))
            return *error;

        target = std::get<AutomationCurve> (std::move (curve));
        return std::nullopt;
    }

    // A word from a fixed list: the position in the list becomes the enum value.
    template <typename Enum, size_t size>
    Error readChoice (std::optional<Enum>& target, const std::string& option, std::string_view text,
                      const std::array<std::string_view, size>& words)
    {
        const auto found = std::find (words.begin(), words.end(), text);
        if (found == words.end())
        {
            std::string list;
            for (const auto word : words)
                list += (list.empty() ? "" : ", ") + std::string (word);
            return option + " " + quoted (text) + " is not one of " + list;
        }

        // The cast is right only while the word list has the same order as the enum: "focus" is
        // found at index 1, and Voicing::focus is 1. Reordering either side alone would silently
        // select the wrong setting.
        target = (Enum) (found - words.begin());
        return std::nullopt;
    }

    // Used by position like the two lists below, so these words must follow the order of
    // LiftStyle.
    constexpr auto styleWords = liftStyleWords;
    constexpr std::array<std::string_view, 2> voicingWords { "tilt", "focus" };
    constexpr std::array<std::string_view, 2> formatWords { "float", "pcm24" };

    Error readBlockSize (RenderOptions& options, const std::string& option, std::string_view text)
    {
        const auto value = parseWholeNumber (text);
        if (! value)
            return option + " " + quoted (text) + " is not a whole number";
        if (*value < smallestBlockSize || *value > largestBlockSize)
            return option + " " + std::string (text) + " is outside " + std::to_string (smallestBlockSize) + ".."
                   + std::to_string (largestBlockSize);

        options.blockSize = *value;
        return std::nullopt;
    }

    // Every name here needs its own branch in readOption, apart from --format, which is what
    // remains when no branch matches. A name added only here would have its value read as a sample
    // format.
    constexpr std::string_view optionNames[] { "--mass",  "--lift",    "--tone",  "--drive",  "--mass-ramp", "--lift-ramp",
                                               "--style", "--voicing", "--block", "--format", "--state",     "--save-state" };

    bool isKnownOption (std::string_view option)
    {
        return std::find (std::begin (optionNames), std::end (optionNames), option) != std::end (optionNames);
    }

    Error readOption (RenderOptions& options, const std::string& option, std::string_view value)
    {
        if (option == "--mass")       return readAmount (options.mass, option, value, massRange);
        if (option == "--lift")       return readAmount (options.lift, option, value, liftRange);
        if (option == "--tone")       return readAmount (options.tone, option, value, toneRange);
        if (option == "--drive")      return readAmount (options.drive, option, value, driveRange);
        if (option == "--mass-ramp")  return readRamp (options.massRamp, option, value, massRange);
        if (option == "--lift-ramp")  return readRamp (options.liftRamp, option, value, liftRange);
        if (option == "--style")      return readChoice (options.style, option, value, styleWords);
        if (option == "--voicing")    return readChoice (options.voicing, option, value, voicingWords);
        if (option == "--block")      return readBlockSize (options, option, value);
        // The main loop has already refused empty values, so an empty path in the options can only
        // mean that the option was not given.
        if (option == "--state")      { options.statePath = value; return std::nullopt; }
        if (option == "--save-state") { options.saveStatePath = value; return std::nullopt; }

        // Only --format gets this far. The field is a plain value with a default, not an optional,
        // so the word is read into a local first and float32 stays in place if it is not
        // recognised.
        std::optional<SampleFormat> format;
        auto error = readChoice (format, option, value, formatWords);
        if (format)
            options.format = *format;
        return error;
    }

    // Needs something after the two dashes, so neither "--" nor a negative number such as "-0.3"
    // counts as an option. That is what lets a negative number follow --tone as a separate
    // argument.
    bool looksLikeOption (std::string_view argument)
    {
        return argument.size() > 2 && argument.substr (0, 2) == "--";
    }

    bool asksForUsage (const std::string& argument)
    {
        return argument == "-h" || argument == "--help";
    }

    // A fixed value and a ramp for the same parameter would fight over it at every block.
    Error checkNoConflicts (const RenderOptions& options)
    {
        // Tests whether the settings were given, not what they hold, so --mass 0 beside a
        // --mass-ramp is a conflict too.
        if (options.mass && options.massRamp)
            return std::string ("--mass and --mass-ramp both set Mass; give one of them");
        if (options.lift && options.liftRamp)
            return std::string ("--lift and --lift-ramp both set Lift; give one of them");
        return std::nullopt;
    }
} // namespace

std::variant<RenderOptions, std::string> parseCommandLine (const std::vector<std::string>& arguments)
{
    RenderOptions options;

    // Comes before any other check, so a request for help wins over errors elsewhere on the line.
    // It looks at every argument, including one standing where an option's value would be.
    if (std::any_of (arguments.begin(), arguments.end(), asksForUsage))
    {
        options.showUsage = true;
        return options;
    }

    std::vector<std::string> files;
    std::set<std::string> given;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! looksLikeOption (argument))
        {
            // Reached by "-x", by "--" alone, and by a negative number that no option took as its
            // value. A single "-" passes on and is kept as a path.
            if (argument.size() > 1 && argument.front() == '-')
                return "unknown option " + argument;
            if (argument.empty())
                return std::string (files.empty() ? "IN" : "OUT") + " is an empty path";
            if (files.size() == 2)
                return "unexpected argument " + quoted (argument) + " after IN and OUT";
            files.push_back (argument);
            continue;
        }

        // Both "--mass 0.6" and "--mass=0.6". A value may start with one '-' (--tone -0.3).
        std::string option = argument;
        std::optional<std::string> value;
        // Splits at the first '=' only, so a value may contain more of them: "--state=a=b" gives
        // the option --state and the value "a=b".
        if (const auto equals = argument.find ('='); equals != std::string::npos)
        {
            option = argument.substr (0, equals);
            value = argument.substr (equals + 1);
        }
        else if (i + 1 < arguments.size() && ! looksLikeOption (arguments[i + 1]))
        {
            // Advancing i here consumes the value, so the loop does not see it again as a file. In
            // "--mass --lift 0.5" the next argument looks like an option, so --mass is left
            // without a value and reported below.
            value = arguments[++i];
        }

        if (! isKnownOption (option))
            return "unknown option " + option;
        // The name is stored without its "=value" part, so "--mass 0.6 --mass=0.6" counts as a
        // repetition.
        if (! given.insert (option).second)
            return option + " is given twice";
        if (! value || value->empty())
            return option + " needs a value";
        if (auto error = readOption (options, option, *value))
            return *error;
    }

    if (files.size() < 2)
        return std::string (files.empty() ? "missing IN and OUT files" : "missing OUT file");

    options.inputPath = files[0];
    options.outputPath = files[1];

    // Has to wait for the end of the loop, because the two conflicting options may come in either
    // order.
    if (auto error = checkNoConflicts (options))
        return *error;

    return options;
}

// The ranges, words and defaults in this text are typed by hand. A change to the ranges in
// ParameterRange.h, the block size limits, the word lists or the RenderOptions defaults has to be
// repeated here.
std::string usageText()
{
    return "usage: tavorn-render IN OUT [options]\n"
           "\n"
           "Runs IN (WAV, AIFF or FLAC, mono or stereo) through Vellurant TAVORN block by block,\n"
           "as a host would, followed by 2.6 s of silence for the tail, and writes OUT as WAV at\n"
           "the input's sample rate. Settings not given keep those of the state loaded with\n"
           "--state, or else a fresh plug-in's: Mass 0, Lift 0, style bloom, tone 0, drive 0 dB,\n"
           "voicing tilt.\n"
           "\n"
           "  --mass V              Mass amount, 0..1\n"
           "  --lift V              Lift amount, 0..1\n"
           "  --style S             Lift style: classic, air, spiral, surge, ascend or bloom\n"
           "  --tone V              Mass tone, -1 (warm)..1 (bright)\n"
           "  --drive DB            Mass input drive, -18..18 dB\n"
           "  --voicing V           Mass voicing: tilt or focus\n"
           "  --mass-ramp T:V,...   automate Mass: seconds:value points, linear in between,\n"
           "                        held before the first and after the last\n"
           "  --lift-ramp T:V,...   automate Lift the same way, e.g. 0:0,8:1\n"
           "  --block N             block size in samples, 1..65536 (default 512)\n"
           "  --format F            float (32-bit, default) or pcm24\n"
           "  --state FILE          load a saved state first; the options above override it\n"
           "  --save-state FILE     write the plug-in's state at the end\n"
           "  -h, --help            show this text\n";
}

} // namespace vell::render
