#include "devices/core/PDeviceNode.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaults.h"
#include "model/MContext.h"
#include "model/MMarkerEvent.h"
#include "midi/logical/LogicalPreset.h"
#include "project/browser/LeEventFilter.h"
#include "project/browser/tests/BrowserTestSupport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Link = PArrBrowseLink;

class BrowserModelTest : public test::BrowserProject {
protected:
    // The root link of the tree.
    Link* rootLink() const { return linkOf(tree->getRoot()); }
    std::unique_ptr<Link, void (*)(Link*)> own(Link* link)
    {
        return {link, [](Link* l) { l->release(); }};
    }
};

// A project with tracks of several kinds: the root lists its tracks in order, a
// track with automation data as a container of "Track Data" and "Automation", a
// device track directly as an automation group, then the tempo and signature
// tracks, all in the given order.
TEST_F(BrowserModelTest, TheRootListsTracksGroupsAndTheMasterTracksInOrder)
{
    makeInformer();
    ASSERT_NE(bassVolume, nullptr);
    ASSERT_NE(groupVolume, nullptr);
    Children children;
    childrenOf(rootLink(), children);
    ASSERT_TRUE(children.result);
    EXPECT_EQ(children.flags & 0x2, 0x2);
    const struct {
        CmObject* object;
        uint32_t kind;
        const char* title;
    } expected[] = {
        {keys, Link::kTrack | Link::kMidiTrack, "Keys"},
        {bass, Link::kTrack | Link::kMidiTrack | Link::kWithAutomation, "Bass"},
        {group, Link::kTrack | Link::kDeviceTrack | Link::kAutomationGroup, "Group 1"},
        {folder, Link::kTrack | Link::kFolderTrack, "Folder"},
        {root->getTempoTrack(), Link::kTrack | Link::kTempoTrack, "Tempo Track"},
        {root->getSignatureTrack(), Link::kTrack | Link::kSignatureTrack, "Signature Track"},
    };
    ASSERT_EQ(children.count(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < children.count(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(children.at(i)->getObject(), expected[i].object);
        EXPECT_EQ(children.at(i)->getKind(), expected[i].kind);
        EXPECT_EQ(title(children.at(i)), expected[i].title);
        EXPECT_NE(children.at(i)->getContext(), nullptr);
    }

    // The track with automation: its data, then its automation lanes.
    Children groups;
    childrenOf(children.at(1), groups);
    ASSERT_EQ(groups.count(), 2);
    EXPECT_EQ(groups.flags & 0x2, 0x2);
    EXPECT_EQ(groups.at(0)->getKind(), Link::kTrack | Link::kMidiTrack | Link::kTrackData);
    EXPECT_EQ(title(groups.at(0)), "Track Data");
    EXPECT_EQ(groups.at(1)->getKind(), Link::kTrack | Link::kMidiTrack | Link::kAutomationGroup);
    EXPECT_EQ(title(groups.at(1)), "Automation");
    // Both groups show the track itself; the data group lists its parts.
    EXPECT_EQ(groups.at(0)->getObject(), bass);
    Children parts;
    childrenOf(groups.at(0), parts);
    ASSERT_EQ(parts.count(), 1);
    EXPECT_EQ(parts.at(0)->getObject(), bassPart);
    EXPECT_EQ(parts.at(0)->getKind(), Link::kPart | Link::kMidiPart);
    Children lanes;
    childrenOf(groups.at(1), lanes);
    ASSERT_EQ(lanes.count(), 1);
    EXPECT_EQ(lanes.at(0)->getObject(), bassVolume);
    EXPECT_EQ(lanes.at(0)->getKind(), Link::kTrack | Link::kAutomationTrack);

    // The device track's children are its automation lanes.
    Children deviceLanes;
    childrenOf(children.at(2), deviceLanes);
    ASSERT_EQ(deviceLanes.count(), 1);
    EXPECT_EQ(deviceLanes.at(0)->getObject(), groupVolume);
    EXPECT_EQ(deviceLanes.flags & 0x2, 0x2);

    // A part's children are left to the tree's order; the tempo track's keep
    // theirs.
    Children notes;
    childrenOf(parts.at(0), notes);
    EXPECT_EQ(notes.flags & 0x2, 0);
    Children tempos;
    childrenOf(children.at(4), tempos);
    EXPECT_TRUE(tempos.result);
    EXPECT_EQ(tempos.flags & 0x2, 0x2);
    ASSERT_GE(tempos.count(), 1);
    EXPECT_EQ(tempos.at(0)->getKind(), Link::kTempoEvent);
    // Tempo and signature events have no title.
    EXPECT_EQ(title(tempos.at(0)), "<none>");
    Children signatures;
    childrenOf(children.at(5), signatures);
    ASSERT_GE(signatures.count(), 1);
    EXPECT_EQ(signatures.at(0)->getKind(), Link::kSignatureEvent);
    EXPECT_EQ(title(signatures.at(0)), "<none>");
}

// Every kind of event below its container, with the flags the browser tests by
// value.
TEST_F(BrowserModelTest, EventsBelowAPartAreClassifiedByKind)
{
    makeInformer();
    auto part = own(new Link(nullptr, keysPart, 0));
    // A part link without a parent: classified as a part, with no context.
    EXPECT_EQ(part->getKind(), Link::kPart | Link::kMidiPart);
    const struct {
        MEvent* event;
        uint32_t kind;
    } cases[] = {
        {note, Link::kMidiEvent | Link::kMidiNote},
        {controller, Link::kMidiEvent | Link::kMidiController},
        {poly, Link::kMidiEvent | Link::kPolyPressure},
        {program, Link::kMidiEvent},
        {bend, Link::kMidiEvent},
        {sysex, Link::kMidiEvent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event->getClassName());
        auto link = own(new Link(part.get(), c.event, 0));
        EXPECT_EQ(link->getKind(), c.kind);
        EXPECT_EQ(link->getContext(), nullptr);
        // Classified without a MIDI part above, by exact class.
        EXPECT_EQ(Link::classify(c.event, 0x8000000), c.kind);
    }
    MMarkerEvent marker;
    MRangeMarkerEvent range;
    MParamEvent point(1.0, 0.5f, false);
    const struct {
        MEvent* event;
        uint32_t kind;
        bool positionMarker;
    } others[] = {
        {&marker, Link::kMarker, true},
        {&range, Link::kMarker, false},
        {&point, Link::kParamEvent, false},
        {root->getTempoTrack()->getNode()->getEvent(0), Link::kTempoEvent, false},
        {root->getSignatureTrack()->getNode()->getEvent(0), Link::kSignatureEvent, false},
        {keysPart, Link::kPart | Link::kMidiPart, false},
        {root, Link::kPart, false},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.event->getClassName());
        EXPECT_EQ(Link::classify(c.event, 0x8000000), c.kind);
        EXPECT_EQ(Link::isPositionMarker(c.event), c.positionMarker);
    }
    // The caller's flags stay with tracks only.
    EXPECT_EQ(Link::classify(keys, Link::kWithAutomation), Link::kTrack | Link::kMidiTrack | Link::kWithAutomation);
    EXPECT_EQ(Link::classify(bassVolume, 0), Link::kTrack | Link::kAutomationTrack);
    EXPECT_EQ(Link::classify(nullptr, 0), 0u);
}

TEST_F(BrowserModelTest, LinksAreEqualToTheirObjectItsNodeAndOtherLinksOfIt)
{
    makeInformer();
    auto a = own(new Link(rootLink(), keys, 0));
    auto b = own(new Link(rootLink(), keys, Link::kWithAutomation));
    auto other = own(new Link(rootLink(), bass, 0));
    EXPECT_TRUE(a->isEqual(keys));
    EXPECT_TRUE(a->isEqual(keys->getNode()));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(other.get()));
    EXPECT_FALSE(a->isEqual(bass));
    EXPECT_FALSE(a->isEqual(nullptr));
    // A clone keeps object, kind and context.
    auto copy = own(static_cast<Link*>(b->clone()));
    EXPECT_EQ(copy->getObject(), keys);
    EXPECT_EQ(copy->getKind(), b->getKind());
    EXPECT_EQ(copy->getContext(), b->getContext());
    // The track of a link: the context's, the object itself, or up the chain.
    auto part = own(new Link(a.get(), keysPart, 0));
    EXPECT_EQ(part->getTrack(), keys);
    EXPECT_EQ(a->getTrack(), keys);
    auto loose = own(new Link(nullptr, keysPart, 0));
    EXPECT_EQ(loose->getContext(), nullptr);
    EXPECT_EQ(loose->getTrack(), keys);
    auto noteLink = own(new Link(part.get(), note, 0));
    EXPECT_EQ(noteLink->getTrack(), nullptr);
}

