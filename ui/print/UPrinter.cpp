/*
 * Runs a print job from the print dialog to the finished document, and keeps the page format,
 * margins and orientation that jobs in the process share. A job goes through beginDocument, then
 * beginPage or beginPageDevice paired with endPage for each page, then endDocument, on the one
 * session the printer object holds. A page is drawn either into a raster port made current for its
 * duration or, when the session writes PDF, through a separate vector device. Margins and
 * orientation pass through a settings section, by hooks that stay idle until enableSettings; the
 * page format is flattened into an archive instead.
 */
#include "ui/print/UPrinter.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/object/Registration.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/dialogs/PrintDialog.h"
#include "platform/print/PrintSession.h"
#include "platform/raster/Graphics.h"
#include "ui/print/UVectorPageDevice.h"
#include "ui/windows/UAlert.h"

#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace lumetra {

namespace {

constexpr const char* kSection = "UPrinter";
constexpr int32_t kSectionVersion = 0;

// Shared by all printer objects, so a changed margin or format outlives the job that changed it.
struct PrinterState {
    // Empty until ensurePageFormat or setPageFormat fills it; getPageFormat then returns null.
    std::optional<print::PageFormat> pageFormat;
    URect margins{UPrinter::kDefaultMargin, UPrinter::kDefaultMargin, UPrinter::kDefaultMargin,
                  UPrinter::kDefaultMargin};
    int16_t orientation = 0;
    bool settingsEnabled = false;
};

// The state is allocated on first use and never deleted, so it can still be reached while other
// static objects are destroyed at exit.
PrinterState& state()
{
    static PrinterState* s = new PrinterState();
    return *s;
}

// Asks a short-lived session for its default; without a session the default-constructed format
// stands in, so a format always comes back.
print::PageFormat defaultFormat()
{
    if (auto session = print::PrintSession::create())
        return session->defaultPageFormat();
    return print::PageFormat{};
}

// The stored margins and orientation become those in effect.
void applyStoredSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    if (!section)
        return;
    // Without a stored rectangle the margins in effect stay, while the orientation below is taken
    // over regardless.
    if (CmObject* object = section->getObject("Margins", "URect")) {
        const URect& stored = *static_cast<URect*>(object);
        state().margins = URect(stored.left, stored.top, stored.right, stored.bottom);
    }
    state().orientation = int16_t(section->getInt("Orientation"));
}

print::Destination destinationOf(const dialogs::PrintDialogAnswer& answer)
{
    print::Destination d;
    switch (answer.output) {
    case dialogs::PrintDialogAnswer::Output::pdfFile: d.kind = print::Destination::Kind::pdfFile; break;
    case dialogs::PrintDialogAnswer::Output::pngFiles: d.kind = print::Destination::Kind::pngFiles; break;
    case dialogs::PrintDialogAnswer::Output::printer: d.kind = print::Destination::Kind::printer; break;
    }
    // Path and printer name are both passed on whatever the kind.
    d.path = answer.path;
    d.printerName = answer.printer;
    return d;
}

CmObject* createPrinter() { return new UPrinter(); }

bool startPrinter() { return true; }
bool stopPrinter()
{
    // Only the page format is dropped; margins, orientation and the enabled flag stay.
    state().pageFormat.reset();
    return true;
}

} // namespace

UPrinter::UPrinter()
{
    // The port current at construction is the one endPage and the destructor put back.
    savedPort_ = portSwitch().port();
    stateCache_ = initStateCache();
    ownsStateCache_ = true;
    // May be null, so the job and page methods test it before use.
    session_ = print::PrintSession::create();
}

UPrinter::~UPrinter()
{
    // A page left open is ended first, because endPage still needs the session that is released
    // next.
    if (inPage_)
        endPage();
    session_.reset();
    portSwitch().setPort(savedPort_);
}

void UPrinter::enableSettings()
{
    // The store ran its load hooks at start-up, before any job could enable them: the
    // first job applies what they found.
    if (!state().settingsEnabled) {
        // Besides making later calls do nothing here, the flag lets the load and save hooks act
        // from now on.
        state().settingsEnabled = true;
        applyStoredSettings();
    }
}

