// Programs without the Audio menu (the command-line tool) still open projects with audio
// parts: the edit commands' registration brings the classes and the maker that gluing
// uses, and the parts hand out the audio events' operations until the menu's are there.
#include "audio/editing/MAudioPartEvent.h"
#include "foundation/object/FAutoRelease.h"
#include "model/MAccessor.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class AudioPartStoreTest : public AudioFixture {};

TEST_F(AudioPartStoreTest, APartReadsBackAndGluingMakesOneWithoutTheAudioMenu)
{
    PAudioClip* clip = makeClip("clip", 44100.0, 1000);
    FReleasedPtr<MAudioPartEvent> part(new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds)));
    part->setStart(2.0);
    part->setLength(1.0);
    part->setZOrder(5);
    ASSERT_TRUE(part->getNode()->addEvent(makeEvent(clip, 0.0, 0.0, 500.0)));
    EXPECT_EQ(part->getOperations(), &audioEventOperations());

    FReleasedPtr<CmObject> back(read(write(part.get()), "MAudioPartEvent", &MAudioEvent::archiveClasses()));
    auto* loaded = dynamic_cast<MAudioPartEvent*>(back.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getZOrder(), 5);
    MAccessor* reader = loaded->getNode()->createAccessor(MAccessor::kRead);
    auto* event = dynamic_cast<MAudioEvent*>(reader->next());
    reader->release();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getLength(), 500.0);

    // The fixture set the hooks back; the registration's maker is what gluing uses.
    installAudioPartMaker();
    PAudioClip* other = makeClip("other", 44100.0, 44100);
    MAudioEvent* a = place(makeEvent(clip, 0.0, 0.0, 500.0));
    MAudioEvent* b = place(makeEvent(other, 1.0, 0.0, 500.0));
    FReleasedPtr<MEvent> glued(a->glue(frame(), b));
    EXPECT_NE(dynamic_cast<MAudioPartEvent*>(glued.get()), nullptr);
    clip->release();
    other->release();
}

}} // namespace
} // namespace lumetra::test
