// The pool's import step on real files: the decision table of the import modes (nothing,
// copy or conversion, and the format of what results), the import options dialog and its
// rules, the batch step, the convert options dialog's settings, the preference, versions
// and reuse, unique names, aborted conversions, the disk-space estimate and the block copy.
#include "model/tests/PoolImportSupport.h"
#include "model/tests/ProjectFixture.h"

#include "audio/files/streams/AudioAccessor.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "model/ConversionCore.h"
#include "model/PPoolImportOptions.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FileClip;
using test::fileClip;
using test::filesIn;
using test::formatOf;
using test::Ref;
using test::writeAudioFile;
using testing::TempFolder;
namespace fs = std::filesystem;

using PoolImportTest = test::PoolMediaFixture;

// ---------------------------------------------------------------- the decision table

TEST_F(PoolImportTest, ModesDecideBetweenNothingCopyAndConversion)
{
    // The three outcomes are told apart by what comes back. For nothing it is the clip itself,
    // still on its own file. For copy it is a new descriptor whose file matches the source byte
    // for byte. For convert it is a new descriptor on a rendered file, for which only the format
    // and length are checked.
    enum Outcome { nothing, copy, convert };
    struct Case {
        const char* what;
        int32_t mode;
        // Where the source is written: true puts it beside the project, false puts it straight
        // into the project's Audio folder. Mode 2 acts on a plain 16-bit file from outside, while
        // an 8-bit one inside stays 8-bit.
        bool outsideFolder;
        double rate;
        int32_t bits;
        float projectBits;
        // False rules out a plain copy, so the file is converted even in mode 0 with its format
        // already matching the project.
        bool copyable;
        // True makes the file's bytes differ from what the clip plays. Mode 2 then renders a 44100
        // Hz, 16-bit file that it would otherwise have copied.
        bool edited;
        Outcome outcome;
        double resultRate;
        int32_t resultBits;
        int32_t resultType;
    };
    // Two rows show how the rules combine in mode 3 with a 16-bit project. A 24-bit file at 44100
    // Hz from outside is copied and stays 24-bit, since bits are widened but not reduced. A 16-bit
    // file at 48000 Hz already inside is converted to 44100 Hz, and the result is a new file
    // beside the old one.
    const Case cases[] = {
        {"mode 0 leaves any file", 0, true, 48000, 8, 16, true, false, nothing, 48000, 8, kSampleUnsigned},
        {"mode 2 copies a file from outside", 2, true, 44100, 16, 16, true, false, copy, 44100, 16, kSampleSigned},
        {"mode 2 copies at its own rate", 2, true, 48000, 16, 16, true, false, copy, 48000, 16, kSampleSigned},
        {"mode 2 converts 8 bits while copying", 2, true, 44100, 8, 16, true, false, convert, 44100, 16, kSampleSigned},
        {"mode 2 leaves 8 bits inside the folder", 2, false, 44100, 8, 16, true, false, nothing, 44100, 8,
         kSampleUnsigned},
        {"mode 2 renders an edited clip", 2, true, 44100, 16, 16, true, true, convert, 44100, 16, kSampleSigned},
        {"mode 3 never reduces 24 bits", 3, true, 44100, 24, 16, true, false, copy, 44100, 24, kSampleSigned},
        {"mode 3 leaves a matching file inside", 3, false, 44100, 16, 16, true, false, nothing, 44100, 16,
         kSampleSigned},
        {"mode 3 converts another rate inside", 3, false, 48000, 16, 16, true, false, convert, 44100, 16,
         kSampleSigned},
        {"mode 3 widens 16 bits to 24", 3, false, 44100, 16, 24, true, false, convert, 44100, 24, kSampleSigned},
        {"mode 3 widens 16 bits to float 32", 3, true, 44100, 16, 32, true, false, convert, 44100, 32, kSampleFloat},
        {"mode 3 leaves bits at the project's", 3, false, 44100, 24, 24, true, false, nothing, 44100, 24,
         kSampleSigned},
        {"mode 4 converts another rate from outside", 4, true, 48000, 16, 16, true, false, convert, 44100, 16,
         kSampleSigned},
        {"mode 4 never copies for location alone", 4, true, 44100, 16, 16, true, false, nothing, 44100, 16,
         kSampleSigned},
        {"mode 4 widens 8 bits inside", 4, false, 44100, 8, 16, true, false, convert, 44100, 16, kSampleSigned},
        {"an uncopyable file is converted in mode 0", 0, false, 44100, 16, 16, false, false, convert, 44100, 16,
         kSampleSigned},
        {"every mode leaves a matching file inside", 1, false, 44100, 16, 16, true, false, nothing, 44100, 16,
         kSampleSigned},
    };
    // The rows share the same two folders, and results land in the project's Audio folder next to
    // sources written there. The running number gives take0.wav, take1.wav and so on, so no row
    // meets a file left by an earlier one.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The root and the import mode outlive a row, so both are set afresh before the import. A
        // row that left one out would be judged by the values of the row before.
        root->setRecordBits(c.projectBits);
        PPool::setImportMode(c.mode);
        const std::string name = "take" + std::to_string(index++) + ".wav";
        Ref<FileClip> clip = clipIn(c.outsideFolder ? outside : project + "/Audio", name, c.rate, c.bits);
        ASSERT_TRUE(clip);
        clip->copyable = c.copyable;
        clip->edited = c.edited;
        // Taken before the import, so that a clip whose path was changed in place would be noticed
        // even where the same object comes back.
        const std::string before = fileOf(clip.get());
        Ref<PMediaDescriptor> answer(pool->prepareImport(clip.get(), false));
        ASSERT_TRUE(answer);
        // The answer belongs to the pool even when nothing was copied and nobody has filed it with
        // addMedia or importMediaItem yet.
        EXPECT_EQ(answer->getOwner(), pool);
        const std::string file = fileOf(answer.get());
        if (c.outcome == nothing) {
            EXPECT_EQ(answer.get(), clip.get());
            EXPECT_EQ(file, before);
        } else {
            EXPECT_NE(answer.get(), clip.get());
            EXPECT_EQ(fs::path(file).parent_path().string(), project + "/Audio");
            EXPECT_NE(file, before);
            EXPECT_TRUE(answer->hasMediaFlag(PMediaDescriptor::kCreated));
            EXPECT_TRUE(fs::exists(before)) << "the source stays";
            // The records pile up over the rows, so the newest is at the back. The ASSERT stops
            // the test first if there are none, because back() on an empty vector is undefined.
            ASSERT_FALSE(progress.records().empty());
            EXPECT_EQ(progress.records().back().request.title, c.outcome == copy ? "Copying file..." : "Converting file...");
            if (c.outcome == copy) {
                EXPECT_EQ(testing::readFile(file), testing::readFile(before));
            }
        }
        const test::FileFormat format = formatOf(file);
        EXPECT_EQ(format.rate, c.resultRate);
        EXPECT_EQ(format.bits, c.resultBits);
        EXPECT_EQ(format.type, c.resultType);
        EXPECT_EQ(format.channels, 2);
        // An unchanged rate must keep the length exactly. A resampled file may be off by one
        // frame: 1000 frames from 48000 to 44100 Hz give 918.75, so 918 and 919 both pass.
        if (c.resultRate == c.rate)
            EXPECT_EQ(format.frames, 1000);
        else
            EXPECT_NEAR(double(format.frames), 1000.0 * c.resultRate / c.rate, 1.0);
    }
    // The table has one row in mode 1, a matching file inside the project. With nothing to copy or
    // convert, even that mode must not open its dialog.
    EXPECT_TRUE(modal.records().empty()) << "only mode 1 asks";
    EXPECT_TRUE(alerts.records().empty());
}