bool UPrinter::areSettingsEnabled() { return state().settingsEnabled; }

print::PageFormat* UPrinter::getPageFormat() { return state().pageFormat ? &*state().pageFormat : nullptr; }

// The reference points into the shared state: it is no longer valid once the format is emptied, by
// setPageFormat with null, stopPrinter or resetForTesting.
print::PageFormat& UPrinter::ensurePageFormat()
{
    if (!state().pageFormat)
        state().pageFormat = defaultFormat();
    return *state().pageFormat;
}

// The format is copied in; null empties it, so the next ensurePageFormat fetches the default
// again.
void UPrinter::setPageFormat(const print::PageFormat* format)
{
    if (format)
        state().pageFormat = *format;
    else
        state().pageFormat.reset();
}

URect& UPrinter::margins() { return state().margins; }
int16_t& UPrinter::orientationWord() { return state().orientation; }

void UPrinter::resetForTesting()
{
    // This clears the enabled flag too, so the next enableSettings applies the stored settings
    // again.
    state() = PrinterState{};
}

// False covers a cancelled dialog as well as a failure. The range works both ways: its pageCount
// goes in as the highest page on offer, and it comes back holding the chosen first page and the
// number of pages.
bool UPrinter::beginDocument(UPageRange* range)
{
    if (!session_) {
        showNoteAlert(kSessionFailed);
        return false;
    }
    if (!printSettings_)
        printSettings_ = std::make_unique<print::PrintSettings>();
    // Without a range, the limits already in the print settings are kept.
    if (range) {
        printSettings_->minPage = 1;
        printSettings_->maxPage = range->pageCount;
    }
    print::PageFormat& format = ensurePageFormat();
    if (session_->validatePageFormat(format) != print::kNoError)
        return false;

    dialogs::PrintDialogRequest request;
    request.minPage = printSettings_->minPage;
    request.maxPage = printSettings_->maxPage;
    for (const print::Printer& printer : print::printers())
        request.printers.push_back(printer.name);
    const dialogs::PrintDialogAnswer answer = dialogs::printDialogBackend().run(request);
    if (!answer.confirmed)
        return false;
    printSettings_->firstPage = answer.firstPage;
    printSettings_->lastPage = answer.lastPage;
    printSettings_->copies = answer.copies;

    if (range) {
        // Pages 3 to 7 give firstPage 3 and pageCount 5. The range is rewritten before the session
        // starts the document, so it has changed even when that start fails.
        const int32_t first = answer.firstPage, last = answer.lastPage;
        range->firstPage = first;
        // 9999 and above (as unsigned, so negative values too) stand for every page.
        range->pageCount = uint32_t(last) >= 9999u ? 9999 : last - first + 1;
    }
    if (session_->beginDocument(format, *printSettings_, destinationOf(answer)) != print::kNoError) {
        reportFailure();
        return false;
    }
    return true;
}

bool UPrinter::endDocument()
{
    if (!session_)
        return false;
    if (session_->endDocument() != print::kNoError) {
        reportFailure();
        return false;
    }
    return true;
}

// Needs a session, which both callers have tested. A failure without an error text shows no alert,
// and the caller's false is then the only sign of it.
void UPrinter::reportFailure() const
{
    // The user chose where the job goes: what kept it from getting there is theirs to know.
    const std::string& reason = session_->errorText();
    if (reason.empty())
        return;
    const std::string message = std::string(kJobFailed) + "\n" + reason;
    showNoteAlert(message.c_str());
}

bool UPrinter::beginPage()
{
    // Pages do not nest: a second begin before endPage is refused.
    if (!session_ || inPage_)
        return false;
    raster::Port* port = session_->beginPage();
    if (!port)
        return false;
    pagePort_ = port;
    inPage_ = true;
    // The device draws into the page's port; its settings are pushed afresh.
    portSwitch().setPort(port);
    clearStateCache();
    return true;
}

