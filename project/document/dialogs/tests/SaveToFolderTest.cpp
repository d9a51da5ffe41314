// Saving a project to a new folder on temporary trees: the copies' layout, the options,
// the space check, and a cancel or failure that leaves nothing behind.
#include "audio/clips/PAudioClip.h"
#include "audio/images/AudioImage.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/document/dialogs/PSaveToFolder.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// What the scripted options dialog enters and whether it ends with OK or Cancel. The defaults
// describe a plain copy named "Moved" with every option off.
struct Switches {
    bool minimize = false, freeze = false, removeUnused = false;
    std::string name = "Moved";
    bool confirm = true;
};
// The options runner is a plain function that receives only the controller, so its script and its
// call count live at file scope. SetUp resets both for each test.
Switches gSwitches;
int32_t gOptionsShown = 0;

// Stands in for the user at the options dialog: fills in the values, then sends the press of a
// button through the same update path a real button takes. It returns true for Cancel as well, so
// the command can learn of a cancel only from the controller.
bool scriptedOptions(PSaveToFolderOptionsController& controller)
{
    ++gOptionsShown;
    controller.findValue("minimize", 0)->setValue(gSwitches.minimize ? 1 : 0);
    controller.findValue("freeze", 0)->setValue(gSwitches.freeze ? 1 : 0);
    controller.findValue("removeUnused", 0)->setValue(gSwitches.removeUnused ? 1 : 0);
    controller.setName(gSwitches.name.c_str());
    UIntValue button(-1, 1);
    // Tag 1 is OK and -1 is Cancel. OK with an empty name doesn't confirm, which one test uses on
    // purpose.
    button.setOwner(nullptr, gSwitches.confirm ? 1 : -1);
    controller.update(&button, 0);
    return true;
}

// Writes a mono 16-bit file at 44100 Hz. The asserts end only this helper, not the test that
// called it, though the test is still marked as failed.
void writeWave(const fs::path& file, int64_t frames)
{
    fs::create_directories(file.parent_path());
    FNPath where(file.c_str(), kPathFile);
    auto* audio = new AudioFile(&where);
    audio->setNumChannels(1);
    audio->setSampleRate(44100.0);
    audio->setBitsPerSample(16);
    ASSERT_TRUE(audio->create()) << file;
    // Two bytes a frame: 1000 frames take 2000 bytes of sample data, 200000 frames take 400000.
    std::vector<uint8_t> data(size_t(2 * frames), 0x21);
    ASSERT_EQ(audio->writeFrames(frames, data.data()), frames);
    ASSERT_TRUE(audio->close());
    audio->release();
}

// A clip whose audio counts as edited, so that freezing writes it out.
class EditedClip : public PAudioClip {
public:
    using PAudioClip::PAudioClip;
    bool isEdited() const override { return true; }
};

