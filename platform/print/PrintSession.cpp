/*
 * Turns page formats into point and pixel geometry, checks and flattens them, and takes one print
 * job at a time to a PDF file, a set of PNGs or the spooler. beginDocument opens the output,
 * beginPage or beginVectorPage hands out something to draw on, endPage delivers the page, and
 * endDocument closes and publishes the result. A PDF grows under a temporary name and is renamed
 * or spooled only once it has closed without error. A failed page is remembered in the job, so
 * endDocument removes the output instead. The printer list, the refusal switch and the spooler
 * name are shared by all sessions.
 */
#include "platform/print/PrintSession.h"

#include "platform/print/VectorPage.h"

#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "platform/raster/Port.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumetra::print {

namespace {

std::vector<Printer> defaultPrinters()
{
    return {Printer{"Lumetra PDF", {{72, 72}, {144, 144}, {300, 300}}, true}};
}

// Built on first use, so code that runs during static initialisation can ask for printers too.
std::vector<Printer>& printerList()
{
    static std::vector<Printer> list = defaultPrinters();
    return list;
}

bool sessionsRefused = false;
std::string& spoolerProgram()
{
    static std::string program = "lp";
    return program;
}

constexpr double kMaxPoints = 14400; // 200 inches
constexpr double kMaxResolution = 4800;

// Big-endian whatever the host's order: 0x01020304 is appended as 01 02 03 04.
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
// The IEEE bit pattern goes out high word first, so a value survives the round trip through getF64
// bit for bit.
void putF64(std::vector<uint8_t>& out, double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    putU32(out, uint32_t(bits >> 32));
    putU32(out, uint32_t(bits));
}
// The bytes are widened before the shift, because a plain uint8_t would promote to int and a top
// byte of 0x80 or more would reach the sign bit. The caller guarantees four readable bytes.
uint32_t getU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
double getF64(const uint8_t* p) { return std::bit_cast<double>(uint64_t(getU32(p)) << 32 | getU32(p + 4)); }

// A file beside the target, renamed over it once written.
std::string temporaryBeside(const std::string& path)
{
    // Staying in the target's folder keeps the later rename within one file system. The process id
    // keeps two processes apart: "out.pdf" printed by process 1234 is written as
    // "out.pdf.tmp-1234", the pattern removeStaleTemporaries looks for.
    return path + ".tmp-" + std::to_string(::getpid());
}

std::string systemReason(int error) { return std::strerror(error); }

// A target that exists must be a plain file (not a folder, a device or a link): the
// finished job is renamed over it.
bool isWritableTarget(const std::string& path, std::string& reason)
{
    std::error_code error;
    // symlink_status looks at the link itself; status would follow it and report the file behind
    // it.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return true;
    if (status.type() == std::filesystem::file_type::regular)
        return true;
    reason = "\"" + path + "\" is not a plain file.";
    return false;
}

// Temporaries of the target left by a process that was killed while it printed.
void removeStaleTemporaries(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code error;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A folder that cannot be read gives an empty iteration through the error code, so the cleanup
    // is skipped and the job goes on.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size())
            continue;
        const std::string digits = name.substr(prefix.size());
        // At most nine digits, so the largest value, 999999999, fits a 32-bit pid and stol cannot
        // throw. A name such as "out.pdf.tmp-old" is not one of ours and stays.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const pid_t pid = pid_t(std::stol(digits));
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it
        // is gone; EPERM means it runs under another user, so its temporary is still in use and
        // stays.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

} // namespace

double PageFormat::sheetWidth() const { return orientation == Orientation::landscape ? paperHeight : paperWidth; }
double PageFormat::sheetHeight() const { return orientation == Orientation::landscape ? paperWidth : paperHeight; }

Rect PageFormat::sheetBorder() const
{
    // The result is four insets held in a Rect, not a rectangle, so its width() and height() mean
    // nothing here. Portrait insets of left 10, top 20, right 30, bottom 40 become left 20, top
    // 30, right 40, bottom 10 in landscape.
    if (orientation != Orientation::landscape)
        return border;
    // Turned a quarter to the left: the portrait top becomes the left side.
    return Rect{border.top, border.right, border.bottom, border.left};
}

Rect PageFormat::adjustedPageRect() const
{
    // Points become pixels by resolution / 72. A4 portrait with the 18 point border at 144 dpi
    // gives (595 - 36) * 2 = 1118 by (842 - 36) * 2 = 1612.
    const Rect b = sheetBorder();
    const double sx = resolution.horizontal / 72, sy = resolution.vertical / 72;
    return Rect{0, 0, (sheetWidth() - b.left - b.right) * sx, (sheetHeight() - b.top - b.bottom) * sy};
}

Rect PageFormat::adjustedPaperRect() const
{
    const Rect b = sheetBorder();
    const double sx = resolution.horizontal / 72, sy = resolution.vertical / 72;
    // The same origin as the page rect, so the sheet starts at negative coordinates: at 144 dpi
    // with 18 point borders A4 runs from -36 to 1154 across, which is 1190 pixels or 595 points.
    return Rect{-b.left * sx, -b.top * sy, (sheetWidth() - b.left) * sx, (sheetHeight() - b.top) * sy};
}

// Rounded to the nearest pixel: 559 printable points at 300 dpi are 2329.17, hence 2329 pixels.
int32_t PageFormat::pagePixelWidth() const { return int32_t(std::lround(adjustedPageRect().width())); }
int32_t PageFormat::pagePixelHeight() const { return int32_t(std::lround(adjustedPageRect().height())); }

bool PageFormat::isValid() const
{
    // The finiteness test comes first and turns away NaN and infinities, which can arrive in a
    // flattened record.
    auto inRange = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    if (!inRange(paperWidth, 1, kMaxPoints) || !inRange(paperHeight, 1, kMaxPoints))
        return false;
    for (double side : {border.left, border.top, border.right, border.bottom})
        if (!inRange(side, 0, kMaxPoints))
            return false;
    // Equality is refused as well, since it would leave a printable area of zero. Together with
    // the test above, this keeps adjustedPageRect positive in both directions.
    if (border.left + border.right >= paperWidth || border.top + border.bottom >= paperHeight)
        return false;
    if (!inRange(resolution.horizontal, 1, kMaxResolution) || !inRange(resolution.vertical, 1, kMaxResolution))
        return false;
    // An orientation read from a record can hold any 32-bit number, and the geometry methods would
    // treat an unknown one as portrait. The pixel extents below come last because the earlier
    // limits bound them: 14400 points at 4800 dpi is 960000, well inside int32_t for the rounding.
    if (orientation != Orientation::portrait && orientation != Orientation::landscape)
        return false;
    // A page's pixels must fit a pixel map.
    return pagePixelWidth() >= 1 && pagePixelHeight() >= 1 && pagePixelWidth() <= raster::PixelMap::kMaxExtent &&
           pagePixelHeight() <= raster::PixelMap::kMaxExtent;
}

std::vector<uint8_t> PageFormat::flatten() const
{
    std::vector<uint8_t> out;
    // 92 bytes: 8 of header, 64 for eight doubles, 4 for the orientation and 16 for the scaling
    // pair. The order of the fields must match the pointer table in unflatten.
    out.reserve(kFlatSize);
    putU32(out, kFlatMagic);
    putU32(out, uint32_t(kFlatVersion));
    for (double v : {paperWidth, paperHeight, border.left, border.top, border.right, border.bottom,
                     resolution.horizontal, resolution.vertical})
        putF64(out, v);
    putU32(out, uint32_t(orientation));
    // Room for the scaling a later version may add, written as 1.0 and 0.
    putF64(out, 1.0);
    putF64(out, 0.0);
    return out;
}

std::optional<PageFormat> PageFormat::unflatten(const uint8_t* data, size_t size)
{
    // The size is tested before anything is read, so getU32 never runs past a short buffer. A
    // longer buffer is refused too.
    if (!data || size != kFlatSize || getU32(data) != kFlatMagic || int32_t(getU32(data + 4)) != kFlatVersion)
        return std::nullopt;
    const uint8_t* p = data + 8;
    PageFormat f;
    // The same order as the list in flatten. The eight doubles fill offsets 8 to 71, which leaves
    // p at the orientation at offset 72; the scaling pair from offset 76 is not read back.
    double* fields[] = {&f.paperWidth,  &f.paperHeight,  &f.border.left,          &f.border.top,
                        &f.border.right, &f.border.bottom, &f.resolution.horizontal, &f.resolution.vertical};
    for (double* field : fields) {
        *field = getF64(p);
        p += 8;
    }
    f.orientation = Orientation(int32_t(getU32(p)));
    // The bytes are taken as they come, and this one check decides whether they form a usable
    // format.
    if (!f.isValid())
        return std::nullopt;
    return f;
}

const std::vector<Printer>& printers() { return printerList(); }
// Replacing the list ends the life of pointers that currentPrinter handed out earlier.
void setPrinters(std::vector<Printer> list) { printerList() = std::move(list); }
// Puts back all three process-wide settings, not just the printers, so a test's refusal or spooler
// does not carry over into the next one.
void resetPrinters()
{
    printerList() = defaultPrinters();
    sessionsRefused = false;
    spoolerProgram() = "lp";
}
void setSessionsRefusedForTesting(bool refused) { sessionsRefused = refused; }
void PrintSession::setSpoolerForTesting(const std::string& program) { spoolerProgram() = program; }

// Everything that belongs to one job, from beginDocument to endDocument. The destructor releases
// cairo's objects but deletes no files; discardJob and endDocument decide what stays on disk.
struct PrintSession::Job {
    PageFormat format;
    PrintSettings settings;
    Destination destination;
    std::string pdfPath; // the file cairo writes (a temporary)
    // Null for a PNG job, and used throughout as the test for whether the job writes a PDF.
    cairo_surface_t* pdf = nullptr;
    std::unique_ptr<raster::PixelMap> page;
    // Declared after the pixel map it draws into, so that it is destroyed before it.
    std::unique_ptr<raster::Port> port;
    std::shared_ptr<VectorPage::Fonts> fonts; // a vector page's faces, kept for the job
    std::unique_ptr<VectorPage> vectorPage;
    std::vector<std::string> written; // PNG pages, kept only when the job ends well
    bool inPage = false;
    // A page that could not be delivered fails the whole job at its end.
    int32_t pageError = kNoError;
    // Copies of the first failure, because error_ and errorText_ are overwritten by whatever goes
    // wrong next.
    std::string pageErrorText;