// The view, insert and filter kind of each kind of container, in the order the tests are made.
TEST_F(BrowserModelTest, ContainersChooseTheirViewInsertAndFilterKinds)
{
    makeInformer();
    Children top;
    childrenOf(rootLink(), top);
    Children groups;
    childrenOf(top.at(1), groups);
    Children lanes;
    childrenOf(groups.at(1), lanes);
    auto part = own(new Link(top.at(0), keysPart, 0));
    auto noteLink = own(new Link(part.get(), note, 0));
    auto folderLink = own(new Link(rootLink(), folder, 0));
    MMarkerEvent marker;
    auto markerLink = own(new Link(rootLink(), &marker, 0));
    const struct {
        const char* what;
        CmObject* link;
        int32_t view, insert, filter;
    } cases[] = {
        {"no link", nullptr, 9, 7, 0},
        {"root", rootLink(), 12, 7, 0},
        {"MIDI track", top.at(0), 11, 1, 0},
        {"track with automation", top.at(1), 9, 1, 0},
        {"track data", groups.at(0), 11, 1, 0},
        {"automation group", groups.at(1), 9, 1, 0},
        {"automation track", lanes.at(0), 8, 0, 0},
        {"device track", top.at(2), 9, 0, 0},
        {"folder track", folderLink.get(), 1, 0, 0},
        {"tempo track", top.at(4), 6, 5, 0},
        {"signature track", top.at(5), 7, 6, 0},
        {"MIDI part", part.get(), 5, 4, 100},
        {"MIDI note", noteLink.get(), 1, 0, 0},
        {"marker", markerLink.get(), 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(informer->getViewKind(c.link), c.view);
        EXPECT_EQ(informer->getInsertKind(c.link), c.insert);
        EXPECT_EQ(informer->getFilterKind(c.link), c.filter);
    }
    EXPECT_EQ(informer->getViewKindOfEntry(nullptr), 9);
    EXPECT_EQ(informer->getViewKindOfEntry(tree->getRoot()), 12);
}

// The eleven default column sets exactly as stored, and the keys of the view kinds.
TEST_F(BrowserModelTest, DefaultColumnSetsAreStoredUnderTheViewKeys)
{
    FDefaults* section = FDefaultPool::getSection(PArrInformer::kSection, PArrInformer::kSectionVersion, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("Sync Selection"), 1);
    int32_t midiFilter = -1;
    EXPECT_TRUE(section->lookupInt("Midi Filter", midiFilter));
    EXPECT_EQ(midiFilter, 0);
    EXPECT_TRUE(section->lookupInt("Audio Event Filter", midiFilter));
    const struct {
        int32_t view;
        const char* key;
        uint16_t options;
        int32_t sort;
        const char* columns; // "title width/min[F]" joined by "|"
    } sets[] = {
        {1, "View Default", 15, 1, "Name 100/50|Start Position 90/50|End 90/50|Length 60/50|Offset 60/50F|Mute 60/30F"},
        {2, "View Marker Track", 15, 1, "Name 100/50|Start Position 90/50|End 90/50|Length 60/50|ID 50/20"},
        {3, "View Audio Track", 15, 2,
         "Name 100/50|File 100/50|Start Position 90/50|End 90/50|Snap Position 90/50|Length 60/50|Offset 90/50F|"
         "Volume 60/50F|Fade In 60/50F|Fade Out 60/50F|Mute 50/30F|Image 100/50F"},
        {4, "View Video Track", 15, 1, "Name 100/50|Start Position 90/50|End 90/50|Length 60/50|Offset 60/50F"},
        {5, "View Midi Part", 15, 1,
         "Type 100/50|Start Position 90/50|End 90/50|Length 60/50|Data 1 50/50|Data 2 50/50|Channel 50/50|Comment "
         "100/50F"},
        {6, "View Tempo Track", 7, 0, "Position 90/50|Tempo 50/50|Type 50/50"},
        {7, "View Signature Track", 7, 0, "Position 90/50|Signature 50/50"},
        {8, "View Automation Track", 15, 0, "Position 90/50|Value 80/50F"},
        {9, "View Any Event", 7, 0, "Name 200/50"},
        {10, "View Audio Event", 15, 1, "Name 100/50|Start Position 90/50|End 90/50|Image 90/50F"},
        {11, "View Midi Track", 15, 1,
         "Name 100/50|Start Position 90/50|End 90/50|Length 60/50|Offset 60/50F|Mute 60/30F"},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.key);
        EXPECT_STREQ(PArrInformer::viewKindKey(set.view), set.key);
        auto* stored = dynamic_cast<UColumnList*>(section->getObject(set.key, "UColumnList"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->getFlags(), set.options);
        EXPECT_EQ(stored->getSortingColumn(), set.sort);
        std::string described;
        for (int32_t i = 0; i < stored->countColumns(); ++i) {
            const UColumn* column = stored->getColumnAt(i);
            EXPECT_EQ(column->getNumber(), i);
            described += (i ? "|" : "") + std::string(column->getName().text()) + " " +
                         std::to_string(column->getWidth()) + "/" + std::to_string(column->getMinWidth());
            // Fixed columns were given option 8, which withholds sorting.
            if (!column->hasFlag(UColumn::kSortable) && (set.options & UColumnList::kSortable))
                described += "F";
        }
        EXPECT_EQ(described, set.columns);
    }
    // The root shares the any-event key; 0 and unknown kinds have none.
    EXPECT_STREQ(PArrInformer::viewKindKey(12), "View Any Event");
    EXPECT_EQ(PArrInformer::viewKindKey(0), nullptr);
    EXPECT_EQ(PArrInformer::viewKindKey(13), nullptr);
    EXPECT_EQ(PArrInformer::viewKindKey(-1), nullptr);
    // A section that holds anything is left as it is.
    section->setInt("Sync Selection", 0);
    PArrInformer::registerDefaults();
    EXPECT_EQ(section->getInt("Sync Selection"), 0);
}

// Selecting a MIDI part switches the table to its columns and fills the insert pop-up;
// selecting it again changes nothing.
TEST_F(BrowserModelTest, SelectingAMidiPartSwitchesColumnsAndInsertItemsOnce)
{
    makeInformer();
    auto* insert = new UStringListValue;
    informer->setInsertValue(insert);
    EXPECT_FALSE(insert->isEnabled());
    auto columns = held(new UColumnList);
    Children top;
    childrenOf(rootLink(), top);
    auto part = own(new Link(top.at(0), keysPart, 0));
    EXPECT_FALSE(informer->getColumns(part.get(), columns.get(), false));
    EXPECT_FALSE(informer->getColumns(nullptr, columns.get(), true));
    ASSERT_TRUE(informer->getColumns(part.get(), columns.get(), true));
    EXPECT_EQ(informer->getCurrentViewKind(), 5);
    EXPECT_EQ(informer->getCurrentInsertKind(), 4);
    EXPECT_EQ(informer->getCurrentFilterKind(), 100);
    ASSERT_EQ(columns->countColumns(), 8);
    EXPECT_STREQ(columns->getColumnAt(0)->getName().text(), "Type");
    EXPECT_STREQ(columns->getColumnAt(7)->getName().text(), "Comment");
    EXPECT_EQ(columns->getSortingColumn(), 1);
    EXPECT_EQ(informer->getCurrentColumnList(), columns.get());
    EXPECT_FALSE(informer->hasArrowColumn());
    EXPECT_EQ(informer->getTitleColumn(), 0);
    const char* items[] = {"Note", "Controller", "Program Change", "Aftertouch", "Pitchbend", "SysEx", "SMF", "Text"};
    ASSERT_EQ(insert->countStrings(), 8);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_STREQ(insert->getStringAt(i), items[i]);
    EXPECT_TRUE(insert->isEnabled());
    EXPECT_EQ(insert->getValue(), 0);
    EXPECT_FALSE(informer->getColumns(part.get(), columns.get(), true));

    // The tempo track: its own set, one item; a folder: the default set and no items.
    EXPECT_TRUE(informer->getColumns(top.at(4), columns.get(), true));
    EXPECT_EQ(columns->countColumns(), 3);
    ASSERT_EQ(insert->countStrings(), 1);
    EXPECT_STREQ(insert->getStringAt(0), "Tempo");
    auto folderLink = own(new Link(rootLink(), folder, 0));
    EXPECT_TRUE(informer->getColumns(folderLink.get(), columns.get(), true));
    EXPECT_EQ(columns->countColumns(), 6);
    EXPECT_EQ(insert->countStrings(), 0);
    EXPECT_FALSE(insert->isEnabled());
    // The root offers the registered track classes.
    EXPECT_TRUE(informer->getColumns(rootLink(), columns.get(), true));
    EXPECT_EQ(insert->countStrings(), FComponentManager::countComponents("Track Class"));
    EXPECT_GT(insert->countStrings(), 0);
    EXPECT_TRUE(insert->containsString("Marker"));

    // A column width the user changed is stored when the view changes.
    ASSERT_TRUE(informer->getColumns(part.get(), columns.get(), true));
    columns->getColumnAt(0)->setWidth(140);
    ASSERT_TRUE(informer->getColumns(top.at(4), columns.get(), true));
    auto* stored = dynamic_cast<UColumnList*>(FDefaultPool::getObject(PArrInformer::kSection, "View Midi Part",
                                                                      "UColumnList", PArrInformer::kSectionVersion));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getColumnAt(0)->getWidth(), 140);
    // The insert value is the window's: the informer does not hold it.
    informer->setInsertValue(nullptr);
    insert->release();
}

