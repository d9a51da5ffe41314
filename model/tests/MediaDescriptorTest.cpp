// Media items: names, texts, file statuses and their announcements, both stored forms
// with the extra attributes, and the users that file an item into its root's pool.
#include "model/tests/PoolTestSupport.h"
#include "model/tests/ProjectFixture.h"

#include "foundation/messaging/FDependencies.h"
#include "framework/trees/GTree.h"
#include "model/MDataNode.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::clipAt;
using test::nativePath;
using test::PAudioClip;
using test::Ref;
using testing::TempFolder;

// Counts the announcements an object makes to its dependents.
class Listener : public CmObject {
public:
    // Counts every call whoever sends it and whatever the message code, so a test registers one
    // listener on one object to get a clear number.
    void update(CmObject*, int32_t) override { ++updates; }
    int updates = 0;
};

class MediaDescriptorTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        test::registerClipDoubles();
    }
};

// The name is the file name without its extension, plus a suffix once the history number is above
// zero. The number shown is one higher than the stored one: history 1 reads "take (2)" and 9 reads
// "take (10)".
TEST_F(MediaDescriptorTest, NamesComeFromTheFileAndTheHistory)
{
    struct Case {
        const char* file;
        int32_t history;
        const char* name;
    };
    // An extension is cut only while it is short: the five letters of ".abcde" go, the six of
    // ".abcdef" stay as part of the name. Only the last dot counts, so "a.b.wav" becomes "a.b".
    const Case cases[] = {
        {"/a/take.wav", 0, "take"},     {"/a/take.wav", 1, "take (2)"},         {"/a/take.wav", 9, "take (10)"},
        {"/a/take.abcde", 0, "take"},   {"/a/take.abcdef", 0, "take.abcdef"}, {"/a/take", 0, "take"},
        {"/a/a.b.wav", 0, "a.b"},
    };
    for (const Case& c : cases) {
        Ref<PMediaDescriptor> item(clipAt<PMediaDescriptor>(c.file));
        item->setVersion(c.history);
        EXPECT_STREQ(item->getName().text(), c.name) << c.file << " " << c.history;
    }
    Ref<PMediaDescriptor> none(new PMediaDescriptor);
    EXPECT_STREQ(none->getName().text(), "");
    Ref<PMediaDescriptor> item(clipAt<PMediaDescriptor>("/a/take.wav"));
    // A null path takes the file away. The status then says that there is no file, which is a
    // different answer from a file that is missing on the disk.
    item->setPath(nullptr, 0);
    EXPECT_STREQ(item->getName().text(), "") << "no path, no name";
    EXPECT_EQ(item->getStoredFileStatus(), PMediaDescriptor::kStatusNoFile);
    Ref<FNPath> other(nativePath("/b/other.aif"));
    // Index 0 is the only file slot of a plain item. The refused call leaves nothing behind, so
    // slot 0 is still empty afterwards.
    EXPECT_FALSE(item->setPath(other.get(), 1)) << "one file only";
    EXPECT_EQ(item->getFile(0), nullptr);
}

// The unit is chosen from the exact value, before rounding: 59.9996 is below 60, so it stays in
// seconds and is then rounded to "60.000 s". From 60 s on the text has whole fields and drops the
// fraction, so 3661.5 reads 01:01:01. The letter changes to h at 3600.
TEST_F(MediaDescriptorTest, LengthAndInfoTexts)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.000 s"},         {59.9994, "59.999 s"},     {59.9996, "60.000 s"},
        {60.0, "00:01:00 m"},     {3599.0, "00:59:59 m"},    {3600.0, "01:00:00 h"},
        {3661.5, "01:01:01 h"},
    };
    for (const Case& c : cases) {
        CmStr text;
        PMediaDescriptor::formatLength(c.seconds, text);
        EXPECT_STREQ(text.text(), c.text) << c.seconds;
    }
    Ref<PAudioClip> clip(clipAt("/a/take.wav", 88200));
    CmStr info;
    // The qualified call goes past virtual dispatch and asks for the text of the base class even
    // though the object is a clip. At 44100 frames a second, 88200 frames give the 2.000 s.
    EXPECT_TRUE(clip->PMediaDescriptor::getInfoText(info));
    EXPECT_STREQ(info.text(), "44.100 kHz   88200 Frames   2.000 s");
    Ref<PMediaDescriptor> plain(new PMediaDescriptor);
    // Without a sample rate the length is plain zero; no division by the rate shows through to the
    // caller.
    EXPECT_EQ(plain->getLengthInSeconds(), 0.0) << "no rate";
}

