/*
 * Numbers URIs in the order they are first seen and turns numbers back into strings; the C
 * callbacks get `this` as their handle, so the map must stay at its address.
 */
#include "UridMap.h"

namespace lv2host
{
UridMap::UridMap()
{
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const std::string& uri)
{
    if (const auto found = ids.find (uri); found != ids.end())
        return found->second;
    uris.push_back (std::make_unique<std::string> (uri));
    // Taken after the push, so the first URI gets 1 and 0, which LV2 reserves for no URID, is
    // never given out.
    const auto id = static_cast<LV2_URID> (uris.size());
    ids.emplace (uri, id);
    return id;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}
} // namespace lv2host
