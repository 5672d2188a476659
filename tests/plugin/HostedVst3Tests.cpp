// The built VST3 bundle, loaded the way a DAW loads it: through JUCE's own VST3 hosting for what
// a host sees, and through the module's class factory for the registration data.
#include <gtest/gtest.h>

#include "ExpectedParameters.h"
#include "FloatingPointTraps.h"
#include "HostileAudio.h"
#include "ProductIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <string>
#include <cmath>
#include <dlfcn.h>

namespace
{
// TAVORN_VST3_BINARY is the shared object inside the bundle: .../Name.vst3/Contents/<arch>/Name.so
juce::File bundle()
{
    // Each call drops one path level: Name.so gives the architecture folder, the second Contents,
    // the third Name.vst3 itself. The bundle's depth is fixed here, so a different layout needs a
    // different number of calls.
    return juce::File (TAVORN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Scans the bundle as a host's plug-in scan would. It gives null unless exactly one plug-in type
// is found, so a second registered effect fails the fixture just as an empty bundle does.
std::unique_ptr<juce::PluginDescription> describe (juce::VST3PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    if (found.size() != 1)
        return nullptr;
    // The array owns the objects it was filled with and deletes them on return, so the caller gets
    // a copy.
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

// Creates the plug-in at 48 kHz with blocks of 512. A host error is recorded here as a non-fatal
// failure and the pointer is still returned, perhaps null, which is why callers assert on it
// before use.
std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// Finds the first parameter with exactly this name, compared over at most 100 characters. The
// result is null when none matches, and the tests dereference it directly, so names passed in must
// match the published ones letter for letter.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Googletest builds a new fixture for each test, so every test scans the bundle again and none
// inherits a description from another. A failed assertion in SetUp keeps the test body from
// running, which lets the bodies dereference the description without a check.
class HostedVst3 : public testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before the scan, so a missing build reports the path it was looked for at rather
        // than only an empty scan result.
        ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
        ASSERT_EQ (bundle().getFileName(), "Vellurant TAVORN.vst3");
        description = describe (format);
        ASSERT_NE (description, nullptr);
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::PluginDescription> description;
};
} // namespace

TEST_F (HostedVst3, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ (description->name, "Vellurant TAVORN");
    EXPECT_EQ (description->manufacturerName, "SELWRIN");
    EXPECT_EQ (description->version, juce::String (vell::identity::version.data())); // the release being built
    EXPECT_EQ (description->category, "Fx|Dynamics");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);

    auto instance = instantiate (format, *description);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Vellurant TAVORN");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_TRUE (instance->hasEditor());

    // The wrapper publishes a program list for the one program; validators reject a program
    // without a name.
    auto* component = static_cast<Steinberg::Vst::IComponent*> (instance->getPlatformSpecificData());
    // The pointer comes back untyped; the cast relies on JUCE's VST3 hosting handing out the
    // plug-in's IComponent here.
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface adds a reference, which the release() after the program checks
    // gives back.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)), Steinberg::kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo programList {};
    ASSERT_EQ (units->getProgramListInfo (0, programList), Steinberg::kResultOk);
    EXPECT_EQ (programList.programCount, 1);
    Steinberg::Vst::String128 programName {};
    // Lists are fetched by index but names by list id, so the id just read from the list goes in
    // here, followed by the program's index within it.
    ASSERT_EQ (units->getProgramName (programList.id, 0, programName), Steinberg::kResultOk);
    EXPECT_NE (programName[0], 0);
    units->release();

    // VST3 reports the tail as a whole number of samples and the host divides by its sample rate,
    // so the rate has to be set first. At 48 kHz, 2.6 s is 124800 samples; the tolerance is one
    // sample.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_NEAR (instance->getTailLengthSeconds(), 2.6, 1.0 / 48000.0);
    instance->releaseResources();
}

// The processor itself publishes eight parameters and names no bypass parameter, so the VST3
// wrapper appends its own as the ninth. The order matters as well as the names, because the checks
// go by index.
TEST_F (HostedVst3, NineParametersWithTheFrameworkBypass)
{
    auto instance = instantiate (format, *description);
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    // Fatal, because the lines below index up to 8.
    ASSERT_EQ (parameters.size(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (parameters[i]->getName (100), juce::String (vell::expected::parameters[(size_t) i].name.data()));
    EXPECT_EQ (parameters[8]->getName (100), "Bypass");

    EXPECT_EQ (instance->getBypassParameter(), parameters[8]);
    // A fresh instance starts with Bloom on. The two texts after it show that the plug-in's own
    // wording reaches the host, not a bare number.
    EXPECT_EQ (parameterNamed (*instance, "Lift Bloom")->getValue(), 1.0f);
    EXPECT_EQ (parameterNamed (*instance, "Mass Drive")->getCurrentValueAsText(), "0.0 dB");
    EXPECT_EQ (parameterNamed (*instance, "Mass Tone")->getCurrentValueAsText(), "Center");
}

TEST_F (HostedVst3, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    auto instance = instantiate (format, *description);
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    // One bus in each direction, asked of the hosted instance, so the answer passes through the
    // wrapper and not only through the processor.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (HostedVst3, StateRoundTripsThroughTheHostIntoAFreshInstance)
{
    auto first = instantiate (format, *description);
    ASSERT_NE (first, nullptr);
    // Values are normalised, 0 to 1. Bloom is set to 0 because it starts at 1: finding 0 in the
    // second instance then proves that the state carried it.
    const std::pair<const char*, float> settings[] = {
        { "Mass", 0.625f }, { "Lift", 0.25f }, { "Mass Tone", 0.2f }, { "Mass Drive", 0.75f },
        { "Lift Profile", 1.0f }, { "Lift Ascend", 1.0f }, { "Mass Voicing", 1.0f }, { "Lift Bloom", 0.0f },
    };
    for (const auto& [name, normalised] : settings)
        parameterNamed (*first, name)->setValueNotifyingHost (normalised);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = instantiate (format, *description);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    // The first instance is the reference, not the table: what counts is that both report the same
    // value through the host.
    for (const auto& [name, normalised] : settings)
        EXPECT_NEAR (parameterNamed (*second, name)->getValue(), parameterNamed (*first, name)->getValue(), 1.0e-6f) << name;
}

TEST_F (HostedVst3, ProcessesABlock)
{
    auto instance = instantiate (format, *description);
    ASSERT_NE (instance, nullptr);
    parameterNamed (*instance, "Mass")->setValueNotifyingHost (1.0f);
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f;
    // Only the last block's peaks survive the loop, so the gain is measured after seven earlier
    // blocks, 3584 samples or about 75 ms, have gone through.
    for (int block = 0; block < 8; ++block)
    {
        // The phase counts on across blocks, so there is no jump at a block edge. One period is
        // about 314 samples, so each block of 512 holds a whole one and its peak comes close to
        // 0.01.
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.01f * std::sin (0.02f * (float) (block * 512 + i)));
        // Taken before processBlock, which overwrites the buffer in place.
        peakIn = buffer.getMagnitude (0, 512);
        instance->processBlock (buffer, midi);
        peakOut = buffer.getMagnitude (0, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    // Full Mass lifts quiet material by about 2.3.
    EXPECT_NEAR (peakOut / peakIn, 2.3f, 0.1f);
    instance->releaseResources();
}

// A host that runs its audio thread with floating-point traps on: every style at full Lift with
// full Mass in both voicings, Lift let go (the Bloom gate), bypass in and out, at the lowest, a
// common and the highest rate the product takes, over any audio.
TEST_F (HostedVst3, RaisesNoFloatingPointExceptionInAHostWithTrapsOn)
{
    auto instance = instantiate (format, *description);
    ASSERT_NE (instance, nullptr);
    const auto set = [&] (const char* name, float normalised) { parameterNamed (*instance, name)->setValueNotifyingHost (normalised); };

    struct Style
    {
        float profile, ascend, bloom; // normalised
    };
    // The four Lift Profile choices lie at 0, 1/3, 2/3 and 1 when normalised. They run with Ascend
    // and Bloom off; the last two entries switch on Ascend alone and Bloom alone.
    constexpr Style styles[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f / 3.0f, 0.0f, 0.0f }, { 2.0f / 3.0f, 0.0f, 0.0f },
                                 { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } };
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (const double rate : { 8000.0, 48000.0, 384000.0 })
    {
        // The instance is prepared once per rate. Between audio kinds and styles nothing is reset,
        // so each case starts from whatever the one before left in the engine.
        instance->prepareToPlay (rate, blockSize);
        for (const auto audio : vell::testing::allHostileAudio)
        {
            const auto play = [&] (int blocks, const std::string& what)
            {
                for (int block = 0; block < blocks; ++block)
                {
                    // Filled again for every block, since the previous output has replaced the
                    // input.
                    vell::testing::fillHostile (buffer.getArrayOfWritePointers(), 2, blockSize, audio, rate);
                    const std::string caseName = std::to_string ((int) rate) + " Hz, " + vell::testing::nameOf (audio) + ", " + what;
                    int raised = 0;
                    {
                        // The traps object lives around processBlock only. The case name is built
                        // before it, the count is read while it still exists, and the assertion,
                        // which may format a message, comes after it is gone.
                        const vell::testing::TrapsOn traps (caseName);
                        instance->processBlock (buffer, midi);
                        raised = vell::testing::TrapsOn::raisedSoFar();
                    }
                    // Inside the lambda a fatal failure returns from the lambda only: the rest of
                    // this stretch is dropped and the next one still plays.
                    ASSERT_EQ (raised, 0) << caseName;
                }
            };

            for (int style = 0; style < (int) std::size (styles); ++style)
            {
                const std::string name = "style " + std::to_string (style);
                set ("Lift Profile", styles[style].profile);
                set ("Lift Ascend", styles[style].ascend);
                set ("Lift Bloom", styles[style].bloom);
                // Even styles use the first voicing and odd ones the second, so each voicing meets
                // three of the six styles.
                set ("Mass Voicing", (float) (style % 2));
                set ("Mass", 1.0f);
                set ("Lift", 1.0f);
                // Six blocks are 3072 samples: 384 ms at 8 kHz but only 8 ms at 384 kHz.
                play (6, name + " at full Mass and Lift");
                set ("Lift", 0.0f);
                play (3, name + ", Lift let go");
                set ("Bypass", 1.0f);
                play (2, name + ", bypassed");
                // Bypass has to be off again before the next style, which does not set it itself.
                // The single block played afterwards covers the step back into processing.
                set ("Bypass", 0.0f);
                play (1, name + ", back from bypass");
            }
        }
        instance->releaseResources();
    }
}

TEST (Vst3Module, ClassFactoryRegistration)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with a dlerror text
    // instead of at some later call. RTLD_LOCAL keeps the module's symbols from serving libraries
    // loaded later.
    void* module = dlopen (TAVORN_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "SELWRIN");
    EXPECT_STREQ (factoryInfo.url, "");
    EXPECT_STREQ (factoryInfo.email, "");
    // Compared for equality, so any further factory flag would fail too.
    EXPECT_EQ (factoryInfo.flags, Steinberg::PFactoryInfo::kUnicode);

    ASSERT_EQ (factory->countClasses(), 2);

    // The class IDs as Windows lays them out in memory; other platforms store the same four
    // 32-bit words big-endian.
    auto windowsOrder = [] (const Steinberg::TUID cid)
    {
        // An array parameter is really a pointer, so the copy names its 16 bytes outright; sizeof
        // would give the pointer's size.
        std::array<unsigned char, 16> bytes {};
        std::memcpy (bytes.data(), cid, 16);
#if ! COM_COMPATIBLE
        // Reverses bytes 0 to 3 and swaps the pairs 4-5 and 6-7: positions 0 1 2 3 4 5 6 7 become
        // 3 2 1 0 5 4 7 6. The last eight bytes are the same in both layouts.
        std::swap (bytes[0], bytes[3]);
        std::swap (bytes[1], bytes[2]);
        std::swap (bytes[4], bytes[5]);
        std::swap (bytes[6], bytes[7]);
#endif
        return bytes;
    };

    // Hosts find a plug-in in a saved project by its class ID, so a changed byte here would make
    // existing projects lose it. The component comes first and the controller second, the same
    // order as the categories below.
    const std::array<unsigned char, 16> expectedIds[] = {
        { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'S', 'l', 'w', 'r', 'V', 't', 'r', 'n' },
        { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 'S', 'l', 'w', 'r', 'V', 't', 'r', 'n' },
    };
    const char* expectedCategories[] = { "Audio Module Class", "Component Controller Class" };

    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
        EXPECT_EQ (windowsOrder (info.cid), expectedIds[i]) << i;
        EXPECT_STREQ (info.category, expectedCategories[i]);
        EXPECT_STREQ (info.name, "Vellurant TAVORN");
        EXPECT_EQ (info.cardinality, Steinberg::PClassInfo::kManyInstances);
    }

    // The factory's code lives in the module, so it must be released before dlclose can unmap that
    // code.
    factory->release();
    dlclose (module);
}
