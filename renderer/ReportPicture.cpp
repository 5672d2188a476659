/*
 * Draws a render's timeline and summary figures as one fixed-size image and encodes it as PNG for
 * an output file. Each plot pairs a Panel, which turns a value into a height, with the Painter,
 * which turns slice numbers into horizontal positions through the render's length in seconds.
 * Curves, areas and marks walk the timeline's slices through one shared visitor and pick their
 * value with a small function. Later drawing covers earlier drawing, so a panel's frame, which
 * fills its background, has to come before its data.
 */
#include "ReportPicture.h"

#include "ProductIdentity.h"
#include "editor/Palette.h"
#include "editor/UiFonts.h"

#include <cmath>
#include <functional>

namespace vell::render
{
namespace
{
    constexpr int pictureWidth = 1200, pictureHeight = 760;
    // Bottom of both the level and the ambience scale; quieter values are held at this edge by the
    // clamp in Panel::yOf.
    constexpr float lowestLevelDb = -60.0f;
    // The lower end must stay above zero, since the logarithmic axis divides by it.
    constexpr float lowestCornerHz = 20.0f, highestCornerHz = 20000.0f;

    juce::Font fontOf (float height, bool bold = false)
    {
        const auto asked = makeUiFont (height, bold ? juce::Font::bold : juce::Font::plain);
        if (auto standIn = standInTypefaceFor (asked))
            return juce::Font (standIn).withHeight (height);
        return asked;
    }

    // Silence gives -1000 rather than the minus infinity of log10, so later arithmetic stays
    // finite; it lies below both decibel scales and is drawn at their bottom edge. A linear 0.5
    // gives about -6.02.
    float decibels (float linear)
    {
        return linear > 0.0f ? 20.0f * std::log10 (linear) : -1000.0f;
    }

    // A round step for axis marks that gives about `wanted` of them over `span`.
    double niceStep (double span, int wanted)
    {
        // The raw step is rounded up to 1, 2, 5 or 10 times its power of ten: a span of 9 with 3
        // wanted gives raw 3, power 1 and a step of 5. The span must be above zero for the
        // logarithm.
        const double raw = span / std::max (1, wanted);
        const double power = std::pow (10.0, std::floor (std::log10 (raw)));
        for (const double factor : { 1.0, 2.0, 5.0, 10.0 })
            if (raw <= factor * power)
                return factor * power;
        // Reached when rounding in log10 or pow leaves raw a hair above ten times the power.
        return 10.0 * power;
    }

