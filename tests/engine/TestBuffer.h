#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace vell::testing
{

// Channels of samples for the engine: owns them and hands out the plain pointers the engine
// takes.
class TestBuffer
{
public:
    TestBuffer (int numChannels, int numSamples)
        : samples ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f))
    {
        pointToOwnChannels();
    }

    // A copy owns copies of the samples, so its pointers must be its own.
    TestBuffer (const TestBuffer& other)
        : samples (other.samples)
    {
        pointToOwnChannels();
    }

    TestBuffer& operator= (const TestBuffer& other)
    {
        samples = other.samples;
        pointToOwnChannels();
        return *this;
    }

    int getNumChannels() const noexcept { return (int) samples.size(); }
    int getNumSamples() const noexcept { return samples.empty() ? 0 : (int) samples[0].size(); }

    float* const* channelPointers() noexcept { return pointers.data(); }

    std::vector<float>& channel (int index) { return samples[(size_t) index]; }
    const std::vector<float>& channel (int index) const { return samples[(size_t) index]; }
    float* channelPointer (int index) { return pointers[(size_t) index]; }

private:
    void pointToOwnChannels()
    {
        pointers.clear();
        for (auto& channel : samples)
            pointers.push_back (channel.data());
    }

    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
};

// A window of consecutive samples of a TestBuffer, processed as one host block. Holds its
// pointers in place so that making one never allocates.
class BlockView
{
public:
    static constexpr int maxChannels = 8;

    BlockView (TestBuffer& buffer, int start, int length)
        : numChannels (std::min (buffer.getNumChannels(), maxChannels)), numSamples (length)
    {
        assert (start + length <= buffer.getNumSamples());
        for (int ch = 0; ch < numChannels; ++ch)
            pointers[(size_t) ch] = buffer.channelPointer (ch) + start;
    }

    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return numSamples; }
    float* const* channelPointers() noexcept { return pointers.data(); }

private:
    std::array<float*, maxChannels> pointers {};
    int numChannels;
    int numSamples;
};

} // namespace vell::testing