// With a null root there is no project format to convert to. The 48000 Hz, 8-bit file therefore
// keeps both values in modes 2, 3 and 4, although with a project mode 2 alone would already widen
// the 8 bits.
TEST_F(PoolImportTest, APoolWithoutRootCopiesButNeverConverts)
{
    TempFolder libraryFolder;
    Ref<PPool> library(new PPool(nullptr));
    Ref<FNPath> wd(test::nativePath(libraryFolder.path(), kPathFolder));
    // This pool has no project behind it, so the test gives it a folder of its own to work in.
    library->setWorkingDirectory(wd.get());
    for (int32_t mode : {2, 3, 4}) {
        SCOPED_TRACE(mode);
        PPool::setImportMode(mode);
        Ref<FileClip> clip = clipIn(outside, "lib" + std::to_string(mode) + ".wav", 48000, 8);
        Ref<PMediaDescriptor> answer(library->prepareImport(clip.get(), false));
        ASSERT_TRUE(answer);
        const test::FileFormat format = formatOf(fileOf(answer.get()));
        EXPECT_EQ(format.rate, 48000);
        EXPECT_EQ(format.bits, 8);
        // Mode 4 does not copy for location alone, and without a project format it has no other
        // reason to act, so it hands back the clip itself. Modes 2 and 3 must answer with another
        // object.
        EXPECT_EQ(answer.get() == clip.get(), mode == 4) << "modes 2 and 3 still copy";
    }
}

TEST_F(PoolImportTest, AnUncopyableFileTakesTheFirstAudioType)
{
    // Mode 0 would leave the file alone, so the new file can come only from the clip being
    // uncopyable.
    PPool::setImportMode(0);
    ASSERT_TRUE(writeAudioFile(outside + "/loop.aif", 44100, 16, 1, 500));
    Ref<FileClip> clip(fileClip(outside + "/loop.aif"));
    clip->copyable = false;
    Ref<PMediaDescriptor> answer(pool->prepareImport(clip.get(), false));
    ASSERT_TRUE(answer);
    // The extension is read from the pool's own list, so the test holds whichever type comes first
    // there. It carries no dot, which is why the expected name is built with one.
    const std::string extension = PPool::getAudioFileTypes().front().getExtension();
    EXPECT_EQ(fs::path(fileOf(answer.get())).filename().string(), "loop." + extension);
    EXPECT_EQ(formatOf(fileOf(answer.get())).frames, 500);
}

// ---------------------------------------------------------------- names, versions, reuse

TEST_F(PoolImportTest, ASecondFileOfTheSameNameGetsANumber)
{
    PPool::setImportMode(2);
    // Two folders are needed to have two different sources that are both called x.wav.
    fs::create_directories(outside + "/a");
    fs::create_directories(outside + "/b");
    Ref<FileClip> first = clipIn(outside + "/a", "x.wav", 44100, 16);
    // The second file is twice as long, so the lengths tell the two apart. Had it overwritten the
    // first copy, x.wav would show 2000 frames below instead of 1000.
    Ref<FileClip> second = clipIn(outside + "/b", "x.wav", 44100, 16, 2000);
    Ref<PMediaDescriptor> one(pool->prepareImport(first.get(), false));
    Ref<PMediaDescriptor> two(pool->prepareImport(second.get(), false));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(fileOf(one.get()), project + "/Audio/x.wav");
    EXPECT_EQ(fileOf(two.get()), project + "/Audio/x-01.wav");
    EXPECT_EQ(formatOf(fileOf(one.get())).frames, 1000) << "the first copy is not overwritten";
}

