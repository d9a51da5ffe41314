/*
 * Checks how preset pointers, the global list they register in and the dependency table work
 * together, and how multi-presets pass on changes of their parts. A pointer retains its preset and
 * is listed while it points at something; the list depends on the preset and hands a change on to
 * the pointers' owners. Owners that record their calls show who was told, by which sender and with
 * what hint. The list and the table outlive a test, so its pointers must be gone when it ends.
 */
#include "foundation/presets/FMultiPreset.h"
#include "foundation/presets/FPresetPointer.h"
#include "foundation/presets/tests/PresetFilesTestSupport.h"

#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::StoredSetting;

// An owner that records what it was told.
class Owner : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override { heard.emplace_back(sender, hint); }
    std::vector<std::pair<CmObject*, int32_t>> heard;
};

class PresetPointerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerStoredSettings(); }
    void TearDown() override
    {
        // Runs after the test body's locals are destroyed, so pointers on the stack have already
        // left the list. What is still counted here would also shift the counts the next test
        // expects.
        EXPECT_EQ(FPresetPointerList::getGlobal().getCount(), 0) << "a test left a pointer registered";
        FDependencies::getTable().flushDeferred(nullptr);
    }
    static int32_t dependents(const CmObject* object) { return FDependencies::getTable().countDependents(object); }
};

TEST_F(PresetPointerTest, TheListDependsOnAnObjectOnceWhilePointersPointAtIt)
{
    auto* a = new StoredSetting(1);
    {
        FPresetPointer first(a, nullptr);
        FPresetPointer second(a, nullptr);
        EXPECT_EQ(dependents(a), 1);
        // One reference from new and one from each pointer make 3, while the dependency stays at 1
        // because the list holds it for both.
        EXPECT_EQ(a->getRetainCount(), 3);
        EXPECT_EQ(FPresetPointerList::getGlobal().getCount(), 2);
        first.setPreset(nullptr);
        EXPECT_EQ(dependents(a), 1);
        EXPECT_EQ(FPresetPointerList::getGlobal().getCount(), 1);
        second.setPreset(nullptr);
        EXPECT_EQ(dependents(a), 0);
        EXPECT_EQ(a->getRetainCount(), 1);

        // Moving a pointer from one object to another carries the dependency along.
        auto* b = new StoredSetting(2);
        first.setPreset(a);
        first.setPreset(b);
        EXPECT_EQ(dependents(a), 0);
        EXPECT_EQ(dependents(b), 1);
        EXPECT_EQ(FPresetPointerList::getGlobal().getCount(), 1);
        b->release();
    }
    a->release();
}

TEST_F(PresetPointerTest, AChangeReachesEveryOwnerOfAPointerToTheObject)
{
    auto* a = new StoredSetting(1);
    auto* other = new StoredSetting(2);
    Owner x, y, z;
    {
        FPresetPointer px(a, &x);
        // Stands between two pointers with owners, so telling has to pass over the missing owner
        // and still get to y.
        FPresetPointer none(a, nullptr);
        FPresetPointer py(a, &y);
        FPresetPointer pz(other, &z);
        a->changed(5);
        ASSERT_EQ(x.heard.size(), 1u);
        EXPECT_EQ(x.heard[0], std::make_pair(static_cast<CmObject*>(a), 5));
        ASSERT_EQ(y.heard.size(), 1u);
        EXPECT_TRUE(z.heard.empty());
    }
    a->release();
    other->release();
}

TEST_F(PresetPointerTest, ReplacingMovesEveryPointerAndTellsAllOwnersButTheExceptedOne)
{
    auto* a = new StoredSetting(1);
    auto* b = new StoredSetting(2);
    Owner x, y;
    {
        FPresetPointer px(a, &x);
        FPresetPointer py(a, &y);
        FPresetPointer none(a, nullptr);
        // The count of 4 is one from new and three from the pointers. The replacement carries
        // those three over, leaving a with 1 and raising b from 1 to 4.
        EXPECT_EQ(a->getRetainCount(), 4);
        // x is the excepted owner: px moves to b like the others, and just the call to x is left
        // out. An owner can so start a replacement without hearing its own change.
        FPresetPointerList::getGlobal().replacePreset(a, b, &x);
        EXPECT_EQ(px.getPreset(), b);
        EXPECT_EQ(py.getPreset(), b);
        EXPECT_EQ(none.getPreset(), b);
        EXPECT_EQ(a->getRetainCount(), 1);
        EXPECT_EQ(b->getRetainCount(), 4);
        EXPECT_TRUE(x.heard.empty());
        ASSERT_EQ(y.heard.size(), 1u);
        EXPECT_EQ(y.heard[0], std::make_pair(static_cast<CmObject*>(b), 1));
        EXPECT_EQ(dependents(a), 0);
        EXPECT_EQ(dependents(b), 1);

        // applyTo does the same through any one of the pointers.
        auto* c = new StoredSetting(3);
        py.applyTo(c, &y);
        EXPECT_EQ(px.getPreset(), c);
        EXPECT_EQ(x.heard.size(), 1u);
        EXPECT_EQ(y.heard.size(), 1u);
        c->release();
    }
    a->release();
    b->release();
}

