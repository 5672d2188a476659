#pragma once

#include <ostream>

namespace vell::render
{

// A one-line bar redrawn in place with '\r', for a terminal only: its output would be noise in
// a log or a pipe. Draws only when the shown percentage changes.
class ProgressBar
{
public:
    explicit ProgressBar (std::ostream& terminal) : stream (terminal) {}

    void show (double done);
    void finish(); // ends the line, so what follows starts clean

    // Clears the bar's line for other text; the next show() draws it again.
    void interrupt();

private:
    std::ostream& stream;
    int shownPercent = -1;
};

} // namespace vell::render
