// "Conform Files" and "Convert Files" on real files: what is converted and into what,
// what the clips play afterwards, the replacement of sources under their old names and
// what each failing step leaves, the questions and messages of both runs.
#include "model/tests/PoolImportSupport.h"

#include "framework/trees/GTree.h"
#include "model/ConversionCore.h"
#include "persistence/files/tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FileClip;
using test::filesIn;
using test::formatOf;
using test::Ref;
namespace fs = std::filesystem;

// Each test writes real audio files, wraps them in FileClip doubles in the pool of a project at
// 44100 Hz and 16 bits, and queues the answers for alerts and dialogs before it starts a run,
// because a run asks its questions while it works. Afterwards it compares the path each clip
// plays, the format in the file's header, the folder listing and the collected messages. The
// helpers below cover adding a clip, reading the messages and filling in the convert dialog.
class PoolConversionTest : public test::PoolMediaFixture {
protected:
    // The returned pointer is borrowed: the by-value Ref gives up its reference on return, so the
    // clip may be gone once removeMedia has run.
    FileClip* add(Ref<FileClip> clip)
    {
        auto* added = clip.get(); // the pool keeps a reference of its own
        pool->addMedia(added);
        return added;
    }
    // Texts come in the order the alerts appeared. Tests mostly compare the whole list, so an
    // extra question fails them just like a missing one.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& record : alerts.records())
            texts.push_back(record.request.message);
        return texts;
    }
    // Chooses the convert options and closes the dialog with OK.
    void chooseOptions(double rate, int32_t width, int32_t channels, int32_t fileFormat, int32_t replace)
    {
        // The values are stored under the dialog's control names before convertFiles opens it. The
        // tests pass -1 for a property that should stay as the source has it.
        modal.set("Sample Rate", rate);
        modal.set("Sample Width", width);
        modal.set("Channels", channels);
        modal.set("File Format", fileFormat);
        // 0 adds the converted files to the pool as new clips, 1 puts them in place of the
        // sources.
        modal.set("Options", replace);
        modal.ok();
    }
    // The index is looked up in the dialog's own type list, so tests do not depend on the order of
    // formats. A description that matches nothing gives -1, which chooseOptions passes on as "keep
    // the format".
    static int32_t indexOfType(const char* description)
    {
        PPoolConvertOptionsDialog dialog;
        for (size_t i = 0; i < dialog.getFileTypes().size(); ++i)
            if (std::string(dialog.getFileTypes()[i].getDescription()) == description)
                return int32_t(i);
        return -1;
    }
};

// ---------------------------------------------------------------- Conform Files

TEST_F(PoolConversionTest, ConformConvertsRatesAndWidensButNeverReduces)
{
    // The four sources cover the cases against 44100 Hz and 16 bits: a wrong rate, too few bits,
    // more bits than needed, and an exact match. Two lie in different folders so that the naming
    // of new files shows as well.
    FileClip* fast = add(clipIn(project + "/Audio", "fast.wav", 48000, 16));
    FileClip* thin = add(clipIn(outside, "thin.wav", 44100, 8));
    FileClip* deep = add(clipIn(project + "/Audio", "deep.wav", 44100, 24));
    FileClip* fine = add(clipIn(project + "/Audio", "fine.wav", 44100, 16));
    // The question comes up because fast.wav needs converting and lies in the project's own Audio
    // folder; runs whose sources all lie outside do not ask it.
    alerts.press("Keep");
    EXPECT_TRUE(pool->conformFiles(nullptr, true));
    EXPECT_EQ(messages(), std::vector<std::string>{"Do you want to keep the source files in the pool directory?"});

    // The kept source still holds the name fast.wav in this folder, so the new file gets the
    // suffix -01. thin.wav comes from outside, finds its name free here and keeps it.
    EXPECT_EQ(fileOf(fast), project + "/Audio/fast-01.wav");
    EXPECT_EQ(formatOf(fileOf(fast)).rate, 44100);
    EXPECT_EQ(fileOf(thin), project + "/Audio/thin.wav");
    EXPECT_EQ(formatOf(fileOf(thin)).bits, 16);
    EXPECT_EQ(fileOf(deep), project + "/Audio/deep.wav") << "never reduced";
    EXPECT_EQ(formatOf(fileOf(deep)).bits, 24);
    EXPECT_EQ(fileOf(fine), project + "/Audio/fine.wav");
    EXPECT_TRUE(fs::exists(project + "/Audio/fast.wav")) << "kept";
    EXPECT_TRUE(fs::exists(outside + "/thin.wav"));
    // Two of the four clips are converted, yet they share one display with a general title. A run
    // over a single file names that file instead, as DepthsDecideTheSampleType checks.
    ASSERT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.records()[0].request.title, "Converting files...");
    EXPECT_TRUE(progress.records()[0].request.multiStep);
}

