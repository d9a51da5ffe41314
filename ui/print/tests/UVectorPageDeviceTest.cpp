// The page device of a PDF job draws vectors that cover what the printer's raster page covers:
// each drawing below is printed once as PNG pages (pixels) and once as a PDF (vectors), and the
// PDF drawn back by pdftoppm without anti-aliasing is compared with the PNG page.
//
// Tolerance: every ink pixel of one has ink of the other within one pixel (two for text), and
// the amounts of ink agree within 5 %. Ink is a pixel darker than mid grey, so poppler's
// anti-aliasing counts a pixel as ink when a shape covers most of it. Both place each shape's
// edges on the same pixel grid; the two rasterisers decide a pixel that an edge passes through
// differently (the raster core by pixel centres and by its pen's square, poppler by coverage),
// which moves an edge by up to one pixel. Text moves one more: the raster page's glyphs are
// hinted to whole pixels, the PDF holds the font's own outlines. A missing or extra shape, a
// shape moved by two pixels (three for text) or a line of twice the width fails. The amounts
// differ most on the slanted lines (2.8 %), which the raster's pen square sweeps a little wider
// than a stroke of its width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/PrintSession.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/PdfPages.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGlyphOutline.h"
#include "ui/print/UPrinter.h"
#include "ui/print/UVectorPageDevice.h"
#include "ui/print/tests/PrintTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int kDpi = 144;
constexpr double kBorder = 10; // points on every side

// 300 × 120 points: a printable area of 560 × 200 pixels at 144 dpi.
print::PageFormat pageFormat()
{
    print::PageFormat f;
    f.paperWidth = 300;
    f.paperHeight = 120;
    f.border = {kBorder, kBorder, kBorder, kBorder};
    f.resolution = {kDpi, kDpi};
    return f;
}

struct Drawing {
    const char* what;
    std::function<void(UDrawDevice&)> draw;
    int reach = 1; // pixels an edge may move
};

UPen pen(int32_t width, uint16_t pattern = kPatternSolid, uint16_t mode = kDrawModeCopy)
{
    UPen p(UColor::kBlack);
    p.width = width;
    p.pattern = pattern;
    p.mode = mode;
    return p;
}

void line(UDrawDevice& d, int x0, int y0, int x1, int y1)
{
    d.moveTo(UPoint(x0, y0));
    d.lineTo(UPoint(x1, y1));
}

UPolygon polygonOf(std::initializer_list<UPoint> points)
{
    UPolygon p;
    bool first = true;
    for (const UPoint& point : points) {
        first ? p.moveTo(point) : p.lineTo(point);
        first = false;
    }
    return p;
}

// A ring of two contours that run against each other, and a bar crossing it that runs with the
// outer one: the non-zero rule fills the crossing, leaves the hole open.
UGlyphOutline ringAndBar()
{
    UGlyphOutline g;
    constexpr float k = 0.5522847f;
    auto circle = [&](float r, bool reverse) {
        const float s = reverse ? -1.0f : 1.0f;
        g.moveTo(r, 0);
        g.cubicTo(r, s * k * r, k * r, s * r, 0, s * r);
        g.cubicTo(-k * r, s * r, -r, s * k * r, -r, 0);
        g.cubicTo(-r, -s * k * r, -k * r, -s * r, 0, -s * r);
        g.cubicTo(k * r, -s * r, r, -s * k * r, r, 0);
        g.close();
    };
    circle(10, false);
    circle(6, true);
    g.moveTo(-14, -2);
    g.lineTo(14, -2);
    g.lineTo(14, 2);
    g.lineTo(-14, 2);
    g.close();
    return g;
}

UFont font(int16_t number, int32_t size, int16_t style = 0, int16_t mode = UFont::kTransparent)
{
    UFont f;
    f.fontNumber = number;
    f.size = size;
    f.style = style;
    f.mode = mode;
    f.color = UColor(UColor::kBlack);
    return f;
}

