#pragma once
// What a project filter component and the host hand each other: the component's own
// interface with its information record, the host's project and event-cursor interfaces
// (the host context's faces are the generic ones of persistence/host), and the time record every host operation takes.
// Components compile against this header and the two it includes, nothing else.
//
// Every table keeps its slot order: a new operation goes at the end of its table.
// Results: 0 done or true, 1 not done or false or the end of an iteration, 2 an object of
// the wrong kind, -1 (queryInterface only) no such interface. Objects (tracks, events,
// media) cross as plain pointers to the project's own objects and are not released by the
// component; the event cursors the host hands out are, once each.

#include <cstddef>
#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"
#include "persistence/host/FHostInterfaces.h"

namespace lumetra {

// A time or duration. Formats: 0 seconds, 1 timecode frames, 2 drop-frame timecode,
// 3 samples, 4 musical ticks; a negative format on a getter asks for the value in the
// object's own domain, and the getter then writes format and rate too. The rate is the
// frames (1, 2), samples (3) or ticks per quarter note (4) per second or beat.
struct PFilterTime {
    double value;
    double rate;
    int32_t format;
};
static_assert(offsetof(PFilterTime, rate) == 8);
static_assert(offsetof(PFilterTime, format) == 16);

// What a filter does and the file type it reads or writes.
struct PProjectFilterInfo {
    enum : uint32_t {
        kImports = 0x1,
        kExports = 0x2,
        // The export chooses its own target: no save dialog, a null path, failures silent.
        kExportsWithoutFile = 0x8,
    };
    uint32_t flags;
    uint32_t macType;     // four-character file type code
    char extension[8];    // without the dot, zero-terminated
    char description[64]; // the format's name in dialogs, zero-terminated
};
static_assert(offsetof(PProjectFilterInfo, macType) == 4);
static_assert(offsetof(PProjectFilterInfo, extension) == 8);
static_assert(offsetof(PProjectFilterInfo, description) == 16);
static_assert(sizeof(PProjectFilterInfo) == 80);

// Text buffers the component hands to text getters hold this many bytes.
inline constexpr int32_t kFilterTextSize = 1024;

// The time formats of PFilterTime.
enum : int32_t {
    kFilterSeconds = 0,
    kFilterFrames = 1,
    kFilterDropFrames = 2,
    kFilterSamples = 3,
    kFilterTicks = 4,
};

// Track kinds of the project interface.
enum : int32_t { kFilterAudioTrack = 0, kFilterMidiTrack = 1, kFilterAutomationTrack = 2, kFilterVideoTrack = 3,
                 kFilterMarkerTrack = 4 };
// Media kinds: anything else means any medium.
enum : int32_t { kFilterAnyMedia = 0, kFilterAudioMedia = 1, kFilterVideoMedia = 2 };
// Event kinds of the event cursor. A range marker reads as kFilterMarker with a length;
// kFilterRangeMarker only makes one, since a marker's kind is its class.
enum : int32_t { kFilterAudioEvent = 0, kFilterAudioPart = 1, kFilterVideoEvent = 2, kFilterParamEvent = 3,
                 kFilterMidiPart = 4, kFilterNote = 5, kFilterController = 6, kFilterMarker = 7,
                 kFilterRangeMarker = 8 };
// Access modes of openTrackEvents and openEvent.
enum : int32_t { kFilterUnlocked = 0, kFilterRead = 1, kFilterWrite = 2 };

class PFilterEventInterface;

// The host's interface over the project of one run.
class PFilterProjectInterface : public CmUnknownInterface {
public:
    // 0B1197C2-927C-11D5-BECC-00A0C9A636BC.
    static constexpr uint8_t iidBytes[16] = {0x0B, 0x11, 0x97, 0xC2, 0x92, 0x7C, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};
    // Settings (3 to 14).
    virtual int32_t setSampleRate(float rate) = 0;
    virtual int32_t getSampleRate(float* rate) = 0;
    virtual int32_t setSampleSize(int32_t bits) = 0;
    virtual int32_t getSampleSize(int32_t* bits) = 0;
    virtual int32_t setFrameRate(int32_t framesPerSecond, bool dropFrame) = 0;
    virtual int32_t getFrameRate(int32_t* framesPerSecond, bool* dropFrame) = 0;
    virtual int32_t setTimeFormat(int32_t format, double rate) = 0;
    virtual int32_t setStart(const PFilterTime* time) = 0;
    virtual int32_t getStart(PFilterTime* time) = 0;
    virtual int32_t setLength(const PFilterTime* time, bool onlyIfLonger) = 0;
    virtual int32_t getLength(PFilterTime* time) = 0;
    virtual int32_t getName(char* buffer) = 0;
    // Media pool (15 to 38).
    virtual int32_t getMediaCount(int32_t kind, int32_t* count) = 0;
    virtual int32_t createMedia(int32_t kind, const char* path, void** media) = 0;
    virtual int32_t getMedia(int32_t kind, int32_t index, void** media) = 0;
    virtual int32_t findMedia(const char* path, void** media) = 0;
    virtual int32_t addMedia(void* media) = 0;
    virtual int32_t removeMedia(void* media) = 0;
    virtual int32_t getMediaKind(void* object, int32_t* kind) = 0;
    virtual int32_t getMediaPath(void* object, char* buffer) = 0;
    virtual int32_t setMediaPath(void* media, const char* path) = 0;
    virtual int32_t getMediaName(void* object, char* buffer) = 0;
    virtual int32_t getChannelCount(void* object, int32_t* count) = 0;
    virtual int32_t getMediaSampleRate(void* object, float* rate) = 0;
    virtual int32_t getBitsPerSample(void* object, int32_t* bits) = 0;
    virtual int32_t getAudioFolder(char* buffer) = 0;
    virtual int32_t markMediaCreated(void* media) = 0;
    virtual int32_t checkMediaFiles(void* object) = 0;
    virtual int32_t deleteMedia(void* media) = 0;
    virtual int32_t hasSourceInfo(void* media, bool* has) = 0;
    virtual int32_t setSourceChannel(void* media, int32_t channel) = 0;
    virtual int32_t getSourceChannel(void* media, int32_t* channel) = 0;
    virtual int32_t setSourceName(void* media, const char* name) = 0;
    virtual int32_t getSourceName(void* media, char* buffer) = 0;
    virtual int32_t setSourceStart(void* media, const PFilterTime* time) = 0;
    virtual int32_t getSourceStart(void* media, PFilterTime* time) = 0;
    // Tracks (39 to 52).
    virtual int32_t openTrackEvents(void* track, int32_t mode, PFilterEventInterface** cursor) = 0;
    virtual int32_t openPlaybackEvents(void* track, int32_t unused, PFilterEventInterface** cursor) = 0;
    virtual int32_t createTrack(int32_t kind, void** track) = 0;
    virtual int32_t insertTrack(void* track) = 0;
    virtual int32_t removeTrack(void* track) = 0;
    virtual int32_t getTrackKind(void* track, int32_t* kind) = 0;
    virtual int32_t getTrack(int32_t index, int32_t kind, void** track) = 0;
    virtual int32_t getTrackCount(int32_t kind, int32_t* count) = 0;
    virtual int32_t setTrackLocked(void* track, bool locked) = 0;
    virtual int32_t setTrackName(void* track, const char* name) = 0;
    virtual int32_t getEventName(void* event, char* buffer) = 0;
    virtual int32_t setTrackTimeFormat(void* track, int32_t format, double rate) = 0;
    virtual int32_t getTrackTimeFormat(void* track, int32_t* format, double* rate) = 0;
    virtual int32_t setTrackChannels(void* track, int32_t channels) = 0;
    // Tempo and signature (53 to 58); positions in the caller's ticks per quarter note.
    virtual int32_t setTempo(double position, int32_t ticksPerQuarter, double bpm) = 0;
    virtual int32_t removeTempo(int32_t index) = 0;
    virtual int32_t getTempo(int32_t index, int32_t ticksPerQuarter, double* position, float* bpm) = 0;
    virtual int32_t setSignature(double position, int32_t ticksPerQuarter, int32_t numerator, int32_t denominator) = 0;
    virtual int32_t removeSignature(int32_t index) = 0;
    virtual int32_t getSignature(int32_t index, int32_t ticksPerQuarter, double* position, int32_t* numerator,
                                 int32_t* denominator) = 0;

protected:
    ~PFilterProjectInterface() = default;
};

// A cursor over one container of events, and operations on single events.
class PFilterEventInterface : public CmUnknownInterface {
public:
    // 0CDF6581-98B4-11D5-BECC-00A0C9A636BC.
    static constexpr uint8_t iidBytes[16] = {0x0C, 0xDF, 0x65, 0x81, 0x98, 0xB4, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};
    // Walking and editing the container (3 to 11).
    virtual int32_t next(void** event) = 0;
    virtual int32_t reset() = 0;
    virtual int32_t getCount(int32_t* count) = 0;
    virtual int32_t getTrackEvent(void** track) = 0;
    virtual int32_t createEvent(int32_t kind, void** event) = 0;
    virtual int32_t getEventKind(void* object, int32_t* kind) = 0;
    virtual int32_t openEvent(void* event, int32_t mode, PFilterEventInterface** cursor) = 0;
    virtual int32_t insertEvent(void* event) = 0;
    virtual int32_t removeEvent(void* event) = 0;
    // Name, times, mute and value words (12 to 27); times in project time except getEnd,
    // which is in the container's own units.
    virtual int32_t setName(void* event, const char* name) = 0;
    virtual int32_t getName(void* event, char* buffer) = 0;
    virtual int32_t setStart(void* event, const PFilterTime* time) = 0;
    virtual int32_t getStart(void* event, PFilterTime* time) = 0;
    virtual int32_t setLength(void* event, const PFilterTime* time) = 0;
    virtual int32_t getLength(void* event, PFilterTime* time) = 0;
    virtual int32_t setEnd(void* event, const PFilterTime* time) = 0;
    virtual int32_t getEnd(void* event, PFilterTime* time) = 0;
    virtual int32_t setOffset(void* event, const PFilterTime* time) = 0;
    virtual int32_t getOffset(void* event, PFilterTime* time) = 0;
    virtual int32_t setMuted(void* event, bool muted) = 0;
    virtual int32_t isMuted(void* event, uint8_t* muted) = 0;
    virtual int32_t setEventWord(void* event, uint32_t word) = 0;
    virtual int32_t getEventWord(void* event, uint32_t* word) = 0;
    virtual int32_t setKey(void* event, uint32_t key) = 0;
    virtual int32_t getKey(void* event, uint32_t* key) = 0;
    // Fades and crossfades of audio events (28 to 37). Curve kinds: 0 straight segments,
    // anything else (1 when read) a spline through the points.
    virtual int32_t setFadeInLength(void* event, const PFilterTime* time) = 0;
    virtual int32_t getFadeInLength(void* event, PFilterTime* time) = 0;
    virtual int32_t setFadeInCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y) = 0;
    virtual int32_t getFadeInCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y) = 0;
    virtual int32_t setFadeOutLength(void* event, const PFilterTime* time) = 0;
    virtual int32_t getFadeOutLength(void* event, PFilterTime* time) = 0;
    virtual int32_t setFadeOutCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y) = 0;
    virtual int32_t getFadeOutCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y) = 0;
    virtual int32_t createCrossFade(void* first, void* second) = 0;
    virtual int32_t getCrossFadePartner(void* event, void** partner) = 0;
    // Volume, snap point, clip and MIDI fields (38 to 51).
    virtual int32_t setVolume(void* event, float volume) = 0;
    virtual int32_t getVolume(void* event, float* volume) = 0;
    virtual int32_t setSnapPoint(void* event, const PFilterTime* time) = 0;
    virtual int32_t getSnapPoint(void* event, PFilterTime* time) = 0;
    virtual int32_t setClip(void* event, void* clip) = 0;
    virtual int32_t getClip(void* event, void** clip) = 0;
    virtual int32_t setMidiChannel(void* event, int16_t channel) = 0;
    virtual int32_t getMidiChannel(void* event, int16_t* channel) = 0;
    virtual int32_t setMidiData1(void* event, int16_t value) = 0;
    virtual int32_t getMidiData1(void* event, int16_t* value) = 0;
    virtual int32_t setMidiData2(void* event, int16_t value) = 0;
    virtual int32_t getMidiData2(void* event, int16_t* value) = 0;
    virtual int32_t setMidiData3(void* event, int16_t value) = 0;
    virtual int32_t getMidiData3(void* event, int16_t* value) = 0;

protected:
    ~PFilterEventInterface() = default;
};

// The interface every project filter component implements.
class PProjectFilterInterface : public CmUnknownInterface {
public:
    // 0B1197C1-927C-11D5-BECC-00A0C9A636BC.
    static constexpr uint8_t iidBytes[16] = {0x0B, 0x11, 0x97, 0xC1, 0x92, 0x7C, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};
    virtual int32_t initialize(CmUnknownInterface* hostContext) = 0;
    virtual int32_t terminate() = 0;
    virtual int32_t getFilterInfo(PProjectFilterInfo* info) = 0;
    virtual int32_t exportProject(FPathInterface* target, PFilterProjectInterface* project) = 0;
    virtual int32_t importProject(FPathInterface* source, PFilterProjectInterface* project) = 0;

protected:
    ~PProjectFilterInterface() = default;
};

// The component category project filters register under.
inline constexpr const char* kProjectFilterCategory = "Project Filter";

} // namespace lumetra
