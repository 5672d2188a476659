/*
 * Checks a plug-in bundle against fixed expectations and logs each result in one CheckLog, whose
 * failure count becomes the return value. The factory is examined first; then a single
 * PluginInstance, which the shown checks never start, serves the bus, parameter, program and
 * editor checks in turn. The saved-state and mono checks build instances of their own, because
 * they need known values and a fresh processing run. The module's exit function is called last,
 * since instances run code that lives in the module and must be gone by then.
 */
#include "ModuleChecks.h"

#include "AutomationChecks.h"
#include "CheckLog.h"
#include "ModuleRender.h"
#include "PluginInstance.h"
#include "PluginModule.h"
#include "TestSignal.h"

#include "ExpectedParameters.h"
#include "ProductIdentity.h"

#include <array>
#include <vector>
#include <cmath>
#include <cstring>

namespace vell::host
{
using namespace Steinberg;

namespace
{
    // Serves as the name of both classes and, with .vst3 appended, as the expected bundle name, so
    // renaming one means renaming the other.
    constexpr const char* productName = "Vellurant TAVORN";
    // Expected both from the factory as a whole and from each class entry.
    constexpr const char* vendor = "SELWRIN";
    // The release being built, from the product's identity; the rest is fixed for good.
    constexpr const char* version = vell::identity::version.data();
    // VST3 separates subcategories with a vertical bar. The string is compared whole, so their
    // order counts too.
    constexpr const char* componentSubCategories = "Fx|Dynamics";

    using ClassId = std::array<unsigned char, 16>;

    // 16 bytes in memory order, as hosts store them in their projects. The IDs are the words
    // ABCDEF01 9182FAEB (component) or ABCDEF01 1234ABCD (controller), then the two codes: Windows
    // lays the first words out COM-style (little-endian 32-bit word, then two 16-bit halves),
    // other platforms byte by byte as written.
#ifdef _WIN32
    constexpr ClassId componentId { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'S', 'l', 'w', 'r', 'V', 't', 'r', 'n' };
    constexpr ClassId controllerId { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 'S', 'l', 'w', 'r', 'V', 't', 'r', 'n' };
#else
    // The first eight bytes differ from the Windows table only in their order, and the last eight
    // are the same on both. Within one platform the component and controller IDs differ only in
    // bytes 4 to 7.
    constexpr ClassId componentId { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'S', 'l', 'w', 'r', 'V', 't', 'r', 'n' };
    constexpr ClassId controllerId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'S', 'l', 'w', 'r', 'V', 't', 'r', 'n' };
#endif

    // One row of what checkParameters compares with the controller's answers. A row's position in
    // the list is the parameter's index in the controller, not its ID.
    struct ExpectedParameter
    {
        std::string title;
        double defaultNormalised;
        // VST3 counts steps, not values: 0 means continuous, 1 a switch with two states, and n
        // gives n + 1 values.
        int32 stepCount;
        bool isBypass;
    };

    // Publication order: the plug-in's eight, then the framework's Bypass.
    std::vector<ExpectedParameter> expectedParameters()
    {
        std::vector<ExpectedParameter> parameters;
        for (const auto& row : vell::expected::parameters)
            parameters.push_back ({ std::string (row.name), row.defaultNormalised(), row.stepCount(), false });
        // Off by default, with one step for its two states. It must stay last, because rows are
        // matched with the controller by index.
        parameters.push_back ({ "Bypass", 0.0, 1, true });
        return parameters;
    }

    // Writes the 16 bytes in memory order as 32 hexadecimal digits, for the log line of a class ID
    // that does not match.
    std::string hex (const TUID id)
    {
        std::string text;
        char digits[4];
        for (int i = 0; i < 16; ++i)
        {
            // TUID holds plain char, which may be signed. Without the cast a byte of 0xAB would
            // widen to FFFFFFAB, and the four-character buffer would keep just FFF of it.
            std::snprintf (digits, sizeof (digits), "%02X", (unsigned char) id[i]);
            text += digits;
        }
        return text;
    }

    // memcmp looks at raw bytes. Comparing element by element would go wrong where char is signed,
    // since 0xAB would be negative in the TUID and 171 in the ClassId.
    bool sameId (const TUID id, const ClassId& expected)
    {
        return std::memcmp (id, expected.data(), 16) == 0;
    }

