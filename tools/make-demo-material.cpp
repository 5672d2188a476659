// make-demo-material: writes the project's own demo clip, a 12 s stereo 48 kHz beat (kick,
// snare, hats, bass line and chord pad), synthesised from scratch. The same file every time:
// the noise comes from a fixed-seed generator and nothing depends on the clock.
//
// usage: make-demo-material OUT.wav

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <vector>

namespace vell::demo
{
namespace
{
    // Every time in the clip is turned into a frame number through this rate, and writeWav puts
    // the same value in the file's header.
    constexpr double sampleRate = 48000.0;
    constexpr double beatsPerMinute = 120.0;
    // At 120 beats a minute a step lasts 0.125 s, which is 6000 frames at 48 kHz, so every step
    // starts on a whole frame.
    constexpr double secondsPerStep = 60.0 / beatsPerMinute / 4.0; // a sixteenth note
    constexpr int stepsPerBar = 16;
    constexpr int numBars = 6;
    constexpr double clipSeconds = numBars * stepsPerBar * secondsPerStep; // 12 s
    constexpr double outputPeak = 0.7;                                    // about -3 dBFS
    constexpr double twoPi = 2.0 * std::numbers::pi;

    // The instruments sum into this in double precision with no limit on level; normalise scales
    // the total afterwards. Both channels must keep the same length, since size() looks at the
    // left one alone.
    struct StereoClip
    {
        std::vector<double> left, right;

        explicit StereoClip (size_t numFrames) : left (numFrames), right (numFrames) {}

        size_t size() const { return left.size(); }

        // Frames past the end are dropped, so a sound may ring on without checking the clip's
        // length: the last pad chord runs to 12.5 s in a 12 s clip.
        void add (size_t frame, double l, double r)
        {
            if (frame < size())
            {
                left[frame] += l;
                right[frame] += r;
            }
        }
    };

    // xorshift32: small, fast and the same on every machine.
    class Noise
    {
    public:
        // The seed must not be zero: shifting and XORing zero gives zero again, and next() would
        // return -1 for good.
        explicit Noise (std::uint32_t seed) : state (seed) {}

        double next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // A non-zero state lies between 1 and 2^32 - 1, so the result stays strictly between
            // -1 and 1.
            return (double) state / 2147483648.0 - 1.0;
        }

    private:
        std::uint32_t state;
    };

    size_t frameAt (double seconds)
    {
        // Rounding guards against a product that falls a hair short, where a plain cast would land
        // one frame early. The time must not be negative, as the result is unsigned.
        return (size_t) std::llround (seconds * sampleRate);
    }

    double noteHz (int midiNote)
    {
        // Note 69 is A at 440 Hz and twelve semitones double the pitch: note 33 is three octaves
        // lower, 440 / 8 = 55 Hz.
        return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    }

    // A band-limited sawtooth from its first harmonics, kept below the Nyquist frequency.
    double sawtooth (double phase, double hz, int maxHarmonics)
    {
        double sum = 0.0;
        // Stops at maxHarmonics or just below 21600 Hz, whichever comes first. A 55 Hz note with
        // 12 harmonics ends at 660 Hz, so there the count decides.
        for (int k = 1; k <= maxHarmonics && k * hz < 0.45 * sampleRate; ++k)
            sum += std::sin (phase * k) / k;
        // The full series swings between -pi/2 and pi/2, so this factor brings the wave to roughly
        // -1 to 1.
        return sum * (2.0 / std::numbers::pi);
    }

    void addKick (StereoClip& clip, double start, Noise& noise)
    {
        double phase = 0.0;
        for (size_t i = 0; i < frameAt (0.45); ++i)
        {
            const double t = i / sampleRate;
            const double hz = 45.0 + 105.0 * std::exp (-t / 0.035); // the pitch drop that makes it a kick
            // The phase is summed frame by frame because the pitch falls from 150 Hz towards 45
            // Hz. Computing it as hz * t would apply each new pitch to the time already played and
            // distort the sweep.
            phase += twoPi * hz / sampleRate;
            const double body = 0.9 * std::sin (phase) * std::exp (-t / 0.18);
            const double click = 0.25 * noise.next() * std::exp (-t / 0.002);
            clip.add (frameAt (start) + i, body + click, body + click);
        }
    }