// An item remembers the status of its file, and that memory is refreshed by checkFiles, not by the
// disk. The test takes one file from missing to present to offline and compares the remembered
// status with the real state at each step.
TEST_F(MediaDescriptorTest, FileStatusFollowsTheDiskAndAnnouncesAReturnOnce)
{
    TempFolder temp;
    // The path lies in the temporary folder, but nothing has been created there yet, so the first
    // answer is missing.
    Ref<PMediaDescriptor> item(clipAt<PMediaDescriptor>(temp / "take.wav"));
    EXPECT_EQ(item->getStatus(), PMediaDescriptor::kStatusMissing);
    EXPECT_EQ(item->getFileStatus(), PMediaDescriptor::kStatusMissing);

    Listener listener;
    FDependencies::getTable().addDependent(item.get(), &listener);
    // From here the file exists, yet getStatus keeps its old answer. Code that needs the current
    // state has to call checkFiles first.
    temp.touch("take.wav");
    EXPECT_EQ(item->getStatus(), PMediaDescriptor::kStatusMissing) << "kept until checked again";
    EXPECT_TRUE(item->checkFiles());
    // The second check finds the file where the first one left it. There is no change from missing
    // to present this time, hence no second announcement.
    EXPECT_TRUE(item->checkFiles());
    // The count is read only after the flush, so that announcements held back in the table have
    // been delivered by then.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(listener.updates, 1) << "a returning file announces once";
    EXPECT_EQ(item->getStatus(), PMediaDescriptor::kStatusPresent);
    EXPECT_EQ(item->getFileStatus(), PMediaDescriptor::kStatusPresent);

    item->setOfflineMark(PMediaDescriptor::kOffline);
    // The file is still in the folder; the mark alone makes the check fail.
    EXPECT_FALSE(item->checkFiles());
    EXPECT_EQ(item->getFileStatus(), PMediaDescriptor::kStatusMissing) << "offline counts as missing";
    item->setOfflineMark(2);
    item->setOwner(nullptr);
    // Neither mark 2 nor clearing the owner brings the item back: the check still fails with the
    // file on the disk.
    EXPECT_FALSE(item->checkFiles());
    EXPECT_EQ(item->getFileStatus(), PMediaDescriptor::kStatusMissing) << "other marks change nothing";
    // The listener is a local object whose address was given to the table, so it has to be taken
    // out before the scope ends.
    FDependencies::getTable().removeDependent(item.get(), &listener);

    // A path without a folder names no file here, whatever the current folder holds.
    FNPath bare(kPathFile);
    bare.setName("take.wav");
    Ref<PMediaDescriptor> folderless(new PMediaDescriptor(&bare));
    EXPECT_FALSE(folderless->isFileAvailable(0));
}

