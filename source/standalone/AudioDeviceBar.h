#pragma once

#include "AudioDeviceWatch.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vell
{

// A bar across the top of the Standalone window whenever TAVORN cannot be heard because of the
// audio device: none opened (no sound card, or the saved one is gone), or the one it played
// through stopped (its audio server quit, it was unplugged). What it says goes to stderr too,
// and when a device plays again, that does. It hides once a device plays.
//
// JUCE offers no accessibility on Linux, so what the bar says is also written to the file named
// by TAVORN_STATUS_FILE, when set: the text, or nothing while the bar is hidden.
class AudioDeviceBar final : public juce::Component,
                             private juce::ChangeListener,
                             private juce::ComponentListener,
                             private juce::Timer
{
public:
    explicit AudioDeviceBar (juce::StandaloneFilterWindow& windowToShowIn);
    ~AudioDeviceBar() override;

    void paint (juce::Graphics& g) override;

private:
    void update();
    juce::String whyNothingPlays();
    void show (const juce::String& newMessage);
    void place();

    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { place(); }
    void timerCallback() override { update(); }

    juce::StandaloneFilterWindow& window;
    juce::AudioDeviceManager& devices;
    AudioDeviceWatch watch;

    juce::String message;
    bool shownOnce = false;
    juce::String lostDevice;      // the device that stopped, until another plays
    bool lostWithError = false;
    juce::AudioIODevice* watchedDevice = nullptr;
    std::uint32_t blocksSeen = 0;
    juce::uint32 lastBlockTime = 0; // when the blocks last moved on
};

} // namespace vell
