// The layout layer's container: a MIDI part of its own class, stored and copied as one.

#include "midi/data/MMidiEvent.h"
#include "score/data/ScLayoutForm.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

TEST(ScLayoutFormTest, AFormIsAMidiPartThatKeepsItsEventsAndItsClassWhenCopiedAndStored)
{
    ScLayoutForm form;
    EXPECT_TRUE(form.isA("MMidiPart"));
    EXPECT_TRUE(form.isA("ScLayoutForm"));
    EXPECT_EQ(form.getEventCount(), 0);
    auto* note = new MMidiNote(64, 90);
    note->setStart(480);
    note->setLength(240);
    form.addEvent(note);

    CmObject* copy = form.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "ScLayoutForm");
    EXPECT_EQ(static_cast<ScLayoutForm*>(copy)->getEventCount(), 1);
    copy->release();

    // Stored as an object, it comes back as a form with its note.
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(&form, true));
    }
    FMemoryStream in(stream.getBuffer(), stream.getSize());
    FBinaryArchive archive(&in, false);
    CmObject* read = archive.readObject("MMidiPart", true);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->getClassName(), "ScLayoutForm");
    ASSERT_EQ(static_cast<ScLayoutForm*>(read)->getEventCount(), 1);
    EXPECT_EQ(static_cast<ScLayoutForm*>(read)->getEvent(0)->getStart(), 480.0);
    read->release();
}

}} // namespace
} // namespace lumetra
