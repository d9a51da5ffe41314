// A project whose fade files were deleted (the Fades folder cleaned, or the project copied
// without it) opens in the program with its fades rendered again: the same faded audio the
// player splices in as before, in new files in the project's Fades folder.
#include "project/app/tests/AppFixture.h"

#include "audio/fades/MFade.h"
#include "audio/files/streams/AudioStream.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "project/app/PApplication.h"
#include "project/app/PWindowLayoutHook.h"
#include "project/cli/tests/FadeRenderSupport.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/windows/UWindowManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppFadeFiles = AppTest;

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo's audio event (its first track's only event); none.
MAudioEvent* demoAudioEvent(PApplication& application, MTrackEvent** trackOut = nullptr)
{
    PArrangement* document = activeProjectOf(application);
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return nullptr;
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (auto* audio = dynamic_cast<MAudioEvent*>(node->getEvent(e))) {
                if (trackOut)
                    *trackOut = track;
                return audio;
            }
    }
    return nullptr;
}

// The path of a rendered fade file; empty without one.
std::filesystem::path pathOf(AudioStream* stream)
{
    auto* path = stream ? dynamic_cast<FNPath*>(stream->getPath()) : nullptr;
    return path ? std::filesystem::path(path->nativePath()) : std::filesystem::path();
}

MInterpolator* line(double from, double to) { return test::linearFadeCurve(from, to); }

TEST_F(AppFadeFiles, AProjectWhoseFadeFilesAreGoneOpensWithItsFadesRenderedAgain)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());

    // First run: the demo's audio event faded in and out, its fades rendered by the
    // program's own loop, the project saved.
    std::filesystem::path fadeIn, fadeOut;
    bool saved = false;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    runSteps(*application,
             {[&] {
                  MTrackEvent* track = nullptr;
                  MAudioEvent* event = demoAudioEvent(*application, &track);
                  if (!event)
                      return false;
                  event->setFadeInLength(4410.0);
                  event->setFadeOutLength(8820.0);
                  EXPECT_TRUE(event->getFadeIn()->setCurve(line(0.0, 1.0)));
                  EXPECT_TRUE(event->getFadeOut()->setCurve(line(1.0, 0.0)));
                  const MContext context(MContext(event->getRoot()), track);
                  event->renderFades(&context);
                  return true;
              },
              [&] {
                  MAudioEvent* event = demoAudioEvent(*application);
                  if (!event || !event->getFadeInClip() || !event->getFadeOutClip())
                      return false;
                  fadeIn = pathOf(event->getFadeInClip());
                  fadeOut = pathOf(event->getFadeOutClip());
                  saved = application->saveProject(activeProjectOf(*application), nullptr);
                  return true;
              }});
    application->release();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(std::filesystem::is_regular_file(fadeIn)) << fadeIn;
    ASSERT_TRUE(std::filesystem::is_regular_file(fadeOut)) << fadeOut;
    EXPECT_EQ(fadeIn.parent_path().filename(), "Fades");
    const std::string fadeInBytes = bytesOf(fadeIn), fadeOutBytes = bytesOf(fadeOut);
    ASSERT_GT(fadeInBytes.size(), size_t(4410));
    std::filesystem::remove_all(fadeIn.parent_path());

    // Second run: opened again, the program renders both fades anew from the event's audio;
    // what the player would splice in is what it spliced in before.
    std::filesystem::path againIn, againOut;
    std::string againInBytes, againOutBytes;
    // As a new start of the program.
    MProject::resetForTesting();
    UWindowManager::destroyInstance();
    registerArrangeWindowFactory();
    application = new PApplication();
    application->setStartupProjects({project});
    runSteps(*application, {[&] {
                 MAudioEvent* event = demoAudioEvent(*application);
                 if (!event || !event->getFadeInClip() || !event->getFadeOutClip())
                     return false;
                 againIn = pathOf(event->getFadeInClip());
                 againOut = pathOf(event->getFadeOutClip());
                 // Read while the project is open: unsaved, its new files go with it.
                 againInBytes = bytesOf(againIn);
                 againOutBytes = bytesOf(againOut);
                 return true;
             }});
    application->release();
    ASSERT_FALSE(againIn.empty()) << "the fade-in was rendered again";
    ASSERT_FALSE(againOut.empty()) << "the fade-out was rendered again";
    EXPECT_EQ(againIn.parent_path(), fadeIn.parent_path());
    EXPECT_TRUE(againInBytes == fadeInBytes) << "the fade-in's audio is the one rendered before";
    EXPECT_TRUE(againOutBytes == fadeOutBytes) << "the fade-out's audio is the one rendered before";
}

}} // namespace
} // namespace lumetra::testing