    ~Job()
    {
        // The page holds a cairo context on the surface and ends its page when destroyed, so it
        // must go while the surface is still open. The fonts are a member and outlive this body,
        // so they are there while the surface closes.
        vectorPage.reset();
        if (pdf)
            cairo_surface_destroy(pdf);
    }
};

std::unique_ptr<PrintSession> PrintSession::create()
{
    if (sessionsRefused)
        return nullptr;
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<PrintSession>(new PrintSession());
}

PrintSession::~PrintSession() { discardJob(); }

void PrintSession::discardJob()
{
    // An unfinished or failed job leaves no output behind.
    if (!job_)
        return;
    std::error_code ignored;
    // The order matters: the page ends first, then the surface closes, and only then is the file
    // removed. Closing the surface writes the remainder of the PDF, so the file must not be
    // removed before that.
    job_->vectorPage.reset();
    if (!job_->pdfPath.empty()) {
        if (job_->pdf)
            cairo_surface_destroy(job_->pdf);
        // Cleared so that the Job destructor does not release the surface a second time.
        job_->pdf = nullptr;
        std::filesystem::remove(job_->pdfPath, ignored);
    }
    for (const std::string& path : job_->written)
        std::filesystem::remove(path, ignored);
    job_.reset();
}

int32_t PrintSession::fail(int32_t error, std::string text)
{
    // Callers without a text pass the empty default, which also wipes the reason of an earlier
    // failure. The code is handed back so that a method can record and return it in one statement.
    error_ = error;
    errorText_ = std::move(text);
    return error;
}

const Printer* PrintSession::currentPrinter() const
{
    const auto& list = printers();
    // The first printer in the list is the current one. The pointer leads into the shared list and
    // holds until that list is replaced.
    return list.empty() ? nullptr : &list.front();
}

PageFormat PrintSession::defaultPageFormat() const
{
    PageFormat format;
    if (const Printer* printer = currentPrinter()) {
        // Zero means that no square resolution has been found yet. From 600 by 300, 300 by 300 and
        // 150 by 150 the result is 150; with no printer or no square entry the format keeps its
        // own 72 dpi.
        double best = 0;
        for (const Resolution& r : printer->resolutions)
            if (r.horizontal == r.vertical && (best == 0 || r.horizontal < best))
                best = r.horizontal;
        if (best > 0)
            format.resolution = {best, best};
    }
    return format;
}

int32_t PrintSession::validatePageFormat(PageFormat& format) const
{
    return format.isValid() ? kNoError : kInvalidFormat;
}

int32_t PrintSession::beginDocument(const PageFormat& format, const PrintSettings& settings,
                                    const Destination& destination)
{
    if (job_)
        return fail(kBadState);
    if (!format.isValid())
        return fail(kInvalidFormat);
    // The job is built in a local and moved into job_ only after everything has opened. A failure
    // on the way therefore leaves the session without a job, ready for another beginDocument.
    auto job = std::make_unique<Job>();
    job->format = format;
    job->settings = settings;
    job->destination = destination;
    if (destination.kind != Destination::Kind::pngFiles) {
        if (destination.kind == Destination::Kind::printer) {
            const char* tmp = std::getenv("TMPDIR");
            std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumetra-print-XXXXXX";
            // mkstemp writes the chosen name over the X's in place, so it needs a writable buffer
            // with its own terminator.
            std::vector<char> name(base.begin(), base.end());
            name.push_back('\0');
            // This creates the file and so reserves the name. The descriptor is closed again
            // because cairo opens the file by its path.
            const int fd = ::mkstemp(name.data());
            if (fd < 0)
                return fail(kWriteFailed, systemReason(errno));
            ::close(fd);
            job->pdfPath = name.data();
        } else {
            if (destination.path.empty())
                return fail(kWriteFailed, "No file was named.");
            std::string reason;
            if (!isWritableTarget(destination.path, reason))
                return fail(kWriteFailed, reason);
            // Runs after the target check and before the new temporary exists. The final name
            // stays untouched until endDocument renames over it.
            removeStaleTemporaries(destination.path);
            job->pdfPath = temporaryBeside(destination.path);
        }
        // A PDF surface is measured in points, already turned for the orientation: A4 landscape is
        // 842 by 595. The resolution comes in later, as a scale on each page.
        job->pdf = cairo_pdf_surface_create(job->pdfPath.c_str(), format.sheetWidth(), format.sheetHeight());
        // cairo reports failure through the status of a surface that is never null, and even a
        // failed surface has to be destroyed.
        if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
            const std::string reason = cairo_status_to_string(cairo_surface_status(job->pdf));
            cairo_surface_destroy(job->pdf);
            job->pdf = nullptr;
            std::error_code ignored;
            std::filesystem::remove(job->pdfPath, ignored);
            return fail(kWriteFailed, reason);
        }
    } else if (destination.path.empty()) {
        return fail(kWriteFailed, "No file was named.");
    }
    job_ = std::move(job);
    pagesDone_ = 0;
    error_ = kNoError;
    errorText_.clear();
    return kNoError;
}