// A missing settings section changes nothing; a view kind without a stored set leaves the
// table's columns as they were.
TEST_F(BrowserModelTest, WithoutStoredSetsTheColumnsStay)
{
    makeInformer();
    FDefaultPool::removeSection(PArrInformer::kSection, PArrInformer::kSectionVersion);
    FDefaultPool::getSection(PArrInformer::kSection, PArrInformer::kSectionVersion, true)->setInt("Sync Selection", 1);
    auto columns = held(new UColumnList);
    columns->addColumn(30, "Mine", 10, 0);
    auto part = own(new Link(rootLink(), keysPart, 0));
    EXPECT_FALSE(informer->getColumns(part.get(), columns.get(), true));
    EXPECT_EQ(columns->countColumns(), 1);
    EXPECT_EQ(informer->getCurrentViewKind(), 5);
    EXPECT_EQ(informer->getCurrentColumnList(), nullptr);
}

// The MIDI filter: "Controller" shows controllers only; the choice is stored under
// "Midi Filter" when another kind of container is listed and comes back with a MIDI part.
TEST_F(BrowserModelTest, TheMidiFilterIsStoredAndRestored)
{
    makeInformer();
    auto* filter = new UStringListValue;
    informer->setFilterValue(filter);
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_EQ(filter->countStrings(), 0);
    auto columns = held(new UColumnList);
    GTreeEntry* keysEntry = entryFor(tree->getRoot(), keys);
    ASSERT_NE(keysEntry, nullptr);
    GTreeEntry* partEntry = entryFor(keysEntry, keysPart);
    ASSERT_NE(partEntry, nullptr);
    informer->getColumns(linkOf(partEntry), columns.get(), true);
    ASSERT_EQ(filter->countStrings(), 8);
    EXPECT_STREQ(filter->getStringAt(0), "---");
    EXPECT_STREQ(filter->getStringAt(4), "Poly Pressure");
    EXPECT_TRUE(filter->isEnabled());
    tree->fetchChildren(partEntry);

    auto shown = [&]() {
        std::vector<std::string> names;
        for (GTreeEntry* e = partEntry->getFirstChild(); e; e = e->getNextSibling())
            if (informer->isVisible(e))
                names.push_back(linkOf(e)->getObject()->getClassName());
        std::sort(names.begin(), names.end());
        return names;
    };
    const struct {
        int32_t item;
        std::vector<std::string> shown;
    } items[] = {
        {0,
         {"MMidiController", "MMidiNote", "MMidiPitchBend", "MMidiPolyPressure", "MMidiProgramChange", "MMidiSysex"}},
        {1, {"MMidiNote"}},
        {2, {"MMidiController"}},
        {3, {"MMidiProgramChange"}},
        {4, {"MMidiPolyPressure"}},
        {5, {}},
        {6, {"MMidiPitchBend"}},
        {7, {"MMidiSysex"}},
    };
    for (const auto& c : items) {
        SCOPED_TRACE(c.item);
        filter->setValue(c.item);
        EXPECT_EQ(shown(), c.shown);
    }
    // Entries of other containers are always shown.
    GTreeEntry* bassEntry = entryFor(tree->getRoot(), bass);
    EXPECT_TRUE(informer->isVisible(bassEntry));
    EXPECT_TRUE(informer->isVisible(tree->getRoot()));

    filter->setValue(2);
    informer->getColumns(linkOf(keysEntry), columns.get(), true);
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::getSection(PArrInformer::kSection, PArrInformer::kSectionVersion, false)
                    ->lookupInt("Midi Filter", stored));
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(filter->countStrings(), 0);
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_TRUE(informer->isVisible(partEntry->getFirstChild()));
    informer->getColumns(linkOf(partEntry), columns.get(), true);
    EXPECT_EQ(filter->getValue(), 2);
    EXPECT_EQ(shown(), std::vector<std::string>{"MMidiController"});
}

