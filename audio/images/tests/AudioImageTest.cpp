/*
 * Checks where an image's values are kept and when stored ones are accepted: file naming, opening,
 * saving, renaming, reuse and the cache record. The fixture writes a mono take into a temporary
 * folder and gives the tests one stream on it and one Images folder, and some tests add or replace
 * files there. Expected file names come from imageNameApart, so no test spells out the digits. An
 * image without a path covers the memory-only case, where saving and renaming must answer false.
 */
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;
using R = AudioImage::Request;

class AudioImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1,000 frames make three full blocks of 256 and one of 232, hence the four values
        // expected of the stored image.
        writeAudio(folder / "take.wav", 1, std::vector<int16_t>(1000, 1000));
        audioPath.reset(new FNPath((folder / "take.wav").c_str(), kPathFile));
        stream.reset(new AudioFile(audioPath.get()));
        images.reset(new FNPath((folder / "Images").c_str(), kPathFolder));
        // Tests write into this folder with ofstream, which creates no folders itself.
        std::filesystem::create_directory(folder / "Images");
    }

    testing::TempFolder folder;
    Ref<FNPath> audioPath;
    Ref<AudioFile> stream;
    Ref<FNPath> images;
};

TEST_F(AudioImageTest, ThePolicysFilePathsFollowTheImagePathRule)
{
    const std::string take = imageNameApart(folder / "take.wav");
    Ref<FNPath> path(AudioImage::makeFilePath(stream.get(), images.get(), nullptr));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->nativePath(), folder / ("Images/" + take));
    Ref<FNPath> rule(AudioImage::makeImagePath(stream.get(), images.get(), nullptr));
    EXPECT_TRUE(rule->isSamePath(*path));
    // Under a former name: that file's image name beside the audio.
    Ref<FNPath> named(AudioImage::makeFilePath(stream.get(), images.get(), "old.wav"));
    EXPECT_EQ(named->nativePath(), folder / ("Images/" + imageNameApart(folder / "old.wav")));
    // Beside the audio itself: no digits.
    Ref<FNPath> beside(new FNPath(folder.path().c_str(), kPathFolder));
    Ref<FNPath> plain(AudioImage::makeFilePath(stream.get(), beside.get(), nullptr));
    EXPECT_EQ(plain->nativePath(), folder / "take.peak");
    // Without a target folder, or without a path on the audio, there is nothing to build a name
    // from, so the answer is null.
    EXPECT_EQ(AudioImage::makeFilePath(stream.get(), nullptr, nullptr), nullptr);
    Ref<AudioFile> pathless(new AudioFile);
    EXPECT_EQ(AudioImage::makeFilePath(pathless.get(), images.get(), nullptr), nullptr);
}

TEST_F(AudioImageTest, AStoredImageIsTakenOverOnlyWhenItsFileIsValidForTheAudio)
{
    const std::string file = folder / ("Images/" + imageNameApart(folder / "take.wav"));
    EXPECT_EQ(PAudioImage::openStored(stream.get(), images.get(), nullptr), nullptr) << "no file";
    // The temporary stream closes at the end of the statement, so the byte is on disk before
    // openStored looks.
    std::ofstream(file) << "x";
    EXPECT_EQ(PAudioImage::openStored(stream.get(), images.get(), nullptr), nullptr) << "not an image file";
    {
        Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        Ref<AudioImage> built(new AudioImage(stream.get(), where.get()));
        ASSERT_TRUE(built->build(0, 0, true));
        ASSERT_TRUE(built->saveImageFile());
    }
    Ref<PAudioImage> stored(PAudioImage::openStored(stream.get(), images.get(), nullptr));
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->getData()->isIncomplete());
    EXPECT_EQ(stored->getData()->getValueCount(), 4) << "its values are loaded";
    EXPECT_TRUE(stored->getData()->getFlags() & AudioImage::kInFile);
    // The file of other audio under the same name is not taken.
    writeAudio(folder / "take.wav", 2, std::vector<int16_t>(2000, 1000));
    // The rewritten take has 2,000 samples in two channels, so still 1,000 frames. A new AudioFile
    // keeps anything the fixture's stream holds of the mono file out of the check.
    Ref<FNPath> again(new FNPath((folder / "take.wav").c_str(), kPathFile));
    Ref<AudioFile> other(new AudioFile(again.get()));
    EXPECT_EQ(PAudioImage::openStored(other.get(), images.get(), nullptr), nullptr) << "stereo now";
}

