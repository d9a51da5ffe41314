#pragma once
// A small project for the audio event and track tests: a root, an audio track's list
// node in Seconds, clips at a given rate, and archive round trips.

#include "audio/files/streams/AudioMemoryStream.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "audio/clips/PAudioClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;

// A clip over silent mono 16-bit audio in memory.
inline PAudioClip* makeClip(const char* name, double rate, int64_t frames)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(rate);
    stream->setLength(frames);
    auto* clip = new PAudioClip(stream);
    stream->release();
    clip->setName(name);
    return clip;
}

// An event of `clip` at `start` seconds, `offset` and `length` in samples.
inline MAudioEvent* makeEvent(PAudioClip* clip, double start, double offset, double length)
{
    auto* event = new MAudioEvent(clip);
    event->setStart(start);
    event->setOffset(offset);
    event->setLength(length);
    return event;
}

inline Bytes write(CmObject* object)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeObject(object, true));
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

// The object the bytes hold (one reference for the caller), read through the filter.
inline CmObject* read(const Bytes& bytes, const char* expected, const FClassFilter* filter)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(filter);
        object = archive.readObject(expected, true);
    }
    stream->release();
    return object;
}

// Rewrites the stored version of the named class in its definition.
inline bool patchClassVersion(Bytes& bytes, const char* name, int16_t version)
{
    const size_t length = std::strlen(name);
    for (size_t i = 0; i + length + 3 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], name, length) != 0 || bytes[i + length] != 0)
            continue;
        const size_t at = i + length + 1;
        bytes[at] = uint8_t(uint16_t(version) >> 8);
        bytes[at + 1] = uint8_t(version);
        return true;
    }
    return false;
}

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAudioEditHooks();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
    }
    void TearDown() override
    {
        node->release();
        MProject::resetForTesting();
        root->release();
        resetAudioEditHooks();
    }
    // The frame of the track's node: local seconds are global seconds.
    MContext frame() const { return MContext(root, node); }
    // The event, placed in the track's node (the node holds the only reference).
    MAudioEvent* place(MAudioEvent* event)
    {
        EXPECT_TRUE(node->addEvent(event));
        return event;
    }

    MRoot* root = nullptr;
    MListNode* node = nullptr;
};

} // namespace lumetra::test