// Each test gets a saved project in one folder and an empty "Target" beside it. Tests add media
// through addClip and addOther, start the command with runCommand, and then compare the files
// below the target, the pool's paths and the alerts.
class SaveToFolder : public ProjectFilesFixture {
protected:
    void SetUp() override
    {
        ProjectFilesFixture::SetUp();
        // A function-local static, so the initializers run once for the process, in the first test
        // that gets here.
        static const bool formats = FInitializer::runAll();
        (void)formats;
        setSaveToFolderOptionsRunner(&scriptedOptions);
        // Both hooks are static and outlive a test; -1 switches them off. They are reset here and
        // again in TearDown, so that no other test inherits a failing copy or a made-up amount of
        // free space.
        PSaveToFolder::setFailingCopyForTesting(-1);
        PSaveToFolder::setFreeSpaceForTesting(-1);
        gSwitches = {};
        gOptionsShown = 0;
        document = makeDocument();
        root = document->getRoot();
        pool = root->getPool();
        auto* working = new FNPath(projectFolder().c_str(), kPathFolder);
        root->setWorkingDirectory(working);
        working->release();
        // An active project counts the users of its media.
        root->activate();
        auto* path = new FNPath(projectFile().c_str(), kPathFile);
        document->setPath(path);
        path->release();
        // The project exists on disk before any command runs, so a test starts from a project with
        // a path of its own and not from an untitled one.
        ASSERT_TRUE(save(document, projectFile()));
        target = folder / "Target";
        fs::create_directories(target);
    }
    void TearDown() override
    {
        setSaveToFolderOptionsRunner(nullptr);
        PSaveToFolder::setFailingCopyForTesting(-1);
        PSaveToFolder::setFreeSpaceForTesting(-1);
        // The references taken when the items were made are given back here, before the base
        // fixture takes the document down. Until then a test may use its clip pointers even if the
        // command has removed the item from the pool.
        for (PMediaDescriptor* item : made)
            item->release();
        ProjectFilesFixture::TearDown();
    }
    // A clip over a new Wave file in the pool; with users, played by that many events on
    // a track of its own.
    PAudioClip* addClip(const fs::path& file, int32_t users, int64_t frames = 1000, bool edited = false,
                        bool wholeFile = false)
    {
        // The file must be on disk before the clip is made over it.
        writeWave(file, frames);
        // Items keep the path object they are given.
        auto* where = new FNPath(file.c_str(), kPathFile);
        PAudioClip* clip = edited ? new EditedClip(where) : new PAudioClip(where);
        where->release();
        made.push_back(clip);
        // The pool answers with the item it holds, so equality shows that this very clip was taken
        // in.
        EXPECT_EQ(pool->addMedia(clip), clip);
        clip->setRoot(root);
        // With no users no track is made at all, and the clip counts as unused media.
        if (users > 0) {
            PortReference connection;
            auto* track = new MAudioTrackEvent(root, connection, file.stem().c_str());
            root->getNode()->addEvent(track);
            // The events start at 0, 1, 2 and so on, but all play from frame 0. By default each
            // plays a quarter of the file, 50000 of 200000 frames, which leaves a tail for
            // minimizing to cut; with `wholeFile` nothing is left over.
            for (int32_t i = 0; i < users; ++i) {
                auto* event = new MAudioEvent(clip);
                event->setStart(double(i));
                event->setOffset(0.0);
                event->setLength(double(wholeFile ? frames : frames / 4));
                track->getNode()->addEvent(event);
            }
            // What an insert command does: the track counts its parent's users.
            track->addNodeUser(root->getNode());
        }
        return clip;
    }
    // A plain media item over any file.
    PMediaDescriptor* addOther(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        auto* where = new FNPath(file.c_str(), kPathFile);
        auto* item = new PMediaDescriptor(where);
        where->release();
        made.push_back(item);
        EXPECT_EQ(pool->addMedia(item), item);
        return item;
    }
    // The paths come in the pool's own order, so comparing two lists also notices items that
    // changed places. An item whose file isn't an FNPath is left out.
    std::vector<std::string> poolPaths()
    {
        std::vector<std::string> paths;
        std::vector<PMediaDescriptor*> items;
        pool->collectMedia(items);
        for (PMediaDescriptor* item : items)
            if (auto* path = dynamic_cast<FNPath*>(item->getFile(0)))
                paths.push_back(path->nativePath());
        return paths;
    }
    // Every file below the folder, relative, sorted.
    static std::vector<std::string> filesBelow(const fs::path& base)
    {
        // Folders don't appear in the list. A test that cares about leftover folders has to look
        // for them separately.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(base))
            if (entry.is_regular_file())
                names.push_back(fs::relative(entry.path(), base).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool runCommand()
    {
        // Queues a single folder choice. A target that isn't empty makes the command ask a second
        // time, so tests of that case queue their own answers.
        files.choose({target.string()});
        return saveProjectToNewFolder(document);
    }
    // Each of the first `steps` steps cancelled and made to fail in turn: the command
    // answers false, says so only on a failure and leaves nothing in the folder; then the
    // caller's own checks.
    void failEachStep(int32_t steps, const std::function<void()>& unchanged)
    {
        // The same document and target serve every round, so a round that left anything behind
        // would also spoil the ones after it.
        for (int32_t k = 0; k < steps; ++k) {
            // A failure is set with the step number itself, a cancel with twice that number: step
            // 2 uses 2 for the failing copy and 4 for the abort.
            for (bool cancel : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "step " << k << (cancel ? " cancelled" : " failed"));
                if (cancel)
                    progress.abortAfter(2 * k);
                else
                    PSaveToFolder::setFailingCopyForTesting(k);
                // Drops the alerts of earlier rounds, so that the comparison below sees this
                // round's messages alone.
                alerts.clear();
                EXPECT_FALSE(runCommand());
                // Switched off at once, or the next step's cancel round would still meet the
                // failing copy and could show its alert.
                PSaveToFolder::setFailingCopyForTesting(-1);
                EXPECT_EQ(messages(), cancel ? std::vector<std::string>{}
                                             : std::vector<std::string>{"The project could not be copied to the new folder!"});
                // The list shows stray files by name when it fails; the emptiness check after it
                // also catches folders, which the list leaves out.
                EXPECT_EQ(filesBelow(target), std::vector<std::string>{});
                EXPECT_TRUE(fs::is_empty(target)) << "no folder is left either";
                unchanged();
            }
        }
    }

    // SetUp makes the document; root and pool are reached through it and aren't released here.
    PArrangement* document = nullptr;
    MRoot* root = nullptr;
    PPool* pool = nullptr;
    fs::path target;
    std::vector<PMediaDescriptor*> made;
};

// Calls the naming rule directly with plain strings. A source inside the project keeps its
// relative place; one outside goes by its bare file name, into "Audio" if it is audio or newly
// written, else to the top of the new folder.
TEST(SaveToFolderTarget, TheRuleKeepsEveryTargetInsideTheChosenFolder)
{
    struct Case {
        const char* source;
        bool written, audio;
        const char* target;
    };
    // Resolving comes before the inside check: "/p/Audio/../Other/./c.wav" becomes
    // "/p/Other/c.wav" and stays inside, while "/p/../q/d.wav" becomes "/q/d.wav" and is treated
    // as an outside file. An empty target means that no file name remains, as for "/p/Audio/..",
    // which is the project folder itself.
    const Case cases[] = {
        {"/p/Audio/a.wav", false, true, "/n/Audio/a.wav"},
        {"/p/Audio/Sub/b.wav", false, true, "/n/Audio/Sub/b.wav"},
        {"/p/notes.txt", false, false, "/n/notes.txt"},
        // "." and ".." are resolved first: still inside, or outside after all.
        {"/p/Audio/../Other/./c.wav", false, true, "/n/Other/c.wav"},
        {"/p/../q/d.wav", false, true, "/n/Audio/d.wav"},
        {"/p/../../etc/e.txt", false, false, "/n/e.txt"},
        // A sibling whose name starts like the project folder is outside it.
        {"/p2/f.wav", false, true, "/n/Audio/f.wav"},
        {"/elsewhere/g.bin", false, false, "/n/g.bin"},
        // Written audio from outside always goes to "Audio".
        {"/elsewhere/h.bin", true, false, "/n/Audio/h.bin"},
        {"/p/Audio/i.wav", true, true, "/n/Audio/i.wav"},
        // Nothing to name the copy by.
        {"/p/Audio/..", false, false, ""},
        {"/", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(PSaveToFolder::makeTarget(c.source, "/p", "/n", c.written, c.audio), c.target);
    }
    // With an empty project folder no source counts as inside, so "/p/a.wav" loses its place and
    // lands in "Audio" by kind.
    EXPECT_EQ(PSaveToFolder::makeTarget("/p/a.wav", "", "/n", false, true), "/n/Audio/a.wav") << "no project folder";
}

TEST_F(SaveToFolder, TheLayoutIsKeptAndOutsideFilesLandByKindWithUniqueNames)
{
    // Two clips keep their places below "Audio". The two x.wav files come from different outside
    // folders and would meet at the same target, so the second becomes "x-01.wav".
    addClip(projectFolder() / "Audio" / "a.wav", 1);
    addClip(projectFolder() / "Audio" / "Takes" / "b.wav", 2);
    addClip(folder / "Outside1" / "x.wav", 1);
    addClip(folder / "Outside2" / "x.wav", 1);
    addOther(folder / "Outside1" / "notes.txt", "hello");
    addOther(projectFolder() / "Docs" / "Ünïcode mix.txt", "text");
    fs::create_directories(projectFolder() / "Empty" / "Deeper");
    const std::vector<std::string> before = filesBelow(folder / "Outside1");

    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());

    // The order is that of the bytes, not of a dictionary: "Takes" comes before "a.wav" because
    // capitals sort first, and "x-01.wav" before "x.wav" because "-" sorts before ".".
    EXPECT_EQ(filesBelow(target),
              (std::vector<std::string>{"Audio/Takes/b.wav", "Audio/a.wav", "Audio/x-01.wav", "Audio/x.wav",
                                        "Docs/Ünïcode mix.txt", "Moved.lpr", "notes.txt"}));
    EXPECT_FALSE(fs::exists(target / "Empty")) << "empty folders are removed";
    // Finding the text at position 0 is a prefix test. The slash at the end keeps a sibling such
    // as "Target2" from passing as the target.
    for (const std::string& path : poolPaths())
        EXPECT_EQ(path.rfind(target.string() + "/", 0), 0u) << path;
    EXPECT_EQ(root->getWorkingDirectory()->nativePath(), target.string());
    EXPECT_EQ(document->getPath()->nativePath(), (target / "Moved.lpr").string());
    EXPECT_EQ(filesBelow(folder / "Outside1"), before) << "sources stay";
    EXPECT_TRUE(fs::exists(projectFolder() / "Audio" / "a.wav"));
    // One multi-step display with one step per file.
    ASSERT_FALSE(progress.records().empty());
    EXPECT_EQ(progress.records().back().request.title, "Save Project to New Folder");
    EXPECT_TRUE(progress.records().back().ended);
}

TEST_F(SaveToFolder, TheSavedProjectReopensOnTheCopies)
{
    addClip(projectFolder() / "Audio" / "a.wav", 1);
    addClip(folder / "Outside1" / "x.wav", 1);
    ASSERT_TRUE(runCommand());
    // The other tests look at the document in memory; this one reads back what was written, so it
    // fails if the project was saved with the old paths still in it.
    const fs::path saved = target / "Moved.lpr";
    // A fresh document read from the saved file.
    PArrangement* reread = open(saved, true);
    ASSERT_NE(reread, nullptr);
    std::vector<PMediaDescriptor*> items;
    reread->getRoot()->getPool()->collectMedia(items);
    ASSERT_EQ(items.size(), 2u);
    for (PMediaDescriptor* item : items) {
        auto* path = dynamic_cast<FNPath*>(item->getFile(0));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->nativePath().rfind(target.string() + "/", 0), 0u) << path->nativePath();
        // The reopened item must also find its file, not merely name a path below the target.
        EXPECT_EQ(item->getFileStatus(), PMediaDescriptor::kStatusPresent);
    }
}

