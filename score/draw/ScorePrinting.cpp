/*
 * Takes a score's pages to the printer, a PDF file or pictures, and stores the printer's margins
 * with the settings. The settings sets copy margins to and from a short-lived UPrinter. An export
 * runs from exportScorePages, which checks the page size, puts its own answer in place of the
 * print dialog and begins the document, through the page loop of printScorePages to drawShownPage.
 * Dialog, resolution, zoom, flags and shown page are put back by destructors, so the order in
 * which those locals are declared matters. beginPrintTransform and finishPrintTransform share the
 * ScoreTransform state and belong together as a pair.
 */
#include "score/draw/ScorePrinting.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "score/draw/ScoreSymbols.h"
#include "ui/draw/UGeometry.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/print/UPrinter.h"
#include "platform/dialogs/PrintDialog.h"
#include "platform/print/PrintSession.h"
#include "platform/raster/Png.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGeometry.h"
#include "score/layout/AutoLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace lumetra {

namespace {

constexpr int32_t kScreenResolution = 72;

// A printer made for one call, with the printer settings marked as used so that its margins
// and orientation load and save with the program's settings.
struct PrinterCall {
    PrinterCall() { UPrinter::enableSettings(); }
    // The printer's margins, 0 where it has none.
    void margins(float topLeft[2], float bottomRight[2]) const
    {
        // Zeroed first because the result of getMargins is not looked at here; callers use the
        // arrays either way.
        topLeft[0] = topLeft[1] = bottomRight[0] = bottomRight[1] = 0.0f;
        printer.getMargins(topLeft, bottomRight);
    }
    UPrinter printer;
};

// Millimetre tenths of the printer settings to points.
float marginPoints(float m) { return 0.039375f * float(int32_t(10.0f * m)) / 100.0f * 72.0f; }

// Points to score units at the scale (a, b): v × 6b / 5a; (1, unit) gives 1.2 × unit.
int32_t toScoreUnits(int32_t v, const ScoreZoom& scale)
{
    // Both factors are cut to 16 bits, so num may be at most 6553 and den at most 5461. At (1, 16)
    // they are 5 and 96, and a width of 595 points becomes 595 × 96 / 5 = 11424 units. A zero
    // numerator divides by 1 instead.
    const int16_t a5 = int16_t(5 * scale.num), b6 = int16_t(6 * scale.den);
    const float product = float(v) * float(b6) / float(a5 == 0 ? 1 : a5);
    return int32_t(float(0.4999999 + double(product)));
}

} // namespace

bool ScPrinterSet::write(FArchive& archive)
{
    {
        PrinterCall call;
        float topLeft[2], bottomRight[2];
        // When the printer has no margins to give, the set writes the values it already holds,
        // unlike ScPrinterSaver, which writes zeros then. Index 0 is the horizontal margin and
        // index 1 the vertical one in both arrays.
        if (call.printer.getMargins(topLeft, bottomRight)) {
            marginLeft = topLeft[0];
            marginTop = topLeft[1];
            marginRight = bottomRight[0];
            marginBottom = bottomRight[1];
        }
    }
    FByteStream* s = archive.getStream();
    // The order is left, top, right, bottom, while ScPrinterSaver puts bottom before right; the
    // two layouts are not interchangeable. The chain stops at the first write that fails, and a
    // missing stream gives false.
    return s && s->writeFloat(marginLeft) && s->writeFloat(marginTop) && s->writeFloat(marginRight) &&
           s->writeFloat(marginBottom) && s->writeInt32(reserved);
}

bool ScPrinterSet::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Everything is read into locals first, so that the members change only once all five values
    // have arrived.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    int32_t value = 0;
    if (!s || !s->readFloat(left) || !s->readFloat(top) || !s->readFloat(right) || !s->readFloat(bottom) ||
        !s->readInt32(value))
        return false;
    marginLeft = left;
    marginTop = top;
    marginRight = right;
    marginBottom = bottom;
    reserved = value;
    PrinterCall call;
    const float topLeft[2] = {marginLeft, marginTop};
    const float bottomRight[2] = {marginRight, marginBottom};
    // The printer's answer is not passed on: the set has been read and returns true even if the
    // margins are refused. ScPrinterSaver::read returns that answer instead.
    call.printer.setMargins(topLeft, bottomRight);
    return true;
}

