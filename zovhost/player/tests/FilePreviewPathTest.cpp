// The previews that the pool's import dialogs and its search pane show
// (PFilePreview) make their player by class name: with the program's classes
// registered that is the file previewer, so what they play reaches the master
// through its renderer, sample for sample.
#include "devices/audio/AOperatorContainer.h"
#include "project/pool/PAudioPreviewController.h"
#include "project/pool/PFilePreview.h"
#include "zovhost/player/tests/FilePreviewerFixture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using FilePreviewPath = FilePreviewer;

TEST_F(FilePreviewPath, ThePoolsFilePreviewPlaysThroughTheFilePreviewer)
{
    const std::string in = folder / "Grüße mono.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 300s sine 440 gain -6"));
    const std::vector<float> source = soxFloats(folder, in);
    ASSERT_EQ(source.size(), 300u);
    Ref<PAudioClip> clip(clipOf(in));

    // Both forms: the import dialogs' (controller and panel) and the search
    // pane's (named).
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "search pane" : "import dialog");
        capture.channel[0].clear();
        capture.channel[1].clear();
        Ref<PFilePreview> preview(named ? new PFilePreview("Media Search View") : new PFilePreview());
        ASSERT_NE(preview->getController(), nullptr);
        auto* previewer = dynamic_cast<PAudioFilePreviewer*>(preview->getController()->getPreviewer());
        ASSERT_NE(previewer, nullptr) << "made as \"PAudioFilePreviewer\"";
        previewer->setVolume(0.5);
        preview->setFile(clip.get());
        ASSERT_TRUE(preview->togglePlay(clip.get()));
        ASSERT_TRUE(previewer->isPlaying());
        ASSERT_NE(previewer->getRenderer(), nullptr);
        EXPECT_NE(rootContainer()->findOperator("AFileRenderer"), nullptr) << "in the graph before the master";
        play(*previewer, 10);
        ASSERT_EQ(capture.channel[0].size(), 640u);
        expectLooped(capture.channel[0], source, 1, 0, 0.5f);
        EXPECT_EQ(capture.channel[0], capture.channel[1]) << "mono on both sides";
        // Toggling again stops it, and the renderer leaves the graph.
        EXPECT_FALSE(preview->togglePlay(clip.get()));
        EXPECT_FALSE(previewer->isPlaying());
        EXPECT_EQ(rootContainer()->findOperator("AFileRenderer"), nullptr);
    }
}

}} // namespace
} // namespace lumetra::testing
