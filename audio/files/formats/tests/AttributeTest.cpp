/*
 * Checks the named attributes and loop points an AudioFile carries, when a change marks the header
 * for rewriting, and how an attribute is archived. The fixture's tests work on a Wave file whose
 * dirty flag starts out cleared, and they clear it again before a further check, so that a dirty
 * header comes from the step under test. The archive tests do without the fixture and call
 * startFormats themselves before they use a memory stream.
 */
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "support/FormatTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

class AttributeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        // A Wave file on disk, so that the getters' header read finds a header.
        file = audioFileAt(folder / "a.wav");
        ASSERT_TRUE(file->create());
        ASSERT_TRUE(file->close());
        // Nothing left over from creating the file may count as a change made by a test.
        file->setFileFlag(AudioFile::kHeaderDirty, false);
    }
    void TearDown() override { file->release(); }
    bool dirty() const { return file->hasFileFlag(AudioFile::kHeaderDirty); }

    TempFolder folder;
    AudioFile* file = nullptr;
};

TEST_F(AttributeTest, IntegerAndFloatSettersMarkTheHeaderOnlyForAChange)
{
    file->setIntAttribute("Count", 7);
    EXPECT_TRUE(dirty());
    file->setFileFlag(AudioFile::kHeaderDirty, false);
    file->setIntAttribute("Count", 7);
    EXPECT_FALSE(dirty());
    int32_t value = 0;
    ASSERT_TRUE(file->getIntAttribute("Count", value));
    EXPECT_EQ(value, 7);
    double real = 0;
    EXPECT_FALSE(file->getFloatAttribute("Count", real)); // another kind answers as missing

    // The same name changes kind; a float setter meets an integer attribute as 0.0.
    file->setFileFlag(AudioFile::kHeaderDirty, false);
    file->setFloatAttribute("Count", 0.0);
    EXPECT_FALSE(dirty()); // the integer answers 0.0 there, so nothing changes
    ASSERT_FALSE(file->getFloatAttribute("Count", real));
    // 2.5 differs from the 0.0 the setter meets, so now the attribute is replaced: it becomes a
    // float, and the integer is gone.
    file->setFloatAttribute("Count", 2.5);
    ASSERT_TRUE(file->getFloatAttribute("Count", real));
    EXPECT_EQ(real, 2.5);
    EXPECT_FALSE(file->getIntAttribute("Count", value));
}

TEST_F(AttributeTest, ChangesWhileAHandlerParsesNeverMarkTheHeader)
{
    // While this flag is set, attributes are being filled in from the file and not edited. Without
    // the exception a file that was merely read would ask for its header to be rewritten.
    file->setFileFlag(AudioFile::kHandlerBusy, true);
    file->setIntAttribute("Count", 3);
    file->setFloatAttribute("Rate", 1.5);
    file->setObjectAttribute("List", new AudioRegionList());
    EXPECT_TRUE(file->removeAttribute("Rate"));
    EXPECT_FALSE(dirty());
    EXPECT_TRUE(file->hasFileFlag(AudioFile::kHandlerBusy)); // restored as it was
    file->setFileFlag(AudioFile::kHandlerBusy, false);
}

TEST_F(AttributeTest, ObjectAttributesAreReplacedRemovedAndFoundByTheFirstName)
{
    auto* list = new AudioRegionList();
    file->setObjectAttribute("RegionList", list);
    EXPECT_TRUE(dirty());
    EXPECT_EQ(file->getObjectAttribute("RegionList"), list);
    auto* other = new AudioRegionList();
    file->setObjectAttribute("RegionList", other);
    EXPECT_EQ(file->getObjectAttribute("RegionList"), other);

    // A second attribute of the name behind the first is never answered.
    file->getAttributeList().add(new AudioAttribute(CmStr("RegionList"), int32_t(5)));
    EXPECT_EQ(file->getObjectAttribute("RegionList"), other);

    file->setFileFlag(AudioFile::kHeaderDirty, false);
    // A null object removes the attribute, but only the first of that name, so the integer behind
    // it comes to light.
    file->setObjectAttribute("RegionList", nullptr);
    EXPECT_TRUE(dirty());
    int32_t value = 0;
    ASSERT_TRUE(file->getIntAttribute("RegionList", value)); // the second one is first now
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(file->removeAttribute("RegionList"));
    EXPECT_FALSE(file->removeAttribute("RegionList"));
    EXPECT_EQ(file->getObjectAttribute("RegionList"), nullptr);
}