ScPrinterSaver& ScPrinterSaver::global()
{
    // Constructed on the first call; registerScorePrintClasses makes that call, so the object
    // exists from registration on.
    static ScPrinterSaver saver;
    return saver;
}

bool ScPrinterSaver::write(FArchive& archive)
{
    PrinterCall call;
    float topLeft[2], bottomRight[2];
    call.margins(topLeft, bottomRight);
    FByteStream* s = archive.getStream();
    // Bottom comes before right, hence index 1 before index 0 of bottomRight; read takes the
    // values back in the same order.
    return s && s->writeFloat(topLeft[0]) && s->writeFloat(topLeft[1]) && s->writeFloat(bottomRight[1]) &&
           s->writeFloat(bottomRight[0]);
}

bool ScPrinterSaver::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    float left = 0.0f, top = 0.0f, bottom = 0.0f, right = 0.0f;
    if (!s || !s->readFloat(left) || !s->readFloat(top) || !s->readFloat(bottom) || !s->readFloat(right))
        return false;
    PrinterCall call;
    const float topLeft[2] = {left, top}, bottomRight[2] = {right, bottom};
    return call.printer.setMargins(topLeft, bottomRight);
}

bool ScPrinterSaver::saveAttributes(FAttributes& attributes)
{
    PrinterCall call;
    float topLeft[2], bottomRight[2];
    call.margins(topLeft, bottomRight);
    attributes.setFloat("left", topLeft[0]);
    attributes.setFloat("top", topLeft[1]);
    attributes.setFloat("bottom", bottomRight[1]);
    attributes.setFloat("right", bottomRight[0]);
    return true;
}

bool ScPrinterSaver::loadAttributes(FAttributes& attributes)
{
    PrinterCall call;
    float topLeft[2], bottomRight[2];
    // The arrays start with the printer's present margins because setMargins takes all four at
    // once, while the attributes may name only some of them.
    call.margins(topLeft, bottomRight);
    attributes.getFloat("left", topLeft[0]);
    attributes.getFloat("top", topLeft[1]);
    attributes.getFloat("bottom", bottomRight[1]);
    attributes.getFloat("right", bottomRight[0]);
    call.printer.setMargins(topLeft, bottomRight);
    return true;
}

void getPageRects(URect& printable, URect& paper, const ScoreZoom& scale)
{
    PrinterCall call;
    // The pages are laid out on the printer's page format, the one a job prints on, even
    // before Page Setup was ever opened.
    UPrinter::ensurePageFormat();
    float size[2];
    // The code takes the answer to 2 as the paper's size in dots, the answer to 6 as dots per inch
    // across and down, and the answer to 4, in the print transform, as the printable page's
    // offset.
    if (call.printer.getPageGeometry(2, size)) {
        paper = URect(0, 0, int32_t(size[0]), int32_t(size[1]));
        float resolution[2] = {float(kScreenResolution), float(kScreenResolution)};
        call.printer.getPageGeometry(6, resolution);
        // A resolution that truncates to 0 or less is replaced by 72, which avoids a division by
        // zero and takes dots as points.
        const int32_t h = int32_t(resolution[0]) > 0 ? int32_t(resolution[0]) : kScreenResolution;
        const int32_t v = int32_t(resolution[1]) > 0 ? int32_t(resolution[1]) : kScreenResolution;
        // In 32 bits: a page's dots times 72 do not fit 16.
        paper.left = paper.left * kScreenResolution / h;
        // At 300 dpi a paper 2480 dots wide gives 2480 × 72 / 300 = 595 points, the fraction
        // dropped. Multiplying before dividing keeps the precision.
        paper.right = paper.right * kScreenResolution / h;
        paper.top = paper.top * kScreenResolution / v;
        paper.bottom = paper.bottom * kScreenResolution / v;
        float topLeft[2], bottomRight[2];
        call.margins(topLeft, bottomRight);
        // Margins are taken inwards from the paper's edges, in points. A margin value of 100
        // becomes 1000 in marginPoints, then 0.039375 × 1000 / 100 × 72 = 28.35 points.
        printable = URect(int32_t(float(paper.left) + marginPoints(topLeft[0])),
                          int32_t(float(paper.top) + marginPoints(topLeft[1])),
                          int32_t(float(paper.right) - marginPoints(bottomRight[0])),
                          int32_t(float(paper.bottom) - marginPoints(bottomRight[1])));
    } else {
        paper = URect(0, 0, 595, 842);
        printable = URect(10, 10, 585, 832);
    }
    // Up to here both rectangles are in points, whichever branch filled them; the scale is applied
    // once, to both. At (1, 16) the 10-point inset becomes 192 units.
    for (URect* r : {&printable, &paper}) {
        r->left = toScoreUnits(r->left, scale);
        r->top = toScoreUnits(r->top, scale);
        r->right = toScoreUnits(r->right, scale);
        r->bottom = toScoreUnits(r->bottom, scale);
    }
}