TEST_F(PoolConversionTest, DepthsDecideTheSampleType)
{
    struct Case {
        float depth;
        int32_t bits, type;
    };
    // The source has 16 bits, so both depths widen it: 32 must come out as float samples, 24 as
    // signed integers.
    for (const Case& c : {Case{32, 32, kSampleFloat}, Case{24, 24, kSampleSigned}}) {
        SCOPED_TRACE(c.depth);
        root->setRecordBits(c.depth);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        FileClip* clip = add(clipIn(outside, "d" + std::to_string(c.bits) + ".wav", 44100, 16));
#pragma GCC diagnostic pop
        EXPECT_TRUE(pool->conformFiles(nullptr, true));
        const test::FileFormat format = formatOf(fileOf(clip));
        EXPECT_EQ(format.bits, c.bits);
        EXPECT_EQ(format.type, c.type);
        // The source is already at 44100 Hz, so the 1000 frames clipIn writes by default must all
        // come through unchanged in number.
        EXPECT_EQ(format.frames, 1000);
        // Each pass works on a pool of one clip, which also keeps the display in its single-file
        // form.
        pool->removeMedia(clip);
    }
    ASSERT_EQ(progress.records().size(), 2u);
    EXPECT_EQ(progress.records()[0].request.title, "Converting file: d32");
    EXPECT_FALSE(progress.records()[0].request.multiStep);
}

TEST_F(PoolConversionTest, TheRateChangeOfferIgnoresDepth)
{
    // A full conform would widen this 8-bit clip to 16 bits. The offer looks at the rate alone, so
    // it finds nothing to do and asks nothing.
    FileClip* thin = add(clipIn(outside, "thin.wav", 44100, 8));
    EXPECT_TRUE(pool->offerConformAfterRateChange());
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(fileOf(thin), outside + "/thin.wav");

    // This clip differs in both rate and depth, which shows that accepting the offer changes the
    // rate and leaves the depth alone.
    FileClip* fast = add(clipIn(outside, "fast.wav", 48000, 8));
    alerts.press("Convert");
    EXPECT_TRUE(pool->offerConformAfterRateChange());
    EXPECT_EQ(messages(), std::vector<std::string>{"Convert audio files to new rate?"});
    EXPECT_EQ(formatOf(fileOf(fast)).rate, 44100);
    EXPECT_EQ(formatOf(fileOf(fast)).bits, 8) << "the offer leaves the depth";
    EXPECT_EQ(fileOf(thin), outside + "/thin.wav");
}

TEST_F(PoolConversionTest, ConformMessages)
{
    // An empty pool and a pool that already conforms both count as success and return true with a
    // message; lack of disk space returns false.
    EXPECT_TRUE(pool->conformFiles(nullptr, true));
    add(clipIn(project + "/Audio", "ok.wav", 44100, 16));
    EXPECT_TRUE(pool->conformFiles(nullptr, true));
    add(clipIn(outside, "big.wav", 48000, 16));
    const uint64_t none = 0;
    // Simulates a volume with no free space just before the one run that has something to convert.
    // TearDown takes the setting back.
    fsmeta::setVolumeSpaceForTesting(&none);
    EXPECT_FALSE(pool->conformFiles(nullptr, true));
    EXPECT_EQ(messages(), (std::vector<std::string>{"There are no files for converting!", "Files are conform!",
                                                    "Not enough space on disk available for converting!"}));
    Ref<PPool> library(new PPool(nullptr));
    EXPECT_FALSE(library->conformFiles(nullptr, true)) << "without a project";
}