TEST_F(PresetPointerTest, ReplacingWithAnObjectAlreadyPointedAtKeepsOneDependency)
{
    auto* a = new StoredSetting(1);
    auto* b = new StoredSetting(2);
    Owner x, y;
    {
        FPresetPointer px(a, &x);
        FPresetPointer py(b, &y);
        // Both pointers end at b, where the list was already a dependent through py. It must
        // notice this when px arrives instead of adding itself again.
        FPresetPointerList::getGlobal().replacePreset(a, b, nullptr);
        EXPECT_EQ(dependents(b), 1);
        // x was told of the replacement, so its record is emptied before counting. y needs no such
        // step: its pointer was at b before, and the replacement told it nothing.
        x.heard.clear();
        b->changed(7);
        EXPECT_EQ(x.heard.size(), 1u) << "a second dependency would tell each owner twice";
        EXPECT_EQ(y.heard.size(), 1u);
        // Replacing nothing: no pointer moves, nobody is told.
        FPresetPointerList::getGlobal().replacePreset(nullptr, a, nullptr);
        EXPECT_EQ(x.heard.size(), 1u);
    }
    a->release();
    b->release();
}

// An owner that, when told, destroys the pointer of another owner.
class Destroyer : public CmObject {
public:
    // Deletes a pointer in the middle of the round of calls, so the list may not rely on entries
    // it gathered before. Clearing victim makes a second call harmless, as deleting null does
    // nothing.
    void update(CmObject*, int32_t) override
    {
        delete victim;
        victim = nullptr;
        ++calls;
    }
    FPresetPointer* victim = nullptr;
    int32_t calls = 0;
};

TEST_F(PresetPointerTest, AnOwnerWhosePointerWentWhileOthersWereToldIsNotCalled)
{
    auto* a = new StoredSetting(1);
    auto* b = new StoredSetting(2);
    Destroyer destroyer;
    Owner victimOwner;
    // Registered ahead of the victim's pointer, because the case needs destroyer to be told while
    // the other is still waiting.
    FPresetPointer first(a, &destroyer);
    destroyer.victim = new FPresetPointer(a, &victimOwner);
    FPresetPointerList::getGlobal().replacePreset(a, b, nullptr);
    EXPECT_EQ(destroyer.calls, 1);
    EXPECT_TRUE(victimOwner.heard.empty());
    EXPECT_EQ(b->getRetainCount(), 2);
    first.setPreset(nullptr);
    a->release();
    b->release();
}

TEST_F(PresetPointerTest, ACopiedPointerIsRegisteredOnItsOwn)
{
    auto* a = new StoredSetting(1);
    Owner x;
    {
        FPresetPointer original(a, &x);
        // The copy takes over preset and owner but registers and retains for itself, hence 2 list
        // entries and 3 references.
        CmObject* copy = original.clone();
        EXPECT_EQ(FPresetPointerList::getGlobal().getCount(), 2);
        EXPECT_EQ(static_cast<FPresetPointer*>(copy)->getOwner(), &x);
        EXPECT_EQ(a->getRetainCount(), 3);
        copy->release();
        EXPECT_EQ(a->getRetainCount(), 2);
        EXPECT_EQ(dependents(a), 1);
    }
    a->release();
}

TEST_F(PresetPointerTest, APointerIsStoredAndReadInBothForms)
{
    auto* a = new StoredSetting(42);
    FPresetPointer pointer(a, nullptr);
    a->release();

    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(pointer.writeTo(archive));
    }
    stream->rewind();
    FPresetPointer read;
    {
        FBinaryArchive archive(stream, false);
        EXPECT_TRUE(read.readFrom(archive, "FShared"));
    }
    stream->release();
    ASSERT_NE(read.getPreset(), nullptr);
    EXPECT_EQ(static_cast<StoredSetting*>(read.getPreset())->value, 42);
    EXPECT_EQ(read.getPreset()->getRetainCount(), 1);

    auto* tree = new FAttributes;
    EXPECT_TRUE(pointer.saveAttributes(*tree));
    FPresetPointer loaded;
    EXPECT_TRUE(loaded.loadAttributes(*tree));
    // Unlike the binary form, the attribute tree hands back the same object, not an equal one, so
    // the addresses are compared.
    EXPECT_EQ(loaded.getPreset(), pointer.getPreset());
    tree->release();
    FAttributes empty;
    EXPECT_TRUE(loaded.loadAttributes(empty)) << "a missing preset is no failure";
}

