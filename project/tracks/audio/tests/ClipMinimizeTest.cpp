/*
 * Runs one clip through a file minimization on disk and checks what becomes of the events that
 * play it. The test writes and closes a mono file, puts a clip over it into the project's pool,
 * and spreads three events over two tracks. Then minimizeFile shortens the file, and the
 * expectations compare the clip's length, the events' offsets and starts, and the state of one
 * fade.
 */
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

#include <vector>

namespace lumetra::test {

template <class T>
using Ref = FReleasedPtr<T>;

class ClipMinimizeTest : public AudioFixture {};

// Cutting a clip's file down moves the offsets of the audio events in the project by the
// shift of their range, keeps where they play, and has each event's fades rendered again.
TEST_F(ClipMinimizeTest, AudioEventsOfSeveralTracksFollowTheMinimizedFile)
{
    static const bool formats = FInitializer::runAll(); // the file types' start-up hooks
    (void)formats;
    testing::TempFolder folder;
    Ref<FNPath> where(new FNPath((folder / "take.wav").c_str(), kPathFile));
    {
        Ref<AudioFile> file(new AudioFile(where.get()));
        file->setNumChannels(1);
        file->setSampleRate(44100.0);
        file->setBitsPerSample(16);
        ASSERT_TRUE(file->create());
        // Two bytes per frame, one channel of 16 bits: 100000 frames fill 200000 bytes, while
        // writeFrames counts in frames.
        std::vector<uint8_t> frames(2 * 100000, 0x11);
        ASSERT_EQ(file->writeFrames(100000, frames.data()), 100000);
        ASSERT_TRUE(file->close());
    }
    Ref<FNPath> project(new FNPath(folder.path().c_str(), kPathFolder));
    root->setWorkingDirectory(project.get());
    Ref<PAudioClip> clip(new PAudioClip(where.get()));
    ASSERT_EQ(root->getPool()->addMedia(clip.get()), clip.get());
    clip->setRoot(root);

    PortReference connection;
    auto* first = new MAudioTrackEvent(root, connection, "One");
    auto* second = new MAudioTrackEvent(root, connection, "Two");
    root->getNode()->addEvent(first);
    root->getNode()->addEvent(second);
    MAudioEvent* early = makeEvent(clip.get(), 1.0, 1000.0, 4000.0);
    MAudioEvent* late = makeEvent(clip.get(), 9.0, 60000.0, 5000.0);
    // Its range, 61000 to 62000, lies inside that of the event above, so both share one kept
    // stretch and the shortened file has two stretches, not three.
    MAudioEvent* alsoLate = makeEvent(clip.get(), 20.0, 61000.0, 1000.0);
    first->getNode()->addEvent(early);
    second->getNode()->addEvent(late);
    second->getNode()->addEvent(alsoLate);
    late->setFadeInLength(100.0);
    ASSERT_TRUE(late->isAttached());
    late->renderFades(nullptr);

    ASSERT_TRUE(clip->minimizeFile(false, nullptr, nullptr, nullptr));
    // [1000, 5001) and [60000, 65001) with 2205 frames of silence between.
    EXPECT_EQ(clip->getLength(), 4001 + 2205 + 5001);
    EXPECT_EQ(early->getOffset(), 0.0);
    EXPECT_EQ(late->getOffset(), 4001.0 + 2205.0);
    // The distance inside the shared stretch survives: 61000 - 60000 = 1000 frames past its new
    // beginning at 6206, which gives 7206.
    EXPECT_EQ(alsoLate->getOffset(), 4001.0 + 2205.0 + 1000.0);
    EXPECT_EQ(early->getStart(), 1.0);
    EXPECT_EQ(late->getStart(), 9.0);
    EXPECT_FALSE(late->isFadeInRendered()) << "the fade is made again from the moved frames";
    clip->setRoot(nullptr);
}

} // namespace lumetra::test
