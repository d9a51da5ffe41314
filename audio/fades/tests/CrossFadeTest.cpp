// Crossfades: the overlap geometry, when an update renders, the adopt-next flag, the
// defaults, the stored record, and the checker that updates a project in idle time.

#include <gtest/gtest.h>

#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/fades/tests/FadeTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FadeEvent;
using test::RecordingJob;
using test::Ref;

int32_t gRenders = 0;
// Stands in for the real renderer and counts how often an update asks for one. No file ever comes
// from it, so a test that needs a rendered file sets it by hand.
MFadeJob* countRender(MCrossFade&, const MContext&, MFadeTarget&)
{
    ++gRenders;
    return new RecordingJob(nullptr, false); // not valid: counted, then dropped
}

// Builds two overlapping events on one track with a crossfade between them. The tests move the
// right event's offset or change the crossfade's flags and then read from gRenders whether an
// update rendered.
class CrossFadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FadeEvent::registerOnce();
        MFadeModifier::resetForTesting();
        MCrossFade::setUpdaterFactory(&countRender);
        gRenders = 0;
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
        // 0 .. 2 s and 1.97 .. 3.97 s: a crossfade of the default 0.03 s.
        left = new FadeEvent(0.0, 2.0, 0.25);
        // The overlap runs from this start, 1.97, to the left event's end at 2.0, which gives the
        // 0.03 s.
        right = new FadeEvent(1.97, 2.0, 0.5);
        left->setParentNode(node);
        right->setParentNode(node);
        // The crossfade is made with the right event as its partner and keeps a reference to it.
        crossfade = new MCrossFade(right);
        left->crossfade = crossfade;
        // The crossfade finds its left event through this link from its partner; without it,
        // length and left start are 0.
        right->previous = left;
    }
    // Factory, modifier and project are process-wide state and are put back here, so that a later
    // test does not count its renders through this fixture or find its root.
    void TearDown() override
    {
        crossfade->release();
        left->release();
        right->release();
        node->release();
        MProject::resetForTesting();
        root->release();
        MCrossFade::setUpdaterFactory(nullptr);
        MFadeModifier::resetForTesting();
        RecordingJob::disposeAll();
    }
    MContext frame() const { return MContext(root, node); }

    MRoot* root = nullptr;
    MListNode* node = nullptr;
    FadeEvent* left = nullptr;
    FadeEvent* right = nullptr;
    MCrossFade* crossfade = nullptr;
};

TEST_F(CrossFadeTest, TheOverlapGivesLengthAndBothStarts)
{
    const MContext context = frame();
    // Compared with a tolerance because 2.0 - 1.97 is not exactly 0.03 in binary.
    EXPECT_NEAR(crossfade->getLength(context), 0.03, 1e-12);
    // The left event's audio starts at offset 0.25 and plays 2.0 s, so the fade begins 0.03 s
    // before its end, at 2.22.
    EXPECT_NEAR(crossfade->getLeftStart(context), 0.25 + 2.0 - 0.03, 1e-12) << "inside the left event's audio";
    EXPECT_DOUBLE_EQ(crossfade->getRightStart(context), 0.5) << "the right event's offset";
    // One reference is the fixture's, the other the crossfade's.
    EXPECT_EQ(right->getRetainCount(), 2) << "the crossfade holds its partner";

    // A missing left event or partner is a valid state that gives zeros, so callers need no check
    // of their own before asking.
    right->previous = nullptr;
    EXPECT_EQ(crossfade->getLength(context), 0.0) << "without a left event";
    EXPECT_EQ(crossfade->getLeftStart(context), 0.0);
    Ref<MCrossFade> empty(new MCrossFade);
    EXPECT_EQ(empty->getLength(context), 0.0);
    EXPECT_EQ(empty->getRightStart(context), 0.0);
    EXPECT_EQ(empty->getLeftCurve(), nullptr) << "an empty crossfade has no curves";
}

TEST_F(CrossFadeTest, AChangedGeometryRendersAndMarkUpToDateAdoptsTheNextChange)
{
    const MContext context = frame();
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 1);
    EXPECT_NEAR(crossfade->getCachedLength(), 0.03, 1e-12);
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 1) << "unchanged: no render";

    // An update compares the geometry with the cached values and ignores differences below 1e-10:
    // 1e-11 is passed over, while the step to 0.75 below renders.
    right->setOffset(0.5 + 1e-11);
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 1) << "within 1e-10";
    right->setOffset(0.75);
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 2) << "a moved partner offset renders anew";

    // The flag lets one changed geometry through without a render. The move from 0.75 to 0.8 is
    // only cached and clears the flag, so the move to 0.9 renders again.
    crossfade->markUpToDate();
    EXPECT_NE(crossfade->getFlags() & MCrossFade::kAdoptNext, 0u);
    right->setOffset(0.8);
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 2) << "the first change is only cached";
    EXPECT_DOUBLE_EQ(crossfade->getCachedRightStart(), 0.8);
    EXPECT_EQ(crossfade->getFlags() & MCrossFade::kAdoptNext, 0u);
    right->setOffset(0.9);
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 3) << "the second renders";

    // The offset stays at 0.9 here, so only the dirty mark can cause this render.
    crossfade->markDirty();
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 4) << "dirty renders without a change";
}

