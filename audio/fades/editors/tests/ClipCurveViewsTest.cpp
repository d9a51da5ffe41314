// The views that put a curve over audio: the scaled waveform of a stretch of a clip, the
// fade curve editor over it, and the crossfade's mix of two clips with its combined gain.
#include "audio/clips/PAudioClip.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeMixView.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "project/tracks/waveform/tests/WaveformTestSupport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using lumetra::test::Curve;
using lumetra::test::makeCurve;

constexpr int32_t kFrames = 44100;

// A sine of the channels (each channel louder than the one before it).
std::vector<int16_t> sine(int32_t channels, double cycles, double amplitude)
{
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < kFrames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            samples.push_back(int16_t(std::lround(amplitude * (0.6 + 0.4 * c / std::max(1, channels - 1)) * 32767.0 *
                                                  std::sin(2.0 * M_PI * cycles * i / kFrames))));
    return samples;
}

// Records polylines with the pen colour each is drawn in, and keeps real pen and brush.
class LineDevice : public RecordingDevice {
public:
    struct Line {
        int32_t colour;
        std::vector<UPoint> points;
    };
    std::vector<Line> lines;
    UPen pen;
    UBrush brush;
    UPen& getPen() override { return pen; }
    UBrush& getBrush() override { return brush; }
    void setPen(const UPen& p) override
    {
        RecordingDevice::setPen(p);
        pen = p;
    }
    void setPenColor(int32_t c) override
    {
        RecordingDevice::setPenColor(c);
        pen = UPen(UColor(c));
    }
    void setBrushColor(int32_t c) override
    {
        RecordingDevice::setBrushColor(c);
        brush = UBrush(c);
    }
    int32_t penColour() const
    {
        for (int32_t n = 0; n < UColor::kNamedColorCount; ++n)
            if (UColor(n).getRGB() == pen.color.getRGB())
                return n;
        return -1;
    }
    void drawPolyline(const UPolygon& p) override
    {
        RecordingDevice::drawPolyline(p);
        Line line{penColour(), {}};
        for (int32_t i = 0; i < p.getPointCount(); ++i)
            line.points.push_back(p.getPoint(i));
        lines.push_back(line);
    }
    std::vector<Line> linesIn(int32_t colour) const
    {
        std::vector<Line> out;
        for (const Line& l : lines)
            if (l.colour == colour)
                out.push_back(l);
        return out;
    }
};

class ClipCurveViewsTest : public ::testing::Test {
protected:
    PAudioClip* clipOf(const std::string& name, int32_t channels, double cycles, double amplitude)
    {
        const std::string file = folder / name;
        test::writeAudio(file, channels, sine(channels, cycles, amplitude));
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        auto* clip = new PAudioClip(where.get());
        PAudioImage* image = clip->getImage(true);
        EXPECT_TRUE(image && image->getImage()->build(0, 0));
        return clip;
    }
    // The image's columns of the stretch at the width, as the views read them.
    static std::vector<uint8_t> columnsOf(PAudioClip* clip, int64_t start, int64_t count, int32_t width)
    {
        PAudioImage* image = clip->getImage(false);
        std::vector<uint8_t> columns(size_t(width) * size_t(image->getColumnBytes()), 0);
        EXPECT_TRUE(image->getColumnValuesForFrames(columns.data(), start, count, width));
        return columns;
    }
    TempFolder folder;
};

// A live link of the two curves (each gets a reference of the link's).
PCurveLink* linkOf(MInterpolator* left, MInterpolator* right)
{
    auto* link = new PCurveLink();
    left->retain();
    right->retain();
    link->addPart(left);
    link->addPart(right);
    return link;
}

std::vector<uint32_t> valuesOf(raster::PixelMap& map)
{
    std::vector<uint32_t> values;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            values.push_back(map.value(x, y) & 0xFFFFFF);
    return values;
}

