/*
 * Turns the command line into a RenderOptions or one error message, and builds the help and
 * version texts. parseCommandLine looks for help and version first, then walks the arguments once:
 * files are collected, switches go to setFlag and options with a value to readOption. After the
 * walk, placeFiles assigns the paths and settles the container, and the last checks compare
 * settings with one another. The set of given names catches repeats, and perFileArguments gathers
 * the options that are not about the batch itself. Much of the help comes from the same tables the
 * parser matches against.
 */
#include "RenderOptions.h"

#include "NumberText.h"
#include "engine/EngineSettings.h"
#include "ProductIdentity.h"

#include <algorithm>
#include <array>
#include <cctype>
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

    // Reads a number for a continuous parameter. target is written only once the text has parsed
    // and lies within the range, both ends included, so an error leaves it as it was.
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
        auto curve = parseAutomationCurve (option, text, range);
        if (auto* error = std::get_if<std::string> (&curve))
            return *error;

        target = std::get<AutomationCurve> (std::move (curve));
        return std::nullopt;
    }

    // The README and the editor write names capitalised ("Classic", "Focus", "PCM24" in prose);
    // any spelling is the same word.
    bool sameWordIgnoringCase (std::string_view a, std::string_view b)
    {
        // The four-iterator form of std::equal also compares lengths, so "pcm" does not match
        // "pcm24". The characters arrive as unsigned char because std::tolower is undefined for
        // most negative values.
        return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                           [] (unsigned char x, unsigned char y) { return std::tolower (x) == std::tolower (y); });
    }

    // A word from a fixed list: the position in the list becomes the enum value.
    template <typename Enum, typename Words>
    Error readChoice (std::optional<Enum>& target, const std::string& option, std::string_view text,
                      const Words& words, bool (*matches) (std::string_view, std::string_view) = sameWordIgnoringCase)
    {
        const auto found = std::find_if (words.begin(), words.end(), [&] (std::string_view word) { return matches (word, text); });
        if (found == words.end())
        {
            std::string list;
            for (const auto& word : words)
                list += (list.empty() ? "" : ", ") + std::string (word);
            return option + " " + quoted (text) + " is not one of " + list;
        }

        // The cast relies on the words standing in the order of the enumerators, counted from 0:
        // "pcm24" is at position 1 of formatWords, which is SampleFormat::pcm24.
        target = (Enum) (found - words.begin());
        return std::nullopt;
    }

    constexpr auto styleWords = liftStyleWords;
    // Same order as SampleFormat: float32, pcm24, pcm16. Reordering either one alone would
    // silently store the wrong format.
    constexpr std::array<std::string_view, 3> formatWords { "float", "pcm24", "pcm16" };
    // Same order as Container, for the same reason.
    constexpr std::array<std::string_view, 3> containerWords { "wav", "aiff", "flac" };

    // Both limits are accepted values, and blockSize is left alone when the text is refused. The
    // message takes its limits from the same constants as the test.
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

    Error readJobs (RenderOptions& options, const std::string& option, std::string_view text)
    {
        const auto value = parseWholeNumber (text);
        if (! value)
            return option + " " + quoted (text) + " is not a whole number";
        // 0 is refused rather than read as a request for the default; leaving --jobs out is the
        // way to get that.
        if (*value < 1 || *value > largestJobCount)
            return option + " " + std::string (text) + " is outside 1.." + std::to_string (largestJobCount);

        options.jobs = *value;
        return std::nullopt;
    }

    std::string lowerCase (std::string_view text)
    {
        std::string lower (text);
        std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        return lower;
    }

    // Tells whether an argument after a bare --report is to be kept as an IN or OUT and not taken
    // as the picture's file. .ogg is included because it can be an IN, although containerForPath
    // does not offer it for OUT. The test is on the name alone, so the file need not exist.
    bool namesAudio (std::string_view text)
    {
        const auto dot = text.rfind ('.');
        const auto extension = lowerCase (dot == std::string_view::npos ? "" : text.substr (dot));
        return text == "-" || extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".flac"
               || extension == ".ogg";
    }

    // OUT's name with .png in place of its extension.
    std::string pictureBeside (const std::string& outputPath)
    {
        const auto slash = outputPath.rfind ('/');
        const auto dot = outputPath.rfind ('.');
        // A dot before the last slash belongs to a directory, and one right after it starts a
        // hidden name. "v1.2/out" becomes "v1.2/out.png", "takes/out.wav" becomes "takes/out.png"
        // and "takes/.wav" becomes "takes/.wav.png".
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
        return (hasExtension ? outputPath.substr (0, dot) : outputPath) + ".png";
    }

    // A picture file ends in .png; a name without an extension (/dev/null) is taken as it is.
    Error readReportPath (RenderOptions& options, const std::string& option, std::string_view text)
    {
        const auto name = text.substr (text.rfind ('/') == std::string_view::npos ? 0 : text.rfind ('/') + 1);
        const auto dot = name.rfind ('.');
        std::string extension (dot == std::string_view::npos || dot == 0 ? "" : name.substr (dot));
        std::transform (extension.begin(), extension.end(), extension.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        // "levels.PNG" passes, "levels.jpg" is refused, and "-" passes because it has no dot.
        if (! extension.empty() && extension != ".png")
            return option + " " + quoted (text) + " is not a .png file";

        options.reportPath = text;
        return std::nullopt;
    }

    // The options that are not a parameter of their own.
    constexpr std::string_view optionNames[] { "--mass-ramp", "--lift-ramp", "--style",   "--block",
                                               "--format",    "--state",     "--save-state", "--report",
                                               "--out-dir",   "--jobs",      "--out-format" };

    // The parameter an option of the form --word sets, if it is one.
    const ParameterSpec* parameterOption (std::string_view option)
    {
        // An empty optionWord belongs to a parameter without an option. Skipping it matters:
        // "--=1" leaves the option "--", whose rest is empty and would match it. The returned
        // pointer refers to the table's own entry, so the caller has nothing to release.
        for (const auto& spec : parameterTable)
            if (! spec.optionWord.empty() && option.substr (0, 2) == "--" && option.substr (2) == spec.optionWord)
                return &spec;
        return nullptr;
    }

    // What a command line types for an item of a choice: its name in lower case.
    std::vector<std::string> choiceWords (const ParameterSpec& spec)
    {
        // The position of a word equals that of its choice in the table, which readParameter and
        // defaultsText depend on when they turn words into values and back.
        std::vector<std::string> words;
        for (const auto choice : spec.choices)
        {
            std::string word (choice);
            std::transform (word.begin(), word.end(), word.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
            words.push_back (word);
        }
        return words;
    }

    Error readParameter (RenderOptions& options, const ParameterSpec& spec, const std::string& option, std::string_view text)
    {
        if (spec.kind == ParameterKind::continuous)
            return readAmount (options[spec.parameter], option, text, rangeOf (spec.parameter));

        std::optional<int> index;
        auto error = readChoice (index, option, text, choiceWords (spec));
        // The stored value is the word's position counted from the parameter's minimum: with a
        // minimum of 0 the third word stores 2, with a minimum of 1 it stores 3. On an unknown
        // word index stays empty and nothing is stored.
        if (index)
            options[spec.parameter] = spec.minimum + (float) *index;
        return error;
    }

    // Options that are switches: they take no value.
    constexpr std::string_view flagNames[] { "--no-dither", "--allow-truncated", "--quiet", "--json" };

    // Covers the options that take a value; switches are handled before this is asked. A name
    // added to optionNames also needs its branch in readOption.
    bool isKnownOption (std::string_view option)
    {
        return parameterOption (option) != nullptr
               || std::find (std::begin (optionNames), std::end (optionNames), option) != std::end (optionNames);
    }

    // These describe the batch itself and are kept out of perFileArguments, since a single render
    // refuses --jobs and --out-format, and --out-dir would make it a batch again.
    bool isBatchOption (std::string_view option)
    {
        return option == "--out-dir" || option == "--jobs" || option == "--out-format";
    }

    bool isFlag (std::string_view option)
    {
        return std::find (std::begin (flagNames), std::end (flagNames), option) != std::end (flagNames);
    }

    // The last branch stands for --allow-truncated. A switch added to flagNames needs a branch
    // before it, or it would set allowTruncated.
    void setFlag (RenderOptions& options, std::string_view flag)
    {
        if (flag == "--no-dither")
            options.dither = false;
        else if (flag == "--quiet")
            options.quiet = true;
        else if (flag == "--json")
            options.json = true;
        else
            options.allowTruncated = true;
    }

    // Called with a known option and a value that is not empty. Parameters from the table are
    // tried first, then the options with a meaning of their own, and each reader writes its field
    // only when the value is good.
    Error readOption (RenderOptions& options, const std::string& option, std::string_view value)
    {
        if (const auto* spec = parameterOption (option))
            return readParameter (options, *spec, option, value);
        if (option == "--mass-ramp")  return readRamp (options.massRamp, option, value, massRange);
        if (option == "--lift-ramp")  return readRamp (options.liftRamp, option, value, liftRange);
        if (option == "--style")      return readChoice (options.style, option, value, styleWords);
        if (option == "--block")      return readBlockSize (options, option, value);
        if (option == "--jobs")       return readJobs (options, option, value);
        if (option == "--report")     return readReportPath (options, option, value);
        if (option == "--state")      { options.statePath = value; return std::nullopt; }
        if (option == "--save-state") { options.saveStatePath = value; return std::nullopt; }
        if (option == "--out-dir")    { options.outputDirectory = value; return std::nullopt; }

        if (option == "--out-format")
        {
            // readChoice fills an optional, while container is a plain field whose value must
            // survive a bad word, hence the local.
            std::optional<Container> container;
            auto error = readChoice (container, option, value, containerWords);
            if (container)
                options.container = *container;
            return error;
        }

        // What is left is --format, because isKnownOption has already turned away unknown names.
        // An option that lacks a branch above would end up here and be read as a sample format.
        return readChoice (options.format, option, value, formatWords);
    }

    constexpr std::string_view endOfOptionsMark = "--";

    // The bare "--" is excluded by its length, and a single dash is not enough, so "-0.3" can be
    // the value of an option.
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
        // Only what the command line gave is compared: a Mass value from a --state file with a
        // ramp over it is no conflict.
        if (options[Parameter::mass] && options.massRamp)
            return std::string ("--mass and --mass-ramp both set Mass; give one of them");
        if (options[Parameter::lift] && options.liftRamp)
            return std::string ("--lift and --lift-ramp both set Lift; give one of them");
        return std::nullopt;
    }

    // One IN and one OUT, or a batch: what belongs to which.
    Error placeFiles (RenderOptions& options, const std::set<std::string>& given, std::vector<std::string> files)
    {
        if (options.isBatch())
        {
            if (given.count ("--save-state") != 0)
                return std::string ("--save-state writes one file; it cannot go with --out-dir");
            // A bare --report sets reportBesideOutput and leaves reportPath empty, so it passes.
            if (! options.reportPath.empty())
                return std::string ("--report in a batch takes no file: each picture goes beside its output");
            if (files.empty())
                return std::string ("missing IN files for --out-dir");
            if (std::find (files.begin(), files.end(), "-") != files.end())
                return std::string ("a batch reads files; standard input ('-') is for a single render");
            options.batchInputs = std::move (files);
            return std::nullopt;
        }

        // The names are looked up in given because container holds a value either way, so it
        // cannot tell whether --out-format was used.
        for (const char* batchOnly : { "--jobs", "--out-format" })
            if (given.count (batchOnly) != 0)
                return std::string (batchOnly) + " is for a batch; give --out-dir too";
        if (files.size() < 2)
            return std::string (files.empty() ? "missing IN and OUT files" : "missing OUT file");
        if (files.size() > 2)
            return "unexpected argument " + quoted (files[2]) + " after IN and OUT";

        options.inputPath = files[0];
        options.outputPath = files[1];

        // Standard output carries one thing: two files in one stream could not be told apart.
        std::vector<std::string> onStandardOutput;
        if (options.outputPath == "-")
            onStandardOutput.push_back ("OUT");
        if (options.saveStatePath == "-")
            onStandardOutput.push_back ("--save-state");
        if (options.reportPath == "-")
            onStandardOutput.push_back ("--report");
        // With three on standard output the message names the first two, which is enough to show
        // the clash.
        if (onStandardOutput.size() > 1)
            return onStandardOutput[0] + " and " + onStandardOutput[1] + " cannot both be standard output ('-')";
        if (options.reportBesideOutput)
        {
            if (options.outputPath == "-")
                return std::string ("--report needs a FILE.png when OUT is standard output");
            options.reportPath = pictureBeside (options.outputPath);
        }

        // In a single render the extension alone picks the container. "out.mp3" gives no container
        // and is refused here, while a name without an extension, "-" included, gives WAV.
        const auto container = containerForPath (options.outputPath);
        if (! container)
            return "OUT " + quoted (options.outputPath) + " is not a file the renderer writes; name it " + knownExtensionsText();
        options.container = *container;
        return std::nullopt;
    }

    // Has to follow placeFiles, which settles the container of a single render. AIFF with --format
    // float fails here, while WAV takes any of the three formats.
    Error checkFormatFitsContainer (const RenderOptions& options)
    {
        if (! containerHolds (options.container, options.sampleFormat()))
            return std::string ("--format float: ") + containerName (options.container)
                   + " holds integer samples only; use pcm24 or pcm16";
        return std::nullopt;
    }
} // namespace