TEST_F(PoolImportTest, EqualItemsAskForANewVersionOrReuse)
{
    PPool::setImportMode(0);
    Ref<FileClip> clip = clipIn(project + "/Audio", "bass.wav", 44100, 16);
    // The clip has to be filed first, as the later questions arise only against an item the pool
    // already holds. Offering the very same object again gives null without a question.
    Ref<PMediaDescriptor> filed(pool->importMediaItem(clip.get()));
    ASSERT_EQ(filed.get(), clip.get());
    EXPECT_EQ(pool->prepareImport(clip.get(), false), nullptr) << "the same object";

    // A second object on the same file. It is equal to the filed clip but not identical to it, and
    // that is the case in which the pool asks.
    Ref<FileClip> again(fileClip(project + "/Audio/bass.wav"));
    // Without reuse: "New" or anything else.
    alerts.press("Cancel");
    EXPECT_EQ(pool->prepareImport(again.get(), false), nullptr);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message,
              "Media \"bass\" already in the pool.\nDo you want to create a new version?");
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::caution);
    // Each press answers one question, so the script is extended just before the call that will
    // ask.
    alerts.press("New");
    Ref<PMediaDescriptor> version(pool->prepareImport(again.get(), false));
    ASSERT_TRUE(version);
    // The version is a third object, neither the filed clip nor the one handed in, and its number
    // follows that of the filed clip.
    EXPECT_NE(version.get(), again.get());
    EXPECT_EQ(version->getVersion(), clip->getVersion() + 1);

    // With reuse offered: "Reuse" answers the equal item, "Cancel" none.
    alerts.press("Reuse");
    // Reuse answers with the clip filed at the start. The new version above was only prepared and
    // never filed by this test, and it does not take the clip's place.
    Ref<PMediaDescriptor> reused(pool->prepareImport(again.get(), true));
    EXPECT_EQ(reused.get(), clip.get());
    EXPECT_EQ(alerts.records()[2].request.message,
              "Media \"bass\" already in pool.\nDo you want to create a new version or use the existing?");
    EXPECT_EQ(alerts.records()[2].request.buttons, (std::vector<std::string>{"New", "Reuse", "Cancel"}));
    // The fourth question finds no press left. The backend then answers Cancel and notes the call
    // as unscripted, so the count below must be one.
    EXPECT_EQ(pool->prepareImport(again.get(), true), nullptr) << "unscripted: Cancel";
    EXPECT_EQ(alerts.unscripted().size(), 1u);
}

// The answer for an item owned by another pool depends on whether MProject knows that pool. The
// test takes the same clip through both states by registering its pool halfway.
TEST_F(PoolImportTest, ItemsOfOtherPools)
{
    PPool::setImportMode(0);
    Ref<PPool> other(new PPool(nullptr));
    Ref<FileClip> clip = clipIn(project + "/Audio", "pad.wav", 44100, 16);
    other->addMedia(clip.get());
    // A pool that is not open: a clone for this pool.
    Ref<PMediaDescriptor> cloned(pool->prepareImport(clip.get(), true));
    ASSERT_TRUE(cloned);
    EXPECT_NE(cloned.get(), clip.get());
    EXPECT_EQ(cloned->getOwner(), pool);
    // Cloning must not move the original: the clip stays with its pool, and only the clone belongs
    // to the importing one.
    EXPECT_EQ(clip->getOwner(), other.get());

    // An open pool: an equal item is reused without a question; an item in its trash
    // gives none.
    MProject::instance().addPool(other.get());
    // The clone is filed here so that the importing pool holds an item equal to the clip. Without
    // it there would be nothing to reuse.
    pool->addMedia(cloned.get());
    Ref<PMediaDescriptor> reused(pool->prepareImport(clip.get(), true));
    EXPECT_EQ(reused.get(), cloned.get());
    EXPECT_TRUE(alerts.records().empty());
    Ref<FileClip> trashed = clipIn(project + "/Audio", "gone.wav", 44100, 16);
    other->addMedia(trashed.get(), other->getTrashFolder());
    EXPECT_EQ(pool->prepareImport(trashed.get(), true), nullptr);
    // The project instance is shared across the program, so the pool is taken out again before the
    // test lets go of it.
    MProject::instance().removePool(other.get());
}

TEST_F(PoolImportTest, RecordingsAndUnusableFiles)
{
    // At 48000 Hz and 24 bits, from outside the folder, this file would be converted in mode 3.
    // The recorded flag outweighs the mode, and the pool just takes ownership of the clip.
    Ref<FileClip> take = clipIn(outside, "rec.wav", 48000, 24);
    take->setMediaFlags(PMediaDescriptor::kRecorded, true);
    PPool::setImportMode(3);
    Ref<PMediaDescriptor> answer(pool->prepareImport(take.get(), false));
    EXPECT_EQ(answer.get(), take.get()) << "a recording is never copied";
    EXPECT_EQ(take->getOwner(), pool);

    // There is no such file on disk. The import must answer null and tell the user, not hand back
    // a clip that cannot be played.
    Ref<test::PAudioClip> missing(test::clipAt(outside + "/none.wav", 10));
    EXPECT_EQ(pool->prepareImport(missing.get(), false), nullptr);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Error: Medium type not supported or invalid medium!");
}

// ---------------------------------------------------------------- failures

