// A project whose fade files were deleted (the Fades folder cleaned, or the project copied
// without it) opens in the program with its fades rendered again: the same faded audio the
// player splices in as before, in new files in the project's Fades folder.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/fades/MFade.h"
#include "engine/channels/ChannelPool.h"
#include "engine/streaming/tests/FailingReads.h"
#include "foundation/threads/FWorkerThread.h"
#include "audio/files/streams/AudioStream.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/Progress.h"
#include "project/app/PApplication.h"
#include "project/app/PWindowLayoutHook.h"
#include "project/cli/tests/FadeRenderSupport.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/windows/UWindowManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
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


// Keeps the program's worker busy (the fades render there) until it is let go.
class HeldWorker final : public FJob {
public:
    void execute(uintptr_t) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(guard, std::chrono::seconds(60), [this] { return open_; });
    }
    void cancel() override { letGo(); }
    void release() override {}
    bool waitInside()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(60), [this] { return inside_; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool open_ = false;
};

// The user's side of the progress displays: lets the held worker go once "Rendering Fades"
// is shown, or presses its Abort.
class FadeWaitProgress final : public dialogs::ProgressBackend {
public:
    FadeWaitProgress(HeldWorker& worker, bool abort) : worker_(worker), abort_(abort) {}
    void begin(const dialogs::ProgressRequest& request) override
    {
        shown.push_back(request.title);
        open_.push_back(request.title);
        if (request.title == "Rendering Fades") {
            abortable = request.abortable;
            if (!abort_)
                worker_.letGo();
        }
    }
    void setText(std::string_view) override {}
    void setFraction(double) override {}
    void setStepText(std::string_view) override {}
    void setStepFraction(double) override {}
    bool aborted() const override { return abort_ && !open_.empty() && open_.back() == "Rendering Fades"; }
    void end() override
    {
        if (!open_.empty())
            open_.pop_back();
    }
    std::vector<std::string> shown;
    bool abortable = false;

private:
    HeldWorker& worker_;
    bool abort_;
    std::vector<std::string> open_;
};

// Programs one after the other: the first quits while a fade's render waits behind its busy
// worker, which its end cancels; the second's fade still renders and reaches its event, as
// the first program's queue of finished renders went with it.
TEST_F(AppFadeFiles, ASecondProgramsFadeRendersThoughTheFirstQuitWithOneUnderWay)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const auto changeFadeIn = [](MAudioEvent& event, MTrackEvent* track) {
        event.setFadeInLength(4410.0);
        EXPECT_TRUE(event.getFadeIn()->setCurve(line(0.0, 1.0)));
        const MContext context(MContext(event.getRoot()), track);
        event.renderFades(&context);
    };
    bool pendingAtTheEnd = false;
    {
        HeldWorker worker;
        auto* first = new PApplication();
        first->setStartupProjects({project});
        runSteps(*first, {[&] {
                     MTrackEvent* track = nullptr;
                     MAudioEvent* event = demoAudioEvent(*first, &track);
                     if (!event)
                         return false;
                     EXPECT_TRUE(FWorkerThread::getDefault()->addJob(&worker, 0));
                     EXPECT_TRUE(worker.waitInside()) << "the worker never took the holding job";
                     changeFadeIn(*event, track);
                     pendingAtTheEnd = event->getFadeIn()->isRenderPending();
                     return true;
                 }});
        first->release();
        worker.letGo();
    }
    ASSERT_TRUE(pendingAtTheEnd) << "the first program's render was not under way as it quit";

    bool rendered = false;
    auto* second = new PApplication();
    second->setStartupProjects({project});
    runSteps(*second, {[&] {
                           MTrackEvent* track = nullptr;
                           MAudioEvent* event = demoAudioEvent(*second, &track);
                           if (!event)
                               return false;
                           changeFadeIn(*event, track);
                           return true;
                       },
                       [&] {
                           MAudioEvent* event = demoAudioEvent(*second);
                           rendered = event && event->getFadeInClip() != nullptr;
                           return rendered;
                       }});
    second->release();
    EXPECT_TRUE(rendered) << "the second program's fade never reached its event";
}

