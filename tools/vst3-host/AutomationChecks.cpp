/*
 * Checks when a parameter change takes effect by rendering the same input several times and
 * comparing the results sample by sample. Each render uses a new plug-in instance, a list of
 * blocks and a list of changes placed by absolute frame, so two renders can differ in just the
 * block layout or just the time of a change. checkAutomation prepares the input and the base
 * settings, then runs the two kinds of check on them. Differing sound is recorded in the CheckLog
 * and the run goes on, whereas an instance that refuses to start or process, or an unknown
 * parameter title, throws out of checkAutomation.
 */
#include "AutomationChecks.h"

#include "PluginInstance.h"
#include "TestSignal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace vell::host
{
using namespace Steinberg;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 24;
    constexpr int changeBlock = 8;   // the block the change arrives in
    // Must lie strictly between 0 and blockSize. At 0 the change would already sit on a block
    // edge, and the renders meant to tell the offset from the block's start would be the same.
    constexpr int changeOffset = 200; // and where inside it

    // A parameter change at a frame of the whole render, by title and normalised value.
    struct Change
    {
        // Counted from the start of the render, not of a block; render() works out the offset
        // within the block.
        long long frame;
        const char* title;
        double value;
    };

    // Covers the frames from start up to but not including start + length. The length may not
    // exceed blockSize, because the buffers in render() hold no more than that.
    struct Block
    {
        long long start;
        int length;
    };

    std::vector<Block> regularBlocks()
    {
        std::vector<Block> blocks;
        for (int i = 0; i < numBlocks; ++i)
            blocks.push_back ({ (long long) i * blockSize, blockSize });
        return blocks;
    }

    // The regular blocks, with the one holding `frame` cut in two there.
    std::vector<Block> blocksSplitAt (long long frame)
    {
        std::vector<Block> blocks;
        for (const auto& block : regularBlocks())
        {
            // Strict on the left because a frame on a block's edge needs no cut, and cutting there
            // would make an empty block. For frame 4296 the block 4096..4607 becomes one of 200
            // frames and one of 312.
            if (frame > block.start && frame < block.start + block.length)
            {
                blocks.push_back ({ block.start, (int) (frame - block.start) });
                blocks.push_back ({ frame, (int) (block.start + block.length - frame) });
            }
            else
                blocks.push_back (block);
        }
        return blocks;
    }

    // Runs the input through a fresh stereo instance in the given blocks; each change goes to
    // the block holding its frame, at its offset there.
    Audio render (IPluginFactory& factory, HostApplication& host, const Audio& input, const std::vector<Block>& blocks,
                  const std::vector<Change>& changes)
    {
        // A new instance for each render keeps tails and parameter values of one render out of the
        // next, which the exact comparisons depend on.
        PluginInstance instance (factory, host);
        if (! instance.start (sampleRate, blockSize, Vst::SpeakerArr::kStereo))
            throw std::runtime_error ("the plug-in refused to start in stereo");

        Audio output;
        output.sampleRate = sampleRate;
        // The input must have at least two channels and cover all the blocks, as the copies below
        // do no bounds checks. Output frames outside the blocks would stay silent.
        output.channels.assign (2, std::vector<float> ((std::size_t) input.numFrames()));
        std::vector<float> inBlock[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
        std::vector<float> outBlock[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
        // These pointers stay valid for the whole render because the block buffers are never
        // resized.
        const float* inPointers[2] { inBlock[0].data(), inBlock[1].data() };
        float* outPointers[2] { outBlock[0].data(), outBlock[1].data() };

        for (const auto& block : blocks)
        {
            // Made anew for each block, so a change is sent once and not repeated in later blocks.
            ParameterChanges blockChanges;
            for (const auto& change : changes)
                if (change.frame >= block.start && change.frame < block.start + block.length)
                {
                    const auto id = instance.parameterId (change.title);
                    if (! id)
                        throw std::runtime_error (std::string ("no parameter ") + change.title);
                    blockChanges.setAt (*id, (int32) (change.frame - block.start), change.value);
                }
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (input.channels[(std::size_t) ch].begin() + block.start, block.length, inBlock[ch].begin());
            if (! instance.process (inPointers, outPointers, 2, block.length, &blockChanges))
                throw std::runtime_error ("the plug-in refused a block");
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (outBlock[ch].begin(), block.length, output.channels[(std::size_t) ch].begin() + block.start);
        }
        return output;
    }

    // Compares the frames from `from` up to but not including `to`, where a negative `to` means
    // the end of a. b needs at least the channels and frames compared. The checks ask for exactly
    // 0 and allow no tolerance.
    float largestDifference (const Audio& a, const Audio& b, long long from = 0, long long to = -1)
    {
        if (to < 0)
            to = a.numFrames();
        float largest = 0.0f;
        for (std::size_t ch = 0; ch < a.channels.size(); ++ch)
            for (long long i = from; i < to; ++i)
                largest = std::max (largest, std::abs (a.channels[ch][(std::size_t) i] - b.channels[ch][(std::size_t) i]));
        return largest;
    }

    std::string number (double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.3g", value);
        return text;
    }

    Audio firstFrames (const Audio& input, long long numFrames)
    {
        Audio part = input;
        // Resizing would also lengthen a shorter input with silence, so the result has the
        // requested length either way.
        for (auto& channel : part.channels)
            channel.resize ((std::size_t) numFrames);
        return part;
    }

    // A change at a frame inside a block must be heard from that frame, or, where the host's
    // blocks are the unit of change, from the start of the block that carries it; never later,
    // and never lost. Which of the two the module does is reported.
    void checkChangeInsideBlock (CheckLog& log, IPluginFactory& factory, HostApplication& host, const Audio& input,
                                 const std::vector<Change>& before, const Change& change, const std::string& what)
    {
        // Taken from the constants and not from the change, so the change passed in must fall
        // inside changeBlock.
        const long long blockStart = (long long) changeBlock * blockSize;
        auto withChange = before;
        withChange.push_back (change);
        auto atBlockStart = before;
        atBlockStart.push_back ({ blockStart, change.title, change.value });

        // Four renders of one input: the change sent at its offset, the same change with the block
        // cut so that it falls on an edge, the change moved to the start of the regular block (200
        // frames earlier here), and no change at all. The second and third are the two accepted
        // outcomes; the fourth shows what a lost change would sound like.
        const auto delivered = render (factory, host, input, regularBlocks(), withChange);
        const auto split = render (factory, host, input, blocksSplitAt (change.frame), withChange);
        const auto fromBlockStart = render (factory, host, input, regularBlocks(), atBlockStart);
        const auto unchanged = render (factory, host, input, regularBlocks(), before);

        // Without this the next check would prove nothing: if the parameter had no effect on this
        // input, all the renders would agree and even a lost change would pass.
        log.expect (largestDifference (split, fromBlockStart) > 0.0f && largestDifference (split, unchanged) > 0.0f,
                    what + ": the change is audible and where it starts matters");
        const float fromOffset = largestDifference (delivered, split);
        const float fromStart = largestDifference (delivered, fromBlockStart);
        // One exact match is enough. A change that was lost, or that took effect at some other
        // frame, matches neither reference, and the message then shows both differences.
        log.expect (fromOffset == 0.0f || fromStart == 0.0f,
                    what + " at offset " + std::to_string (change.frame - blockStart) + " of a block takes effect exactly at that offset or at the block's start",
                    "differs by " + number (fromOffset) + " from the render split at the offset, by " + number (fromStart) + " from the change at the block's start");
        // When neither difference is 0 no note is written, since the failed check above has
        // already reported it.
        if (fromOffset == 0.0f)
            log.note (what + ": takes effect at the sample offset");
        else if (fromStart == 0.0f)
            log.note (what + ": takes effect from the start of the block that carries it (the framework applies a queue's last point to "
                      "the whole block), up to one block early");
    }

    void checkBypass (CheckLog& log, IPluginFactory& factory, HostApplication& host, const Audio& input,
                      const std::vector<Change>& settings)
    {
        // Both frames are block edges, 4096 and 7168, so it makes no difference here whether the
        // plug-in applies changes at their offset or from the block's start.
        const long long bypassFrom = 8LL * blockSize, bypassTo = 14LL * blockSize;
        auto changes = settings;
        changes.push_back ({ bypassFrom, "Bypass", 1.0 });
        changes.push_back ({ bypassTo, "Bypass", 0.0 });
        const auto output = render (factory, host, input, regularBlocks(), changes);

        // Output and input are compared at the same frames, so a bypass that delayed the signal
        // would not count as unchanged.
        log.expect (largestDifference (output, input, bypassFrom, bypassTo) == 0.0f,
                    "bypassed blocks pass the input through unchanged", number (largestDifference (output, input, bypassFrom, bypassTo)));
        // The counterpart of the check above: a plug-in that passed its input through all the time
        // would satisfy that one but not this.
        log.expect (largestDifference (output, input, 0, bypassFrom) > 0.0f, "the blocks before the bypass are processed");

        // The plug-in clears itself when bypass begins: after it, no tail of what came before is
        // heard, and it plays as a fresh instance given the rest of the input.
        Audio rest = input;
        // Frame 0 of the shortened input is now frame 7168 of the full render, which leaves 5120
        // frames, or ten blocks.
        for (auto& channel : rest.channels)
            channel.erase (channel.begin(), channel.begin() + bypassTo);
        std::vector<Change> freshSettings;
        // The settings move to frame 0 so that the new instance has them from its first block, as
        // the bypassed one had long before.
        for (const auto& setting : settings)
            freshSettings.push_back ({ 0, setting.title, setting.value });
        std::vector<Block> restBlocks;
        // The last block is cut to what is left, so the copies in render() stay inside the input
        // even if the rest were not a whole number of blocks.
        for (long long start = 0; start < rest.numFrames(); start += blockSize)
            restBlocks.push_back ({ start, (int) std::min<long long> (blockSize, rest.numFrames() - start) });
        const auto fresh = render (factory, host, rest, restBlocks, freshSettings);
        float difference = 0.0f;
        // largestDifference reads both sides at the same index, but here the two renders are
        // bypassTo frames apart, so the loop is written out.
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (long long i = 0; i < rest.numFrames(); ++i)
                difference = std::max (difference, std::abs (output.channels[ch][(std::size_t) (bypassTo + i)] - fresh.channels[ch][(std::size_t) i]));
        log.expect (difference == 0.0f, "after the bypass it plays exactly as a fresh instance from there on", number (difference));
    }
} // namespace

void checkAutomation (CheckLog& log, IPluginFactory& factory, HostApplication& host)
{
    log.section ("Automation inside blocks, and bypass");
    const auto input = firstFrames (makeTestSignal (sampleRate, 1.0), (long long) numBlocks * blockSize);
    // Frame 8 * 512 + 200 = 4296, inside changeBlock as checkChangeInsideBlock requires.
    const long long changeFrame = (long long) changeBlock * blockSize + changeOffset;

    // Mass and Lift up so that both stages play; the changes move one parameter each.
    const std::vector<Change> settings { { 0, "Mass", 0.5 }, { 0, "Lift", 0.6 } };
    checkChangeInsideBlock (log, factory, host, input, settings, { changeFrame, "Mass Drive", 1.0 }, "Mass Drive to +18 dB");
    // Covers the bypass arriving in the middle of a block; checkBypass then switches it on and off
    // at block edges.
    checkChangeInsideBlock (log, factory, host, input, settings, { changeFrame, "Bypass", 1.0 }, "Bypass on");
    checkBypass (log, factory, host, input, settings);
}

} // namespace vell::host