class MultiPresetTest : public PresetPointerTest {
protected:
    // Makes a multi-preset that is no copy, the kind that can be applied to. addPart takes over
    // the references of the new parts, so the caller releases just the returned object.
    static FMultiPreset* live(int32_t first, int32_t second)
    {
        auto* multi = new FMultiPreset;
        multi->addPart(new StoredSetting(first));
        multi->addPart(new StoredSetting(second));
        return multi;
    }
    static int32_t part(const FMultiPreset& multi, int32_t index)
    {
        return static_cast<StoredSetting*>(multi.getPart(index))->value;
    }
};

TEST_F(MultiPresetTest, ApplyingAStoredCopyReplacesEveryLivePartAndTellsTheHolders)
{
    FMultiPreset* current = live(1, 2);
    // A dialog holds the first part directly, an editor holds the whole multi-preset.
    Owner dialog, editor;
    FPresetPointer dialogPointer(current->getPart(0), &dialog);
    FPresetPointer editorPointer(current, &editor);

    FMultiPreset* stored = live(10, 20);
    auto* copy = static_cast<FMultiPreset*>(stored->clone());
    EXPECT_TRUE(copy->isCopy());
    EXPECT_TRUE(copy->isEqual(stored));
    EXPECT_NE(copy->getPart(0), stored->getPart(0)) << "a copy holds copies";

    // With a copy, applying keeps the current multi-preset and swaps its parts, 1 and 2 for 10 and
    // 20. A pointer to a part moves along, and editor is told once, though two parts changed.
    editorPointer.applyTo(copy, nullptr);
    EXPECT_EQ(part(*current, 0), 10);
    EXPECT_EQ(part(*current, 1), 20);
    EXPECT_EQ(static_cast<StoredSetting*>(dialogPointer.getPreset())->value, 10);
    ASSERT_EQ(dialog.heard.size(), 1u);
    ASSERT_EQ(editor.heard.size(), 1u);
    EXPECT_EQ(editor.heard[0], std::make_pair(static_cast<CmObject*>(current), 1));

    // A copy of another part count changes nothing and tells nobody.
    auto* odd = new FMultiPreset;
    odd->addPart(new StoredSetting(5));
    auto* oddCopy = static_cast<FMultiPreset*>(odd->clone());
    current->apply(oddCopy, nullptr);
    EXPECT_EQ(part(*current, 0), 10);
    EXPECT_EQ(editor.heard.size(), 1u);
    EXPECT_EQ(dialog.heard.size(), 1u);
    // Applying to a copy does nothing either.
    copy->apply(stored, nullptr);
    EXPECT_EQ(part(*copy, 0), 10);

    dialogPointer.setPreset(nullptr);
    editorPointer.setPreset(nullptr);
    for (CmObject* object : {static_cast<CmObject*>(current), static_cast<CmObject*>(stored), static_cast<CmObject*>(copy),
                             static_cast<CmObject*>(odd), static_cast<CmObject*>(oddCopy)})
        object->release();
}

TEST_F(MultiPresetTest, AChangedPartIsReportedUntilTheDeferredChangeWasDelivered)
{
    FMultiPreset* current = live(1, 2);
    Owner editor;
    FPresetPointer editorPointer(current, &editor);
    CmArray changed(0, 4);
    EXPECT_FALSE(current->getChangedParts(changed));

    // Changed twice but listed once: the answer names parts, not events.
    current->getPart(1)->changed(3);
    current->getPart(1)->changed(3);
    EXPECT_TRUE(current->getChangedParts(changed));
    ASSERT_EQ(changed.getCount(), 1);
    EXPECT_EQ(changed.at(0), current->getPart(1));
    EXPECT_TRUE(editor.heard.empty()) << "the multi-preset's own change is deferred";

    // Delivers the two part changes as one call with hint 1, not the part's own hint 3, and
    // empties the record of changed parts.
    FDependencies::getTable().flushDeferred(current);
    ASSERT_EQ(editor.heard.size(), 1u);
    EXPECT_EQ(editor.heard[0], std::make_pair(static_cast<CmObject*>(current), 1));
    CmArray after(0, 4);
    EXPECT_FALSE(current->getChangedParts(after));

    editorPointer.setPreset(nullptr);
    current->release();
}

