/*
 * Draws a progress bar over itself on one terminal line, with shownPercent at -1 while no bar is
 * on the line.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vell::render
{

namespace
{
    constexpr int barWidth = 40;
}

void ProgressBar::show (double done)
{
    // Rounding down keeps 100% for a finished render: 0.999 shows 99.
    const int percent = (int) std::floor (std::clamp (done, 0.0, 1.0) * 100.0);
    if (percent == shownPercent)
        return;

    shownPercent = percent;
    const int filled = percent * barWidth / 100;
    stream << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), ' ')
           << "] " << percent << "%" << std::flush;
}

void ProgressBar::interrupt()
{
    // Returns to the line's start and erases to its end.
    if (shownPercent >= 0)
        stream << "\r\033[K" << std::flush;
    shownPercent = -1;
}

void ProgressBar::finish()
{
    if (shownPercent >= 0)
        stream << "\n" << std::flush;
    shownPercent = -1;
}

} // namespace vell::render
