/*
 * Checks that three record classes can be made by name through the class registry, and that
 * containers and events pass their references on correctly. The ownership test counts destructions
 * in one shared integer, so each expectation on it depends on the releases made before it.
 */
#include <gtest/gtest.h>

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FShared.h"
#include "midi/devicemanager/MidiNoteRecords.h"

using namespace lumetra;

namespace {

// Counts its own destruction.
class Watched : public FShared {
public:
    // The counter is borrowed and must outlive the object, because the destructor writes to it.
    explicit Watched(int* gone) : gone_(gone) {}
    ~Watched() override { ++*gone_; }

private:
    int* gone_;
};

} // namespace

TEST(MidiNoteRecords, EachIsMadeByItsClassNameOnItsBase)
{
    struct Case {
        const char* name;
        const char* base;
    } cases[] = {{"NoteProperties", "CmObject"}, {"NoteSet", "CmObject"}, {"PGenericMidiEvent", "PMidiEvent"}};
    for (const Case& c : cases) {
        CmObject* made = FClassRegistry::getRegistry().createObject(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_STREQ(made->getClassName(), c.name);
        EXPECT_STREQ(made->getClassInfo()->getBase()->getName(), c.base);
        made->release();
    }
    NoteProperties record;
    CmStr name;
    record.getName().getString(name);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(record.getNote().getValue(), 0); // -1 asked, clamped to the lowest note
}

TEST(MidiNoteRecords, ASetReleasesItsRecordsAndAnEventItsAttachment)
{
    int gone = 0;
    {
        auto* set = static_cast<NoteSet*>(FClassRegistry::getRegistry().createObject("NoteSet"));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->getNotes().getCount(), 0);
        // The set gets the only reference to each object, so releasing the set has to destroy
        // both.
        set->getNotes().add(new Watched(&gone));
        set->getNotes().add(new Watched(&gone));
        set->release();
    }
    EXPECT_EQ(gone, 2);

    auto* plain = new PGenericMidiEvent;
    EXPECT_EQ(plain->getAttachment(), nullptr);
    plain->release();
    auto* attachment = new Watched(&gone);
    auto* event = new PGenericMidiEvent;
    event->setAttachment(attachment);
    // From here the event's reference alone keeps the attachment alive.
    attachment->release();
    auto* copy = static_cast<PGenericMidiEvent*>(event->clone());
    event->release();
    // The clone shares the attachment and holds its own reference: the count stays at 2 when the
    // original goes and reaches 3 with the copy.
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(copy->getAttachment(), attachment);
    copy->release();
    EXPECT_EQ(gone, 3);
}