// Every column's two level bytes per channel become trunc(b * g) with g the curve's gain at
// the column (the curve's 0..100 frame taken as the view's width by 1.0); with show dry the
// unscaled waveform lies under it in the lighter gray.
TEST_F(ClipCurveViewsTest, TheScaledWaveformMultipliesEveryColumnByTheCurve)
{
    test::Ref<PAudioClip> clip(clipOf("stereo.wav", 2, 9.0, 0.95));
    Curve curve = makeCurve<MLinearInterpolator>({{0, 0}, {60, 90}, {100, 100}}, 0, 100, 0, 100);
    constexpr int32_t width = 120, height = 50;
    for (bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "show dry" : "scaled only");
        test::Ref<PClipInterpolatorView> view(
            new PClipInterpolatorView(URect(0, 0, width, height), clip.get(), curve.get()));
        view->setStartFrame(4410);
        view->setFrameCount(22050);
        view->setShowDry(dry);
        Canvas canvas(width, height);
        view->drawClip(*canvas.device, URect(0, 0, width - 1, height), 0);

        const std::vector<uint8_t> columns = columnsOf(clip.get(), 4410, 22050, width);
        ASSERT_EQ(view->getPeaks(), columns) << "the cache holds the view's width of the stretch";
        std::vector<uint8_t> scaled(columns.size());
        for (int32_t x = 0; x < width; ++x) {
            // The gain of the three-point line at pixel x of 120 (x in percent: x * 100 / 120).
            const double p = x * 100.0 / width;
            const double g = (p <= 60 ? p * 90.0 / 60.0 : 90.0 + (p - 60) * 10.0 / 40.0) / 100.0;
            for (int32_t b = 0; b < 4; ++b)
                scaled[size_t(x * 4 + b)] = uint8_t(std::trunc(columns[size_t(x * 4 + b)] * g));
        }
        const std::vector<uint8_t>& got = view->getScaledPeaks();
        ASSERT_EQ(got.size(), scaled.size());
        int32_t differing = 0;
        for (size_t i = 0; i < got.size(); ++i)
            differing += std::abs(int32_t(got[i]) - int32_t(scaled[i])) > (got[i] == scaled[i] ? 0 : 1);
        EXPECT_EQ(differing, 0) << "truncated products, off by one at most where the line's gain rounds";

        raster::PixelMap expected = whiteMap(width, height);
        PAudioImageStyle style(0, 1.0);
        const URect rect(0, 1, width - 1, height - 1);
        if (dry)
            paintFilled(expected, rect, 2, columns, 0, style, UColor::getNamedRGB(5));
        paintFilled(expected, rect, 2, got, 0, style, UColor::getNamedRGB(9));
        EXPECT_EQ(valuesOf(canvas.pixels()), valuesOf(expected));
    }
}

// No clip, or a clip whose image gives no peaks, draws nothing at all.
TEST_F(ClipCurveViewsTest, WithoutAClipNothingIsDrawn)
{
    Curve curve = makeCurve<MLinearInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100);
    test::Ref<PClipInterpolatorView> view(new PClipInterpolatorView(URect(0, 0, 40, 20), nullptr, curve.get()));
    LineDevice device;
    view->drawClip(device, URect(0, 0, 39, 20), 0);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_FALSE(view->ensurePeaks());

    // The editor without a clip: its white fill, the black frame and the curve, no waveform.
    test::Ref<PFadeCurveEditor> editor(new PFadeCurveEditor(URect(0, 0, 60, 30), nullptr, curve.get(), 1));
    TestWindow window(URect(0, 0, 100, 100));
    auto* lines = new LineDevice();
    window.setScreenDevice(lines);
    window.addChild(editor.get());
    editor->retain();
    editor->draw(URect(0, 0, 60, 30));
    std::vector<std::string> kinds;
    for (const std::string& call : lines->calls)
        if (call.rfind("fillRect", 0) == 0 || call.rfind("frameRect", 0) == 0 || call.rfind("drawPolyline", 0) == 0 ||
            call.rfind("drawLines", 0) == 0)
            kinds.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"fillRect", "frameRect", "drawPolyline"}));
    window.removeChild(editor.get());
    window.setScreenDevice(window.device);
    lines->release();
}

