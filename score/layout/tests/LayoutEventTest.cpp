// The layout event of a track combination, the project's layout track and their stored form.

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
// braceStarts, the seven page values, the bracket and the brace mask (from version 1 on), then
// the tree, the identifiers and the form.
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

    // Through the class record, which says version 1.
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
        ASSERT_EQ(back->trackIds->getCount(), 1);
        EXPECT_EQ(back->trackIds->getOwnershipMode(), CmContainer::kModeShared);
        EXPECT_EQ(static_cast<ScTrackID*>(back->trackIds->at(0))->eventId, 9);
        read->release();
    }

    // A body of version 0 (no class record says otherwise) has no masks: it reads with none.
    std::vector<uint8_t> old(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    const size_t masksAt = size_t(nameOnly.getSize()) + 94;
    old.erase(old.begin() + std::ptrdiff_t(masksAt), old.begin() + std::ptrdiff_t(masksAt + 32));
    {
        FMemoryStream in(old.data(), int64_t(old.size()));
        FBinaryArchive archive(&in, false);
        MLayout back;
        ASSERT_TRUE(back.read(archive));
        EXPECT_EQ(back.pageFlags(), MLayout::kOwnBraces);
        EXPECT_EQ(back.bracketMask[0], 0);
        EXPECT_EQ(back.braceMask[3], 0);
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

} // namespace
} // namespace lumetra::test
