#pragma once
// The drawing device of a print job. A job makes one printer on the stack, enables the
// printer settings, lets the user confirm the print dialog (beginDocument), draws each
// page between beginPage and endPage with the ordinary drawing operations (into the
// page's port, which is current meanwhile) and finishes with endDocument. A job that asks
// beginPageDevice instead draws a PDF's pages as vectors on a page device of their own.
//
// What describes the paper is process-wide and shared by every printer: the page format,
// the margins (hundredths of a millimetre) and the orientation word. The margins and the
// orientation are kept in the settings section "UPrinter" once a job has enabled them.
// USavePrinterSettings carries the page format through a document's archive.

#include "ui/draw/UPhysicalDrawDevice.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class UVectorPageDevice;

namespace print {
class PrintSession;
struct PageFormat;
struct PrintSettings;
} // namespace print

// The page range a job hands to beginDocument: in, the document's pages; out, the pages
// to print from firstPage (counted from 1).
struct UPageRange {
    int32_t pageCount = 0;
    int32_t firstPage = 1;
};

class UPrinter : public UPhysicalDrawDevice {
    LUMETRA_DECLARE_CLASS(UPrinter, UPhysicalDrawDevice)
public:
    // The program's inch per millimetre.
    static constexpr double kInchPerMillimetre = 0.039375;
    static constexpr int32_t kDefaultMargin = 1500;
    static constexpr const char* kSessionFailed = "Print Session could not be initialized.";
    static constexpr const char* kJobFailed = "The document could not be printed.";

    UPrinter();
    ~UPrinter() override;

    int32_t getMinCoordinate() const override { return -1; }
    int32_t getMaxCoordinate() const override { return 32000; }

    // The settings are loaded and saved from now on; the first call applies those stored.
    static void enableSettings();
    static bool areSettingsEnabled();
    // Nothing to do before the dialog; kept for the jobs that call it.
    void prepare() {}

    bool beginDocument(UPageRange* range);
    bool endDocument();
    // A page drawn on this device, into the page's pixels.
    bool beginPage();
    // A page drawn as the job's output draws best: a job that goes out as a PDF (a file or
    // the spooler) draws it as vectors on a page device, PNG pages into pixels on this
    // device. The device to draw on until endPage, or null when no page began.
    UDrawDevice* beginPageDevice();
    bool endPage();

    // Kinds 0..6 (sizes in pixels and millimetres, the printable offset, the resolution);
    // false, out untouched, without a page format; a kind above 6 true, out untouched.
    bool getPageGeometry(int32_t kind, float out[2]) const;
    // The page format's horizontal resolution; 72 when there is no page format.
    int32_t getResolution() const;
    // The largest square resolution of the printer: 72 when it cannot be asked, 0 when it
    // offers none.
    int32_t getMaxResolution() const;
    bool setResolution(int32_t dpi);
    // In tenths of the stored unit: millimetres.
    bool getMargins(float topLeft[2], float bottomRight[2]) const;
    bool setMargins(const float topLeft[2], const float bottomRight[2]);
    int16_t getOrientation() const { return 0; }
    bool setOrientation(int16_t) { return true; }
    // The page setup dialog with the margin fields; true when the user accepted.
    bool pageSetup();

    bool hasSession() const { return session_ != nullptr; }
    print::PrintSession* getSession() const { return session_.get(); }
    const print::PrintSettings* getPrintSettings() const { return printSettings_.get(); }

    // --- the process-wide state
    // The page format; null until the first dialog, page setup or settings record.
    static print::PageFormat* getPageFormat();
    // A default format when there is none yet (from a session's defaults).
    static print::PageFormat& ensurePageFormat();
    static void setPageFormat(const print::PageFormat* format);
    static URect& margins();
    static int16_t& orientationWord();
    // The start state (tests): no page format, default margins, settings not enabled.
    static void resetForTesting();

private:
    // A note with the session's reason for a job that could not be written or spooled.
    void reportFailure() const;

    std::unique_ptr<print::PrintSession> session_;
    std::unique_ptr<print::PrintSettings> printSettings_;
    raster::Port* pagePort_ = nullptr;
    UVectorPageDevice* vectorDevice_ = nullptr; // the vector page's device, while it lasts
    bool inPage_ = false;
};

// Carries the page format through an archive: int32 length, then the flattened format
// (0: none).
class USavePrinterSettings : public CmObject {
    LUMETRA_DECLARE_CLASS(USavePrinterSettings, CmObject)
public:
    // The longest record read; longer ones (and negative lengths) are refused.
    static constexpr int32_t kMaxLength = 64 * 1024;
    CmObject* clone() const override { return new USavePrinterSettings(*this); }
    bool write(FArchive& archive) override;
    // A length of 0 keeps the current format; bytes that are not a page format leave none.
    // False when the stream ends early or the length is refused.
    bool read(FArchive& archive) override;
};

// The settings hooks (the store calls them).
void loadPrinterSettings();
void savePrinterSettings();

void registerPrinterClasses();

} // namespace lumetra
