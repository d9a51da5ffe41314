// The printer device over the headless print session: a two-page job read back by
// pdfinfo and pdftoppm, PNG pages, the spooler hand-off, the print dialog's page range,
// the page geometry, resolutions, margins, the settings record and the settings hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/archives/FBinaryArchive.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/print/PrintSession.h"
#include "platform/raster/Png.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/print/UPrinter.h"
#include "ui/print/tests/PrintTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// 200 × 100 points with a border of 10, 20, 30, 40 points (left, top, right, bottom).
print::PageFormat smallFormat(double dpi)
{
    // The four borders differ, so that a swapped side would move the content. They leave 160 × 40
    // points to print on.
    print::PageFormat f;
    f.paperWidth = 200;
    f.paperHeight = 100;
    f.border = {10, 20, 30, 40};
    f.resolution = {dpi, dpi};
    return f;
}

// Black is below a quarter of the 16-bit range and white above three quarters, in all three
// channels. A pixel blended to mid-grey is neither, so a probe on it fails both ways.
bool isBlack(const raster::PixelMap& map, int x, int y)
{
    const raster::Rgb c = map.color(x, y);
    return c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
}
bool isWhite(const raster::PixelMap& map, int x, int y)
{
    const raster::Rgb c = map.color(x, y);
    return c.red > 0xC000 && c.green > 0xC000 && c.blue > 0xC000;
}


// Each page gets a black square at its own place (in page pixels).
void printSquares(UPrinter& printer, const std::vector<URect>& squares)
{
    // ASSERT needs a function returning void and leaves only this one; the caller goes on after a
    // failure here. Brush and fill come between beginPage and endPage, since the drawing belongs
    // to the page that is open.
    for (const URect& square : squares) {
        ASSERT_TRUE(printer.beginPage());
        printer.setBrush(UBrush(UColor::kBlack));
        printer.fillRect(square);
        ASSERT_TRUE(printer.endPage());
    }
}

class Printer : public PrintTest {};

// The whole way of a job: the format is set first, the scripted answer names the file, the pages
// are drawn, endDocument delivers the PDF, and the outside tools read it back. The pages are
// rendered at the same 144 dpi the job was printed with, so one page pixel is one rendered pixel.
TEST_F(Printer, ATwoPageJobIsAPdfOfTwoSheetsWithTheContentAtThePrintableOffset)
{
    if (!havePoppler()) {
        // CI requires the outside reader; elsewhere its absence is a skip.
        if (std::getenv("LUMETRA_REQUIRE_SMOKE"))
            FAIL() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
        GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
    }
    const print::PageFormat format = smallFormat(144);
    UPrinter::setPageFormat(&format);
    // Blanks, a dash and an umlaut, to see the name through to the file system and the quoted
    // commands.
    const std::string pdf = path("Zweiseiter – übung.pdf");
    printDialogs.confirm(toPdf(pdf));
    {
        UPrinter printer;
        UPrinter::enableSettings();
        UPageRange range{2, 1};
        ASSERT_TRUE(printer.beginDocument(&range));
        // The dialog's last page is toPdf's default of 9999, which replaces the 2 asked for. The
        // sheets in the file come from the beginPage and endPage pairs, two here.
        EXPECT_EQ(range.pageCount, 9999);
        printSquares(printer, {URect(0, 0, 20, 20), URect(100, 40, 120, 60)});
        ASSERT_TRUE(printer.endDocument());
    }
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The temporary the PDF was written to is gone.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1);
    auto info = runCommand("pdfinfo -f 1 -l 2 '" + pdf + "'");
    ASSERT_TRUE(info);
    // pdfinfo aligns its columns with runs of spaces.
    info->erase(std::unique(info->begin(), info->end(), [](char a, char b) { return a == ' ' && b == ' '; }), info->end());
    EXPECT_NE(info->find("Pages: 2"), std::string::npos) << *info;
    EXPECT_NE(info->find("Page 1 size: 200 x 100 pts"), std::string::npos) << *info;
    EXPECT_NE(info->find("Page 2 size: 200 x 100 pts"), std::string::npos) << *info;

    // At 144 dpi a point is two pixels: the printable area starts at (20, 40).
    const auto page1 = renderPdfPage(pdf, 1, 144, path("page1"));
    const auto page2 = renderPdfPage(pdf, 2, 144, path("page2"));
    ASSERT_TRUE(page1 && page2);
    ASSERT_EQ(page1->width(), 400);
    ASSERT_EQ(page1->height(), 200);
    // Probes one pixel inside and two outside each square's edges: the renderer may blend
    // the edge pixel itself.
    auto expectSquare = [](const raster::PixelMap& map, int left, int top, int right, int bottom) {
        EXPECT_TRUE(isBlack(map, left + 1, top + 1));
        EXPECT_TRUE(isBlack(map, right - 2, bottom - 2));
        EXPECT_TRUE(isWhite(map, left - 2, top + 5));
        EXPECT_TRUE(isWhite(map, left + 5, top - 2));
        EXPECT_TRUE(isWhite(map, right + 1, bottom - 5));
        EXPECT_TRUE(isWhite(map, right - 5, bottom + 1));
    };
    // Offset plus page pixels: the second square's left edge is 20 + 100 = 120 and its top 40 + 40
    // = 80.
    expectSquare(*page1, 20, 40, 40, 60);
    expectSquare(*page2, 120, 80, 140, 100);
    // Each probe lies inside the other page's square, so content that leaked between pages would
    // be found.
    EXPECT_TRUE(isWhite(*page1, 130, 90));
    EXPECT_TRUE(isWhite(*page2, 30, 50));
}

