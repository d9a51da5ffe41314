// The layout event of a track combination, the project's layout track and their stored form.

#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FArchive.h"
#include "midi/data/MMidiEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/ScLayoutForm.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

namespace lumetra::test {
namespace {

class LayoutEvent : public BuiltScore {
protected:
    // A score over the first `count` of three tracks named Piano, Bass and Strings.
    void scoreOver(int32_t count)
    {
        if (score)
            score->release();
        score = nullptr;
        if (tracks.empty()) {
            build({{{0, 480, 60}}, {{0, 480, 40}}, {{0, 480, 50}}}, 4, 2);
            const char* names[] = {"Piano", "Bass", "Strings"};
            for (int16_t i = 0; i < 3; ++i) {
                tracks.push_back(context->trackAt(i));
                tracks.back()->setName(names[i]);
            }
            all = parts;
            score->release();
        }
        open(std::vector<MContext*>(all.begin(), all.begin() + count));
        score = new Score(&frame, context);
        score->init(0);
    }
    PLayoutTrack* layouts() const { return PLayoutTrack::existing(root); }
    // The score's layout as the engine takes it: found or made, then bound to its tracks.
    MLayout* layoutOf()
    {
        MLayout* layout = MLayout::findOrCreate(*score);
        if (layout)
            layout->update(*score);
        return layout;
    }

