#pragma once
// The track sheet: a table of what a project's audio tracks play and when, one column per
// audio track (folders' audio tracks in their place) and one row per time at which a heard
// piece of an audio event starts or ends. A cell tells whether its column's piece starts,
// sounds on or ends at its row's time. Overlapping events are resolved as playback resolves
// them, the later event winning. The rows keep time order (for every sign), rows whose times
// print alike sharing one text. The sheet rebuilds only when its owner asks; a change of the
// project or of the display domain marks it dirty and tells the owner.

#include <cstdint>
#include <vector>

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "model/playback/PLayeredSegmentReader.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

class MContext;
class MEvent;
class MRoot;
class TTimeValue;

enum TrackSheetCellState : uint8_t {
    SheetCellStart = 0,
    SheetCellSounding = 1,
    SheetCellEnd = 2,
    // The piece starts; shorter than the sheet's shortest shown length, its end is hidden.
    SheetCellStartHiddenEnd = 3,
};

struct TrackSheetCell {
    MEvent* event = nullptr; // the piece's source event, not retained; none: empty
    uint8_t state = SheetCellStart;
    double length = 0.0; // seconds, in the start cell only
};

class PTrackSheetRow : public CmObject {
    LUMETRA_DECLARE_CLASS(PTrackSheetRow, CmObject)
public:
    PTrackSheetRow() = default;
    PTrackSheetRow(const CmStr& text, double time, int32_t columns);
    CmObject* clone() const override { return new PTrackSheetRow(*this); }

    const CmStr& getTimeText() const { return text_; }
    // Seconds: what orders the rows.
    double getTime() const { return time_; }
    // Cell i, the array grown to i + 1 empty cells when it is shorter; a negative index
    // reads cell 0.
    TrackSheetCell& getCell(int32_t i);
    int32_t getCellCount() const { return int32_t(cells_.size()); }

private:
    CmStr text_;
    double time_ = 0.0;
    std::vector<TrackSheetCell> cells_;
};

class PTrackSheet : public CmObject {
    LUMETRA_DECLARE_CLASS(PTrackSheet, CmObject)
public:
    static constexpr uint16_t kHideShortEnds = 0x1;
    static constexpr uint16_t kDirty = 0x2;
    static constexpr uint16_t kBuilding = 0x4;
    static constexpr double kDefaultMinTime = 1.0;
    // Up to this many events a rebuild shows nothing, up to the second the watch cursor,
    // beyond it a progress display.
    static constexpr int32_t kQuietEvents = 50;
    static constexpr int32_t kWatchEvents = 500;

    PTrackSheet() : PTrackSheet(nullptr, nullptr, nullptr) {}
    // A dependent of the root and of the domain source (each when given; the source is
    // retained), in the source's domain; dirty, no rows. The owner (not retained) hears
    // update(sheet, 1).
    PTrackSheet(MRoot* root, TTimeValue* domainSource, CmObject* owner);
    // Every field; the rows copied.
    PTrackSheet(const PTrackSheet& other);
    PTrackSheet& operator=(const PTrackSheet&) = delete;
    ~PTrackSheet() override;
    CmObject* clone() const override { return new PTrackSheet(*this); }

    // The rows anew from the project; Dirty is the caller's to clear.
    void rebuild();
    // Switches hiding the ends of pieces shorter than `seconds`; true when the rows changed.
    // While the option is off a new threshold is not stored.
    bool setShortEventOption(bool on, double seconds);
    // Applies the option to the rows as they are.
    void hideShortEventEnds();
    // Places one piece of the column's event: its start row, its end row, and the cells
    // between them sounding. Times in seconds, texts as the sheet's domain prints them.
    // A piece of no event places nothing.
    void insert(MEvent* event, double length, double start, const CmStr& startText, double end, const CmStr& endText,
                int32_t column);

    using CmObject::update;
    void update(CmObject* sender, int32_t hint) override;

    int32_t getRowCount() const { return int32_t(rows_.size()); }
    PTrackSheetRow* getRow(int32_t index) const;
    int32_t getColumnCount() const { return columnCount_; }
    void setColumnCount(int32_t count) { columnCount_ = count; }
    uint16_t getFlags() const { return flags_; }
    void clearDirty() { flags_ &= uint16_t(~kDirty); }
    double getMinTime() const { return minTime_; }
    const TTimeDomain& getDomain() const { return domain_; }
    void setOwner(CmObject* owner) { owner_ = owner; }
    CmObject* getOwner() const { return owner_; }
    void clearRows();

private:
    // The audio tracks under the context's event, adding their events to `events`.
    static int32_t countTracks(const MContext& context, int32_t& events);
    // Fills the rows from the audio tracks under the context from `column` on; the next free
    // column.
    int32_t fillRows(const MContext& context, int32_t column, bool progress, int32_t& done, int32_t total);
    // The time as the sheet's domain prints it.
    CmStr textOf(double seconds) const;
    void markDirty();

    std::vector<PTrackSheetRow*> rows_; // owned, in time order
    MRoot* root_ = nullptr;
    TTimeValue* domainSource_ = nullptr;
    TTimeDomain domain_;
    int32_t columnCount_ = 0;
    CmObject* owner_ = nullptr;
    double minTime_ = kDefaultMinTime;
    uint16_t flags_ = kDirty;
};

// One audio track's events as they play: one piece per stretch where an event is heard,
// a later event hiding an earlier one where they overlap.
class PTrackSheetEventSource : private PRankedSegmentSource, public PLayeredSegmentReader {
public:
    // The context is the track's (its event the audio track event); retained.
    explicit PTrackSheetEventSource(MContext* trackContext);
    PTrackSheetEventSource(const PTrackSheetEventSource&) = delete;
    PTrackSheetEventSource& operator=(const PTrackSheetEventSource&) = delete;
    ~PTrackSheetEventSource() override;

protected:
    PEvent* createSegment(PRankedSegment* segment) override;

private:
    PRankedSegment* nextAfter(PRankedSegment* previous) override;

    MContext* context_ = nullptr;
    int32_t next_ = 0; // the index of the track's next event to give
};

// The event source of the sheet is the layered segment reader.
using PMonoEventSource = PLayeredSegmentReader;

void registerTrackSheetClasses();

} // namespace lumetra
