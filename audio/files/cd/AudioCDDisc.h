#pragma once
// AudioCDDisc: one disc in one drive as the grabber reads it: its table of contents and its
// sectors. The program's discs come from libcdio (drives, and BIN/CUE images through the
// same calls); tests give the grabber discs of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

struct AudioCDTocEntry {
    int32_t point = 0;        // the track number the disc gives
    bool audio = true;        // false for a data track
    int32_t startBlock = 0;   // first sector
    int32_t session = 0;      // from 0
    int32_t leadOutBlock = 0; // the lead-out of the track's session
};

class AudioCDDisc {
public:
    virtual ~AudioCDDisc() = default;
    // The tracks in disc order; false when there is no disc to read.
    virtual bool readToc(std::vector<AudioCDTocEntry>& entries) = 0;
    // Raw audio sectors of 2352 bytes (16-bit stereo, little-endian) from the sector on;
    // answers the sectors read, -1 on a read error.
    virtual int32_t readSectors(int32_t sector, int32_t count, uint8_t* buffer) = 0;
    // Read speed as a multiple of 176400 bytes a second; 0 is the drive's fastest.
    virtual bool setSpeed(int32_t factor) = 0;
    virtual bool eject() = 0;
    virtual bool closeTray() = 0;
};

// Opens the disc in the drive a device path (or image file) names; none when it cannot.
using AudioCDDiscOpener = std::function<std::unique_ptr<AudioCDDisc>(const std::string& drive)>;

// The discs of libcdio.
std::unique_ptr<AudioCDDisc> openCdioDisc(const std::string& drive);
// Whether the path can be a disc: an image file, or a device that answers as a CD drive.
// Anything else (a pipe, a socket, another device) is refused before the library's probe
// reads it, which would wait on a pipe forever; `why` says what it is.
bool isDiscSource(const std::string& path, std::string& why);
// The CD drives the system has (at most limit), then the image LUMETRA_CD_IMAGE names.
std::vector<std::string> findCdioDrives(size_t limit);

} // namespace lumetra