    // Nine significant digits are enough to tell any two floats apart and still print short values
    // briefly: 0.625 stays 0.625, and 2/3 becomes 0.666666667.
    std::string number (double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.9g", value);
        return text;
    }

    // Asks for each class through successive generations of the factory interface, because each
    // adds something: the second brings vendor, version and subcategories, the third Unicode
    // names.
    void checkFactory (CheckLog& log, IPluginFactory& factory)
    {
        log.section ("Class factory");

        PFactoryInfo info;
        log.expect (factory.getFactoryInfo (&info) == kResultOk, "getFactoryInfo succeeds");
        log.expectEqual (info.vendor, vendor, "factory vendor");
        log.expectEqual (info.url, "", "factory URL");
        log.expectEqual (info.email, "", "factory e-mail");
        // Compared for equality, so an additional flag beside kUnicode fails as well.
        log.expect (info.flags == PFactoryInfo::kUnicode, "factory flags are Unicode (16)", std::to_string (info.flags));

        log.expect (factory.countClasses() == 2, "exactly two classes", std::to_string (factory.countClasses()));

        // Indexed by class number, so the component has to be registered before the controller for
        // the rows to match.
        const struct
        {
            const char* category;
            // Refers to one of the namespace-level IDs, which outlive this table.
            const ClassId& id;
            const char* subCategories;
        } classes[] = {
            { kVstAudioEffectClass, componentId, componentSubCategories },
            // The framework registers its controller under the plug-in's subcategories as well.
            { kVstComponentControllerClass, controllerId, componentSubCategories },
        };

        // Stays null if the factory lacks the interface, and the checks that need it are then
        // skipped. A successful query adds a reference, which is given back at the end of the
        // function.
        IPluginFactory2* factory2 = nullptr;
        factory.queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));
        IPluginFactory3* factory3 = nullptr;
        factory.queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3));
        log.expect (factory2 != nullptr && factory3 != nullptr, "the factory offers IPluginFactory2 and IPluginFactory3");

        // Bounded by both the table and the factory: with one class only row 0 is compared, with
        // three the last is passed over. Either way the count check above has already failed.
        for (int32 i = 0; i < std::min<int32> (2, factory.countClasses()); ++i)
        {
            const auto& expected = classes[i];
            const auto label = "class " + std::to_string (i) + " ";

            PClassInfo basic;
            factory.getClassInfo (i, &basic);
            log.expectEqual (basic.category, expected.category, label + "category");
            log.expectEqual (basic.name, productName, label + "name");
            log.expect (sameId (basic.cid, expected.id), label + "class ID", hex (basic.cid));
            log.expect (basic.cardinality == PClassInfo::kManyInstances, label + "allows many instances");

            if (factory2 != nullptr)
            {
                PClassInfo2 info;
                factory2->getClassInfo2 (i, &info);
                log.expectEqual (info.vendor, vendor, label + "vendor");
                log.expectEqual (info.version, version, label + "version");
                log.expectEqual (info.subCategories, expected.subCategories, label + "subcategories");
                log.expect (info.classFlags == 0, label + "flags are 0 (not distributable)", std::to_string (info.classFlags));
                // The SDK version is the one the framework carries: the headers this host uses.
                log.expectEqual (info.sdkVersion, kVstVersionString, label + "SDK version");
            }

            if (factory3 != nullptr)
            {
                PClassInfoW wide;
                factory3->getClassInfoUnicode (i, &wide);
                log.expectEqual (toAscii (wide.name), productName, label + "Unicode name");
            }
        }

        log.note ("the controller class carries the component's subcategories and the SDK reports \""
                  + std::string (kVstVersionString) + "\": both are the framework's (JUCE 7.0.5) own");

        if (factory2 != nullptr)
            factory2->release();
        if (factory3 != nullptr)
            factory3->release();
    }

    // Needs an instance that is not started, because VST3 sets bus arrangements and the processing
    // setup while a component is inactive. It leaves the instance in mono at 48000 Hz.
    void checkBuses (CheckLog& log, PluginInstance& instance)
    {
        log.section ("Buses and processing setup");
        auto& component = instance.component();
        auto& processor = instance.processor();

        log.expect (component.getBusCount (Vst::kAudio, Vst::kInput) == 1, "one audio input bus");
        log.expect (component.getBusCount (Vst::kAudio, Vst::kOutput) == 1, "one audio output bus");
        log.expect (component.getBusCount (Vst::kEvent, Vst::kInput) == 0, "no event input bus");
        log.expect (component.getBusCount (Vst::kEvent, Vst::kOutput) == 0, "no event output bus");

        const struct
        {
            Vst::BusDirection direction;
            const char* name;
        } buses[] = { { Vst::kInput, "Input" }, { Vst::kOutput, "Output" } };
        for (const auto& bus : buses)
        {
            // Zeroed so that a getBusInfo that writes nothing reads as an empty name and no
            // channels, and fails the checks below.
            Vst::BusInfo info {};
            component.getBusInfo (Vst::kAudio, bus.direction, 0, info);
            log.expectEqual (toAscii (info.name), bus.name, std::string (bus.name) + " bus name");
            // Has to run before the layouts are tried, since the last accepted one turns both
            // buses mono. Only the default-active bit is tested, so other bus flags are allowed.
            log.expect (info.channelCount == 2 && info.busType == Vst::kMain && (info.flags & Vst::BusInfo::kDefaultActive) != 0,
                        std::string (bus.name) + " bus is a stereo main bus, active by default");
        }

        log.expect (processor.canProcessSampleSize (Vst::kSample32) == kResultTrue, "processes 32-bit float");
        log.expect (processor.canProcessSampleSize (Vst::kSample64) != kResultTrue, "declines 64-bit float");
        log.expect (processor.getLatencySamples() == 0, "latency is 0 samples");

        using namespace Vst::SpeakerArr;
        // The order matters: mono in and out comes last, and the check after the loop expects it
        // to be the arrangement still in force.
        const struct
        {
            Vst::SpeakerArrangement in, out;
            const char* description;
            bool accepted;
        } layouts[] = {
            { kStereo, kStereo, "stereo in, stereo out", true },
            { kMono, kStereo, "mono in, stereo out", false },
            { kStereo, kMono, "stereo in, mono out", false },
            { k51, k51, "5.1 in, 5.1 out", false },
            { kEmpty, kEmpty, "no channels", false },
            { kMono, kMono, "mono in, mono out", true },
        };
        // Taken by value because setBusArrangements wants pointers to non-const arrangements,
        // while the table is const.
        for (auto layout : layouts)
        {
            const bool accepted = processor.setBusArrangements (&layout.in, 1, &layout.out, 1) == kResultTrue;
            log.expect (accepted == layout.accepted, std::string (layout.accepted ? "accepts " : "rejects ") + layout.description);
        }
        // Zero is the empty arrangement, so a call that writes nothing cannot pass for mono.
        Vst::SpeakerArrangement current = 0;
        processor.getBusArrangement (Vst::kOutput, 0, current);
        log.expect (current == kMono, "the accepted mono layout is the current one");

        // Two rates show that the tail is a fixed time rather than a fixed number of samples. Each
        // needs its own setupProcessing before the tail is read.
        for (const double rate : { 44100.0, 48000.0 })
        {
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, rate };
            processor.setupProcessing (setup);
            // 2.6 has no exact binary form, so the product may land just below a whole number,
            // where truncation would lose a sample. Rounding gives 114660 samples at 44100 Hz and
            // 124800 at 48000 Hz.
            const auto expected = (uint32) std::lround (2.6 * rate);
            log.expect (processor.getTailSamples() == expected,
                        "tail is 2.6 s: " + std::to_string (expected) + " samples at " + number (rate) + " Hz",
                        std::to_string (processor.getTailSamples()));
        }
    }

    // Compares the published parameters by index, then the value texts by title. It expects the
    // current values to be the defaults, so nothing may change a parameter of this instance
    // beforehand.
    void checkParameters (CheckLog& log, PluginInstance& instance)
    {
        log.section ("Parameters");
        auto& controller = instance.controller();
        const int32 count = controller.getParameterCount();
        log.expect (count == 9, "nine parameters: the eight of the plug-in and the framework's Bypass", std::to_string (count));

        for (int32 i = 0; i < std::min<int32> (count, 9); ++i)
        {
            // Copied out of the temporary vector, which is destroyed at the end of this statement;
            // a reference to the element would dangle.
            const auto expected = expectedParameters()[(size_t) i];
            Vst::ParameterInfo info {};
            controller.getParameterInfo (i, info);
            const auto title = toAscii (info.title);
            log.expectEqual (title, expected.title, "parameter " + std::to_string (i));
            // Compared without a tolerance: the published default and the controller's current
            // value must both equal the expected double exactly.
            log.expect (info.defaultNormalizedValue == expected.defaultNormalised
                            && controller.getParamNormalized (info.id) == expected.defaultNormalised,
                        expected.title + " starts at " + number (expected.defaultNormalised),
                        number (controller.getParamNormalized (info.id)));
            // The unit field is expected empty while the value texts carry the unit themselves, as
            // in "0.0 dB"; with both, a host that appends the unit would show it twice.
            log.expectEqual (toAscii (info.units), "", expected.title + " unit");
            log.expect (info.stepCount == expected.stepCount, expected.title + " has " + std::to_string (expected.stepCount) + " steps",
                        std::to_string (info.stepCount));
            // The whole flag word must match, so a parameter that is also hidden or read-only
            // fails, as does a second bypass.
            const auto wantedFlags = Vst::ParameterInfo::kCanAutomate | (expected.isBypass ? Vst::ParameterInfo::kIsBypass : 0);
            log.expect (info.flags == wantedFlags, expected.title + (expected.isBypass ? " is the automatable bypass" : " is automatable"),
                        std::to_string (info.flags));
        }

        // The texts a host shows, formatted whatever the system's locale.
        const struct
        {
            const char* title;
            // The Mass Drive rows fit a linear scale from -18 to +18 dB: 21.5 / 36 gives 21.5 - 18
            // = +3.5 dB. The Mass Tone rows fit -100 to +100, where 0.1 gives 20 - 100 = -80 and
            // the middle reads as a word.
            double normalised;
            const char* text;
        } texts[] = {
            { "Mass", 0.5, "50%" },           { "Lift", 0.123, "12.3%" },
            { "Mass Tone", 0.5, "Center" },   { "Mass Tone", 0.1, "-80" },
            { "Mass Drive", 0.5, "0.0 dB" },  { "Mass Drive", 21.5 / 36.0, "+3.5 dB" },
            { "Mass Drive", 0.0, "-18.0 dB" }, { "Lift Profile", 2.0 / 3.0, "Spiral" },
            { "Mass Voicing", 1.0, "Focus" },
        };
        for (const auto& expected : texts)
        {
            // Stays empty if no parameter has the title, so a missing parameter shows up below as
            // a wrong text.
            Vst::String128 text {};
            const auto id = instance.parameterId (expected.title);
            if (id)
                controller.getParamStringByValue (*id, expected.normalised, text);
            log.expectEqual (toAscii (text), expected.text, "text of " + std::string (expected.title) + " at " + number (expected.normalised));
        }
    }

    // One program; the framework publishes it as a list of one and adds no program parameter
    // for a single program. The program carries a name: VST3 validators reject a nameless one.
    void checkPrograms (CheckLog& log, PluginInstance& instance)
    {
        log.section ("Programs");
        Vst::IUnitInfo* units = nullptr;
        // A successful query adds a reference, released at the end. The early return below has
        // none to give back.
        instance.controller().queryInterface (Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units));
        if (! log.expect (units != nullptr, "the controller offers IUnitInfo"))
            return;
        log.expect (units->getProgramListCount() == 1, "one program list", std::to_string (units->getProgramListCount()));
        Vst::ProgramListInfo list {};
        if (units->getProgramListInfo (0, list) == kResultTrue)
        {
            log.expect (list.programCount == 1, "it holds one program", std::to_string (list.programCount));
            Vst::String128 name {};
            units->getProgramName (list.id, 0, name);
            log.expect (name[0] != 0, "the program has a name");
            log.note ("the program is named \"" + toAscii (name) + "\"; the list \"" + toAscii (list.name) + "\" by the framework");
            // Goes through all published parameters, Bypass included, because the flag could sit
            // on any of them.
            for (int32 i = 0; i < instance.controller().getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                instance.controller().getParameterInfo (i, info);
                log.expect ((info.flags & Vst::ParameterInfo::kIsProgramChange) == 0,
                            "no program-change parameter: " + toAscii (info.title));
            }
        }
        else
            log.expect (false, "the program list describes itself");
        units->release();
    }

    // Works on a copy and cuts each channel to the given length; a shorter channel would be filled
    // up with silence. Both callers ask for whole blocks, for example 24 * 256 = 6144 frames.
    Audio firstBlocks (const Audio& input, long long numFrames)
    {
        Audio part = input;
        for (auto& channel : part.channels)
            channel.resize ((std::size_t) numFrames);
        return part;
    }

    float largestDifference (const Audio& a, const Audio& b)
    {
        // Renders of different length start at infinity, which std::max can never lower, so a
        // match over the common part does not pass for equality.
        float largest = a.numFrames() == b.numFrames() ? 0.0f : INFINITY;
        for (int ch = 0; ch < std::min (a.numChannels(), b.numChannels()); ++ch)
            for (long long i = 0; i < std::min (a.numFrames(), b.numFrames()); ++i)
                largest = std::max (largest, std::abs (a.channels[(std::size_t) ch][(std::size_t) i] - b.channels[(std::size_t) ch][(std::size_t) i]));
        return largest;
    }

    // Sets all eight parameters away from their defaults through the audio thread, as host
    // automation does, saves the component's state, loads it into a new instance, and checks
    // that the new instance shows the same values and makes the same sound.
    void checkSavedState (CheckLog& log, IPluginFactory& factory, HostApplication& host)
    {
        log.section ("Saved state");
        // Each value differs from its parameter's default, as otherwise a state that lost the
        // parameter would still seem to restore it.
        const std::pair<const char*, double> settings[] = {
            { "Mass", 0.625 },       { "Lift", 0.25 },        { "Mass Tone", 0.6 },   { "Mass Drive", 0.75 },
            { "Lift Profile", 2.0 / 3.0 }, { "Lift Ascend", 0.0 }, { "Mass Voicing", 1.0 }, { "Lift Bloom", 0.0 },
        };
        constexpr int blockSize = 256;
        const auto input = firstBlocks (makeTestSignal (48000.0, 1.0), 24 * blockSize);

        PluginInstance original (factory, host);
        ParameterChanges changes;
        // A title the instance does not publish is skipped here. The comparison after loading then
        // reads -1 for it and fails.
        for (const auto& [title, value] : settings)
            if (auto id = original.parameterId (title))
                changes.setAtStart (*id, value);
        original.start (48000.0, blockSize, Vst::SpeakerArr::kStereo);
        // The changes reach the component only with the first processed block, so the state has to
        // be saved after this render, not before.
        const auto originalSound = renderThrough (original, input, blockSize, &changes);
        original.stop();

        const auto state = original.saveState();
        // Built from the byte range rather than as a C string, so a zero byte in the container's
        // header does not end the text before the search begins.
        const std::string text (state.begin(), state.end());
        // The size is tested first so that memcmp has its four bytes to read; saveState returns an
        // empty vector on failure.
        log.expect (state.size() > 8 && std::memcmp (state.data(), "VC2!", 4) == 0, "the state is the framework's XML container");
        std::size_t children = 0;
        // The space in the pattern keeps longer element names that begin with PARAM out of the
        // count. Searching on from at + 1 finds each occurrence once.
        for (auto at = text.find ("<PARAM "); at != std::string::npos; at = text.find ("<PARAM ", at + 1))
            ++children;
        log.expect (text.find ("<TAVORN") != std::string::npos && children == 8, "it holds a TAVORN element with eight PARAM children",
                    std::to_string (children) + " children");

        PluginInstance restored (factory, host);
        log.expect (restored.loadState (state), "a new instance's component accepts the state");
        for (const auto& [title, value] : settings)
        {
            const auto id = restored.parameterId (title);
            // -1 lies outside the normalised range 0 to 1, so a missing parameter cannot come near
            // an expected value.
            const double seen = id ? restored.controller().getParamNormalized (*id) : -1.0;
            // The tolerance leaves room for rounding in storage: 2/3 kept in single precision is
            // off by about 0.00000002, far less than 0.000001.
            log.expect (std::abs (seen - value) < 1.0e-6, std::string (title) + " comes back as " + number (value), number (seen));
        }

        restored.start (48000.0, blockSize, Vst::SpeakerArr::kStereo);
        // No parameter changes are passed, so what is heard depends on the loaded state alone.
        const auto restoredSound = renderThrough (restored, input, blockSize, nullptr);
        const float difference = largestDifference (originalSound, restoredSound);
        // Zero is a fair demand because both renders have the same input, rate and block size, and
        // the original's changes apply from its first sample.
        log.expect (difference == 0.0f, "the restored instance sounds exactly like the original", number (difference));
    }

    void checkMonoProcessing (CheckLog& log, IPluginFactory& factory, HostApplication& host)
    {
        log.section ("Processing");
        auto input = firstBlocks (makeTestSignal (44100.0, 0.5), 8 * 512);
        // Keeps the first channel only. renderThrough takes its channel count from the input,
        // which must agree with the mono arrangement given to start.
        input.channels.resize (1);

        PluginInstance instance (factory, host);
        const bool started = instance.start (44100.0, 512, Vst::SpeakerArr::kMono);
        log.expect (started, "starts mono at 44.1 kHz");
        if (! started)
            return;
        // Only mass, lift and style are read from these settings. The block size that counts is
        // the one passed to start and renderThrough.
        auto changes = settingsAsParameterChanges (instance, { 1.0f, 0.5f, "surge", 512 });
        const auto output = renderThrough (instance, input, 512, &changes);

        bool finite = true;
        float peak = 0.0f;
        for (float sample : output.channels[0])
        {
            // Tracked apart from the peak, because std::max keeps the old peak when the sample is
            // NaN and would hide it.
            finite = finite && std::isfinite (sample);
            peak = std::max (peak, std::abs (sample));
        }
        // The lower bound rules out silence and the upper one runaway gain. The reported tail is
        // part of the output, so it is covered too.
        log.expect (finite && peak > 0.01f && peak < 4.0f, "mono audio comes out finite and audible", "peak " + number (peak));
    }

    // The view is created, measured and released without being attached to a parent window.
    void checkEditor (CheckLog& log, PluginInstance& instance)
    {
        log.section ("Editor");
        IPlugView* view = instance.controller().createView (Vst::ViewType::kEditor);
        log.expect (view != nullptr, "the controller creates its editor view");
        if (view == nullptr)
            return;
        // Starts as an empty rectangle, so a getSize that writes nothing gives 0 x 0 and fails.
        ViewRect size;
        view->getSize (&size);
        log.expect (size.getWidth() > 0 && size.getHeight() > 0, "the view has a size",
                    std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight()));
        log.note ("editor size " + std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight()));
        // createView hands its caller a reference, and the view should be gone before the
        // controller that made it.
        view->release();
    }
} // namespace

