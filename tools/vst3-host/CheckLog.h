#pragma once

#include <cstdio>
#include <string>

namespace vell::host
{

// Prints one line per check and counts the failures, so that one run reports everything a host
// would trip over instead of stopping at the first.
class CheckLog
{
public:
    bool expect (bool passed, const std::string& what, const std::string& seen = {})
    {
        std::printf ("  %s  %s%s\n", passed ? "ok  " : "FAIL", what.c_str(),
                     passed || seen.empty() ? "" : (" (seen: " + seen + ")").c_str());
        if (! passed)
            ++failureCount;
        return passed;
    }

    bool expectEqual (const std::string& seen, const std::string& expected, const std::string& what)
    {
        return expect (seen == expected, what + " is \"" + expected + "\"", "\"" + seen + "\"");
    }

    // Something the module does differently from the product's description, for a reason
    // outside the product (the framework's own behaviour): reported, not failed.
    void note (const std::string& what) { std::printf ("  note  %s\n", what.c_str()); }

    void section (const char* title) { std::printf ("%s\n", title); }

    int failures() const noexcept { return failureCount; }

private:
    int failureCount = 0;
};

} // namespace vell::host