TEST_F(AudioImageTest, SavingAndRenamingTheImageFile)
{
    const std::string old = imageNameApart(folder / "old.wav"), take = imageNameApart(folder / "take.wav");
    Ref<FNPath> path(AudioImage::makeFilePath(stream.get(), images.get(), "old.wav"));
    Ref<AudioImage> data(new AudioImage(stream.get(), path.get()));
    ASSERT_TRUE(data->save());
    EXPECT_EQ(std::filesystem::file_size(folder / ("Images/" + old)), 96u) << "a header, no values yet";
    // The rename goes by the stream's present name, so the file made under the former name moves
    // and the image's own path follows it.
    ASSERT_TRUE(data->updateFileName());
    EXPECT_TRUE(std::filesystem::exists(folder / ("Images/" + take)));
    EXPECT_FALSE(std::filesystem::exists(folder / ("Images/" + old)));
    EXPECT_EQ(data->getFilePath()->getName(), take);
    Ref<AudioImage> memory(new AudioImage(stream.get(), nullptr));
    EXPECT_FALSE(memory->save());
    EXPECT_FALSE(memory->updateFileName());
    // Both calls are recorded as requests, in call order, although they fail for want of a path.
    EXPECT_EQ(memory->getRequests(), (std::vector<R>{{R::kSave, 0, 0}, {R::kUpdateFileName, 0, 0}}));
}

TEST_F(AudioImageTest, ReuseCompletesOnlyAWholeCompleteImage)
{
    Ref<PAudioImage> source(new PAudioImage(stream.get(), nullptr, 0));
    source->getData()->setComplete(true);
    Ref<PAudioImage> whole(new PAudioImage(stream.get(), source.get(), 0, -1));
    EXPECT_FALSE(whole->getData()->isIncomplete());
    Ref<PAudioImage> part(new PAudioImage(stream.get(), source.get(), 10, 20));
    EXPECT_TRUE(part->getData()->isIncomplete());
    // A partial range leaves the new image incomplete and records start and length as a request; 0
    // with -1 stands for the whole source.
    EXPECT_EQ(part->getData()->getRequests(), std::vector<R>{(R{R::kReuse, 10, 20})});
}

TEST_F(AudioImageTest, TheCacheRecordIsAnEmptyPeakCount)
{
    Ref<AudioImage> data(new AudioImage(stream.get(), nullptr));
    Ref<FMemoryStream> bytes(new FMemoryStream);
    {
        FBinaryArchive out(bytes.get(), true);
        ASSERT_TRUE(data->writeCache(out));
    }
    // Seeking to the end answers the record's size, one 32-bit count. The next seek rewinds,
    // because reading starts where the stream stands.
    EXPECT_EQ(bytes->seek(0, 2), 4);
    bytes->seek(0, 0);
    FBinaryArchive in(bytes.get(), false);
    EXPECT_TRUE(data->readCache(in));
    EXPECT_FALSE(data->isIncomplete());
    // This count is nonzero in either byte order, so readCache must refuse it. A fresh image is
    // used because the first is already complete.
    const uint8_t claims[4] = {0, 0, 0, 1};
    Ref<FMemoryStream> other(new FMemoryStream);
    other->write(claims, 4);
    other->seek(0, 0);
    FBinaryArchive wrong(other.get(), false);
    Ref<AudioImage> fresh(new AudioImage(stream.get(), nullptr));
    EXPECT_FALSE(fresh->readCache(wrong)) << "peaks the model cannot hold";
}

}} // namespace
} // namespace lumetra