    std::vector<MTrackEvent*> tracks;
    std::vector<MContext*> all;
};

TEST_F(LayoutEvent, ANewLayoutNamesEveryStaffAndStartsNoBraces)
{
    MLayout layout;
    EXPECT_STREQ(layout.getName(), "Layout ");
    for (int32_t k = 0; k < 128; ++k) {
        EXPECT_TRUE(MLayout::testBit(layout.namedStaves, k)) << k;
        EXPECT_FALSE(MLayout::testBit(layout.braceStarts, k)) << k;
        EXPECT_FALSE(MLayout::testBit(layout.groupStarts, k)) << k;
    }
    EXPECT_FALSE(MLayout::testBit(layout.namedStaves, 128));
    EXPECT_FALSE(MLayout::testBit(layout.namedStaves, -1));
    EXPECT_EQ(std::vector<int16_t>(std::begin(layout.pageValues), std::end(layout.pageValues)),
              (std::vector<int16_t>{0, -80, 0, 1, 0, 100, 0}));
    EXPECT_EQ(layout.getStart(), 0.0);
    layout.setStart(480.0);
    EXPECT_EQ(layout.getStart(), 0.0);
    MLayout::setBit(layout.braceStarts, 33, true);
    EXPECT_EQ(layout.braceStarts[1], 2);
    MLayout::setBit(layout.braceStarts, 128, true);
    EXPECT_EQ(layout.braceStarts[3], 0);
}

TEST_F(LayoutEvent, AScoreFindsTheLayoutOfExactlyItsTracksElseANewOne)
{
    scoreOver(2);
    MLayout* first = layoutOf();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName(), "Layout Piano");
    EXPECT_EQ(first->trackIds->getCount(), 2);
    ASSERT_NE(layouts(), nullptr);
    EXPECT_EQ(layouts()->getEventCount(), 1);
    EXPECT_EQ(root->getAttributes().getObject(PLayoutTrack::kAttributeId), layouts());
    // Again over the same tracks: the same layout.
    scoreOver(2);
    EXPECT_EQ(layoutOf(), first);
    EXPECT_EQ(layouts()->getEventCount(), 1);
    // One more track: no match, even though the first two match.
    scoreOver(3);
    MLayout* three = layoutOf();
    EXPECT_NE(three, first);
    EXPECT_EQ(three->trackIds->getCount(), 3);
    // One fewer: none either.
    scoreOver(1);
    MLayout* one = layoutOf();
    EXPECT_NE(one, first);
    EXPECT_NE(one, three);
    EXPECT_EQ(layouts()->getEventCount(), 3);
    // A track on two staves still has one identifier.
    scoreOver(2);
    score->setStavesOfTrack(0, 2);
    MLayout split;
    split.bindTracks(*score);
    EXPECT_EQ(split.trackIds->getCount(), 2);
    EXPECT_TRUE(split.matches(*score));
}

TEST_F(LayoutEvent, ADeletedTracksLayoutStaysUnmatched)
{
    scoreOver(2);
    MLayout* both = layoutOf();
    score->release();
    score = nullptr;
    root->deleteTracks({tracks[1]});
    // The remaining track and the third: the identifier of the deleted track names nothing.
    std::vector<MContext*> kept{all[0], all[2]};
    open(kept);
    score = new Score(&frame, context);
    score->init(0);
    EXPECT_FALSE(both->matches(*score));
    MLayout* made = layoutOf();
    EXPECT_NE(made, both);
    EXPECT_EQ(layouts()->getEventCount(), 2);
    EXPECT_EQ(static_cast<ScTrackID*>(both->trackIds->at(1))->resolve(root), nullptr);
}

TEST_F(LayoutEvent, TheLayoutTrackTakesOnlyLayouts)
{
    PLayoutTrack* track = PLayoutTrack::forRoot(root);
    EXPECT_EQ(PLayoutTrack::forRoot(root), track);
    EXPECT_FALSE(track->insertEvent(nullptr));
    auto* note = new MMidiNote(60, 100);
    EXPECT_FALSE(track->insertEvent(note));
    note->release();
    auto* a = new MLayout;
    auto* b = new MLayout;
    EXPECT_TRUE(track->insertEvent(a));
    EXPECT_TRUE(track->insertEvent(b));
    EXPECT_EQ(track->getEvent(0), a);
    EXPECT_EQ(track->getEvent(1), b);
    MAccessor* accessor = track->createAccessor(MDataNode::kWrite);
    EXPECT_EQ(accessor->indexOf(b), 1);
    EXPECT_EQ(accessor->current(), a);
    EXPECT_TRUE(accessor->remove(a));
    EXPECT_EQ(accessor->indexOf(a), -1);
    EXPECT_EQ(accessor->count(), 1);
    accessor->release();
    // The removed layout is still alive for its holder.
    EXPECT_STREQ(a->getName(), "Layout ");
    a->release();
    b->release();
}

// A layout's body: the name, groupStarts and the two records, namedStaves before
// braceStarts, the seven page values, the bracket and the brace mask (from version 1 on), the
// default distances of curly braces and of brackets (from version 2 on), then the tree, the
// identifiers and the form.
TEST_F(LayoutEvent, ALayoutStoresNamedStavesBeforeBraceStartsAndReadsBackWhole)
{
    MLayout layout;
    layout.name = "Layout X";
    layout.groupStarts[0] = 0x01020304;
    layout.pageRecord1[3] = 7;
    layout.namedStaves[0] = 0x11121314;
    layout.braceStarts[0] = 0x21222324;
    layout.pageValues[6] = MLayout::kOwnBraces;
    layout.bracketMask[0] = 0x31323334;
    layout.braceMask[3] = 0x41424344;
    layout.braceDistances[0] = -40.0f;
    layout.braceDistances[1] = -136.5f;
    layout.trackIds->add(new ScTrackID(9));
    static_cast<ScTrackID*>(layout.trackIds->at(0))->release();
    FMemoryStream nameOnly;
    {
        FBinaryArchive archive(&nameOnly, true);
        ASSERT_TRUE(archive.writeString(layout.name));
    }
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeContents(&layout));
    }
    const uint8_t* bytes = stream.getBuffer() + nameOnly.getSize();
    auto word = [&bytes](int32_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    EXPECT_EQ(word(0), 0x01020304u);
    EXPECT_EQ(word(16 + 12), 7u);
    EXPECT_EQ(word(48), 0x11121314u);
    EXPECT_EQ(word(64), 0x21222324u);
    EXPECT_EQ(bytes[80 + 12], 0);
    EXPECT_EQ(bytes[80 + 13], 8);
    EXPECT_EQ(word(94), 0x31323334u);
    EXPECT_EQ(word(110 + 12), 0x41424344u);
    EXPECT_EQ(word(126), std::bit_cast<uint32_t>(-40.0f));
    EXPECT_EQ(word(130), std::bit_cast<uint32_t>(-136.5f));

    // Through the class record, which says version 2.
    FMemoryStream whole;
    {
        FBinaryArchive archive(&whole, true);
        ASSERT_TRUE(archive.writeObject(&layout, true));
    }
    {
        FMemoryStream in(whole.getBuffer(), whole.getSize());
        FBinaryArchive archive(&in, false);
        CmObject* read = archive.readObject("MLayout", true);
        auto* back = dynamic_cast<MLayout*>(read);
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->getName(), "Layout X");
        EXPECT_EQ(back->namedStaves[0], 0x11121314);
        EXPECT_EQ(back->braceStarts[0], 0x21222324);
        EXPECT_EQ(back->pageRecord1[3], 7);
        EXPECT_EQ(back->pageFlags(), MLayout::kOwnBraces);
        EXPECT_EQ(back->bracketMask[0], 0x31323334);
        EXPECT_EQ(back->braceMask[3], 0x41424344);
        EXPECT_EQ(back->braceDistances[0], -40.0f);
        EXPECT_EQ(back->braceDistances[1], -136.5f);
        ASSERT_EQ(back->trackIds->getCount(), 1);
        EXPECT_EQ(back->trackIds->getOwnershipMode(), CmContainer::kModeShared);
        EXPECT_EQ(static_cast<ScTrackID*>(back->trackIds->at(0))->eventId, 9);
        read->release();
    }

    // A body of version 0 (no class record says otherwise) has no masks and no distances: it
    // reads with no groups and the default distances.
    std::vector<uint8_t> old(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    const size_t masksAt = size_t(nameOnly.getSize()) + 94;
    old.erase(old.begin() + std::ptrdiff_t(masksAt), old.begin() + std::ptrdiff_t(masksAt + 32 + 8));
    {
        FMemoryStream in(old.data(), int64_t(old.size()));
        FBinaryArchive archive(&in, false);
        MLayout back;
        ASSERT_TRUE(back.read(archive));
        EXPECT_EQ(back.pageFlags(), MLayout::kOwnBraces);
        EXPECT_EQ(back.bracketMask[0], 0);
        EXPECT_EQ(back.braceMask[3], 0);
        EXPECT_EQ(back.braceDistances[0], MLayout::kDefaultBraceDistances[0]);
        EXPECT_EQ(back.braceDistances[1], MLayout::kDefaultBraceDistances[1]);
        ASSERT_EQ(back.trackIds->getCount(), 1);
    }

    // Cut anywhere, the read fails and the layout keeps what it had.
    for (int64_t cut = 0; cut < int64_t(old.size()); ++cut) {
        FMemoryStream part(old.data(), cut);
        FBinaryArchive cutArchive(&part, false);
        MLayout target;
        EXPECT_FALSE(target.read(cutArchive)) << cut;
        EXPECT_STREQ(target.getName(), "Layout ") << cut;
        EXPECT_EQ(target.trackIds->getCount(), 0) << cut;
    }
    for (int64_t cut = 0; cut < whole.getSize(); ++cut) {
        FMemoryStream part(whole.getBuffer(), cut);
        FBinaryArchive cutArchive(&part, false);
        CmObject* read = cutArchive.readObject("MLayout", true);
        EXPECT_EQ(read, nullptr) << cut;
        if (read)
            read->release();
    }
}

