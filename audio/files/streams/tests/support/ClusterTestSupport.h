#pragma once
// Wave files for the cluster tests: each file holds a ramp of its own, so that a frame read
// back names the file and the frame it came from.
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::testing {

// The sample of frame i of ramp file k: distinct across files, never 0 (0 is silence).
inline int16_t rampSample(int32_t file, int64_t frame) { return int16_t(1 + file * 2000 + frame % 1999); }

inline std::vector<int16_t> rampOf(int32_t file, int64_t frames)
{
    std::vector<int16_t> ramp(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        ramp[size_t(i)] = rampSample(file, i);
    return ramp;
}

// A closed 16-bit mono Wave file at 44100 Hz on disk; answers the file (one reference).
inline AudioFile* writeRampFile(const std::string& path, int32_t file, int64_t frames)
{
    AudioFile* audio = audioFileAt(path);
    audio->setNumChannels(1);
    audio->setBitsPerSample(16);
    audio->setSampleRate(44100.0);
    EXPECT_TRUE(audio->create());
    const std::vector<int16_t> ramp = rampOf(file, frames);
    // Wave data is little-endian, as the host is.
    EXPECT_EQ(audio->writeFrames(frames, ramp.data()), frames);
    EXPECT_TRUE(audio->close());
    return audio;
}

// A cluster over a ramp file written at the path (one reference).
inline AudioCluster* rampCluster(const std::string& path, int32_t file, int64_t frames)
{
    writeRampFile(path, file, frames)->release();
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* cluster = new AudioCluster(p);
    p->release();
    return cluster;
}

// Every frame of the cluster, read from frame 0 in its own format.
inline std::vector<int16_t> readAll(AudioCluster& cluster)
{
    std::vector<int16_t> frames(size_t(cluster.getLength()));
    EXPECT_TRUE(cluster.openInMode(kAudioOpenRead));
    cluster.setPosition(0);
    EXPECT_EQ(cluster.readFrames(int64_t(frames.size()), frames.data()), int64_t(frames.size()));
    EXPECT_TRUE(cluster.close());
    return frames;
}

// Segments contiguous from frame 0, each stream held by the substream list.
inline ::testing::AssertionResult keepsInvariant(const AudioCluster& cluster)
{
    int64_t next = 0;
    if (cluster.countSegments() == 0)
        return ::testing::AssertionFailure() << "no segment";
    for (int32_t k = 0; k < cluster.countSegments(); ++k) {
        AClusterSegment* segment = cluster.getSegmentAt(k);
        if (segment->getStart() != next)
            return ::testing::AssertionFailure() << "segment " << k << " starts at " << segment->getStart()
                                                 << ", not " << next;
        bool listed = !segment->getStream();
        for (int32_t s = 0; s < cluster.countSubstreams(); ++s)
            listed = listed || cluster.getSubstreamAt(s) == segment->getStream();
        if (!listed)
            return ::testing::AssertionFailure() << "segment " << k << " has an unlisted stream";
        next = segment->getEnd();
    }
    return ::testing::AssertionSuccess();
}

} // namespace lumetra::testing