TEST_F(SaveToFolder, UnusedMediaStayBehindOnlyWithRemoveUnused)
{
    // Both rounds use one document. After the first, the project lives in "First", so the clips
    // that the second round adds under the old project folder are outside files and reach "Audio"
    // by kind, not by place.
    for (bool removeUnused : {false, true}) {
        SCOPED_TRACE(removeUnused);
        // The second round moves the project on from where the first one put it.
        target = folder / (removeUnused ? "Second" : "First");
        fs::create_directories(target);
        gSwitches.removeUnused = removeUnused;
        addClip(projectFolder() / "Audio" / (removeUnused ? "u2.wav" : "u1.wav"), 1);
        addClip(projectFolder() / "Audio" / (removeUnused ? "idle2.wav" : "idle1.wav"), 0);
        ASSERT_TRUE(runCommand());
        const std::vector<std::string> copied = filesBelow(target);
        const bool idleCopied = std::find(copied.begin(), copied.end(),
                                          std::string("Audio/") + (removeUnused ? "idle2.wav" : "idle1.wav")) !=
                                copied.end();
        // The idle clip must be copied in the first round and left out in the second.
        EXPECT_EQ(idleCopied, !removeUnused);
        std::vector<PMediaDescriptor*> items;
        pool->collectMedia(items);
        // Counts over the whole pool. By the second round both idle1 and idle2 are in it without
        // users, so the expected 0 means that the option removed the older one as well.
        int32_t idle = 0;
        for (PMediaDescriptor* item : items)
            idle += item->getUserCount() <= 0;
        EXPECT_EQ(idle, removeUnused ? 0 : 1) << "removed from the pool only with the option";
    }
}