// A binary archive that answers one stored version for every class, as a class record would.
class ArchiveOfVersion : public FBinaryArchive {
public:
    ArchiveOfVersion(FStream* stream, int32_t version) : FBinaryArchive(stream, false), version_(version) {}
    int32_t getStoredClassVersion(const char*) override { return version_; }

private:
    int32_t version_;
};

// The stored default distances: a layout of version 1 reads its masks and takes the default
// distances; one of version 2 reads both distances when each is a number within a page's
// reach either side of the system (32767 units) and is refused otherwise, keeping what it had.
TEST_F(LayoutEvent, TheBracesDefaultDistancesAreReadWithinAPagesReachOrTheLayoutIsRefused)
{
    MLayout layout;
    layout.braceMask[0] = 0x3;
    FMemoryStream nameOnly;
    {
        FBinaryArchive archive(&nameOnly, true);
        ASSERT_TRUE(archive.writeString(layout.name));
    }
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeContents(&layout));
    }
    const size_t distancesAt = size_t(nameOnly.getSize()) + 126;
    const std::vector<uint8_t> body(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    {
        std::vector<uint8_t> first = body;
        first.erase(first.begin() + std::ptrdiff_t(distancesAt), first.begin() + std::ptrdiff_t(distancesAt + 8));
        FMemoryStream in(first.data(), int64_t(first.size()));
        ArchiveOfVersion archive(&in, 1);
        MLayout back;
        back.braceDistances[0] = 5.0f;
        ASSERT_TRUE(back.read(archive));
        EXPECT_EQ(back.braceMask[0], 0x3);
        EXPECT_EQ(back.braceDistances[0], MLayout::kDefaultBraceDistances[0]) << "version 1";
        EXPECT_EQ(back.braceDistances[1], MLayout::kDefaultBraceDistances[1]);
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float distance;
        bool read;
    };
    for (const Case c : {Case{32767.0f, true}, Case{32766.0f, true}, Case{32768.0f, false}, Case{-32767.0f, true},
                         Case{-32766.0f, true}, Case{-32768.0f, false}, Case{0.0f, true}, Case{inf, false},
                         Case{-inf, false}, Case{nan, false}}) {
        for (const size_t which : {size_t(0), size_t(1)}) {
            std::vector<uint8_t> bytes = body;
            const uint32_t bits = std::bit_cast<uint32_t>(c.distance);
            for (int i = 0; i < 4; ++i)
                bytes[distancesAt + 4 * which + size_t(i)] = uint8_t(bits >> (24 - 8 * i));
            FMemoryStream in(bytes.data(), int64_t(bytes.size()));
            ArchiveOfVersion archive(&in, 2);
            MLayout back;
            back.name = "kept";
            EXPECT_EQ(back.read(archive), c.read) << c.distance << " as distance " << which;
            if (c.read) {
                EXPECT_EQ(back.braceDistances[which], c.distance) << which;
                EXPECT_EQ(back.braceDistances[1 - which], MLayout::kDefaultBraceDistances[1 - which]) << which;
            } else {
                EXPECT_STREQ(back.getName(), "kept") << c.distance;
                EXPECT_EQ(back.braceMask[0], 0) << c.distance;
                EXPECT_EQ(back.braceDistances[which], MLayout::kDefaultBraceDistances[which]) << c.distance;
            }
        }
    }
}

