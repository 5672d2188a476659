#pragma once

#include <string_view>

namespace vell
{

// Whether the XML text of a saved state is safe to hand to JUCE's XML reader. The reader has two
// ways to take a host down with a damaged state: a processing instruction (<?...?>) among an
// element's attributes or contents can send it round an endless loop, and it reads nested
// elements recursively, so deep enough nesting runs out of stack. The plug-in's own states are
// two levels deep and carry no processing instruction but the leading XML declaration, so a
// state with "<?" anywhere after its first element starts, or nested deeper than any state
// needs, is damaged, and is treated like any other unreadable state. The scan is linear and
// allocates nothing.
inline bool isReadableStateText (std::string_view text) noexcept
{
    constexpr int deepestNesting = 32;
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