TEST_F(SaveToFolder, TheTrashIsNotCopiedAndIsEmptiedWithItsFilesKept)
{
    addClip(projectFolder() / "Audio" / "keep.wav", 1);
    // The clip has no users, but removeUnused is off here, so only its being in the trash can keep
    // it from being copied.
    PAudioClip* trashed = addClip(projectFolder() / "Audio" / "gone.wav", 0);
    ASSERT_TRUE(pool->moveToTrash(trashed));
    ASSERT_TRUE(runCommand());
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"Audio/keep.wav", "Moved.lpr"}));
    EXPECT_TRUE(fs::exists(projectFolder() / "Audio" / "gone.wav")) << "emptying the trash deletes no file";
    std::vector<PMediaDescriptor*> items;
    pool->collectMedia(items);
    for (PMediaDescriptor* item : items)
        EXPECT_FALSE(pool->isInTrash(item));
    // The trashed clip has left the pool altogether; just keep.wav remains.
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(SaveToFolder, AMinimizableClipIsCutDownNotCopiedWhole)
{
    // Freeze is on as well, but the clip isn't edited, so the smaller file can only come from
    // minimizing.
    gSwitches.minimize = true;
    gSwitches.freeze = true;
    // One event plays the first 50000 of 200000 frames, about 100000 of 400000 bytes of samples.
    addClip(projectFolder() / "Audio" / "long.wav", 1, 200000);
    const auto sourceSize = fs::file_size(projectFolder() / "Audio" / "long.wav");
    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());
    const std::vector<std::string> copied = filesBelow(target);
    // Exactly one file under the old name: the cut-down file takes the place of a full copy and
    // doesn't stand beside it.
    ASSERT_EQ(std::count(copied.begin(), copied.end(), "Audio/long.wav"), 1) << ::testing::PrintToString(copied);
    EXPECT_LT(fs::file_size(target / "Audio" / "long.wav"), fs::file_size(projectFolder() / "Audio" / "long.wav"));
    EXPECT_EQ(fs::file_size(projectFolder() / "Audio" / "long.wav"), sourceSize) << "the source is untouched";
}