// The marker track's filter tells position markers from cycle markers.
TEST_F(BrowserModelTest, TheMarkerFilterTellsPositionFromCycleMarkers)
{
    makeInformer();
    auto* filter = new UStringListValue;
    informer->setFilterValue(filter);
    MEvent* markerTrack = root->getMarkerEvent();
    ASSERT_NE(markerTrack, nullptr);
    auto trackLink = own(new Link(rootLink(), markerTrack, 0));
    EXPECT_EQ(trackLink->getKind(), Link::kTrack | Link::kMarkerTrack);
    auto columns = held(new UColumnList);
    informer->getColumns(trackLink.get(), columns.get(), true);
    EXPECT_EQ(informer->getCurrentFilterKind(), 104);
    ASSERT_EQ(filter->countStrings(), 3);
    MMarkerEvent position;
    MRangeMarkerEvent cycle;
    const struct {
        int32_t item;
        bool position, cycle;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        filter->setValue(c.item);
        EXPECT_EQ(informer->passesFilter(&position, Link::kMarker, trackLink->getKind()), c.position) << c.item;
        EXPECT_EQ(informer->passesFilter(&cycle, Link::kMarker, trackLink->getKind()), c.cycle) << c.item;
    }
    EXPECT_FALSE(informer->passesFilter(nullptr, 0, 0));
}

