// Fades: length and curve, the position each kind renders at, when an update renders or
// drops the file, who may delete a file, and the stored records.

#include <gtest/gtest.h>

#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/tests/FadeTestSupport.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/threads/FWorkerThread.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FadeEvent;
using test::Ref;
using test::RecordingJob;
using Bytes = std::vector<uint8_t>;

// Points at the running fixture's log. The updater factory is a plain function without a context
// argument, so what it needs has to sit in globals; SetUp fills them before each test.
std::vector<std::string>* gLog = nullptr;
int32_t gFactoryCalls = 0;
RecordingJob* gLastJob = nullptr;
// The job enters itself in RecordingJob's registry, which disposeAll later empties. gLastJob is
// therefore a borrowed pointer, good until the job is disposed or the fixture is torn down.
MFadeJob* makeRecordingJob(MFade&, MFadeTarget&)
{
    ++gFactoryCalls;
    gLastJob = new RecordingJob(gLog);
    return gLastJob;
}

// Fades reach the updater factory and the modifier queue through process-wide state, so both are
// reset before and after each test. Otherwise a queue count or a factory would carry over into the
// next one.
class FadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FadeEvent::registerOnce();
        test::startFormats();
        MFadeModifier::resetForTesting();
        gLog = &log;
        gFactoryCalls = 0;
        MFade::setUpdaterFactory(&makeRecordingJob);
    }
    void TearDown() override
    {
        // The factory goes first, so no new job can appear while the rest is cleared. The jobs
        // hold a pointer to the log member and are deleted while it still exists; disposeAll
        // deletes them directly, so no "dispose" entry is written.
        MFade::setUpdaterFactory(nullptr);
        MFadeModifier::resetForTesting();
        RecordingJob::disposeAll();
        gLog = nullptr;
    }

    // A file of the given frames, created by the object handed back as a render would.
    Ref<AudioFile> renderedFile(const std::string& name, int32_t frames)
    {
        const std::string path = folder / name;
        // Names are used again within a test: "old.aiff" in each pass of a loop, "stored.aiff"
        // with another frame count. The earlier file is cleared so that the new one starts from
        // nothing.
        std::filesystem::remove(path);
        Ref<FNPath> where(test::nativePath(path));
        Ref<AudioFile> file(new AudioFile(where.get()));
        file->setNumChannels(1);
        file->setSampleRate(44100.0);
        file->setBitsPerSample(16);
        EXPECT_TRUE(file->create());
        // Mono at 16 bits takes two bytes a frame, so 10 frames need 20 bytes.
        std::vector<uint8_t> silence(size_t(frames) * 2, 0);
        EXPECT_EQ(file->writeFrames(frames, silence.data()), frames);
        EXPECT_TRUE(file->close());
        // Closing does not end the fresh state: the object that created the file still counts as
        // its maker, which is how a file looks right after a render.
        EXPECT_TRUE(file->isFresh());
        return file;
    }

    testing::TempFolder folder;
    std::vector<std::string> log;
};

double valueAt(MInterpolator* curve, double x) { return curve->getValue(x); }