raster::Port* PrintSession::beginPage()
{
    if (!job_ || job_->inPage) {
        fail(kBadState);
        return nullptr;
    }
    // The pixel map can be large: A4 at 300 dpi is 2329 by 3358 pixels of 32 bits, about 31
    // million bytes. A failed allocation becomes an error code here, and inPage stays false so no
    // page is left open.
    try {
        job_->page = std::make_unique<raster::PixelMap>(job_->format.pagePixelWidth(), job_->format.pagePixelHeight(), 32);
    } catch (const std::exception&) {
        fail(kDrawFailed, "The page does not fit in memory.");
        return nullptr;
    }
    job_->page->clear(0xFF);
    job_->port = std::make_unique<raster::Port>(*job_->page);
    job_->inPage = true;
    return job_->port.get();
}

// Null for a vector page as well, which has no pixel map. The pointer is good until endPage.
const raster::PixelMap* PrintSession::pagePixels() const { return job_ && job_->inPage ? job_->page.get() : nullptr; }

bool PrintSession::writesPdf() const { return job_ && job_->pdf; }

VectorPage* PrintSession::beginVectorPage()
{
    if (!job_ || job_->inPage || !job_->pdf) {
        fail(kBadState);
        return nullptr;
    }
    // Made with the first vector page and then shared, so later pages reuse the faces already
    // opened.
    if (!job_->fonts)
        job_->fonts = VectorPage::makeFonts();
    job_->vectorPage = std::make_unique<VectorPage>(job_->pdf, job_->format, job_->fonts);
    job_->inPage = true;
    return job_->vectorPage.get();
}

