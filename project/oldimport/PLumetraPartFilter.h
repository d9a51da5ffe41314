#pragma once
// Part files ("prt") of the older sequencer generation imported into the active project:
// one new track for each track number the file's records give, every part placed at the
// transport's left locator plus its own position, its events decoded as an arrangement's
// are, and audio parts attached to the audio files the file carries at its end.

#include <array>
#include <cstdint>

#include "project/oldimport/PLumetraSongFilter.h"

namespace lumetra {

class MTrackEvent;

class PLumetraPartFilter : public PLumetraSongFilter {
    LUMETRA_DECLARE_CLASS(PLumetraPartFilter, PLumetraSongFilter)
public:
    static constexpr int32_t kHeaderSize = 10;
    static constexpr int32_t kRecordSize = 200;
    static constexpr int32_t kFileTicks = 15360;
    static constexpr int32_t kTracks = 256;
    static constexpr int16_t kFormat = 0x1269;
    static constexpr int16_t kFormatNext = 0x126A;
    static constexpr const char* kUnsupportedFormat = "Support for Version 5 Parts only !";

    PLumetraPartFilter();
    PLumetraPartFilter(const PLumetraPartFilter& other);
    PLumetraPartFilter& operator=(const PLumetraPartFilter&) = delete;
    CmObject* clone() const override { return new PLumetraPartFilter(*this); }

    // Reads the stream into the active project; the target is not used. False without an
    // active project, for a refused file or one cut short (what was built before stays).
    bool importTo(CmObject* target) override;
    // The file from the stream's position, every part start moved by the origin (project
    // ticks); true when it was read whole.
    bool readPartFile(double origin);

    // Turns a part record's little-endian fields to the order the reader reads.
    static void swapPartRecord(uint8_t* record);
    // The tracks this import made, by the records' track numbers.
    MTrackEvent* getTrack(int32_t number) const;

protected:
    void trackSplit(MTrackEvent* track, MFolderTrack* folder) override;

private:
    std::array<MTrackEvent*, kTracks> tracks_{}; // not owned: the project holds them
};

void registerPartFilterClasses();

} // namespace lumetra