// In list mode the rows of a part are numbered 0, 1, 2 ... without gaps: events the type
// mask hides get no number, and a link's end takes its number away.
TEST_F(BrowserModelTest, ListModeNumbersTheShownRowsWithoutGaps)
{
    makeInformer(true);
    auto* mask = new UIntValue;
    mask->setMax(127);
    mask->setValue(PArrInformer::kMaskProgramChanges | PArrInformer::kMaskPitchBends);
    informer->setTypeMaskValue(mask);
    mask->release();
    auto columns = held(new UColumnList);
    auto* context = new MEditContext(root);
    auto part = own(new Link(keysPart, context));
    context->release();
    EXPECT_EQ(part->getContext(), context);
    EXPECT_EQ(part->getKind(), Link::kPart | Link::kMidiPart);
    informer->getColumns(part.get(), columns.get(), true);
    // The list editor's table: the arrow column in front, no sorting column.
    ASSERT_EQ(columns->countColumns(), 9);
    EXPECT_STREQ(columns->getColumnAt(0)->getName().text(), "L");
    EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 20);
    EXPECT_EQ(columns->getColumnAt(0)->getMinWidth(), 20);
    EXPECT_EQ(columns->getColumnAt(1)->getNumber(), 1);
    EXPECT_EQ(columns->getSortingColumn(), -1);
    EXPECT_TRUE(informer->hasArrowColumn());
    EXPECT_EQ(informer->getTitleColumn(), 1);

    const uint32_t key = Link::rowNumberKey();
    EXPECT_EQ(key, uint32_t('I') | uint32_t('n') << 8 | uint32_t('d') << 16 | uint32_t('x') << 24);
    {
        Children rows;
        childrenOf(part.get(), rows);
        ASSERT_EQ(rows.count(), 6);
        const struct {
            MEvent* event;
            int64_t row; // -1: none
        } expected[] = {{note, 0}, {controller, 1}, {program, -1}, {poly, 2}, {bend, -1}, {sysex, 3}};
        for (const auto& c : expected) {
            SCOPED_TRACE(c.event->getClassName());
            const bool numbered = c.event->getAttributes().find(key) != nullptr;
            EXPECT_EQ(numbered, c.row >= 0);
            if (numbered) {
                EXPECT_EQ(c.event->getAttributes().getInt64Value(key), c.row);
            }
        }
    }
    // The links are gone: so are the numbers.
    EXPECT_EQ(note->getAttributes().find(key), nullptr);
    EXPECT_EQ(sysex->getAttributes().find(key), nullptr);

    // Outside list mode nothing is numbered.
    makeInformer(false);
    Children plain;
    childrenOf(part.get(), plain);
    EXPECT_EQ(note->getAttributes().find(key), nullptr);
}

