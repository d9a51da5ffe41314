/*
 * Mixes a normal and an accented click into the output at scheduled sample times. Each sound comes
 * from a 16-bit file or, failing that, from a generated square wave. The application pushes
 * entries into two rings, one for the count-in and one for playing, and the renderer takes them
 * out; the application writes a ring's `write` index and the renderer its `read` index, so
 * rendering needs no lock. Sample buffers and whole players are replaced by swapping an atomic
 * pointer and waiting for a count of running renders to reach 0 before the old one is freed.
 */
#include "engine/click/ClickPlayer.h"

#include "engine/EngineMemory.h"
#include "engine/runtime/EngineTimeline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumetra {

namespace {
// Samples of an AIFF are taken from this fixed byte on; its chunks are not parsed.
constexpr int64_t kAiffDataOffset = 512;

// The mask needs kRingSize to be a power of two. It also brings a negative difference into range,
// which queued() relies on: wrap(-1) is kRingSize - 1.
int32_t wrap(int32_t i) { return i & (ClickPlayer::kRingSize - 1); }
} // namespace

// ---------------------------------------------------------------- click files

bool clickFileIsAiff(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // A slash after the last dot means that the dot belongs to a folder, as in "a.b/click", and
    // the file has no extension.
    if (!dot || std::strchr(dot, '/'))
        return false;
    return strcasecmp(dot, ".aif") == 0 || strcasecmp(dot, ".aiff") == 0;
}

// `start` and `length` count 16-bit samples, and a length of 0 means up to the end of the file. An
// AIFF of 1000 bytes with start 100 gives offset 512 + 200 = 712 and (1000 - 712) / 2 = 144
// samples; a length of 50 cuts that to 50. `span` is written only on success.
bool clickFileSpan(int64_t fileSize, bool aiff, int32_t start, int32_t length, ClickFileSpan* span)
{
    if (fileSize <= 0 || start < 0 || length < 0)
        return false;
    const int64_t first = (aiff ? kAiffDataOffset : 0) + int64_t(start) * 2;
    if (first >= fileSize)
        return false;
    // Rounds down, so an odd last byte is left out; if it is the only one, the count is 0 and the
    // span is refused.
    int64_t samples = (fileSize - first) / 2;
    if (length > 0)
        samples = std::min<int64_t>(samples, length);
    samples = std::min<int64_t>(samples, INT32_MAX);
    if (samples <= 0)
        return false;
    span->offset = first;
    span->samples = int32_t(samples);
    return true;
}

// `out` needs room for span.samples floats and may be partly filled on failure. pread takes its
// own position, so the descriptor's file offset is neither used nor moved.
bool readClickSamples(int fd, const ClickFileSpan& span, int32_t level, float* out)
{
    // Level 32767 is unity: a sample of 16384 becomes 0.5.
    const float scale = float(level) / 32767.0f / 32768.0f;
    uint8_t buffer[4096];
    int64_t position = span.offset;
    int64_t left = int64_t(span.samples) * 2;
    while (left > 0) {
        const size_t want = size_t(std::min<int64_t>(left, int64_t(sizeof buffer)));
        const ssize_t got = pread(fd, buffer, want, off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || (got & 1))
            return false; // an error, the end before the span's end, or half a sample
        // Big-endian pairs; the step through int16_t restores the sign, so 0xC0 0x00 is -16384.
        for (ssize_t k = 0; k < got; k += 2)
            *out++ = float(int16_t(uint16_t(buffer[k] << 8 | buffer[k + 1]))) * scale;
        position += got;
        left -= got;
    }
    return true;
}

// On success the buffer passes to the caller, who releases it with engineFree. On failure the
// outputs stay untouched. The descriptor remains the caller's to close.
bool loadClickFile(int fd, bool aiff, int32_t start, int32_t length, int32_t level, float** samples,
                   int32_t* count)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    ClickFileSpan span;
    if (!clickFileSpan(int64_t(st.st_size), aiff, start, length, &span))
        return false;
    float* buffer = static_cast<float*>(engineAlloc(size_t(span.samples) * sizeof(float)));
    if (!buffer)
        return false;
    if (!readClickSamples(fd, span, level, buffer)) {
        engineFree(buffer);
        return false;
    }
    *samples = buffer;
    *count = span.samples;
    return true;
}

