// The plug-in's window in LV2 hosts (being written).

#include <lv2/ui/ui.h>

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t)
{
    return nullptr;
}