std::variant<RenderOptions, std::string> parseCommandLine (const std::vector<std::string>& arguments)
{
    RenderOptions options;

    // Equal to arguments.end() when there is no "--". The searches for help and version stop here,
    // so after the mark "--help" is a file name.
    const auto endOfOptions = std::find (arguments.begin(), arguments.end(), endOfOptionsMark);
    // Asked before anything is checked, so help appears even when other arguments are wrong, and
    // it wins over --version.
    if (std::any_of (arguments.begin(), endOfOptions, asksForUsage))
    {
        options.showUsage = true;
        return options;
    }
    if (std::find (arguments.begin(), endOfOptions, "--version") != endOfOptions)
    {
        options.showVersion = true;
        return options;
    }

    // Holds the arguments that are not options, in order; what they mean is left to placeFiles, as
    // --out-dir may come after them.
    std::vector<std::string> files;
    // Long names of the options seen so far. insert().second is false for a name already there,
    // which is how repeats are found.
    std::set<std::string> given;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == endOfOptionsMark)
        {
            // Continues with the same index and takes the rest as files without looking at dashes;
            // the break then ends the outer walk.
            for (++i; i < arguments.size(); ++i)
            {
                if (arguments[i].empty())
                    return std::string (files.empty() ? "IN" : "OUT") + " is an empty path";
                files.push_back (arguments[i]);
            }
            break;
        }

        if (argument == "-q")
        {
            // Recorded under the long name, so "-q --quiet" counts as given twice.
            if (! given.insert ("--quiet").second)
                return std::string ("--quiet is given twice");
            options.quiet = true;
            options.perFileArguments.push_back ("--quiet");
            continue;
        }

        if (! looksLikeOption (argument))
        {
            // "-x" is refused as an unknown option, but "-" alone has length 1 and goes on as a
            // file. A file whose name starts with a dash can be given after "--".
            if (argument.size() > 1 && argument.front() == '-')
                return "unknown option " + argument;
            if (argument.empty())
                return std::string (files.empty() ? "IN" : "OUT") + " is an empty path";
            files.push_back (argument);
            continue;
        }

        // Both "--mass 0.6" and "--mass=0.6". A value may start with one '-' (--tone -0.3).
        std::string option = argument;
        std::optional<std::string> value;
        // The first '=' is the separator, so a value may hold more of them: "--state=a=b" gives
        // the option "--state" and the value "a=b".
        if (const auto equals = argument.find ('='); equals != std::string::npos)
        {
            option = argument.substr (0, equals);
            value = argument.substr (equals + 1);
        }

        // Switches are dealt with before the code that takes the next argument, so in "--json
        // in.wav" the file stays a file.
        if (isFlag (option))
        {
            if (value)
                return option + " takes no value";
            if (! given.insert (option).second)
                return option + " is given twice";
            setFlag (options, option);
            options.perFileArguments.push_back (option);
            continue;
        }

        // --report alone puts the picture beside OUT; a following argument is its file unless
        // it names audio, so that it never swallows an IN of a batch ('-' once IN and OUT are
        // given is standard output).
        if (option == "--report" && ! value
            && (i + 1 == arguments.size() || looksLikeOption (arguments[i + 1]) || arguments[i + 1] == endOfOptionsMark
                || (namesAudio (arguments[i + 1]) && ! (arguments[i + 1] == "-" && files.size() == 2))))
        {
            // "--report in.wav" leaves in.wav to the next turn of the loop as a file; "--report
            // levels.png" does not come in here and is read as an option with a value.
            if (! given.insert (option).second)
                return option + " is given twice";
            // Only noted here: OUT may not be known yet, so placeFiles works out the name.
            options.reportBesideOutput = true;
            continue;
        }

        // An attached value, even an empty one, keeps the next argument out. "--mass --quiet"
        // takes nothing and is reported as lacking a value below, while "--tone -0.3" takes
        // "-0.3"; ++i steps over the argument used.
        if (! value && i + 1 < arguments.size() && ! looksLikeOption (arguments[i + 1]) && arguments[i + 1] != endOfOptionsMark)
            value = arguments[++i];

        if (! isKnownOption (option))
            return "unknown option " + option;
        if (! given.insert (option).second)
            return option + " is given twice";
        // Catches both an option at the end of the line and the form "--mass=".
        if (! value || value->empty())
            return option + " needs a value";
        if (auto error = readOption (options, option, *value))
            return *error;
        // The value is joined with '=' so that it stays attached when the argument is parsed
        // again: "--drive -6" is kept as "--drive=-6", and a path that starts with "--" is not
        // taken for an option.
        if (! isBatchOption (option))
            options.perFileArguments.push_back (option + "=" + *value);
    }

    // Runs first, because the format check needs the container it sets. files is moved from and
    // not used again.
    if (auto error = placeFiles (options, given, std::move (files)))
        return *error;
    if (auto error = checkFormatFitsContainer (options))
        return *error;
    if (auto error = checkNoConflicts (options))
        return *error;

    return options;
}