// The fade curve editor draws its fill, the clip view's scaled waveform in the inner columns
// (1 .. width - 2), then the curve in black with its handles on top.
TEST_F(ClipCurveViewsTest, TheCurveEditorDrawsTheWaveformUnderTheCurve)
{
    test::Ref<PAudioClip> clip(clipOf("mono.wav", 1, 5.0, 0.9));
    Curve curve = makeCurve<MLinearInterpolator>({{0, 100}, {50, 40}, {100, 0}}, 0, 100, 0, 100);
    constexpr int32_t width = 90, height = 40;
    test::Ref<PFadeCurveEditor> editor(new PFadeCurveEditor(URect(0, 0, width, height), clip.get(), curve.get(), 1));
    PClipInterpolatorView* clipView = editor->getClipView();
    ASSERT_NE(clipView, nullptr);
    EXPECT_EQ(clipView->getFrame(), URect(1, 0, width - 1, height - 1));
    EXPECT_EQ(clipView->getCurve(), curve.get());
    LineDevice device;
    clipView->drawClip(device, URect(1, 0, width - 2, height - 1), 1);
    EXPECT_EQ(clipView->getPeaks().size(), size_t(2 * (width - 2))) << "one byte pair a column, for the view's width";
    const std::vector<uint8_t>& scaled = clipView->getScaledPeaks();
    const std::vector<uint8_t>& dry = clipView->getPeaks();
    ASSERT_EQ(scaled.size(), dry.size());
    // The clip view's column x (of 88) has the gain of the curve at x * 100 / 88 percent.
    for (int32_t x = 0; x < width - 2; ++x) {
        const double p = x * 100.0 / (width - 2);
        const double g = (p <= 50 ? 100 - p * 60 / 50 : 40 - (p - 50) * 40 / 50) / 100;
        for (int32_t b = 0; b < 2; ++b)
            EXPECT_NEAR(scaled[size_t(2 * x + b)], std::trunc(dry[size_t(2 * x + b)] * g), 1) << x;
    }
}

// The mixed waveform is min(255, trunc(l * c0(x) + r * c1(x))) over one more column than
// the view is wide, but never beyond the peaks both clip views hold; the curves are white,
// the combined line of complementary linear curves flat at half height in blue.
TEST_F(ClipCurveViewsTest, TheMixSumsBothScaledClipsAndDrawsTheCombinedGain)
{
    test::Ref<PAudioClip> left(clipOf("left.wav", 2, 3.0, 0.99));
    test::Ref<PAudioClip> right(clipOf("right.wav", 2, 11.0, 0.99));
    Curve out = makeCurve<MLinearInterpolator>({{0, 100}, {100, 0}}, 0, 100, 0, 100);
    Curve in = makeCurve<MLinearInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100);
    constexpr int32_t w = 100, h = 60;
    struct Row {
        const char* what;
        int32_t clipWidth;
        int32_t mixedColumns;
    };
    // The clip views as wide as the mix (w columns of peaks: w mixed), and two narrower.
    const Row rows[] = {{"as wide", w, w}, {"two narrower", w - 2, w - 2}, {"one wider", w + 1, w + 1},
                        {"two wider", w + 2, w + 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::Ref<PCurveLink> link(linkOf(out.get(), in.get()));
        test::Ref<PClipInterpolatorView> a(new PClipInterpolatorView(URect(0, 0, row.clipWidth, h), left.get(), out.get()));
        test::Ref<PClipInterpolatorView> b(new PClipInterpolatorView(URect(0, 0, row.clipWidth, h), right.get(), in.get()));
        test::Ref<PFadeMixView> mix(new PFadeMixView(URect(0, 0, w + 2, h + 2)));
        EXPECT_EQ(mix->getBounds(), URect(1, 1, w + 1, h + 1));
        mix->setLink(link.get());
        mix->setClipViews(a.get(), b.get());
        mix->setWaveformColour(4);
        mix->setBackgroundColour(7);
        LineDevice device;
        mix->drawMix(device);
        ASSERT_TRUE(a->hasPeaks() && b->hasPeaks());
        const std::vector<uint8_t>& l = a->getPeaks();
        const std::vector<uint8_t>& r = b->getPeaks();
        std::vector<uint8_t> expected;
        for (int32_t x = 0; x < row.mixedColumns; ++x)
            for (int32_t i = 0; i < 4; ++i) {
                const size_t at = size_t(x * 4 + i);
                const double v = std::trunc(l[at] * (1.0 - x / double(w)) + r[at] * (x / double(w)));
                expected.push_back(uint8_t(std::min(255.0, v)));
            }
        const std::vector<uint8_t>& mixed = mix->getMixedPeaks();
        ASSERT_EQ(mixed.size(), expected.size());
        int32_t differing = 0;
        for (size_t i = 0; i < mixed.size(); ++i)
            differing += std::abs(int32_t(mixed[i]) - int32_t(expected[i])) > 1;
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(device.calls.front(), "setBrushColor");
        EXPECT_EQ(device.linesIn(1).size(), 2u) << "both curves in white";
        const auto blue = device.linesIn(18);
        ASSERT_EQ(blue.size(), 1u);
        ASSERT_EQ(blue[0].points.size(), size_t(w));
        for (const UPoint& p : blue[0].points)
            EXPECT_EQ(p.y, h / 2) << p.x;
    }
}