TEST_F(AttributeTest, MirroredFirstLoopOccupiesTheSecondPair)
{
    file->setFileFlag(AudioFile::kFirstLoopMirrored, true);
    // There is room for two pairs, and a mirrored loop fills both, which leaves none for another.
    file->setMaxLoops(2);
    ASSERT_TRUE(file->addLoop(100, 900));
    EXPECT_EQ(file->getLoopCount(), 2);
    int64_t start = 0, end = 0;
    ASSERT_TRUE(file->getLoop(0, start, end));
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 900);
    EXPECT_FALSE(file->getLoop(1, start, end));
    EXPECT_FALSE(file->addLoop(1, 2)); // two pairs reach maxLoops 2

    file->setFileFlag(AudioFile::kHeaderDirty, false);
    // Setting loop 0 changes both pairs, so the copy keeps matching the original.
    ASSERT_TRUE(file->setLoop(0, 200, 800));
    EXPECT_TRUE(dirty());
    EXPECT_EQ(file->getLoopPoints(), (std::vector<int64_t>{200, 800, 200, 800}));
    file->setFileFlag(AudioFile::kHeaderDirty, false);
    ASSERT_TRUE(file->setLoop(0, 200, 800));
    EXPECT_FALSE(dirty());
    EXPECT_FALSE(file->setLoop(1, 0, 1));

    // Here the index counts stored pairs, unlike in getLoop and setLoop: 1 is the copy. Once it is
    // gone one pair is left, and the same call fails.
    EXPECT_TRUE(file->removeLoop(1));
    EXPECT_FALSE(file->removeLoop(1));
    EXPECT_EQ(file->getLoopCount(), 1);
}

TEST_F(AttributeTest, WaveFilesHoldOneLoop)
{
    ASSERT_EQ(file->getMaxLoops(), 1);
    EXPECT_TRUE(file->hasLoops());
    EXPECT_TRUE(file->addLoop(0, 10));
    EXPECT_FALSE(file->addLoop(10, 20));
    EXPECT_EQ(file->getLoopCount(), 1);
}

// Archives an attribute and reads it back as a new one (null when the read fails).
AudioAttribute* roundTrip(AudioAttribute& attribute)
{
    // The stream outlives both archives and is released here; the attribute returned belongs to
    // the caller, who releases it.
    auto* memory = new FMemoryStream();
    {
        FBinaryArchive out(memory, true);
        EXPECT_TRUE(out.writeObject(&attribute, false));
    }
    memory->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive in(memory, false);
        object = in.readObject("AudioAttribute", false);
    }
    memory->release();
    return static_cast<AudioAttribute*>(object);
}

TEST(AudioAttribute, ArchiveFormKeepsNameKindAndValue)
{
    startFormats();
    AudioAttribute integer(CmStr("Tempo"), int32_t(-120));
    AudioAttribute real(CmStr("Origin Time Attribute"), 1.25);
    auto* list = new AudioRegionList();
    list->add({1, 2, 3, CmStr("x")});
    AudioAttribute object(CmStr("RegionList"), list);

    AudioAttribute* back = roundTrip(integer);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getName().text(), "Tempo");
    EXPECT_EQ(back->getKind(), AudioAttribute::kInt);
    EXPECT_EQ(back->getInt(), -120);
    back->release();
    back = roundTrip(real);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getFloat(), 1.25);
    // Kinds are not converted: a float attribute of 1.25 answers 0 as an integer, not 1.
    EXPECT_EQ(back->getInt(), 0);
    back->release();
    back = roundTrip(object);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->getObject(), nullptr);
    EXPECT_TRUE(back->getObject()->isA("AudioRegionList"));
    back->release();

    // A copy owns a clone of the object.
    AudioAttribute copy(object);
    EXPECT_NE(copy.getObject(), object.getObject());
    EXPECT_TRUE(copy.getObject()->isA("AudioRegionList"));

    // An object attribute without an object can be written but not read back: roundTrip expects
    // the writing to succeed, so the null comes from readObject.
    AudioAttribute none(CmStr("Empty"), static_cast<CmObject*>(nullptr));
    EXPECT_EQ(roundTrip(none), nullptr);
}

TEST(AudioAttribute, ArchiveLayoutIsNameKindZeroWordValue)
{
    startFormats();
    // Four different bytes, so a wrong byte order would show in the value.
    AudioAttribute integer(CmStr("N"), int32_t(0x01020304));
    auto* memory = new FMemoryStream();
    {
        FBinaryArchive out(memory, true);
        ASSERT_TRUE(out.writeContents(&integer));
    }
    const int64_t size = memory->seek(0, kSeekFromEnd);
    // A failed seek gives an empty buffer, and the size check below then ends the test before an
    // offset is formed.
    std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
    memory->rewind();
    memory->read(bytes.data(), int64_t(bytes.size()));
    memory->release();
    ASSERT_GE(bytes.size(), 10u);
    // The last ten bytes: kind 1, the zero word, the value (big-endian archive).
    const size_t at = bytes.size() - 10;
    // 4 bytes of kind, 2 of zero and 4 of value make up the ten.
    EXPECT_EQ(be32(bytes, at), 1u);
    EXPECT_EQ(be16(bytes, at + 4), 0u);
    EXPECT_EQ(be32(bytes, at + 6), 0x01020304u);
}

}} // namespace
} // namespace lumetra
