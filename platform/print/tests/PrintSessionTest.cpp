// Page formats (their rects in both orientations and their flattened record), session
// misuse, and the spooler run as an argument vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/print/PrintSession.h"

namespace lumetra::print {
namespace { namespace LUMETRA_UNIT {

TEST(PageFormat, RectsFollowTheOrientationAndTheResolution)
{
    PageFormat f;
    f.paperWidth = 600;
    f.paperHeight = 800;
    f.border = {10, 20, 30, 40};
    f.resolution = {144, 72};
    EXPECT_EQ(f.adjustedPageRect(), (Rect{0, 0, 560 * 2, 740}));
    EXPECT_EQ(f.adjustedPaperRect(), (Rect{-20, -20, 590 * 2, 780}));
    f.orientation = Orientation::landscape;
    // The sheet turns: the portrait top border becomes the left one.
    EXPECT_EQ(f.sheetWidth(), 800);
    EXPECT_EQ(f.sheetBorder(), (Rect{20, 30, 40, 10}));
    EXPECT_EQ(f.adjustedPageRect(), (Rect{0, 0, 740 * 2, 560}));
    EXPECT_EQ(f.pagePixelWidth(), 1480);
}

TEST(PageFormat, TheFlatRecordIsBigEndianAndVersioned)
{
    PageFormat f;
    f.resolution = {300, 300};
    f.orientation = Orientation::landscape;
    const std::vector<uint8_t> flat = f.flatten();
    ASSERT_EQ(flat.size(), PageFormat::kFlatSize);
    EXPECT_EQ(std::string(flat.begin(), flat.begin() + 4), "LPgF");
    EXPECT_EQ(flat[7], 1);
    // 595.0 as a big-endian double: 0x40829800 00000000.
    EXPECT_EQ(flat[8], 0x40);
    EXPECT_EQ(flat[9], 0x82);
    EXPECT_EQ(flat[10], 0x98);
    EXPECT_EQ(flat[8 + 64 + 3], 2); // the orientation
    const auto back = PageFormat::unflatten(flat.data(), flat.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, f);
    EXPECT_FALSE(PageFormat::unflatten(flat.data(), flat.size() - 1));
    EXPECT_FALSE(PageFormat::unflatten(nullptr, 0));
}

TEST(PageFormat, ValidityBoundsTheSheetAndTheResolution)
{
    struct Case {
        const char* what;
        double width, border, dpi;
        bool valid;
    };
    // A sheet 100 points wide with equal side borders: printable while they leave a point.
    const Case cases[] = {
        {"borders leave one point", 100, 49.5, 72, true},
        {"borders meet", 100, 50, 72, false},
        {"no border", 100, 0, 72, true},
        {"a negative border", 100, -1, 72, false},
        {"the highest resolution", 100, 10, 4800, true},
        {"above it", 100, 10, 4801, false},
        {"a zero resolution", 100, 10, 0, false},
        {"the widest sheet", 14400, 0, 72, true},
        {"wider", 14401, 0, 72, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFormat f;
        f.paperWidth = c.width;
        f.paperHeight = 100;
        f.border = {c.border, 0, c.border, 0};
        f.resolution = {c.dpi, c.dpi};
        EXPECT_EQ(f.isValid(), c.valid);
    }
    PageFormat f;
    f.resolution = {4800, 4800};
    // A4 at 4800 dpi does not fit a pixel map.
    EXPECT_FALSE(f.isValid());
}

TEST(PrintSession, PagesNeedADocumentAndADestination)
{
    resetPrinters();
    auto session = PrintSession::create();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->beginPage(), nullptr);
    EXPECT_EQ(session->error(), kBadState);
    EXPECT_EQ(session->endDocument(), kBadState);
    const PageFormat f = session->defaultPageFormat();
    EXPECT_EQ(f.resolution, (Resolution{72, 72}));
    EXPECT_EQ(session->beginDocument(f, {}, Destination{Destination::Kind::pdfFile, "", ""}), kWriteFailed);
    setSessionsRefusedForTesting(true);
    EXPECT_FALSE(PrintSession::create());
    resetPrinters();
    EXPECT_TRUE(PrintSession::create());
}

TEST(Spooler, RunsTheProgramWithItsArgumentsAndReportsItsEnd)
{
    std::string reason;
    EXPECT_EQ(runSpooler("true", {"--", "a b; c"}, &reason), kNoError);
    EXPECT_EQ(runSpooler("false", {}, &reason), kSpoolerFailed);
    EXPECT_NE(reason.find("status 1"), std::string::npos);
    EXPECT_EQ(runSpooler("lumetra-no-such-spooler", {}, &reason), kNoSpooler);
    // An argument is never read by a shell.
    EXPECT_EQ(runSpooler("test", {"x; false", "=", "x; false"}, &reason), kNoError);
}

}} // namespace
} // namespace lumetra::print
