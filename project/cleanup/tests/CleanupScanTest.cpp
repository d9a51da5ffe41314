// The project folder clean-up over trees of real projects that lumetra-cli
// made: what no project uses is listed, and nothing a readable project uses
// ever is, across shared, copied and moved project folders and non-ASCII names;
// removal goes to the trash only after the alert; lumetra-cli cleanup over the
// same tree.
#include "project/cleanup/PCleanupScan.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "audio/processing/PAudioWork.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "project/cli/tests/CliJobFixture.h"
#include "project/cli/tests/FadeRenderSupport.h"
#include "project/cli/tests/ProjectInSession.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>

// GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&& in optimised trees.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

int sox(const std::string& arguments) { return std::system(("sox -D " + arguments + " 2>/dev/null").c_str()); }

std::string canon(const fs::path& path) { return fs::weakly_canonical(path).string(); }

class CleanupScanTest : public test::CliJobFixture {
protected:
    void SetUp() override
    {
        CliJobFixture::SetUp();
        if (std::system("command -v sox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed";
        search = folder / "Search";
        fs::create_directories(search);
        dialogs::setAlertBackend(&alerts);
    }
    void TearDown() override
    {
        dialogs::setAlertBackend(nullptr);
        PCleanupScan::setPluginLoadingSwitch(nullptr);
        if (worker)
            worker->terminate();
        CliJobFixture::TearDown();
    }

    // A tone of that many frames at 44100 Hz, mono 16-bit.
    static void tone(const fs::path& file, int32_t frames = 4410)
    {
        fs::create_directories(file.parent_path());
        ASSERT_EQ(
            sox("-n -r 44100 -c 1 -b 16 '" + file.string() + "' synth " + std::to_string(frames) + "s sine 440"), 0);
    }
    // A project in the folder with one audio track playing each file (made first
    // in the folder's "Audio"); its file.
    std::string project(const fs::path& dir, const std::string& name, const std::vector<std::string>& audio)
    {
        const CliRun made = cli({"new", dir.string(), "--name", name});
        EXPECT_EQ(made.code, 0) << made.err;
        const std::string file = (dir / (name + ".lpr")).string();
        const CliRun track = cli({"add-track", file, "--kind", "Audio"});
        EXPECT_EQ(track.code, 0) << track.err;
        double at = 0.0;
        for (const std::string& each : audio) {
            const fs::path sound = dir / "Audio" / each;
            tone(sound);
            const CliRun run = cli({"import-audio", file, sound.string(), "--track", "1", "--at", std::to_string(at)});
            EXPECT_EQ(run.code, 0) << run.err;
            at += 1.0;
        }
        return file;
    }
    // The image header of the audio file, written where the image lies.
    static void image(const fs::path& imageFile, const fs::path& audioFile)
    {
        FNPath audioPath(audioFile.string().c_str(), kPathFile);
        auto* stream = new AudioFile(&audioPath);
        ASSERT_TRUE(stream->isValid());
        AudioImageHeader header;
        AudioImage::fillHeader(stream, header, nullptr);
        stream->release();
        uint8_t bytes[AudioImageHeader::kSize];
        header.toBytes(bytes);
        fs::create_directories(imageFile.parent_path());
        std::ofstream(imageFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    static void text(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string extensionOf(const FFileType& type) { return type.getExtension(); }

    std::set<std::string> listed(PCleanupScan& scan)
    {
        std::set<std::string> paths;
        for (const PCleanupResult& result : scan.getResults())
            paths.insert(result.path);
        return paths;
    }
    std::set<std::string> scanned(const fs::path& where)
    {
        PCleanupScan scan(where.string());
        EXPECT_TRUE(scan.run());
        return listed(scan);
    }
    static std::set<std::string> expected(std::initializer_list<fs::path> paths)
    {
        std::set<std::string> set;
        for (const fs::path& path : paths)
            set.insert(canon(path));
        return set;
    }

    // Renders what the event's fades need on the default worker and completes it
    // here.
    void render(MAudioEvent* event, const MContext& context)
    {
        FWorkerThread* running = FWorkerThread::getDefault();
        if (!running)
            running = worker = new FWorkerThread("fades");
        event->renderFades(&context);
        test::RenderBarrier barrier;
        ASSERT_TRUE(running->addJob(&barrier, 0));
        ASSERT_TRUE(barrier.wait()) << "the renders finished in time";
        FMessage idle(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
        for (int32_t i = 0; i < 4; ++i)
            MFadeModifier::instance().handleMessage(&idle);
    }

    fs::path search;
    dialogs::ScriptedAlerts alerts;
    FWorkerThread* worker = nullptr;
};

// Two projects saved in one folder, a third with non-ASCII names, and what lies
// beside them: exactly the unused audio, the orphan image and the unreadable
// pool are listed; an image whose audio was found stays although that audio is
// itself unused; other files stay.
TEST_F(CleanupScanTest, ListsExactlyWhatNoProjectUsesAcrossSharedFoldersAndNonAsciiNames)
{
    const fs::path shared = search / "Shared", greek = search / "Grüße ✓ Ωmega";
    project(shared, "One", {"one.wav"});
    project(shared, "Two", {"two.wav"});
    project(greek, "Lied ü", {"Ton ü.wav"});
    tone(shared / "Audio" / "stale.wav");
    tone(shared / "Edits" / "Edit 1.wav");
    tone(greek / "Audio" / "alt ü.wav");
    text(shared / "notes.txt", "kept");
    const std::string imageExtension = extensionOf(AudioImage::getFileType());
    image(shared / "Images" / ("stale." + imageExtension), shared / "Audio" / "stale.wav");
    image(search / "Images" / ("one." + imageExtension), shared / "Audio" / "one.wav");
    // The orphan: the header of a file that is gone.
    tone(folder / "gone.wav", 1234);
    image(search / "Images" / ("gone." + imageExtension), folder / "gone.wav");
    const fs::path brokenPool = search / "Loose" / ("broken." + extensionOf(PPool::getFileType(PPool::kPoolFileType)));
    text(brokenPool, "RIFF\0\0\0\4SORV");

    PCleanupScan scan(search.string());
    std::vector<std::string> hints;
    PCleanupScan::Listener listener;
    listener.hint = [&](const std::string& text) { hints.push_back(text); };
    ASSERT_TRUE(scan.run(listener));
    EXPECT_EQ(listed(scan),
        expected({shared / "Audio" / "stale.wav", shared / "Edits" / "Edit 1.wav", greek / "Audio" / "alt ü.wav",
            search / "Images" / ("gone." + imageExtension), brokenPool}));
    for (const fs::path& used :
        {shared / "Audio" / "one.wav", shared / "Audio" / "two.wav", greek / "Audio" / "Ton ü.wav"})
        EXPECT_TRUE(scan.isReferenced(used.string())) << used;
    EXPECT_EQ(hints,
        (std::vector<std::string>{PCleanupScan::kSearching, PCleanupScan::kMatchingImages,
            PCleanupScan::kReadingProjects, PCleanupScan::kScanningWorkFolders, PCleanupScan::kUnreferenced}));
    int64_t total = 0;
    for (const PCleanupResult& result : scan.getResults()) {
        struct stat status;
        ASSERT_EQ(::stat(result.path.c_str(), &status), 0);
        EXPECT_EQ(result.size, int64_t(status.st_size)) << result.path;
        total += result.size;
    }
    EXPECT_EQ(scan.getTotalSize(), total);
}

// A copied project folder (the original still there) and a moved one: each
// project keeps the media of where it lies now; only what neither uses is
// listed.
TEST_F(CleanupScanTest, CopiedAndMovedProjectsKeepTheirMedia)
{
    project(search / "Original", "Song", {"take.wav"});
    fs::copy(search / "Original", search / "Copy", fs::copy_options::recursive);
    tone(search / "Copy" / "Audio" / "extra.wav");
    project(folder / "Before", "Moved", {"moved.wav"});
    fs::create_directories(search / "Later");
    fs::rename(folder / "Before", search / "Later" / "After");
    tone(search / "Later" / "After" / "Audio" / "left.wav");

    EXPECT_EQ(scanned(search),
        expected({search / "Copy" / "Audio" / "extra.wav", search / "Later" / "After" / "Audio" / "left.wav"}));
}

// A folder holding a project that cannot be read, or one whose media are
// missing, is never searched: that project may use what lies there. Other
// folders are searched as ever.
TEST_F(CleanupScanTest, AFolderWithAProjectThatCannotBeReadCompletelyIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const std::string& file)> spoil;
    };
    const std::vector<Case> cases{
        {"garbage project", [](const fs::path& dir, const std::string&) { text(dir / "Other.lpr", "not a project"); }},
        {"truncated project",
            [](const fs::path&, const std::string& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"missing media", [](const fs::path& dir, const std::string&) { fs::remove(dir / "Audio" / "b.wav"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(search);
        fs::create_directories(search);
        const fs::path spoiled = search / "Spoiled", fine = search / "Fine";
        project(spoiled, "A", {"a.wav"});
        const std::string second = project(spoiled, "B", {"b.wav"});
        tone(spoiled / "Audio" / "stray.wav");
        project(fine, "C", {"c.wav"});
        tone(fine / "Audio" / "stray.wav");
        c.spoil(spoiled, second);
        EXPECT_EQ(scanned(search), expected({fine / "Audio" / "stray.wav"}));
    }
}

// A fade file an event plays stays; one left over from an earlier render is
// listed.
TEST_F(CleanupScanTest, AFadeFileInUseStaysAndALeftOverOneIsListed)
{
    const std::string file = project(search / "Faded", "Faded", {"tone.wav"});
    PArrangement* document = open(file, true);
    ASSERT_NE(document, nullptr);
    MRoot* root = document->getRoot();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    ASSERT_EQ(tracks.size(), 1u);
    auto* event = dynamic_cast<MAudioEvent*>(tracks[0]->getNode()->getEvent(0));
    ASSERT_NE(event, nullptr);
    event->setFadeInLength(441.0);
    ASSERT_TRUE(event->getFadeIn()->setCurve(test::linearFadeCurve(0.0, 1.0)));
    render(event, MContext(MContext(root), tracks[0]));
    AudioStream* fade = event->getFadeInClip();
    ASSERT_NE(fade, nullptr);
    auto* fadePath = dynamic_cast<FNPath*>(fade->getPath());
    ASSERT_NE(fadePath, nullptr);
    const fs::path used = fadePath->nativePath();
    ASSERT_TRUE(save(document, file));
    ASSERT_TRUE(fs::exists(used));
    const fs::path leftOver = used.parent_path() / ("old " + used.filename().string());
    fs::copy_file(used, leftOver);

    PCleanupScan scan(search.string());
    ASSERT_TRUE(scan.run());
    EXPECT_TRUE(scan.isReferenced(used.string()));
    EXPECT_EQ(listed(scan), expected({leftOver}));
}

// The walk follows folders 63 levels below where it starts, not 64; it never
// follows a link, and a link to a used file is no reason to list that file.
TEST_F(CleanupScanTest, TheWalkStopsAtItsDepthAndNeverFollowsLinks)
{
    const fs::path dir = search / "Deep";
    project(dir, "Deep", {"used.wav"});
    std::set<std::string> wanted;
    for (const int32_t depth : {62, 63, 64}) {
        fs::path at = dir;
        for (int32_t i = 0; i < depth; ++i)
            at /= "d";
        const fs::path file = at / ("at " + std::to_string(depth) + ".wav");
        tone(file);
        if (depth < 64)
            wanted.insert(canon(file));
    }
    fs::create_directory_symlink(folder / "outside", dir / "link");
    tone(folder / "outside" / "outside.wav");
    fs::create_symlink(dir / "Audio" / "used.wav", dir / "Audio" / "alias.wav");
    EXPECT_EQ(scanned(search), wanted);
}

// Cancelled while reading projects: the scan ends, keeps the orphan image it
// found before, shows the start hint again, and the plug-in loading switch is
// back off.
TEST_F(CleanupScanTest, CancellingWhileReadingProjectsKeepsWhatWasFound)
{
    project(search / "P", "P", {"p.wav"});
    tone(search / "P" / "Audio" / "stray.wav");
    const std::string imageExtension = extensionOf(AudioImage::getFileType());
    tone(folder / "gone.wav", 999);
    image(search / ("gone." + imageExtension), folder / "gone.wav");
    static std::vector<bool> switched;
    switched.clear();
    PCleanupScan::setPluginLoadingSwitch([](bool skip) { switched.push_back(skip); });
    PCleanupScan scan(search.string());
    std::string last;
    PCleanupScan::Listener listener;
    listener.hint = [&](const std::string& text) {
        last = text;
        if (text == PCleanupScan::kReadingProjects)
            scan.cancel();
    };
    EXPECT_FALSE(scan.run(listener));
    EXPECT_EQ(listed(scan), expected({search / ("gone." + imageExtension)}));
    EXPECT_EQ(last, PCleanupScan::kStartHint);
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));

    // Uncancelled, the switch is on while each project is read and off at the
    // end.
    switched.clear();
    std::vector<bool> whileReading;
    listener.hint = nullptr;
    listener.status = [&](const std::string& path) {
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".lpr") == 0)
            whileReading.push_back(!switched.empty() && switched.back());
    };
    PCleanupScan again(search.string());
    EXPECT_TRUE(again.run(listener));
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
    EXPECT_EQ(whileReading, (std::vector<bool>{true}));
    EXPECT_EQ(listed(again), expected({search / ("gone." + imageExtension), search / "P" / "Audio" / "stray.wav"}));
}

// Removal: Cancel changes nothing; agreeing moves the files (a read-only one
// too) into the user's trash; a trash that cannot be made keeps them and says
// so.
TEST_F(CleanupScanTest, RemovalGoesToTheTrashOnlyAfterTheAlert)
{
    project(search / "P", "P", {"p.wav"});
    const fs::path a = search / "P" / "Audio" / "a.wav", b = search / "P" / "Audio" / "b.wav";
    const fs::path c = search / "P" / "Audio" / "c.wav";
    for (const fs::path& each : {a, b, c})
        tone(each);
    fs::permissions(b, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    PCleanupScan scan(search.string());
    ASSERT_TRUE(scan.run());
    ASSERT_EQ(scan.getResults().size(), 3u);

    alerts.press("Cancel");
    PCleanupScan::DeleteOutcome outcome = scan.deleteFiles({0, 1, 2});
    EXPECT_FALSE(outcome.confirmed);
    EXPECT_EQ(outcome.removed, 0);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b) && fs::exists(c));
    ASSERT_EQ(alerts.records().size(), 1u);
    const std::string question = alerts.records()[0].request.message;
    EXPECT_NE(question.find("Move 3 files ("), std::string::npos) << question;
    EXPECT_NE(question.find(cleanupSizeText(scan.getTotalSize())), std::string::npos) << question;

    // Indices out of range are no selection.
    alerts.clear();
    EXPECT_EQ(scan.deleteFiles({-1, 3}).selected, 0);
    EXPECT_TRUE(alerts.records().empty()) << "nothing asked for nothing selected";

    alerts.press("Move to Trash");
    outcome = scan.deleteFiles({1, 0});
    EXPECT_TRUE(outcome.confirmed);
    EXPECT_EQ(outcome.removed, 2);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_FALSE(fs::exists(a) || fs::exists(b));
    const fs::path trash = folder / "data" / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "a.wav") && fs::exists(trash / "b.wav"));
    EXPECT_EQ(listed(scan), expected({c}));

    // A trash folder that cannot be made: the file stays, listed, and the alert
    // says so.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    text(folder / "not a folder", "x");
    ::setenv("XDG_DATA_HOME", (folder / "not a folder").c_str(), 1);
    alerts.clear();
    alerts.press("Move to Trash");
    outcome = scan.deleteFiles({0});
    saved ? ::setenv("XDG_DATA_HOME", before.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_TRUE(fs::exists(c));
    EXPECT_EQ(listed(scan), expected({c}));
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[1].request.message, "The selection could not be deleted!");
}

// A trash on another volume than the files cannot take them: a second alert asks before
// they are deleted for good; Cancel keeps them listed.
TEST_F(CleanupScanTest, FilesOnAnotherVolumeThanTheTrashAreDeletedOnlyAfterASecondAlert)
{
    struct stat here, there;
    if (::stat("/dev/shm", &there) != 0 || ::stat(folder.c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume at /dev/shm";
    project(search / "P", "P", {"p.wav"});
    const fs::path a = search / "P" / "Audio" / "a.wav", b = search / "P" / "Audio" / "b.wav";
    tone(a);
    tone(b);
    char pattern[] = "/dev/shm/cleanup-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", pattern, 1);
    PCleanupScan scan(search.string());
    ASSERT_TRUE(scan.run());
    ASSERT_EQ(scan.getResults().size(), 2u);

    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "cancelled");
        alerts.clear();
        alerts.press("Move to Trash");
        alerts.press(agree ? "Delete" : "Cancel");
        const PCleanupScan::DeleteOutcome outcome = scan.deleteFiles({0, 1});
        ASSERT_EQ(alerts.records().size(), agree ? 2u : 3u);
        EXPECT_NE(alerts.records()[1].request.message.find("2 files lie on another volume"), std::string::npos)
            << alerts.records()[1].request.message;
        EXPECT_EQ(outcome.removed, agree ? 2 : 0);
        EXPECT_EQ(fs::exists(a), !agree);
        EXPECT_EQ(fs::exists(b), !agree);
        EXPECT_EQ(scan.getResults().size(), agree ? 0u : 2u);
        if (!agree) {
            EXPECT_EQ(alerts.records()[2].request.message, "The selection could not be deleted!");
        }
    }
    saved ? ::setenv("XDG_DATA_HOME", before.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(pattern);
}

// The size texts around the step to the next unit.
TEST(CleanupSizeTextTest, StepsAboveEach1024)
{
    const std::vector<std::pair<int64_t, std::string>> cases{
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(cleanupSizeText(bytes), text) << bytes;
}

// Two processes over one event: the first one's edit file is named only by the history (the
// second's undo audio, the first's redo audio). Clean-up lists none of the history's files
// and a trash run keeps them, so both steps undo after a reopen to the imported samples.
TEST_F(CleanupScanTest, TheEditHistorysFilesStayAndItsStepsUndoAfterAReopen)
{
    const fs::path dir = search / "Job";
    const std::string file = project(dir, "P", {"tone.wav"});
    const auto framesOf = [](PAudioClip* clip) {
        FReleasedPtr<AudioAccessor> reader(new AudioAccessor(clip->getAudio(), 0, 0));
        EXPECT_TRUE(reader->isOpen());
        reader->takeStreamFormat();
        PAudioWork::setFloatFormat(*reader);
        const int64_t length = clip->getAudio()->getLength();
        std::vector<float> samples(static_cast<size_t>(length));
        reader->setPosition(0);
        EXPECT_EQ(reader->readFrames(length, samples.data()), length);
        return samples;
    };
    const auto clipOf = [](PArrangement* document) -> PAudioClip* {
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(document->getRoot());
        auto* event = tracks.empty() || !tracks[0]->getNode()
                          ? nullptr
                          : dynamic_cast<MAudioEvent*>(tracks[0]->getNode()->getEvent(0));
        return event ? event->getClip() : nullptr;
    };
    // The clip's samples before each step.
    std::vector<std::vector<float>> before;
    for (const char* gain : {"Gain=-6", "Gain=-3"}) {
        {
            test::ProjectInSession open(folder, file);
            ASSERT_TRUE(open.error.empty()) << open.error;
            PAudioClip* clip = clipOf(open.document());
            ASSERT_NE(clip, nullptr);
            before.push_back(framesOf(clip));
        }
        const CliRun run = cli({"process", file, "Gain", "--track", "1", "--event", "1", "--set", gain});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    const fs::path first = dir / "Edits" / "tone1.wav", second = dir / "Edits" / "tone2.wav";
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));

    EXPECT_EQ(scanned(search), expected({})) << "nothing the history names is listed";
    const CliRun trash = cli({"--answer", "1", "cleanup", search.string(), "--trash"});
    EXPECT_EQ(trash.code, 0) << trash.err;
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));

    test::ProjectInSession open(folder, file);
    ASSERT_TRUE(open.error.empty()) << open.error;
    PAudioClip* clip = clipOf(open.document());
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->getEditHistory().getCount(), 2);
    // Held here: an undone step leaves the history, which owned it.
    std::vector<FReleasedPtr<PAudioCommand>> steps;
    for (int32_t i = 0; i < 2; ++i) {
        PAudioCommand* step = static_cast<PAudioEditData*>(clip->getEditHistory().at(i))->getCommand();
        ASSERT_NE(step, nullptr);
        step->retain();
        steps.emplace_back(step);
    }
    for (size_t step = steps.size(); step-- > 0;) {
        SCOPED_TRACE("undoing step " + std::to_string(step + 1));
        steps[step]->setState(MCommand::kDone);
        ASSERT_TRUE(steps[step]->undoIfDone());
        const std::vector<float> undone = framesOf(clip);
        ASSERT_EQ(undone.size(), before[step].size());
        EXPECT_EQ(undone, before[step]);
    }
    EXPECT_TRUE(clip->getEditHistory().isEmpty());
}