TEST_F(SaveToFolder, MinimizeGoesBeforeFreezeAndAFrozenClipPlaysItsNewFile)
{
    gSwitches.minimize = true;
    gSwitches.freeze = true;
    // Edited and cut down by minimizing; edited and used whole, so only freezing applies.
    PAudioClip* cut = addClip(projectFolder() / "Audio" / "cut.wav", 1, 200000, true);
    // All 1000 frames are played, so minimizing finds nothing to cut and the edited clip is left
    // to freezing.
    PAudioClip* frozen = addClip(folder / "Outside1" / "frozen.wav", 1, 1000, true, true);
    // Neither edited nor partly used, so both options pass it by and it is copied as it is; the
    // equal sizes below show that.
    PAudioClip* plain = addClip(projectFolder() / "Audio" / "plain.wav", 1, 1000, false, true);
    const auto cutSize = fs::file_size(projectFolder() / "Audio" / "cut.wav");
    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());
    const auto pathOf = [](PAudioClip* clip) { return static_cast<FNPath*>(clip->getFile(0))->nativePath(); };
    EXPECT_EQ(pathOf(cut), (target / "Audio" / "cut.wav").string());
    // Compared with the size taken before the command: a file of the full length would mean that
    // the clip was frozen or copied instead of cut down.
    EXPECT_LT(fs::file_size(target / "Audio" / "cut.wav"), cutSize) << "minimized, not frozen";
    // The frozen clip from outside the project is written into "Audio".
    EXPECT_EQ(pathOf(frozen), (target / "Audio" / "frozen.wav").string());
    EXPECT_EQ(frozen->getVersion(), 0);
    EXPECT_EQ(frozen->getFileStatus(), PMediaDescriptor::kStatusPresent);
    EXPECT_EQ(pathOf(plain), (target / "Audio" / "plain.wav").string());
    EXPECT_EQ(fs::file_size(target / "Audio" / "plain.wav"), fs::file_size(projectFolder() / "Audio" / "plain.wav"));
    EXPECT_TRUE(fs::exists(folder / "Outside1" / "frozen.wav")) << "the source stays";
}

// Both clips are edited and used whole, so both are frozen. They differ only in the flag that ties
// the image's name to the clip's.
TEST_F(SaveToFolder, AFrozenClipsImageThatFollowsItsNameIsRenamedAndRebuilt)
{
    gSwitches.freeze = true;
    struct Case {
        const char* file;
        bool follows;
    };
    std::vector<std::pair<PAudioClip*, bool>> clips;
    for (const Case& c : {Case{"follows.wav", true}, Case{"stays.wav", false}}) {
        PAudioClip* clip = addClip(folder / "Outside1" / c.file, 1, 1000, true, true);
        AudioImage* data = clip->getImage(true)->getData();
        data->setFlags(AudioImage::kFollowsName, c.follows);
        // Requests made while the clip was set up are dropped, so a build request found later must
        // come from the command.
        data->clearRequests();
        clips.emplace_back(clip, c.follows);
    }
    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());
    for (auto [clip, follows] : clips) {
        SCOPED_TRACE(follows ? "follows its name" : "keeps its own");
        ASSERT_NE(clip->getCurrentImage(), nullptr);
        AudioImage* data = clip->getCurrentImage()->getData();
        // The requests are read from the clip's current image after the command, so a build found
        // there is for the image the clip now uses.
        const auto& requests = data->getRequests();
        const bool built = std::any_of(requests.begin(), requests.end(),
                                       [](const AudioImage::Request& r) { return r.kind == AudioImage::Request::kBuild; });
        FNPath* imagePath = data->getFilePath();
        if (follows) {
            EXPECT_TRUE(built) << "built from the new file";
            ASSERT_NE(imagePath, nullptr);
            EXPECT_EQ(imagePath->nativePath().rfind((target / "Images").string() + "/", 0), 0u) << imagePath->nativePath();
        } else {
            // An image without a path passes too; the one thing ruled out is a path below the new
            // folder.
            EXPECT_FALSE(imagePath && imagePath->nativePath().rfind(target.string() + "/", 0) == 0)
                << "only an image that follows its name is named anew";
        }
    }
}