TEST_F(PoolConversionTest, ReplaceLeavesTheClipOnTheNewFileUnderTheOldName)
{
    FileClip* clip = add(clipIn(project + "/Audio", "take.wav", 48000, 16));
    // The answers are listed in the order of the questions: first what happens to the source, then
    // the confirmation that it cannot be undone.
    alerts.press("Replace");
    alerts.press("Proceed");
    EXPECT_TRUE(pool->conformFiles(nullptr, true));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Do you want to keep the source files in the pool directory?",
                                                    "Warning: You can not undo this!"}));
    EXPECT_EQ(fileOf(clip), project + "/Audio/take.wav");
    EXPECT_EQ(formatOf(project + "/Audio/take.wav").rate, 44100);
    // A leftover take-01.wav would show here, so the listing proves that the new file took over
    // the old name.
    EXPECT_EQ(filesIn(project + "/Audio"), std::vector<std::string>{"take.wav"});
    // Checks the file object the clip holds, not just its path: after the rename it must still be
    // the converted audio.
    EXPECT_EQ(clip->getAudioFileObject()->getSampleRate(), 44100);
}

TEST_F(PoolConversionTest, ASharedSourceIsNeverDeleted)
{
    FileClip* clip = add(clipIn(project + "/Audio", "take.wav", 48000, 16));
    // The clone shares the audio file with its original, so take.wav has two users in the pool.
    Ref<FileClip> version(static_cast<FileClip*>(clip->clone()));
    pool->addMedia(version.get());
    alerts.press("Replace");
    alerts.press("Proceed");
    // Only one of the two clips is converted. The other still plays take.wav, so despite "Replace"
    // the new file stays take-01.wav.
    const std::vector<PMediaDescriptor*> only{clip};
    EXPECT_TRUE(pool->conformFiles(&only, true));
    EXPECT_EQ(fileOf(clip), project + "/Audio/take-01.wav");
    EXPECT_EQ(fileOf(version.get()), project + "/Audio/take.wav");
    EXPECT_EQ(formatOf(project + "/Audio/take.wav").rate, 48000) << "the other version's file is untouched";
}

TEST_F(PoolConversionTest, AFailureAtEachStepLeavesTheClipOnAFileThatExists)
{
    struct Case {
        const char* what;
        // Each flag breaks one later step: no audio stream to read, a clip that rejects the new
        // file, a rename that reports failure.
        bool noStream, refuse, failRename;
        const char* clipFile;
        // Must be in the sorted order of filesIn: "take-01.wav" comes before "take.wav" because
        // '-' sorts before '.'.
        std::vector<std::string> files;
        const char* message;
    };
    const Case cases[] = {
        {"the conversion fails", true, false, false, "take.wav", {"take.wav"}, "Conversion failed!"},
        {"the clip refuses the file", false, true, false, "take.wav", {"take.wav"},
         "Error: Some files could not be replaced!"},
        {"the rename fails", false, false, true, "take-01.wav", {"take-01.wav", "take.wav"},
         "Error: Some files could not be replaced!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        // Every case starts from an empty folder, so that files left by the one before cannot
        // change the listing or the names chosen.
        fs::remove_all(project + "/Audio");
        fs::create_directories(project + "/Audio");
        Ref<FileClip> made = clipIn(project + "/Audio", "take.wav", 48000, 16);
        FileClip* clip = add(std::move(made));
        clip->refuseReplace = c.refuse;
        clip->hideStream = c.noStream;
        // The cast gives the conditional a common type, since a bare lambda and nullptr have none.
        PPool::setRenameForTesting(c.failRename ? PPool::RenameFunction([](const char*, const char*) { return false; })
                                                : nullptr);
        alerts.press("Replace");
        alerts.press("Proceed");
        pool->conformFiles(nullptr, true);
        // When the rename fails, the clip has already moved to take-01.wav and stays there, with
        // the source still on disk. After the two earlier failures it is still on take.wav and the
        // new file is gone.
        EXPECT_EQ(fileOf(clip), project + "/Audio/" + c.clipFile);
        EXPECT_TRUE(fs::exists(fileOf(clip)));
        EXPECT_EQ(filesIn(project + "/Audio"), c.files);
        // The last message is compared because the questions about replacing come before it.
        EXPECT_EQ(messages().back(), c.message);
        pool->removeMedia(clip);
        // The rename function is set on the class, not on this pool, so it would otherwise outlast
        // the case.
        PPool::setRenameForTesting(nullptr);
    }
}

TEST_F(PoolConversionTest, AConversionTheDiskRefusesLeavesNoPartOfItsFile)
{
    // 65,536 stereo 16-bit frames (256 KiB) made 24-bit: the new file would pass the
    // size the disk still takes.
    FileClip* clip = add(clipIn(outside, "long.wav", 44100, 16, 2 * ConversionCore::kBlockFrames));
    const auto sourceSize = fs::file_size(outside + "/long.wav");
    chooseOptions(-1, 24, -1, -1, 0);
    {
        // At 24 bits the audio takes 384 KiB, while the limit allows about 260 KiB, so writing
        // fails partway. The inner block ends the limit before the checks.
        test::FileSizeLimit full(sourceSize + 4096);
        pool->convertFiles(nullptr);
    }
    EXPECT_EQ(fileOf(clip), outside + "/long.wav");
    // With new files chosen, a success would have added a second clip.
    EXPECT_EQ(pool->countMedia(), 1);
    EXPECT_EQ(filesIn(project + "/Audio"), std::vector<std::string>{});
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "Conversion failed!");
}