void printZoom(ScoreZoom& zoom, int32_t resolution)
{
    if (resolution <= 0)
        resolution = kScreenResolution;
    // The ratio b / a is resolution × 40 / (unit × 3456), that is 5/96 pixel per unit at 72 dpi
    // and unit 16. It is the inverse of the 1.2 × 16 = 19.2 units a point takes in getPageRects,
    // so the two must change together.
    const int32_t a = int32_t(ScoreTransform::state().unit) * 3456;
    const int32_t b = resolution * 40;
    const int32_t g = std::gcd(a, b);
    // Dividing by the common divisor is what lets the terms fit 16 bits: at unit 16 and 300 dpi,
    // 12000 / 55296 becomes 125 / 576, while 55296 alone would overflow.
    zoom.num = int16_t(b / g);
    zoom.den = int16_t(a / g);
}

void beginPrintTransform(const UPoint* origin)
{
    PrinterCall call;
    ScoreDrawState& s = ScoreTransform::state();
    // Kept for finishPrintTransform. There is one slot for it, so a second begin before the finish
    // would overwrite the resolution to return to.
    s.printerResolution = int16_t(call.printer.getResolution());
    // With an origin given, resolution and zoom are left alone and the caller sets the zoom, as
    // printScorePages does through drawShownPage.
    if (origin) {
        s.origin = *origin;
    } else {
        // The printable offset is the paper's corner seen from the page, negated.
        float offset[2] = {0.0f, 0.0f};
        call.printer.getPageGeometry(4, offset);
        s.origin = UPoint(int32_t(-offset[0]), int32_t(-offset[1]));
        int32_t best = call.printer.getMaxResolution();
        if (best <= 0)
            best = kScreenResolution;
        call.printer.setResolution(best);
        ScoreZoom zoom;
        printZoom(zoom, best);
        s.zoomNum = zoom.num;
        s.zoomDen = zoom.den;
    }
    ScoreTransform::updateTransformActive();
}

void finishPrintTransform()
{
    PrinterCall call;
    // Relies on the resolution stored by beginPrintTransform, so it must not run without it.
    call.printer.setResolution(ScoreTransform::state().printerResolution);
    ScoreTransform::state().origin = UPoint(0, 0);
}

namespace {

constexpr int32_t kLeastPrintResolution = 300;

// The job's print dialog: every page into the one PDF file or the pictures, without asking.
class PdfFileAnswer : public dialogs::PrintDialogBackend {
public:
    PdfFileAnswer(std::string path, bool pictures) : path_(std::move(path)), pictures_(pictures) {}
    dialogs::PrintDialogAnswer run(const dialogs::PrintDialogRequest& request) override
    {
        dialogs::PrintDialogAnswer answer;
        answer.confirmed = true;
        answer.firstPage = 1;
        // A request without pages still gets the valid range 1 to 1.
        answer.lastPage = std::max(request.maxPage, 1);
        answer.output =
            pictures_ ? dialogs::PrintDialogAnswer::Output::pngFiles : dialogs::PrintDialogAnswer::Output::pdfFile;
        answer.path = path_;
        return answer;
    }

private:
    std::string path_;
    bool pictures_;
};

// The job's print dialog in place of the program's, given back when it ends.
class PrintDialogScope {
public:
    // Only the address of the answer is handed over, so the answer must outlive the scope;
    // exportScorePages declares it first for that reason.
    explicit PrintDialogScope(dialogs::PrintDialogBackend& answer) : dialogs_(&dialogs::printDialogBackend())
    {
        dialogs::setPrintDialogBackend(&answer);
    }
    ~PrintDialogScope() { dialogs::setPrintDialogBackend(dialogs_); }
    PrintDialogScope(const PrintDialogScope&) = delete;
    PrintDialogScope& operator=(const PrintDialogScope&) = delete;

private:
    dialogs::PrintDialogBackend* dialogs_;
};

} // namespace