int32_t PrintSession::endVectorPage()
{
    Job& job = *job_;
    // Cleared before finishing, so the page counts as closed even when it fails and endDocument
    // can still be called.
    job.inPage = false;
    std::string reason;
    const bool finished = job.vectorPage->finish(reason);
    job.vectorPage.reset();
    if (!finished)
        return fail(kDrawFailed, reason);
    ++pagesDone_;
    return kNoError;
}

int32_t PrintSession::endPage()
{
    if (!job_ || !job_->inPage)
        return fail(kBadState);
    // vectorPage is set only between beginVectorPage and endVectorPage, so it tells which kind of
    // page is open.
    const int32_t result = job_->vectorPage ? endVectorPage() : deliverPage();
    // Only the first failure is kept, as the cause endDocument will report. Later pages can still
    // be drawn, but the job can no longer succeed.
    if (result != kNoError && job_->pageError == kNoError) {
        job_->pageError = result;
        job_->pageErrorText = errorText_;
    }
    // The port draws into the page's pixels, so it goes first.
    job_->port.reset();
    job_->page.reset();
    return result;
}

int32_t PrintSession::deliverPage()
{
    Job& job = *job_;
    job.inPage = false;
    const raster::PixelMap& page = *job.page;
    if (job.pdf) {
        // The page's pixels as an image, scaled from the resolution to points and placed
        // at the printable area's offset on the sheet.
        cairo_surface_t* image =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width(), page.height());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return fail(kDrawFailed, "The page does not fit in memory.");
        }
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        // A row may be padded beyond width * 4 bytes, so rows are found by the stride. The product
        // is taken in 64 bits because a large page can exceed what an int holds.
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < page.height(); ++y) {
            auto* out = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
            for (int x = 0; x < page.width(); ++x)
                out[x] = page.value(x, y) & 0xFFFFFF;
        }
        // cairo must be told that its pixels were changed directly, just as the flush above comes
        // before touching them.
        cairo_surface_mark_dirty(image);
        cairo_t* cr = cairo_create(job.pdf);
        const Rect b = job.format.sheetBorder();
        // The shift is in points and must come before the scale, or it would shrink along with the
        // pixels. At 300 dpi the scale is 0.24, so 2329 pixels cover 558.96 points.
        cairo_translate(cr, b.left, b.top);
        cairo_scale(cr, 72.0 / job.format.resolution.horizontal, 72.0 / job.format.resolution.vertical);
        cairo_set_source_surface(cr, image, 0, 0);
        // Pixels stay pixels: a renderer at the page's resolution sees them unblurred.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_show_page(cr);
        // Read before the context is destroyed. cairo keeps the first error in the context, so
        // this one check covers all the calls above.
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        if (status != CAIRO_STATUS_SUCCESS)
            return fail(kDrawFailed, cairo_status_to_string(status));
    } else {
        std::string base = job.destination.path;
        // "out.png" and "out" both give "out-1.png" for the first page. A path that is just ".png"
        // is kept whole, since cutting it would leave no name.
        if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0)
            base.resize(base.size() - 4);
        const std::string path = base + "-" + std::to_string(pagesDone_ + 1) + ".png";
        std::string reason;
        if (!raster::writePng(page, path, false, &reason))
            return fail(kWriteFailed, reason);
        // Listed so that discardJob can delete it if a later page fails or the job is abandoned.
        job.written.push_back(path);
    }
    ++pagesDone_;
    return kNoError;
}