const std::vector<Drawing>& drawings()
{
    static const std::vector<Drawing> table = {
        {"lines of pens 1, 2 and 3, across, down and slanted",
         [](UDrawDevice& d) {
             for (int w = 1; w <= 3; ++w) {
                 d.setPen(pen(w));
                 const int x = 20 + 150 * (w - 1);
                 line(d, x, 20, x + 120, 20);
                 line(d, x + 120, 40, x, 40);
                 line(d, x, 60, x, 180);
                 line(d, x + 20, 60, x + 120, 180);
                 line(d, x + 120, 60, x + 40, 90);
                 line(d, x + 60, 120, x + 60, 120); // a point
             }
         }},
        {"dotted lines and segments",
         [](UDrawDevice& d) {
             d.setPen(pen(1, kPatternGray));
             line(d, 20, 20, 300, 20);
             line(d, 301, 30, 21, 30);
             line(d, 20, 40, 20, 180);
             line(d, 40, 40, 200, 180);
             d.setPen(pen(2));
             int32_t segments[] = {320, 20, 540, 20, 320, 40, 320, 180, 340, 40, 540, 180};
             d.drawLines(segments, 12);
         }},
        {"frames, fills, erases and inverts",
         [](UDrawDevice& d) {
             d.setPen(pen(1));
             d.frameRect(URect(20, 20, 120, 90));
             d.setPen(pen(3));
             d.frameRect(URect(140, 20, 240, 90));
             // Two pens wide or less, a frame is filled whole; one more shows its inside.
             d.frameRect(URect(260, 20, 265, 90));
             d.frameRect(URect(272, 20, 278, 90));
             d.frameRect(URect(285, 20, 292, 90));
             d.setBrush(UBrush(UColor::kBlack));
             d.fillRect(URect(20, 110, 240, 180));
             d.eraseRect(URect(40, 130, 80, 160)); // the black brush's erase paints black
             UBrush white(UColor::kWhite);
             d.setBrush(white);
             d.eraseRect(URect(100, 130, 140, 160));
             d.invertRect(URect(200, 100, 300, 190)); // half over black, half over paper
             d.setBrush(UBrush(UColor::kBlack));
             d.fillRoundRect(URect(320, 20, 540, 90), 40);
             d.fillRect(URect(320, 110, 321, 180)); // one pixel wide
         }},
        {"ovals and polygons",
         [](UDrawDevice& d) {
             d.setPen(pen(1));
             d.frameOval(URect(20, 20, 140, 100));
             d.setPen(pen(4));
             d.frameOval(URect(160, 20, 240, 180));
             d.setBrush(UBrush(UColor::kBlack));
             d.fillOval(URect(20, 120, 140, 180));
             d.fillPolygon(polygonOf({UPoint(260, 180), UPoint(320, 20), UPoint(380, 180)}));
             // A star whose middle the even-odd rule leaves open.
             d.fillPolygon(polygonOf({UPoint(400, 100), UPoint(540, 60), UPoint(430, 180), UPoint(470, 20),
                                      UPoint(510, 180)}));
             d.setPen(pen(2));
             d.framePolygon(polygonOf({UPoint(260, 20), UPoint(300, 60), UPoint(260, 100)}));
             d.drawPolyline(polygonOf({UPoint(20, 190), UPoint(200, 195), UPoint(380, 190)}));
         }},
        {"outlines at scales",
         [](UDrawDevice& d) {
             const UGlyphOutline g = ringAndBar();
             d.setBrush(UBrush(UColor::kBlack));
             d.fillGlyphPath(g, UPoint(40, 60), 1.5f);
             d.fillGlyphPath(g, UPoint(140, 100), 4.0f);
             d.fillGlyphPath(g, UPoint(360, 100), 6.5f);
         }},
        {"text in the families and styles",
         [](UDrawDevice& d) {
             const struct {
                 const char* family;
                 int32_t size;
                 int16_t style;
                 int x, y;
             } lines[] = {
                 {"DejaVu Sans", 24, 0, 10, 30},
                 {"DejaVu Sans", 24, UFont::kBold, 280, 30},
                 {"DejaVu Serif", 28, UFont::kItalic, 10, 70},
                 {"DejaVu Sans Mono", 20, UFont::kUnderline, 280, 70},
                 {"Times", 40, 0, 10, 120},
                 {"DejaVu Sans", 12, 0, 300, 110},
             };
             for (const auto& l : lines) {
                 d.setFont(font(raster::fontNumber(l.family), l.size, l.style));
                 d.drawText("Lumetra Piano 1234", UPoint(l.x, l.y));
             }
             d.setFont(font(raster::fontNumber("DejaVu Sans"), 20, 0, UFont::kOpaque));
             d.setBrush(UBrush(UColor::kWhite));
             d.drawTextInRect("centred", URect(20, 150, 260, 190), 0, 0);
             d.drawChar('Q', UPoint(300, 180));
             // At most 255 characters are drawn, as a raster port draws them: the 255th ends
             // inside the page, the 300th would not.
             d.setFont(font(raster::fontNumber("DejaVu Sans"), 6));
             d.drawText(std::string(300, 'l').c_str(), UPoint(10, 196));
         },
         2},
        {"the clip and pictures",
         [](UDrawDevice& d) {
             d.setBrush(UBrush(UColor::kBlack));
             d.setClipRect(URect(30, 30, 130, 90));
             d.fillOval(URect(0, 0, 200, 200));
             d.setClipRect(URect(200, 0, 150, 100)); // inverted: nothing
             d.fillRect(URect(0, 0, 560, 200));
             d.setClipRect(URect(-30000, -30000, 30000, 30000));
             // A checkered picture, as it is and doubled, then with its white left out over
             // a bar.
             auto* picture = new UBitmap(UPoint(16, 8));
             raster::PixelMap* pixels = picture->getPixels();
             ASSERT_NE(pixels, nullptr);
             for (int y = 0; y < 8; ++y)
                 for (int x = 0; x < 16; ++x)
                     pixels->setColor(x, y, (x / 2 + y / 2) % 2 ? raster::kBlack : raster::kWhite);
             d.drawBitmapAt(picture, UPoint(160, 20), 0);
             d.drawBitmap(picture, URect(0, 0, 16, 8), URect(200, 20, 232, 36), 0);
             d.fillRect(URect(260, 60, 400, 66));
             d.drawBitmap(picture, URect(0, 0, 16, 8), URect(260, 40, 388, 104), UBitmap::kTransparentMode);
             d.drawBitmap(picture, URect(0, 0, 16, 8), URect(420, 40, 548, 104), UBitmap::kXorMode);
             picture->release();
         }},
    };
    return table;
}

