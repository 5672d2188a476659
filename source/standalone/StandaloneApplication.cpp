// The Standalone application: the framework's Standalone window around the plug-in, with one
// addition. When no audio device opens (no sound card, or the saved one is gone) the framework
// starts silently; this says so, on stderr and in a bar across the top of the window, until a
// device opens.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace vell
{
namespace
{
    constexpr auto whereToChoose = "choose one in Options > Audio/MIDI Settings...";

    // Why nothing opened, as far as the device manager lets it be known.
    juce::String whyNoDevice (juce::AudioDeviceManager& devices)
    {
        for (auto* type : devices.getAvailableDeviceTypes())
        {
            type->scanForDevices();
            if (! type->getDeviceNames (false).isEmpty())
                return "the audio device would not open";
        }
        return "no sound card or audio server was found";
    }
} // namespace

class NoAudioDeviceBar final : public juce::Component,
                               private juce::ChangeListener,
                               private juce::ComponentListener
{
public:
    NoAudioDeviceBar (juce::StandaloneFilterWindow& windowToShowIn)
        : window (windowToShowIn), devices (windowToShowIn.getPluginHolder()->deviceManager)
    {
        setInterceptsMouseClicks (false, false);
        devices.addChangeListener (this);
        if (auto* content = window.getContentComponent())
            content->addComponentListener (this);
        window.addChildComponent (this);
        update();
    }

    ~NoAudioDeviceBar() override
    {
        devices.removeChangeListener (this);
        if (auto* content = window.getContentComponent())
            content->removeComponentListener (this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xffb3261e));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawFittedText (message, getLocalBounds().reduced (10, 2), juce::Justification::centredLeft, 2);
    }

private:
    void update()
    {
        const bool silent = devices.getCurrentAudioDevice() == nullptr;
        if (silent && ! isVisible())
        {
            message = "No audio device: " + whyNoDevice (devices) + ". TAVORN is silent; " + whereToChoose;
            std::cerr << JucePlugin_Name << ": " << message << std::endl;
        }
        setVisible (silent);
        place();
    }

    void place()
    {
        if (auto* content = window.getContentComponent())
            setBounds (content->getBounds().withHeight (36));
        toFront (false);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { place(); }

    juce::StandaloneFilterWindow& window;
    juce::AudioDeviceManager& devices;
    juce::String message;
};

class StandaloneApplication final : public juce::JUCEApplication
{
public:
    StandaloneApplication()
    {
        // Where the framework's own application keeps its settings, so they carry over.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings.getUserSettings(), false);
        window->setVisible (true);
        noDeviceBar = std::make_unique<NoAudioDeviceBar> (*window);
    }

    void shutdown() override
    {
        noDeviceBar = nullptr;
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialog still open (the settings) is closed first; quitting waits for it.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { if (auto* app = juce::JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<NoAudioDeviceBar> noDeviceBar;
};

} // namespace vell

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new vell::StandaloneApplication(); }
