/*
 * Turns an errno value into the C library's message, its first letter lowered to continue a
 * sentence.
 */
#include "SystemError.h"

#include <cctype>
#include <cstring>

namespace vell::render
{

std::string systemReason (int errorNumber)
{
    std::string reason = std::strerror (errorNumber);
    if (! reason.empty())
        reason[0] = (char) std::tolower ((unsigned char) reason[0]);
    return reason;
}

} // namespace vell::render