// Inserting a system-exclusive event while the mask hides them shows it again: bit 32 is
// cleared through the value's change operation.
TEST_F(BrowserModelTest, ShowingAHiddenSysexClearsItsMaskBit)
{
    makeInformer(true);
    auto mask = held(new UIntValue(0, 127));
    mask->setValue(PArrInformer::kMaskSysex | PArrInformer::kMaskNotes);
    informer->setTypeMaskValue(mask.get());
    auto insert = held(new UStringListValue);
    informer->setInsertValue(insert.get());
    auto columns = held(new UColumnList);
    GTreeEntry* keysEntry = entryFor(tree->getRoot(), keys);
    GTreeEntry* partEntry = entryFor(keysEntry, keysPart);
    informer->getColumns(linkOf(partEntry), columns.get(), true);
    EXPECT_FALSE(informer->isVisible(entryFor(partEntry, sysex)));
    // The list editor inserts a system-exclusive event: its row is hidden at first.
    insert->setValue(5);
    auto* made = dynamic_cast<MMidiSysex*>(informer->insertNewAt(partEntry, TTime(gSecondsDomain, 3.0)));
    ASSERT_NE(made, nullptr);
    GTreeEntry* madeEntry = entryFor(partEntry, made);
    ASSERT_NE(madeEntry, nullptr);
    EXPECT_FALSE(informer->isVisible(madeEntry));
    // The insertion read the part's rows again: these are the rows now.
    GTreeEntry* controllerEntry = entryFor(partEntry, controller);
    // Shown rows are left alone.
    EXPECT_FALSE(informer->showEntry(controllerEntry));
    EXPECT_FALSE(informer->showEntry(nullptr));
    EXPECT_EQ(mask->getValue(), PArrInformer::kMaskSysex | PArrInformer::kMaskNotes);
    EXPECT_TRUE(informer->showEntry(madeEntry));
    EXPECT_EQ(mask->getValue(), PArrInformer::kMaskNotes);
    EXPECT_TRUE(informer->isVisible(madeEntry));
    EXPECT_TRUE(informer->isVisible(entryFor(partEntry, sysex)));
    informer->setInsertValue(nullptr);
}

// The prototype filter of the list editor: by type, by type and controller number, by
// channel.
TEST_F(BrowserModelTest, PrototypeFiltersMatchTypeNumberOrChannel)
{
    MMidiController seven(7, 0);
    MMidiNote onThree(60, 100);
    onThree.setChannel(3);
    std::vector<MEvent*> prototypes = {&seven, &onThree};
    MMidiController otherNumber(10, 0);
    MMidiController sevenOnThree(7, 0);
    sevenOnThree.setChannel(3);
    MMidiNote onOne(61, 100);
    MMidiProgramChange changeOnThree(1);
    changeOnThree.setChannel(3);
    MMidiSysex sysexEvent;
    // An event without a channel: it must not pass as channel 0.
    MMidiPartEvent part("Part", TTimeDomain());
    const struct {
        bool byType, byChannel;
        const char* condition;
        int32_t tokens;
        bool other, sevenThree, noteOne, changeThree, sysexAny;
    } modes[] = {
        {true, false, "( Type is MMidiController )  OR ( Type is MMidiNote ) ", 7, true, true, true, false, false},
        {false, false, "( Type is MMidiController AND Value1 = 7 )  OR ( Type is MMidiNote ) ", 9, false, true, true,
         false, false},
        {false, true, "( Channel = 0 )  OR ( Channel = 3 ) ", 11, true, true, true, true, false},
    };
    for (const auto& m : modes) {
        LeEventFilter filter(prototypes, m.byType, m.byChannel);
        SCOPED_TRACE(m.condition);
        EXPECT_EQ(filter.getCondition(), m.condition);
        EXPECT_EQ(filter.getPreset().conditions().getCount(), m.tokens);
        EXPECT_TRUE(filter.getPreset().balanced);
        EXPECT_EQ(filter.accept(&otherNumber), m.other);
        EXPECT_EQ(filter.accept(&sevenOnThree), m.sevenThree);
        EXPECT_EQ(filter.accept(&onOne), m.noteOne);
        EXPECT_EQ(filter.accept(&changeOnThree), m.changeThree);
        EXPECT_EQ(filter.accept(&sysexEvent), m.sysexAny);
        EXPECT_FALSE(filter.accept(&part));
        EXPECT_FALSE(filter.accept(nullptr));
    }
}