// Drawing must go through the returned device, which is the printer itself for a raster page and a
// vector device otherwise. Null means no page was begun.
UDrawDevice* UPrinter::beginPageDevice()
{
    if (!session_ || inPage_)
        return nullptr;
    if (!session_->writesPdf())
        return beginPage() ? this : nullptr;
    print::VectorPage* page = session_->beginVectorPage();
    if (!page)
        return nullptr;
    // Drawing code may keep a reference past the page: the device outlives it, detached.
    vectorDevice_ = new UVectorPageDevice(page);
    inPage_ = true;
    return vectorDevice_;
}

bool UPrinter::endPage()
{
    if (!session_ || !inPage_)
        return false;
    inPage_ = false;
    if (vectorDevice_) {
        // Detached before the session ends the page, so that a device someone still references no
        // longer holds that page. The release gives up only the printer's own reference. The
        // current port was not switched for a vector page, so none is restored.
        vectorDevice_->detach();
        vectorDevice_->release();
        vectorDevice_ = nullptr;
        return session_->endPage() == print::kNoError;
    }
    forgetPort(pagePort_);
    pagePort_ = nullptr;
    // The saved port is current again before the session finishes the page whose port was in use.
    portSwitch().setPort(savedPort_);
    return session_->endPage() == print::kNoError;
}

// Even kinds up to 4 answer in units of the format's resolution, and the odd kind after each gives
// the same pair in millimetres: 0 and 1 the page size, 2 and 3 the paper size, 4 and 5 the page
// origin's distance from the paper's corner. Kind 6 is the resolution itself. A paper 3000 units
// wide at 300 per inch is 10 inches, which kind 3 then divides by the inches in a millimetre.
bool UPrinter::getPageGeometry(int32_t kind, float out[2]) const
{
    const print::PageFormat* format = getPageFormat();
    if (!format)
        return false;
    const print::Rect page = format->adjustedPageRect();
    const print::Rect paper = format->adjustedPaperRect();
    const double h = format->resolution.horizontal, v = format->resolution.vertical;
    // The millimetre kinds divide the value already rounded to float.
    auto millimetres = [](float value, double resolution) { return float(double(value) / kInchPerMillimetre / resolution); };
    switch (kind) {
    case 0:
    case 1:
        out[0] = float(page.right - page.left);
        out[1] = float(page.bottom - page.top);
        break;
    case 2:
    case 3:
        out[0] = float(paper.right - paper.left);
        out[1] = float(paper.bottom - paper.top);
        break;
    case 4:
    case 5:
        // The paper's corner is relative to the page's origin, so a paper rectangle starting at
        // -18, -36 gives 18, 36.
        out[0] = float(-paper.left);
        out[1] = float(-paper.top);
        break;
    case 6:
        out[0] = float(h);
        out[1] = float(v);
        return true;
    default:
        // Kinds above 6 succeed with the output untouched, negative ones fail; a caller must not
        // read the values for either.
        return kind > 6;
    }
    if (kind == 1 || kind == 3 || kind == 5) {
        out[0] = millimetres(out[0], h);
        out[1] = millimetres(out[1], v);
    }
    return true;
}

int32_t UPrinter::getResolution() const
{
    float values[2];
    // Without a page format there is nothing to ask: the screen's resolution.
    if (!getPageGeometry(6, values))
        return 72;
    return int32_t(values[0]);
}

int32_t UPrinter::getMaxResolution() const
{
    const print::Printer* printer = session_ ? session_->currentPrinter() : nullptr;
    if (!printer || !printer->queryable)
        return 72;
    int32_t best = 0;
    // Only resolutions equal in both directions count: of 600 by 600 and 1200 by 600, the answer
    // is 600.
    for (const print::Resolution& r : printer->resolutions)
        if (r.horizontal == r.vertical && r.horizontal > best)
            best = int32_t(r.horizontal);
    return best;
}

// Changes an existing page format only; it does not create one as ensurePageFormat does.
bool UPrinter::setResolution(int32_t dpi)
{
    print::PageFormat* format = getPageFormat();
    if (!format)
        return false;
    print::PageFormat changed = *format;
    changed.resolution = {double(dpi), double(dpi)};
    // A resolution the page cannot be drawn at is refused, and the format stays.
    if (!changed.isValid())
        return false;
    *format = changed;
    return true;
}