TEST_F(FadeTest, LengthMakesStretchesParksAndRestoresTheCurve)
{
    Ref<MFadeIn> in(new MFadeIn);
    EXPECT_EQ(in->getLength(), 0.0);
    in->setLength(0.0);
    EXPECT_FALSE(in->isDirty()) << "the same length changes nothing";

    in->setLength(100.0);
    ASSERT_NE(in->getCurve(), nullptr) << "the default curve of the kind";
    EXPECT_TRUE(in->isDirty());
    EXPECT_EQ(in->getLength(), 100.0);
    EXPECT_DOUBLE_EQ(valueAt(in->getCurve(), 0.0), 0.0);
    // The default curve is linear and its x range is stretched to the fade's length, so 25 of 100
    // frames gives 0.25.
    EXPECT_DOUBLE_EQ(valueAt(in->getCurve(), 25.0), 0.25);
    EXPECT_DOUBLE_EQ(valueAt(in->getCurve(), 100.0), 1.0);

    Ref<MFadeOut> out(new MFadeOut);
    out->setLength(10.0);
    EXPECT_DOUBLE_EQ(valueAt(out->getCurve(), 0.0), 1.0);
    EXPECT_DOUBLE_EQ(valueAt(out->getCurve(), 10.0), 0.0);

    // A shaped curve comes back after a length of 0, stretched to the new length.
    auto* shaped = new MLinearInterpolator;
    // The points are given in a unit range. Setting the curve stretches x to the length of 100,
    // which moves the point at 0.25 to frame 25.
    shaped->addPoint(MPoint(0.0, 0.0));
    shaped->addPoint(MPoint(0.25, 0.75));
    shaped->addPoint(MPoint(1.0, 1.0));
    shaped->fitRangesToPoints();
    shaped->pointsChanged();
    // On success the fade takes over the caller's reference, which is why nothing here releases
    // the curve. A refused curve has to be released by the caller instead.
    ASSERT_TRUE(in->setCurve(shaped));
    EXPECT_DOUBLE_EQ(valueAt(in->getCurve(), 25.0), 0.75) << "the new curve takes the fade's frame";
    // Length 0 means having no active curve. The same curve object moves to the parked slot, so
    // the shape survives until a length above 0 returns.
    in->setLength(0.0);
    EXPECT_EQ(in->getCurve(), nullptr);
    EXPECT_EQ(in->getParkedCurve(), shaped);
    EXPECT_EQ(in->getLength(), 0.0);
    // Unparking gives back the same object, not a new default, and stretches it again: the point
    // at a quarter of the length now lies at frame 50 instead of 25.
    in->setLength(200.0);
    EXPECT_EQ(in->getCurve(), shaped);
    EXPECT_EQ(in->getParkedCurve(), nullptr);
    EXPECT_DOUBLE_EQ(valueAt(in->getCurve(), 50.0), 0.75);
    EXPECT_DOUBLE_EQ(valueAt(in->getCurve(), 200.0), 1.0);
}

TEST_F(FadeTest, SetCurveIsRefusedWithoutACurveAndNeverMarksDirty)
{
    Ref<MFadeIn> fade(new MFadeIn);
    Ref<MLinearInterpolator> spare(new MLinearInterpolator);
    // A new fade has length 0 and so no curve to replace; that is the case in which setCurve
    // refuses.
    EXPECT_FALSE(fade->setCurve(spare.get()));
    EXPECT_EQ(spare->getRetainCount(), 1) << "a refused curve stays the caller's";

    fade->setLength(50.0);
    log.clear();
    FadeEvent event(0, 1000, 0);
    fade->update(event); // clears the dirty flag
    ASSERT_FALSE(fade->isDirty());
    auto* curve = new MLinearInterpolator;
    curve->addPoint(MPoint(0, 0));
    curve->addPoint(MPoint(1, 1));
    curve->pointsChanged();
    ASSERT_TRUE(fade->setCurve(curve));
    // Swapping the curve does not ask for a new render by itself. A caller who wants the change to
    // be heard has to call markDirty afterwards.
    EXPECT_FALSE(fade->isDirty());
    EXPECT_EQ(curve->getXMax(), 50.0);
    fade->markDirty();
    EXPECT_TRUE(fade->isDirty());
    fade->cancelUpdaters();
}

TEST_F(FadeTest, EachKindRendersAtItsOwnPosition)
{
    FadeEvent event(0.0, 1000.0, 300.0);
    Ref<MFadeIn> in(new MFadeIn);
    Ref<MFadeOut> out(new MFadeOut);
    in->setLength(100.0);
    out->setLength(100.0);
    EXPECT_EQ(in->getPosition(event), 300.0);
    // A fade-in starts at the event's offset, a fade-out one fade length before the event's end:
    // 300 + 1000 - 100 = 1200. After the event shrinks to 600 it is 300 + 600 - 100 = 800.
    EXPECT_EQ(out->getPosition(event), 300.0 + 1000.0 - 100.0);
    event.setLength(600.0);
    EXPECT_EQ(out->getPosition(event), 800.0) << "a fade-out follows the event's end";
    EXPECT_EQ(in->getPosition(event), 300.0);
    out->setLength(0.0);
    EXPECT_EQ(out->getPosition(event), 900.0) << "without a curve the length counts as 0";
}