void printerPageGeometry(Score& score)
{
    UPrinter::ensurePageFormat();
    updatePageGeometry(score);
}

PrintingScope::PrintingScope(Score& score)
    : score_(score), zoomNum_(score.zoomNum), zoomDen_(score.zoomDen), visible_(score.visibleRect)
{
    // A score without a mode has no flags to mark. The mode must stay the same while the scope
    // lives, since the destructor writes the saved flags to whatever mode the score has then.
    if (score.mode) {
        flags_ = score.mode->viewFlags;
        score.mode->viewFlags |= ScoreFrameState::kPrinting;
    }
}

PrintingScope::~PrintingScope()
{
    // The whole flag word is put back, not just the printing bit, so other view flags changed
    // while printing are lost as well.
    score_.zoomNum = zoomNum_;
    score_.zoomDen = zoomDen_;
    score_.visibleRect = visible_;
    if (score_.mode)
        score_.mode->viewFlags = flags_;
}

URect drawShownPage(Score& score, UDrawDevice& device, int32_t resolution)
{
    ScoreZoom zoom;
    printZoom(zoom, resolution);
    // The zoom has to be in place before toScreen turns the sheet's score units into device
    // pixels. The score's own zoom and visible area are overwritten here and not restored, so
    // callers hold a PrintingScope.
    ScoreTransform::setZoom(zoom);
    // The page shown at the device's zoom.
    score.zoomNum = zoom.num;
    score.zoomDen = zoom.den;
    URect sheet;
    pageSize(score, sheet);
    toScreen(score, sheet);
    score.visibleRect = ScRect{sheet.left, sheet.top, sheet.right, sheet.bottom};
    ScoreTransform::setOffset(UPoint(0, 0));
    ScoreDrawOptions options;
    options.currentStaffMarker = false;
    drawRect(score, &device, sheet, options);
    return sheet;
}

bool printScorePages(Score& score, UPrinter& printer, const UPageRange& range, int32_t& printed)
{
    printed = 0;
    const int32_t pages = pageCount(score);
    PrintingScope printing(score);
    // The page shown before comes back once every page is printed.
    struct ShownPage {
        Score& score;
        int32_t page;
        ~ShownPage() { showPage(score, page); }
    } shown{score, std::max<int16_t>(score.currentPage, 0)};
    // Page numbers in the range count from 1, showPage counts from 0. With firstPage 3, pageCount
    // 2 and ten pages, indexes 2 and 3 are printed. A start past the last page draws nothing and
    // still returns true, with printed at 0.
    const int32_t first = std::max(range.firstPage, 1) - 1;
    bool drawn = true;
    for (int32_t page = first; page < pages && printed < range.pageCount && drawn; ++page) {
        showPage(score, page);
        // Vectors for a PDF, pixels for pictures: the printer chooses by where the job goes.
        UDrawDevice* device = printer.beginPageDevice();
        // No page was begun, so endPage is skipped and the loop ends with the count of pages
        // finished so far.
        if (!device) {
            drawn = false;
            break;
        }
        {
            // The saver's block closes before endPage, so the transform is back as it was by the
            // time the page is ended. On return the shown page comes back first and PrintingScope
            // last, so the saved visible area overrides what showPage sets.
            ScoreTransformSaver saver;
            // At the resolution the document was begun with (the page's pixels), from the
            // paper's corner seen from the printable page.
            float offset[2] = {0.0f, 0.0f};
            printer.getPageGeometry(4, offset);
            const UPoint origin(int32_t(-offset[0]), int32_t(-offset[1]));
            beginPrintTransform(&origin);
            drawShownPage(score, *device, printer.getResolution());
            finishPrintTransform();
        }
        drawn = printer.endPage();
        if (drawn)
            ++printed;
    }
    return drawn;
}

void useBestResolution(UPrinter& printer)
{
    // The printer's best resolution, and never below what a printed page needs: a PDF's shapes
    // are placed on its grid, a picture has its pixels.
    UPrinter::ensurePageFormat();
    printer.setResolution(std::max(printer.getMaxResolution(), kLeastPrintResolution));
}

