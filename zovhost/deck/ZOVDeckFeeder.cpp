// The deck's channel feeder: the engine asks for a playback channel's audio of a window,
// the deck hands it the segments of the channel's input port (or the previewer) as play
// requests, and keeps the memory-stream blocks the engine may still read.

#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "devices/core/PPort.h"
#include "devices/core/PSegmentQuery.h"
#include "engine/EngineCalls.h"
#include "persistence/files/FPath.h"
#include "transport/TGTransport.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace lumetra {

namespace {

// Rounded as the engine's timeline positions are: + 0.5, then truncated.
int32_t toSamples(double rate, double seconds) { return int32_t(rate * seconds + 0.5); }

int16_t kindOf(int32_t channels, int32_t bits, int32_t sampleType)
{
    if (channels <= 1) {
        if (bits == 8)
            return sampleType == kSampleSigned ? 1 : 5;
        return bits == 32 ? 7 : 2;
    }
    if (bits == 8)
        return sampleType == kSampleSigned ? 3 : 6;
    return bits == 32 ? 8 : 4;
}

} // namespace

int32_t ZOVDeck::feedChannelCallback(int32_t from, int32_t to, uint32_t channel)
{
    if (ZOVDeck* deck = get())
        return deck->feedChannel(from, to, int32_t(channel));
    return 1;
}

ZOVFeedInput* ZOVDeck::feedInputOf(int32_t channel) const
{
    if (channel < 0 || channel >= kPlaybackChannels)
        return nullptr;
    ZOVChannel* c = table_[size_t(channel)];
    PPort* input = c ? c->getChannelInput() : nullptr;
    if (!input)
        return nullptr;
    if (auto* feed = dynamic_cast<ZOVFeedInput*>(input))
        return feed;
    PortFeed& feed = portFeeds_[size_t(channel)];
    feed.port = input;
    return &feed;
}

PAudioSegment* ZOVDeck::PortFeed::nextSegment(double toSeconds)
{
    for (;;) {
        PSegmentQuery query;
        query.kind = PSegmentQuery::kNext;
        query.seconds = toSeconds;
        if (!port || port->querySourcesWith(reinterpret_cast<intptr_t>(&query)) == 0 || !query.segment)
            return nullptr;
        if (auto* segment = dynamic_cast<PAudioSegment*>(query.segment))
            return segment;
        // Anything else on the road is not the engine's.
        query.segment->release();
    }
}

void ZOVDeck::PortFeed::seek(int32_t, double seconds)
{
    PSegmentQuery query;
    query.kind = PSegmentQuery::kSeek;
    query.seconds = seconds;
    if (port)
        port->querySourcesWith(reinterpret_cast<intptr_t>(&query));
}

void ZOVDeck::queueSilence(int32_t channel, int32_t from, int32_t length)
{
    EnginePlayRequest silence{};
    silence.sampleRate = getSampleRate();
    silence.channel = channel;
    silence.start = from;
    silence.length = length;
    silence.kind = 0;
    engineQueuePlayRequest(silence);
}

bool ZOVDeck::buildRequest(PAudioSegment& segment, AudioStream& stream, EnginePlayRequest& request)
{
    request.bits = stream.getBitsPerSample();
    request.sourceChannels = uint32_t(stream.getNumChannels());
    const int32_t type = stream.getSampleType();
    request.sampleType = uint16_t(type == kSampleUnsigned || type == kSampleSigned ? type : 2);
    request.littleEndian = stream.isBigEndian() ? 0 : 1;
    request.kind = uint16_t(kindOf(int32_t(request.sourceChannels), request.bits, type));
    request.gainLeft = request.gainRight = segment.getGain();
    if (AudioFile* file = stream.asAudioFile()) {
        FPath* path = file->getPath();
        if (!path || !path->isA("FNPath"))
            return false;
        request.file = nullptr; // set by the caller from the path text
        request.dataOffset = int32_t(file->getDataOffset());
        return true;
    }
    auto& memory = static_cast<AudioMemoryStream&>(stream);
    uint8_t* block = const_cast<uint8_t*>(memory.getData().getData());
    if (!block)
        return false;
    request.memory = block;
    request.memoryState = reinterpret_cast<uint32_t*>(block);
    request.dataOffset = AudioMemoryStream::kHeaderSize;
    return true;
}