// A remembered status is tied to the owner. Going from no owner to a first one keeps it, setting
// the same owner again keeps it, and only a change from one owner to another resets it to unknown.
TEST_F(MediaDescriptorTest, AnotherOwnerMakesTheStatusesUnknown)
{
    TempFolder temp;
    temp.touch("take.wav");
    Ref<PMediaDescriptor> item(clipAt<PMediaDescriptor>(temp / "take.wav"));
    PPool first, second;
    // This call settles the status from the disk without an explicit checkFiles. The later lines
    // use getStoredFileStatus, which reports what is remembered and so can show unknown.
    EXPECT_EQ(item->getFileStatus(), PMediaDescriptor::kStatusPresent);
    item->setOwner(&first);
    EXPECT_EQ(item->getStoredFileStatus(), PMediaDescriptor::kStatusPresent) << "a first owner keeps them";
    item->setOwner(&first);
    EXPECT_EQ(item->getStoredFileStatus(), PMediaDescriptor::kStatusPresent);
    item->setOwner(&second);
    EXPECT_EQ(item->getStoredFileStatus(), PMediaDescriptor::kStatusUnknown);
    // The pools are declared after the item and are therefore destroyed before it. Clearing the
    // owner keeps the item from pointing at a pool that is gone.
    item->setOwner(nullptr);
}

// Items are equal when their lengths match and the files that both of them have match. This
// equality is not transitive: the clip without a path equals a, and by the same rule it equals d,
// although a and d differ. Do not use it to sort items into groups.
TEST_F(MediaDescriptorTest, EqualItemsShareLengthAndFiles)
{
    Ref<PAudioClip> a(clipAt("/a/take.wav", 100)), b(clipAt("/A/TAKE.WAV", 100)), c(clipAt("/a/take.wav", 50)),
        d(clipAt("/a/other.wav", 100));
    Ref<PAudioClip> pathless(new PAudioClip(nullptr, 100));
    EXPECT_TRUE(a->isEqual(b.get())) << "native paths ignore case";
    EXPECT_FALSE(a->isEqual(c.get()));
    EXPECT_FALSE(a->isEqual(d.get()));
    EXPECT_TRUE(a->isEqual(pathless.get())) << "only files both have are compared";
    FNPath path("/a/take.wav", kPathFile);
    // An object of another class is never equal, even a path that names the very file of the item.
    EXPECT_FALSE(a->isEqual(&path));
}

TEST_F(MediaDescriptorTest, TapeReferenceText)
{
    Ref<PMediaDescriptor> item(new PMediaDescriptor);
    CmStr text;
    EXPECT_FALSE(item->hasTapeRef());
    EXPECT_FALSE(item->getTapeText(text));
    // The getter hands out a new reference when the item has none, but does not keep it. A caller
    // who fills it in must pass it to setTapeRef, or the item stays without one.
    PSourceInfo* fresh = item->getTapeRef();
    EXPECT_FALSE(item->hasTapeRef()) << "a new reference is not stored";
    fresh->setName("Reel 4");
    fresh->setChannel(3);
    fresh->setStart(TTime(gSecondsDomain, 0.0));
    item->setTapeRef(fresh);
    EXPECT_EQ(item->getTapeRef(), fresh);
    ASSERT_TRUE(item->getTapeText(text));
    const std::string shown = text.text();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The time code after it is left open.
    EXPECT_EQ(shown.rfind("Tape Name: Reel 4\nTape Channel: 3\nTape Start TC: ", 0), 0u) << shown;
    EXPECT_EQ(shown.find('\n', shown.rfind('\n') + 1), std::string::npos);
}

// An item with every stored field set, and a transient attribute.
PMediaDescriptor* storedItem()
{
    // The helpers below search the stored bytes for these values, so a change here has to be
    // repeated in their byte patterns. Version 2 is also what makes the restored name "take (3)".
    auto* item = clipAt<PMediaDescriptor>("/music/song/Audio/take.wav");
    item->setVersion(2);
    item->setOfflineMark(1);
    item->setOriginTime(12.5);
    auto* info = new PSourceInfo;
    info->setName("Reel");
    info->setChannel(7);
    item->setTapeRef(info);
    // The last argument marks the attribute as transient. The written list therefore counts one
    // entry, the tape reference, although the item holds two attributes.
    item->setAttribute("scratch", new PSourceInfo, PMediaDescriptor::kOwned, true);
    return item;
}