    juce::String timeText (double seconds)
    {
        // Below a minute whole seconds go without a decimal and others get one, as in "0.5 s".
        // From a minute on it is minutes and two-digit seconds: 90 gives "1:30", and an hour reads
        // "60:00".
        if (seconds < 60.0)
            return juce::String (seconds, seconds == std::floor (seconds) ? 0 : 1) + " s";
        const int whole = (int) std::lround (seconds);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    // One panel: a plot area with its title, left axis and horizontal grid.
    struct Panel
    {
        // In picture pixels; the title and the axis labels are drawn outside it.
        juce::Rectangle<float> plot;
        // lowest must be below highest, as yOf divides by the distance between them.
        float lowest, highest; // left axis, in its own units
        bool logarithmic = false;

        float yOf (float value) const
        {
            // Clamping keeps every line inside the plot and the logarithm's argument at 1 or more.
            // On the 20 to 20000 Hz axis, 200 Hz gives log 10 / log 1000, a third of the way up.
            const auto clamped = juce::jlimit (lowest, highest, value);
            const float share = logarithmic ? std::log (clamped / lowest) / std::log (highest / lowest)
                                            : (clamped - lowest) / (highest - lowest);
            return plot.getBottom() - share * plot.getHeight();
        }
    };

    // Keeps references to the graphics context and the timeline, so both must outlive it. The
    // context is shared with the caller, so colours and fonts set here stay set after a method
    // returns.
    class Painter
    {
    public:
        Painter (juce::Graphics& graphics, const RenderTimeline& timelineToDraw, double sampleRate)
            : g (graphics), timeline (timelineToDraw), rate (sampleRate)
        {
            // At least one frame, so that an empty timeline still has a length xOf can divide by.
            const auto frames = std::max<std::int64_t> (1, timeline.totalFrames());
            seconds = (double) frames / rate;
        }

        void frame (const Panel& panel, const juce::String& title, const juce::String& unit,
                    const std::vector<float>& marks, const std::function<juce::String (float)>& markText)
        {
            // This covers whatever the plot held before, so frame comes ahead of the curves and
            // areas.
            g.setColour (palette::panelColour);
            g.fillRect (panel.plot);

            g.setFont (fontOf (13.0f));
            for (const float mark : marks)
            {
                const float y = panel.yOf (mark);
                g.setColour (palette::outlineColour);
                g.drawHorizontalLine ((int) y, panel.plot.getX(), panel.plot.getRight());
                g.setColour (palette::mutedTextColour);
                g.drawText (markText (mark), juce::Rectangle<float> (panel.plot.getX() - 62.0f, y - 8.0f, 56.0f, 16.0f),
                            juce::Justification::centredRight);
            }

            g.setColour (palette::textColour);
            g.setFont (fontOf (15.0f, true));
            g.drawText (title, panel.plot.withY (panel.plot.getY() - 24.0f).withHeight (20.0f), juce::Justification::centredLeft);
            g.setColour (palette::mutedTextColour);
            g.setFont (fontOf (13.0f));
            g.drawText (unit, panel.plot.withY (panel.plot.getY() - 24.0f).withHeight (20.0f), juce::Justification::centredRight);

            g.setColour (palette::outlineColour);
            g.drawRect (panel.plot, 1.0f);
        }

        void timeAxis (const juce::Rectangle<float>& area)
        {
            const double step = timeMarkStep (seconds);
            g.setFont (fontOf (13.0f));
            // Each time is a multiple of the step, not a running sum, so rounding does not build
            // up. The small allowance keeps a mark that falls on the very end: 10 s with a step of
            // 1 s gets marks from 0 to 10.
            for (int mark = 0; mark * step <= seconds + 1e-9; ++mark)
            {
                const double t = mark * step;
                const float x = xOf (area, t);
                g.setColour (palette::outlineColour);
                g.drawVerticalLine ((int) x, area.getBottom(), area.getBottom() + 5.0f);
                g.setColour (palette::mutedTextColour);
                g.drawText (timeText (t), juce::Rectangle<float> (x - 40.0f, area.getBottom() + 6.0f, 80.0f, 16.0f),
                            juce::Justification::centred);
            }
            // Uses the muted colour left by the loop, which runs at least once for the mark at
            // zero.
            g.drawText ("time", juce::Rectangle<float> (area.getRight() - 80.0f, area.getBottom() + 22.0f, 80.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        // A line through one value per slice; values the predicate rejects break it. Dashed
        // when `dashed`, so that two lines tell apart without their colours.
        void curve (const Panel& panel, juce::Colour colour, float thickness, const std::function<float (const RenderTimeline::Slice&)>& value,
                    const std::function<bool (float)>& drawn = [] (float) { return true; }, bool dashed = false)
        {
            juce::Path path;
            // Tells whether the last slice was drawn, and so whether the next one continues its
            // line or starts a new one.
            bool open = false;
            forEachSlice ([&] (float x0, float x1, const RenderTimeline::Slice& slice)
            {
                const float v = value (slice);
                if (! drawn (v))
                {
                    // The next accepted value begins a new sub-path, so no line bridges the gap.
                    open = false;
                    return;
                }
                // Each slice is a flat stretch from x0 to x1; as x0 is where the previous slice
                // ended, neighbours are joined by an upright step.
                const float y = panel.yOf (v);
                if (! open)
                    path.startNewSubPath (x0, y);
                else
                    path.lineTo (x0, y);
                path.lineTo (x1, y);
                open = true;
            }, panel.plot);

            g.setColour (colour);
            const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
            if (! dashed)
            {
                g.strokePath (path, stroke);
                return;
            }
            juce::Path dashes;
            const float pattern[] { 7.0f, 4.0f };
            // The 2 is the number of lengths in the pattern, 7 pixels drawn and 4 left out. The
            // result is the outline of the dashes, which is why it is filled and not stroked.
            stroke.createDashedStroke (dashes, path, pattern, 2);
            g.fillPath (dashes);
        }

        // A mark along the top of the panel wherever the value passes `limit`.
        void marksAbove (const Panel& panel, juce::Colour colour, float limit, const std::function<float (const RenderTimeline::Slice&)>& value)
        {
            g.setColour (colour);
            forEachSlice ([&] (float x0, float x1, const RenderTimeline::Slice& slice)
            {
                // A value exactly at the limit gets no mark. The one-pixel minimum keeps a short
                // overshoot visible: 2048 slices across 1050 pixels have about half a pixel each.
                if (value (slice) > limit)
                    g.fillRect (x0, panel.plot.getY() + 1.0f, std::max (1.0f, x1 - x0), 6.0f);
            }, panel.plot);
        }

        // The area between a value and the panel's `from` line.
        void area (const Panel& panel, juce::Colour colour, float from, const std::function<float (const RenderTimeline::Slice&)>& value)
        {
            juce::Path path;
            // The outline starts on the base line, follows the slices and drops back at the last
            // slice's end, so the shape closes along the base.
            const float base = panel.yOf (from);
            path.startNewSubPath (panel.plot.getX(), base);
            forEachSlice ([&] (float x0, float x1, const RenderTimeline::Slice& slice)
            {
                const float y = panel.yOf (value (slice));
                path.lineTo (x0, y);
                path.lineTo (x1, y);
            }, panel.plot);
            path.lineTo (path.getCurrentPosition().x, base);
            path.closeSubPath();

            g.setColour (colour);
            g.fillPath (path);
        }

        // `top` counts from the plot's upper edge: the default puts the entries inside the plot, a
        // negative one puts them above it, in the title's row.
        void legend (const juce::Rectangle<float>& plot, const std::vector<std::pair<juce::String, juce::Colour>>& entries,
                     float top = 9.0f, float indent = 10.0f)
        {
            float x = plot.getX() + indent;
            g.setFont (fontOf (13.0f));
            for (const auto& [name, colour] : entries)
            {
                g.setColour (colour);
                g.fillRect (x, plot.getY() + top, 14.0f, 4.0f);
                g.setColour (palette::textColour);
                // Measured in the font the name is drawn with, so the next entry starts clear of
                // this one.
                const float width = fontOf (13.0f).getStringWidthFloat (name) + 8.0f;
                g.drawText (name, juce::Rectangle<float> (x + 18.0f, plot.getY() + top - 6.0f, width, 16.0f), juce::Justification::centredLeft);
                x += 18.0f + width + 16.0f;
            }
        }

    private:
        float xOf (const juce::Rectangle<float>& area, double t) const
        {
            return area.getX() + (float) (t / seconds) * area.getWidth();
        }

        // Hands over each slice with its left and right edge within `area`, in time order.
        void forEachSlice (const std::function<void (float, float, const RenderTimeline::Slice&)>& visit,
                           const juce::Rectangle<float>& area) const
        {
            const auto& slices = timeline.slices();
            for (size_t i = 0; i < slices.size(); ++i)
            {
                const double start = (double) ((std::int64_t) i * timeline.framesPerSlice()) / rate;
                // The last slice is often only partly filled, so its end is held to the render's.
                // With 600 frames at 256 per slice, the third slice would run to 768 but stops at
                // 600.
                const double end = std::min (seconds, (double) ((std::int64_t) (i + 1) * timeline.framesPerSlice()) / rate);
                visit (xOf (area, start), xOf (area, end), slices[i]);
            }
        }

        juce::Graphics& g;
        const RenderTimeline& timeline;
        double rate;
        double seconds = 1.0;
    };

    // Starts at the first multiple of the step at or above the lower end, so zero gets a mark
    // where it is in range: -60 to 6 in steps of 12 gives -60, -48 and so on up to 0. The step
    // must be positive for the loop to end.
    std::vector<float> marksBetween (float lowest, float highest, float step)
    {
        std::vector<float> marks;
        for (float mark = std::ceil (lowest / step) * step; mark <= highest + 1e-3f; mark += step)
            marks.push_back (mark);
        return marks;
    }

    juce::String decibelMark (float value)
    {
        // Rounded rather than cut off, so a sum that lands just short of a whole decibel still
        // reads right.
        return juce::String ((int) std::lround (value)) + " dB";
    }
} // namespace

double timeMarkStep (double seconds)
{
    constexpr int wanted = 10;
    const double raw = seconds / wanted;
    // Renders under ten seconds use decimal steps: 7 s gives raw 0.7 and a mark each second.
    // Longer ones take the first clock step that is large enough: 240 s gives raw 24 and a mark
    // every 30 s.
    if (raw < 1.0)
        return niceStep (seconds, wanted);
    for (const double step : { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 })
        if (raw <= step)
            return step;
    // Beyond ten hours the step is rounded up to whole hours: 25 hours gives raw 2.5 and a mark
    // every 3 hours.
    return 3600.0 * std::ceil (raw / 3600.0);
}

namespace
{
    // The input's colour: cool beside the output's warm near-white, and drawn dashed.
    const juce::Colour inputColour { 0xff6fb4e8u };
    // Where the output goes over full scale, as the meters show it.
    const juce::Colour overColour { 0xffff826fu };

    juce::String figure (double value, const char* unit)
    {
        // A value that is not finite has no digits to show and reads "-inf"; others are rounded to
        // tenths.
        return std::isfinite (value) ? juce::String (value, 1) + " " + unit : juce::String ("-inf ") + unit;
    }
} // namespace

juce::Image drawReportPicture (const RenderTimeline& timeline, const RenderReport& report, const ReportCaption& caption)
{
    juce::Image image (juce::Image::RGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (palette::windowColour);

    // A report left at its default has a sample rate of 0, which the Painter would divide by.
    Painter painter (g, timeline, report.sampleRate > 0.0 ? report.sampleRate : 1.0);

    g.setColour (palette::textColour);
    g.setFont (fontOf (18.0f, true));
    g.drawText (juce::String (identity::productName.data()) + " render: " + juce::String (caption.files),
                juce::Rectangle<float> (20.0f, 8.0f, (float) pictureWidth - 40.0f, 22.0f), juce::Justification::centredLeft, true);
    g.setFont (fontOf (13.0f));
    g.setColour (palette::mutedTextColour);
    g.drawText (juce::String (caption.settings.empty() ? "settings: the plug-in's defaults" : "settings: " + caption.settings),
                juce::Rectangle<float> (20.0f, 30.0f, (float) pictureWidth - 40.0f, 16.0f), juce::Justification::centredLeft, true);
    g.drawText ("loudness in " + figure (report.inputLoudness.integratedLufs, "LUFS") + ", range " + figure (report.inputLoudness.rangeLu, "LU")
                    + ", true peak " + figure (report.inputLoudness.truePeakDb, "dBTP") + "   |   out " + figure (report.outputLoudness.integratedLufs, "LUFS")
                    + ", range " + figure (report.outputLoudness.rangeLu, "LU") + ", true peak " + figure (report.outputLoudness.truePeakDb, "dBTP"),
                juce::Rectangle<float> (20.0f, 46.0f, (float) pictureWidth - 40.0f, 16.0f), juce::Justification::centredLeft, true);

    // The left margin holds the axis labels, the right one the ambience labels. The 40 pixels
    // between plots leave room for the next title, and those below the last one for the time axis.
    const float left = 80.0f, right = (float) pictureWidth - 70.0f, width = right - left;
    const juce::Rectangle<float> levelArea (left, 96.0f, width, 230.0f);
    const juce::Rectangle<float> reductionArea (left, 366.0f, width, 120.0f);
    const juce::Rectangle<float> liftArea (left, 526.0f, width, 180.0f);

    // Levels: peak envelopes in dBFS, with room above full scale for what goes over it.
    const float loudest = std::max (decibels (report.input.peak()), decibels (report.output.peak()));
    // The top is the loudest peak rounded up to a multiple of 6 dB, and at least 6: a peak of 7.2
    // dBFS gives 12, silence gives 6.
    const Panel levels { levelArea, lowestLevelDb, std::max (6.0f, std::ceil (loudest / 6.0f) * 6.0f) };
    painter.frame (levels, "Level: input and output peaks", "dBFS", marksBetween (levels.lowest, levels.highest, 12.0f), decibelMark);
    // The output goes first, so that the dashed input stays visible where the two coincide.
    painter.curve (levels, palette::textColour, 2.0f, [] (const auto& s) { return decibels (s.outputPeak); });
    painter.curve (levels, inputColour, 1.5f, [] (const auto& s) { return decibels (s.inputPeak); }, [] (float) { return true; }, true);
    g.setColour (overColour.withAlpha (0.6f));
    g.drawHorizontalLine ((int) levels.yOf (0.0f), levelArea.getX(), levelArea.getRight());
    // Compared as linear values, where 1.0 is 0 dBFS.
    painter.marksAbove (levels, overColour, 1.0f, [] (const auto& s) { return s.outputPeak; });
    painter.legend (levelArea, { { "input (dashed)", inputColour }, { "output", palette::textColour }, { "output over 0 dBFS", overColour } }, -14.0f, 260.0f);

    // Mass gain reduction, hanging down from 0 dB.
    const float deepest = std::max (6.0f, std::ceil (report.deepestGainReductionDb / 3.0f) * 3.0f);
    // The depth was rounded up to a multiple of 3 dB, at least 6: 7.5 dB gives a plot from -9 to
    // 0, with marks at -5 and 0.
    const Panel reduction { reductionArea, -deepest, 0.0f };
    painter.frame (reduction, "Mass gain reduction", "dB", marksBetween (-deepest, 0.0f, niceStep (deepest, 3)), decibelMark);
    // Slices hold the reduction as a positive figure, so it is negated to hang from the plot's top
    // edge.
    painter.area (reduction, palette::massAccent, 0.0f, [] (const auto& s) { return -s.gainReductionDb; });

    // Lift: ambience level (area, right-hand scale in dB) under the high-pass corner (line,
    // left-hand scale in Hz).
    const Panel corner { liftArea, lowestCornerHz, highestCornerHz, true };
    // Shares the corner's plot and only serves to place values; framing it too would paint over
    // the corner's grid.
    const Panel ambience { liftArea, lowestLevelDb, 0.0f };
    painter.frame (corner, "Lift: high-pass corner and ambience level", "Hz  |  ambience dB",
                   { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f },
                   [] (float hz) { return hz >= 1000.0f ? juce::String (hz / 1000.0f) + " k" : juce::String ((int) hz); });
    // Drawn before the corner's line, and translucent, so the line and the grid both stay
    // readable.
    painter.area (ambience, palette::liftAccent.withAlpha (0.3f), lowestLevelDb, [] (const auto& s) { return decibels (s.ambienceLevel); });
    // A corner of 0 means the high-pass was off, and the line breaks there instead of running
    // along the bottom.
    painter.curve (corner, palette::liftAccent, 2.5f, [] (const auto& s) { return s.liftHighPassHz; }, [] (float hz) { return hz > 0.0f; });
    g.setFont (fontOf (13.0f));
    for (const float mark : marksBetween (lowestLevelDb, 0.0f, 20.0f))
    {
        g.setColour (palette::mutedTextColour);
        g.drawText (decibelMark (mark), juce::Rectangle<float> (liftArea.getRight() + 6.0f, ambience.yOf (mark) - 8.0f, 60.0f, 16.0f),
                    juce::Justification::centredLeft);
    }
    painter.legend (liftArea, { { "high-pass corner", palette::liftAccent }, { "ambience", palette::liftAccent.withAlpha (0.3f) } });

    // One axis serves all three plots, as they share the same left edge and width.
    painter.timeAxis (liftArea);
    return image;
}

std::optional<std::string> writeReportPicture (OutputFile& file, const RenderTimeline& timeline, const RenderReport& report,
                                               const ReportCaption& caption)
{
    // The whole PNG is built in memory first, so a failed encoding returns before any picture data
    // goes to the file.
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (drawReportPicture (timeline, report, caption), png))
        return file.failure ("the picture could not be encoded");
    if (! file.writeData (png.getData(), png.getDataSize()))
        return file.failure();
    return std::nullopt;
}

} // namespace vell::render