// lumetra-cli cleanup over such a tree: every file with its size, the total,
// the exit codes; --trash moves only with the alert agreed.
TEST_F(CleanupScanTest, TheCommandLineListsAndMovesTheSameFiles)
{
    const fs::path dir = search / "Grüße";
    project(dir, "P", {"used ü.wav"});
    const fs::path stray = dir / "Audio" / "stray ü.wav";
    tone(stray);
    const std::string size = cleanupSizeText(int64_t(fs::file_size(stray)));

    const CliRun listing = cli({"cleanup", search.string()});
    ASSERT_EQ(listing.code, 0) << listing.err;
    EXPECT_EQ(listing.out, canon(stray) + "\t" + size + "\nDiskspace used: " + size + "\n");

    const CliRun missing = cli({"cleanup", (search / "nowhere").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;

    const CliRun refused = cli({"cleanup", search.string(), "--trash"});
    EXPECT_EQ(refused.code, 4) << refused.err;
    EXPECT_TRUE(fs::exists(stray));

    const CliRun moved = cli({"--answer", "1", "cleanup", search.string(), "--trash"});
    EXPECT_EQ(moved.code, 0) << moved.err;
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::exists(folder / "data" / "Trash" / "files" / "stray ü.wav"));
    EXPECT_TRUE(fs::exists(dir / "Audio" / "used ü.wav"));
}

} // namespace
} // namespace lumetra