// PNG pages hold the printable area alone, without the border, so the squares lie at their page
// pixels with no offset. The name job.png becomes job-1.png and job-2.png, one file a page.
TEST_F(Printer, PngPagesHoldThePagesPixels)
{
    const print::PageFormat format = smallFormat(72);
    UPrinter::setPageFormat(&format);
    dialogs::PrintDialogAnswer answer = toPdf(path("job.png"));
    answer.output = dialogs::PrintDialogAnswer::Output::pngFiles;
    printDialogs.confirm(answer);
    UPrinter printer;
    UPageRange range{2, 1};
    ASSERT_TRUE(printer.beginDocument(&range));
    printSquares(printer, {URect(0, 0, 5, 5), URect(10, 10, 15, 15)});
    ASSERT_TRUE(printer.endDocument());
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const auto map = raster::readPngFile(path("job-" + std::to_string(page) + ".png"));
        ASSERT_TRUE(map);
        // The printable area of 160 × 40 points at 72 dpi.
        EXPECT_EQ(map->width(), 160);
        EXPECT_EQ(map->height(), 40);
        const int at = page == 1 ? 0 : 10;
        EXPECT_TRUE(isBlack(*map, at, at));
        EXPECT_TRUE(isBlack(*map, at + 4, at + 4));
        EXPECT_TRUE(isWhite(*map, at + 5, at + 5));
    }
}