TEST_F(SaveToFolder, EveryItemLearnsItsNewPlaceAndName)
{
    std::vector<PMediaDescriptor*> items{addClip(projectFolder() / "Audio" / "a.wav", 1),
                                         addClip(folder / "Outside1" / "x.wav", 1),
                                         addClip(folder / "Outside2" / "x.wav", 1),
                                         addOther(folder / "Outside1" / "notes.txt", "hello")};
    // Before the command only a.wav lies in the project's folder; the other three are outside it.
    EXPECT_EQ((std::vector<bool>{items[0]->isInPoolFolder(), items[1]->isInPoolFolder(), items[2]->isInPoolFolder(),
                                 items[3]->isInPoolFolder()}),
              (std::vector<bool>{true, false, false, false}));
    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());
    std::vector<std::string> names;
    for (PMediaDescriptor* item : items) {
        // This holds for notes.txt too, which lands at the top of the target and not in "Audio",
        // so the answer covers the whole project folder.
        EXPECT_TRUE(item->isInPoolFolder()) << static_cast<FNPath*>(item->getFile(0))->nativePath();
        const char* name = item->getName().text();
        names.emplace_back(name ? name : "");
    }
    // Names follow the copies' file names without the extension, so the second x.wav is now called
    // "x-01" in the pool as well.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "x", "x-01", "notes"}));
}

TEST_F(SaveToFolder, ARenderedFadeIsCopiedAndOneBeingRenderedIsNot)
{
    // Two users, because each event has its own fade: one will be rendered and the other due
    // again.
    PAudioClip* clip = addClip(projectFolder() / "Audio" / "faded.wav", 2, 40000);
    std::vector<MAudioEvent*> events;
    for (MEvent* user : clip->getUserEvents())
        events.push_back(dynamic_cast<MAudioEvent*>(user));
    ASSERT_EQ(events.size(), 2u);
    // Each fade holds the file its render wrote; the second one is due to be made again.
    const fs::path done = projectFolder() / "Fades" / "done.wav", stale = projectFolder() / "Fades" / "stale.wav";
    for (size_t i = 0; i < 2; ++i) {
        writeWave(i == 0 ? done : stale, 100);
        auto* where = new FNPath((i == 0 ? done : stale).c_str(), kPathFile);
        auto* file = new AudioFile(where);
        where->release();
        events[i]->setFadeInLength(100.0);
        // The fade keeps its own reference to the file, so the one made here can be released right
        // after.
        events[i]->getFadeIn()->setFile(file);
        file->release();
        events[i]->updateFadeStates();
    }
    // The second fade still has its file on disk. Being marked dirty is all that separates it from
    // the first, and the two asserts make sure that the setup really shows that difference.
    events[1]->getFadeIn()->markDirty();
    ASSERT_TRUE(events[0]->isFadeInRendered());
    ASSERT_FALSE(events[1]->isFadeInRendered());
    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());
    // stale.wav is absent although its event still refers to it. done.wav keeps its "Fades"
    // folder, as any file inside the project keeps its place.
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"Audio/faded.wav", "Fades/done.wav", "Moved.lpr"}));
    EXPECT_EQ(static_cast<FNPath*>(events[0]->getFadeIn()->getFile()->getPath())->nativePath(),
              (target / "Fades" / "done.wav").string())
        << "the fade plays its copy";
    EXPECT_TRUE(fs::exists(done)) << "the old folder is untouched";
}

TEST_F(SaveToFolder, ACancelOrAFailedCopyAtAnyStepLeavesNoFileAndTheProjectAsItWas)
{
    // No option is on, so the three clips make three plain copies, one for each step that is
    // broken in turn.
    addClip(projectFolder() / "Audio" / "a.wav", 1);
    addClip(projectFolder() / "Audio" / "b.wav", 1);
    addClip(folder / "Outside1" / "c.wav", 1);
    // Pool paths, working folder and document path are taken beforehand, because a successful run
    // changes all three.
    const std::vector<std::string> paths = poolPaths();
    const std::string working = root->getWorkingDirectory()->nativePath();
    const std::string documentPath = document->getPath()->nativePath();
    failEachStep(3, [&] {
        EXPECT_EQ(poolPaths(), paths);
        EXPECT_EQ(root->getWorkingDirectory()->nativePath(), working);
        EXPECT_EQ(document->getPath()->nativePath(), documentPath);
    });
}