TEST_F(MultiPresetTest, SettingAPartReplacesItEverywhere)
{
    FMultiPreset* current = live(1, 2);
    Owner dialog;
    FPresetPointer dialogPointer(current->getPart(1), &dialog);
    // Goes the way of a replacement: the pointer to the old part moves to the new one and its
    // owner is told, and the new object's reference passes to the multi-preset.
    current->setPart(1, new StoredSetting(9));
    EXPECT_EQ(part(*current, 1), 9);
    EXPECT_EQ(dialogPointer.getPreset(), current->getPart(1));
    EXPECT_EQ(dialog.heard.size(), 1u);
    current->setPart(5, new StoredSetting(3)); // no such part: nothing (and no leak)
    EXPECT_EQ(current->getPartCount(), 2);
    dialogPointer.setPreset(nullptr);
    current->release();
}

TEST_F(MultiPresetTest, AMultiPresetNeverHoldsItself)
{
    auto* outer = new FMultiPreset;
    auto* inner = new FMultiPreset;
    inner->retain();
    EXPECT_TRUE(outer->addPart(inner));
    // addPart uses up a reference even when it refuses. outer goes from 1 to 2 here and back to 1
    // in addPart, and the same again below.
    outer->retain();
    EXPECT_FALSE(outer->addPart(outer)) << "itself";
    outer->retain();
    // outer already holds inner, so this would close a ring of references in which neither object
    // could be freed.
    EXPECT_FALSE(inner->addPart(outer)) << "through a part";
    EXPECT_EQ(outer->getPartCount(), 1);
    EXPECT_EQ(inner->getPartCount(), 0);
    EXPECT_TRUE(outer->holds(inner));
    EXPECT_FALSE(inner->holds(outer));
    EXPECT_EQ(outer->getRetainCount(), 1) << "a refused part's reference is released";
    inner->release();
    outer->release();

    // Shared parts far more than any setting has: the walk gives up at its bound and
    // answers that they may hold anything (so nothing more is added to them).
    auto* leaves = static_cast<FMultiPreset*>(FMultiPreset().clone());
    for (int32_t i = 0; i < 200; ++i)
        leaves->addPart(new StoredSetting(i));
    auto* wide = static_cast<FMultiPreset*>(FMultiPreset().clone());
    for (int32_t i = 0; i < 60; ++i) {
        leaves->retain();
        EXPECT_TRUE(wide->addPart(leaves));
    }
    auto* probe = new StoredSetting(1);
    // Each of the 60 entries costs a visit for itself and 200 for its parts, 12060 in all. The
    // check keeps the next line meaningful should the bound be raised.
    EXPECT_GT(60 * 201, FMultiPreset::kMaxPartVisits);
    EXPECT_TRUE(wide->holds(probe));
    EXPECT_FALSE(leaves->holds(probe));
    probe->release();
    leaves->release();
    wide->release();
}

TEST_F(MultiPresetTest, BinaryAndAttributeFormsKeepKindAndParts)
{
    FMultiPreset* source = live(4, 5);
    auto* copy = static_cast<FMultiPreset*>(source->clone());
    for (FMultiPreset* multi : {source, copy}) {
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            EXPECT_TRUE(archive.writeSharedObject(multi));
        }
        stream->rewind();
        CmObject* read = nullptr;
        {
            FBinaryArchive archive(stream, false);
            read = archive.readSharedObject("FMultiPreset");
        }
        stream->release();
        ASSERT_NE(read, nullptr);
        auto* back = static_cast<FMultiPreset*>(read);
        EXPECT_EQ(back->isCopy(), multi->isCopy());
        EXPECT_TRUE(back->isEqual(multi));
        back->release();

        FAttributes tree;
        EXPECT_TRUE(multi->saveAttributes(tree));
        FMultiPreset loaded;
        EXPECT_TRUE(loaded.loadAttributes(tree));
        EXPECT_EQ(loaded.isCopy(), multi->isCopy());
        EXPECT_TRUE(loaded.isEqual(multi));
    }
    FAttributes noKind;
    FMultiPreset refused;
    // Here a missing entry is a failure, in contrast to the preset pointer: without its kind the
    // multi-preset cannot be restored.
    EXPECT_FALSE(refused.loadAttributes(noKind));

    // A stream cut inside the parts fails and keeps what was read.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeContents(source));
    }
    // Drops the last two bytes, which belong to the second part. The first can still be read
    // whole, so at most 1 of 2 parts is kept.
    stream->seek(stream->getSize() - 2, 0);
    stream->truncate();
    stream->rewind();
    FMultiPreset cut;
    {
        FBinaryArchive archive(stream, false);
        EXPECT_FALSE(archive.readContents(&cut));
    }
    stream->release();
    EXPECT_LE(cut.getPartCount(), 1);
    source->release();
    copy->release();
}

}} // namespace
} // namespace lumetra