TEST_F(PoolConversionTest, AnAbortDeletesEveryNewFileOfTheRun)
{
    FileClip* a = add(clipIn(outside, "a.wav", 48000, 16, 2 * ConversionCore::kBlockFrames));
    FileClip* b = add(clipIn(outside, "b.wav", 48000, 16, 2 * ConversionCore::kBlockFrames));
    // Past the first clip, inside the second.
    progress.abortAfter(5);
    EXPECT_FALSE(pool->conformFiles(nullptr, true));
    EXPECT_TRUE(filesIn(project + "/Audio").empty());
    EXPECT_EQ(fileOf(a), outside + "/a.wav");
    EXPECT_EQ(fileOf(b), outside + "/b.wav");
    // replaceFile was not called even for the clip whose conversion had finished: clips switch
    // files after the conversions, so an abort has no clip to switch back.
    EXPECT_TRUE(a->replacedWith.empty() && b->replacedWith.empty());
}

// ---------------------------------------------------------------- Convert Files

TEST_F(PoolConversionTest, EqualOptionsChangeNothing)
{
    FileClip* clip = add(clipIn(outside, "same.wav", 44100, 16));
    // Each value equals the source's own, including the two channels clipIn writes by default. No
    // warning about replacing appears, although replacing is chosen.
    chooseOptions(44100, 16, 2, indexOfType("Wave File"), 1);
    EXPECT_TRUE(pool->convertFiles(nullptr));
    EXPECT_EQ(messages(), std::vector<std::string>{"All files have the specified attributes!"});
    EXPECT_EQ(fileOf(clip), outside + "/same.wav");
    // Nothing chosen at all (the last choices are forgotten), or the dialog cancelled: false.
    FDefaultPool::removeSection(PPoolConvertOptionsDialog::kSection, 0);
    // One OK is queued for two runs: the first closes the dialog with nothing chosen, the second
    // finds no answer and counts as cancelled.
    modal.ok();
    EXPECT_FALSE(pool->convertFiles(nullptr));
    EXPECT_FALSE(pool->convertFiles(nullptr));
    Ref<PPool> empty(new PPool(nullptr));
    // An empty pool returns true here even without a project, whereas conformFiles returns false
    // without one.
    EXPECT_TRUE(empty->convertFiles(nullptr));
    EXPECT_EQ(messages().back(), "There is no file to convert!");
}

TEST_F(PoolConversionTest, NewFilesBecomeClipsOfTheirOwn)
{
    FileClip* clip = add(clipIn(outside, "keys.wav", 44100, 16));
    chooseOptions(-1, 24, 1, -1, 0);
    EXPECT_TRUE(pool->convertFiles(nullptr));
    EXPECT_EQ(fileOf(clip), outside + "/keys.wav");
    // The source clip stays in the pool and on its file; the result is added behind it at index 1.
    ASSERT_EQ(pool->countMedia(), 2);
    PMediaDescriptor* made = pool->getMediaAt(1);
    EXPECT_TRUE(made->hasMediaFlag(PMediaDescriptor::kCreated));
    EXPECT_EQ(pool->findEntry(made)->getParent(), pool->getAudioFolder());
    const test::FileFormat format = formatOf(fileOf(made));
    EXPECT_EQ(fileOf(made), project + "/Audio/keys.wav");
    EXPECT_EQ(format.bits, 24);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.type, kSampleSigned);
}