class VectorPage : public PrintTest {
protected:
    VectorPage() : fonts_(raster::testFontMode()) { raster::setTestFontMode(false); }
    ~VectorPage() override { raster::setTestFontMode(fonts_); }

    // Every drawing a page, into the file the answer names.
    void printAll(const dialogs::PrintDialogAnswer& answer, bool vectors)
    {
        const print::PageFormat format = pageFormat();
        UPrinter::setPageFormat(&format);
        printDialogs.confirm(answer);
        UPrinter printer;
        UPageRange range{int32_t(drawings().size()), 1};
        ASSERT_TRUE(printer.beginDocument(&range));
        for (const Drawing& drawing : drawings()) {
            UDrawDevice* device = printer.beginPageDevice();
            ASSERT_NE(device, nullptr) << drawing.what;
            EXPECT_EQ(dynamic_cast<UVectorPageDevice*>(device) != nullptr, vectors) << drawing.what;
            device->setBrush(UBrush(UColor::kBlack));
            drawing.draw(*device);
            ASSERT_TRUE(printer.endPage()) << drawing.what;
        }
        ASSERT_TRUE(printer.endDocument());
    }

private:
    bool fonts_;
};

TEST_F(VectorPage, EachDrawingAsVectorsCoversWhatItsPixelsCover)
{
    if (!havePoppler()) {
        if (std::getenv("LUMETRA_REQUIRE_SMOKE"))
            FAIL() << "pdftoppm (poppler-utils) is not installed";
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    dialogs::PrintDialogAnswer pictures = toPdf(path("pixels.png"));
    pictures.output = dialogs::PrintDialogAnswer::Output::pngFiles;
    printAll(pictures, false);
    printAll(toPdf(path("vectors.pdf")), true);
    ASSERT_FALSE(HasFailure());

    const auto pages = readPdfPages(path("vectors.pdf"));
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), drawings().size());
    const int border = int(kBorder * kDpi / 72);
    for (size_t i = 0; i < drawings().size(); ++i) {
        const Drawing& drawing = drawings()[i];
        SCOPED_TRACE(drawing.what);
        const PdfPage& page = (*pages)[i];
        // Paths, not a picture of the page: a picture is drawn only where the page has one.
        EXPECT_GT(page.count("f") + page.count("f*") + page.count("S") + page.count("Tj") + page.count("TJ"), 0)
            << page.content;
        if (i + 1 < drawings().size()) {
            EXPECT_EQ(page.pictures, 0);
        } else {
            EXPECT_LE(page.largestPicture, 16) << "only the drawing's own picture";
        }
        const auto pixels = raster::readPngFile(path("pixels-" + std::to_string(i + 1) + ".png"));
        ASSERT_TRUE(pixels);
        const auto drawn = renderPdfArea(path("vectors.pdf"), int(i + 1), kDpi, border, border, pixels->width(),
                                         pixels->height(), path("drawn-" + std::to_string(i + 1)));
        ASSERT_TRUE(drawn);
        const InkComparison ink = compareInk(*pixels, *drawn, drawing.reach);
        EXPECT_GT(ink.inkA, 0);
        EXPECT_EQ(ink.unmatched, 0) << "pixels of one without ink of the other within a pixel, in columns " << ink.left
                                    << " to " << ink.right << ", rows " << ink.top << " to " << ink.bottom;
        EXPECT_LE(std::abs(ink.inkA - ink.inkB) * 100, 5 * ink.inkA) << ink.inkA << " ink pixels against " << ink.inkB;
    }
    // Text is set as text: the words can be read out of the file.
    const auto words = runCommand("pdftotext -f 6 -l 6 '" + path("vectors.pdf") + "' -");
    ASSERT_TRUE(words);
    EXPECT_NE(words->find("Lumetra Piano 1234"), std::string::npos) << *words;
    EXPECT_NE(words->find("centred"), std::string::npos) << *words;
}

