#pragma once
// What the pool tests share: stand-ins of the audio and video clip classes (the pool
// knows them only by class name and through the media item's virtual operations),
// temporary folders and files, and references released at the end of a scope.

#include "foundation/object/FByteStream.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "model/PAudioMedia.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"

#include <memory>
#include <string>

namespace lumetra::test {

template <class T>
using Ref = FReleasedPtr<T>;

// An audio clip as the pool sees one: a length, a rate, a recording mark and cache data.
class PAudioClip : public PMediaDescriptor, public PAudioMedia {
    LUMETRA_DECLARE_CLASS(PAudioClip, PMediaDescriptor)
public:
    explicit PAudioClip(FPath* path = nullptr, int64_t frames = 0, double rate = 44100.0)
        : PMediaDescriptor(path), frames_(frames), rate_(rate)
    {
    }
    PAudioClip(const PAudioClip& other) = default;
    CmObject* clone() const override { return new PAudioClip(*this); }

    int64_t getLength() const override { return frames_; }
    double getSampleRate() const override { return rate_; }
    bool isRecording() const override { return recording; }
    PAudioMedia* getAudioMedia() override { return this; }
    // The cache record: the text when there is one.
    bool writeCache(FByteStream& stream) override
    {
        return !cacheData.empty() && stream.writeInt32(int32_t(cacheData.size())) &&
               stream.writeBytes(cacheData.data(), int64_t(cacheData.size()));
    }
    bool readCache(FByteStream& stream) override
    {
        int32_t n = 0;
        if (!stream.readInt32(n) || n < 0 || n > 4096)
            return false;
        std::string text(size_t(n), '\0');
        if (stream.read(text.data(), n) != n)
            return false;
        readData = text;
        return true;
    }

    FPath* getAudioFile(int32_t index) const override { return getFile(index); }
    bool canCopyWithoutConversion() const override { return true; }
    bool replaceFile(AudioFile*, int32_t) override { return false; }
    bool freezeEdits(int32_t, FPath*, ProgressForwarder*) override { return false; }

    bool recording = false;
    std::string cacheData;
    std::string readData;

private:
    int64_t frames_;
    double rate_;
};

class PVideoClip : public PMediaDescriptor {
    LUMETRA_DECLARE_CLASS(PVideoClip, PMediaDescriptor)
public:
    using PMediaDescriptor::PMediaDescriptor;
    PVideoClip(const PVideoClip& other) = default;
    CmObject* clone() const override { return new PVideoClip(*this); }
};

inline void registerClipDoubles()
{
    static const bool done = [] {
        registerClass<PAudioClip>(PMediaDescriptor::classRecord(), &createDefaultInstance<PAudioClip>, 0);
        registerClass<PVideoClip>(PMediaDescriptor::classRecord(), &createDefaultInstance<PVideoClip>, 0);
        PPool::registerMediaClass("PAudioClip");
        PPool::registerMediaClass("PVideoClip");
        return true;
    }();
    (void)done;
}

// A native path from its full text (one reference for the caller).
inline FNPath* nativePath(const std::string& text, int16_t kind = kPathFile)
{
    return new FNPath(text.c_str(), kind);
}

// A clip over a path (the clip holds the path; one reference for the caller).
template <class Clip = PAudioClip>
Clip* clipAt(const std::string& text, int64_t frames = 0)
{
    Ref<FNPath> path(nativePath(text));
    if constexpr (std::is_same_v<Clip, PAudioClip>)
        return new Clip(path.get(), frames);
    else
        return new Clip(path.get());
}

} // namespace lumetra::test
