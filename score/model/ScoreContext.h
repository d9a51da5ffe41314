#pragma once
// The score's view of the parts it shows: their edit contexts sorted by track and start, the
// tracks they belong to (a track's index is its staff number) and the ticks they cover.

#include "score/model/ScoreSeams.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MContext;
class MEvent;
class MListNode;
class MRoot;
class MTrackEvent;

class ScoreContext {
public:
    // The contexts are retained; they are those of the parts to show.
    ScoreContext(const std::vector<MContext*>& contexts, void* owner);
    ScoreContext(const ScoreContext&) = delete;
    ScoreContext& operator=(const ScoreContext&) = delete;
    virtual ~ScoreContext();

    bool init(const std::vector<MContext*>& contexts);

    const std::vector<MContext*>& contexts() const { return contexts_; }
    const std::vector<MTrackEvent*>& tracks() const { return tracks_; }
    int16_t trackCount() const { return int16_t(tracks_.size()); }
    MTrackEvent* trackAt(int16_t index) const;
    int16_t indexOfTrack(const MEvent* track) const;
    int16_t indexOfTrack(const ScEventRef* ref) const;
    int16_t trackIndexOfContext(const MContext* context) const;
    // The edit context of the part that holds the reference's event; null when none does.
    MContext* contextOf(const ScEventRef& ref) const;
    int32_t firstTickOfTrack(int16_t index) const;
    int32_t lastTickOfTrack(int16_t index) const;
    MRoot* getRoot() const;
    // The context's current part (the title's and the input's).
    MContext* currentPart() const { return current_; }
    void setCurrentPart(MContext* context) { current_ = context; }
    // Fills `out` from the parts' selections; false when an edited part holds no data any more.
    bool collectSelection(ScMask& out) const;

    // Score ticks of a part and of an event in a part.
    static bool partRange(const MContext& part, int32_t& start, int32_t& end);
    static int32_t eventStart(const MContext& part, const MEvent* event);
    static int32_t eventEnd(const MContext& part, const MEvent* event);
    // Seconds of the project's time into score ticks.
    static int32_t secondsToTicks(const MContext& context, double seconds);

    uint32_t staffMask[4] = {0, 0, 0, 0};
    int32_t rangeStart = kScoreNoTime;
    int32_t rangeEnd = kScoreEmptyEnd;
    void* owner = nullptr;

private:
    void dropAll();

    std::vector<MContext*> contexts_;
    std::vector<MTrackEvent*> tracks_;
    MContext* current_ = nullptr;
};

// Walks the events of one staff's track over the edited parts of that track, in score ticks,
// optionally within [from, to).
class ScoreEventIterator {
public:
    ScoreEventIterator(ScoreContext* context, int16_t staffIndex, int32_t from = -1, int32_t to = -1);
    ScoreEventIterator(Score* score, int16_t staffIndex, int32_t from = -1, int32_t to = -1);

    void restart();
    void next();
    bool isValid() const { return part_ != nullptr && event_ != nullptr; }
    MEvent* event() const { return event_; }
    // The event's start in score ticks.
    int32_t eventTick() const { return tick_; }
    MContext* firstPart();
    MContext* nextPart();
    MContext* currentPart() const { return part_; }
    bool partRange(int32_t& start, int32_t& end) const;

private:
    bool advanceEvent();
    void enterPartsFrom(size_t index);
    bool partOverlaps() const;
    bool partOfStaff(size_t index) const;
    // The part's first event that may start in the range: a list node is sought by time and
    // walked by its links, other nodes by index.
    MEvent* seekRangeStart();
    MEvent* eventAfter(MEvent* event);
    int32_t tickOf(MEvent* event) const;

    ScoreContext* context_;
    size_t partIndex_ = 0;
    int32_t eventIndex_ = -1;
    MContext* part_ = nullptr;
    MListNode* list_ = nullptr;
    MEvent* event_ = nullptr;
    int32_t tick_ = 0;
    int16_t staffIndex_;
    int32_t from_;
    int32_t to_;
};

// Track indexes of a context; -1 past the end.
struct TrackIndexIterator {
    void init(ScoreContext* c)
    {
        context = c;
        index = 0;
    }
    void init(Score* score);
    void reset() { index = 0; }
    int16_t current() const { return index; }
    bool select(int16_t i)
    {
        if (!context || i < 0 || i >= context->trackCount())
            return false;
        index = i;
        return true;
    }
    int16_t next()
    {
        const int16_t at = context && index >= 0 && index < context->trackCount() ? index : int16_t(-1);
        index = at < 0 ? int16_t(-1) : int16_t(index + 1);
        return at;
    }

    ScoreContext* context = nullptr;
    int16_t index = -1;
};

// Staves by number: 2 × the track index, plus 1 for the lower staff of a split track.
struct StaffIterator : TrackIndexIterator {
    explicit StaffIterator(Score* score);
    int16_t staffNumber() const { return track < 0 ? int16_t(-1) : int16_t(track * 2 + lower); }
    bool selectStaff(int16_t number);
    int16_t nextStaff();

    Score* score = nullptr;
    int16_t track = 0;
    int16_t lower = 0;
};

} // namespace lumetra
