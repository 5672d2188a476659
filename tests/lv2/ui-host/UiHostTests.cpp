// The plug-in's window as an LV2 host meets it: loaded by a host that knows only LV2's C
// interface and X11, embedded in the host's window, driven by idle calls, port events and the
// X server's mouse and keyboard. Every expectation is a literal: port indices from the bundle's
// description, values in the parameters' own units, sizes in pixels.

#include "X11UiHost.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using tavorn_test::HostEvent;
using tavorn_test::X11UiHost;

namespace
{
namespace port
{
    // The plug-in's port indices, as dsp.ttl lists them.
    constexpr std::uint32_t gainReduction = 6;
    constexpr std::uint32_t liftHighPass = 7;
    constexpr std::uint32_t ambienceLevel = 8;
    constexpr std::uint32_t inputPeak = 9;
    constexpr std::uint32_t outputPeak = 10;
    constexpr std::uint32_t mass = 11;
    constexpr std::uint32_t liftProfile = 15;
    constexpr std::uint32_t liftAscend = 16;
    constexpr std::uint32_t liftBloom = 18;
} // namespace port

// Where the Mass dial's knob sits in the window at its first size (720 x 460).
constexpr int massDialX = 188;
constexpr int massDialY = 200;

// In the host's window (1400 x 900), beside the plug-in's.
constexpr int besideX = 1300;
constexpr int besideY = 850;

struct OpenWindow : ::testing::Test
{
    X11UiHost host;
    std::vector<HostEvent> eventsOnOpening;

    void SetUp() override
    {
        ASSERT_TRUE (host.open());
        ASSERT_TRUE (host.idleUntil ([this] { return host.isViewable(); }));
        // Keep the pointer off the window, so nothing is drawn hovered.
        host.dragMouse (besideX, besideY);
        host.idle (30);
        eventsOnOpening = host.events();
        host.clearEvents();
    }

    void TearDown() override
    {
        host.close();
        EXPECT_EQ (X11UiHost::unexpectedXErrors(), std::vector<std::string>());
    }

    bool writesSoFar (std::size_t count) const { return host.writes().size() >= count; }

    bool released (std::uint32_t p) const
    {
        for (const auto& event : host.events())
            if (event.kind == HostEvent::Kind::release && event.port == p)
                return true;
        return false;
    }
};

} // namespace

TEST_F (OpenWindow, SitsInTheHostsWindowAtItsDesignSizeAndTellsTheHostSo)
{
    EXPECT_EQ (host.numChildrenOfParent(), 1);
    EXPECT_EQ (host.windowSize(), std::make_pair (720, 460));

    ASSERT_EQ (eventsOnOpening.size(), 1u) << "opening the window changes no parameter";
    EXPECT_EQ (eventsOnOpening[0].kind, HostEvent::Kind::resize);
    EXPECT_EQ (eventsOnOpening[0].width, 720);
    EXPECT_EQ (eventsOnOpening[0].height, 460);
}

TEST_F (OpenWindow, ADialFollowsItsPortAndTheUsersDragWritesFromThere)
{
    host.portEventsShown ({ { port::mass, 0.6f } });
    host.idle (10);
    EXPECT_TRUE (host.writes().empty()) << "a value from the host is not written back";

    // 20 pixels up: a tenth of the dial's travel, from where the host put it.
    host.pressMouse (massDialX, massDialY);
    host.dragMouse (massDialX, massDialY - 10);
    host.idle (5);
    host.dragMouse (massDialX, massDialY - 20);
    host.idle (5);
    host.releaseMouse();
    ASSERT_TRUE (host.idleUntil ([this] { return released (port::mass); }));

    const auto events = host.events();
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front().kind, HostEvent::Kind::touch);
    EXPECT_EQ (events.front().port, port::mass);
    EXPECT_EQ (events.back().kind, HostEvent::Kind::release);
    EXPECT_EQ (events.back().port, port::mass);

    const auto writes = host.writes();
    ASSERT_FALSE (writes.empty());
    float previous = 0.6f;
    for (const auto& w : writes)
    {
        EXPECT_EQ (w.port, port::mass);
        EXPECT_GT (w.value, previous) << "each write a new value, upwards from 0.6";
        previous = w.value;
    }
    EXPECT_EQ (writes.back().value, 0.7f) << "the decimal a host shows and saves, not the sum of float steps";

    // The dial has the keyboard now: one arrow press is one write of 1 % of the range, as the
    // page's dials move.
    host.clearEvents();
    host.pressKey (XK_Up);
    ASSERT_TRUE (host.idleUntil ([this] { return writesSoFar (1); }));
    host.idle (10);
    ASSERT_EQ (host.writes().size(), 1u);
    EXPECT_EQ (host.writes()[0].port, port::mass);
    EXPECT_EQ (host.writes()[0].value, 0.71f);
    EXPECT_EQ (host.writesInOtherFormats(), 0);
}

