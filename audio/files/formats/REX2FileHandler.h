#pragma once
// REX2FileHandler: REX2 loop files, decoded whole by the REX loop library (loaded at run
// time; none ships with this system, so without one these files cannot be opened). The
// loop is shown as one read-only file of 32-bit float frames in which each slice is
// followed by a quarter of a second of silence; its slices and tempo go on the file as
// "RexAttribute". The library's own loop preview is passed through.
//
// The AIFF handler keeps one over an AIFF REX file for the previews alone: such a handler
// decodes the loop but leaves the file's format, length and attributes as the AIFF
// header gave them.
//
// What a library answers is bounded before it is used: files over 256 MB, more than two
// channels, rates outside 1..384000, more than 65535 slices, a slice over 2^24 frames and
// a loop past 2^31 frames are refused.
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class FFileType;

class REX2FileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(REX2FileHandler, AudioFileHandler)
public:
    static constexpr int64_t kMaxFileBytes = int64_t(256) << 20;
    static constexpr int32_t kMaxSlices = 65535;
    static constexpr int32_t kMaxSliceFrames = 1 << 24;
    static constexpr int32_t kTicksPerQuarter = 15360;

    explicit REX2FileHandler(AudioFile* file, bool previewsOnly = false);
    REX2FileHandler(const REX2FileHandler&) = delete;
    REX2FileHandler& operator=(const REX2FileHandler&) = delete;
    // Frees the decoded loop.
    ~REX2FileHandler() override;

    // Decodes the file once; later opens answer true at once and reading goes on where
    // it stopped. False when the library is missing or refuses the file.
    bool openRead(int32_t fileSystemMode) override;
    bool openWrite() override { return false; }
    // True; the decoded loop stays.
    bool close() override { return true; }
    bool updateLength() override { return reader_ != nullptr; }
    bool readHeader() override { return true; }
    bool writeHeader() override { return false; }
    bool updateHeader(bool force) override
    {
        (void)force;
        return false;
    }
    void importAttributes(CmArray& attributeList) override { (void)attributeList; }
    // Interleaved float frames up to the file's length: a read that reaches the end answers
    // what was left, and 0 there. 0 before an open.
    int64_t readFrames(int64_t count, void* buffer) override;
    int64_t writeFrames(int64_t count, const void* buffer) override;
    // Only to the current position, which it answers; -1 otherwise.
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override;
    bool getEncoderFlag() override { return true; }
    bool hasRexData() override { return reader_ != nullptr; }
    bool startRexPreview() override;
    bool stopRexPreview() override;
    // Two channel buffers; the second is used only for a file of more than one channel.
    bool renderRexPreview(int64_t frames, float** buffers) override;
    // The loop's length in frames at the loop's tempo; 0 before an open.
    int64_t getRexPreviewLength() override;
    // A new REX (AIFF) file at the path, with this file's format and a copy of its
    // slices; none without "RexAttribute". The caller owns it.
    AudioFile* createRexFile(FPath* path) override;

    static const FFileType* getFileType();
    // The start-up work of the "REX2FileHandler" hook.
    static bool startUp();
    // The shut-down work: unloads the library when a handler loaded it.
    static bool shutDown();
    // Tests: forget that the library was loaded, after unloading it.
    static void resetLibraryForTesting();

    struct Reader;

private:
    bool nextSlice();

    bool previewsOnly_;
    std::unique_ptr<Reader> reader_;
};

} // namespace lumetra