int runModuleChecks (const std::string& bundlePath)
{
    CheckLog log;
    // Passed to initialize for each component and controller, so it has to outlive all instances.
    HostApplication host;

    log.section ("Module");
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name. A path that ends in a separator gives an empty name and fails the check.
    const auto name = bundlePath.substr (bundlePath.find_last_of ("\\/") + 1);
    log.expectEqual (name, std::string (productName) + ".vst3", "bundle name");

    PluginModule module (bundlePath);
    log.expect (module.exportsAll(), std::string ("exports ") + PluginModule::entryPointNames());
    log.expect (module.entrySucceeded(), "the entry function reports success");

    checkFactory (log, module.factory());
    {
        // The order inside this block matters: the buses are checked while still stereo, and the
        // parameters while still at their defaults.
        PluginInstance instance (module.factory(), host);
        checkBuses (log, instance);
        checkParameters (log, instance);
        checkPrograms (log, instance);
        checkEditor (log, instance);
    }
    checkSavedState (log, module.factory(), host);
    checkMonoProcessing (log, module.factory(), host);
    checkAutomation (log, module.factory(), host);

    log.section ("Unloading");
    log.expect (module.exit(), "the exit function reports success");

    std::printf ("%s: %d check%s failed\n", log.failures() == 0 ? "PASSED" : "FAILED", log.failures(), log.failures() == 1 ? "" : "s");
    return log.failures();
}

} // namespace vell::host
