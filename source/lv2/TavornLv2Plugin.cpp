// The LV2 plug-in: the engine behind LV2's plain C interface, with one control port per
// parameter in the parameter's own units. It asks the host for no feature at all, so any LV2
// host runs it, with or without options, bounded blocks or a user interface.

#include "HostControlValue.h"
#include "Lv2Ports.h"
#include "ProductIdentity.h"
#include "dsp/ScopedFlushDenormals.h"
#include "dsp/UsableSampleRate.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterGrid.h"
#include "plugin/MeterBallistics.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace vell::lv2
{
namespace
{
    // One instance as a host drives it. The constructor (instantiate) allocates; activate, run and
    // connect come from the host's audio or instantiation threads as LV2 defines and never
    // allocate, lock or call the system. Stereo only: in and out are two channels each.
    class TavornLv2Plugin
    {
    public:
        explicit TavornLv2Plugin (double sampleRate)
        {
            const double rate = usableSampleRate (sampleRate);
            engine.prepare (rate, (int) chunkFrames, numChannels);
            ballistics.prepare (rate);
        }

        void connect (std::uint32_t index, void* data) noexcept
        {
            if (index < numPorts)
                ports[index] = static_cast<float*> (data);
        }

        void activate() noexcept
        {
            engine.reset();
            ballistics.clear();
            bypassResetDone = false;
        }

        void run (std::uint32_t numFrames) noexcept
        {
            const ScopedFlushDenormals flushDenormals; // the meters decay towards zero too
            write (Port::latency, 0.0f);

            const float* inputs[] { port (Port::inLeft), port (Port::inRight) };
            float* outputs[] { port (Port::outLeft), port (Port::outRight) };
            if (std::find (std::begin (inputs), std::end (inputs), nullptr) != std::end (inputs)
                || std::find (std::begin (outputs), std::end (outputs), nullptr) != std::end (outputs))
                return;

            const auto& readings = isEnabled() ? process (inputs, outputs, numFrames) : bypass (inputs, outputs, numFrames);
            write (Port::gainReduction, readings.gainReductionDb);
            write (Port::liftHighPass, readings.liftHighPassHz);
            write (Port::ambienceLevel, readings.ambienceLevel);
            write (Port::inputPeak, readings.inputPeak);
            write (Port::outputPeak, readings.outputPeak);
        }

    private:
        static constexpr int numChannels = 2;
        static constexpr std::uint32_t chunkFrames = 256;

        float* port (Port which) const noexcept { return ports[indexOf (which)]; }

        void write (Port which, float value) noexcept
        {
            if (auto* target = port (which))
                *target = value;
        }

        // A port the host left unconnected reads as its default.
        float parameterValue (Parameter parameter) const noexcept
        {
            const float* source = ports[portOf (parameter)];
            return source != nullptr ? *source : specOf (parameter).defaultValue;
        }

        bool isEnabled() const noexcept
        {
            const float* source = port (Port::enabled);
            // NaN is no value at all: the default, on. Negative infinity is off, positive infinity on.
            return source == nullptr || ! (*source < 0.5f);
        }

        // Control ports hold what the host set at the block's start, for the whole block. Each finite
        // value plays as the VST3 plays the same value.
        EngineSettings settingsFromPorts() const noexcept
        {
            HostValues values;
            for (const auto& spec : parameterTable)
                values[(std::size_t) spec.parameter] = onParameterGrid (spec, heldControlValue (spec, parameterValue (spec.parameter)));
            return settingsFromHostValues (values);
        }

        const MeterReadings& process (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) noexcept
        {
            bypassResetDone = false;
            const auto settings = settingsFromPorts();

            float inPeak = 0.0f, outPeak = 0.0f;
            EngineMeters meters;
            throughScratch (inputs, outputs, numFrames, [&] (float* const* chunk, int frames) {
                inPeak = std::max (inPeak, finitePeak (chunk, numChannels, frames));
                const auto chunkMeters = engine.process (settings, chunk, numChannels, frames);
                outPeak = std::max (outPeak, finitePeak (chunk, numChannels, frames));

                meters.gainReductionDb = std::max (meters.gainReductionDb, chunkMeters.gainReductionDb);
                meters.ambienceLevel = std::max (meters.ambienceLevel, chunkMeters.ambienceLevel);
                meters.liftHighPassHz = chunkMeters.liftHighPassHz;
            });
            return ballistics.update (inPeak, outPeak, (int) numFrames, meters);
        }

        const MeterReadings& bypass (const float* const* inputs, float* const* outputs, std::uint32_t numFrames) noexcept
        {
            // Cleared once per stretch of bypass, so no tail from before it plays when it ends.
            if (! bypassResetDone)
            {
                engine.reset();
                bypassResetDone = true;
            }

            float peak = 0.0f;
            throughScratch (inputs, outputs, numFrames, [&] (float* const* chunk, int frames) {
                peak = std::max (peak, finitePeak (chunk, numChannels, frames));
            });
            return ballistics.update (peak, peak, (int) numFrames, {});
        }

        // Works through the host's block in pieces that pass through a buffer of our own: no
        // block length has to be agreed, and the host may let inputs and outputs share memory
        // in any way.
        template <typename Work>
        void throughScratch (const float* const* inputs, float* const* outputs, std::uint32_t numFrames, Work&& work) noexcept
        {
            std::array<float*, numChannels> chunk { scratch[0].data(), scratch[1].data() };
            for (std::uint32_t start = 0; start < numFrames; start += chunkFrames)
            {
                const auto frames = std::min<std::uint32_t> (chunkFrames, numFrames - start);
                for (int ch = 0; ch < numChannels; ++ch)
                    std::memcpy (chunk[(size_t) ch], inputs[ch] + start, sizeof (float) * frames);
                work (chunk.data(), (int) frames);
                for (int ch = 0; ch < numChannels; ++ch)
                    std::memcpy (outputs[ch] + start, chunk[(size_t) ch], sizeof (float) * frames);
            }
        }

        AudioEngine engine;
        MeterBallistics ballistics;
        std::array<float*, numPorts> ports {};
        std::array<std::array<float, chunkFrames>, numChannels> scratch {};
        bool bypassResetDone = false;
    };

    TavornLv2Plugin& pluginOf (LV2_Handle handle) noexcept { return *static_cast<TavornLv2Plugin*> (handle); }

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
    {
        try
        {
            return new TavornLv2Plugin (sampleRate);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr; // the host is told the instance could not be made
        }
    }

    const LV2_Descriptor descriptor {
        identity::lv2Uri.data(),
        instantiate,
        [] (LV2_Handle handle, std::uint32_t port, void* data) { pluginOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { pluginOf (handle).activate(); },
        [] (LV2_Handle handle, std::uint32_t numFrames) { pluginOf (handle).run (numFrames); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete &pluginOf (handle); },
        [] (const char*) -> const void* { return nullptr; },
    };
} // namespace
} // namespace vell::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    return index == 0 ? &vell::lv2::descriptor : nullptr;
}
