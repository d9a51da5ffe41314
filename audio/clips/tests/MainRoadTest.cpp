// The headless road of a clip: a clip on a Wave file joins a project's pool, gets its
// stored waveform image beside the project, and its audio is mixed down into a new Wave
// file that holds the same frames.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageNames.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PPool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

class MainRoadTest : public ClipFixture {};

TEST_F(MainRoadTest, AClipOnAWaveFileJoinsThePoolAndMixesDown)
{
    std::filesystem::create_directory(path("Song"));
    AudioShape shape;
    shape.channels = 2;
    shape.rate = 48000.0;
    shape.samples.clear();
    for (int32_t i = 0; i < 2 * 3000; ++i)
        shape.samples.push_back(int16_t((i * 97) % 20000 - 10000));
    writeAudio(path("Song/take.wav"), shape);

    Ref<MRoot> root(new MRoot(nullptr, "Song"));
    root->setSampleRate(48000.0f);
    Ref<FNPath> project(nativePath(path("Song"), kPathFolder));
    root->setWorkingDirectory(project.get());
    Ref<FNPath> wave(nativePath(path("Song/take.wav")));
    Ref<PMediaDescriptor> made(createAudioMedia(wave.get()));
    ASSERT_NE(made, nullptr);
    auto* clip = dynamic_cast<PAudioClip*>(made.get());
    ASSERT_NE(clip, nullptr);

    PPool* pool = root->getPool();
    ASSERT_EQ(pool->addMedia(clip), clip);
    EXPECT_EQ(clip->getOwner(), pool);
    EXPECT_EQ(pool->countMedia("PAudioClip"), 1);
    EXPECT_TRUE(clip->isUsable());
    EXPECT_TRUE(clip->getTimeDomain().isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));
    ASSERT_NE(clip->getCurrentImage(), nullptr) << "a stored image in the project's Images folder";
    // The audio lies beside the Images folder, not in an "Audio" folder: the name has digits.
    EXPECT_EQ(clip->getCurrentImage()->getData()->getFilePath()->nativePath(),
              path("Song/Images/" + lumetra::test::imageNameApart(path("Song/take.wav"))));

    // The mixdown: the clip's audio through an accessor into a new file of its format.
    Ref<FNPath> target(nativePath(path("Song/Mixdown.wav")));
    Ref<AudioFile> mix(new AudioFile(target.get()));
    mix->copyFormat(*clip->getAudio());
    ASSERT_TRUE(mix->create());
    {
        AudioAccessor reader(clip->getAudio(), 0, 0);
        reader.setBigEndian(mix->isBigEndian());
        ASSERT_TRUE(reader.isOpen());
        std::vector<uint8_t> block(size_t(1024 * reader.getBytesPerFrame()));
        int64_t done = 0;
        while (done < clip->getLength()) {
            const int64_t got = reader.readFrames(std::min<int64_t>(1024, clip->getLength() - done), block.data());
            ASSERT_GT(got, 0);
            ASSERT_EQ(mix->writeFrames(got, block.data()), got);
            done += got;
        }
    }
    ASSERT_TRUE(mix->close());

    Ref<FNPath> again(nativePath(path("Song/Mixdown.wav")));
    Ref<PAudioClip> back(new PAudioClip(again.get()));
    ASSERT_EQ(back->getLength(), 3000);
    EXPECT_EQ(back->getNumChannels(), 2);
    EXPECT_EQ(back->getSampleRate(), 48000.0);
    AudioAccessor check(back->getAudio(), 0, 0);
    check.setBitsPerSample(16);
    check.setBigEndian(0);
    std::vector<int16_t> frames(2 * 3000);
    ASSERT_EQ(check.readFrames(3000, frames.data()), 3000);
    EXPECT_EQ(frames, shape.samples);
    ASSERT_TRUE(pool->removeMedia(clip));
}

}} // namespace
} // namespace lumetra