TEST_F(PoolConversionTest, AnotherFormatReplacesTheExtension)
{
    FileClip* clip = add(clipIn(outside, "take.wav", 44100, 16));
    chooseOptions(-1, -1, -1, indexOfType("AIFF File"), 1);
    alerts.press("Proceed");
    EXPECT_TRUE(pool->convertFiles(nullptr));
    EXPECT_EQ(messages(), std::vector<std::string>{"Warning: You can not undo this operation!"});
    // The replacement stays in the source's own folder, where Conform Files would put it into the
    // project's Audio folder.
    EXPECT_EQ(fileOf(clip), outside + "/take.aif");
    EXPECT_EQ(filesIn(outside), std::vector<std::string>{"take.aif"});
    EXPECT_EQ(clip->getVersion(), 0);
    EXPECT_TRUE(pool->isModified());
}

TEST_F(PoolConversionTest, AReadOnlySourceIsConvertedIntoTheAudioFolder)
{
    FileClip* clip = add(clipIn(outside, "ro.wav", 44100, 16));
    ::chmod((outside + "/ro.wav").c_str(), 0444);
    // Replacing is chosen, but the source is read-only, so the new file goes to the Audio folder
    // and the clip moves to it.
    chooseOptions(48000, -1, -1, -1, 1);
    alerts.press("Proceed");
    EXPECT_TRUE(pool->convertFiles(nullptr));
    EXPECT_EQ(fileOf(clip), project + "/Audio/ro.wav");
    EXPECT_EQ(formatOf(fileOf(clip)).rate, 48000);
    EXPECT_TRUE(fs::exists(outside + "/ro.wav")) << "the user may not write it";
}

TEST_F(PoolConversionTest, ASharedFileAsksAndCreateNewHoldsForTheRun)
{
    FileClip* first = add(clipIn(outside, "pad.wav", 44100, 16));
    // pad.wav now has two clips while lead.wav has one, so the run mixes a shared source with one
    // that could be replaced directly.
    Ref<FileClip> version(static_cast<FileClip*>(first->clone()));
    pool->addMedia(version.get());
    FileClip* other = add(clipIn(outside, "lead.wav", 44100, 16));
    chooseOptions(-1, 24, -1, -1, 1);
    alerts.press("Create New");
    alerts.press("Proceed");
    EXPECT_TRUE(pool->convertFiles(nullptr));
    EXPECT_EQ(alerts.records()[0].request.message,
              "A file can not be replaced if it has multiple edit versions!\nInstead, new files can be created and "
              "replaced in the pool!");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Cancel", "Create New"}));
    // Every clip of the run is replaced in the pool; the old files stay.
    for (FileClip* clip : {first, version.get(), other}) {
        // This holds for lead.wav too: the one "Create New" answer also covers clips whose file is
        // not shared.
        EXPECT_EQ(fs::path(fileOf(clip)).parent_path().string(), project + "/Audio");
        EXPECT_EQ(formatOf(fileOf(clip)).bits, 24);
        EXPECT_TRUE(clip->hasMediaFlag(PMediaDescriptor::kCreated));
        ASSERT_FALSE(clip->replacedWith.empty());
        EXPECT_EQ(clip->replacedWith.back(), 0);
    }
    EXPECT_TRUE(fs::exists(outside + "/pad.wav"));
    EXPECT_TRUE(fs::exists(outside + "/lead.wav"));

    // "Cancel" stops before anything is written.
    alerts.clear();
    chooseOptions(-1, 16, -1, -1, 1);
    alerts.press("Cancel");
    // The Audio folder already holds the files of the first run, so the check compares with this
    // snapshot rather than with an empty folder.
    const auto before = filesIn(project + "/Audio");
    // A 24-bit source makes the chosen 16 bits a real change; with equal options the run would end
    // before the question.
    FileClip* shared = add(clipIn(outside, "s.wav", 44100, 24));
    Ref<FileClip> twin(static_cast<FileClip*>(shared->clone()));
    pool->addMedia(twin.get());
    // Limits the run to the new pair, leaving out the clips converted above.
    const std::vector<PMediaDescriptor*> pair{shared, twin.get()};
    EXPECT_FALSE(pool->convertFiles(&pair));
    EXPECT_EQ(filesIn(project + "/Audio"), before);
}

}} // namespace
} // namespace lumetra