int32_t PrintSession::endDocument()
{
    if (!job_ || job_->inPage)
        return fail(kBadState);
    if (job_->pageError != kNoError) {
        // What was written goes.
        const int32_t error = job_->pageError;
        // Copied out first, since discardJob destroys the job that holds it. fail comes after, so
        // that error() ends up with the page's own error.
        std::string text = job_->pageErrorText;
        discardJob();
        return fail(error, std::move(text));
    }
    // Taken out of the session at once, so each return below leaves it ready for the next
    // beginDocument.
    std::unique_ptr<Job> job = std::move(job_);
    if (!job->pdf) {
        job->written.clear(); // kept
        return kNoError;
    }
    // Finishing writes what cairo still holds back, including the end of the PDF. A full disk may
    // show only now, so the status is read after this call and before the surface is released.
    cairo_surface_finish(job->pdf);
    const cairo_status_t status = cairo_surface_status(job->pdf);
    cairo_surface_destroy(job->pdf);
    job->pdf = nullptr;
    std::error_code ignored;
    if (status != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(job->pdfPath, ignored);
        return fail(kWriteFailed, cairo_status_to_string(status));
    }
    if (job->destination.kind == Destination::Kind::printer) {
        std::vector<std::string> arguments;
        if (!job->destination.printerName.empty()) {
            arguments.push_back("-d");
            arguments.push_back(job->destination.printerName);
        }
        if (job->settings.copies > 1) {
            arguments.push_back("-n");
            arguments.push_back(std::to_string(job->settings.copies));
        }
        // Ends the options, so the path cannot be read as one. Queue "office" with 3 copies runs:
        // lp -d office -n 3 -- followed by the temporary's path.
        arguments.push_back("--");
        arguments.push_back(job->pdfPath);
        std::string reason;
        const int32_t result = runSpooler(spoolerProgram(), arguments, &reason);
        // Removed whatever the outcome, but only after runSpooler has waited for the program to
        // exit.
        std::filesystem::remove(job->pdfPath, ignored);
        return result == kNoError ? kNoError : fail(result, reason);
    }
    std::error_code error;
    // On POSIX the rename replaces an existing target in one step, so a reader sees either the old
    // file or the whole new one. If it fails, the old file stays and the temporary is removed.
    std::filesystem::rename(job->pdfPath, job->destination.path, error);
    if (error) {
        std::filesystem::remove(job->pdfPath, ignored);
        return fail(kWriteFailed, error.message());
    }
    return kNoError;
}

int32_t runSpooler(const std::string& program, const std::vector<std::string>& arguments, std::string* reason)
{
    // The pointers borrow from program and arguments, which outlive the call. posix_spawnp expects
    // the program's name first and a null at the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program is looked up on PATH and inherits this process's environment. The error comes
    // back as the return value and not through errno, which is why spawned is what gets tested and
    // translated.
    const int spawned = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        if (reason)
            *reason = systemReason(spawned);
        return spawned == ENOENT ? kNoSpooler : kSpoolerFailed;
    }
    int status = 0;
    // A signal can interrupt the wait while the child is still running, so EINTR waits again.
    // Giving up there would let the caller delete the file too early.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            if (reason)
                *reason = systemReason(errno);
            return kSpoolerFailed;
        }
    }
    // WEXITSTATUS means something only after a normal exit. A spooler ended by a signal is
    // reported with status -1.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return kNoError;
    if (reason)
        *reason = "The spooler " + program + " failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ").";
    return kSpoolerFailed;
}

} // namespace lumetra::print