TEST_F (OpenWindow, ChoosingAStyleWritesTheThreeStylePorts)
{
    // Spiral with Ascend on: the selector shows Ascend.
    host.portEventsShown ({ { port::liftProfile, 2.0f }, { port::liftAscend, 1.0f }, { port::liftBloom, 0.0f } });
    host.idle (10);
    EXPECT_TRUE (host.writes().empty());

    // A click on the Mass dial gives the window the keyboard; Tab walks to the style selector
    // (Mass, its value box, Lift, its value box, Tone / Drive, style) and Down picks the next
    // style, Bloom.
    host.pressMouse (massDialX, massDialY);
    host.releaseMouse();
    host.idleUntil ([this] { return released (port::mass); });
    for (int i = 0; i < 5; ++i)
    {
        host.pressKey (XK_Tab);
        host.idle (5);
    }
    host.pressKey (XK_Down);
    ASSERT_TRUE (host.idleUntil ([this] { return writesSoFar (3); }));
    host.idle (10);

    const auto writes = host.writes();
    ASSERT_EQ (writes.size(), 3u);
    EXPECT_EQ (writes[0].port, port::liftBloom);
    EXPECT_EQ (writes[0].value, 1.0f);
    EXPECT_EQ (writes[1].port, port::liftProfile);
    EXPECT_EQ (writes[1].value, 0.0f);
    EXPECT_EQ (writes[2].port, port::liftAscend);
    EXPECT_EQ (writes[2].value, 0.0f);
}

TEST_F (OpenWindow, MetersShowWhatTheirPortsSayAndReturnToRest)
{
    const auto atRest = host.windowPixels();
    ASSERT_FALSE (atRest.empty());

    host.portEvent (port::gainReduction, 6.0f);
    host.portEvent (port::liftHighPass, 800.0f);
    host.portEvent (port::ambienceLevel, 0.5f);
    host.portEvent (port::inputPeak, 0.5f);
    host.portEvent (port::outputPeak, 0.9f);
    EXPECT_TRUE (host.idleUntil ([&] { return host.windowPixels() != atRest; }));

    for (auto p : { port::gainReduction, port::liftHighPass, port::ambienceLevel, port::inputPeak, port::outputPeak })
        host.portEvent (p, 0.0f);
    EXPECT_TRUE (host.idleUntil ([&] { return host.windowPixels() == atRest; }));
    EXPECT_TRUE (host.writes().empty());
    EXPECT_EQ (X11UiHost::unexpectedXErrors(), std::vector<std::string>());
}

TEST_F (OpenWindow, TakesTheSizeTheHostAsksWithinItsLimits)
{
    host.clearEvents();
    EXPECT_EQ (host.hostResize (900, 575), 0);
    EXPECT_TRUE (host.idleUntil ([this] { return host.windowSize() == std::make_pair (900, 575); }));

    // Beyond the largest size: the window stays at 1.6 times its design size.
    EXPECT_EQ (host.hostResize (2000, 1200), 0);
    EXPECT_TRUE (host.idleUntil ([this] { return host.windowSize() == std::make_pair (1152, 736); }));

    // The host sized its own window already: the window does not ask it back.
    EXPECT_TRUE (host.events().empty());
}

TEST_F (OpenWindow, TellsTheHostTheSizeTheUserDragsItTo)
{
    // The resizing corner, 180 x 115 pixels outwards: the window's own proportions.
    host.pressMouse (712, 452);
    host.dragMouse (802, 510);
    host.idle (5);
    host.dragMouse (892, 567);
    host.idle (5);
    host.releaseMouse();
    EXPECT_TRUE (host.idleUntil ([this] { return host.windowSize() == std::make_pair (900, 575); }));
    // The size is reached before the button's release is handled; the framework would carry a
    // button still held into the next window of the process.
    host.idle (10);

    ASSERT_FALSE (host.events().empty());
    const auto& last = host.events().back();
    EXPECT_EQ (last.kind, HostEvent::Kind::resize);
    EXPECT_EQ (last.width, 900);
    EXPECT_EQ (last.height, 575);
    EXPECT_TRUE (host.writes().empty());
}

TEST (UiModule, ClosesCleanlyAndOpensAgain)
{
    X11UiHost host;
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (host.open());
        ASSERT_TRUE (host.idleUntil ([&] { return host.isViewable(); }));
        host.portEvent (port::mass, 0.3f);
        host.portEvent (port::inputPeak, 0.5f);
        host.idle (20);
        host.close();
        EXPECT_EQ (host.numChildrenOfParent(), 0) << "round " << round;
    }
    EXPECT_TRUE (host.writes().empty());
    EXPECT_EQ (X11UiHost::unexpectedXErrors(), std::vector<std::string>());
}

TEST (UiModule, NeedsAParentWindowAndNothingElseBeyondIdleCalls)
{
    X11UiHost host;
    EXPECT_FALSE (host.open ({ LV2_UI__parent }));
    EXPECT_FALSE (host.open ({ LV2_UI__idleInterface }));

    ASSERT_TRUE (host.open ({ LV2_UI__resize, LV2_UI__touch }));
    ASSERT_TRUE (host.idleUntil ([&] { return host.isViewable(); }));
    host.dragMouse (besideX, besideY);
    host.idle (30);
    EXPECT_EQ (host.windowSize(), std::make_pair (720, 460));
    host.portEventsShown ({ { port::mass, 0.6f } });
    host.pressMouse (massDialX, massDialY);
    host.dragMouse (massDialX, massDialY - 20);
    host.idle (5);
    host.releaseMouse();
    ASSERT_TRUE (host.idleUntil ([&] { return ! host.writes().empty(); }));
    host.idle (10);
    EXPECT_EQ (host.writes().back().port, port::mass);
    EXPECT_EQ (host.writes().back().value, 0.7f);
    for (const auto& event : host.events())
        EXPECT_EQ (event.kind, HostEvent::Kind::write) << "no touch or resize without the features";
    host.close();
    EXPECT_EQ (X11UiHost::unexpectedXErrors(), std::vector<std::string>());
}
