// The REX library's test double: decodes the fixture format of Rex2DoubleFormat.h and
// renders the samples rexDoubleSample gives. It reports what the bytes say and checks
// nothing else, so that what the program does with a library's answers is tested.
#include "platform/rex/RexEntries.h"
#include "platform/rex/tests/double/Rex2DoubleFormat.h"

#include <cstring>
#include <new>
#include <vector>

using namespace lumetra::rex;

namespace {

// What a RexHandle points to. REXCreate hands it to the caller, who owns it until REXDelete.
struct Loop {
    RexInfo info{};
    uint8_t options = 0;
    std::vector<RexDoubleSlice> slices;
    // Set by the first render that passes its checks and never cleared, so it lasts as long as the
    // handle.
    bool reading = false;
    bool previewing = false;
    // Frames previewed since the last start, counted on across batches and wrapped only when a
    // frame is looked up.
    int64_t previewFrame = 0;
};

// Only REXCreate asks for this; REXGetInfoFromBuffer decodes without a prior Open.
bool opened = false;

struct Reader {
    const unsigned char* at;
    const unsigned char* end;
    // Reads big-endian: the bytes AC 44 give 0xAC, then 0xAC44, which is 44100. With too few bytes
    // left it fails before moving or writing the value.
    bool take(uint64_t& value, int bytes)
    {
        if (end - at < bytes)
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | *at++;
        return true;
    }
};

// The caller owns the result. Null means no bytes, fewer than four, an unknown tag, a header cut
// short or no memory for the loop.
Loop* decode(const char* bytes, int32_t size)
{
    if (!bytes || size < 4)
        return nullptr;
    auto* loop = new (std::nothrow) Loop;
    if (!loop)
        return nullptr;
    if (std::memcmp(bytes, "FORM", 4) == 0) {
        // The length of 61440 ticks is four quarter notes of 15360, one 4/4 bar.
        loop->info = {1, 44100, 1, 120000, 120000, 61440, 4, 4};
        loop->slices.push_back({0, 1000, 0});
        return loop;
    }
    Reader r{reinterpret_cast<const unsigned char*>(bytes), reinterpret_cast<const unsigned char*>(bytes) + size};
    uint64_t v[10];
    // Field widths in file order. They add up to 27 bytes, so with the tag a header needs 31.
    const int widths[10] = {1, 2, 4, 4, 4, 4, 2, 2, 4, 0};
    if (std::memcmp(bytes, "RXDB", 4) != 0) {
        delete loop;
        return nullptr;
    }
    r.at += 4;
    for (int i = 0; i < 9; ++i) {
        if (!r.take(v[i], widths[i])) {
            delete loop;
            return nullptr;
        }
    }
    loop->options = uint8_t(v[0]);
    // The slice count comes last in the file but third in the record, hence v[8] before v[3].
    // Going through uint32_t keeps the sign of 32-bit fields: FF FF FF FF becomes -1.
    loop->info = {int32_t(v[1]), int32_t(v[2]), int32_t(uint32_t(v[8])), int32_t(uint32_t(v[3])),
                  int32_t(uint32_t(v[4])), int32_t(uint32_t(v[5])), int32_t(v[6]), int32_t(v[7])};
    // Only the slices the bytes hold; a larger count is the bytes' claim, answered as
    // failures past them.
    uint64_t position, frames, flags;
    // A slice takes 9 bytes and a partial one at the end is dropped. With a count of 5 and 20
    // bytes left, two slices are kept while info still reports 5.
    while (r.take(position, 4) && r.take(frames, 4) && r.take(flags, 1))
        loop->slices.push_back({int32_t(uint32_t(position)), int32_t(uint32_t(frames)), uint8_t(flags)});
    return loop;
}

Loop* loopOf(RexHandle handle) { return static_cast<Loop*>(handle); }

const RexDoubleSlice* sliceOf(Loop* loop, int32_t index)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (!loop || index < 0 || size_t(index) >= loop->slices.size())
        return nullptr;
    return &loop->slices[size_t(index)];
}

} // namespace

#define REX_EXPORT extern "C" __attribute__((visibility("default")))

REX_EXPORT int32_t Open()
{
    opened = true;
    return kRexOk;
}

REX_EXPORT void Close() { opened = false; }

REX_EXPORT int32_t REXCreate(RexHandle* handle, const char* bytes, int32_t size, RexProgress, void*)
{
    if (!handle || !opened)
        return 0;
    *handle = decode(bytes, size);
    // Bytes that do not decode leave the caller's handle null; a call before Open leaves it
    // untouched.
    return *handle ? kRexOk : 0;
}

// Takes the handle's address so that it can be cleared, which makes a second delete do nothing.
REX_EXPORT void REXDelete(RexHandle* handle)
{
    if (handle) {
        delete loopOf(*handle);
        *handle = nullptr;
    }
}