namespace
{
    // "--mass V", padded to where the help's descriptions start.
    std::string optionColumn (std::string text)
    {
        constexpr std::size_t descriptionColumn = 24;
        text.insert (0, "  ");
        // Pads to column 24, or adds one space when the text is longer. "--mass V" is 10
        // characters with its indent and gets 14 spaces; a text of 30 characters grows to 31, so
        // the description never touches it.
        text.resize (std::max (descriptionColumn, text.size() + 1), ' ');
        return text;
    }

    // "a, b or c"
    template <typename Words>
    std::string listOf (const Words& words, std::string_view lastJoin = " or ")
    {
        std::string list;
        // The first word gets no join, the last gets lastJoin and those between a comma. One word
        // stands alone, two give "a or b".
        for (std::size_t i = 0; i < words.size(); ++i)
            list += std::string (i == 0 ? "" : i + 1 == words.size() ? lastJoin : ", ") + std::string (words[i]);
        return list;
    }

    std::string withUnit (float value, std::string_view unit)
    {
        return formatNumber (value) + (unit.empty() ? "" : " " + std::string (unit));
    }

    // An end with a meaning carries it in brackets: (1, "full") gives "1 (full)".
    std::string endText (float value, std::string_view meaning)
    {
        return formatNumber (value) + (meaning.empty() ? "" : " (" + std::string (meaning) + ")");
    }