// The sum can pass full scale: it is held at 255.
TEST_F(ClipCurveViewsTest, AMixAboveFullScaleIsHeldAt255)
{
    test::Ref<PAudioClip> left(clipOf("loud-left.wav", 1, 2.0, 1.0));
    test::Ref<PAudioClip> right(clipOf("loud-right.wav", 1, 2.0, 1.0));
    Curve full = makeCurve<MLinearInterpolator>({{0, 100}, {100, 100}}, 0, 100, 0, 100);
    test::Ref<PCurveLink> link(linkOf(full.get(), full.get()));
    test::Ref<PClipInterpolatorView> a(new PClipInterpolatorView(URect(0, 0, 40, 30), left.get(), full.get()));
    test::Ref<PClipInterpolatorView> b(new PClipInterpolatorView(URect(0, 0, 40, 30), right.get(), full.get()));
    test::Ref<PFadeMixView> mix(new PFadeMixView(URect(0, 0, 42, 32)));
    mix->setLink(link.get());
    mix->setClipViews(a.get(), b.get());
    LineDevice device;
    mix->drawMix(device);
    const std::vector<uint8_t>& mixed = mix->getMixedPeaks();
    ASSERT_FALSE(mixed.empty());
    EXPECT_EQ(*std::max_element(mixed.begin(), mixed.end()), 255);
    for (size_t i = 0; i < mixed.size(); ++i)
        EXPECT_EQ(mixed[i], std::min(255, 2 * int32_t(a->getPeaks()[i]))) << i;
}

