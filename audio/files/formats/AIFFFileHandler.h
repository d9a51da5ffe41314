#pragma once
// AIFFFileHandler: AIFF and AIFC files, and REX loop files (AIFF with a slice chunk).
// It parses an existing header into the file's format, length, loops (markers and the
// instrument's sustain and release loops) and the slice record "RexAttribute", writes
// the header of a new file and brings a written header up to date. Integer, byte-swapped
// ('sowt') and 32-bit floating-point data are read; other compressions are refused.
//
// Slices are kept and written in full; they are auditioned through a REX2 handler over
// the same file, made on the first hasRexData and kept with this handler (which needs the
// REX loop library: without one the preview operations answer false or 0).
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>

namespace lumetra {

class FFileType;
class REX2FileHandler;

class AIFFFileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(AIFFFileHandler, AudioFileHandler)
public:
    static constexpr double kMaxSampleRate = 384000.0;

    // Sets the file's maxLoops to 1.
    explicit AIFFFileHandler(AudioFile* file);
    AIFFFileHandler(const AIFFFileHandler&) = delete;
    AIFFFileHandler& operator=(const AIFFFileHandler&) = delete;
    ~AIFFFileHandler() override;

    // A file whose sample type is unset (0) gets 2 for 32 bits, else 1.
    bool openWrite() override;
    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader(bool force) override;
    void importAttributes(CmArray& attributeList) override { (void)attributeList; }
    // With "RexAttribute": the REX2 handler over this file, opened for reading, answers.
    bool hasRexData() override;
    bool startRexPreview() override;
    bool stopRexPreview() override;
    bool renderRexPreview(int64_t frames, float** buffers) override;
    int64_t getRexPreviewLength() override;

    // The AIFF type for index 0, the AIFC type for 1, none otherwise.
    static const FFileType* getFileType(int32_t index);
    static const FFileType* getRexFileType();
    // "FORM", size, then 'AIFF' (or 'AIFC') in the first 12 bytes.
    static const FFileType* probeAiff(const void* bytes, int32_t count);
    static const FFileType* probeAifc(const void* bytes, int32_t count);
    // The start-up work of the "AIFFFileHandler" hook.
    static bool startUp();

private:
    REX2FileHandler* rex_ = nullptr;
};

} // namespace lumetra
