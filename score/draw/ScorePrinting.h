#pragma once
// The score's pages on the printer: the margins a score settings file carries, the paper
// and printable rectangles in score units, and the switch of the score transform to the
// printer's resolution and page origin and back.

#include "score/settings/ScSettingsSets.h"
#include "score/draw/ScoreTransform.h"
#include "score/model/El.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <string>

namespace lumetra {

class Score;
class UDrawDevice;
class UPrinter;
struct UPageRange;

// The page margins in the printer settings' unit and a reserved value.
class ScPrinterSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScPrinterSet, ScSet)
public:
    ScPrinterSet() = default;
    ScPrinterSet(const ScPrinterSet&) = default;
    CmObject* clone() const override { return new ScPrinterSet(*this); }

    // Takes the printer's margins, then writes the four margins as floats and the reserved
    // int32.
    bool write(FArchive& archive) override;
    // Reads the five fields and hands the margins to the printer; a set cut short changes
    // neither.
    bool read(FArchive& archive) override;

    float marginLeft = 0.0f;
    float marginTop = 0.0f;
    float marginRight = 0.0f;
    float marginBottom = 0.0f;
    int32_t reserved = 0;
};

// Stands for the printer's page margins: left, top, bottom, right.
class ScPrinterSaver : public ScSet {
    LUMETRA_DECLARE_CLASS(ScPrinterSaver, ScSet)
public:
    ScPrinterSaver() = default;
    ScPrinterSaver(const ScPrinterSaver&) = default;
    CmObject* clone() const override { return new ScPrinterSaver(*this); }
    static ScPrinterSaver& global();
    // Four floats: left, top, bottom, right.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "left", "top", "bottom", "right"; a missing one keeps the printer's margin.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

// The printable and the paper rectangle of the current printer in score units at the scale
// (normally the page scale); an A4 page with 10-point margins when the printer reports no
// paper.
void getPageRects(URect& printable, URect& paper, const ScoreZoom& scale);
// The zoom of device pixels per score unit at a printer resolution in dots per inch; a
// resolution of 0 or less counts as 72.
void printZoom(ScoreZoom& zoom, int32_t resolution);
// The transform to the printer: its origin (none: the paper's corner relative to the
// printable page, at the printer's best resolution, whose zoom is set).
void beginPrintTransform(const UPoint* origin = nullptr);
// Gives the printer its resolution back and clears the origin; the caller's
// ScoreTransformSaver restores the zoom.
void finishPrintTransform();

// The score's page and its contents' width and height from the printer's page format (the
// defaults when none was chosen yet), as printScorePdf prints it.
void printerPageGeometry(Score& score);
// While it lives the score's frame is marked printing (its flag 0x0002); the score's zoom and
// shown area come back when it ends.
class PrintingScope {
public:
    explicit PrintingScope(Score& score);
    ~PrintingScope();
    PrintingScope(const PrintingScope&) = delete;
    PrintingScope& operator=(const PrintingScope&) = delete;

private:
    Score& score_;
    int16_t zoomNum_, zoomDen_;
    ScRect visible_;
    uint32_t flags_ = 0;
};

// The shown page of a page-mode score drawn on the device at the resolution (dots per inch),
// as a printed page is: its zoom, from the page's corner, without the current staff's mark.
// The sheet's rectangle in device pixels. The caller keeps the transform (ScoreTransformSaver).
URect drawShownPage(Score& score, UDrawDevice& device, int32_t resolution);
// The range's pages of a laid-out page-mode score (from its first page, at most its count,
// never past the score's last) drawn on a printer whose document has begun, as vectors when the
// job goes out as a PDF and as pixels for pictures; the page shown before is shown again. False
// when a page could not be begun or ended.
bool printScorePages(Score& score, UPrinter& printer, const UPageRange& range, int32_t& printed);
// Sets the job's page format to the printer's best resolution, 300 dpi at least: the grid a
// PDF's shapes are placed on and the pixels of pictures, which a screen's resolution makes coarse.
void useBestResolution(UPrinter& printer);
// Prints every page of a page-mode score, laid out, into a PDF file through the printer
// device: the pages printed, or -1 with the reason.
int32_t printScorePdf(Score& score, const std::string& path, std::string& error);

// A score exported page by page: one picture per page (PNG, "NAME-1.png", "NAME-2.png", …
// beside `path`, NAME being the path without ".png") at the resolution, or one PDF file of vector
// pages placed on a grid of the resolution, never coarser than 300 dpi. 0 as the resolution: the
// printer's best (pictures 72).
struct ScoreExportJob {
    std::string path;
    bool pictures = false;
    int32_t resolution = 0;
};
// The resolution a job draws its pages at.
int32_t exportResolutionOf(const ScoreExportJob& job);
// The pixels of a page of the printer's page format at the resolution; false when a page
// would hold more than a picture may (8192 × 8192 pixels), with the reason.
bool exportPageFits(int32_t resolution, int32_t& width, int32_t& height, std::string& error);
// Exports every page of a page-mode score, laid out, through the printer device, leaving the
// page format's resolution as it was: the pages written, or -1 with the reason (nothing is
// left behind then).
int32_t exportScorePages(Score& score, const ScoreExportJob& job, std::string& error);

void registerScorePrintClasses();

} // namespace lumetra