TEST_F(PoolImportTest, AnAbortedConversionLeavesNoFile)
{
    PPool::setImportMode(4);
    // A source of 48000 Hz forces a conversion in mode 4, and three full blocks leave work to be
    // done when the abort arrives. The partly written target must then be gone from the Audio
    // folder.
    Ref<FileClip> clip = clipIn(outside, "long.wav", 48000, 16, 3 * ConversionCore::kBlockFrames);
    progress.abortAfter(2);
    EXPECT_EQ(pool->prepareImport(clip.get(), false), nullptr);
    EXPECT_TRUE(filesIn(project + "/Audio").empty());
    ASSERT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.records()[0].request.title, "Converting file...");
    EXPECT_TRUE(progress.records()[0].request.abortable);
    EXPECT_TRUE(progress.records()[0].ended);
    // The first text under the bar is the clip's name, without the extension of its file.
    EXPECT_EQ(progress.records()[0].texts.front(), "long");
}

TEST_F(PoolImportTest, AnAbortedCopyLeavesNoFile)
{
    PPool::setImportMode(2);
    // Bigger than one block of the file system's copy, so that the bar moves.
    Ref<FileClip> clip = clipIn(outside, "big.wav", 44100, 16, 200000);
    // The file holds about 800,000 bytes, 200000 frames of two 16-bit channels, so the abort falls
    // inside the copy. What was written by then must be removed.
    progress.abortAfter(1);
    EXPECT_EQ(pool->prepareImport(clip.get(), false), nullptr);
    EXPECT_TRUE(filesIn(project + "/Audio").empty());
    EXPECT_EQ(progress.records()[0].request.title, "Copying file...");
}

TEST_F(PoolImportTest, NoAudioFolderOrNoSpace)
{
    PPool::setImportMode(2);
    Ref<FileClip> clip = clipIn(outside, "a.wav", 44100, 16);
    // A file where the folder should be: it cannot be made, the item is used as it is.
    fs::remove_all(project + "/Audio");
    // A plain file of that name makes creating the folder fail. This failure is mild: the user is
    // told, and the item is used from where it lies.
    testing::writeFile(project + "/Audio", "not a folder");
    Ref<PMediaDescriptor> same(pool->prepareImport(clip.get(), false));
    EXPECT_EQ(same.get(), clip.get());
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Could not create audio directory!");
    // The blocking file has to go before the second half, or the import would stop at the folder
    // again and not reach the check for space.
    fs::remove(project + "/Audio");

    const uint64_t none = 0;
    fsmeta::setVolumeSpaceForTesting(&none);
    Ref<FileClip> other = clipIn(outside, "b.wav", 44100, 16);
    // Missing space is handled more strictly than a missing folder: the import answers null and
    // does not fall back to the source file.
    EXPECT_EQ(pool->prepareImport(other.get(), false), nullptr);
    EXPECT_EQ(alerts.records().back().request.message, "Not enough space on disk available for import!");
    EXPECT_EQ(alerts.records().back().request.buttons, std::vector<std::string>{"Cancel"});
}

TEST_F(PoolImportTest, SpaceIsReckonedWithTheMarginAtItsBound)
{
    Ref<FileClip> clip = clipIn(outside, "s.wav", 44100, 16, 1000);
    // The estimate starts from the whole file on disk, header included, so the size is read back
    // and not worked out from the frames.
    const int64_t size = int64_t(fs::file_size(outside + "/s.wav"));
    std::vector<PMediaDescriptor*> items{clip.get()};
    struct Case {
        double rate;
        int32_t bits;
        int64_t needed;
    };
    // The size is scaled by rate and by bits, and -1 leaves a value as it is. From 44100 Hz and 16
    // bits, 88200 Hz doubles it and 24 bits give 24 / 16 = 1.5. With 22050 Hz and 24 bits the
    // factors multiply to 0.5 * 1.5 = 0.75.
    const Case cases[] = {
        {-1, -1, size},
        {88200, -1, 2 * size},
        {44100, 24, int64_t(1.5 * double(size))},
        {22050, 24, int64_t(0.75 * double(size))},
    };
    for (const Case& c : cases)
        for (int64_t spare : {PPool::kSpaceMargin - 1, PPool::kSpaceMargin, PPool::kSpaceMargin + 1}) {
            SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.bits) + " " + std::to_string(spare));
            // The free space is the need plus a spare amount just below, at and just above the
            // margin. The bound is inclusive: exactly the margin is enough, one byte less is not.
            const uint64_t free = uint64_t(c.needed + spare);
            fsmeta::setVolumeSpaceForTesting(&free);
            EXPECT_EQ(pool->hasSpaceFor(items, c.rate, c.bits, false), spare >= PPool::kSpaceMargin);
            EXPECT_EQ(pool->hasSpaceFor(items, c.rate, c.bits, true), spare >= PPool::kSpaceMargin);
        }
    // Two items on one volume add up.
    Ref<FileClip> second = clipIn(outside, "t.wav", 44100, 16, 1000);
    items.push_back(second.get());
    // Enough for one file and the margin. The second file of the same kind needs about as much
    // again, so a check that looked at the items one by one would wrongly pass.
    const uint64_t forOne = uint64_t(size + PPool::kSpaceMargin);
    fsmeta::setVolumeSpaceForTesting(&forOne);
    EXPECT_FALSE(pool->hasSpaceFor(items, -1, -1, true));
    // Sizes past 32 bits are reckoned whole.
    const uint64_t huge = uint64_t(1) << 40;
    // The low 32 bits of this value are all zero, so a size cut down to 32 bits would read as a
    // full disk and fail the check.
    fsmeta::setVolumeSpaceForTesting(&huge);
    EXPECT_TRUE(pool->hasSpaceFor(items, -1, -1, false));
}

