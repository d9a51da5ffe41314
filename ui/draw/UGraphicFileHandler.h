#pragma once
// Image file handlers: a process-wide registry from a file type to the reader and writer of
// its images, and the three handlers (BMP, PNG through libpng, flat Photoshop files). The
// file types and their content probes are those of persistence/files/ProgramFileTypes.h.
//
// Image files are outside data: every reader bounds what it reads by the file's own
// lengths and refuses images wider or higher than PixelMap::kMaxExtent or larger than
// kMaxPngPixels, with "Image too large!", before making any pixels.

#include <cstdint>
#include <string>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class FFileType;
class FStream;
class UAbstractPalette;
class UBitmap;
class UDIBitmap;

class UGraphicFileHandler : public FShared {
    LUMETRA_DECLARE_CLASS(UGraphicFileHandler, FShared)
public:
    static constexpr const char* kTooLarge = "Image too large!";

    // Decodes the stream into the bitmap at the requested depth (0 = the file's own). A
    // failed read leaves the bitmap with what it had reached.
    virtual bool read(UDIBitmap* bitmap, FStream* stream, int32_t depth) = 0;
    virtual bool canWrite() { return true; }
    // The writing options' view; the handlers here have none yet.
    virtual CmObject* createOptionsView() { return nullptr; }
    virtual bool write(UBitmap* bitmap, FStream* stream) = 0;
    // The last error message, "" when none.
    virtual const char* getLastError() { return lastError_.c_str(); }

    // The registry owns the handler from then on; a type already registered keeps its
    // first handler.
    static void registerHandler(const FFileType& type, UGraphicFileHandler* handler);
    static UGraphicFileHandler* findHandler(const FFileType& type);
    // Gives the bitmap the size and pixels of the depth; false without pixels.
    static bool createBitmap(UDIBitmap* bitmap, const UPoint& size, int32_t depth, const UAbstractPalette* palette);
    virtual void didRead(UDIBitmap*) {}
    // Whether an image of that size may be read.
    static bool sizeAllowed(int64_t width, int64_t height);
    // The bytes from the stream's position to its end; -1 when the stream cannot tell.
    static int64_t remainingBytes(FStream& stream);
    // Empties the registry and lets the handlers register again (tests).
    static void resetRegistryForTesting();

protected:
    std::string lastError_;
};

class UBitmapFileHandler : public UGraphicFileHandler {
    LUMETRA_DECLARE_CLASS(UBitmapFileHandler, UGraphicFileHandler)
public:
    bool read(UDIBitmap* bitmap, FStream* stream, int32_t depth) override;
    bool write(UBitmap* bitmap, FStream* stream) override;
};

class PngFileHandler : public UGraphicFileHandler {
    LUMETRA_DECLARE_CLASS(PngFileHandler, UGraphicFileHandler)
public:
    bool read(UDIBitmap* bitmap, FStream* stream, int32_t depth) override;
    bool write(UBitmap* bitmap, FStream* stream) override;
    const char* getLastWarning() const { return lastWarning_.c_str(); }
    // The writing option: files written Adam7-interlaced.
    void setInterlaced(bool on) { interlaced_ = on; }
    bool isInterlaced() const { return interlaced_; }
    // A frame "Portable Network Graphics" with the "Interlaced" check box over the option;
    // the caller owns it. Made by the controls layer (null until it installs its maker).
    CmObject* createOptionsView() override;
    using OptionsViewMaker = CmObject* (*)(PngFileHandler& handler);
    static void setOptionsViewMaker(OptionsViewMaker maker);

    // Where the "Software" text's application name and version come from (the windows
    // layer installs the application's).
    using CreatorSource = void (*)(std::string& name, std::string& version);
    static void setCreatorSource(CreatorSource source);

    // libpng's callbacks.
    void storeError(const char* message) { lastError_ = message ? message : ""; }
    void storeWarning(const char* message) { lastWarning_ = message ? message : ""; }

private:
    std::string lastWarning_;
    bool interlaced_ = false;
};

class PsdFileHandler : public UGraphicFileHandler {
    LUMETRA_DECLARE_CLASS(PsdFileHandler, UGraphicFileHandler)
public:
    bool read(UDIBitmap* bitmap, FStream* stream, int32_t depth) override;
    bool write(UBitmap* bitmap, FStream* stream) override;
    // No text unless the image was refused for its size.
    const char* getLastError() override { return lastError_.empty() ? nullptr : lastError_.c_str(); }

    struct Header {
        int16_t channels = 0;
        uint32_t rows = 0;
        uint32_t columns = 0;
    };
    // Reads the header: "8BPS", version 1, 1 to 4 channels, depth 8, RGB mode.
    static bool readHeader(FStream& stream, Header& out);
};

// The stream's byte order for the duration of a handler's read or write.
class ByteOrderScope {
public:
    ByteOrderScope(FStream& stream, int16_t order);
    ~ByteOrderScope();
    ByteOrderScope(const ByteOrderScope&) = delete;
    ByteOrderScope& operator=(const ByteOrderScope&) = delete;

private:
    FStream& stream_;
    int16_t saved_;
};

// Registers the handler with its file type (the BMP one runs on the first image read; the
// PNG and Photoshop ones are the start-up hooks "PngFileHandler" and "PsdFileHandler").
bool registerBitmapFileHandler();
// registerBitmapFileHandler the first time (and again after a registry reset).
void ensureBitmapFileHandler();
bool registerPngFileHandler();
bool registerPsdFileHandler();

} // namespace lumetra
