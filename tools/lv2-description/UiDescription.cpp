// What hosts read about the plug-in's window: an X11 widget that a host embeds, reading the
// meters from the plug-in's output ports.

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
        << "    lv2:optionalFeature ui:resize ;\n"
        << "    lv2:extensionData ui:idleInterface, ui:resize";
    for (const auto& spec : fixedPorts)
        if (spec.kind == PortKind::controlOutput && spec.port != Port::latency)
            out << " ;\n    ui:portNotification [ ui:plugin <" << identity::lv2Uri << "> ; lv2:symbol "
                << turtleString (spec.symbol) << " ; ui:protocol ui:floatProtocol ]";
    out << " .\n";
    return out.str();
}

} // namespace vell::lv2
