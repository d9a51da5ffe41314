/*
 * Checks a capture against an expected pixel map and turns a mismatch into a test failure that can
 * be inspected. The overload taking a folder reads the PNG and hands it to the overload taking a
 * map, unless the environment asks for an update, in which case it writes the capture and compares
 * nothing. The map overload relies on compareImages for the verdict and touches the disk only when
 * pixels differ. Both the verdict and the difference picture use channelsNear, so the red pixels
 * are the ones counted.
 */
#include "platform/ui/testsupport/GoldenImage.h"

#include "platform/raster/Png.h"
#include "platform/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace lumetra::testing {

namespace {

// Only the first character is looked at: "1" and "10" switch updating on, while "true", an empty
// value or an unset variable leave it off.
bool updating()
{
    const char* update = std::getenv("LUMETRA_UPDATE_GOLDEN");
    return update && *update == '1';
}

// The colour bytes of two pixels each differ by at most the tolerance.
bool channelsNear(raster::Rgb a, raster::Rgb b, int tolerance)
{
    const uint32_t p = a.packed(), q = b.packed();
    // Shifts 0, 8 and 16 pick the three colour bytes, and anything above them is ignored. The
    // casts to int keep the subtraction signed. With a tolerance of 2, 0x10 against 0x12 passes
    // and 0x10 against 0x13 fails.
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A copy at 32 bits, so that maps of any depth are written the same way.
raster::PixelMap direct(const raster::PixelMap& map)
{
    raster::PixelMap out(map.width(), map.height(), 32);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            out.setColor(x, y, map.color(x, y));
    return out;
}

// Slashes in the name become underscores so that the file lands directly in the folder:
// "menu/open" with "capture" gives menu_open-capture.png. The error code keeps a folder that can't
// be created from throwing.
std::string artifact(const std::string& name, const char* what)
{
    const std::filesystem::path folder = ui::UiTestHost::artifactsFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    return (folder / (file + "-" + what + ".png")).string();
}

// The paths written, for the failure's message.
std::string writeArtifacts(const raster::PixelMap& capture, const raster::PixelMap& expected, const std::string& name,
                    int tolerance)
{
    const std::string capturePath = artifact(name, "capture");
    const std::string goldenPath = artifact(name, "golden");
    const std::string differencePath = artifact(name, "difference");
    raster::writePng(direct(capture), capturePath);
    raster::writePng(direct(expected), goldenPath);
    const int w = std::max(capture.width(), expected.width());
    const int h = std::max(capture.height(), expected.height());
    raster::PixelMap difference(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The canvas covers the larger width and height, so a pixel may lie outside one map.
            // This test must come first in the condition below, before either map is read, and
            // such pixels turn red.
            const bool inBoth = x < capture.width() && y < capture.height() && x < expected.width() &&
                                y < expected.height();
            if (inBoth && channelsNear(capture.color(x, y), expected.color(x, y), tolerance)) {
                const uint32_t c = capture.color(x, y).packed();
                // Each byte is quartered and raised by 128, so 0x00 becomes 0x80 and 0xFF becomes
                // 0xBF. The mask drops the bits shifted in from the neighbouring byte, and no sum
                // carries over, so a matching pixel can't come out as the pure red below.
                difference.setValue(x, y, 0x808080u + ((c >> 2) & 0x3F3F3F));
            } else {
                difference.setValue(x, y, 0xFF0000);
            }
        }
    raster::writePng(difference, differencePath);
    return capturePath + ", " + goldenPath + ", " + differencePath;
}

} // namespace

ImageDifference compareImages(const raster::PixelMap& capture, const raster::PixelMap& expected, int tolerance)
{
    ImageDifference d;
    if (capture.width() != expected.width() || capture.height() != expected.height()) {
        d.sizesDiffer = true;
        // Maps of 10 x 4 and 8 x 6 count 10 * 6 = 60 pixels. The cast on the first factor makes
        // the product 64 bits wide.
        d.count = int64_t(std::max(capture.width(), expected.width())) * std::max(capture.height(), expected.height());
        d.firstX = d.firstY = 0;
        return d;
    }
    for (int y = 0; y < capture.height(); ++y)
        for (int x = 0; x < capture.width(); ++x)
            if (!channelsNear(capture.color(x, y), expected.color(x, y), tolerance)) {
                // Rows are scanned from the top and each from the left, so the recorded pixel is
                // the leftmost one of the topmost differing row.
                if (d.count++ == 0) {
                    d.firstX = x;
                    d.firstY = y;
                }
            }
    return d;
}

void expectGolden(const raster::PixelMap& capture, const raster::PixelMap& expected, const std::string& name,
                  int tolerance)
{
    const ImageDifference d = compareImages(capture, expected, tolerance);
    if (d.count == 0)
        return;
    std::ostringstream why;
    why << name << ": ";
    if (d.sizesDiffer) {
        why << "capture is " << capture.width() << " x " << capture.height() << ", golden " << expected.width()
            << " x " << expected.height();
    } else {
        const raster::Rgb got = capture.color(d.firstX, d.firstY), want = expected.color(d.firstX, d.firstY);
        // std::hex stays in force on the stream, so the decimal numbers have to be written before
        // it.
        why << d.count << " pixels differ by more than " << tolerance << "; the first at " << d.firstX << ", "
            << d.firstY << ": 0x" << std::hex << got.packed() << " instead of 0x" << want.packed();
    }
    ADD_FAILURE() << why.str() << "\nsee " << writeArtifacts(capture, expected, name, tolerance);
}

void expectGolden(const raster::PixelMap& capture, const std::string& folder, const std::string& name, int tolerance)
{
    const std::string path = folder + "/" + name + ".png";
    // This comes before the read, so a golden that doesn't exist yet can be created.
    if (updating()) {
        std::string error;
        EXPECT_TRUE(raster::writePng(direct(capture), path, false, &error)) << path << ": " << error;
        return;
    }
    std::string error;
    const auto golden = raster::readPngFile(path, &error);
    if (!golden) {
        // A missing or unreadable golden fails the test instead of passing silently. ADD_FAILURE
        // doesn't leave the function, so the return is needed before golden is dereferenced.
        ADD_FAILURE() << path << ": " << error << " (LUMETRA_UPDATE_GOLDEN=1 writes it)";
        return;
    }
    expectGolden(capture, *golden, name, tolerance);
}

} // namespace lumetra::testing