REX_EXPORT int32_t REXGetInfo(RexHandle handle, int32_t recordSize, RexInfo* info)
{
    Loop* loop = loopOf(handle);
    if (!loop || !info || recordSize != int32_t(sizeof(RexInfo)) || (loop->options & kRexDoubleInfoFails))
        return 0;
    *info = loop->info;
    return kRexOk;
}

REX_EXPORT int32_t REXGetInfoFromBuffer(int32_t size, const char* bytes, int32_t recordSize, RexInfo* info)
{
    Loop* loop = decode(bytes, size);
    // A failed decode needs no test of its own: REXGetInfo answers 0 for null, and deleting null
    // does nothing.
    const int32_t result = REXGetInfo(loop, recordSize, info);
    delete loop;
    return result;
}

REX_EXPORT int32_t REXGetCreatorInfo(RexHandle, int32_t, void*) { return 0; }

REX_EXPORT int32_t REXGetSliceInfo(RexHandle handle, int32_t slice, int32_t recordSize, RexSliceInfo* info)
{
    const RexDoubleSlice* s = sliceOf(loopOf(handle), slice);
    if (!s || !info || recordSize != int32_t(sizeof(RexSliceInfo)))
        return 0;
    // The flag fails the call once the loop's list was taken, i.e. while it is read.
    if ((s->flags & kRexDoubleSliceInfoFails) && loopOf(handle)->reading)
        return 0;
    *info = {s->position, s->frames};
    return kRexOk;
}

// The rate is ignored, so REXGetInfo goes on reporting the one in the bytes.
REX_EXPORT int32_t REXSetOutputSampleRate(RexHandle, int32_t) { return kRexOk; }

REX_EXPORT int32_t REXRenderSlice(RexHandle handle, int32_t slice, int32_t frames, float* buffers[2])
{
    Loop* loop = loopOf(handle);
    const RexDoubleSlice* s = sliceOf(loop, slice);
    // A slice flagged to fail returns before reading is set, so its failed render does not switch
    // on the information failures.
    if (!s || !buffers || !buffers[0] || frames < 0 || (s->flags & kRexDoubleRenderFails))
        return 0;
    // Rendering starts the reading: information flagged to fail fails from now on.
    loop->reading = true;
    // The caller's frame count decides the length, not the slice's own, and samples continue by
    // the same formula past its end.
    for (int32_t i = 0; i < frames; ++i) {
        buffers[0][i] = rexDoubleSample(slice, i, 0);
        if (loop->info.channels == 2 && buffers[1])
            buffers[1][i] = rexDoubleSample(slice, i, 1);
    }
    return kRexOk;
}

REX_EXPORT int32_t REXStartPreview(RexHandle handle)
{
    Loop* loop = loopOf(handle);
    if (!loop)
        return 0;
    loop->previewing = true;
    // Starting again during a preview also goes back to the first frame.
    loop->previewFrame = 0;
    return kRexOk;
}

REX_EXPORT int32_t REXStopPreview(RexHandle handle)
{
    Loop* loop = loopOf(handle);
    // Stopping a preview that is not running is a failure, so a second stop answers 0.
    if (!loop || !loop->previewing)
        return 0;
    loop->previewing = false;
    return kRexOk;
}

// The slices end to end, again and again, without the gaps a file read puts between them.
REX_EXPORT int32_t REXRenderPreviewBatch(RexHandle handle, int32_t frames, float* buffers[2])
{
    Loop* loop = loopOf(handle);
    if (!loop || !loop->previewing || !buffers || !buffers[0] || frames < 0)
        return 0;
    int64_t total = 0;
    // Negative lengths count as zero here and in the search below; both must agree for the
    // position to land in a slice.
    for (const RexDoubleSlice& s : loop->slices)
        total += s.frames > 0 ? s.frames : 0;
    for (int32_t i = 0; i < frames; ++i) {
        float left = 0.0f, right = 0.0f;
        if (total > 0) {
            // With slices of 100 and 50 frames, frame 270 wraps to 120, passes the first slice and
            // becomes frame 20 of the second.
            int64_t at = (loop->previewFrame + i) % total;
            for (size_t k = 0; k < loop->slices.size(); ++k) {
                const int64_t length = loop->slices[k].frames > 0 ? loop->slices[k].frames : 0;
                if (at < length) {
                    left = rexDoubleSample(int32_t(k), int32_t(at), 0);
                    right = rexDoubleSample(int32_t(k), int32_t(at), 1);
                    break;
                }
                at -= length;
            }
        }
        // With no frames in any slice this writes silence and still succeeds. Unlike
        // REXRenderSlice, the second buffer is filled whenever given, even for a mono loop.
        buffers[0][i] = left;
        if (buffers[1])
            buffers[1][i] = right;
    }
    loop->previewFrame += frames;
    return kRexOk;
}

// The tempo is accepted but changes nothing: previews run through the slices at their stored
// lengths.
REX_EXPORT int32_t REXSetPreviewTempo(RexHandle, int32_t) { return kRexOk; }