TEST_F(FadeTest, UpdateRendersFromHalfAFrameAndDropsTheFileBelow)
{
    struct Case {
        double length;
        bool renders;
    } cases[] = {{0.49, false}, {0.5, true}, {0.51, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Each pass needs its own worker, since terminate at the end of the pass also clears the
        // default.
        auto* worker = new FWorkerThread("fade test");
        FWorkerThread::setDefault(worker);
        FadeEvent event(0.0, 1000.0, 0.0);
        Ref<MFadeIn> fade(new MFadeIn);
        Ref<AudioFile> file = renderedFile("old.aiff", 10);
        // The fade first gets a normal length and a file, so that the short length set below meets
        // a fade that has something to drop.
        fade->setLength(5.0);
        fade->setFile(file.get());
        fade->setLength(c.length);
        gFactoryCalls = 0;
        log.clear();
        fade->update(event);
        EXPECT_FALSE(fade->isDirty());
        // The bound is inclusive: 0.5 renders and 0.49 does not. Both clear the dirty flag, but
        // the shorter fade makes no job and gives up its file.
        EXPECT_EQ(gFactoryCalls, c.renders ? 1 : 0);
        // The recording job delivers no file back to the fade, so the render stays pending however
        // quickly the worker runs the job. The check does not depend on timing.
        EXPECT_EQ(fade->isRenderPending(), c.renders);
        EXPECT_EQ(fade->getFile() != nullptr, c.renders) << "below half a frame the file goes";
        EXPECT_EQ(MFadeModifier::instance().getQueuedCount(), c.renders ? 0 : 1)
            << "an owned file that was never saved is queued for deletion";
        if (c.renders) {
            // Waiting here before the worker is terminated proves that the job was run and let go,
            // instead of relying on what happens to jobs still queued at shutdown.
            ASSERT_TRUE(gLastJob->waitUntilReleased()) << "the worker ran the job";
        }
        // Once the thread has ended nothing else writes to the log, so it can be read below
        // without the job's lock.
        worker->terminate(); // waits for the thread; the default goes with it
        if (c.renders) {
            EXPECT_EQ(log, (std::vector<std::string>{"createFile", "execute", "release"}))
                << "the file is made on the main thread before the job is posted";
        }
        // An unchanged update makes no job.
        gFactoryCalls = 0;
        // Neither trigger applies now: the dirty flag was cleared and the event has not moved
        // since the position was cached.
        fade->update(event);
        EXPECT_EQ(gFactoryCalls, 0);
        // The queue is shared by all passes. Without the reset, the file queued by the 0.49 case
        // would still be counted when the 0.5 case expects 0.
        MFadeModifier::resetForTesting();
    }
}

TEST_F(FadeTest, AMovedEventRendersWithoutTheDirtyFlag)
{
    FadeEvent event(0.0, 1000.0, 0.0);
    Ref<MFadeOut> fade(new MFadeOut);
    fade->setLength(10.0);
    fade->update(event); // no worker: the job is dropped, the fade is clean
    EXPECT_EQ(gFactoryCalls, 1);
    EXPECT_FALSE(fade->isRenderPending());
    // The position is 0 + 1000 - 10. Later updates are compared with this cached value, which is
    // how a moved event is noticed on a clean fade.
    EXPECT_EQ(fade->getCachedPosition(), 990.0);

    fade->update(event);
    EXPECT_EQ(gFactoryCalls, 1);
    // Doubles near 1000 lie about 1e-13 apart, so both this shift and the larger one below survive
    // rounding and fall on either side of the tolerance.
    event.setLength(1000.0 + 1e-11);
    fade->update(event);
    EXPECT_EQ(gFactoryCalls, 1) << "within 1e-10 the position is the same";
    event.setLength(1000.0 + 1e-9);
    fade->update(event);
    EXPECT_EQ(gFactoryCalls, 2);

    // Moved, clean, without curve or file: only the position is taken.
    Ref<MFadeIn> empty(new MFadeIn);
    event.setOffset(40.0);
    empty->update(event);
    EXPECT_EQ(gFactoryCalls, 2);
    EXPECT_EQ(empty->getCachedPosition(), 40.0);
}

TEST_F(FadeTest, OnlyTheOwnerOfAnUnsavedFileMarksItForDeletion)
{
    Ref<AudioFile> file = renderedFile("fade.aiff", 10);
    // Original and copy are held as plain pointers because the test decides when each reference
    // ends. Both are released by hand below.
    auto* original = new MFadeIn;
    original->setLength(10.0);
    original->setFile(file.get());
    EXPECT_EQ(original->getFlags() & MFade::kFileNotOwned, 0u);
    auto* copy = static_cast<MFadeIn*>(original->clone());
    EXPECT_EQ(copy->getFile(), file.get()) << "a copy shares the file";
    EXPECT_NE(copy->getFlags() & MFade::kFileNotOwned, 0u);
    EXPECT_FALSE(copy->isDirty()) << "a copy is not dirty";

    // The copy is flagged as not owning the file, so letting go of it drops a reference and queues
    // nothing.
    copy->setFile(nullptr);
    EXPECT_EQ(MFadeModifier::instance().getQueuedCount(), 0) << "the copy never gives the file away";
    copy->release();
    // The two references left are the test's own and the original's; the copy's share is gone.
    EXPECT_EQ(file->getRetainCount(), 2);
    original->release();
    // The owner marked it: it goes from disk with its last reference.
    const std::string path = folder / "fade.aiff";
    ASSERT_TRUE(std::filesystem::exists(path));
    file.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Writing is not free of side effects: a fade that stores its file's path gives up ownership of
// that file. The archive is destroyed before the buffer is read, and the stream is released after
// the bytes are copied out.
Bytes written(CmObject& object)
{
    auto* stream = new FMemoryStream;
    bool ok = false;
    {
        FBinaryArchive archive(stream, true);
        ok = archive.writeObject(&object, false);
    }
    EXPECT_TRUE(ok);
    Bytes out(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return out;
}

// Returns an empty reference when nothing could be read or when the object is of another class.
// The optional flag reports just the first case, so it can be true beside an empty result.
template <class Kind>
Ref<Kind> readBack(const Bytes& bytes, bool* ok = nullptr)
{
    // The stream works on memory it is handed and wants it writable. The copy keeps the caller's
    // record intact and outlives the stream.
    Bytes copy = bytes;
    auto* stream = new FMemoryStream(copy.data(), int64_t(copy.size()));
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        object = archive.readObject(Kind::classRecord()->getName(), false);
    }
    stream->release();
    if (ok)
        *ok = object != nullptr;
    // A object of the wrong class still carries a reference that belongs to this function, so it
    // is released here; a matching one passes its reference to the result.
    auto* kind = dynamic_cast<Kind*>(object);
    if (!kind && object)
        object->release();
    return Ref<Kind>(kind);
}

TEST_F(FadeTest, AStoredFileIsKeptBecomesAPlaceholderOrIsDropped)
{
    Ref<AudioFile> file = renderedFile("stored.aiff", 20);
    Ref<MFadeOut> fade(new MFadeOut);
    fade->setLength(20.0);
    fade->setFile(file.get());
    // Ownership changes at this call. That is why setting the file to null afterwards queues
    // nothing, unlike with a file that was never written.
    const Bytes record = written(*fade);
    EXPECT_NE(fade->getFlags() & MFade::kFileNotOwned, 0u) << "a written path is no longer the fade's to delete";
    fade->setFile(nullptr);
    EXPECT_EQ(MFadeModifier::instance().getQueuedCount(), 0) << "a saved file is never queued";

    {
        Ref<MFadeOut> back = readBack<MFadeOut>(record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getLength(), 20.0);
        ASSERT_NE(back->getFile(), nullptr) << "valid, of the stored frame count";
        EXPECT_EQ(back->getFile()->getLength(), 20);
        EXPECT_FALSE(back->isDirty());
        EXPECT_EQ(back->getFlags() & (MFade::kFileNotOwned | MFade::kPlaceholder), MFade::kFileNotOwned);
    }
    // Another frame count on disk: dropped, and the fade renders anew.
    file.reset();
    // The returned reference is dropped at once, but nobody marked the file for deletion, so it
    // stays on disk with 19 frames against the 20 in the record.
    renderedFile("stored.aiff", 19);
    {
        Ref<MFadeOut> back = readBack<MFadeOut>(record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getFile(), nullptr);
        EXPECT_TRUE(back->isDirty());
        EXPECT_EQ(back->getFlags() & MFade::kPlaceholder, 0u);
    }
    // Missing: a placeholder that carries the stored count but is not handed out.
    std::filesystem::remove(folder / "stored.aiff");
    {
        Ref<MFadeOut> back = readBack<MFadeOut>(record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getFile(), nullptr);
        EXPECT_TRUE(back->isDirty());
        EXPECT_NE(back->getFlags() & MFade::kPlaceholder, 0u);
        // Rendering anew keeps the placeholder (never handed out, stored as it was) until
        // the new file arrives: a render that fails plays no file that is not there.
        FadeEvent event(0, 100, 0);
        back->checkState(event);
        EXPECT_TRUE(back->isDirty()) << "a stored file that is missing is none: the fade renders again";
        back->update(event);
        EXPECT_EQ(back->getFlags() & (MFade::kPlaceholder | MFade::kFileNotOwned),
                  MFade::kPlaceholder | MFade::kFileNotOwned);
        EXPECT_EQ(back->getFile(), nullptr);
        // A length of 0 takes the path that drops the file and would queue an owned one. The
        // placeholder is flagged as not owned, so the queue stays empty.
        back->setLength(0.0);
        back->update(event);
        EXPECT_EQ(MFadeModifier::instance().getQueuedCount(), 0) << "a path read from a project is never queued";
    }
}

TEST_F(FadeTest, AFadeWithoutFileStoresNoPathAndOlderRecordsPassOverTheFileObject)
{
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(8.0);
    Bytes record = written(*fade);
    Ref<MFadeIn> back = readBack<MFadeIn>(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getLength(), 8.0);
    EXPECT_TRUE(back->isDirty());

    // A class record of version 0 for the fade base: an archived file object follows the
    // curve instead of a count. Built from the current record: the version patched, the
    // int64 count 0 replaced by a null object tag (int32 0) and the size field mended.
    auto find = [&](const char* name) {
        // The terminating zero is part of the search, so "MFade" cannot match the start of
        // "MFadeIn". The result is the offset just past that zero, where the class's version
        // begins.
        const size_t n = std::strlen(name) + 1;
        auto at = std::search(record.begin(), record.end(), name, name + n);
        EXPECT_NE(at, record.end()) << name;
        return size_t(at - record.begin()) + n;
    };
    const size_t baseVersion = find("MFade");
    // The version takes two bytes with the high one first, so the low byte, the one to patch, is
    // the second.
    ASSERT_EQ(record[baseVersion + 1], 1);
    record[baseVersion + 1] = 0;
    // Behind the name come the two version bytes and then the four-byte size of the body, high
    // byte first.
    const size_t sizeField = find("MFadeIn") + 2;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size = size << 8 | record[sizeField + size_t(i)];
    // The cut below takes bytes off the end of the record, which is right as long as nothing
    // follows the body.
    ASSERT_EQ(sizeField + 4 + size, record.size()) << "the fade's body ends the record";
    size -= 4;
    for (int i = 0; i < 4; ++i)
        record[sizeField + size_t(i)] = uint8_t(size >> (24 - 8 * i));
    // The count is eight zero bytes at the end. Cutting four leaves four zero bytes, which read as
    // the null object tag, and the size field above was lowered by the same 4.
    record.resize(record.size() - 4);
    Ref<MFadeIn> older = readBack<MFadeIn>(record);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->getLength(), 8.0);
    EXPECT_TRUE(older->isDirty());
    EXPECT_EQ(older->getFile(), nullptr);
}

TEST_F(FadeTest, AttributesKeepTheCurveAndTheFile)
{
    Ref<AudioFile> file = renderedFile("tree.aiff", 12);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(12.0);
    fade->setFile(file.get());
    Ref<FAttributes> tree(new FAttributes);
    ASSERT_TRUE(fade->saveAttributes(*tree));
    // The count is stored beside the path so that loading can compare it with the file on disk.
    // Here both are 12, so the file is accepted and the loaded fade stays clean.
    EXPECT_EQ(tree->getInt("Fade File Frame Count"), 12);
    EXPECT_NE(tree->getAttributes("Fade File"), nullptr);
    EXPECT_NE(tree->getObject("Curve"), nullptr);

    Ref<MFadeIn> back(new MFadeIn);
    ASSERT_TRUE(back->loadAttributes(*tree));
    EXPECT_EQ(back->getLength(), 12.0);
    ASSERT_NE(back->getFile(), nullptr);
    EXPECT_FALSE(back->isDirty());

    // Without a file: count 0 and no path.
    Ref<MFadeIn> bare(new MFadeIn);
    bare->setLength(3.0);
    Ref<FAttributes> empty(new FAttributes);
    bare->saveAttributes(*empty);
    EXPECT_EQ(empty->getInt("Fade File Frame Count"), 0);
    EXPECT_EQ(empty->getAttributes("Fade File"), nullptr);
}

TEST_F(FadeTest, DefaultCurvesComeFromTheSettingsStore)
{
    // The caller receives a reference of its own, which Ref releases. The default curves span x
    // from 0 to 1 and are stretched when a fade takes them.
    Ref<MInterpolator> in(MFadeIn::getDefaultCurve());
    Ref<MInterpolator> out(MFadeOut::getDefaultCurve());
    EXPECT_STREQ(in->getClassName(), "MLinearInterpolator");
    EXPECT_DOUBLE_EQ(in->getValue(0.0), 0.0);
    EXPECT_DOUBLE_EQ(in->getValue(1.0), 1.0);
    EXPECT_DOUBLE_EQ(out->getValue(0.0), 1.0);
    EXPECT_DOUBLE_EQ(out->getValue(1.0), 0.0);

    auto* stored = new MLinearInterpolator;
    stored->addPoint(MPoint(0, 0));
    stored->addPoint(MPoint(0.5, 0.9));
    stored->addPoint(MPoint(1, 1));
    stored->fitRangesToPoints();
    stored->pointsChanged();
    ASSERT_TRUE(MFadeIn::setDefaultCurve(*stored));
    // The store keeps the shape, not this object's reference, so the caller still releases its
    // curve. The fade made below gets the shape all the same: frame 5 of 10 falls on the point at
    // 0.5.
    stored->release();
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(10.0);
    EXPECT_NEAR(fade->getCurve()->getValue(5.0), 0.9, 1e-12) << "a new fade takes the stored shape";
    // The settings outlive the test. Left in place, this section would give later fade-ins the
    // stored shape, and tests that expect a linear default, such as 0.25 at a quarter of the
    // length, would fail.
    FDefaultPool::removeSection("Fade In Settings", 0);
}

}} // namespace
} // namespace lumetra
