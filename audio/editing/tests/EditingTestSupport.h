#pragma once
// What the audio command tests share: a clip over a ramp of 16-bit samples, its samples read
// back, and binary and attribute round trips of a clip with its history.

#include "audio/clips/PAudioEditData.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "model/commands/MCommand.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <vector>

namespace lumetra::test {

// What the command names in its undo description: its first list, a null, its second list.
// A call without lists must change nothing. The command is released.
inline std::vector<CmObject*> collectedObjects(MCommand* command)
{
    CmLinkedList nodes, events;
    command->collectObjects(&nodes, &events);
    command->collectObjects(nullptr, nullptr);
    std::vector<CmObject*> all;
    for (int32_t i = 0; i < nodes.getCount(); ++i)
        all.push_back(nodes.at(i));
    all.push_back(nullptr);
    for (int32_t i = 0; i < events.getCount(); ++i)
        all.push_back(events.at(i));
    command->release();
    return all;
}

// Mono 16-bit samples 1, 2, 3, ... so that every frame tells where it came from.
inline AudioShape rampShape(int32_t frames, int32_t channels = 1)
{
    AudioShape shape;
    shape.channels = channels;
    // A false -Warray-bounds of GCC 12 where an inlined std::vector grows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    shape.samples.resize(size_t(frames) * size_t(channels));
#pragma GCC diagnostic pop
    for (size_t i = 0; i < shape.samples.size(); ++i)
        shape.samples[i] = int16_t(1 + i);
    return shape;
}

// Every sample of the clip's audio in the file's 16-bit format.
inline std::vector<int16_t> samplesOf(PAudioClip* clip)
{
    AudioCluster* audio = clip->getAudio();
    std::vector<int16_t> samples(size_t(audio->getLength()) * size_t(audio->getNumChannels()));
    EXPECT_TRUE(audio->openInMode(kAudioOpenRead));
    audio->setPosition(0);
    const int64_t frames = audio->getLength();
    EXPECT_EQ(audio->readFrames(frames, samples.data()), frames);
    audio->close();
    return samples;
}

inline std::vector<int16_t> ramp(int32_t first, int32_t count)
{
    std::vector<int16_t> values;
    for (int32_t i = 0; i < count; ++i)
        values.push_back(int16_t(first + i));
    return values;
}

inline std::vector<int16_t> join(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline PAudioEditData* historyEntry(PAudioClip* clip, int32_t index)
{
    return static_cast<PAudioEditData*>(clip->getEditHistory().at(index));
}

// The clip written with the binary object archive and read back (one reference).
inline PAudioClip* binaryRoundTrip(PAudioClip* clip)
{
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        EXPECT_TRUE(out.writeObject(clip, true));
    }
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    return dynamic_cast<PAudioClip*>(in.readObject("PAudioClip", true));
}

// The clip saved as named attributes and loaded into a new clip (one reference).
inline PAudioClip* attributeRoundTrip(PAudioClip* clip)
{
    Ref<FAttributes> tree(new FAttributes);
    EXPECT_TRUE(clip->saveAttributes(*tree));
    auto* back = new PAudioClip;
    EXPECT_TRUE(back->loadAttributes(*tree));
    return back;
}

} // namespace lumetra::test
