#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vell
{

// The Lift style: one of four profiles, or the Ascend or Bloom voice. Its number is the Lift
// mode the engine plays and the slot of the bank's voice; the selector lists the styles in this
// order and the profile parameter chooses among the first four.
enum class LiftStyle : int
{
    classic,
    air,
    spiral,
    surge,
    ascend,
    bloom
};

enum LiftMode : int
{
    classicMode = (int) LiftStyle::classic,
    airMode = (int) LiftStyle::air,
    spiralMode = (int) LiftStyle::spiral,
    surgeMode = (int) LiftStyle::surge,
    ascendMode = (int) LiftStyle::ascend,
    bloomMode = (int) LiftStyle::bloom
};

inline constexpr int numLiftModes = bloomMode + 1;
inline constexpr int numLiftProfiles = surgeMode + 1; // the modes the profile parameter chooses

// What the user reads, by mode.
inline constexpr std::array<std::string_view, numLiftModes> liftStyleNames { "Classic", "Air", "Spiral", "Surge",
                                                                            "Ascend", "Bloom" };

namespace detail
{
    inline constexpr std::size_t longestStyleWord = 15;

    inline constexpr auto lowerCaseStyleNames = []
    {
        std::array<std::array<char, longestStyleWord + 1>, numLiftModes> words {};
        for (std::size_t mode = 0; mode < liftStyleNames.size(); ++mode)
            for (std::size_t i = 0; i < liftStyleNames[mode].size() && i < longestStyleWord; ++i)
            {
                const char c = liftStyleNames[mode][i];
                words[mode][i] = c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
            }
        return words;
    }();
} // namespace detail

// What a command line or a test host types, by mode: the names in lower case.
inline constexpr auto liftStyleWords = []
{
    std::array<std::string_view, numLiftModes> words;
    for (std::size_t mode = 0; mode < words.size(); ++mode)
        words[mode] = std::string_view (detail::lowerCaseStyleNames[mode].data(), liftStyleNames[mode].size());
    return words;
}();

// The mode the three style parameters select: Ascend wins over everything, Bloom only applies to
// the Classic profile.
constexpr int liftModeFor (int profileIndex, bool ascend, bool bloom) noexcept
{
    if (ascend)
        return ascendMode;
    if (profileIndex == classicMode && bloom)
        return bloomMode;
    return profileIndex;
}

// What choosing a style writes into the three style parameters. Ascend layers over whichever
// profile is set, so it leaves the profile alone; Bloom is the Classic profile with Bloom on.
struct LiftStyleSettings
{
    std::optional<int> profile; // none: keep the current profile
    bool ascend = false;
    bool bloom = false;
};

constexpr LiftStyleSettings styleSettingsFor (LiftStyle style) noexcept
{
    switch (style)
    {
        case LiftStyle::ascend: return { std::nullopt, true, false };
        case LiftStyle::bloom: return { classicMode, false, true };
        case LiftStyle::classic:
        case LiftStyle::air:
        case LiftStyle::spiral:
        case LiftStyle::surge: break;
    }
    return { (int) style, false, false };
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

// Every style's settings lead back to its own mode, whatever the profile was before.
static_assert ([] {
    for (int mode = 0; mode < numLiftModes; ++mode)
        for (int previousProfile = 0; previousProfile < numLiftProfiles; ++previousProfile)
        {
            const auto settings = styleSettingsFor ((LiftStyle) mode);
            if (liftModeFor (settings.profile.value_or (previousProfile), settings.ascend, settings.bloom) != mode)
                return false;
        }
    return true;
}());

} // namespace vell