    void addSnare (StereoClip& clip, double start, double level, Noise& noise)
    {
        double lowLeft = 0.0, lowRight = 0.0;
        for (size_t i = 0; i < frameAt (0.25); ++i)
        {
            const double t = i / sampleRate;
            const double l = noise.next(), r = noise.next();
            // Each low value closes a fifth of its gap to the noise per frame, and subtracting it
            // below leaves the high part. The sides draw separate noise, so the rattle is wide
            // while the body stays in the middle.
            lowLeft += 0.2 * (l - lowLeft);
            lowRight += 0.2 * (r - lowRight);
            const double rattle = 0.45 * std::exp (-t / 0.07);
            const double body = 0.35 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
            clip.add (frameAt (start) + i, level * (body + rattle * (l - lowLeft)), level * (body + rattle * (r - lowRight)));
        }
    }

    void addHat (StereoClip& clip, double start, bool open, Noise& noise)
    {
        const double decay = open ? 0.12 : 0.025;
        double previous = 0.0;
        // The lengths give the decay room: an open hat is down to about 1.6 % after 0.5 s and a
        // closed one to about 0.8 % after 0.12 s.
        for (size_t i = 0; i < frameAt (open ? 0.5 : 0.12); ++i)
        {
            const double t = i / sampleRate;
            const double x = noise.next();
            const double bright = x - previous; // a first difference leaves only the top end
            previous = x;
            const double hat = 0.12 * bright * std::exp (-t / decay);
            clip.add (frameAt (start) + i, 0.6 * hat, 0.4 * hat);
        }
    }

    void addBassNote (StereoClip& clip, double start, double length, int midiNote)
    {
        const double hz = noteHz (midiNote);
        double smoothed = 0.0;
        // The extra 0.05 s is five times the release constant, so the note has faded to exp (-5),
        // about 0.7 %, when the loop stops.
        for (size_t i = 0; i < frameAt (length + 0.05); ++i)
        {
            const double t = i / sampleRate;
            const double attack = std::min (1.0, t / 0.005);
            const double release = t < length ? 1.0 : std::exp (-(t - length) / 0.01);
            const double raw = sawtooth (twoPi * hz * t, hz, 12);
            smoothed += 0.08 * (raw - smoothed); // a gentle low-pass
            const double bass = 0.4 * smoothed * attack * release * std::exp (-t / 0.4);
            clip.add (frameAt (start) + i, bass, bass);
        }
    }

    void addPadChord (StereoClip& clip, double start, double length, const std::vector<int>& notes)
    {
        for (int note : notes)
        {
            const double hz = noteHz (note);
            // The left side plays this much above the note and the right side as much below: 220
            // Hz becomes about 220.76 and 219.24 Hz.
            const double detune = std::pow (2.0, 6.0 / 1200.0); // 6 cents apart, one side each
            // The half second after the chord's length overlaps the next bar's chord while that
            // one swells, so the pad has no gap at the bar line.
            for (size_t i = 0; i < frameAt (length + 0.5); ++i)
            {
                const double t = i / sampleRate;
                const double swell = std::min (1.0, t / 0.4);
                const double release = t < length ? 1.0 : std::exp (-(t - length) / 0.15);
                const double level = 0.05 * swell * release;
                clip.add (frameAt (start) + i, level * sawtooth (twoPi * hz * detune * t, hz, 8),
                          level * sawtooth (twoPi * hz / detune * t, hz, 8));
            }
        }
    }

    // Holds MIDI note numbers. makeBeat looks bars up by bar number, so the list needs at least
    // numBars entries.
    struct Bar
    {
        int bassRoot;
        std::vector<int> chord;
    };

    // A minor, F, C, G, then A minor and F again: six bars, twelve seconds.
    const std::vector<Bar> bars { { 33, { 57, 60, 64 } }, { 29, { 53, 57, 60 } }, { 36, { 55, 60, 64 } },
                                  { 31, { 55, 59, 62 } }, { 33, { 57, 60, 64 } }, { 29, { 53, 57, 60 } } };