    // One help line per parameter option: "  --drive DB            Mass input drive, -18..18 dB".
    std::string parameterOptionsHelp()
    {
        std::string help;
        for (const auto& spec : parameterTable)
        {
            if (spec.optionWord.empty())
                continue;

            // The unit doubles as the placeholder in capitals, "dB" as "DB"; a parameter without
            // one shows "V".
            std::string valueName = spec.unit.empty() ? "V" : std::string (spec.unit);
            std::transform (valueName.begin(), valueName.end(), valueName.begin(), [] (unsigned char c) { return (char) std::toupper (c); });

            const auto values = spec.kind == ParameterKind::continuous
                                    ? ", " + endText (spec.minimum, spec.minimumMeaning) + ".."
                                          + endText (spec.maximum, spec.maximumMeaning) + (spec.unit.empty() ? "" : " " + std::string (spec.unit))
                                    : ": " + listOf (choiceWords (spec));
            help += optionColumn ("--" + std::string (spec.optionWord) + " " + valueName) + std::string (spec.summary) + values + "\n";
        }
        return help + optionColumn ("--style S") + "Lift style: " + listOf (styleWords) + " (any case)\n";
    }

    // What a fresh plug-in plays: "mass 0, lift 0, ..., style bloom".
    std::string defaultsText()
    {
        std::string text;
        for (const auto& spec : parameterTable)
        {
            if (spec.optionWord.empty())
                continue;
            // The inverse of readParameter: the default less the minimum is the position of its
            // word. The default must therefore lie on one of the choices, or the index leaves the
            // list.
            const auto value = spec.kind == ParameterKind::continuous
                                   ? withUnit (spec.defaultValue, spec.unit)
                                   : choiceWords (spec)[(std::size_t) (spec.defaultValue - spec.minimum)];
            text += std::string (spec.optionWord) + " " + value + ", ";
        }
        // The default style is not stored as such; it is worked out from the plug-in's default
        // parameter values.
        const auto style = liftStyleFromHost (defaultHostValues);
        return text + "style " + std::string (styleWords[(std::size_t) style]);
    }
} // namespace