// ---------------------------------------------------------------- the import options dialog

TEST_F(PoolImportTest, TheImportDialogShowsTheFormatsAndKeepsItsBoxes)
{
    // The project's rate and bits come second and third, the file's bits fourth and its rate last.
    // The texts below show the direction: 48.000 to 44.100 kHz and 24 to 16 bits.
    PPoolImportOptionsDialog differ(false, 44100, 16, 24, false, 48000);
    EXPECT_EQ(differ.getTitle(), "Import Options");
    EXPECT_EQ(differ.getLineCount(), 9);
    EXPECT_EQ(differ.getCopyBox().text, "Copy File to Working Directory");
    EXPECT_EQ(differ.getCopyBox().tag, 1000);
    EXPECT_EQ(differ.getRateBox().text, "Sample Rate => 48.000 kHz to 44.100 kHz");
    EXPECT_EQ(differ.getRateBox().tag, 1001);
    EXPECT_EQ(differ.getSizeBox().text, "Sample Size => 24 Bit to 16 Bit");
    EXPECT_EQ(differ.getSizeBox().tag, 1002);
    EXPECT_TRUE(differ.getRateBox().enabled && differ.getSizeBox().enabled);
    // A dialog that has not been run counts as cancelled, so a caller that skips runModal() cannot
    // mistake the starting boxes for an answer.
    EXPECT_TRUE(differ.isCancelled());

    // Rate and bits match here, which disables both conversion boxes and drops the arrow from
    // their texts. The first argument disables the copy box.
    PPoolImportOptionsDialog equal(true, 44100, 16, 16, false, 44100);
    EXPECT_EQ(equal.getRateBox().text, "Sample Rate");
    EXPECT_EQ(equal.getSizeBox().text, "Sample Size");
    EXPECT_FALSE(equal.getRateBox().enabled || equal.getSizeBox().enabled || equal.getCopyBox().enabled);

    PPoolImportOptionsDialog batch(false, 0, 0, 0, true, 0);
    EXPECT_EQ(batch.getLineCount(), 7);
    EXPECT_EQ(batch.getCopyBox().text, "Copy Files to Working Directory");
    // In the batch dialog one box stands for both conversions, and both getters answer that same
    // object. Changing one therefore changes the other.
    EXPECT_EQ(&batch.getRateBox(), &batch.getSizeBox());
    EXPECT_EQ(batch.getRateBox().text, "Convert and Copy to Project If Needed");
    EXPECT_EQ(batch.getRateBox().tag, 0);
    EXPECT_EQ(batch.getControlNames().size(), 3u);
}

