#pragma once
// Reads a Standard MIDI File into a project: one MIDI track per track chunk, its events in
// MIDI parts that start and end on bar lines and are cut where the music pauses for more
// than five 4/4 bars, and the tempo and time-signature events into the project's tempo and
// signature tracks. Merging into an open project places the file at the start of the bar
// that holds the left locator and makes the inserted tracks one undo step.
//
// A track's events are gathered apart from the project until its chunk ends, so a chunk
// that breaks off leaves nothing of itself behind; the tracks go in when the file has
// ended, and not at all when they would pass the project's MIDI track limit.

#include <array>
#include <cstdint>
#include <vector>

#include "midi/data/SmfReader.h"

namespace lumetra {

class MEvent;
class MMacroCommand;
class MMidiNote;
class MMidiTrackEvent;
class MRoot;

class SmfImportReader : public SmfReader {
public:
    // Ticks per quarter note in a project.
    static constexpr int32_t kProjectTicks = 480;
    // A later event this many ticks after the running end starts a new part.
    static constexpr double kPartGap = 9600.0;
    // A track chunk with more events than this is left out.
    static constexpr int64_t kMaxTrackEvents = 10000000;

    SmfImportReader(FStream* stream, MRoot* root, bool merge);
    ~SmfImportReader() override;
    SmfImportReader(const SmfImportReader&) = delete;
    SmfImportReader& operator=(const SmfImportReader&) = delete;

    double getFactor() const { return factor_; }
    double getOffset() const { return offset_; }
    // For tests of the bound; the default is kMaxTrackEvents.
    void setMaxTrackEvents(int64_t count) { maxTrackEvents_ = count; }
    // True when a track chunk broke off or held too many events and was left out.
    bool wasTruncated() const { return truncated_; }
    // True when the file's tracks would take the project past its MIDI track limit: then
    // none of them went in, and the limit's alert was shown.
    bool wasRefused() const { return refused_; }
    // The number of tracks that went into the project.
    int32_t getImportedTracks() const { return importedTracks_; }

    // Reads the whole file as read() does, but first counts its tracks: a file that would take
    // the project past its MIDI track limit is refused before anything of it goes in (tempo
    // and signature changes are made as they are read).
    bool readWhole();

    bool beginFile() override;
    void endFile() override;
    TrackHandle beginTrack(int32_t index) override;
    void setTrackName(TrackHandle track, const char* name) override;
    void endTrack(TrackHandle track, int64_t tick) override;
    void abortTrack(TrackHandle track) override;
    void channelEvent(TrackHandle track, int64_t tick, uint8_t status, uint8_t data1, uint8_t data2) override;
    void sysexEvent(TrackHandle track, int64_t tick, const uint8_t* bytes, int32_t count) override;
    void metaEvent(TrackHandle track, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes) override;
    void textEvent(TrackHandle track, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes) override;
    void tempoEvent(int64_t tick, float secondsPerQuarter) override;
    void timeSignatureEvent(int64_t tick, int32_t numerator, int32_t denominator) override;

private:
    struct Track;
    double timeOf(int64_t tick) const { return factor_ * double(tick) + offset_; }
    // What a gathered event is, known when it was made: a layout of a million events would
    // otherwise ask each its class twice.
    enum class Kind : uint8_t { other, midi, note };
    // Takes over the event's reference; false (releasing it) past the event bound.
    bool addEvent(Track& track, MEvent* event, double time, Kind kind = Kind::other);
    // Ends the newest open note of the channel and pitch, keeping the release velocity.
    void noteOff(Track& track, double time, int32_t channel, int32_t pitch, int32_t velocity);
    void layOut(Track& track, double end);
    void insertTrack(Track& track);
    void dropTrack(Track* track);
    double barStart(double tick) const;
    int32_t countMidiTracks() const;
    void showLimitAlert();
    double barLineAfter(double tick, bool keepOnLine) const;

    FStream* source_;
    MRoot* root_;
    MMacroCommand* macro_ = nullptr; // owned, only when merging
    double factor_ = 1.0;
    double offset_ = 0.0;
    int64_t maxTrackEvents_ = kMaxTrackEvents;
    bool truncated_ = false;
    bool refused_ = false;
    int32_t importedTracks_ = 0;
    int32_t tracksBefore_ = 0; // the project's MIDI tracks before the import
    double lastEnd_ = 0.0;
    std::vector<Track*> open_;
    std::vector<Track*> ready_; // laid out, in file order; they go in when the file has ended
};

} // namespace lumetra