// The default distance's command swaps one kind's distance with the layout's and tells the
// layout's dependents that the lines start with other braces; undo is the same swap again. A
// distance off the page changes nothing.
TEST_F(LayoutEvent, TheBraceDistanceCommandSwapsOneKindsDefaultAndUndoPutsItBack)
{
    struct Listener : CmObject {
        CmObject* clone() const override { return nullptr; }
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
        std::vector<int32_t> hints;
    } listener;
    auto* layout = new MLayout;
    layout->addDependent(&listener);
    auto* command = new LayoutBraceDistance(layout, 0, -24.0f);
    command->execute();
    EXPECT_EQ(layout->braceDistances[0], -24.0f);
    EXPECT_EQ(layout->braceDistances[1], MLayout::kDefaultBraceDistances[1]) << "the brackets' stays";
    command->undo();
    EXPECT_EQ(layout->braceDistances[0], MLayout::kDefaultBraceDistances[0]);
    auto* brackets = new LayoutBraceDistance(layout, 1, -32767.0f);
    brackets->execute();
    EXPECT_EQ(layout->braceDistances[1], -32767.0f);
    EXPECT_EQ(layout->braceDistances[0], MLayout::kDefaultBraceDistances[0]);
    EXPECT_EQ(listener.hints, std::vector<int32_t>(3, LayoutBraceGroups::kChangedHint));
    auto* beyond = new LayoutBraceDistance(layout, 1, -32768.0f);
    beyond->execute();
    EXPECT_EQ(layout->braceDistances[1], -32767.0f);
    EXPECT_EQ(listener.hints.size(), 3u) << "nothing changed, nothing told";
    for (MCommand* c : {static_cast<MCommand*>(command), static_cast<MCommand*>(brackets), static_cast<MCommand*>(beyond)})
        c->release();
    layout->removeDependent(&listener);
    layout->release();
}

// The brace groups' command swaps both masks whole and the names-beside flag alone, and tells
// the layout's dependents; undo is the same swap again.
TEST_F(LayoutEvent, TheBraceGroupsCommandSwapsBothMasksAndUndoPutsThemBack)
{
    struct Listener : CmObject {
        CmObject* clone() const override { return nullptr; }
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
        std::vector<int32_t> hints;
    } listener;
    auto* layout = new MLayout;
    layout->bracketMask[1] = 7;
    layout->addDependent(&listener);
    const int32_t brackets[MLayout::kSetWords] = {0x21, 0, 0, 0}, braces[MLayout::kSetWords] = {0, 0, 0, 0x9};
    layout->pageValues[6] = MLayout::kOwnBraces;
    auto* command = new LayoutBraceGroups(layout, brackets, braces, true);
    command->execute();
    EXPECT_EQ(layout->bracketMask[0], 0x21);
    EXPECT_EQ(layout->bracketMask[1], 0) << "the whole mask is replaced";
    EXPECT_EQ(layout->braceMask[3], 0x9);
    EXPECT_EQ(layout->pageFlags(), MLayout::kOwnBraces | MLayout::kNamesBeside) << "the other flags stay";
    command->undo();
    EXPECT_EQ(layout->bracketMask[0], 0);
    EXPECT_EQ(layout->bracketMask[1], 7);
    EXPECT_EQ(layout->braceMask[3], 0);
    EXPECT_EQ(layout->pageFlags(), MLayout::kOwnBraces);
    EXPECT_EQ(listener.hints, (std::vector<int32_t>{LayoutBraceGroups::kChangedHint, LayoutBraceGroups::kChangedHint}));
    command->release();
    layout->removeDependent(&listener);
    layout->release();
}

