#pragma once
// The walk over one arrangement's or part file's records, shared by the song and the part
// filters: the event cursor over 192-byte blocks, the decoding of event records and their
// conversion into events. Only the old-generation filters include it.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "project/oldimport/PLumetraSongFilter.h"

namespace lumetra {

class MFolderTrack;
class PAudioClip;

// The import's progress display under its title with its first text; the filter moves
// its bar until setProgress(nullptr).
inline dialogs::ProgressBackend& beginImportProgress(PLumetraFileFilter& filter, const char* title, const char* text)
{
    dialogs::ProgressBackend& progress = dialogs::progressBackend();
    dialogs::ProgressRequest request;
    request.title = tr(title);
    progress.begin(request);
    progress.setText(tr(text));
    filter.setProgress(&progress);
    return progress;
}

// The note alert of a file the import refuses, with its OK button.
inline void showRefusal(const char* message)
{
    dialogs::AlertRequest alert;
    alert.kind = dialogs::AlertKind::note;
    alert.message = tr(message);
    alert.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(alert);
}

// A record's name: up to its first zero byte, at most `length` bytes.
inline std::string recordName(const uint8_t* bytes, size_t length)
{
    std::string name;
    for (size_t i = 0; i < length && bytes[i]; ++i)
        name += char(bytes[i]);
    return name;
}

// One arrangement while it is walked.
struct PLumetraSongFilter::Reader {
    PLumetraSongFilter& filter;
    SlotStats* stats; // counting only: nothing is built
    int32_t version = 0;
    int32_t eventSize = 6;
    uint8_t block[202] = {};
    int32_t offset = 0;
    int32_t blocksRead = 0;
    int32_t blockLimit = 0; // 0: until the end record
    uint8_t context[200] = {};

    struct Decoded {
        int32_t position = 0;
        int32_t length = 0;
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        uint8_t data3 = 0;
        uint16_t flags = 0;
        bool extended = false;
        uint16_t flags2 = 0;
        bool muted = false;
        int16_t second = 0;
        int32_t value = 0;
        std::vector<uint8_t> data;
    } event;

    std::vector<MPartEvent*> partMap;
    struct Ghost {
        int32_t flags;
        int32_t source;
        MPartEvent* part;
    };
    std::vector<Ghost> ghosts;
    std::vector<MFolderTrack*> folders;
    PAudioClip* notFound = nullptr; // shared by the audio events whose segment is missing
    bool anyChannel = false;        // the part's audio track plays whichever channel it names

    Reader(PLumetraSongFilter& owner, SlotStats* counting) : filter(owner), stats(counting) {}
    ~Reader();

    bool building() const { return stats == nullptr; }
    const uint8_t* record() const { return block + offset; }

    bool readBlock()
    {
        if (!filter.readBytes(block, kBlock))
            return false;
        offset = 0;
        ++blocksRead;
        return true;
    }
    // One record on; past the block's end the next block is read. 1 on, 0 the part's blocks
    // are used up, -1 the read failed.
    int32_t advance()
    {
        offset += eventSize;
        if (offset + eventSize <= kBlock)
            return 1;
        if (blockLimit > 0 && blocksRead >= blockLimit)
            return 0;
        return readBlock() ? 1 : -1;
    }

    // One record on, and one more first when every event carries an extra record.
    int32_t advanceOverExtra(uint8_t flags2)
    {
        if (flags2 & 0x80)
            if (const int32_t moved = advance(); moved <= 0)
                return moved;
        return advance();
    }
    int32_t gather(uint8_t status, int32_t first, int32_t last);
    int32_t decodeOld(uint8_t flags2);
    int32_t decodeRecordGroup(uint8_t flags2);
    void applyPartSettings();
    // Into the part, or with kind 3 and no part into the filter's automation list.
    int32_t readEvents(MPartEvent* part, int32_t kind, int32_t channel, uint8_t flags2, int32_t blocks);
    void take(MDataNode* node, MEvent* made);
    MEvent* convert(int32_t kind, int32_t channel);
    int32_t readSections(const uint8_t* header, int32_t mode, int32_t groups, int32_t tempos, int32_t extra,
                         int32_t trailing);
};

} // namespace lumetra