TEST_F(CrossFadeTest, CurvesAndLengthComeFromTheDefaults)
{
    // Nothing set these curves: the constructor that takes a partner loads the defaults, while the
    // one without arguments leaves both null.
    ASSERT_NE(crossfade->getLeftCurve(), nullptr);
    ASSERT_NE(crossfade->getRightCurve(), nullptr);
    EXPECT_DOUBLE_EQ(crossfade->getLeftCurve()->getValue(0.0), 1.0) << "the left curve falls";
    EXPECT_DOUBLE_EQ(crossfade->getLeftCurve()->getValue(1.0), 0.0);
    EXPECT_DOUBLE_EQ(crossfade->getRightCurve()->getValue(0.0), 0.0) << "the right curve rises";
    EXPECT_DOUBLE_EQ(crossfade->getRightCurve()->getValue(1.0), 1.0);
    EXPECT_DOUBLE_EQ(MCrossFade::getDefaultLength(), 0.03);
    ASSERT_TRUE(MCrossFade::setDefaultLength(0.1));
    EXPECT_DOUBLE_EQ(MCrossFade::getDefaultLength(), 0.1);

    auto* stored = new MLinearInterpolator;
    stored->addPoint(MPoint(0, 0.5));
    stored->addPoint(MPoint(1, 0.25));
    // Fits the y range to the points, here 0.25 to 0.5. That differs from 0 to 1, so the checks
    // below can tell a stored range from one set by the crossfade.
    stored->fitRangesToPoints();
    stored->pointsChanged();
    MCrossFade::setDefaultCurves(stored, nullptr);
    // The setter leaves the caller's reference in place, so it is released here.
    stored->release();
    Ref<MCrossFade> made(new MCrossFade(right));
    EXPECT_EQ(made->getLeftCurve()->getYMin(), 0.0) << "a stored curve gets the y range 0 to 1";
    EXPECT_EQ(made->getLeftCurve()->getYMax(), 1.0);
    MInterpolator* l = nullptr;
    MInterpolator* r = nullptr;
    // Both curves come back with a reference for the caller, and a right curve is handed out even
    // though null was stored for it.
    MCrossFade::getDefaultCurves(l, r);
    EXPECT_EQ(l->getYMin(), 0.25) << "the getter leaves the ranges as stored";
    l->release();
    r->release();
    // The stored defaults would outlive this test and change the curves of later crossfades.
    FDefaultPool::removeSection("Crossfade Settings", 0);

    // Setting a curve needs one to replace and never marks dirty.
    Ref<MCrossFade> empty(new MCrossFade);
    // Held by a Ref because the refused call does not take the curve over.
    Ref<MLinearInterpolator> spare(new MLinearInterpolator);
    EXPECT_FALSE(empty->setRightCurve(spare.get()));
    auto* shaped = new MLinearInterpolator;
    shaped->addPoint(MPoint(0, 0));
    shaped->addPoint(MPoint(1, 1));
    shaped->pointsChanged();
    EXPECT_TRUE(crossfade->setRightCurve(shaped));
    EXPECT_FALSE(crossfade->isDirty());
}

TEST_F(CrossFadeTest, TheModeIsStoredAboveTheFlagsAndTheRecordComesBack)
{
    // The mode rides in the flag bits from 4 up; a record with mode 5 and no partner.
    Ref<FAttributes> tree(new FAttributes);
    // Mode 5 sits in the flags as 5 << 4 = 0x50, which leaves the low four bits for the flags
    // proper. That is why the check after reading masks with 0xF.
    tree->setInt("Mode", 5);
    Ref<MCrossFade> loaded(new MCrossFade);
    ASSERT_TRUE(loaded->loadAttributes(*tree));
    EXPECT_EQ(loaded->getMode(), 5u);
    EXPECT_TRUE(loaded->isDirty());

    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(archive.writeObject(loaded.get(), false));
    }
    // The bytes are copied before their stream is released, and the copy must live as long as the
    // stream that reads it.
    std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    auto* in = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(in, false);
        object = archive.readObject("MCrossFade", false);
    }
    in->release();
    // An object of another class turns into null in the cast, and the assertion below then ends
    // the test before it is used.
    Ref<MCrossFade> back(dynamic_cast<MCrossFade*>(object));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getMode(), 5u);
    EXPECT_EQ(back->getFlags() & 0xF, MCrossFade::kDirty) << "only the mode and the dirty flag";
    EXPECT_EQ(back->getPartner(), nullptr);
}

