// The Standalone application: the framework's Standalone window around the plug-in, opened at
// the size it was left at, with one addition. When no audio device opens (no sound card, or the saved one is gone), or the one it
// plays through stops (its server quits, it is unplugged), the framework goes silent without a
// word; the AudioDeviceBar says so, on stderr and across the top of the window, until a device
// plays again.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "AudioDeviceBar.h"
#include "QuietJackLibrary.h"

namespace vell
{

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
        quietJackLibrary(); // before the window's device manager looks for a server
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings.getUserSettings(), false);
        restoreWindowSize();
        window->setVisible (true);
        deviceBar = std::make_unique<AudioDeviceBar> (*window);
    }

    void shutdown() override
    {
        rememberWindowSize();
        deviceBar = nullptr;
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
    // The framework keeps the window's place but not its size. The editor's is kept: the window
    // fits itself around the editor (and the framework's own bars), which scales with its size.
    static constexpr const char* widthKey = "editorWidth";
    static constexpr const char* heightKey = "editorHeight";

    juce::AudioProcessorEditor* editor() const
    {
        return window != nullptr ? window->getPluginHolder()->processor->getActiveEditor() : nullptr;
    }

    void restoreWindowSize()
    {
        auto* saved = settings.getUserSettings();
        const int width = saved->getIntValue (widthKey), height = saved->getIntValue (heightKey);
        auto* shown = editor();
        if (width <= 0 || height <= 0 || shown == nullptr)
            return;
        // Within the editor's limits and its aspect ratio, and on the screen, whatever the file says.
        auto bounds = shown->getBounds().withSize (width, height);
        if (auto* limits = shown->getConstrainer())
        {
            const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getBounds());
            limits->checkBounds (bounds, shown->getBounds(), display != nullptr ? display->userArea : juce::Rectangle<int>(),
                                 false, false, true, true);
        }
        shown->setSize (bounds.getWidth(), bounds.getHeight());
    }

    void rememberWindowSize()
    {
        if (auto* shown = editor())
        {
            auto* saved = settings.getUserSettings();
            saved->setValue (widthKey, shown->getWidth());
            saved->setValue (heightKey, shown->getHeight());
        }
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<AudioDeviceBar> deviceBar;
};

} // namespace vell

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new vell::StandaloneApplication(); }
