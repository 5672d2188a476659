// The window's design table (source/editor/WindowDesign.h) as JSON, in a module of its own that
// web/design.mjs reads at build time for the page's drawing, as the page's palette is taken from the
// editor's. Numbers are written as the shortest decimal that reads back as the same float, so the
// page draws 0.398 where the editor wrote 0.398f.
#include "editor/WindowDesign.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
namespace design = vell::design;

// Tries one significant digit, then two, and so on until the text reads back as the same float.
// For 0.398f one and two digits both give "0.4", which differs, and three give "0.398". Large
// round values may come out with an exponent, as 100 does in "1e+02", which JSON accepts. Values
// must be finite, since JSON has no way to write infinity or NaN.
std::string number (float value)
{
    char text[32];
    for (int digits = 1;; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, (double) value);
        // Nine significant digits are enough to identify every 32-bit float, so the loop can stop
        // there without comparing.
        if (digits >= 9 || std::strtof (text, nullptr) == value)
            return text;
    }
}

// The overload is chosen by the field's type in the design table, so whole-number fields are
// written exactly and skip the search for digits.
std::string number (int value) { return std::to_string (value); }
std::string truth (bool value) { return value ? "true" : "false"; }

// Returns the text with its surrounding quotes, ready to be used as a JSON name or value. Only
// quotes and backslashes are escaped, so a"b becomes "a\"b". Other bytes pass through unchanged,
// which suits UTF-8 but means that the text must hold no control characters. The pointer must not
// be null.
std::string quoted (const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// "#rrggbb", or "#rrggbbaa" for a colour that is not opaque.
std::string colour (design::Argb argb)
{
    // The longest result is 11 characters and a terminator. Alpha is the top byte of the input but
    // comes last in the text: 0xff112233 gives "#112233" and 0x80112233 gives "#11223380". The
    // quotes are part of the format, so the result must not go through quoted() again.
    char text[16];
    if ((argb >> 24) == 0xffu)
        std::snprintf (text, sizeof text, "\"#%06x\"", (unsigned) (argb & 0xffffffu));
    else
        std::snprintf (text, sizeof text, "\"#%06x%02x\"", (unsigned) (argb & 0xffffffu), (unsigned) (argb >> 24));
    return text;
}

// Collects the text of one JSON object. The opening brace comes with the first member and the
// closing one only on conversion to a string, so an Object can be passed on and extended until
// then. Members appear in the order they were added, and a repeated name is not detected.
class Object
{
public:
    // The name is quoted here but the value is inserted as it stands, so it must already be JSON:
    // the result of number, truth, quoted, colour, json or list, or another Object. Passing plain
    // text would break the document. Returning the object itself is what allows the chained calls.
    Object& with (const char* name, const std::string& value)
    {
        // Empty text means that no member has been added yet, which decides between the opening
        // brace and a comma. Adding x as 1 and y as 2 gives {"x":1 and then {"x":1,"y":2 with the
        // brace still open.
        text += (text.empty() ? "{" : ",") + quoted (name) + ":" + value;
        return *this;
    }

    // Deliberately implicit: it lets the json functions return a chain as a string and lets one
    // Object be the value of another. The brace is added to a copy, so converting does not finish
    // the object itself. An object without members gives {}.
    operator std::string() const { return text.empty() ? "{}" : text + "}"; }

private:
    std::string text;
};

// The json overloads turn each design type into an object, picked by argument type, so designJson
// need not name a converter for each field.
std::string json (design::Point p) { return Object().with ("x", number (p.x)).with ("y", number (p.y)); }

std::string json (design::Box b)
{
    return Object().with ("x", number (b.x)).with ("y", number (b.y)).with ("width", number (b.width)).with ("height", number (b.height));
}

std::string json (design::Size s) { return Object().with ("width", number (s.width)).with ("height", number (s.height)); }

std::string json (design::Font f)
{
    // The two face names are the same words that designJson uses as keys under "typefaces", so a
    // font can be matched with its typeface there. Changing one side means changing the other. A
    // face other than numbers is written as "words".
    return Object()
        .with ("face", quoted (f.face == design::Face::numbers ? "numbers" : "words"))
        .with ("height", number (f.height))
        .with ("bold", truth (f.bold));
}

// Returns the Object still open instead of finished text, so that the Label overload can append
// its own member to the same object. A label is therefore flat: box, font, align and text side by
// side, with no nested line. An alignment other than right is written as "left".
Object line (const design::TextLine& l)
{
    return Object().with ("box", json (l.box)).with ("font", json (l.font)).with ("align", quoted (l.align == design::Align::right ? "right" : "left"));
}

// Here the conversion to the return type adds the closing brace, which makes this the finished
// form of a line without text.
std::string json (const design::TextLine& l) { return line (l); }
std::string json (const design::Label& l) { return line (l.line).with ("text", quoted (l.text)); }
std::string json (const design::Typeface& t) { return Object().with ("name", quoted (t.name)).with ("standIn", quoted (t.standIn)); }

std::string json (const design::CardWords& w)
{
    return Object().with ("title", quoted (w.title)).with ("subtitle", quoted (w.subtitle)).with ("meterLabel", quoted (w.meterLabel));
}

// Works for anything a range-based for can walk whose elements have a json overload. An overload
// for a design type has to be declared above this template, because one added below it in this
// namespace would not be found.
template <typename Items>
std::string list (const Items& items)
{
    std::string out = "[";
    // The opening bracket alone has length 1, so anything longer means that an element is already
    // there and a comma is due. This holds because no json overload returns empty text. Without
    // elements the result is [].
    for (const auto& item : items)
        out += (out.size() > 1 ? "," : "") + json (item);
    return out + "]";
}

// Writes the whole table as a single object with one nested object per part of the window. The
// names are the agreement with web/design.mjs, which reads this text, so renaming or moving a key
// here needs the same change there. A field added to the design table does not reach the page
// until it gets a line here.
std::string designJson()
{
    // References rather than copies, there only to keep the long expression below readable.
    const auto& h = design::header;
    const auto& c = design::card;
    const auto& f = design::footer;
    const auto& m = design::levelMeter;
    const auto& s = design::segmentBar;
    const auto& scale = design::meterScale;
    const auto& p = design::settingsPanel;
    const auto& d = design::dial;
    const auto& k = design::controls;

    // One chained expression: each nested Object is complete when its argument ends, and
    // conversion to string closes it before the outer with() inserts it. The closing parentheses
    // therefore decide which object a member belongs to, and one moved by a line would shift a
    // member to another level. Headings and hints go through list(), so they arrive as arrays.
    // Colours go through colour() explicitly, since a bare Argb has no json overload here.
    return Object()
        .with ("width", number (design::width))
        .with ("height", number (design::height))
        .with ("smallestScale", number (design::smallestScale))
        .with ("largestScale", number (design::largestScale))
        .with ("typefaces", Object().with ("words", json (design::wordsTypeface)).with ("numbers", json (design::numbersTypeface)))
        .with ("header", Object()
                             .with ("band", json (h.band))
                             .with ("shadeFrom", json (h.shadeFrom))
                             .with ("shadeTo", json (h.shadeTo))
                             .with ("shadeFromColour", colour (h.shadeFromColour))
                             .with ("shadeToColour", colour (h.shadeToColour))
                             .with ("rule", json (h.rule))
                             .with ("ruleMassAlpha", number (h.ruleMassAlpha))
                             .with ("ruleLiftAlpha", number (h.ruleLiftAlpha))
                             .with ("identity", json (h.identity))
                             .with ("title", json (h.title))
                             .with ("brand", json (h.brand)))
        .with ("cardWords", Object()
                                .with ("mass", json (design::massWords))
                                .with ("lift", json (design::liftWords))
                                .with ("liftRising", json (design::liftRisingWords)))
        .with ("card", Object()
                           .with ("mass", json (c.mass))
                           .with ("lift", json (c.lift))
                           .with ("corner", number (c.corner))
                           .with ("topColour", colour (c.topColour))
                           .with ("topColourMix", number (c.topColourMix))
                           .with ("bottomColour", colour (c.bottomColour))
                           .with ("outlineMix", number (c.outlineMix))
                           .with ("tab", json (c.tab))
                           .with ("tabCorner", number (c.tabCorner))
                           .with ("title", json (c.title))
                           .with ("subtitle", json (c.subtitle))
                           .with ("meterStrip", json (c.meterStrip))
                           .with ("meterStripCorner", number (c.meterStripCorner))
                           .with ("meterLabel", json (c.meterLabel))
                           .with ("meterValue", json (c.meterValue))
                           .with ("meterBar", json (c.meterBar)))
        .with ("footer", Object().with ("panel", json (f.panel)).with ("corner", number (f.corner)).with ("divider", json (f.divider)))
        .with ("levelMeter", Object()
                                 .with ("inputOrigin", json (m.inputOrigin))
                                 .with ("outputOrigin", json (m.outputOrigin))
                                 .with ("inputLabel", quoted (m.inputLabel))
                                 .with ("outputLabel", quoted (m.outputLabel))
                                 .with ("label", json (m.label))
                                 .with ("value", json (m.value))
                                 .with ("bar", json (m.bar))
                                 .with ("colour", colour (m.colour))
                                 .with ("fullScaleColour", colour (m.fullScaleColour)))
        .with ("segmentBar", Object()
                                 .with ("segments", number (s.segments))
                                 .with ("gap", number (s.gap))
                                 .with ("corner", number (s.corner))
                                 .with ("firstAlpha", number (s.firstAlpha))
                                 .with ("alphaRise", number (s.alphaRise))
                                 .with ("unlitColour", colour (s.unlitColour)))
        .with ("meterScale", Object()
                                 .with ("floorDb", number (scale.floorDb))
                                 .with ("fullBarGainReductionDb", number (scale.fullBarGainReductionDb))
                                 .with ("gainReductionShownFromDb", number (scale.gainReductionShownFromDb))
                                 .with ("silence", quoted (scale.silence))
                                 .with ("levelUnit", quoted (scale.levelUnit))
                                 .with ("reductionUnit", quoted (scale.reductionUnit))
                                 .with ("highPassPrefix", quoted (scale.highPassPrefix))
                                 .with ("noHighPass", quoted (scale.noHighPass))
                                 .with ("kilohertzUnit", quoted (scale.kilohertzUnit))
                                 .with ("hertzUnit", quoted (scale.hertzUnit)))
        .with ("settingsPanel", Object()
                                    .with ("area", json (p.area))
                                    .with ("corner", number (p.corner))
                                    .with ("headings", list (p.headings))
                                    .with ("hints", list (p.hints)))
        .with ("controls", Object()
                               .with ("massDialClosed", json (k.massDialClosed))
                               .with ("massDialOpen", json (k.massDialOpen))
                               .with ("liftDial", json (k.liftDial))
                               .with ("massSettingsButton", json (k.massSettingsButton))
                               .with ("liftStyleBox", json (k.liftStyleBox))
                               .with ("massVoicingBox", json (k.massVoicingBox))
                               .with ("massToneSlider", json (k.massToneSlider))
                               .with ("massDriveSlider", json (k.massDriveSlider))
                               .with ("dialValueBox", json (k.dialValueBox))
                               .with ("detailValueBox", json (k.detailValueBox))
                               .with ("dialValueFont", json (k.dialValueFont))
                               .with ("detailValueFont", json (k.detailValueFont))
                               .with ("fontOfHeight", number (k.fontOfHeight))
                               .with ("smallestFont", number (k.smallestFont))
                               .with ("largestFont", number (k.largestFont))
                               .with ("buttonCorner", number (k.buttonCorner)))
        .with ("dial", Object()
                           .with ("startAngle", number (d.startAngle))
                           .with ("endAngle", number (d.endAngle))
                           .with ("radiusOfArea", number (d.radiusOfArea))
                           .with ("ticks", number (d.ticks))
                           .with ("majorTickFrom", number (d.majorTickFrom))
                           .with ("minorTickFrom", number (d.minorTickFrom))
                           .with ("tickTo", number (d.tickTo))
                           .with ("tickWidth", number (d.tickWidth))
                           .with ("tickColour", colour (d.tickColour))
                           .with ("trackWidth", number (d.trackWidth))
                           .with ("trackColour", colour (d.trackColour))
                           .with ("glowWidth", number (d.glowWidth))
                           .with ("glowAlpha", number (d.glowAlpha))
                           .with ("knobOfRadius", number (d.knobOfRadius))
                           .with ("knobShadow", json (d.knobShadow))
                           .with ("knobShadowColour", colour (d.knobShadowColour))
                           .with ("knobTopLeftColour", colour (d.knobTopLeftColour))
                           .with ("knobTopLeftMix", number (d.knobTopLeftMix))
                           .with ("knobBottomRightColour", colour (d.knobBottomRightColour))
                           .with ("ringWidth", number (d.ringWidth))
                           .with ("rimInset", number (d.rimInset))
                           .with ("rimColour", colour (d.rimColour))
                           .with ("innerRingInset", number (d.innerRingInset))
                           .with ("innerRingColour", colour (d.innerRingColour))
                           .with ("hoverRingOutset", number (d.hoverRingOutset))
                           .with ("hoverAlpha", number (d.hoverAlpha))
                           .with ("focusAlpha", number (d.focusAlpha))
                           .with ("pointerFrom", number (d.pointerFrom))
                           .with ("pointerTo", number (d.pointerTo))
                           .with ("pointerWidth", number (d.pointerWidth)));
}

} // namespace

// The attribute exports the function from the WebAssembly module under exactly this name, and
// extern "C" keeps the symbol free of C++ mangling. It returns an address in the module's memory,
// where the caller reads bytes up to the terminating zero.
extern "C" __attribute__ ((export_name ("tavorn_design"))) const char* tavorn_design()
{
    // Built on the first call and kept for the life of the module. A local without static would be
    // destroyed on return and leave the caller with a dangling pointer. Later calls give the same
    // address, and the caller must not free it.
    static const std::string text = designJson();
    return text.c_str();
}
