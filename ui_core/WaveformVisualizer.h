/*
 * Declares a plot component whose look is held in one comparable style value and whose data is a
 * list of points. Callers replace the style or the points as a whole, and both are kept as copies.
 * The style's padding and the component's size together determine the plot area, which the point
 * mapping and the painting both use. Until a resize or an effective style change, that area is
 * empty and points map to its origin.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>
#include <vector>

namespace ui_core
{

// The X-Y plot: a polyline of points in -1..1 over an optional coarse grid and fine grid.
class WaveformVisualizer : public juce::Component
{
public:
    struct Style
    {
        juce::Colour backgroundColour { 0xFF000000 };
        juce::Colour curveColour { 0xFF008000 };
        float curveThickness = 2.0f;
        bool glowEnabled = false;
        // Multiplies curveThickness, so the glow scales with the curve.
        float glowThicknessFactor = 2.0f;
        float glowAlpha = 0.3f;
        juce::Colour gridColour { 0xFF555555 };
        float gridThickness = 1.0f;
        bool showGrid = true;
        // Zero or less leaves just the outline of the coarse grid.
        int gridDivisions = 8;
        float paddingLeft = 0.0f;
        float paddingRight = 0.0f;
        float paddingTop = 0.0f;
        float paddingBottom = 0.0f;
        bool showFineGrid = false;
        juce::Colour fineGridColour { 0xFFFFFFFF };
        float fineGridAlpha = 0.5f;
        juce::Colour centreLineColour { 0xFFFFFFFF };
        float centreLineAlpha = 1.0f;
        juce::Colour edgeLineColour { 0xFFFFFFFF };
        float edgeLineAlpha = 1.0f;
        float cornerRadius = 0.0f;

        // Every field has to be listed here: setStyle skips equal styles, so a change to an
        // unlisted field would be ignored. The tuple holds references and must not outlive this
        // Style.
        auto tied() const
        {
            return std::tie(backgroundColour, curveColour, curveThickness, glowEnabled, glowThicknessFactor, glowAlpha,
                            gridColour, gridThickness, showGrid, gridDivisions, paddingLeft, paddingRight, paddingTop,
                            paddingBottom, showFineGrid, fineGridColour, fineGridAlpha, centreLineColour,
                            centreLineAlpha, edgeLineColour, edgeLineAlpha, cornerRadius);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    using Point = juce::Point<double>;

    WaveformVisualizer();

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    // Takes a copy, so the caller may reuse its buffer at once.
    void setCurvePoints(const std::vector<Point>& newPoints);
    // The reference shows the live buffer, whose contents change with the next setCurvePoints
    // call.
    const std::vector<Point>& getCurvePoints() const noexcept { return points; }

    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    // A point in -1..1 on both axes mapped to component pixels (+1 is right and top).
    juce::Point<float> mapToPixels(Point point) const noexcept;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // A fraction of the plot area, not of the -1..1 range: 0.1 is 0.2 in point units, and the
    // centre line at 0.5 marks value 0.
    static constexpr double fineGridStep = 0.1;

    void updatePlotArea();
    void paintCoarseGrid(juce::Graphics& g) const;
    void paintFineGrid(juce::Graphics& g) const;
    juce::Colour fineLineColour(double t) const;
    void paintCurve(juce::Graphics& g) const;

    Style style;
    std::vector<Point> points;
    juce::Rectangle<float> plotArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformVisualizer)
};

} // namespace ui_core