int32_t ZOVDeck::feedChannel(int32_t from, int32_t to, int32_t channel)
{
    // Asked inside the engine's housekeeping step, the feeder takes no lock it would wait
    // for: whoever holds it (a transport command under the tick lock, a rebuild under the
    // table lock) may be waiting for the step. The step asks again next time.
    const bool inStep = engineInHousekeepingStep();
    std::unique_lock<FRecursiveLock> hold(tableLock_, std::defer_lock);
    if (!inStep)
        hold.lock();
    else if (!hold.try_lock())
        return kFeederBusy;
    // A source moved back finds its place under the tick lock (the player's chase).
    std::unique_lock<TGTransport> tick(TGTransport::instance(), std::defer_lock);
    const double rate = getSampleRate();
    const int32_t preview = previewState_.load(std::memory_order_acquire);
    // Both channels of a stereo preview read the material; the partner of a mono one would
    // play it a second time (and move the previewer's list on under the first).
    const bool previewPair =
        channel == reservedPair_ ||
        (channel == reservedPair_ + 1 && previewStereo_.load(std::memory_order_acquire));
    ZOVFeedInput* input = nullptr;
    ZOVDeckPreviewer* previewer = nullptr;
    if (previewPair) {
        if (preview != kPreviewNone && previewer_) {
            previewer = previewer_;
            // A scrub's window asks for ranges on either side of the one it has.
            if ((from < previewer->getFedPosition() && preview == kPreviewOffline) ||
                (from != previewer->getFedPosition() && preview == kPreviewScrub)) {
                if (inStep && !tick.try_lock())
                    return kFeederBusy;
                previewer->rewind(from);
            }
        }
    } else if (preview == kPreviewNone) {
        input = feedInputOf(channel);
        if (input && from < input->getFedPosition()) {
            if (inStep && !tick.try_lock())
                return kFeederBusy;
            input->seek(from, from / rate);
        }
    }

    int32_t pos = from;
    if (input || previewer) {
        const double toSeconds = to / rate;
        const int32_t autoStop = stopPosition_.load(std::memory_order_acquire);
        const int32_t rangeEnd = playEnd_.load(std::memory_order_acquire);
        const int32_t stop = autoStop >= 0 && rangeEnd >= 0 ? std::min(autoStop, rangeEnd) : std::max(autoStop, rangeEnd);
        while (pos < to) {
            PAudioSegment* segment = input ? input->nextSegment(toSeconds) : previewer->nextSegment();
            if (!segment) {
                if (previewer && preview == kPreviewRunning) {
                    previewState_.store(kPreviewExhausted, std::memory_order_release);
                    previewEnd_.store(previewer->getFedPosition(), std::memory_order_release);
                }
                break;
            }
            AudioStream* stream = segment->getSourceStream();
            const bool playable =
                stream && (stream->asAudioFile() || stream->isA("AudioMemoryStream")) && segment->getLength() != 0.0;
            const int32_t end = toSamples(rate, segment->getEnd());
            const int32_t start = toSamples(rate, segment->getStart());
            if (!playable || end < pos) {
                segment->release();
                continue;
            }
            if (start > pos) {
                queueSilence(channel, pos, start - pos);
                pos = start;
            }
            if (start == end) {
                segment->release();
                continue;
            }
            EnginePlayRequest request{};
            request.sampleRate = rate;
            request.channel = channel;
            if (!buildRequest(*segment, *stream, request)) {
                // A file the engine cannot open by path plays as silence for its span.
                request = EnginePlayRequest{};
                request.kind = 0;
            }
            // The engine opens the file by its name on disk (UTF-8), not by the stored text.
            std::string path;
            if (request.kind != 0 && !request.memory) {
                if (auto* file = dynamic_cast<FNPath*>(stream->getPath())) {
                    path = file->nativePath();
                } else {
                    CmStr text;
                    stream->getPath()->getFullPath(text);
                    path = text.text();
                }
                request.file = path.c_str();
            }
            request.start = pos;
            const double offset = rate * segment->getOffset() + 0.5;
            // A damaged stored offset may pass any frame a request can name (its conversion
            // would be undefined): it starts past the file's end and plays silence.
            request.offset = offset > 0 ? (offset < double(INT32_MAX) ? int32_t(offset) : INT32_MAX) : 0;
            request.length = end - start;
            // The part before the window (or already queued) is skipped in the source.
            if (start < pos) {
                request.offset += pos - start;
                request.length -= pos - start;
            }
            if (request.length <= 0) {
                segment->release();
                continue;
            }
            if (stop >= 0 && request.start + request.length > stop) {
                request.length = stop - request.start;
                if (request.length <= 0) {
                    request = EnginePlayRequest{};
                    request.kind = 0;
                    request.start = pos;
                    request.length = to - pos;
                }
            }
            if (request.kind == 0) {
                request.sampleRate = rate;
                request.channel = channel;
                request.file = nullptr;
                request.memory = nullptr;
                request.memoryState = nullptr;
                request.offset = 0;
            }
            pos += request.length;
            if (request.memory)
                static_cast<AudioMemoryStream*>(stream)->setReleaseFunction(&ZOVDeck::memoryStreamReleased);
            engineQueuePlayRequest(request);
            if (input)
                input->setFedPosition(request.start + request.length);
            else
                previewer->setFedPosition(request.start + request.length);
            segment->release();
        }
    }
    if (pos < to) {
        queueSilence(channel, pos, to - pos);
        if (input)
            input->setFedPosition(to);
    }
    return 1;
}

// ---------------------------------------------------------------- kept memory blocks

void ZOVDeck::memoryStreamReleased(uint8_t* block)
{
    if (!block)
        return;
    if (ZOVDeck* deck = get())
        deck->keepBuffer(block);
    else
        std::free(block);
}

void ZOVDeck::keepBuffer(uint8_t* block)
{
    auto* node = new KeptBuffer{block, released_.load(std::memory_order_relaxed)};
    while (!released_.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

void ZOVDeck::freeReleasedBuffers(bool force)
{
    // Take what other threads handed in, newest first, in front of what is kept.
    KeptBuffer* fresh = released_.exchange(nullptr, std::memory_order_acquire);
    while (fresh) {
        KeptBuffer* next = fresh->next;
        fresh->next = kept_;
        kept_ = fresh;
        fresh = next;
    }
    KeptBuffer** link = &kept_;
    while (KeptBuffer* node = *link) {
        const auto* status = reinterpret_cast<const std::atomic<uint32_t>*>(node->block);
        if (force || status->load(std::memory_order_acquire) != 0) {
            *link = node->next;
            std::free(node->block);
            delete node;
        } else {
            link = &node->next;
        }
    }
}

int32_t ZOVDeck::countKeptBuffers() const
{
    int32_t count = 0;
    for (KeptBuffer* node = released_.load(std::memory_order_acquire); node; node = node->next)
        ++count;
    for (KeptBuffer* node = kept_; node; node = node->next)
        ++count;
    return count;
}

} // namespace lumetra
