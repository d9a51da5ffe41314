// The ruler over a zoomed page: which levels of marks it draws at a zoom, in which pens and
// how long, where the labels stand and what they say, in centimetres and in inches, and how
// the page's scrolling moves the marks.
#include "ui/controls/UScaleView.h"

#include "ui/controls/UScale.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each mark as its x, its length and its pen's named colour; each label with its place.
class RulerDevice : public RecordingDevice {
public:
    struct Mark {
        int32_t x, length, colour;
        bool operator==(const Mark&) const = default;
    };
    struct Label {
        std::string text;
        int32_t x, y;
        bool operator==(const Label&) const = default;
    };
    std::vector<Mark> marks;
    std::vector<Label> labels;

    // The port sets pens and brushes through these.
    UPen& getPen() override { return pen_; }
    UBrush& getBrush() override { return brush_; }
    void moveTo(const UPoint& p) override { from_ = p; }
    void lineTo(const UPoint& p) override
    {
        int32_t colour = -1;
        for (int32_t n = 0; n < UColor::kNamedColorCount && colour < 0; ++n)
            if (UColor(n) == pen_.color)
                colour = n;
        marks.push_back({from_.x, p.y - from_.y, colour});
    }
    void drawText(const char* text, const UPoint& p) override { labels.push_back({text, p.x, p.y}); }
    // The marks of one pen.
    std::vector<int32_t> at(int32_t colour) const
    {
        std::vector<int32_t> xs;
        for (const Mark& m : marks)
            if (m.colour == colour)
                xs.push_back(m.x);
        return xs;
    }

private:
    UPen pen_;
    UBrush brush_;
    UPoint from_;
};

class RulerWindow : public UWindow {
public:
    explicit RulerWindow(const URect& frame) : UWindow(frame, "ruler"), device(new RulerDevice)
    {
        flags_ |= kVisible;
        setScreenDevice(device);
    }
    ~RulerWindow() override { device->release(); }
    RulerDevice* device;
};

constexpr int32_t kBlack = 0, kGray60 = 8, kGray80 = 10;

class Ruler : public ::testing::Test {
protected:
    Ruler()
    {
        zoom->setZoom(4.0);
        ruler = new UScaleView(URect(0, 0, 200, 24), zoom);
        window->addChild(ruler);
    }
    ~Ruler() override
    {
        window->removeChild(ruler);
        ruler->release();
        zoom->release();
        window->release();
    }
    RulerDevice& drawn(const URect& area)
    {
        window->device->marks.clear();
        window->device->labels.clear();
        ruler->draw(area);
        return *window->device;
    }

    RulerWindow* window = new RulerWindow(URect(0, 0, 400, 100));
    UZoomValue* zoom = new UZoomValue(0.55, 8);
    UScaleView* ruler = nullptr;
};

std::vector<int32_t> steps(int32_t from, int32_t step, int32_t count)
{
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < count; ++i)
        xs.push_back(from + i * step);
    return xs;
}

TEST_F(Ruler, EachLevelDrawsInItsPenUnlessItsMarksStandFivePixelsApartOrCloser)
{
    struct Case {
        const char* what;
        double zoom, unit;
        bool millimetres, fives;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // 2 px a millimetre: the 1 mm marks are left out; labels every second centimetre.
        {"centimetres at zoom 2", 2.0, UScaleView::kMillimetres, false, true, {"0", "2", "4", "6", "8"}},
        // 4 px a millimetre is still not above five; every centimetre labelled.
        {"centimetres at zoom 4", 4.0, UScaleView::kMillimetres, false, true, {"-1", "0", "1", "2", "3", "4"}},
        // Just above 5 px a millimetre.
        {"centimetres at zoom 5.01", 5.01, UScaleView::kMillimetres, true, true, {"-1", "0", "1", "2", "3"}},
        // A tenth of an inch at zoom 2 is 5.08 px: just above five, so drawn.
        {"inches at zoom 2", 2.0, UScaleView::kTenthInches, true, true, {"-1''", "0''", "1''", "2''", "3''"}},
        // At 1.9 a tenth of an inch is 4.83 px: left out; an inch is 48 px, under 50, yet the
        // period is at least 1.
        {"inches at zoom 1.9", 1.9, UScaleView::kTenthInches, false, true, {"-1''", "0''", "1''", "2''", "3''", "4''"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zoom->setZoom(c.zoom);
        ruler->setUnitFactor(c.unit);
        RulerDevice& device = drawn(URect(0, 0, 200, 24));
        const double ppu = c.zoom * c.unit;
        EXPECT_EQ(!device.at(kGray60).empty(), c.millimetres) << "1 unit is " << ppu << " px";
        EXPECT_EQ(!device.at(kGray80).empty(), c.fives);
        std::vector<std::string> labels;
        for (const RulerDevice::Label& l : device.labels) {
            labels.push_back(l.text);
            EXPECT_EQ(l.y, 24) << "the baseline on the bottom edge";
        }
        EXPECT_EQ(labels, c.labels);
        // Each mark's length by its level: a quarter, three eighths and half the height.
        for (const RulerDevice::Mark& m : device.marks)
            EXPECT_EQ(m.length, m.colour == kGray60 ? 6 : m.colour == kGray80 ? 9 : 12) << m.x;
    }
}

TEST_F(Ruler, TheMarksStandOnTheZeroAndMoveWithTheScrolling)
{
    // 4 px a millimetre: the centimetre marks every 40 px from the zero, the 5 mm ones every
    // 20, from the first at or before the update area's left; they stop at its right.
    ruler->setOrigin(30);
    RulerDevice& device = drawn(URect(50, 0, 150, 24));
    EXPECT_EQ(device.at(kBlack), (std::vector<int32_t>{30, 70, 110}));
    EXPECT_EQ(device.at(kGray80), steps(30, 20, 6));
    EXPECT_TRUE(device.at(kGray60).empty());
    // Scrolled 100 px: the zero stands at -70, the marks left of it labelled below zero.
    UIntValue* scroll = new UIntValue(0, 1000);
    ruler->setScrollValue(scroll);
    scroll->setValue(100);
    RulerDevice& moved = drawn(URect(0, 0, 100, 24));
    EXPECT_EQ(moved.at(kBlack), (std::vector<int32_t>{-70, -30, 10, 50, 90}));
    std::vector<std::string> labels;
    for (const RulerDevice::Label& l : moved.labels)
        labels.push_back(l.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    ruler->setOrigin(200);
    RulerDevice& before = drawn(URect(0, 0, 100, 24));
    labels.clear();
    for (const RulerDevice::Label& l : before.labels)
        labels.push_back(l.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"-3", "-2", "-1"}));
    ruler->setScrollValue(nullptr);
    scroll->release();
}

}} // namespace
} // namespace lumetra::testing