// ---------------------------------------------------------------- the player

int32_t ClickPlayer::period(double rate)
{
    // Clearing the lowest bit makes the period even, so it halves exactly: 44100 gives 24, and
    // 48000 gives 26.12, cut to 26. The floor of 2 keeps synthesise() from a modulo by zero.
    const int32_t p = int32_t(rate / 1837.5) & ~1;
    return std::max(p, 2);
}

ClickPlayer::ClickPlayer(EngineTimeline& timeline, const ClickFile& normal, const ClickFile& accent,
                         int32_t level)
    : timeline_(timeline)
{
    for (Ring*& ring : rings_)
        ring = engineNew<Ring>();
    // Set before load(), which scales the samples by it.
    normal_.level = accent_.level = std::clamp(level, 0, 32767);
    load(normal_, normal, false);
    load(accent_, accent, true);
}

// Does not wait for the renderer: whoever deletes a published player must first see to it that no
// block is inside, as retire() does.
ClickPlayer::~ClickPlayer()
{
    engineFree(normal_.samples.load());
    engineFree(accent_.samples.load());
    for (Ring*& ring : rings_) {
        engineDelete(ring);
        ring = nullptr;
    }
}

void ClickPlayer::load(Sound& sound, const ClickFile& file, bool accent)
{
    if (file.path) {
        const int fd = ::open(file.path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            float* samples = nullptr;
            int32_t count = 0;
            const bool loaded =
                loadClickFile(fd, clickFileIsAiff(file.path), file.start, file.length, sound.level, &samples, &count);
            ::close(fd);
            if (loaded) {
                sound.samples = samples;
                sound.frames = sound.length = count;
                // Keeps regenerate() from replacing a file's samples.
                sound.synthesised = false;
                return;
            }
        }
    }
    // No file, or any problem with it: the synthesised sound.
    sound.synthesised = true;
    sound.frames = kSynthesisedFrames;
    float* samples = static_cast<float*>(engineAlloc(size_t(sound.frames) * sizeof(float)));
    if (!samples) {
        sound.frames = 0;
        return;
    }
    sound.length = synthesise(sound, accent, samples);
    sound.samples = samples;
}

// A square wave of period P, on for the first half of each period (a positive, then a
// negative quarter), falling linearly to zero; shorter below 44.1 kHz.
int32_t ClickPlayer::synthesise(const Sound& sound, bool accent, float* out) const
{
    double rate = timeline_.sampleRate();
    if (!(rate > 0))
        rate = 44100.0;
    // The accent has twice the period, so it sounds an octave lower. At 44100 Hz the normal period
    // is 24: samples 0 to 5 are positive, 6 to 11 negative, 12 to 23 zero.
    const int32_t p = period(rate) * (accent ? 2 : 1);
    const int32_t frames = sound.frames;
    // At 22050 Hz this is 0.5: half the frames sound, for the same time as all of them at 44100
    // Hz. Above that rate it stays 1, as the buffer has no more frames.
    const float s = float(std::min(rate / 44100.0, 1.0));
    const float decay = float(frames) * s;
    const int32_t played = std::min(frames, int32_t(decay));
    // The fall per sample: the value is level / 32768 at i = 0 and would reach zero at i = decay.
    const float a = decay > 0 ? (float(sound.level) / 32768.0f) / decay : 0.0f;
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t phase = i % p;
        float v = 0.0f;
        if (i < played && phase < p / 2) {
            v = a * (decay - float(i));
            if (phase >= p / 4)
                v = -v;
        }
        out[i] = v;
    }
    return played;
}

