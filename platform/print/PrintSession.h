#pragma once
// Printing as the program sees it: page formats (paper, orientation, resolution), print
// settings (the page range), the printers on offer, and a print session that draws each
// page into a raster port at the format's resolution, or for a PDF as vectors on the same
// grid (VectorPage.h), and delivers the job as a PDF (one page per sheet at the paper size
// in points), as one PNG per page, or to the spooler (`lp`, started with an argument vector).
//
// Coordinates of a page format: the adjusted page rect is the printable area at the
// format's resolution, with its top left at (0, 0); the adjusted paper rect is the whole
// sheet in the same coordinates (so its left and top are negative by the unprintable
// border).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::raster {
class PixelMap;
class Port;
} // namespace lumetra::raster

namespace lumetra::print {

class VectorPage;

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Resolution {
    double horizontal = 72, vertical = 72;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

enum class Orientation : int32_t { portrait = 1, landscape = 2 };

struct PageFormat {
    // The sheet in points, portrait (A4 by default).
    double paperWidth = 595, paperHeight = 842;
    // The unprintable border of the sheet in points, portrait: left, top, right, bottom.
    Rect border{18, 18, 18, 18};
    Orientation orientation = Orientation::portrait;
    Resolution resolution;

    // The sheet as the page is laid out (landscape swaps the sides), in points.
    double sheetWidth() const;
    double sheetHeight() const;
    Rect sheetBorder() const;
    Rect adjustedPageRect() const;
    Rect adjustedPaperRect() const;
    // The printable area's extent in pixels at the resolution (whole pixels).
    int32_t pagePixelWidth() const;
    int32_t pagePixelHeight() const;
    // Sizes, border and resolution are finite and in range, and something is printable.
    bool isValid() const;

    // The flattened record: 'LPgF', version, then the fields big-endian.
    static constexpr uint32_t kFlatMagic = 0x4C506746; // 'LPgF'
    static constexpr int32_t kFlatVersion = 1;
    static constexpr size_t kFlatSize = 4 + 4 + 8 * 8 + 4 + 8 * 2;
    std::vector<uint8_t> flatten() const;
    // Nothing for bytes that are not a whole record of this version, or not a valid format.
    static std::optional<PageFormat> unflatten(const uint8_t* data, size_t size);

    friend bool operator==(const PageFormat&, const PageFormat&) = default;
};

struct PrintSettings {
    // The range the dialog allows, and the range chosen (1 … 9999 means all pages).
    int32_t minPage = 1, maxPage = 9999;
    int32_t firstPage = 1, lastPage = 9999;
    int32_t copies = 1;
};

struct Printer {
    std::string name;
    std::vector<Resolution> resolutions;
    // False: the printer cannot be asked for its resolutions.
    bool queryable = true;
};

// The printers on offer: by default one printer offering 72, 144 and 300 dpi square.
// Tests set their own list; an empty list is "no printer".
const std::vector<Printer>& printers();
void setPrinters(std::vector<Printer> list);
void resetPrinters();
// Sessions are refused while set (a printing system that cannot start).
void setSessionsRefusedForTesting(bool refused);

// Where a job goes.
struct Destination {
    enum class Kind : int32_t { pdfFile, pngFiles, printer } kind = Kind::pdfFile;
    // pdfFile: the file; pngFiles: the base, page n goes to "<base without .png>-<n>.png";
    // printer: unused.
    std::string path;
    std::string printerName; // printer: the queue name; empty for the default one
};

// The errors a session reports.
enum PrintError : int32_t {
    kNoError = 0,
    kUserCanceled = 128,
    kInvalidFormat = -30871,
    kBadState = -30872,
    kDrawFailed = -30873,
    kWriteFailed = -30874,
    kNoSpooler = -30875,
    kSpoolerFailed = -30876,
};

class PrintSession {
public:
    // Null when sessions are refused.
    static std::unique_ptr<PrintSession> create();
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;

    // The format a new job gets: A4 portrait at the printer's lowest square resolution.
    PageFormat defaultPageFormat() const;
    // Brings the format within what the printer can do; an error when it is not valid.
    int32_t validatePageFormat(PageFormat& format) const;
    // The printer the session prints to; null when there is none.
    const Printer* currentPrinter() const;

    // A job: pages are drawn between beginPage and endPage into the port answered.
    int32_t beginDocument(const PageFormat& format, const PrintSettings& settings, const Destination& destination);
    // The page's port (white, the printable area at the format's resolution); null with
    // the error in error().
    raster::Port* beginPage();
    const raster::PixelMap* pagePixels() const;
    // Whether the job goes out as a PDF (to a file or to the spooler), whose pages can be
    // drawn as vectors.
    bool writesPdf() const;
    // A page of a PDF job drawn as vectors in the pixels of the format's resolution (no
    // pixels are made for it); endPage ends it. Null with the error in error().
    VectorPage* beginVectorPage();
    int32_t endPage();
    // Finishes the output; for the printer, hands the PDF to `lp` and waits for it. A job
    // whose page could not be delivered fails here too, and leaves nothing behind.
    int32_t endDocument();
    int32_t error() const { return error_; }
    // The system's reason for the last failed write or spooler run.
    const std::string& errorText() const { return errorText_; }
    int32_t pagesDone() const { return pagesDone_; }

    // The spooler's program (tests point it at a stand-in); "lp" by default.
    static void setSpoolerForTesting(const std::string& program);

private:
    PrintSession() = default;
    struct Job;
    std::unique_ptr<Job> job_;
    int32_t error_ = kNoError;
    std::string errorText_;
    int32_t pagesDone_ = 0;
    int32_t fail(int32_t error, std::string text = {});
    int32_t deliverPage();
    int32_t endVectorPage();
    void discardJob();
};

// Runs the spooler with an argument vector (never through a shell) and waits for it:
// kNoError, kNoSpooler when the program does not exist, else kSpoolerFailed.
int32_t runSpooler(const std::string& program, const std::vector<std::string>& arguments, std::string* reason);

} // namespace lumetra::print
