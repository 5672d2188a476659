#pragma once

#include <string_view>

namespace vell
{

// Strict UTF-8: every sequence complete, no overlong forms, nothing beyond U+10FFFF.
inline bool isValidUtf8 (std::string_view text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        const int extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : -1;
        if (extra < 0 || extra > (int) (text.size() - i - 1))
            return false;

        for (int k = 1; k <= extra; ++k)
            if (((unsigned char) text[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        const auto second = extra > 0 ? (unsigned char) text[i + 1] : 0x80;
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
            return false; // overlong, or beyond U+10FFFF

        i += (size_t) extra + 1;
    }
    return true;
}

// Whether the XML text of a saved state is safe to hand to JUCE's XML reader, which has three
// ways to take a host down with a damaged state: its UTF-8 decoder reads past the end of text
// that stops inside a multi-byte sequence; a processing instruction (<?...?>) among an
// element's attributes or contents can send it round an endless loop; and it reads nested
// elements recursively, so deep enough nesting runs out of stack. The plug-in's own states are
// valid UTF-8, two levels deep and carry no processing instruction but the leading XML
// declaration, so a state that breaks any of these is damaged, and is treated like any other
// unreadable state. Like the reader, the check stops at the first zero byte. Linear; allocates
// nothing.
inline bool isReadableStateText (std::string_view text) noexcept
{
    constexpr int deepestNesting = 32;

    text = text.substr (0, text.find ('\0'));
    if (! isValidUtf8 (text))
        return false;
    constexpr auto npos = std::string_view::npos;

    bool insideElements = false;
    int depth = 0;
    size_t i = 0;

    const auto skipPast = [&] (std::string_view end)
    {
        const auto at = text.find (end, i);
        i = at == npos ? text.size() : at + end.size();
    };

    while ((i = text.find ('<', i)) != npos)
    {
        const auto rest = text.substr (i);

        if (rest.starts_with ("<?"))
        {
            skipPast ("?>");
        }
        else if (rest.starts_with ("<!--"))
        {
            skipPast ("-->");
        }
        else if (rest.starts_with ("<![CDATA["))
        {
            skipPast ("]]>");
        }
        else if (rest.starts_with ("</"))
        {
            --depth;
            skipPast (">");
        }
        else
        {
            // A start tag: its end is the first '>' outside a quoted attribute value.
            if (! insideElements && text.find ("<?", i) != npos)
                return false;
            insideElements = true;
            if (++depth > deepestNesting)
                return false;

            char quote = 0;
            for (++i; i < text.size(); ++i)
            {
                const char c = text[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }

            if (i < text.size() && text[i - 1] == '/')
                --depth; // <empty/>
            ++i;
        }
    }

    return true;
}

} // namespace vell