// A page of a PDF job is a vector page; PNG pages stay pixels; a page cannot begin twice, and
// the device of an ended page draws nothing.
TEST_F(VectorPage, ThePrinterChoosesTheDeviceByWhereTheJobGoes)
{
    const print::PageFormat format = pageFormat();
    UPrinter::setPageFormat(&format);
    struct Case {
        const char* what;
        dialogs::PrintDialogAnswer::Output output;
        const char* file;
        bool vectors;
    };
    const Case cases[] = {
        {"a PDF file", dialogs::PrintDialogAnswer::Output::pdfFile, "job.pdf", true},
        {"PNG pages", dialogs::PrintDialogAnswer::Output::pngFiles, "job.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs::PrintDialogAnswer answer = toPdf(path(c.file));
        answer.output = c.output;
        printDialogs.confirm(answer);
        UPrinter printer;
        UPageRange range{1, 1};
        ASSERT_TRUE(printer.beginDocument(&range));
        UDrawDevice* device = printer.beginPageDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(dynamic_cast<UVectorPageDevice*>(device) != nullptr, c.vectors);
        EXPECT_EQ(device == &printer, !c.vectors);
        EXPECT_EQ(printer.beginPageDevice(), nullptr) << "a page is under way";
        EXPECT_FALSE(printer.beginPage());
        if (c.vectors) {
            device->retain();
            ASSERT_TRUE(printer.endPage());
            // Kept past its page, the device draws into nothing.
            device->setBrush(UBrush(UColor::kBlack));
            device->fillRect(URect(0, 0, 10, 10));
            device->release();
        } else {
            ASSERT_TRUE(printer.endPage());
        }
        ASSERT_TRUE(printer.endDocument());
    }
}

}} // namespace
} // namespace lumetra::testing