TEST_F(SaveToFolder, AFailureAfterAMinimizeLeavesEveryClipAsItWas)
{
    gSwitches.minimize = true;
    // Played whole, so it can't be minimized and is copied plainly as step 0. The steps that are
    // minimized therefore come after a copy that has already succeeded.
    addClip(projectFolder() / "Audio" / "whole.wav", 1, 1000, false, true);
    std::vector<PAudioClip*> cut{addClip(projectFolder() / "Audio" / "m1.wav", 2, 200000),
                                 addClip(folder / "Outside1" / "m2.wav", 1, 200000)};
    // Cut down, the second event of m1 would move to just after the first one's range.
    MAudioEvent* moved = nullptr;
    // The events of m1 start at 0 and 1, so a start above 0.5 picks the second one.
    for (MEvent* user : cut[0]->getUserEvents())
        if (auto* event = dynamic_cast<MAudioEvent*>(user); event && event->getStart() > 0.5)
            moved = event;
    ASSERT_NE(moved, nullptr);
    // The event plays 50000 frames, now 150000 to 200000, right up to the end of the file. With
    // the first event on 0 to 50000, the 100000 frames between them are unused, and cutting them
    // out must move this offset.
    moved->setOffset(150000.0);
    const std::vector<std::string> paths = poolPaths();
    // Length and offset both change when a clip is cut down, so a rollback that restored only the
    // paths would be caught here.
    const std::vector<int64_t> lengths{cut[0]->getLength(), cut[1]->getLength()};
    // Step 0 copies whole.wav, steps 1 and 2 minimize m1 and m2.
    failEachStep(3, [&] {
        EXPECT_EQ(poolPaths(), paths);
        EXPECT_EQ((std::vector<int64_t>{cut[0]->getLength(), cut[1]->getLength()}), lengths) << "not cut down";
        EXPECT_EQ(moved->getOffset(), 150000.0) << "the event still plays the same frames";
    });
    // Once all of it succeeds, the clips play their cut-down files.
    ASSERT_TRUE(runCommand()) << ::testing::PrintToString(messages());
    // After all the failed rounds the same document still succeeds. The offset falls below 150000
    // because the unused middle of m1 is gone.
    EXPECT_LT(cut[0]->getLength(), lengths[0]);
    EXPECT_LT(moved->getOffset(), 150000.0);
    EXPECT_EQ(static_cast<FNPath*>(cut[1]->getFile(0))->nativePath(), (target / "Audio" / "m2.wav").string());
}

TEST_F(SaveToFolder, TheSpaceCheckCountsEveryByteInSixtyFourBitsWithItsReserve)
{
    addClip(projectFolder() / "Audio" / "a.wav", 1);
    // A sparse file past 4 GiB: its size does not fit 32 bits.
    const fs::path big = projectFolder() / "Video" / "big.bin";
    addOther(big, "");
    // Sets the size to 5 GiB and 10 bytes without writing data, which takes hardly any room where
    // the file system supports sparse files.
    fs::resize_file(big, (uint64_t(5) << 30) + 10);
    const uint64_t bytes = fs::file_size(projectFolder() / "Audio" / "a.wav") + fs::file_size(big);
    struct Case {
        int64_t free;
        bool refused;
    };
    // The first case is one byte short of what is needed, the second a full drive. In the third,
    // the total cut to 32 bits is 1 GiB and 10 bytes plus a.wav: with that plus the reserve free,
    // a 32-bit sum would wrongly find enough room.
    for (const Case& c : {Case{int64_t(bytes + PSaveToFolder::kSpaceReserve) - 1, true}, Case{0, true},
                          Case{int64_t(uint32_t(bytes)) + int64_t(PSaveToFolder::kSpaceReserve), true}}) {
        SCOPED_TRACE(c.free);
        alerts.clear();
        PSaveToFolder::setFreeSpaceForTesting(c.free);
        EXPECT_FALSE(runCommand());
        EXPECT_EQ(messages(), std::vector<std::string>{"There is not enough space on the selected drive!"});
        EXPECT_TRUE(fs::is_empty(target));
    }
    // At exactly the reserve above the bytes the copy goes ahead: stop it at its first
    // step, so that the sparse file is not written out.
    alerts.clear();
    // Equal is enough: the command gets past the space check and fails at copy step 0 instead. The
    // two alerts have different texts, so the message tells which of them stopped it.
    PSaveToFolder::setFreeSpaceForTesting(int64_t(bytes + PSaveToFolder::kSpaceReserve));
    PSaveToFolder::setFailingCopyForTesting(0);
    EXPECT_FALSE(runCommand());
    EXPECT_EQ(messages(), std::vector<std::string>{"The project could not be copied to the new folder!"})
        << "no space alert";
}