// Writes one object into memory and returns a copy of the bytes, since the stream and its buffer
// end with this function. The inner scope destroys the archive first, so its work on the stream is
// over before the buffer is read.
std::vector<uint8_t> archived(CmObject* object)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(object, true));
    }
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// Reads one item back from bytes, which tests may have patched. They are taken by value, so the
// stream reads from a copy that lives until the return. The result is null when nothing was read
// or the object is of another class; the callers assert on it before using it.
PMediaDescriptor* restored(std::vector<uint8_t> bytes)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&PPool::archiveClasses());
    return dynamic_cast<PMediaDescriptor*>(archive.readObject("PMediaDescriptor", true));
}

TEST_F(MediaDescriptorTest, BinaryFormRoundTripsWithoutTransientAttributes)
{
    Ref<PMediaDescriptor> item(storedItem());
    const std::vector<uint8_t> bytes = archived(item.get());
    // Writing has an effect on the item itself: it is marked as kept from then on.
    EXPECT_TRUE(item->hasMediaFlag(PMediaDescriptor::kKept)) << "written: kept";
    // The body ends with int16 offline, int32 history, f64 origin, then one attribute.
    const uint8_t tail[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x40, 0x29, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x01};
    // Numbers are stored with the high byte first. The search does not fix where the body ends,
    // only that these fields stand next to each other in this order.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(tail), std::end(tail)), bytes.end());

    Ref<PMediaDescriptor> back(restored(bytes));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->getFile(0)->fullPath().text(), "/music/song/Audio/take.wav");
    EXPECT_STREQ(back->getName().text(), "take (3)");
    EXPECT_EQ(back->getOfflineMark(), 1);
    EXPECT_EQ(back->getOriginTime(), 12.5);
    EXPECT_TRUE(back->hasMediaFlag(PMediaDescriptor::kKept));
    EXPECT_EQ(back->getOwner(), nullptr);
    // The status is not taken from the disk while reading; it is a starting value that holds until
    // the files are checked.
    EXPECT_EQ(back->getStatus(), PMediaDescriptor::kStatusPresent) << "the first status reads as present";
    ASSERT_TRUE(back->hasTapeRef());
    CmStr name;
    back->getTapeRef()->getName(name);
    EXPECT_STREQ(name.text(), "Reel");
    EXPECT_EQ(back->getTapeRef()->getChannel(), 7);
    EXPECT_EQ(back->getAttribute("scratch"), nullptr) << "transient attributes are not written";

    // An archive copy of objects leaves the kept mark alone.
    Ref<PMediaDescriptor> fresh(clipAt<PMediaDescriptor>("/a/b.wav"));
    // The mode is a static switch, not a setting of one archive, so it covers both the writing and
    // the reading in the next line.
    MDataNode::setInMemoryCopyMode(true);
    Ref<PMediaDescriptor> copied(restored(archived(fresh.get())));
    // Switched back before any ASSERT, because a failing ASSERT leaves the test at once and would
    // leave the mode on for the tests that follow.
    MDataNode::setInMemoryCopyMode(false);
    EXPECT_FALSE(fresh->hasMediaFlag(PMediaDescriptor::kKept));
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->hasMediaFlag(PMediaDescriptor::kKept));
}