// Rebuilds the generated sounds for the timeline's present sample rate. It waits for renders to
// end, so the rendering thread must not call it from within one.
void ClickPlayer::regenerate()
{
    std::lock_guard<std::mutex> lock(scheduling_);
    // The renderer may be inside a sound: each gets a new buffer, and the old one goes
    // once no render is under way.
    for (Sound* sound : {&normal_, &accent_}) {
        if (!sound->synthesised || !sound->samples.load())
            continue;
        // As large as the old buffer. A renderer may pair the new samples with the old length, and
        // neither length exceeds `frames`, so it stays inside the buffer.
        float* fresh = static_cast<float*>(engineAlloc(size_t(sound->frames) * sizeof(float)));
        if (!fresh)
            continue; // the old sound stays
        const int32_t length = synthesise(*sound, sound == &accent_, fresh);
        float* old = sound->samples.exchange(fresh, std::memory_order_seq_cst);
        sound->length.store(length, std::memory_order_relaxed);
        // A render counted after the exchange reads the new pointer, so a count of 0 means that
        // none holds the old one.
        while (renderers_.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
        engineFree(old);
    }
}

// ---------------------------------------------------------------- scheduling

bool ClickPlayer::push(Ring& ring, int32_t time, bool accent, uint8_t scheduleField)
{
    // Callers hold scheduling_, so `write` has one writer and a relaxed read is enough. One slot
    // stays empty to tell full from empty: a ring holds kRingSize - 1 clicks.
    const int32_t w = ring.write.load(std::memory_order_relaxed);
    const int32_t after = wrap(w + 1);
    if (after == ring.read.load(std::memory_order_acquire))
        return false; // full: the new click is dropped, nothing unread is overwritten
    ring.entries[after].time = kEndMark;
    Entry& e = ring.entries[w];
    e.time = time;
    e.reached = 0;
    e.accent = accent ? 1 : 0;
    e.schedule = scheduleField;
    // Stored last: the release pairs with the acquire in next(), so the renderer sees a filled
    // entry.
    ring.write.store(after, std::memory_order_release);
    return true;
}

// `read` belongs to the renderer, so the application only leaves a request: a generation in the
// upper 32 bits, the write index in the lower, both in one store so that they stay together. With
// `write` at 5 the entries before 5 are dropped, while clicks pushed afterwards at 5 and 6 remain.
void ClickPlayer::requestClear(Ring& ring)
{
    const uint64_t request = ring.clear.load(std::memory_order_relaxed);
    const uint64_t generation = (request >> 32) + 1;
    const uint32_t upTo = uint32_t(ring.write.load(std::memory_order_relaxed));
    ring.clear.store(generation << 32 | upTo, std::memory_order_release);
}

// A negative accent clears: for kPlay it silences the player and drops the play ring, for kCountIn
// it drops both rings and forgets the interval. Otherwise 0 is a normal click and a positive value
// an accented one. False means a bad `which`, an invalid player or a full ring.
bool ClickPlayer::schedule(int32_t accent, int32_t time, int32_t which)
{
    std::lock_guard<std::mutex> lock(scheduling_);
    if (!valid() || (which != kPlay && which != kCountIn))
        return false;
    Ring& play = *rings_[kPlay];
    Ring& countIn = *rings_[kCountIn];
    if (accent < 0) {
        if (which == kPlay) {
            active_.store(false, std::memory_order_release);
        } else {
            requestClear(countIn);
            countInClicks_ = countInInterval_ = 0;
        }
        requestClear(play);
        return true;
    }
    active_.store(true, std::memory_order_release);
    const bool accented = accent != 0;
    if (which == kPlay) {
        const bool queuedIt = push(play, time, accented, 1);
        // The count-in keeps ticking until the transport runs.
        if (!timeline_.running() && countInInterval_ > 0) {
            // After count-in clicks at 1000 and 23050 the interval is 22050, so a play click
            // scheduled while stopped adds a count-in click at 45100.
            const int32_t t = int32_t(std::min<int64_t>(int64_t(lastCountIn_) + countInInterval_, INT32_MAX));
            if (push(countIn, t, accented, 0))
                lastCountIn_ = t;
        }
        return queuedIt;
    }
    // The first two count-in clicks set the interval. A second one that is not later than the
    // first gives 0, which switches off the extension above.
    if (countInClicks_ == 0)
        firstCountIn_ = time;
    else if (countInClicks_ == 1)
        countInInterval_ = std::max(0, int32_t(std::clamp<int64_t>(int64_t(time) - firstCountIn_, 0, INT32_MAX)));
    ++countInClicks_;
    if (!push(countIn, time, accented, 0))
        return false;
    lastCountIn_ = time;
    return true;
}

int32_t ClickPlayer::queued(int32_t which) const
{
    if (which != kPlay && which != kCountIn)
        return 0;
    const Ring& ring = *rings_[which];
    // With `write` at 2 and `read` at kRingSize - 3 this gives 5. The indices are loaded
    // separately, so the number is only a snapshot while the renderer runs.
    return wrap(ring.write.load(std::memory_order_acquire) - ring.read.load(std::memory_order_acquire));
}

// ---------------------------------------------------------------- rendering

void ClickPlayer::consumeClear(Ring& ring)
{
    // Carries out a generation once. Of several requests between two blocks only the last is seen,
    // and its index covers the earlier ones.
    const uint64_t request = ring.clear.load(std::memory_order_acquire);
    const uint32_t generation = uint32_t(request >> 32);
    if (generation == ring.consumedGeneration)
        return;
    ring.consumedGeneration = generation;
    ring.read.store(wrap(int32_t(uint32_t(request))), std::memory_order_release);
    // A click sounding from this ring is cut off, since its slot may now be overwritten.
    if (currentRing_ == &ring)
        current_ = nullptr, currentRing_ = nullptr;
}

const ClickPlayer::Entry* ClickPlayer::next(Ring& ring) const
{
    const int32_t r = ring.read.load(std::memory_order_relaxed);
    return r == ring.write.load(std::memory_order_acquire) ? nullptr : &ring.entries[r];
}

void ClickPlayer::advance(Ring& ring)
{
    const int32_t r = ring.read.load(std::memory_order_relaxed);
    if (r != ring.write.load(std::memory_order_acquire))
        ring.read.store(wrap(r + 1), std::memory_order_release);
}

bool ClickPlayer::render(float* left, float* right, int32_t frames)
{
    // Counted before a sample pointer is loaded; regenerate() depends on that order.
    renderers_.fetch_add(1, std::memory_order_seq_cst);
    const bool mixed = renderBlock(left, right, frames);
    renderers_.fetch_sub(1, std::memory_order_seq_cst);
    return mixed;
}

// Adds at most one click per block to what `left` and `right` already hold.
bool ClickPlayer::renderBlock(float* left, float* right, int32_t frames)
{
    if (!rings_[0] || !rings_[1] || frames <= 0)
        return false;
    Ring& play = *rings_[kPlay];
    Ring& countIn = *rings_[kCountIn];
    // Ahead of the active check, so that clears are carried out while the player is silenced too.
    consumeClear(play);
    consumeClear(countIn);
    if (!active_.load(std::memory_order_acquire)) {
        current_ = nullptr, currentRing_ = nullptr;
        return false;
    }
    const int64_t block = timeline_.blockSize();
    const int64_t latency = timeline_.outputLatency();
    // Each round either mixes, stops, or moves a read index on: bounded by the rings.
    for (int32_t round = 0; round <= 2 * kRingSize; ++round) {
        int64_t now = timeline_.playPosition();
        Entry* e = current_;
        Ring* ring = currentRing_;
        if (e) {
            // A click once chosen runs on its own count from block to block, so a stop or jump of
            // the transport does not disturb it.
            now = int64_t(e->reached) + frames;
        } else if (!timeline_.running()) {
            ring = &countIn;
            e = const_cast<Entry*>(next(countIn));
            if (!e)
                return false;
        } else {
            e = const_cast<Entry*>(next(countIn));
            ring = &countIn;
            // Running but still before the cue: the count-in goes on, placed by renderPosition().
            // At the cue, or with no count-in left, its ring is emptied and the play ring takes
            // over.
            if (e && now < timeline_.cuePosition()) {
                now = timeline_.renderPosition();
            } else {
                countIn.read.store(countIn.write.load(std::memory_order_acquire), std::memory_order_release);
                ring = &play;
                e = const_cast<Entry*>(next(play));
                if (!e)
                    return false;
            }
        }
        // Brought forward by the output latency. With time 1200 and latency 100 the start is 1100:
        // a 256-frame block at 1000 has into = 100 and mixes up to 156 samples, and the next, at
        // 1256, goes on with from = 156.
        const int64_t start = int64_t(e->time) - latency;
        // Too far ahead: the entry stays in its ring for a later block.
        if (now + block < start) {
            current_ = nullptr, currentRing_ = nullptr;
            return false;
        }
        const Sound& sound = e->accent ? accent_ : normal_;
        const float* samples = sound.samples.load(std::memory_order_seq_cst);
        const int64_t length = sound.length.load(std::memory_order_relaxed);
        // A click met late begins part-way in, at now - start; one whose end has passed is
        // skipped.
        if (now < start + length) {
            current_ = e;
            currentRing_ = ring;
            e->reached = int32_t(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX));
            int64_t into = 0, from = 0;
            if (now < start)
                into = start - now;
            else
                from = now - start;
            const int64_t count = std::min<int64_t>(frames - into, length - from);
            const float level = level_.load(std::memory_order_relaxed);
            const float* s = samples + from;
            for (int64_t i = 0; i < count; ++i) {
                const float v = s[i] * level;
                left[into + i] += v;
                right[into + i] += v;
            }
            return true;
        }
        // Over: the next entry of its schedule.
        current_ = nullptr, currentRing_ = nullptr;
        advance(*ring);
    }
    return false;
}