TEST_F(SaveToFolder, ANonEmptyFolderAsksAgainFromTheSameStartFolder)
{
    // A single file is enough to make the folder count as not empty.
    std::ofstream(target / "occupied.txt") << "x";
    const fs::path empty = folder / "Empty";
    fs::create_directories(empty);
    // Both choices are queued up front: the first is turned down by the alert, the second is taken
    // when the command asks again.
    files.choose({target.string()});
    files.choose({empty.string()});
    alerts.answer(1); // "Select New"
    ASSERT_TRUE(saveProjectToNewFolder(document));
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].startFolder, projectFolder().string());
    // The rejected folder doesn't become the start of the second request.
    EXPECT_EQ(files.requests()[1].startFolder, projectFolder().string());
    ASSERT_FALSE(alerts.records().empty());
    EXPECT_EQ(alerts.records()[0].request.message, "The folder should be empty!");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Select New", "Cancel"}));
    EXPECT_TRUE(fs::exists(empty / "Moved.lpr"));

    // "Cancel" gives up.
    files.choose({target.string()});
    alerts.answer(2);
    EXPECT_FALSE(saveProjectToNewFolder(document));
    // The count of 1 comes from the successful run above; the cancelled one never reached the
    // options.
    EXPECT_EQ(gOptionsShown, 1) << "no options asked after Cancel";
}

TEST_F(SaveToFolder, TheOptionsAreKeptOnlyWhenConfirmed)
{
    // Reads one stored switch; -1 means that the section or the key isn't there.
    const auto stored = [](const char* key) {
        int32_t value = -1;
        FDefaults* section = FDefaultPool::getSection(PSaveToFolderOptionsController::kSection, 0, false);
        return section && section->lookupInt(key, value) ? value : -1;
    };
    FDefaultPool::removeSection(PSaveToFolderOptionsController::kSection, 0);
    // The values are minimize, freeze, removeUnused, name and confirm, in that order. Every switch
    // is on here, so a cancel that stored anything would show up.
    gSwitches = {true, true, true, "Name", false};
    files.choose({target.string()});
    EXPECT_FALSE(saveProjectToNewFolder(document));
    EXPECT_EQ(stored("minimize"), -1) << "cancelled: nothing stored";
    EXPECT_TRUE(fs::is_empty(target));

    // OK without a name keeps the dialog open, so it is never confirmed.
    gSwitches = {true, false, true, "", true};
    files.choose({target.string()});
    EXPECT_FALSE(saveProjectToNewFolder(document));
    EXPECT_EQ(stored("minimize"), -1);

    // The same target is chosen for the third time, which works because the two runs before left
    // it empty.
    gSwitches = {true, false, true, "Kept", true};
    addClip(projectFolder() / "Audio" / "a.wav", 1);
    files.choose({target.string()});
    EXPECT_TRUE(saveProjectToNewFolder(document));
    // Freeze is stored as 0, not left out: confirming writes the switches that are off as well.
    EXPECT_EQ((std::vector<int32_t>{stored("minimize"), stored("freeze"), stored("removeUnused")}),
              (std::vector<int32_t>{1, 0, 1}));
    // A new controller starts from what was stored; its name starts empty.
    auto* controller = new PSaveToFolderOptionsController();
    EXPECT_EQ(controller->findValue("minimize", 0)->getValue(), 1);
    EXPECT_EQ(controller->findValue("freeze", 0)->getValue(), 0);
    // A name the controller doesn't know gives null, so callers have to check before they use the
    // value.
    EXPECT_EQ(controller->findValue("other", 0), nullptr);
    // The name is empty at this point, yet the condition is false: an empty name alone doesn't
    // raise it. A condition the controller doesn't know counts as true.
    EXPECT_FALSE(controller->checkCondition("nameNeeded"));
    EXPECT_TRUE(controller->checkCondition("anything"));
    CmStr name;
    controller->getName(name);
    EXPECT_TRUE(name.isEmpty());
    controller->release();
}

TEST_F(SaveToFolder, WithoutAPoolNothingIsAsked)
{
    // A null document makes the command answer false before any folder dialog is opened.
    EXPECT_FALSE(saveProjectToNewFolder(nullptr));
    EXPECT_TRUE(files.requests().empty());
}

}} // namespace
} // namespace lumetra::test