// File ▸ Export ▸ Audio Mixdown... while a fade of the project still renders: the export
// shows "Rendering Fades" and waits for it, so the mixdown has the faded audio, never the
// clip's own; aborted, it writes no file and says which fades have none. The export once
// went ahead at once and mixed the clip's own audio where the fade should be.
class AppFadeExport : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppFadeExport, TheMixdownWaitsForTheFadesUnderWayOrIsRefusedNamingThem)
{
    const bool abort = GetParam();
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path mixdown = folders.root() / "Mixdown.wav";
    HeldWorker worker;
    FadeWaitProgress progress(worker, abort);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    bool rendered = false;
    runSteps(*application,
             {[&] {
                  // The sine chosen and the locators set around it, as the export asks.
                  const std::optional<raster::Point> onSine = sineOnDesktop(*application);
                  if (!onSine)
                      return false;
                  host.click(*onSine).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_TRUE(host.scriptMenuChoice({"Transport", "Locators to Selection"}));
                  return true;
              },
              [&] {
                  MTrackEvent* track = nullptr;
                  MAudioEvent* event = demoAudioEvent(*application, &track);
                  if (!scriptPlayed(host) || !event)
                      return false;
                  EXPECT_TRUE(FWorkerThread::getDefault()->addJob(&worker, 0));
                  EXPECT_TRUE(worker.waitInside()) << "the worker never took the holding job";
                  // A fade just changed: its render waits behind the held worker.
                  event->setFadeInLength(4410.0);
                  EXPECT_TRUE(event->getFadeIn()->setCurve(line(0.0, 1.0)));
                  const MContext context(MContext(event->getRoot()), track);
                  event->renderFades(&context);
                  EXPECT_TRUE(event->getFadeIn()->isRenderPending());
                  dialogs::setProgressBackend(&progress);
                  files.choose({mixdown.string()});
                  EXPECT_TRUE(host.scriptMenuChoice({"File", "Export", "Audio Mixdown..."}));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || files.requests().empty())
                      return false;
                  MAudioEvent* event = demoAudioEvent(*application);
                  rendered = event && event->getFadeInClip() != nullptr;
                  return true;
              }});
    worker.letGo();
    dialogs::setProgressBackend(nullptr);
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_NE(std::find(progress.shown.begin(), progress.shown.end(), "Rendering Fades"), progress.shown.end())
        << "the export did not wait for the fade";
    EXPECT_TRUE(progress.abortable) << "the wait offers no Abort";
    std::vector<std::string> said;
    for (const auto& record : host.alerts().records())
        said.push_back(record.request.message);
    if (abort) {
        EXPECT_FALSE(std::filesystem::exists(mixdown)) << "a mixdown was written without the fade";
        EXPECT_EQ(said, (std::vector<std::string>{"The mixdown was not exported: these fades have no rendered file: "
                                                  "the fade-in of \"sine\" on track 1."}));
    } else {
        EXPECT_TRUE(rendered) << "the fade was not rendered when the export ran";
        EXPECT_TRUE(std::filesystem::is_regular_file(mixdown)) << "no mixdown was written";
        EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
    }
}

INSTANTIATE_TEST_SUITE_P(WaitedOrAborted, AppFadeExport, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Aborted" : "Waited";
                         });

// File ▸ Export ▸ Audio Mixdown... while the sine's file stops reading (its first reads go
// through, the later ones fail, as on a failing drive): the export says which file could not
// be read and writes no mixdown. It once mixed the rest as silence and said nothing.
class AppExportReadFailure : public AppTest {};

TEST_F(AppExportReadFailure, AMixdownWhoseClipStopsReadingNamesTheFileAndWritesNothing)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path mixdown = folders.root() / "Mixdown.wav";
    FailingReads disk("sine.wav", 2);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    runSteps(*application,
             {[&] {
                  const std::optional<raster::Point> onSine = sineOnDesktop(*application);
                  if (!onSine)
                      return false;
                  host.click(*onSine).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  EXPECT_TRUE(host.scriptMenuChoice({"Transport", "Locators to Selection"}));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !channelPool())
                      return false;
                  channelPool()->clusters().setDiskIo(&disk);
                  files.choose({mixdown.string()});
                  EXPECT_TRUE(host.scriptMenuChoice({"File", "Export", "Audio Mixdown..."}));
                  return true;
              },
              [&] { return scriptPlayed(host) && !files.requests().empty() && !host.alerts().records().empty(); }});
    if (ChannelPool* pool = channelPool())
        pool->clusters().setDiskIo(&engineDiskIo());
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_TRUE(disk.opened()) << "the engine read the sine through another disk";
    std::vector<std::string> said;
    for (const auto& record : host.alerts().records())
        said.push_back(record.request.message);
    // The export names the file; the engine's own report of a disk error may come beside it.
    std::string named = "sine.wav\" could not be read (";
    named += std::strerror(EIO);
    named += "): the mixdown was not written.";
    int32_t naming = 0;
    for (const std::string& message : said) {
        if (message.rfind("The audio file \"", 0) == 0 && message.find(named) != std::string::npos)
            ++naming;
        else
            EXPECT_EQ(message.rfind("Audio Engine System Error:", 0), 0u) << message;
    }
    EXPECT_EQ(naming, 1) << ::testing::PrintToString(said);
    EXPECT_FALSE(std::filesystem::exists(mixdown)) << "a mixdown was written without the sine";
}

}} // namespace
} // namespace lumetra::testing