// Different channel counts, or an offset between the curves, leave the mixed waveform out;
// offsets move each curve's span and the combined line holds a curve's value outside it.
TEST_F(ClipCurveViewsTest, OffsetsAndChannelMismatchDrawCurvesOnly)
{
    test::Ref<PAudioClip> mono(clipOf("mono.wav", 1, 3.0, 0.9));
    test::Ref<PAudioClip> stereo(clipOf("stereo.wav", 2, 3.0, 0.9));
    Curve out = makeCurve<MLinearInterpolator>({{0, 100}, {100, 0}}, 0, 100, 0, 100);
    Curve in = makeCurve<MLinearInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100);
    constexpr int32_t w = 80, h = 40;
    struct Row {
        const char* what;
        bool sameChannels;
        int32_t leftOffset, rightOffset;
        int32_t a, wl, b, wr;
    };
    const Row rows[] = {
        {"channel counts differ", false, 0, 0, 0, w, 0, w},
        {"left offset 10", true, 10, 0, 0, w, 10, w - 10},
        {"left offset -10", true, -10, 0, 10, w - 10, 0, w},
        {"right offset 6", true, 0, 6, 0, w - 6, 0, w},
        {"right offset -6", true, 0, -6, 0, w, 0, w - 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::Ref<PCurveLink> link(linkOf(out.get(), in.get()));
        test::Ref<PClipInterpolatorView> a(new PClipInterpolatorView(URect(0, 0, w, h), stereo.get(), out.get()));
        test::Ref<PClipInterpolatorView> b(
            new PClipInterpolatorView(URect(0, 0, w, h), row.sameChannels ? stereo.get() : mono.get(), in.get()));
        test::Ref<PFadeMixView> mix(new PFadeMixView(URect(0, 0, w + 2, h + 2)));
        mix->setLink(link.get());
        mix->setClipViews(a.get(), b.get());
        mix->setOffsets(row.leftOffset, row.rightOffset);
        LineDevice device;
        mix->drawMix(device);
        EXPECT_TRUE(mix->getMixedPeaks().empty());
        EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "drawLines"), 0) << "no waveform";
        const auto white = device.linesIn(1);
        ASSERT_EQ(white.size(), 2u);
        EXPECT_EQ(white[0].points.front().x, row.a);
        EXPECT_EQ(white[0].points.back().x, row.a + row.wl - 1);
        EXPECT_EQ(white[1].points.front().x, row.b);
        EXPECT_EQ(white[1].points.back().x, row.b + row.wr - 1);
        // The combined line: g0 from c0 on (a, a + wl], held elsewhere; g1 likewise.
        const auto blue = device.linesIn(18);
        ASSERT_EQ(blue.size(), 1u);
        ASSERT_EQ(blue[0].points.size(), size_t(w));
        auto c0 = [&](double x) { return h * (1.0 - (x - row.a) / row.wl); };
        auto c1 = [&](double x) { return h * (x - row.b) / row.wr; };
        double g0 = c0(row.a), g1 = c1(row.b);
        for (int32_t x = 0; x < w; ++x) {
            if (x > row.a && x <= row.a + row.wl)
                g0 = c0(x);
            if (x > row.b && x <= row.b + row.wr)
                g1 = c1(x);
            EXPECT_NEAR(blue[0].points[size_t(x)].y, std::trunc(h - (g0 + g1) / 2), 1) << x;
        }
    }
}

// The equal-power view draws half the root of the sum of the squared gains in red: flat at
// half height for a cos/sin pair, above it for linear curves.
TEST_F(ClipCurveViewsTest, ThePowerModeDrawsTheRootOfTheSquares)
{
    constexpr int32_t w = 64, h = 50;
    Curve out = makeCurve<MLinearInterpolator>({{0, 100}, {100, 0}}, 0, 100, 0, 100);
    Curve in = makeCurve<MLinearInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100);
    test::Ref<PCurveLink> link(linkOf(out.get(), in.get()));
    test::Ref<PFadeMixView> mix(new PFadeMixView(URect(0, 0, w + 2, h + 2)));
    mix->setLink(link.get());
    mix->setPowerMode(PFadeMixView::kEqualPower);
    LineDevice device;
    mix->drawMix(device);
    EXPECT_TRUE(device.linesIn(18).empty());
    const auto red = device.linesIn(12);
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(red[0].points.size(), size_t(w));
    for (int32_t x = 0; x < w; ++x) {
        const double g0 = 1.0 - x / double(w), g1 = x / double(w);
        EXPECT_NEAR(red[0].points[size_t(x)].y, std::trunc(h - h * std::sqrt(g0 * g0 + g1 * g1) / 2), 1) << x;
    }
    EXPECT_EQ(red[0].points.front().y, 25) << "full gain on one side: half height";
    EXPECT_EQ(red[0].points[size_t(w / 2)].y, int32_t(std::trunc(h - h * std::sqrt(0.5) / 2)));
    // The link's curves are left as they were.
    EXPECT_EQ(out->getXMax(), 100);
    EXPECT_EQ(in->getYMax(), 100);
}

}} // namespace
} // namespace lumetra::testing