// The name shows the history number plus one, so the largest value allowed is one below INT32_MAX;
// otherwise the addition would overflow. Stored values above the limit come back as the limit,
// negative ones as 0, which shows no suffix.
TEST_F(MediaDescriptorTest, AStoredHistoryNumberStaysWithinItsRange)
{
    Ref<PMediaDescriptor> item(storedItem());
    const std::vector<uint8_t> bytes = archived(item.get());
    // int16 offline 1, then the int32 history 2.
    const uint8_t history[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x40, 0x29};
    // The pattern also takes in the first two bytes of the origin time, which makes a chance match
    // elsewhere in the stream less likely.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(history), std::end(history));
    ASSERT_NE(at, bytes.end());
    struct Case {
        int32_t stored;
        int32_t version;
        const char* name;
    };
    const Case cases[] = {
        {INT32_MAX, PMediaDescriptor::kMaxVersion, "take (2147483647)"},
        {INT32_MAX - 1, INT32_MAX - 1, "take (2147483647)"},
        {INT32_MAX - 2, INT32_MAX - 2, "take (2147483646)"},
        {-1, 0, "take"},
        {INT32_MIN, 0, "take"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> patched = bytes;
        // Skips the two bytes of the offline mark, so that the offset points at the first byte of
        // the history number.
        const size_t offset = size_t(at - bytes.begin()) + 2;
        // Writes the four bytes from high to low with shifts of 24, 16, 8 and 0. The cast to
        // unsigned comes first so that negative values are split as bit patterns: -1 becomes four
        // bytes of 0xFF.
        for (int i = 0; i < 4; ++i)
            patched[offset + size_t(i)] = uint8_t(uint32_t(c.stored) >> (24 - 8 * i));
        Ref<PMediaDescriptor> back(restored(patched));
        ASSERT_TRUE(back) << c.stored;
        EXPECT_EQ(back->getVersion(), c.version) << c.stored;
        EXPECT_STREQ(back->getName().text(), c.name) << c.stored;
    }
    // The setter keeps the same upper limit as the reader, so the name cannot overflow by this way
    // either.
    item->setVersion(INT32_MAX);
    EXPECT_EQ(item->getVersion(), PMediaDescriptor::kMaxVersion);
}

// Rewrites the class version in the stored bytes from 1 to 0. The reader then takes the fixed
// fields, such as the origin time, and leaves the attribute list alone, although its bytes are
// still in the stream.
TEST_F(MediaDescriptorTest, StoredVersionZeroHasNoAttributeList)
{
    Ref<PMediaDescriptor> item(storedItem());
    std::vector<uint8_t> bytes = archived(item.get());
    // The class header: the name with its zero byte, then the int16 version.
    const char name[] = "PMediaDescriptor";
    // The size of the array includes the closing zero byte, so the match covers the whole stored
    // name and the position after it is the version.
    auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name);
    ASSERT_NE(at, bytes.end());
    auto version = at + sizeof name;
    // Both bytes are checked before the patch, so a raised class version fails here instead of
    // giving a misleading result further down.
    ASSERT_EQ(version[0], 0);
    ASSERT_EQ(version[1], 1);
    version[1] = 0;
    Ref<PMediaDescriptor> back(restored(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getOriginTime(), 12.5);
    EXPECT_FALSE(back->hasTapeRef());
}

TEST_F(MediaDescriptorTest, AnUnknownAttributeClassIsDroppedAndReadingGoesOn)
{
    Ref<PMediaDescriptor> item(storedItem());
    std::vector<uint8_t> bytes = archived(item.get());
    // The tape reference names a class nobody registered: the item reads on without it.
    const char name[] = "PSourceInfo";
    auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name);
    ASSERT_NE(at, bytes.end());
    // The last letter sits at size minus 2, because the size counts the zero byte. One letter is
    // exchanged for another, so the name keeps its length and the bytes after it stay in place.
    at[sizeof name - 2] = 'X';
    Ref<PMediaDescriptor> back(restored(bytes));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hasTapeRef());
    // The origin time was right before the list; the assertion above it shows that the unknown
    // entry cost the item only that entry.
    EXPECT_EQ(back->getOriginTime(), 12.5);
}