// A stored file that is gone: the crossfade is dirty after the check, renders, and stays a
// placeholder (never handed out) until the new file arrives, so a render that fails plays
// no file that is not there.
TEST_F(CrossFadeTest, AStoredFileThatIsGoneStaysAPlaceholderUntilTheNewFileArrives)
{
    Ref<FAttributes> tree(new FAttributes);
    Ref<FNPath> gone(new FNPath("/nowhere/Fades/CFade00001.wav", kPathFile));
    tree->storeMember("Fade File", gone.get());
    tree->setInt("Fade File Frame Count", 1323);
    // The tree holds just the file and its frame count, so partner and curves are set again
    // afterwards; without the partner there would be no overlap to render.
    ASSERT_TRUE(crossfade->loadAttributes(*tree));
    crossfade->setPartner(right);
    crossfade->loadDefaultCurves();
    ASSERT_NE(crossfade->getFlags() & MCrossFade::kPlaceholder, 0u);
    const MContext context = frame();
    // Loading alone leaves a placeholder. This check looks for the file, finds none and marks the
    // crossfade dirty, which makes the next update render.
    crossfade->checkState(context, left->getClip());
    EXPECT_TRUE(crossfade->isDirty()) << "a stored file that is missing is none";
    EXPECT_EQ(crossfade->getFile(), nullptr);

    // The counted job is not valid and delivers no file, so this is also the state after a render
    // that failed.
    crossfade->update(*left, context);
    EXPECT_EQ(gRenders, 1);
    EXPECT_NE(crossfade->getFlags() & MCrossFade::kPlaceholder, 0u) << "kept while the render runs";
    EXPECT_EQ(crossfade->getFile(), nullptr);

    Ref<FNPath> renderedPath(new FNPath("/nowhere/Fades/CFade00002.wav", kPathFile));
    Ref<AudioFile> rendered(new AudioFile(renderedPath.get()));
    // Setting a file is what clears the placeholder flag, and from then on the file is handed out.
    crossfade->setFile(rendered.get());
    EXPECT_EQ(crossfade->getFlags() & MCrossFade::kPlaceholder, 0u);
    EXPECT_EQ(crossfade->getFile(), rendered.get()) << "the new file is handed out";
}

TEST_F(CrossFadeTest, TheCheckerListsARootOnceAndOneThatCannotResizeHoldsBackTheRest)
{
    test::CountingIdleList idle;
    // The services now point to a local object, so the pointer must be cleared before this test
    // returns.
    MModelServices::instance().idle = &idle;
    MCrossFadeUpdateChecker::resetForTesting();
    MCrossFadeUpdateChecker& checker = MCrossFadeUpdateChecker::instance();
    auto* other = new MRoot(nullptr, "Other");
    other->setFlag(MRoot::kUnattached, false);

    // The same root twice and another one once make two entries, and the checker joins the idle
    // list only with the first.
    MCrossFadeUpdateChecker::checkProject(root);
    MCrossFadeUpdateChecker::checkProject(root);
    checker.addRoot(other);
    EXPECT_EQ(checker.getRootCount(), 2);
    EXPECT_EQ(idle.adds.load(), 1);

    FMessage idleMessage(static_cast<uint32_t>(MCrossFadeUpdateChecker::kIdleMessage));
    // A root that cannot be resized is not skipped: it stays at the front and the other root waits
    // behind it, so a pass changes nothing.
    root->setFlag(MEvent::kSizeLocked, true);
    ASSERT_FALSE(root->canResize());
    checker.handleMessage(&idleMessage);
    EXPECT_EQ(checker.getRootCount(), 2) << "the locked root stays first";
    EXPECT_EQ(checker.getRootAt(0), root);

    root->setFlag(MEvent::kSizeLocked, false);
    // Any button bit that is set holds the pass back; a null function takes the replacement away
    // again.
    MCrossFadeUpdateChecker::setMouseButtons([]() -> uint32_t { return 1; });
    checker.handleMessage(&idleMessage);
    EXPECT_EQ(checker.getRootCount(), 2) << "nothing while a mouse button is down";
    MCrossFadeUpdateChecker::setMouseButtons(nullptr);

    FMessage other1("Something");
    checker.handleMessage(&other1);
    EXPECT_EQ(checker.getRootCount(), 2) << "only idle passes";

    // Each idle pass finishes one root, the first in the list, so the count goes from 2 to 1 and
    // then to 0.
    checker.handleMessage(&idleMessage);
    EXPECT_EQ(checker.getRootCount(), 1);
    EXPECT_EQ(checker.getRootAt(0), other);
    EXPECT_TRUE(idle.has(&checker));
    checker.handleMessage(&idleMessage);
    EXPECT_EQ(checker.getRootCount(), 0);
    EXPECT_FALSE(idle.has(&checker)) << "an empty list leaves the idle list";

    // Reset while the idle list is still installed, then the services drop their pointer to it.
    MCrossFadeUpdateChecker::resetForTesting();
    MModelServices::instance().idle = nullptr;
    other->release();
}

}} // namespace
} // namespace lumetra
