#pragma once
// Fixtures of the device tests: an offscreen over a bitmap in test-font mode, whose pixels
// the tests probe, and an observer that records what reaches the platform port.

#include <string>
#include <vector>

#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UPhysicalDrawDevice.h"

#include <gtest/gtest.h>

namespace lumetra::testing {

class PushRecorder : public UPortStateObserver {
public:
    std::vector<UPortAttribute> pushes;
    void pushed(UPortAttribute attribute) override { pushes.push_back(attribute); }
    int count(UPortAttribute attribute) const
    {
        int n = 0;
        for (UPortAttribute a : pushes)
            n += a == attribute;
        return n;
    }
};

// A white bitmap of the size given, drawn on through a bitmap offscreen.
class Canvas {
public:
    explicit Canvas(int width = 64, int height = 48) : bitmap(new UBitmap(UPoint(width, height)))
    {
        bitmap->fillColor(UColor(UColor::kWhite));
        device = new UOffscreen(bitmap);
    }
    ~Canvas()
    {
        device->release();
        bitmap->release();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    raster::PixelMap& pixels() { return *bitmap->getPixels(); }
    uint32_t at(int x, int y) { return pixels().color(x, y).packed(); }
    bool isSet(int x, int y) { return at(x, y) != 0xFFFFFF; }
    // The columns of one row (or the rows of one column) that are not white.
    std::vector<int> setInRow(int y)
    {
        std::vector<int> out;
        for (int x = 0; x < pixels().width(); ++x)
            if (isSet(x, y))
                out.push_back(x);
        return out;
    }
    std::vector<int> setInColumn(int x)
    {
        std::vector<int> out;
        for (int y = 0; y < pixels().height(); ++y)
            if (isSet(x, y))
                out.push_back(y);
        return out;
    }
    // The bounds of every pixel that is not white; empty when none.
    URect inkBounds();

    UBitmap* bitmap;
    UOffscreen* device;
};

// Test-font mode for every test of a suite.
class TestFontEnvironment : public ::testing::Test {
protected:
    void SetUp() override { raster::setTestFontMode(true); }
    void TearDown() override { raster::setTestFontMode(false); }
};

// Compares the canvas exactly with a checked-in PNG of tests/data; LUMETRA_UPDATE_GOLDEN=1
// writes it instead (the shared helper of GoldenImage.h).
void expectGolden(Canvas& canvas, const char* name);

} // namespace lumetra::testing
