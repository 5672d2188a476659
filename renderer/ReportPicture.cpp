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
    constexpr float lowestLevelDb = -60.0f;
    constexpr float lowestCornerHz = 20.0f, highestCornerHz = 20000.0f;

    juce::Font fontOf (float height, bool bold = false)
    {
        const auto asked = makeUiFont (height, bold ? juce::Font::bold : juce::Font::plain);
        if (auto standIn = standInTypefaceFor (asked))
            return juce::Font (standIn).withHeight (height);
        return asked;
    }

    float decibels (float linear)
    {
        return linear > 0.0f ? 20.0f * std::log10 (linear) : -1000.0f;
    }

    // A round step for axis marks that gives about `wanted` of them over `span`.
    double niceStep (double span, int wanted)
    {
        const double raw = span / std::max (1, wanted);
        const double power = std::pow (10.0, std::floor (std::log10 (raw)));
        for (const double factor : { 1.0, 2.0, 5.0, 10.0 })
            if (raw <= factor * power)
                return factor * power;
        return 10.0 * power;
    }

    juce::String timeText (double seconds)
    {
        if (seconds < 60.0)
            return juce::String (seconds, seconds == std::floor (seconds) ? 0 : 1) + " s";
        const int whole = (int) std::lround (seconds);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    // One panel: a plot area with its title, left axis and horizontal grid.
    struct Panel
    {
        juce::Rectangle<float> plot;
        float lowest, highest; // left axis, in its own units
        bool logarithmic = false;

        float yOf (float value) const
        {
            const auto clamped = juce::jlimit (lowest, highest, value);
            const float share = logarithmic ? std::log (clamped / lowest) / std::log (highest / lowest)
                                            : (clamped - lowest) / (highest - lowest);
            return plot.getBottom() - share * plot.getHeight();
        }
    };

    class Painter
    {
    public:
        Painter (juce::Graphics& graphics, const RenderTimeline& timelineToDraw, double sampleRate)
            : g (graphics), timeline (timelineToDraw), rate (sampleRate)
        {
            const auto frames = std::max<std::int64_t> (1, timeline.totalFrames());
            seconds = (double) frames / rate;
        }

        void frame (const Panel& panel, const juce::String& title, const juce::String& unit,
                    const std::vector<float>& marks, const std::function<juce::String (float)>& markText)
        {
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
            const double step = niceStep (seconds, 10);
            g.setFont (fontOf (13.0f));
            for (double t = 0.0; t <= seconds + 1e-9; t += step)
            {
                const float x = xOf (area, t);
                g.setColour (palette::outlineColour);
                g.drawVerticalLine ((int) x, area.getBottom(), area.getBottom() + 5.0f);
                g.setColour (palette::mutedTextColour);
                g.drawText (timeText (t), juce::Rectangle<float> (x - 40.0f, area.getBottom() + 6.0f, 80.0f, 16.0f),
                            juce::Justification::centred);
            }
            g.drawText ("time", juce::Rectangle<float> (area.getRight() - 80.0f, area.getBottom() + 22.0f, 80.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        // A line through one value per slice; values the predicate rejects break it.
        void curve (const Panel& panel, juce::Colour colour, float thickness, const std::function<float (const RenderTimeline::Slice&)>& value,
                    const std::function<bool (float)>& drawn = [] (float) { return true; })
        {
            juce::Path path;
            bool open = false;
            forEachSlice ([&] (float x0, float x1, const RenderTimeline::Slice& slice)
            {
                const float v = value (slice);
                if (! drawn (v))
                {
                    open = false;
                    return;
                }
                const float y = panel.yOf (v);
                if (! open)
                    path.startNewSubPath (x0, y);
                else
                    path.lineTo (x0, y);
                path.lineTo (x1, y);
                open = true;
            }, panel.plot);

            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        // The area between a value and the panel's `from` line.
        void area (const Panel& panel, juce::Colour colour, float from, const std::function<float (const RenderTimeline::Slice&)>& value)
        {
            juce::Path path;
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

        void legend (const juce::Rectangle<float>& plot, const std::vector<std::pair<juce::String, juce::Colour>>& entries)
        {
            float x = plot.getX() + 10.0f;
            g.setFont (fontOf (13.0f));
            for (const auto& [name, colour] : entries)
            {
                g.setColour (colour);
                g.fillRect (x, plot.getY() + 9.0f, 14.0f, 4.0f);
                g.setColour (palette::textColour);
                const float width = fontOf (13.0f).getStringWidthFloat (name) + 8.0f;
                g.drawText (name, juce::Rectangle<float> (x + 18.0f, plot.getY() + 3.0f, width, 16.0f), juce::Justification::centredLeft);
                x += 18.0f + width + 16.0f;
            }
        }

    private:
        float xOf (const juce::Rectangle<float>& area, double t) const
        {
            return area.getX() + (float) (t / seconds) * area.getWidth();
        }

        void forEachSlice (const std::function<void (float, float, const RenderTimeline::Slice&)>& visit,
                           const juce::Rectangle<float>& area) const
        {
            const auto& slices = timeline.slices();
            for (size_t i = 0; i < slices.size(); ++i)
            {
                const double start = (double) ((std::int64_t) i * timeline.framesPerSlice()) / rate;
                const double end = std::min (seconds, (double) ((std::int64_t) (i + 1) * timeline.framesPerSlice()) / rate);
                visit (xOf (area, start), xOf (area, end), slices[i]);
            }
        }

        juce::Graphics& g;
        const RenderTimeline& timeline;
        double rate;
        double seconds = 1.0;
    };

    std::vector<float> marksBetween (float lowest, float highest, float step)
    {
        std::vector<float> marks;
        for (float mark = std::ceil (lowest / step) * step; mark <= highest + 1e-3f; mark += step)
            marks.push_back (mark);
        return marks;
    }

    juce::String decibelMark (float value)
    {
        return juce::String ((int) std::lround (value)) + " dB";
    }
} // namespace

juce::Image drawReportPicture (const RenderTimeline& timeline, const RenderReport& report)
{
    juce::Image image (juce::Image::RGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (palette::windowColour);

    Painter painter (g, timeline, report.sampleRate > 0.0 ? report.sampleRate : 1.0);

    g.setColour (palette::textColour);
    g.setFont (fontOf (18.0f, true));
    g.drawText (juce::String (identity::productName.data()) + " render", juce::Rectangle<float> (20.0f, 12.0f, 600.0f, 24.0f), juce::Justification::centredLeft);

    const float left = 80.0f, right = (float) pictureWidth - 70.0f, width = right - left;
    const juce::Rectangle<float> levelArea (left, 76.0f, width, 250.0f);
    const juce::Rectangle<float> reductionArea (left, 366.0f, width, 120.0f);
    const juce::Rectangle<float> liftArea (left, 526.0f, width, 180.0f);

    // Levels: peak envelopes in dBFS, with room above full scale for what goes over it.
    const float loudest = std::max (decibels (report.input.peak()), decibels (report.output.peak()));
    const Panel levels { levelArea, lowestLevelDb, std::max (6.0f, std::ceil (loudest / 6.0f) * 6.0f) };
    painter.frame (levels, "Level: input and output peaks", "dBFS", marksBetween (levels.lowest, levels.highest, 12.0f), decibelMark);
    painter.curve (levels, palette::mutedTextColour, 1.5f, [] (const auto& s) { return decibels (s.inputPeak); });
    painter.curve (levels, palette::textColour, 2.0f, [] (const auto& s) { return decibels (s.outputPeak); });
    painter.legend (levelArea, { { "input", palette::mutedTextColour }, { "output", palette::textColour } });

    // Mass gain reduction, hanging down from 0 dB.
    const float deepest = std::max (6.0f, std::ceil (report.deepestGainReductionDb / 3.0f) * 3.0f);
    const Panel reduction { reductionArea, -deepest, 0.0f };
    painter.frame (reduction, "Mass gain reduction", "dB", marksBetween (-deepest, 0.0f, niceStep (deepest, 3)), decibelMark);
    painter.area (reduction, palette::massAccent, 0.0f, [] (const auto& s) { return -s.gainReductionDb; });

    // Lift: ambience level (area, right-hand scale in dB) under the high-pass corner (line,
    // left-hand scale in Hz).
    const Panel corner { liftArea, lowestCornerHz, highestCornerHz, true };
    const Panel ambience { liftArea, lowestLevelDb, 0.0f };
    painter.frame (corner, "Lift: high-pass corner and ambience level", "Hz  |  ambience dB",
                   { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f },
                   [] (float hz) { return hz >= 1000.0f ? juce::String (hz / 1000.0f) + " k" : juce::String ((int) hz); });
    painter.area (ambience, palette::liftAccent.withAlpha (0.3f), lowestLevelDb, [] (const auto& s) { return decibels (s.ambienceLevel); });
    painter.curve (corner, palette::liftAccent, 2.5f, [] (const auto& s) { return s.liftHighPassHz; }, [] (float hz) { return hz > 0.0f; });
    g.setFont (fontOf (13.0f));
    for (const float mark : marksBetween (lowestLevelDb, 0.0f, 20.0f))
    {
        g.setColour (palette::mutedTextColour);
        g.drawText (decibelMark (mark), juce::Rectangle<float> (liftArea.getRight() + 6.0f, ambience.yOf (mark) - 8.0f, 60.0f, 16.0f),
                    juce::Justification::centredLeft);
    }
    painter.legend (liftArea, { { "high-pass corner", palette::liftAccent }, { "ambience", palette::liftAccent.withAlpha (0.3f) } });

    painter.timeAxis (liftArea);
    return image;
}

std::optional<std::string> writeReportPicture (OutputFile& file, const RenderTimeline& timeline, const RenderReport& report)
{
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (drawReportPicture (timeline, report), png))
        return file.failure ("the picture could not be encoded");
    if (! file.writeData (png.getData(), png.getDataSize()))
        return file.failure();
    return std::nullopt;
}

} // namespace vell::render