TEST_F(PoolImportTest, ImportDialogRulesOverScriptedAnswers)
{
    struct Step {
        // The name a script uses, which is not always the text on screen: the rate box is reached
        // as "Sample Rate" although its text goes on with the two rates.
        const char* box;
        double value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool ok;
        bool copy, rate, size;
        int32_t modeAfter;
    };
    const char* copyName = "Copy File to Working Directory";
    // The steps run in order, and the boxes pull on each other. Checking a conversion checks the
    // copy, and unchecking the copy clears both conversions. A cancelled dialog still answers the
    // boxes as last clicked, so isCancelled() has to be asked first. With "Do not Ask again" a
    // conversion gives mode 4 here, even though the copy box is checked too.
    const Case cases[] = {
        {"cancel keeps everything", {{"Sample Rate", 1}}, false, true, true, false, 1},
        {"a conversion checks the copy", {{"Sample Size", 1}}, true, true, false, true, 1},
        {"unchecking the copy unchecks the conversions",
         {{"Sample Rate", 1}, {"Sample Size", 1}, {copyName, 0}},
         true, false, false, false, 1},
        {"do not ask with copy only gives 2", {{copyName, 1}, {"Do not Ask again", 1}}, true, true, false, false, 2},
        {"do not ask with a conversion gives 4", {{"Sample Rate", 1}, {"Do not Ask again", 1}}, true, true, true,
         false, 4},
        {"do not ask with nothing gives 0", {{"Do not Ask again", 1}}, true, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PPool::setImportMode(1);
        for (const Step& step : c.steps)
            modal.set(step.box, step.value);
        // The whole script is queued before the dialog runs, because runModal() does not return
        // until it has been answered.
        c.ok ? modal.ok() : modal.cancel();
        PPoolImportOptionsDialog dialog(false, 44100, 16, 24, false, 48000);
        dialog.runModal();
        EXPECT_EQ(dialog.isCancelled(), !c.ok);
        EXPECT_EQ(dialog.isCopyChecked(), c.copy);
        EXPECT_EQ(dialog.isRateChecked(), c.rate);
        EXPECT_EQ(dialog.isSizeChecked(), c.size);
        EXPECT_EQ(PPool::getImportMode(), c.modeAfter);
        FDefaults* section = FDefaultPool::getSection("PPool", 0, false);
        if (c.ok) {
            ASSERT_TRUE(section);
            EXPECT_EQ(section->getInt("Copy on Import Dlg"), c.copy ? 1 : 0);
            EXPECT_EQ(section->getInt("Convert Rate on Import Dlg"), c.rate ? 1 : 0);
            EXPECT_EQ(section->getInt("Convert Size on Import Dlg"), c.size ? 1 : 0);
        }
        // An accepted dialog stores its boxes, and the next one starts from them. Left in place,
        // the rate box checked in the fifth row would still be checked in the last, which expects
        // all three boxes empty.
        FDefaultPool::removeSection("PPool", 0);
    }
    EXPECT_TRUE(modal.mistakes().empty());
}

TEST_F(PoolImportTest, TheDialogStartsFromTheStoredBoxes)
{
    FDefaultPool::setInt("PPool", "Copy on Import Dlg", 0);
    FDefaultPool::setInt("PPool", "Convert Rate on Import Dlg", 1);
    FDefaultPool::setInt("PPool", "Convert Size on Import Dlg", 0);
    PPoolImportOptionsDialog dialog(false, 44100, 16, 24, false, 48000);
    // The dialog is not run here, so these states come from the constructor alone. The rule that a
    // conversion needs the copy is applied to stored values as well as to clicks.
    EXPECT_TRUE(dialog.isRateChecked());
    EXPECT_TRUE(dialog.isCopyChecked()) << "a stored conversion checks the copy";
    EXPECT_FALSE(dialog.isSizeChecked());
    // A disabled box keeps no stored state, and does not check the copy.
    PPoolImportOptionsDialog same(false, 44100, 16, 16, false, 44100);
    EXPECT_FALSE(same.isRateChecked());
    EXPECT_FALSE(same.isCopyChecked());
}

TEST_F(PoolImportTest, ModeOneAsksPerFileWithTheClipsName)
{
    PPool::setImportMode(1);
    Ref<FileClip> clip = clipIn(outside, "vox.wav", 48000, 16);
    // Unscripted: cancelled, nothing imported.
    EXPECT_EQ(pool->prepareImport(clip.get(), false), nullptr);
    ASSERT_EQ(modal.records().size(), 1u);
    EXPECT_EQ(modal.records()[0].title, "Import Options: vox");
    // Copy only: a plain copy at the file's rate.
    modal.set("Copy File to Working Directory", 1);
    modal.ok();
    // The same clip can be offered again because the cancelled try did not file it in the pool.
    Ref<PMediaDescriptor> copied(pool->prepareImport(clip.get(), false));
    ASSERT_TRUE(copied);
    // The project runs at 44100 Hz, so a file still at 48000 Hz shows that the copy box alone
    // converts nothing.
    EXPECT_EQ(formatOf(fileOf(copied.get())).rate, 48000);
    // The rate box converts (and checks the copy).
    Ref<FileClip> other = clipIn(outside, "vox2.wav", 48000, 16);
    modal.set("Sample Rate", 1);
    modal.ok();
    Ref<PMediaDescriptor> converted(pool->prepareImport(other.get(), false));
    ASSERT_TRUE(converted);
    EXPECT_EQ(formatOf(fileOf(converted.get())).rate, 44100);
    EXPECT_EQ(fs::path(fileOf(converted.get())).parent_path().string(), project + "/Audio");
}

// Asking for the import options where nobody can answer (no window, nothing scripted) takes
// the safe answer, Cancel: nothing is imported, and the user is told so rather than left
// with an import that silently brought nothing. A cancel a user pressed says nothing more.
TEST_F(PoolImportTest, OptionsNobodyCanAnswerImportNothingAndSaySo)
{
    PPool::setImportMode(1);
    const std::string untold = "\"vox\" was not imported: nobody could answer its import options.";
    const std::string batch = "The files were not imported: nobody could answer the import options.";
    struct Case {
        const char* what;
        bool window; // false: the host's default, with no window to answer
        bool pressCancel;
        // Null means that no message may appear at all.
        const std::string* told;
    };
    const Case cases[] = {
        {"no window", false, false, &untold},
        {"a script with no step for it", true, false, &untold},
        {"a user's Cancel", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        dialogs::setModalDialogBackend(c.window ? &modal : nullptr);
        // One press serves one dialog. It is queued here for the single file and again further
        // down for the batch, or the second dialog would count as unanswered and bring a message.
        if (c.pressCancel)
            modal.cancel();
        Ref<FileClip> clip = clipIn(outside, "vox.wav", 48000, 16);
        EXPECT_EQ(pool->prepareImport(clip.get(), false), nullptr);
        std::vector<std::string> told;
        for (const auto& record : alerts.records())
            told.push_back(record.request.message);
        // The whole list is compared, so a second message or a wrong one fails as well as a
        // missing one.
        EXPECT_EQ(told, c.told ? std::vector<std::string>{*c.told} : std::vector<std::string>{});
        if (c.pressCancel)
            modal.cancel();
        PPoolImportBatchGuard guard;
        alerts.clear();
        // Two files are enough to bring up the batch dialog, which has its own wording and names
        // no clip.
        EXPECT_FALSE(PPool::runImportOptions(guard, 2));
        told.clear();
        for (const auto& record : alerts.records())
            told.push_back(record.request.message);
        EXPECT_EQ(told, c.told ? std::vector<std::string>{batch} : std::vector<std::string>{});
    }
    // The backend is shared state that the loop switches, so the scripted one is put back whatever
    // the last row used.
    dialogs::setModalDialogBackend(&modal);
}

TEST_F(PoolImportTest, TheBatchStepAsksOnceAndTheGuardRestoresTheMode)
{
    // One file never shows the batch dialog.
    {
        // No mode is set first: the test relies on starting in mode 1, the one that asks. A single
        // file passes straight through here, because its own dialog comes later in
        // prepareImport().
        PPoolImportBatchGuard guard;
        EXPECT_TRUE(PPool::runImportOptions(guard, 1));
        EXPECT_TRUE(modal.records().empty());
        EXPECT_FALSE(guard.isSet());
    }
    struct Case {
        bool copy, convert;
        int32_t mode;
    };
    // Unlike in the dialog for one file, the conversion box does not bring the copy with it, so
    // converting without copying is a choice of its own. It gives mode 4, and both boxes together
    // give mode 3.
    const Case cases[] = {{true, false, 2}, {false, false, 0}, {true, true, 3}, {false, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            // The guard has to live in an inner block. Its end puts mode 1 back, and the check
            // after the block depends on that having happened.
            PPoolImportBatchGuard guard;
            modal.set("Copy Files to Working Directory", c.copy ? 1 : 0);
            modal.set("Convert and Copy to Project If Needed", c.convert ? 1 : 0);
            modal.ok();
            EXPECT_TRUE(PPool::runImportOptions(guard, 2));
            EXPECT_EQ(PPool::getImportMode(), c.mode);
            EXPECT_TRUE(guard.isSet());
        }
        EXPECT_EQ(PPool::getImportMode(), 1) << "the next import asks again";
    }
    // "Do not Ask again" keeps its mode past the batch; a cancel answers false.
    {
        PPoolImportBatchGuard guard;
        // The last batch left the conversion box checked: it starts checked.
        modal.set("Copy Files to Working Directory", 1);
        modal.set("Convert and Copy to Project If Needed", 0);
        modal.set("Do not Ask again", 1);
        modal.ok();
        EXPECT_TRUE(PPool::runImportOptions(guard, 3));
        // The guard is not set, so it has nothing to restore when the block ends. That is how the
        // mode chosen with "Do not Ask again" stays in force.
        EXPECT_FALSE(guard.isSet());
    }
    EXPECT_EQ(PPool::getImportMode(), 2);
    PPool::setImportMode(1);
    PPoolImportBatchGuard guard;
    EXPECT_FALSE(PPool::runImportOptions(guard, 2));
    EXPECT_EQ(PPool::getImportMode(), 1);
    // Another mode than 1 asks nothing.
    PPool::setImportMode(3);
    // The count is taken just before the call, since the dialogs of the earlier steps are still in
    // the records.
    const size_t shown = modal.records().size();
    EXPECT_TRUE(PPool::runImportOptions(guard, 5));
    EXPECT_EQ(modal.records().size(), shown);
}

TEST_F(PoolImportTest, ThePreferenceAndItsStartUpEntries)
{
    EXPECT_TRUE(PPool::registerImportPreference());
    FDefaults* section = FDefaultPool::getSection("PPool", 0, false);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getEntryCount(), 3);
    // Starts at a value other than the expected 0, so a lookup that reported success without
    // writing anything would be caught.
    int32_t value = -1;
    for (const char* key : {"Copy on Import Dlg", "Convert Rate on Import Dlg", "Convert Size on Import Dlg"}) {
        ASSERT_TRUE(section->lookupInt(key, value)) << key;
        EXPECT_EQ(value, 0) << key;
    }
    // A section with entries is left alone.
    FDefaultPool::setInt("PPool", "Copy on Import Dlg", 1);
    EXPECT_TRUE(PPool::registerImportPreference());
    EXPECT_EQ(FDefaultPool::getSection("PPool", 0, false)->getInt("Copy on Import Dlg"), 1);

    // The index of a text is the import mode it stands for, and a null pointer ends the list. The
    // order here must therefore follow the mode numbers.
    const char* const* texts = PPool::getImportModeTexts();
    EXPECT_STREQ(texts[0], "Do Nothing");
    EXPECT_STREQ(texts[1], "Open Options Dialog");
    EXPECT_STREQ(texts[2], "Copy to Project Folder");
    EXPECT_STREQ(texts[3], "Copy and Convert");
    EXPECT_STREQ(texts[4], "Convert if needed");
    EXPECT_EQ(texts[5], nullptr);

    // The value's range 0 to 4 covers the five modes, and tag 1000 marks it as the import mode.
    // Called with 0 the handler fills the value from the mode, and with 1 it sets the mode from
    // the value.
    UIntValue shown(0, 4);
    shown.setTag(1000);
    PPool::setImportMode(3);
    PPool::onImportModeChanged(&shown, 0);
    EXPECT_EQ(shown.getValue(), 3);
    shown.setValue(4);
    PPool::onImportModeChanged(&shown, 1);
    EXPECT_EQ(PPool::getImportMode(), 4);
    UIntValue other(0, 4);
    other.setTag(999);
    other.setValue(0);
    PPool::onImportModeChanged(&other, 1);
    EXPECT_EQ(PPool::getImportMode(), 4) << "another tag is not the mode";
    // Modes outside 0..4 are refused.
    for (int32_t mode : {-1, 5}) {
        PPool::setImportMode(mode);
        EXPECT_EQ(PPool::getImportMode(), 4);
    }
    EXPECT_TRUE(test::poolHookWasListed());
}

// ---------------------------------------------------------------- the convert options dialog

TEST_F(PoolImportTest, TheConvertDialogReadsAndStoresItsSettings)
{
    {
        // With nothing stored, rate, width, channels and file format read -1, while the replace
        // option starts at 0, its first entry. The block ends this dialog before the scripted one
        // is made.
        PPoolConvertOptionsDialog fresh;
        EXPECT_EQ(fresh.getSampleRate(), -1.0);
        EXPECT_EQ(fresh.getSampleWidth(), -1);
        EXPECT_EQ(fresh.getChannels(), -1);
        EXPECT_EQ(fresh.getFileFormat(), -1);
        EXPECT_EQ(fresh.getReplaceOption(), 0);
        EXPECT_FALSE(fresh.getFileTypes().empty());
        EXPECT_STREQ(PPoolConvertOptionsDialog::getReplaceOptionTexts()[2], "New + Replace in Pool");
    }
    modal.set("Sample Rate", 48000);
    modal.set("Sample Width", 24);
    modal.set("Options", 2);
    modal.set("Options", 3); // outside the menu: ignored
    modal.set("File Format", 0);
    modal.ok();
    PPoolConvertOptionsDialog dialog;
    dialog.runModal();
    EXPECT_FALSE(dialog.isCancelled());
    FDefaults* section = FDefaultPool::getSection("Audio Convert Dialog", 0, false);
    ASSERT_TRUE(section);
    // Settings the script did not touch are stored as well, still at -1.
    EXPECT_EQ(section->getInt("Frame Format"), -1);
    EXPECT_EQ(section->getInt("Channels"), -1);
    EXPECT_EQ(section->getDouble("Sample Rate"), 48000.0);
    EXPECT_EQ(section->getInt("Sample Width"), 24);
    EXPECT_EQ(section->getInt("File Format"), 0);
    EXPECT_EQ(section->getInt("Replace Option"), 2);

    // A new dialog has to read the settings back from the section, since it shares no object with
    // the one that stored them.
    PPoolConvertOptionsDialog again;
    EXPECT_EQ(again.getSampleRate(), 48000.0);
    EXPECT_EQ(again.getReplaceOption(), 2);
    again.runModal(); // unscripted: cancelled, nothing stored
    EXPECT_TRUE(again.isCancelled());
}

// ---------------------------------------------------------------- the block copy

TEST_F(PoolImportTest, BlocksEndWithTheLastFlagAtEveryBound)
{
    // One frame around the block size is where a wrong loop bound shows: a short block, an exactly
    // full one, and a full one followed by a block of a single frame.
    for (int64_t frames : {ConversionCore::kBlockFrames - 1, ConversionCore::kBlockFrames,
                           ConversionCore::kBlockFrames + 1}) {
        SCOPED_TRACE(frames);
        const std::string source = outside + "/b" + std::to_string(frames) + ".wav";
        ASSERT_TRUE(writeAudioFile(source, 44100, 16, 1, frames));
        Ref<AudioFile> in(new AudioFile(Ref<FNPath>(test::nativePath(source)).get()));
        Ref<FNPath> targetPath(test::nativePath(project + "/Audio/c" + std::to_string(frames) + ".wav"));
        AudioTargetFormat format;
        format.sampleRate = 48000;
        Ref<AudioFile> target(ConversionCore::makeTarget(*in, targetPath.get(), format));
        int32_t calls = 0;
        // The callback counts its calls and answers true, which lets the conversion go on to the
        // end.
        const auto result = ConversionCore::convert(*in, *target, frames, [&](int64_t, int64_t) {
            ++calls;
            return true;
        });
        EXPECT_EQ(result, ConversionCore::Result::done);
        // One call before each block and one at the end.
        EXPECT_EQ(calls, frames > ConversionCore::kBlockFrames ? 3 : 2);
        // Without the last block's flag the resampler would keep its tail.
        EXPECT_NEAR(double(formatOf(targetPath->nativePath()).frames), double(frames) * 48000.0 / 44100.0, 1.0);
    }
}

TEST_F(PoolImportTest, CopyAudioFileAndCopyFramesWithAProgress)
{
    ASSERT_TRUE(writeAudioFile(outside + "/src.wav", 44100, 24, 2, 40000));
    Ref<AudioFile> source(new AudioFile(Ref<FNPath>(test::nativePath(outside + "/src.wav")).get()));
    Ref<FNPath> target(test::nativePath(outside + "/dst.wav"));
    ProgressForwarder forwarder;
    Ref<AudioFile> copy(PPool::copyAudioFile(source.get(), target.get(), &forwarder));
    ASSERT_TRUE(copy);
    // The progress is counted in frames, not bytes, and has to arrive at its maximum. A nesting of
    // 0 shows that each begin was matched by an end.
    EXPECT_EQ(forwarder.getMaximum(), 40000);
    EXPECT_EQ(forwarder.getPosition(), 40000);
    EXPECT_EQ(forwarder.getNesting(), 0);
    const test::FileFormat format = formatOf(outside + "/dst.wav");
    EXPECT_EQ(format.frames, 40000);
    EXPECT_EQ(format.bits, 24);
    // The sample data is the same (the headers may differ in what they carry besides).
    const std::string a = testing::readFile(outside + "/src.wav"), b = testing::readFile(outside + "/dst.wav");
    // A frame takes 6 bytes, two channels of 3, so the last 240,000 bytes of each file are
    // compared. This counts on the samples being the last thing in the file.
    EXPECT_EQ(a.substr(a.size() - 40000 * 6), b.substr(b.size() - 40000 * 6));

    // An abort raised through the forwarder's flag: false.
    struct Aborting : ProgressForwarder {
        void setPosition(int32_t value) override
        {
            ProgressForwarder::setPosition(value);
            if (value > 0 && abortFlag_)
                *abortFlag_ = 1;
        }
    } aborting;
    Ref<FNPath> second(test::nativePath(outside + "/dst2.wav"));
    // The result is null and the started target is deleted, so an aborted copy cannot be taken for
    // a complete file.
    EXPECT_EQ(PPool::copyAudioFile(source.get(), second.get(), &aborting), nullptr);
    EXPECT_FALSE(fs::exists(outside + "/dst2.wav"));
    // An accessor that is not open: false.
    AudioAccessor closed;
    AudioAccessor reader(source.get(), 0, 0);
    // The source side is in order here, so the false answer comes from the closed target.
    EXPECT_FALSE(PPool::copyFrames(reader, closed, nullptr));
}

}} // namespace
} // namespace lumetra
