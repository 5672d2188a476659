#include "AudioDeviceBar.h"

#include <iostream>

namespace vell
{
namespace
{
    constexpr auto whereToChoose = "choose one in Options > Audio/MIDI Settings...";

    // A device that asks for no audio for this long while it is meant to be playing has stopped
    // without saying so: the block sizes any device uses are far shorter.
    constexpr juce::uint32 stallMilliseconds = 2000;

    juce::String nameOf (juce::AudioIODevice& device)
    {
        return "'" + device.getName() + "' (" + device.getTypeName() + ")";
    }

    // One sentence whether nothing was found or what was found would not open: a device type
    // lists devices that are not there (ALSA's "default" without a sound card), so which of the
    // two happened cannot be told reliably, and the remedy is the same.
    constexpr auto noDeviceReason = "no sound card or audio server could be opened";
} // namespace

AudioDeviceBar::AudioDeviceBar (juce::StandaloneFilterWindow& windowToShowIn)
    : window (windowToShowIn), devices (windowToShowIn.getPluginHolder()->deviceManager)
{
    setInterceptsMouseClicks (false, false);
    devices.addChangeListener (this);
    devices.addAudioCallback (&watch);
    if (auto* content = window.getContentComponent())
        content->addComponentListener (this);
    window.addChildComponent (this);
    update();
    startTimer (250);
}

AudioDeviceBar::~AudioDeviceBar()
{
    stopTimer();
    devices.removeAudioCallback (&watch);
    devices.removeChangeListener (this);
    if (auto* content = window.getContentComponent())
        content->removeComponentListener (this);
}

void AudioDeviceBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffb3261e));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawFittedText (message, getLocalBounds().reduced (10, 2), juce::Justification::centredLeft, 2);
}

// The device's own threads report a stop; what follows happens here, on the message thread.
void AudioDeviceBar::update()
{
    if (auto* device = devices.getCurrentAudioDevice(); device != nullptr && (watch.hasStopped() || watch.hasFailed()))
    {
        lostDevice = nameOf (*device);
        lostWithError = watch.hasFailed();
        // A device whose server has gone cannot be opened again as it is: without it, the
        // device manager makes a new one when the user chooses it again. Only once it has
        // closed itself, though: it says it stopped while still closing on its own thread.
        if (! device->isOpen())
            devices.closeAudioDevice();
    }

    show (whyNothingPlays());
}

juce::String AudioDeviceBar::whyNothingPlays()
{
    const auto now = juce::Time::getMillisecondCounter();
    auto* device = devices.getCurrentAudioDevice();
    if (device != watchedDevice)
    {
        watchedDevice = device;
        blocksSeen = watch.blocksSoFar();
        lastBlockTime = now;
    }

    if (lostDevice.isNotEmpty() && (device == nullptr || watch.hasStopped() || watch.hasFailed()))
        return "The audio device stopped: " + lostDevice
               + (lostWithError ? " reported an error" : " went away: its audio server quit or it was unplugged")
               + ". TAVORN is silent; " + whereToChoose;

    if (device == nullptr)
        return juce::String ("No audio device: ") + noDeviceReason + ". TAVORN is silent; " + whereToChoose;

    if (const auto blocks = watch.blocksSoFar(); blocks != blocksSeen)
    {
        blocksSeen = blocks;
        lastBlockTime = now;
    }
    if (now - lastBlockTime > stallMilliseconds)
        return "The audio device stopped: " + nameOf (*device) + " has asked for no audio for "
               + juce::String (stallMilliseconds / 1000) + " seconds: its audio server may have quit, or it was unplugged. "
               + "TAVORN is silent; " + whereToChoose;

    lostDevice.clear();

    // An output chosen alone leaves the input at "<< none >>": the plug-in hears silence and
    // its meters never move, which looks like a fault of the plug-in's.
    if (device->getActiveInputChannels().isZero())
        return "No audio input: " + nameOf (*device) + " plays, but its input is set to none, so TAVORN hears silence "
               + "and its meters stay still; choose an input in Options > Audio/MIDI Settings...";
    return {};
}

void AudioDeviceBar::show (const juce::String& newMessage)
{
    if (newMessage != message || ! shownOnce)
    {
        shownOnce = true;
        if (newMessage.isNotEmpty())
            std::cerr << JucePlugin_Name << ": " << newMessage << std::endl;
        else if (auto* device = devices.getCurrentAudioDevice(); device != nullptr && message.isNotEmpty())
            std::cerr << JucePlugin_Name << ": Playing again through " << nameOf (*device) << "." << std::endl;

        message = newMessage;
        setTitle (message);
        if (const auto statusFile = juce::SystemStats::getEnvironmentVariable ("TAVORN_STATUS_FILE", {}); statusFile.isNotEmpty())
            juce::File (statusFile).replaceWithText (message.isEmpty() ? juce::String() : message + "\n", false, false, "\n");
        repaint();
        setVisible (message.isNotEmpty());
        place();
    }
}

void AudioDeviceBar::place()
{
    if (auto* content = window.getContentComponent())
        setBounds (content->getBounds().withHeight (36));
    toFront (false);
}

} // namespace vell