    // Looked up with step / 2 on even steps, 0 to 14, which needs exactly eight entries. In the
    // first bar step 4 reads entry 2 and plays 33 + 12 = 45, or 110 Hz.
    constexpr int bassPattern[8] = { 0, 0, 12, 0, 0, 7, 0, 12 }; // semitones over the root, eighth notes

    StereoClip makeBeat()
    {
        StereoClip clip (frameAt (clipSeconds));
        // All the drums draw from this one generator, so adding, moving or removing a hit changes
        // the noise in every later one.
        Noise noise (0x7a3c91u);

        for (int bar = 0; bar < numBars; ++bar)
        {
            const double barStart = bar * stepsPerBar * secondsPerStep;
            const bool lastBar = bar == numBars - 1;

            addPadChord (clip, barStart, stepsPerBar * secondsPerStep, bars[(size_t) bar].chord);

            for (int step = 0; step < stepsPerBar; ++step)
            {
                const double at = barStart + step * secondsPerStep;

                if (step == 0 || step == 8 || step == 11)
                    addKick (clip, at, noise);
                // Steps 4 and 12 carry the backbeat at full level; in the last bar steps 13, 14
                // and 15 add a fill at 0.7.
                if (step == 4 || step == 12 || (lastBar && step > 12))
                    addSnare (clip, at, step > 12 ? 0.7 : 1.0, noise);
                if (step % 2 == 0)
                    addHat (clip, at, step == 14, noise);
                // The note is held for 0.225 s and the next starts after 0.25 s, so only the end
                // of its release overlaps.
                if (step % 2 == 0)
                    addBassNote (clip, at, 1.8 * secondsPerStep, bars[(size_t) bar].bassRoot + bassPattern[step / 2]);
            }
        }

        return clip;
    }

    void normalise (StereoClip& clip)
    {
        double peak = 0.0;
        for (size_t i = 0; i < clip.size(); ++i)
            peak = std::max ({ peak, std::abs (clip.left[i]), std::abs (clip.right[i]) });

        // One gain for both channels keeps their balance: a peak of 1.4 gives 0.5. A silent clip
        // keeps a gain of 1 instead of dividing by zero.
        const double gain = peak > 0.0 ? outputPeak / peak : 1.0;
        for (size_t i = 0; i < clip.size(); ++i)
        {
            clip.left[i] *= gain;
            clip.right[i] *= gain;
        }
    }

    bool writeWav (const StereoClip& clip, const juce::File& file)
    {
        juce::AudioBuffer<float> buffer (2, (int) clip.size());
        for (size_t i = 0; i < clip.size(); ++i)
        {
            buffer.setSample (0, (int) i, (float) clip.left[i]);
            buffer.setSample (1, (int) i, (float) clip.right[i]);
        }

        // The audio goes to a file beside the target, so a failure on the way leaves an existing
        // target as it was.
        const juce::TemporaryFile temporary (file);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (stream->failedToOpen())
                return false;

            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
            if (writer == nullptr)
                return false;
            // The writer owns the stream once it exists. Releasing earlier would leak the stream
            // when no writer is made; not releasing would delete it twice.
            stream.release();

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
                return false;
        }
        // The writer went out of scope with the block above, which completes the header and closes
        // the file before it is moved.
        return temporary.overwriteTargetFileWithTemporary();
    }
} // namespace
} // namespace vell::demo

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: make-demo-material OUT.wav\n";
        return 1;
    }

    auto clip = vell::demo::makeBeat();
    // Has to come before writeWav, because the summed layers can exceed full scale and 24-bit
    // samples cannot hold that.
    vell::demo::normalise (clip);

    // A relative name is taken from the working directory; getChildFile returns an absolute one
    // unchanged.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (! vell::demo::writeWav (clip, file))
    {
        std::cerr << "make-demo-material: cannot write '" << argv[1] << "'\n";
        return 1;
    }
    return 0;
}
