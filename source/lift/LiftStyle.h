#pragma once

#include "AscendVoice.h"
#include "BloomVoice.h"
#include "LiftVoice.h"
#include "LiftVoiceCatalogue.h"
#include "ProfileVoice.h"

#include <cstddef>
#include <tuple>
#include <utility>

namespace vell
{

// The style table: every Lift voice, in the order the selector lists them. A style's number is
// its voice's place here and in the catalogue (LiftVoiceCatalogue.h), which holds everything
// else the product knows of the styles without running them.
using LiftVoices = std::tuple<ProfileVoice<LiftStyle::classic>, ProfileVoice<LiftStyle::air>,
                              ProfileVoice<LiftStyle::spiral>, ProfileVoice<LiftStyle::surge>, AscendVoice, BloomVoice>;

// Each voice is the catalogue's at its place, and only the profile voices have profile rows.
static_assert (std::tuple_size_v<LiftVoices> == (std::size_t) numLiftStyles);
static_assert ([]<std::size_t... style> (std::index_sequence<style...>) {
    return ((&std::tuple_element_t<style, LiftVoices>::facts == &liftVoiceCatalogue[style]) && ...);
}(std::make_index_sequence<numLiftStyles>()), "the voices stand in catalogue order");
static_assert (profileRows.size() == (std::size_t) numLiftProfiles);

} // namespace vell