int32_t printScorePdf(Score& score, const std::string& path, std::string& error)
{
    // Resolution 0 leaves the choice to exportResolutionOf: the printer's best, or 300 if that is
    // lower.
    return exportScorePages(score, ScoreExportJob{path, false, 0}, error);
}

int32_t exportResolutionOf(const ScoreExportJob& job)
{
    // Pictures take the requested resolution as it is, so 150 stays 150. For a PDF 150 is raised
    // to 300 and 600 stays 600.
    if (job.pictures)
        return job.resolution > 0 ? job.resolution : kScreenResolution;
    if (job.resolution > 0)
        return std::max(job.resolution, kLeastPrintResolution);
    UPrinter printer;
    return std::max(printer.getMaxResolution(), kLeastPrintResolution);
}

bool exportPageFits(int32_t resolution, int32_t& width, int32_t& height, std::string& error)
{
    print::PageFormat format = UPrinter::ensurePageFormat();
    // Set on a local copy, to measure the page without touching the printer's own resolution.
    format.resolution = {double(resolution), double(resolution)};
    // Measured before the format is asked to hold it: a page too wide for a pixel map is no
    // valid format, and its size is what the user needs to hear.
    const print::Rect page = format.adjustedPageRect();
    width = int32_t(std::min(std::lround(page.width()), long(INT32_MAX)));
    height = int32_t(std::min(std::lround(page.height()), long(INT32_MAX)));
    // The count of pixels is limited, not each side, and is taken in 64 bits because two large
    // sides overflow 32. Width and height are filled in on failure too. PDF exports pass this
    // check as well as pictures.
    if (int64_t(width) * height <= raster::kMaxPngPixels && format.isValid())
        return true;
    error = "a page at " + std::to_string(resolution) + " dpi would be " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels, more than a picture may hold (8192 x 8192 pixels): choose a lower resolution";
    return false;
}

int32_t exportScorePages(Score& score, const ScoreExportJob& job, std::string& error)
{
    if (!score.pageMode()) {
        error = "the score is not laid out on pages";
        return -1;
    }
    if (job.path.empty()) {
        error = "no file was named";
        return -1;
    }
    UPrinter::enableSettings();
    // Resolution and page size are settled before the dialog is replaced or a document begun, so
    // these early failures have nothing to undo.
    const int32_t resolution = exportResolutionOf(job);
    int32_t width = 0, height = 0;
    if (!exportPageFits(resolution, width, height, error))
        return -1;
    const int32_t pages = pageCount(score);
    // Destruction runs backwards from here: the resolution is restored while the printer still
    // exists, then the printer goes, then the program's dialog returns, and last the answer it
    // replaced goes.
    PdfFileAnswer answer(job.path, job.pictures);
    PrintDialogScope scope(answer);
    UPrinter printer;
    // The page format's resolution is the printer's: the export's own is given back.
    struct ResolutionScope {
        UPrinter& printer;
        int32_t saved;
        ~ResolutionScope() { printer.setResolution(saved); }
    } resolutionScope{printer, printer.getResolution()};
    if (!printer.setResolution(resolution)) {
        error = "the printer's page cannot be drawn at " + std::to_string(resolution) + " dpi";
        return -1;
    }
    UPageRange range{pages, 1};
    if (!printer.beginDocument(&range)) {
        error = "the export to \"" + job.path + "\" did not start";
        return -1;
    }
    int32_t printed = 0;
    const bool drawn = printScorePages(score, printer, range, printed);
    // The document is ended whatever became of its pages.
    const bool ended = printer.endDocument();
    // Both results are gathered before this test; calling endDocument inside the condition would
    // skip it after a failed page.
    if (!drawn || !ended) {
        error = "the pages could not be written to \"" + job.path + "\"";
        return -1;
    }
    return printed;
}

void registerScorePrintClasses()
{
    registerClass<ScPrinterSet>(ScSet::classRecord(), &createDefaultInstance<ScPrinterSet>);
    registerClass<ScPrinterSaver>(ScSet::classRecord(), &createDefaultInstance<ScPrinterSaver>);
    (void)ScPrinterSaver::global();
    // A function-local static, so the initializer is made once however often this runs.
    // ScoreSymbols::entry also prepares the tables on first use and does not depend on it.
    static FInitializer symbols(&ScoreSymbols::prepare, ScoreSymbols::kHookName);
}

} // namespace lumetra