std::string versionText()
{
    return "tavorn-render (" + std::string (identity::productName) + ") " + std::string (identity::version) + "\n";
}

// Adjacent literals join at compile time, while the product name, the option lines and several
// numbers are spliced in with + from the constants and tables the code uses, so they follow a
// change there. The block size range and default, the format words and the exit statuses are typed
// into the text and have to be edited by hand when the code changes.
std::string usageText()
{
    return "Usage: tavorn-render IN OUT [options]\n"
           "  or:  tavorn-render [options] -- IN OUT\n"
           "  or:  tavorn-render --out-dir DIR [--jobs N] [--out-format wav|aiff|flac] [options] [--] IN...\n"
           "\n"
           "Runs IN through " + std::string (identity::productName) + " block by block, as a host would, followed by "
           + formatNumber ((float) identity::tailSeconds) + " s of\n"
           "silence for the tail, and writes OUT at the input's sample rate. IN may be WAV or RF64\n"
           "(8, 16, 24, 32-bit integer or 32-bit float), AIFF or AIFF-C, FLAC or Ogg Vorbis, mono or\n"
           "stereo; chunks and tags other than the audio are passed over. OUT's\n"
           "extension picks the file type: .wav, .aif/.aiff or .flac (no extension: WAV). Settings\n"
           "not given keep those of the state loaded with --state, or else a fresh plug-in's:\n"
           + defaultsText() + ".\n"
           "\n"
           "Options:\n"
           + parameterOptionsHelp() +
           "  --mass-ramp T:V,...   automate Mass: seconds:value points, linear in between,\n"
           "                        held before the first and after the last\n"
           "  --lift-ramp T:V,...   automate Lift the same way, e.g. 0:0,8:1\n"
           "                        Ramps are applied every "
           + std::to_string (controlIntervalFrames)
           + " frames counted from the file's start,\n"
             "                        whatever --block is: a render with ramps is the same bit for\n"
             "                        bit for every block size.\n"
             "  --block N             largest block handed to the plug-in, 1..65536 (default 512)\n"
             "  --format F            float (32-bit, WAV only), pcm24 or pcm16; default float for\n"
             "                        WAV, pcm24 for AIFF and FLAC. Integer output reports clipping.\n"
             "  --no-dither           16-bit output without its TPDF dither (the dither is seeded:\n"
             "                        the same render gives the same file)\n"
             "  --allow-truncated     render what a cut-off IN holds instead of refusing it\n"
             "  --state FILE          load a saved state first; the options above override it\n"
             "  --save-state FILE     write the plug-in's state at the end\n"
             "  --report [FILE.png]   draw levels, gain reduction and Lift over time; without a\n"
             "                        file (and in a batch) beside OUT, named as OUT with .png\n"
             "  --out-dir DIR         batch: render every IN into DIR under its own name\n"
             "  --jobs N              batch: files at a time, 1.."
           + std::to_string (largestJobCount)
           + " (default: one per core)\n"
             "  --out-format F        batch: wav (default), aiff or flac\n"
             "  -q, --quiet           print nothing but errors: no summary, warnings or progress\n"
             "  --json                print the summary as one line of JSON (to stderr when\n"
             "                        standard output carries the render); in a batch, one line\n"
             "                        per file\n"
             "  --                    end of the options: what follows is IN and OUT (or a batch's\n"
             "                        INs) even when it starts with '-'\n"
             "  -h, --help            show this text\n"
             "  --version             show the program's version\n"
             "\n"
             "Notes:\n"
             "IN '-' reads any of those from standard input, as from a file; a header that leaves\n"
             "the length open (a size of 0 or all ones) is read to the end, from a file as well.\n"
             "OUT '-' writes a WAV stream to standard output\n"
             "(a pipe, a FIFO or a terminal given by name is written into the same way), its header\n"
             "sizes left open as for any stream. The summary then goes to stderr. Neither is a\n"
             "terminal: the renderer refuses to read audio typed in or to print it. --save-state -\n"
             "and --report - (or --report=-) write to standard output when OUT does not.\n"
             "\n"
             "The summary's output figures are those of the file written (after rounding to\n"
             "integers and dither); RMS is over the input's length for both input and output, as\n"
             "the loudness is; peaks and the output's true peak cover the tail too.\n"
             "\n"
             "Words (styles, voicings, formats) match in any case: --voicing Focus, --format PCM24.\n"
             "\n"
             "Nothing is written over IN: OUT, --save-state and --report must each be another file.\n"
             "OUT appears only once complete; a symlink keeps pointing where it did, a device or\n"
             "FIFO (/dev/null) is written into. A signal ignored at the start (nohup) stays ignored.\n"
             "\n"
             "Exit status:\n"
             "  0        done\n"
             "  1        a render failed (one line on stderr; in a batch, any file failed)\n"
             "  2        a usage error: an unknown option, a bad value, a missing file, or a\n"
             "           terminal where audio should go\n"
             "  128 + N  stopped by signal N\n";
}

} // namespace vell::render
