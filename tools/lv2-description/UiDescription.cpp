// What hosts read about the plug-in's window: an X11 widget that a host embeds and drives with
// idle calls, reaching the engine through its ports only (parameters written, meters read from
// the output ports). It tells a host its size through ui:resize and lets the host resize it
// through the same interface; it announces gestures through ui:touch when the host offers it.

#include "BundleFiles.h"
#include "Turtle.h"

#include "ProductIdentity.h"
#include "lv2/Lv2Ports.h"

#include <sstream>

namespace vell::lv2
{

std::string uiDescription()
{
    std::ostringstream out;
    out << turtlePrefixes() << "<" << identity::lv2UiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface, ui:parent ;\n"
        << "    lv2:optionalFeature ui:resize, ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface, ui:resize";
    for (const auto& spec : fixedPorts)
        if (spec.kind == PortKind::controlOutput && spec.port != Port::latency)
            out << " ;\n    ui:portNotification [ ui:plugin <" << identity::lv2Uri << "> ; lv2:symbol "
                << turtleString (spec.symbol) << " ; ui:protocol ui:floatProtocol ]";
    out << " .\n";
    return out.str();
}

} // namespace vell::lv2