// ---------------------------------------------------------------- the process-wide player

namespace {
std::atomic<ClickPlayer*> gPlayer{nullptr};
std::atomic<int32_t> gRenderers{0};
std::mutex gPlayerLock; // the application's entries among themselves

// `player` must already be out of gPlayer, or new blocks could pick it up during the wait.
void retire(ClickPlayer* player)
{
    // The renderer takes the pointer inside its count: once it is 0, no block uses it.
    while (gRenderers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    engineDelete(player);
}
} // namespace

// The callers here hold gPlayerLock while they use the pointer; without it the player could be
// retired under them.
ClickPlayer* clickPlayer() { return gPlayer.load(std::memory_order_acquire); }

bool createClickPlayer(const ClickFile& normal, const ClickFile& accent)
{
    std::lock_guard<std::mutex> lock(gPlayerLock);
    // Built in full, files included, before the swap, so a failure leaves the old player at work.
    // Nothing is carried over: clicks queued in the old one go with it.
    ClickPlayer* player = engineNew<ClickPlayer>(engineTimeline(), normal, accent);
    if (player && !player->valid()) {
        engineDelete(player);
        player = nullptr;
    }
    if (!player)
        return false;
    if (ClickPlayer* old = gPlayer.exchange(player, std::memory_order_seq_cst))
        retire(old);
    return true;
}

void deleteClickPlayer()
{
    std::lock_guard<std::mutex> lock(gPlayerLock);
    if (ClickPlayer* old = gPlayer.exchange(nullptr, std::memory_order_seq_cst))
        retire(old);
}

void regenerateClicks()
{
    std::lock_guard<std::mutex> lock(gPlayerLock);
    if (ClickPlayer* player = clickPlayer())
        player->regenerate();
}

bool scheduleClick(int32_t accent, int32_t time, int32_t schedule)
{
    std::lock_guard<std::mutex> lock(gPlayerLock);
    ClickPlayer* player = clickPlayer();
    return player && player->schedule(accent, time, schedule);
}

void setClickLevel(float level)
{
    std::lock_guard<std::mutex> lock(gPlayerLock);
    if (ClickPlayer* player = clickPlayer())
        player->setLevel(level);
}

bool renderClicks(float* left, float* right, int32_t frames)
{
    // Takes no lock: retire() and regenerate() wait for rendering while gPlayerLock is held, so a
    // counted block waiting for that lock would never let them finish. The count rises before the
    // pointer is read, and retire() reads the count after the exchange; sequential consistency
    // keeps the two from missing each other.
    gRenderers.fetch_add(1, std::memory_order_seq_cst);
    ClickPlayer* player = gPlayer.load(std::memory_order_seq_cst);
    const bool mixed = player && player->render(left, right, frames);
    gRenderers.fetch_sub(1, std::memory_order_seq_cst);
    return mixed;
}

} // namespace lumetra