TEST_F(LayoutEvent, TheLayoutTrackKeepsItsLayoutsInOrderThroughItsStoredForm)
{
    scoreOver(2);
    MLayout* first = layoutOf();
    first->markerTree->buildSystems(*score, score->rangeStart, score->rangeEnd, 1, 2, 65.0f);
    scoreOver(3);
    MLayout* second = layoutOf();
    second->pageValues[2] = 2;
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(layouts(), true));
    }
    FMemoryStream in(stream.getBuffer(), stream.getSize());
    FBinaryArchive archive(&in, false);
    CmObject* read = archive.readObject("PLayoutTrack", true);
    auto* back = dynamic_cast<PLayoutTrack*>(read);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getEventCount(), 2);
    auto* a = static_cast<MLayout*>(back->getEvent(0));
    auto* b = static_cast<MLayout*>(back->getEvent(1));
    EXPECT_STREQ(a->getName(), "Layout Piano");
    EXPECT_EQ(a->markerTree->systemCount(), 2);
    EXPECT_EQ(a->markerTree->firstSystem()->staffCount(), 2);
    EXPECT_EQ(a->trackIds->getCount(), 2);
    EXPECT_EQ(b->trackIds->getCount(), 3);
    EXPECT_EQ(b->pageValues[2], 2);
    EXPECT_TRUE(a->form->isA("ScLayoutForm"));
    // The identifiers name the same tracks in the same root.
    EXPECT_TRUE(a->matches(*score) == false);
    EXPECT_TRUE(b->matches(*score));
    read->release();
}

// A stored layout track whose second layout names the first among its lines (a reference back
// to the first layout's record, between its two lines) is refused whole: the first layout is
// the track's list's already, and a list of lines chaining it too would leave it linked to
// lines freed with the refused layout. The bytes are a seed of the layout reader's fuzz target.
TEST_F(LayoutEvent, AStoredLayoutThatNamesAnotherLayoutAmongItsLinesIsRefused)
{
    scoreOver(2);
    MLayout* shown = layoutOf();
    shown->markerTree->buildSystems(*score, score->rangeStart, score->rangeEnd, 1, 2, 65.0f);
    ASSERT_EQ(shown->markerTree->systemCount(), 2);
    auto* first = static_cast<MLayout*>(shown->clone());
    auto* second = static_cast<MLayout*>(shown->clone());
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        FByteStream* out = archive.getStream();
        ASSERT_TRUE(out->writeInt16(CmContainer::kModeShared) && out->writeInt32(2));
        ASSERT_TRUE(archive.writeObject(first, true));
        CmIDLinkedList& lines = second->markerTree->systems;
        ASSERT_TRUE(lines.insertAfter(lines.getFirst(), first));
        ASSERT_TRUE(archive.writeObject(second, true));
        first->retain(); // the lines' release as it leaves them
        ASSERT_TRUE(lines.unlink(first));
    }
    ASSERT_EQ(second->markerTree->systemCount(), 2);
    first->release();
    second->release();
    const std::vector<uint8_t> bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    // LUMETRA_WRITE_LAYOUT_SEED=FILE writes the bytes: the seed is made so.
    if (const char* seed = std::getenv("LUMETRA_WRITE_LAYOUT_SEED")) {
        std::ofstream(seed, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    FMemoryStream in(stream.getBuffer(), stream.getSize());
    {
        FBinaryArchive archive(&in, false);
        auto* track = new PLayoutTrack;
        EXPECT_FALSE(archive.readContents(track));
        EXPECT_EQ(track->getEventCount(), 0);
        track->release();
    }
    FArchive::releaseKeptObjects();
}

} // namespace
} // namespace lumetra::test
