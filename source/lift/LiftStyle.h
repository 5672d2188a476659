#pragma once

#include "AscendVoice.h"
#include "BloomVoice.h"
#include "LiftVoice.h"
#include "NamedStyles.h"
#include "ProfileVoice.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vell
{

// The style table: every Lift voice, in the order the selector lists them. A style's number is
// its voice's place here, and everything else about the styles (how many, their names and
// words, what the engine and the editor need to know of each) is read from the voices. The
// profile parameter chooses among the profile voices, which come first; the Ascend and Bloom
// switches reach the two voices of those names.
using LiftVoices = std::tuple<ProfileVoice<LiftStyle::classic>, ProfileVoice<LiftStyle::air>,
                              ProfileVoice<LiftStyle::spiral>, ProfileVoice<LiftStyle::surge>, AscendVoice, BloomVoice>;

inline constexpr int numLiftStyles = (int) std::tuple_size_v<LiftVoices>;
inline constexpr int numLiftProfiles = (int) profileRows.size(); // the styles the profile parameter chooses

// One fact of every style, in style order: read is called with a std::type_identity of each voice.
template <typename Read>
constexpr auto perLiftStyle (Read read)
{
    return [&]<std::size_t... style> (std::index_sequence<style...>)
    {
        return std::array { read (std::type_identity<std::tuple_element_t<style, LiftVoices>> {})... };
    }(std::make_index_sequence<numLiftStyles>());
}

// The style a voice plays as: its place in the table.
template <typename Voice>
constexpr LiftStyle liftStyleOf() noexcept
{
    const auto isVoice = perLiftStyle ([] (auto voice) { return std::is_same_v<typename decltype (voice)::type, Voice>; });
    int style = 0;
    while (! isVoice[(std::size_t) style])
        ++style;
    return (LiftStyle) style;
}

// What the user reads, by style.
inline constexpr auto liftStyleNames = perLiftStyle ([] (auto voice) { return std::string_view (decltype (voice)::type::name); });

// The voice traits the engine, the editor and the tests decide by (LiftVoice.h), by style.
inline constexpr auto liftStyleHoldsLiftWhileGateCloses = perLiftStyle ([] (auto voice) {
    return (bool) decltype (voice)::type::holdsLiftWhileGateCloses;
});
inline constexpr auto liftStyleHasRisingLayer = perLiftStyle ([] (auto voice) { return (bool) decltype (voice)::type::hasRisingLayer; });
inline constexpr auto liftStyleClipsOutput = perLiftStyle ([] (auto voice) { return (bool) decltype (voice)::type::clipsOutput; });

// The two styles a switch reaches.
inline constexpr LiftStyle ascendStyle = liftStyleOf<AscendVoice>();
inline constexpr LiftStyle bloomStyle = liftStyleOf<BloomVoice>();

// The names in NamedStyles.h stand where the table puts them: the profiles first, in the order
// of their rows.
static_assert ([]<std::size_t... profile> (std::index_sequence<profile...>) {
    return (std::is_same_v<std::tuple_element_t<profile, LiftVoices>, ProfileVoice<(LiftStyle) profile>> && ...);
}(std::make_index_sequence<numLiftProfiles>()));
static_assert (ascendStyle == LiftStyle::ascend && bloomStyle == LiftStyle::bloom);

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

// The style the three style parameters select: Ascend wins over everything, Bloom only applies
// to the Classic profile. A profile outside the list reads as the nearest end of the table.
constexpr LiftStyle liftStyleFor (int profileIndex, bool ascend, bool bloom) noexcept
{
    if (ascend)
        return ascendStyle;
    if (profileIndex == (int) LiftStyle::classic && bloom)
        return bloomStyle;
    return (LiftStyle) std::clamp (profileIndex, 0, numLiftStyles - 1);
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
    if (style == ascendStyle)
        return { std::nullopt, true, false };
    if (style == bloomStyle)
        return { (int) LiftStyle::classic, false, true };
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
