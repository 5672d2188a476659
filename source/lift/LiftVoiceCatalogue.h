#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vell
{

// A Lift style is the voice the Lift stage plays; its number is the voice's place in the
// catalogue below, in the order the selector lists them.
enum class LiftStyle : int
{
    classic,
    air,
    spiral,
    surge,
    ascend,
    bloom
};

// The switch parameter that reaches a voice; none for the voices the profile parameter chooses.
enum class StyleSwitch
{
    none,
    ascend,
    bloom
};

// A voice reached by its switch whatever the profile: it layers over the profile that is set.
inline constexpr int anyProfile = -1;

// What the product knows of one Lift voice without running it: what the user reads, the traits
// the engine, the editor and the page decide by, what the shared profile voice builds in, and how
// the host's three style parameters (profile, Ascend, Bloom) reach it.
struct LiftVoiceFacts
{
    LiftStyle style;
    std::string_view name; // what the user reads

    bool holdsLiftWhileGateCloses = false; // holds the Lift amount while its output fades to dry
    bool hasRisingLayer = false;           // plays a rising layer of its own
    bool clipsOutput = false;              // its output goes through the Lift soft clip

    // Profile voices only: three endlessly rising band-passes; an antialiased, driven cubic layer;
    // a high-pass sweep that follows Lift squared rather than cubed.
    bool hasSpiralBands = false;
    bool hasDrivenLayer = false;
    bool sweepsWithLiftSquared = false;

    // Selection: the profile number that reaches it (anyProfile: whichever is set) and the switch
    // that must be on (none: both off). A switch voice listed earlier wins over a later one.
    int profile = anyProfile;
    StyleSwitch selectingSwitch = StyleSwitch::none;
};

// Every Lift voice, in style order: the profile voices first, in profile order, then the voices
// a switch reaches. The voices themselves are checked against this at compile time (LiftStyle.h).
inline constexpr std::array<LiftVoiceFacts, 6> liftVoiceCatalogue {{
    { .style = LiftStyle::classic, .name = "Classic", .profile = 0 },
    { .style = LiftStyle::air, .name = "Air", .clipsOutput = true, .profile = 1 },
    { .style = LiftStyle::spiral, .name = "Spiral", .hasSpiralBands = true, .profile = 2 },
    { .style = LiftStyle::surge, .name = "Surge", .clipsOutput = true, .hasDrivenLayer = true, .sweepsWithLiftSquared = true, .profile = 3 },
    { .style = LiftStyle::ascend, .name = "Ascend", .hasRisingLayer = true, .clipsOutput = true, .selectingSwitch = StyleSwitch::ascend },
    // Shrinking the amount would audibly shrink the pre-delay and the tail: when Lift is turned
    // off at full, the engine holds the amount and fades the whole Lift output to dry instead.
    { .style = LiftStyle::bloom, .name = "Bloom", .holdsLiftWhileGateCloses = true, .clipsOutput = true, .profile = 0,
      .selectingSwitch = StyleSwitch::bloom },
}};

inline constexpr int numLiftStyles = (int) liftVoiceCatalogue.size();

constexpr const LiftVoiceFacts& liftVoiceFacts (LiftStyle style) noexcept
{
    return liftVoiceCatalogue[(std::size_t) style];
}

// A style number from anywhere: outside the table it reads as the nearest end.
constexpr LiftStyle heldLiftStyle (LiftStyle style) noexcept
{
    return (LiftStyle) std::clamp ((int) style, 0, numLiftStyles - 1);
}

// The styles the profile parameter chooses: those no switch reaches.
inline constexpr int numLiftProfiles = (int) std::count_if (liftVoiceCatalogue.begin(), liftVoiceCatalogue.end(), [] (const auto& voice) {
    return voice.selectingSwitch == StyleSwitch::none;
});

// The style a switch reaches.
constexpr LiftStyle liftStyleSwitchedBy (StyleSwitch selectingSwitch) noexcept
{
    return std::find_if (liftVoiceCatalogue.begin(), liftVoiceCatalogue.end(),
                         [=] (const auto& voice) { return voice.selectingSwitch == selectingSwitch; })
        ->style;
}

inline constexpr LiftStyle ascendStyle = liftStyleSwitchedBy (StyleSwitch::ascend);
inline constexpr LiftStyle bloomStyle = liftStyleSwitchedBy (StyleSwitch::bloom);

static_assert ([] {
    for (int style = 0; style < numLiftStyles; ++style)
    {
        const auto& voice = liftVoiceCatalogue[(std::size_t) style];
        const bool isProfile = voice.selectingSwitch == StyleSwitch::none;
        if ((int) voice.style != style || isProfile != (style < numLiftProfiles) || (isProfile && voice.profile != style))
            return false;
        if (! isProfile && voice.profile != anyProfile && (voice.profile < 0 || voice.profile >= numLiftProfiles))
            return false;
        if (! isProfile && (voice.hasSpiralBands || voice.hasDrivenLayer || voice.sweepsWithLiftSquared))
            return false;
    }
    return true;
}(), "each voice at its style's place, the profiles first in profile order, switches reaching a profile that exists");

// One fact of every voice, by style.
template <typename Fact>
constexpr std::array<Fact, numLiftStyles> perLiftStyle (Fact LiftVoiceFacts::*fact) noexcept
{
    std::array<Fact, numLiftStyles> facts {};
    for (std::size_t style = 0; style < facts.size(); ++style)
        facts[style] = liftVoiceCatalogue[style].*fact;
    return facts;
}

inline constexpr auto liftStyleNames = perLiftStyle (&LiftVoiceFacts::name);
inline constexpr auto liftStyleHoldsLiftWhileGateCloses = perLiftStyle (&LiftVoiceFacts::holdsLiftWhileGateCloses);
inline constexpr auto liftStyleHasRisingLayer = perLiftStyle (&LiftVoiceFacts::hasRisingLayer);
inline constexpr auto liftStyleClipsOutput = perLiftStyle (&LiftVoiceFacts::clipsOutput);

namespace detail
{
    inline constexpr std::size_t longestStyleWord = 15;

    inline constexpr auto lowerCaseStyleNames = []
    {
        std::array<std::array<char, longestStyleWord + 1>, numLiftStyles> words {};
        for (std::size_t style = 0; style < liftStyleNames.size(); ++style)
            for (std::size_t i = 0; i < liftStyleNames[style].size() && i < longestStyleWord; ++i)
            {
                const char c = liftStyleNames[style][i];
                words[style][i] = c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
            }
        return words;
    }();
} // namespace detail

// What a command line or a test host types, by style: the names in lower case.
inline constexpr auto liftStyleWords = []
{
    std::array<std::string_view, numLiftStyles> words;
    for (std::size_t style = 0; style < words.size(); ++style)
        words[style] = std::string_view (detail::lowerCaseStyleNames[style].data(), liftStyleNames[style].size());
    return words;
}();

// The style the three style parameters select. A profile outside the list reads as the nearest
// end of it; a voice whose switch is on and whose profile is set plays, the first listed winning
// (Ascend over everything, Bloom only over the Classic profile); otherwise the profile's own voice.
constexpr LiftStyle liftStyleFor (int profileIndex, bool ascend, bool bloom) noexcept
{
    const int profile = std::clamp (profileIndex, 0, numLiftProfiles - 1);

    for (const auto& voice : liftVoiceCatalogue)
    {
        const bool switchOn = voice.selectingSwitch == StyleSwitch::ascend ? ascend
                              : voice.selectingSwitch == StyleSwitch::bloom ? bloom
                                                                            : false;
        if (switchOn && (voice.profile == anyProfile || voice.profile == profile))
            return voice.style;
    }

    return (LiftStyle) profile;
}

// What choosing a style writes into the three style parameters: a voice reached whatever the
// profile leaves the profile alone.
struct LiftStyleSettings
{
    std::optional<int> profile; // none: keep the current profile
    bool ascend = false;
    bool bloom = false;
};

constexpr LiftStyleSettings styleSettingsFor (LiftStyle style) noexcept
{
    const auto& voice = liftVoiceFacts (style);
    return { voice.profile == anyProfile ? std::nullopt : std::optional<int> (voice.profile),
             voice.selectingSwitch == StyleSwitch::ascend, voice.selectingSwitch == StyleSwitch::bloom };
}

enum class StyleParameter
{
    profile,
    ascend,
    bloom
};

// Writes the settings of a style through write (StyleParameter, int value) in an order in which
// no step between selects a third style: switches that turn on, the profile, switches that
// turn off.
template <typename Write>
constexpr void writeStyleSettings (LiftStyle style, Write&& write)
{
    const auto settings = styleSettingsFor (style);

    if (settings.ascend)
        write (StyleParameter::ascend, 1);
    if (settings.bloom)
        write (StyleParameter::bloom, 1);
    if (settings.profile)
        write (StyleParameter::profile, *settings.profile);
    if (! settings.bloom)
        write (StyleParameter::bloom, 0);
    if (! settings.ascend)
        write (StyleParameter::ascend, 0);
}

// Every style's settings lead back to that style, whatever the profile was before.
static_assert ([] {
    for (int style = 0; style < numLiftStyles; ++style)
        for (int previousProfile = 0; previousProfile < numLiftProfiles; ++previousProfile)
        {
            const auto settings = styleSettingsFor ((LiftStyle) style);
            if (liftStyleFor (settings.profile.value_or (previousProfile), settings.ascend, settings.bloom) != (LiftStyle) style)
                return false;
        }
    return true;
}());

} // namespace vell