// Which entries have children, and the cheap hints the tree asks first.
TEST_F(BrowserModelTest, ChildrenAndHintsFollowTheKinds)
{
    makeInformer();
    Children top;
    childrenOf(rootLink(), top);
    auto part = own(new Link(top.at(0), keysPart, 0));
    auto emptyPart = own(new Link(top.at(0), new MMidiPartEvent("Empty", TTimeDomain()), 0));
    emptyPart->getObject()->release();
    auto noteLink = own(new Link(part.get(), note, 0));
    auto innerLink = own(new Link(top.at(3), inner, 0));
    const struct {
        const char* what;
        CmObject* link;
        bool has;
        int32_t hintViewer, hintPlain; // viewer option true, false
    } cases[] = {
        {"root", rootLink(), true, 1, 1},
        {"MIDI track", top.at(0), true, -1, 1},
        {"track with automation", top.at(1), true, -1, 1},
        {"device track", top.at(2), true, -1, 1},
        {"folder", top.at(3), true, -1, 1},
        {"empty track", innerLink.get(), true, -1, 0},
        {"tempo track", top.at(4), true, -1, 1},
        {"part", part.get(), true, 0, 1},
        {"empty part", emptyPart.get(), true, 0, 0},
        {"note", noteLink.get(), false, 0, -1},
        {"no link", nullptr, false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(informer->hasChildren(c.link), c.has);
        EXPECT_EQ(informer->countChildren(c.link, true), c.hintViewer);
        EXPECT_EQ(informer->countChildren(c.link, false), c.hintPlain);
    }
}

// Icons come from the skin by kind; a folder's follows its expanded state.
TEST_F(BrowserModelTest, IconsFollowTheKindAndTheFolderState)
{
    makeInformer();
    Children top;
    childrenOf(rootLink(), top);
    CmObject* icon = nullptr;
    UIWizard::resetForTests();
    const char* names[] = {"bmTempoTrack",        "bmSignatureTrack",  "bmAutomationTrack",   "bmMidiTrack",
                           "bmAudioTrack",        "bmFolderTrackOpen", "bmFolderTrackClosed", "bmVideoTrack",
                           "bmMarkerObject",      "bmUnkownObject",    "bmMidiPart",          "bmAudioPart",
                           "bmRangeMarkerObject", "bmAudioEvent",      "bmRegionObject",      "bmVideoEvent",
                           "bmMidiNote"};
    std::vector<UBitmap*> bitmaps;
    UIDescription* description = UIWizard::instance().getDescription();
    for (const char* name : names) {
        auto* bitmap = new UBitmap(UPoint(16, 16));
        description->addBitmap(name, bitmap);
        bitmaps.push_back(bitmap);
    }
    auto bitmapOf = [&](const char* name) -> CmObject* {
        for (size_t i = 0; i < std::size(names); ++i)
            if (std::strcmp(names[i], name) == 0)
                return bitmaps[i];
        return nullptr;
    };
    Children groups;
    childrenOf(top.at(1), groups);
    auto part = own(new Link(top.at(0), keysPart, 0));
    auto noteLink = own(new Link(part.get(), note, 0));
    auto controllerLink = own(new Link(part.get(), controller, 0));
    MRangeMarkerEvent range;
    auto rangeLink = own(new Link(rootLink(), &range, 0));
    const struct {
        const char* what;
        CmObject* link;
        bool expanded;
        const char* bitmap; // none: -1
    } cases[] = {
        {"tempo track", top.at(4), false, "bmTempoTrack"},
        {"signature track", top.at(5), false, "bmSignatureTrack"},
        {"MIDI track", top.at(0), false, "bmMidiTrack"},
        {"MIDI track with automation", top.at(1), false, "bmMidiTrack"},
        {"track data", groups.at(0), false, nullptr},
        {"automation group", groups.at(1), false, "bmAutomationTrack"},
        {"device track", top.at(2), false, "bmAutomationTrack"},
        {"folder closed", top.at(3), false, "bmFolderTrackClosed"},
        {"folder open", top.at(3), true, "bmFolderTrackOpen"},
        {"MIDI part", part.get(), false, "bmMidiPart"},
        {"MIDI note", noteLink.get(), false, "bmMidiNote"},
        {"range marker", rangeLink.get(), false, "bmRangeMarkerObject"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t answer = informer->getIcon(c.link, c.expanded, icon);
        if (c.bitmap) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(icon, bitmapOf(c.bitmap));
        } else {
            EXPECT_EQ(answer, -1);
            EXPECT_EQ(icon, nullptr);
        }
    }
    // A controller has no bitmap of its own and no node: none.
    EXPECT_EQ(informer->getIcon(controllerLink.get(), false, icon), -1);
    EXPECT_EQ(informer->getIcon(keys, false, icon), -1);
    for (UBitmap* bitmap : bitmaps)
        bitmap->release();
    // Without a skin there are no icons.
    UIWizard::resetForTests();
    EXPECT_EQ(informer->getIcon(top.at(0), false, icon), -1);
}

// An automation lane is titled with the name its device gives the parameter (also an empty
// one); a device that knows no name leaves the lane's own name.
TEST_F(BrowserModelTest, AutomationLanesAreTitledByTheirParameter)
{
    class NamedDevice : public PDeviceNode {
    public:
        NamedDevice() : PDeviceNode("Bass Synth", nullptr) {}
        bool getParameterName(int32_t tag, CmStr& text) override
        {
            if (tag == 1)
                text = "Volume";
            else if (tag == 2)
                text = "";
            return tag == 1 || tag == 2;
        }
    };
    auto* device = new NamedDevice;
    MAutomationTrackEvent* silent = openLane(bass, 2);
    MAutomationTrackEvent* unknown = openLane(bass, 3);
    ASSERT_NE(silent, nullptr);
    ASSERT_NE(unknown, nullptr);
    bass->getAutomation()->setDevice(device);
    makeInformer();
    const struct {
        MAutomationTrackEvent* lane;
        const char* title;
    } cases[] = {{bassVolume, "Volume"}, {silent, ""}, {unknown, "Bass Synth"}};
    for (const auto& c : cases) {
        auto link = own(new Link(rootLink(), c.lane, 0));
        EXPECT_EQ(title(link.get()), c.title) << c.lane->getTag();
    }
    bass->getAutomation()->setDevice(nullptr);
    device->release();
}

// The informer's end stores the table's columns without the arrow column, every column but
// the last marked, and the filter's choice; a view change in list mode marks the MIDI
// view's set the same way.
TEST_F(BrowserModelTest, TheEndStoresColumnsAndFilterChoice)
{
    makeInformer(true);
    auto* filter = new UStringListValue;
    informer->setFilterValue(filter);
    auto columns = held(new UColumnList);
    auto part = own(new Link(rootLink(), keysPart, 0));
    ASSERT_TRUE(informer->getColumns(part.get(), columns.get(), true));
    ASSERT_STREQ(columns->getColumnAt(0)->getName().text(), "L");
    // The list editor's MIDI view clears the mark on the columns it shows.
    EXPECT_FALSE(columns->getColumnAt(1)->hasFlag(PArrInformer::kStoredColumnFlag));
    columns->getColumnAt(2)->setWidth(77);
    filter->setValue(6);
    dropInformer();
    FDefaults* section = FDefaultPool::getSection(PArrInformer::kSection, PArrInformer::kSectionVersion, false);
    ASSERT_NE(section, nullptr);
    auto* stored = dynamic_cast<UColumnList*>(section->getObject("View Midi Part", "UColumnList"));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->countColumns(), 8);
    EXPECT_STREQ(stored->getColumnAt(0)->getName().text(), "Type");
    EXPECT_EQ(stored->getColumnAt(0)->getNumber(), 0);
    EXPECT_EQ(stored->getColumnAt(1)->getWidth(), 77);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_TRUE(stored->getColumnAt(i)->hasFlag(PArrInformer::kStoredColumnFlag)) << i;
    EXPECT_FALSE(stored->getColumnAt(7)->hasFlag(PArrInformer::kStoredColumnFlag));
    EXPECT_EQ(section->getInt("Midi Filter"), 6);

    // Opened again: the arrow comes back in front of the stored set, once.
    makeInformer(true);
    auto again = held(new UColumnList);
    auto partAgain = own(new Link(linkOf(tree->getRoot()), keysPart, 0));
    ASSERT_TRUE(informer->getColumns(partAgain.get(), again.get(), true));
    ASSERT_EQ(again->countColumns(), 9);
    EXPECT_STREQ(again->getColumnAt(1)->getName().text(), "Type");
    EXPECT_EQ(again->getColumnAt(2)->getWidth(), 77);
}

// The transport's display format reaches the browser's own format value.
TEST_F(BrowserModelTest, TheTransportsDisplayFormatReachesTheBrowser)
{
    auto transportFormat = held(new TTimeDomainValue);
    gTransport().setTimeFormatValue(transportFormat.get());
    makeInformer();
    auto* format = new TTimeDomainValue;
    informer->setDisplayFormatValue(format);
    format->release();
    transportFormat->setDomain(TTimeDomain(kDomain25fps));
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(informer->getDisplayFormatValue()->getDomain().getId(), kDomain25fps);
    dropInformer();
    gTransport().setTimeFormatValue(nullptr);
}

}} // namespace
} // namespace lumetra