// A bad PDF target is noticed at beginDocument, a bad PNG target only when endPage writes the
// first page, which is what begins tells apart. Either way the user gets one alert.
TEST_F(Printer, AJobThatCannotBeDeliveredSaysWhyAndLeavesNothing)
{
    const print::PageFormat format = smallFormat(72);
    UPrinter::setPageFormat(&format);
    std::filesystem::create_directory(path("folder.pdf"));
    struct Case {
        const char* what;
        dialogs::PrintDialogAnswer::Output output;
        std::string file;
        bool begins;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a folder as the file", dialogs::PrintDialogAnswer::Output::pdfFile, path("folder.pdf"), false,
         "is not a plain file"},
        {"a missing folder", dialogs::PrintDialogAnswer::Output::pdfFile, path("gone/job.pdf"), false, "error"},
        {"PNG pages into a missing folder", dialogs::PrintDialogAnswer::Output::pngFiles, path("gone/job.png"), true,
         "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs::PrintDialogAnswer answer = toPdf(c.file);
        answer.output = c.output;
        printDialogs.confirm(answer);
        const size_t alertsBefore = alerts.records().size();
        UPrinter printer;
        UPageRange range{1, 1};
        ASSERT_EQ(printer.beginDocument(&range), c.begins);
        if (c.begins) {
            ASSERT_TRUE(printer.beginPage());
            EXPECT_FALSE(printer.endPage());
            // The failure sticks: endDocument fails too, but without a second alert.
            EXPECT_FALSE(printer.endDocument());
        }
        ASSERT_EQ(alerts.records().size(), alertsBefore + 1);
        const std::string& message = alerts.records().back().request.message;
        EXPECT_EQ(message.rfind("The document could not be printed.\n", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.pdf")));
    EXPECT_FALSE(std::filesystem::exists(path("gone")));
}

TEST_F(Printer, AFinishedPdfReplacesTheOldFileAndStaleTemporariesGo)
{
    const print::PageFormat format = smallFormat(72);
    UPrinter::setPageFormat(&format);
    const std::string pdf = path("sheet.pdf");
    std::ofstream(pdf) << "old";
    // The number is taken as a process id, and this one is larger than the system hands out, so
    // its run must be dead. The name ending in notapid holds no such number and stays.
    std::ofstream(pdf + ".tmp-999999999") << "left by a killed run";
    std::ofstream(pdf + ".tmp-notapid") << "someone else's";
    printDialogs.confirm(toPdf(pdf));
    UPrinter printer;
    UPageRange range{1, 1};
    ASSERT_TRUE(printer.beginDocument(&range));
    printSquares(printer, {URect(0, 0, 5, 5)});
    ASSERT_TRUE(printer.endDocument());
    std::ifstream in(pdf);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    EXPECT_FALSE(std::filesystem::exists(pdf + ".tmp-999999999"));
    EXPECT_TRUE(std::filesystem::exists(pdf + ".tmp-notapid"));
}

TEST_F(Printer, ACancelledOrUnscriptedDialogAnswersFalseAndWritesNothing)
{
    printDialogs.cancel();
    UPrinter printer;
    UPageRange range{10, 1};
    // The first call uses up the scripted cancel; the second finds no script and counts as
    // unscripted. Both leave the range as it was, and neither raises an alert.
    EXPECT_FALSE(printer.beginDocument(&range));
    EXPECT_FALSE(printer.beginDocument(&range));
    EXPECT_EQ(printDialogs.unscriptedCount(), 1);
    EXPECT_EQ(range.pageCount, 10);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(printer.beginPage());
    EXPECT_TRUE(alerts.records().empty());
}

// The count is last minus first plus one, so 3 to 5 are 3 pages. A last page above 9999 or below
// zero means no end and gives 9999: 4 to 10000 is not 9997.
TEST_F(Printer, TheDialogsRangeBecomesTheFirstPageAndTheCount)
{
    struct Case {
        int32_t first, last;
        int32_t firstPage, pageCount;
    };
    const Case cases[] = {
        {3, 5, 3, 3},           {1, 9998, 1, 9998},   {1, 9999, 1, 9999},
        {4, 10000, 4, 9999},    {7, -1, 7, 9999},     {2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        printDialogs.confirm(toPdf(path("range.pdf"), c.first, c.last));
        UPrinter printer;
        // The 10 becomes the dialog's largest page; its smallest is 1 even though the range starts
        // at 0.
        UPageRange range{10, 0};
        ASSERT_TRUE(printer.beginDocument(&range));
        EXPECT_EQ(range.firstPage, c.firstPage);
        EXPECT_EQ(range.pageCount, c.pageCount);
        EXPECT_EQ(printDialogs.requests().back().minPage, 1);
        EXPECT_EQ(printDialogs.requests().back().maxPage, 10);
        EXPECT_TRUE(printer.endDocument());
    }
}

TEST_F(Printer, WithoutASessionTheJobAlertsAndAnswersFalse)
{
    print::setSessionsRefusedForTesting(true);
    UPrinter printer;
    EXPECT_FALSE(printer.hasSession());
    UPageRange range{3, 1};
    // beginDocument stops before the dialog: the user sees one alert, no request is made, and the
    // page calls that follow answer false.
    EXPECT_FALSE(printer.beginDocument(&range));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Print Session could not be initialized.");
    EXPECT_TRUE(printDialogs.requests().empty());
    EXPECT_FALSE(printer.beginPage());
    EXPECT_FALSE(printer.endPage());
    EXPECT_FALSE(printer.endDocument());
}

TEST_F(Printer, TheClassesAndHooksAreRegisteredUnderTheirNames)
{
    // The registry makes an object from its class name; the caller holds it and gives it back with
    // release.
    for (const char* name : {"UPrinter", "USavePrinterSettings"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
    bool started = false;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        started = started || std::string(FInitializer::getHook(i)->getName()) == "UPrinter";
    EXPECT_TRUE(started);
}

TEST_F(Printer, TheCoordinateLimitsAreFixed)
{
    UPrinter printer;
    printer.setClipRect(URect(0, 0, 100000, 100000));
    EXPECT_EQ(printer.getMinCoordinate(), -1);
    EXPECT_EQ(printer.getMaxCoordinate(), 32000);
}

TEST_F(Printer, PageGeometryKindsComeFromTheRectsAndTheResolution)
{
    UPrinter printer;
    // -5 marks the output, so a call that writes nothing can be told from one that writes 0.
    float out[2] = {-5, -5};
    // Without a page format no kind answers, not even 7, which answers true once a format is set.
    for (int32_t kind = 0; kind <= 7; ++kind)
        EXPECT_FALSE(printer.getPageGeometry(kind, out)) << kind;
    EXPECT_EQ(out[0], -5);
    EXPECT_EQ(printer.getResolution(), 72);

    const print::PageFormat format = smallFormat(144);
    UPrinter::setPageFormat(&format);
    struct Case {
        int32_t kind;
        float x, y;
    };
    // Printable 160 × 40 points, paper 200 × 100, offset 10, 20; at 144 dpi twice that.
    const Case cases[] = {
        {0, 320, 80},
        {1, float(double(320.0f) / 0.039375 / 144), float(double(80.0f) / 0.039375 / 144)},
        {2, 400, 200},
        {3, float(400 / 0.039375 / 144), float(200 / 0.039375 / 144)},
        {4, 20, 40},
        {5, float(20 / 0.039375 / 144), float(40 / 0.039375 / 144)},
        {6, 144, 144},
    };
    // Kinds 0, 2 and 4 are in pixels, and 1, 3 and 5 give the same lengths in millimetres: 320
    // pixels at 144 dpi are 2.222 inches, or 56.44 mm. Kind 6 is the resolution itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(printer.getPageGeometry(c.kind, out));
        EXPECT_FLOAT_EQ(out[0], c.x);
        EXPECT_FLOAT_EQ(out[1], c.y);
    }
    // A kind beyond 6 answers true but writes nothing, so the caller's values stay.
    out[0] = out[1] = -5;
    EXPECT_TRUE(printer.getPageGeometry(7, out));
    EXPECT_TRUE(printer.getPageGeometry(1000, out));
    EXPECT_EQ(out[0], -5);
    EXPECT_EQ(out[1], -5);
    EXPECT_EQ(printer.getResolution(), 144);
}

TEST_F(Printer, TheMaxResolutionIsTheLargestSquareOne)
{
    struct Case {
        const char* what;
        std::vector<print::Printer> printers;
        int32_t best;
    };
    // A resolution counts only when both directions agree, so 1200 × 600 loses to 600 × 600. A
    // printer that answers but has no square one gives 0; one that cannot be asked, or no printer
    // at all, gives 72.
    const std::vector<Case> cases = {
        {"square and not", {{"A", {{300, 300}, {600, 600}, {1200, 600}}, true}}, 600},
        {"the default printer", {{"B", {{72, 72}, {144, 144}, {300, 300}}, true}}, 300},
        {"none square", {{"C", {{1200, 600}, {600, 300}}, true}}, 0},
        {"cannot be asked", {{"D", {{600, 600}}, false}}, 72},
        {"no printer", {}, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        print::setPrinters(c.printers);
        UPrinter printer;
        EXPECT_EQ(printer.getMaxResolution(), c.best);
    }
}

TEST_F(Printer, SetResolutionNeedsAPageFormatAndCreatesNone)
{
    UPrinter printer;
    EXPECT_FALSE(printer.setResolution(300));
    EXPECT_EQ(UPrinter::getPageFormat(), nullptr);
    const print::PageFormat format = smallFormat(72);
    UPrinter::setPageFormat(&format);
    EXPECT_TRUE(printer.setResolution(300));
    EXPECT_EQ(printer.getResolution(), 300);
    float out[2];
    // The geometry keeps the fraction: 160 points at 300 dpi are 666.67 pixels, not 666.
    ASSERT_TRUE(printer.getPageGeometry(0, out));
    EXPECT_FLOAT_EQ(out[0], 160.0f * 300 / 72);
    // A page too large for a pixel map is refused and the format stays.
    EXPECT_FALSE(printer.setResolution(100000));
    // At 100000 dpi the printable width alone would be over 222000 pixels. The refused value must
    // leave no trace in the format.
    EXPECT_EQ(printer.getResolution(), 300);
}

// The stored 1500 is handed out as 150. On the way in a value is multiplied by ten and loses its
// fraction: 12.34 becomes 123, -12.34 becomes -123 and 0.09 becomes 0. The arrays hold x before y,
// so left comes before top.
TEST_F(Printer, MarginsAreExchangedInTenthsTruncatedTowardZero)
{
    UPrinter printer;
    float topLeft[2], bottomRight[2];
    ASSERT_TRUE(printer.getMargins(topLeft, bottomRight));
    EXPECT_EQ(topLeft[0], 150.0f);
    EXPECT_EQ(topLeft[1], 150.0f);
    EXPECT_EQ(bottomRight[0], 150.0f);
    EXPECT_EQ(bottomRight[1], 150.0f);
    const float tl[2] = {12.34f, -12.34f}, br[2] = {0.09f, 99.99f};
    ASSERT_TRUE(printer.setMargins(tl, br));
    EXPECT_EQ(UPrinter::margins(), URect(123, -123, 0, 999));
    EXPECT_EQ(printer.getOrientation(), 0);
    EXPECT_TRUE(printer.setOrientation(2));
    EXPECT_EQ(printer.getOrientation(), 0);
}

// The spooler stand-in writes its arguments to a file.
TEST_F(Printer, APrinterJobGoesToTheSpoolerAsAnArgumentVector)
{
    const std::string script = path("spool.sh"), args = path("args");
    {
        // The script writes one argument a line. Its last command sets the exit status: success
        // only if the fourth argument names a file that is not empty, so the spooled file has to
        // be there while the spooler runs.
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << args << "'\ntest -s \"$4\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    print::PrintSession::setSpoolerForTesting(script);
    const print::PageFormat format = smallFormat(72);
    UPrinter::setPageFormat(&format);
    dialogs::PrintDialogAnswer answer;
    answer.output = dialogs::PrintDialogAnswer::Output::printer;
    // In a shell command line the semicolon and blanks would split this name; as one element of
    // the argument vector it must arrive whole.
    answer.printer = "Office; rm -rf ~";
    printDialogs.confirm(answer);
    UPrinter printer;
    UPageRange range{1, 1};
    ASSERT_TRUE(printer.beginDocument(&range));
    printSquares(printer, {URect(0, 0, 5, 5)});
    ASSERT_TRUE(printer.endDocument());
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-d");
    EXPECT_EQ(lines[1], "Office; rm -rf ~");
    EXPECT_EQ(lines[2], "--");
    // The spooled file is gone once the spooler took it.
    EXPECT_FALSE(std::filesystem::exists(lines[3]));

    // The spooler is needed only when the document ends, so a missing one goes unnoticed until
    // endDocument.
    print::PrintSession::setSpoolerForTesting(path("no-such-spooler"));
    // An answer serves one dialog, so the second job needs its own.
    printDialogs.confirm(answer);
    UPrinter second;
    ASSERT_TRUE(second.beginDocument(&range));
    printSquares(second, {URect(0, 0, 5, 5)});
    EXPECT_FALSE(second.endDocument());
    EXPECT_EQ(second.getSession()->error(), print::kNoSpooler);
}

// --- the settings record

std::vector<uint8_t> writeRecord()
{
    // The result is just four zero length bytes when no page format is set. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    USavePrinterSettings record;
    EXPECT_TRUE(record.write(archive));
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

bool readRecord(std::vector<uint8_t> bytes)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    USavePrinterSettings record;
    return record.read(archive);
}

std::vector<uint8_t> withLength(int32_t length, size_t bytes)
{
    // Made at its full size, then the length written over the front: growing a 4-byte vector
    // is misread by GCC 12's optimiser as writing past it (-Warray-bounds).
    std::vector<uint8_t> out(4 + bytes, 0x41);
    // Highest byte first: 65536 becomes 00 01 00 00 and -1 four times FF. Length and body size are
    // given apart so that they can disagree.
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = uint8_t(uint32_t(length) >> (24 - 8 * i));
    return out;
}

TEST_F(Printer, TheSettingsRecordCarriesThePageFormat)
{
    EXPECT_EQ(writeRecord(), std::vector<uint8_t>(4, 0));
    print::PageFormat format = smallFormat(300);
    format.orientation = print::Orientation::landscape;
    UPrinter::setPageFormat(&format);
    const std::vector<uint8_t> bytes = writeRecord();
    ASSERT_EQ(bytes.size(), 4 + print::PageFormat::kFlatSize);
    // The last length byte can equal the whole size only because that is below 256.
    EXPECT_EQ(bytes[3], print::PageFormat::kFlatSize);

    UPrinter::setPageFormat(nullptr);
    ASSERT_TRUE(readRecord(bytes));
    ASSERT_NE(UPrinter::getPageFormat(), nullptr);
    EXPECT_EQ(*UPrinter::getPageFormat(), format);
    // Length 0 keeps the format in effect.
    ASSERT_TRUE(readRecord(std::vector<uint8_t>(4, 0)));
    ASSERT_NE(UPrinter::getPageFormat(), nullptr);
    EXPECT_EQ(*UPrinter::getPageFormat(), format);
}

// There are two kinds of refusal. A broken frame, with a length below 0 or above 65536 or too few
// bytes, fails the read and leaves the current format. A sound frame around a body that cannot be
// used reads as true, but the format is dropped to none.
TEST_F(Printer, TheSettingsRecordRefusesWhatIsNotItsOwn)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
        bool formatLeft;
    };
    std::vector<uint8_t> flat = smallFormat(72).flatten();
    std::vector<uint8_t> newer = flat;
    newer[7] = 2; // another version
    std::vector<uint8_t> zeroWidth = flat;
    std::fill(zeroWidth.begin() + 8, zeroWidth.begin() + 16, 0);
    // The length matches the body here, so these rows pass the frame check and are judged by their
    // content.
    auto record = [](const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out = withLength(int32_t(body.size()), body.size());
        std::copy(body.begin(), body.end(), out.begin() + 4);
        return out;
    };
    const std::vector<Case> cases = {
        {"a negative length", withLength(-1, 8), false, true},
        {"64 KB of foreign bytes", withLength(65536, 65536), true, false},
        {"one above 64 KB", withLength(65537, 65537), false, true},
        {"cut short", withLength(100, 10), false, true},
        {"no length", {0, 0}, false, true},
        {"another version", record(newer), true, false},
        {"an impossible sheet", record(zeroWidth), true, false},
        {"one byte short", record(std::vector<uint8_t>(flat.begin(), flat.end() - 1)), true, false},
    };
    const print::PageFormat format = smallFormat(144);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UPrinter::setPageFormat(&format);
        EXPECT_EQ(readRecord(c.bytes), c.read);
        EXPECT_EQ(UPrinter::getPageFormat() != nullptr, c.formatLeft);
    }
}

// --- the settings hooks

class PrinterSettings : public PrintTest {
protected:
    // The defaults pool is shared by the whole process. The base class has already reset the
    // printer when this runs, and does so again after the destructor below.
    PrinterSettings() { FDefaultPool::resetForTesting(); }
    ~PrinterSettings() override { FDefaultPool::resetForTesting(); }
};

// Stored margins take effect only at the first enableSettings. Until then the load hook changes
// nothing and the save hook writes nothing, which keeps the defaults of 1500 from overwriting what
// was stored.
TEST_F(PrinterSettings, StoredMarginsApplyAtTheFirstEnableAndTheSaveWritesThoseInEffect)
{
    FDefaults* section = FDefaultPool::getSection("UPrinter", 0, true);
    ASSERT_NE(section, nullptr);
    // The pointer is kept to see later whether the save writes into this object or puts another in
    // its place.
    auto* stored = new URect(1000, 1100, 1200, 1300);
    section->setObject("Margins", stored);
    section->setInt("Orientation", 0);
    // The load hook at start-up runs before any job: nothing changes yet.
    loadPrinterSettings();
    EXPECT_EQ(UPrinter::margins(), URect(1500, 1500, 1500, 1500));
    // Saving before a job leaves the stored margins alone.
    savePrinterSettings();
    EXPECT_EQ(*stored, URect(1000, 1100, 1200, 1300));

    UPrinter::enableSettings();
    EXPECT_EQ(UPrinter::margins(), URect(1000, 1100, 1200, 1300));
    // Later enables do not read the section again.
    UPrinter::margins() = URect(10, 20, 30, 40);
    // A second read would bring back 1000, 1100, 1200, 1300 and lose the change.
    UPrinter::enableSettings();
    EXPECT_EQ(UPrinter::margins(), URect(10, 20, 30, 40));

    savePrinterSettings();
    EXPECT_EQ(section->getObject("Margins", "URect"), stored);
    EXPECT_EQ(*stored, URect(10, 20, 30, 40));
    EXPECT_EQ(section->getInt("Orientation"), 0);
}

TEST_F(PrinterSettings, TheSaveHookStoresNewMarginsWhereThereWereNone)
{
    // Needed first: without an enable the save hook writes nothing.
    UPrinter::enableSettings();
    EXPECT_EQ(UPrinter::margins(), URect(1500, 1500, 1500, 1500));
    UPrinter::margins() = URect(1, 2, 3, 4);
    savePrinterSettings();
    // false asks for the section without making it, so finding it shows that the hook did.
    FDefaults* section = FDefaultPool::getSection("UPrinter", 0, false);
    ASSERT_NE(section, nullptr);
    CmObject* margins = section->getObject("Margins", "URect");
    ASSERT_NE(margins, nullptr);
    EXPECT_EQ(*static_cast<URect*>(margins), URect(1, 2, 3, 4));
}

}} // namespace
} // namespace lumetra::testing