TEST_F(MediaDescriptorTest, AttributeFormRoundTrips)
{
    Ref<PMediaDescriptor> item(storedItem());
    FMemoryStream stream;
    {
        // As with the binary form, the archive ends before the buffer is read.
        FXmlArchive archive(&stream, true);
        archive.addRoot("Item", item.get());
        ASSERT_TRUE(archive.writeRoots("Roots"));
    }
    EXPECT_TRUE(item->hasMediaFlag(PMediaDescriptor::kKept));
    const std::string xml(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    for (const char* key : {"\"Path\"", "\"History Number\"", "\"Origin Time\""})
        EXPECT_NE(xml.find(key), std::string::npos) << key;
    // Writing left the stream at its end, so the reader has to start again from the beginning.
    stream.rewind();
    // This form fills an object that already exists, whereas the binary form creates it from the
    // class name.
    Ref<PMediaDescriptor> back(new PMediaDescriptor);
    {
        FXmlArchive archive(&stream, false);
        ASSERT_TRUE(archive.readElement("Roots"));
        ASSERT_TRUE(archive.restoreRoot("Item", back.get()));
    }
    EXPECT_STREQ(back->getName().text(), "take (3)");
    EXPECT_EQ(back->getOriginTime(), 12.5);
    EXPECT_EQ(back->getOfflineMark(), 0) << "the attribute form has no offline mark";
    EXPECT_FALSE(back->hasTapeRef()) << "nor the extra attributes";
    EXPECT_TRUE(back->hasMediaFlag(PMediaDescriptor::kKept));
}

// Users are only counted here, since the user passed is null each time. The first one files the
// item into the pool of its root, and the last one takes out an item that was filed this way. A
// recorded item goes to the trash instead.
TEST_F(MediaDescriptorTest, TheFirstUserFilesTheItemAndTheLastTakesItOut)
{
    PPool* pool = root->getPool();
    Ref<PMediaDescriptor> item(clipAt<PMediaDescriptor>("/a/take.wav"));
    // An event in the project shows the item: the item is in the project, not yet in its pool.
    auto* event = new test::TestEvent(0.0, 1.0);
    event->setNode(item.get());
    ASSERT_TRUE(tracks->addEvent(event));
    // The root comes through the event that shows the item, while the owner stays empty until
    // somebody uses it.
    EXPECT_EQ(item->getRoot(), root);
    EXPECT_EQ(item->getOwner(), nullptr);
    item->addUser(nullptr);
    EXPECT_EQ(item->getOwner(), pool);
    // This mark records that the item came in through its first user, which is why the last
    // removal below takes it out again.
    EXPECT_TRUE(item->hasMediaFlag(PMediaDescriptor::kSelfAdded));
    EXPECT_EQ(pool->indexOfMedia(item.get()), 0);
    item->addUser(nullptr);
    item->removeUser(nullptr);
    EXPECT_EQ(pool->indexOfMedia(item.get()), 0) << "a user is left";
    item->removeUser(nullptr);
    EXPECT_EQ(pool->indexOfMedia(item.get()), -1);
    EXPECT_EQ(item->getOwner(), nullptr);

    // A recording stays: without users it waits in the trash, and comes back from it.
    Ref<PAudioClip> take(clipAt("/a/take2.wav"));
    take->setMediaFlags(PMediaDescriptor::kRecorded, true);
    // No event shows this clip, so it gets its root by hand; without a root there would be no pool
    // to file it in.
    take->setRoot(root);
    take->addUser(nullptr);
    EXPECT_FALSE(take->hasMediaFlag(PMediaDescriptor::kSelfAdded));
    EXPECT_EQ(pool->findEntry(take.get())->getParent(), pool->getAudioFolder());
    take->removeUser(nullptr);
    EXPECT_TRUE(pool->isInTrash(take.get()));
    take->addUser(nullptr);
    EXPECT_EQ(pool->findEntry(take.get())->getParent(), pool->getAudioFolder());
    take->removeUser(nullptr);
    // The last user has just left, so the clip lies in the trash and is still an entry of the
    // pool. It is taken out explicitly before the test lets go of it.
    pool->removeMedia(take.get());
    tracks->removeEvent(event);
    event->release();
}

}} // namespace
} // namespace lumetra
