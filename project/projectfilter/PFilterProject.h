#pragma once
// The project interface a project filter component gets for one run: the project's
// settings, its media pool, its tracks (and cursors over their events), and its tempo and
// signature tracks. It lives on the handler's stack for one component call and counts no
// references.

#include <cstdint>

#include "project/projectfilter/PFilterInterfaces.h"

namespace lumetra {

class MContext;
class MRoot;
class PArrangement;
class PPool;

class PFilterProject final : public PFilterProjectInterface {
public:
    explicit PFilterProject(PArrangement* document);
    // With a document still attached, the root's track bookkeeping is brought up to date.
    ~PFilterProject();
    PFilterProject(const PFilterProject&) = delete;
    PFilterProject& operator=(const PFilterProject&) = delete;

    // Forgets the document: a failed import's document is thrown away untouched.
    void detach();
    PArrangement* getDocument() const { return document_; }

    int32_t queryInterface(const uint8_t* iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    int32_t setSampleRate(float rate) override;
    int32_t getSampleRate(float* rate) override;
    int32_t setSampleSize(int32_t bits) override;
    int32_t getSampleSize(int32_t* bits) override;
    int32_t setFrameRate(int32_t framesPerSecond, bool dropFrame) override;
    int32_t getFrameRate(int32_t* framesPerSecond, bool* dropFrame) override;
    int32_t setTimeFormat(int32_t format, double rate) override;
    int32_t setStart(const PFilterTime* time) override;
    int32_t getStart(PFilterTime* time) override;
    int32_t setLength(const PFilterTime* time, bool onlyIfLonger) override;
    int32_t getLength(PFilterTime* time) override;
    int32_t getName(char* buffer) override;

    int32_t getMediaCount(int32_t kind, int32_t* count) override;
    int32_t createMedia(int32_t kind, const char* path, void** media) override;
    int32_t getMedia(int32_t kind, int32_t index, void** media) override;
    int32_t findMedia(const char* path, void** media) override;
    int32_t addMedia(void* media) override;
    int32_t removeMedia(void* media) override;
    int32_t getMediaKind(void* object, int32_t* kind) override;
    int32_t getMediaPath(void* object, char* buffer) override;
    int32_t setMediaPath(void* media, const char* path) override;
    int32_t getMediaName(void* object, char* buffer) override;
    int32_t getChannelCount(void* object, int32_t* count) override;
    int32_t getMediaSampleRate(void* object, float* rate) override;
    int32_t getBitsPerSample(void* object, int32_t* bits) override;
    int32_t getAudioFolder(char* buffer) override;
    int32_t markMediaCreated(void* media) override;
    int32_t checkMediaFiles(void* object) override;
    int32_t deleteMedia(void* media) override;
    int32_t hasSourceInfo(void* media, bool* has) override;
    int32_t setSourceChannel(void* media, int32_t channel) override;
    int32_t getSourceChannel(void* media, int32_t* channel) override;
    int32_t setSourceName(void* media, const char* name) override;
    int32_t getSourceName(void* media, char* buffer) override;
    int32_t setSourceStart(void* media, const PFilterTime* time) override;
    int32_t getSourceStart(void* media, PFilterTime* time) override;

    int32_t openTrackEvents(void* track, int32_t mode, PFilterEventInterface** cursor) override;
    int32_t openPlaybackEvents(void* track, int32_t unused, PFilterEventInterface** cursor) override;
    int32_t createTrack(int32_t kind, void** track) override;
    int32_t insertTrack(void* track) override;
    int32_t removeTrack(void* track) override;
    int32_t getTrackKind(void* track, int32_t* kind) override;
    int32_t getTrack(int32_t index, int32_t kind, void** track) override;
    int32_t getTrackCount(int32_t kind, int32_t* count) override;
    int32_t setTrackLocked(void* track, bool locked) override;
    int32_t setTrackName(void* track, const char* name) override;
    int32_t getEventName(void* event, char* buffer) override;
    int32_t setTrackTimeFormat(void* track, int32_t format, double rate) override;
    int32_t getTrackTimeFormat(void* track, int32_t* format, double* rate) override;
    int32_t setTrackChannels(void* track, int32_t channels) override;

    int32_t setTempo(double position, int32_t ticksPerQuarter, double bpm) override;
    int32_t removeTempo(int32_t index) override;
    int32_t getTempo(int32_t index, int32_t ticksPerQuarter, double* position, float* bpm) override;
    int32_t setSignature(double position, int32_t ticksPerQuarter, int32_t numerator, int32_t denominator) override;
    int32_t removeSignature(int32_t index) override;
    int32_t getSignature(int32_t index, int32_t ticksPerQuarter, double* position, int32_t* numerator,
                         int32_t* denominator) override;

    // The frame type a frame rate and drop flag store; 0 for a refused combination.
    static int32_t frameTypeOf(int32_t framesPerSecond, bool dropFrame);

private:
    MRoot* root() const;
    PPool* pool() const;
    MContext* rootContext();

    PArrangement* document_;
    MContext* rootContext_ = nullptr;
};

} // namespace lumetra