bool UPrinter::getMargins(float topLeft[2], float bottomRight[2]) const
{
    // The stored whole numbers are ten times the values handed out: 125 comes back as 12.5.
    const URect& m = margins();
    topLeft[0] = float(m.left) / 10;
    topLeft[1] = float(m.top) / 10;
    bottomRight[0] = float(m.right) / 10;
    bottomRight[1] = float(m.bottom) / 10;
    return true;
}

bool UPrinter::setMargins(const float topLeft[2], const float bottomRight[2])
{
    // Margins read from a file may be anything: one that is no number or has no 32-bit
    // value leaves all four as they are.
    const float given[4] = {topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]};
    int32_t scaled[4] = {};
    // All four are checked before any is stored. The range test must precede the cast, since
    // converting a double outside the 32-bit range is undefined.
    for (int i = 0; i < 4; ++i) {
        const double tenths = 10.0 * double(given[i]);
        if (!std::isfinite(tenths) || tenths < double(INT32_MIN) || tenths > double(INT32_MAX))
            return false;
        // The cast drops what is left after the first decimal: 12.56 is stored as 125.
        scaled[i] = int32_t(tenths);
    }
    margins() = URect(scaled[0], scaled[1], scaled[2], scaled[3]);
    return true;
}

// Writes a 32-bit byte count and then the flattened format; a count of 0 stands for no page
// format.
bool USavePrinterSettings::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    const print::PageFormat* format = UPrinter::getPageFormat();
    if (!format)
        return stream->writeInt32(0);
    const std::vector<uint8_t> bytes = format->flatten();
    return stream->writeInt32(int32_t(bytes.size())) && stream->writeBytes(bytes.data(), int64_t(bytes.size()));
}

bool USavePrinterSettings::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t length = 0;
    if (!stream || !stream->readInt32(length))
        return false;
    // The format in effect stays as it is, rather than being emptied.
    if (length == 0)
        return true;
    // Checked before the buffer is allocated, so a damaged count cannot ask for a huge one.
    if (length < 0 || length > kMaxLength)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!stream->readBytes(bytes.data(), length))
        return false;
    const std::optional<print::PageFormat> format = print::PageFormat::unflatten(bytes.data(), bytes.size());
    // Bytes that do not form a page format empty the current one, yet the read succeeds, as the
    // stream has been consumed to the record's end.
    UPrinter::setPageFormat(format ? &*format : nullptr);
    return true;
}

void loadPrinterSettings()
{
    if (UPrinter::areSettingsEnabled())
        applyStoredSettings();
}

void savePrinterSettings()
{
    // Until a job has enabled the settings, the stored values have not been applied, and saving
    // would replace them with the defaults.
    if (!UPrinter::areSettingsEnabled())
        return;
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    if (!section)
        return;
    const URect& m = UPrinter::margins();
    if (CmObject* object = section->getObject("Margins", "URect")) {
        URect& stored = *static_cast<URect*>(object);
        stored.left = m.left;
        stored.top = m.top;
        stored.right = m.right;
        stored.bottom = m.bottom;
    } else {
        section->setObject("Margins", new URect(m.left, m.top, m.right, m.bottom));
    }
    section->setInt("Orientation", 0);
}

void registerPrinterClasses()
{
    registerClass<UPrinter>(UPhysicalDrawDevice::classRecord(), &createPrinter);
    registerVectorPageDeviceClasses();
    registerClass<USavePrinterSettings>(CmObject::classRecord(), &createDefaultInstance<USavePrinterSettings>);
    // Being static, the two hooks are constructed once, however often this function runs.
    static FInitializer startHook(&startPrinter, "UPrinter", nullptr, FHookScope::kProgram);
    static FTerminator stopHook(&stopPrinter, "UPrinter", FHookScope::kProgram);
    FDefaultPool::addLoadHook(&loadPrinterSettings);
    FDefaultPool::addSaveHook(&savePrinterSettings);
    // The margins are stored as a URect object, so the pool is told to accept that class.
    FDefaultPool::allowObjectClass("URect");
}

} // namespace lumetra
