/*
 * Answers the questions that the browser's tree and table ask about project objects, each wrapped
 * in a PArrBrowseLink whose kind flags decide title, icon, children, column layout and filter.
 * getChildren builds the links one level at a time, and the other queries work from the flags it
 * passed on. When the table turns to another container, getColumns compares its view, insert and
 * filter kinds with the current ones, stores the outgoing columns and filter choice in the
 * settings section and loads the new ones. passesFilter is the common rule behind both entry
 * visibility and the row numbers of a filtered list, so the two agree. The destructor stores the
 * last state before it gives up its references.
 */
#include "project/browser/PArrInformer.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "project/browser/LeEventFilter.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"

#include <cstring>

namespace lumetra {

namespace {

using Link = PArrBrowseLink;

// Gives null for a null object as well as for one of another class, so callers test only the
// result.
Link* asLink(CmObject* object) { return dynamic_cast<Link*>(object); }

Link* linkOf(const GTreeEntry* entry) { return entry ? asLink(entry->getDataObject()) : nullptr; }

// Null for anything that is not an event, and for a null object.
MDataNode* nodeOf(const CmObject* object)
{
    const auto* event = dynamic_cast<const MEvent*>(object);
    return event ? event->getNode() : nullptr;
}

// Counts a missing node as empty, which lets the loops below run up to eventCount(node) without a
// null check of their own.
int32_t eventCount(const MDataNode* node) { return node ? node->getEventCount() : 0; }

// Only track events carry automation here; other events and null give null, which eventCount then
// takes as no events.
MAutomationNode* automationOf(const CmObject* object)
{
    const auto* track = dynamic_cast<const MTrackEvent*>(object);
    return track ? track->getAutomation() : nullptr;
}

// The kind flags of a track's entry in a track list: device tracks are
// automation groups, tracks whose automation holds events show the two groups.
uint32_t trackFlags(const MEvent* track)
{
    // Device tracks are tested first and get the group flag even when their automation is empty,
    // so they never split into the two groups that kWithAutomation stands for.
    if (track->isTypeOf("MDeviceTrackEvent"))
        return Link::kAutomationGroup;
    return eventCount(automationOf(track)) > 0 ? Link::kWithAutomation : 0;
}

// One column of a built-in layout; createDefaultColumns turns `fixed` into the kFixedColumn flag.
struct ColumnSpec {
    const char* title;
    int32_t width;
    int32_t minWidth;
    bool fixed;
};

// A built-in layout for one view kind. sortColumn is an index into `columns` from 0: 1 in the
// default set and 2 in the audio track set both mean "Start Position", since the audio set has
// "File" in front of it.
struct ColumnSet {
    int32_t viewKind;
    uint16_t listOptions;
    int32_t sortColumn;
    std::vector<ColumnSpec> columns;
};

// Built once, on the first call, and shared from then on. The titles are stored untranslated. A
// view kind that has no row here, such as kViewRoot, gets no list from createDefaultColumns.
const std::vector<ColumnSet>& defaultSets()
{
    static const std::vector<ColumnSet> sets = {
        {PArrInformer::kViewDefault,
         15,
         1,
         {{"Name", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Length", 60, 50, false},
          {"Offset", 60, 50, true},
          {"Mute", 60, 30, true}}},
        {PArrInformer::kViewMarkerTrack,
         15,
         1,
         {{"Name", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Length", 60, 50, false},
          {"ID", 50, 20, false}}},
        {PArrInformer::kViewAudioTrack,
         15,
         2,
         {{"Name", 100, 50, false},
          {"File", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Snap Position", 90, 50, false},
          {"Length", 60, 50, false},
          {"Offset", 90, 50, true},
          {"Volume", 60, 50, true},
          {"Fade In", 60, 50, true},
          {"Fade Out", 60, 50, true},
          {"Mute", 50, 30, true},
          {"Image", 100, 50, true}}},
        {PArrInformer::kViewVideoTrack,
         15,
         1,
         {{"Name", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Length", 60, 50, false},
          {"Offset", 60, 50, true}}},
        {PArrInformer::kViewMidiPart,
         15,
         1,
         {{"Type", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Length", 60, 50, false},
          {"Data 1", 50, 50, false},
          {"Data 2", 50, 50, false},
          {"Channel", 50, 50, false},
          {"Comment", 100, 50, true}}},
        {PArrInformer::kViewTempoTrack,
         7,
         0,
         {{"Position", 90, 50, false}, {"Tempo", 50, 50, false}, {"Type", 50, 50, false}}},
        {PArrInformer::kViewSignatureTrack, 7, 0, {{"Position", 90, 50, false}, {"Signature", 50, 50, false}}},
        {PArrInformer::kViewAutomationTrack, 15, 0, {{"Position", 90, 50, false}, {"Value", 80, 50, true}}},
        {PArrInformer::kViewAnyEvent, 7, 0, {{"Name", 200, 50, false}}},
        {PArrInformer::kViewAudioEvent,
         15,
         1,
         {{"Name", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Image", 90, 50, true}}},
        {PArrInformer::kViewMidiTrack,
         15,
         1,
         {{"Name", 100, 50, false},
          {"Start Position", 90, 50, false},
          {"End", 90, 50, false},
          {"Length", 60, 50, false},
          {"Offset", 60, 50, true},
          {"Mute", 60, 30, true}}},
    };
    return sets;
}

// The arrow column is known by its title alone, so no ordinary column may use kArrowTitle.
bool isArrowColumn(const UColumn* column)
{
    return column && column->getName().text() && std::strcmp(column->getName().text(), PArrInformer::kArrowTitle) == 0;
}

// Takes the leading arrow columns out; the other columns' numbers move down
// with them.
void removeArrowColumns(UColumnList& list)
{
    while (list.countColumns() > 0 && isArrowColumn(list.getColumnAt(0))) {
        UColumn* arrow = list.getColumnAt(0);
        // The number is read before the removal because the column is not touched afterwards. With
        // the arrow numbered 0 and the others 1, 2 and 3, the others end as 0, 1 and 2; without
        // the shift the stored order would keep a gap where the arrow was.
        const int32_t number = arrow->getNumber();
        list.removeColumn(arrow);
        for (int32_t i = 0; i < list.countColumns(); ++i) {
            UColumn* column = list.getColumnAt(i);
            if (column->getNumber() > number)
                column->setNumber(column->getNumber() - 1);
        }
    }
}

// With the bound at i + 1, a list of one column or none is left as it is.
void markAllButLast(UColumnList& list, int32_t flag, bool on)
{
    for (int32_t i = 0; i + 1 < list.countColumns(); ++i)
        list.getColumnAt(i)->setFlag(flag, on);
}

// A copy of the table's columns under the key, without the arrow column; `marked` gives
// every column but the last the stored column flag.
void storeColumnSet(FDefaults* section, const UColumnList* columns, const char* key, bool marked)
{
    // A null key means a view kind without stored columns, and a null section means the settings
    // are not there; in both cases nothing is written.
    if (!section || !columns || !key)
        return;
    // Works on a copy because the viewer may still be showing the original, which must keep its
    // arrow column and its flags. The copy is handed to the section and not released here.
    auto* copy = new UColumnList(*columns);
    removeArrowColumns(*copy);
    if (marked)
        markAllButLast(*copy, PArrInformer::kStoredColumnFlag, true);
    section->setObject(key, copy);
}

// Copies options, sorting column and columns into the viewer's list.
void copyColumns(const UColumnList& from, UColumnList& to)
{
    // The viewer's list object stays the same and only its contents change, so pointers to the
    // list remain valid while pointers to its old columns must not be kept.
    to.removeAllColumns();
    to.setFlags(from.getFlags());
    for (int32_t i = 0; i < from.countColumns(); ++i) {
        const UColumn* stored = from.getColumnAt(i);
        // The column is added with a width of at least 1 and then given its stored width: a column
        // stored with width 0 goes in as 1 and is set back to 0 below. One that the list refuses
        // is skipped, so that the last column read below is the one just added.
        if (!to.addColumn(stored->getWidth() < 1 ? 1 : stored->getWidth(), stored->getName().text(),
                          stored->getMinWidth(), 0))
            continue;
        UColumn* added = to.getColumnAt(to.countColumns() - 1);
        added->setWidth(stored->getWidth());
        added->setNumber(stored->getNumber());
        added->setFlags(stored->getFlags());
    }
    // Set after the columns are in place, since the index refers to them.
    to.setSortingColumn(from.getSortingColumn());
}

// The type-mask bit of a MIDI event's kind, 0 for the kinds the mask does not
// cover.
int32_t maskBitOf(const CmObject* event, uint32_t kind)
{
    // Kinds that have a link flag are recognized by it, the rest by class name. A set bit in the
    // mask hides its kind, so an event with bit 0 cannot be hidden through the mask.
    if (kind & Link::kMidiNote)
        return PArrInformer::kMaskNotes;
    if (kind & Link::kMidiController)
        return PArrInformer::kMaskControllers;
    if (kind & Link::kPolyPressure)
        return PArrInformer::kMaskPolyPressure;
    if (event->isTypeOf("MMidiProgramChange"))
        return PArrInformer::kMaskProgramChanges;
    if (event->isTypeOf("MMidiAfterTouch"))
        return PArrInformer::kMaskAfterTouch;
    if (event->isTypeOf("MMidiPitchBend"))
        return PArrInformer::kMaskPitchBends;
    if (event->isTypeOf("MMidiSysex"))
        return PArrInformer::kMaskSysex;
    return 0;
}

// Null when the skin has no description. getIcon asks UIWizard::exists() before it gets here.
UBitmap* skinBitmap(const char* name)
{
    UIDescription* description = UIWizard::instance().getDescription();
    return description ? description->findBitmap(name) : nullptr;
}

} // namespace

// --- Construction
// ----------------------------------------------------------------------

PArrInformer::PArrInformer() : GTreeInformer(nullptr, 0) {}

PArrInformer::PArrInformer(GTree* tree, MRoot* root, bool listMode)
    : GTreeInformer(tree, 0), root_(root), listMode_(listMode)
{
    // The root is retained, but the document and the transport's time format value are only
    // followed. The destructor therefore has to undo the dependencies without relying on a
    // reference to either of them.
    if (root_) {
        root_->retain();
        root_->addDependent(this);
        document_ = dynamic_cast<CmObject*>(root_->getOwner());
        if (document_)
            document_->addDependent(this);
    }
    transportFormat_ = gTransport().getTimeFormatValue();
    if (transportFormat_)
        transportFormat_->addDependent(this);
}

PArrInformer::~PArrInformer()
{
    // The document is left before the root is released, because it was reached as the root's owner
    // and this object holds no reference of its own on it.
    if (document_)
        document_->removeDependent(this);
    if (root_)
        root_->removeDependent(this);
    // The value is not retained, so the transport is asked whether it still has the same one; if
    // it was replaced, the old pointer is not touched.
    if (transportFormat_ && gTransport().getTimeFormatValue() == transportFormat_)
        transportFormat_->removeDependent(this);
    // Asked for without creating it, so the section may be null here; storeColumnSet and the
    // filter branch both allow for that.
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, false);
    if (columnList_) {
        // The set the table shows as it is left, every column but the last marked.
        storeColumnSet(section, columnList_, viewKindKey(viewKind_), true);
        columnList_->release();
        columnList_ = nullptr;
    }
    if (filterValue_) {
        // The choice is read out of filterValue_, so it has to be stored before the value is
        // released.
        if (section)
            storeFilterChoice(filterKind_);
        filterValue_->removeDependent(this);
        filterValue_->release();
    }
    if (typeMaskValue_) {
        typeMaskValue_->removeDependent(this);
        typeMaskValue_->release();
    }
    if (displayFormatValue_) {
        displayFormatValue_->setOwner(nullptr, 0);
        displayFormatValue_->release();
    }
    if (filterModeValue_) {
        filterModeValue_->setOwner(nullptr, 0);
        filterModeValue_->release();
    }
    // The filter was built on prototypes_, so it goes before the events in that list are released.
    delete eventFilter_;
    for (MEvent* prototype : prototypes_)
        prototype->release();
    if (root_)
        root_->release();
}

GTree* PArrInformer::createTree(MRoot* root)
{
    // The top entry's link has no parent link, which is how isVisible knows to leave it alone.
    // Without a root the tree is still made, with no data in its top entry.
    return new GTree(nullptr, root ? new PArrBrowseLink(nullptr, root, 0) : nullptr, GTree::kReleaseData);
}

// --- Titles and icons
// ------------------------------------------------------------------

bool PArrInformer::getTitle(CmObject* object, CmStr& title)
{
    // Several links can stand for one event: a track with automation, its "Track Data" and its
    // "Automation" all share it. That is why the kind flags are asked before the event's own name.
    const Link* link = dynamic_cast<const Link*>(object);
    const MEvent* event = link ? link->getEvent() : nullptr;
    if (!event)
        return false;
    const uint32_t kind = link->getKind();
    if (kind & Link::kTempoTrack) {
        title = tr("Tempo Track");
        return true;
    }
    if (kind & Link::kSignatureTrack) {
        title = tr("Signature Track");
        return true;
    }
    // Tempo and signature events get no title from here, although they do have an event.
    if (kind & (Link::kTempoEvent | Link::kSignatureEvent))
        return false;
    // A device track also carries the group flag but is a track of its own, so it falls through
    // and shows its name rather than "Automation".
    if ((kind & Link::kAutomationGroup) && !(kind & Link::kDeviceTrack)) {
        title = tr("Automation");
        return true;
    }
    if (kind & Link::kTrackData) {
        title = tr("Track Data");
        return true;
    }
    // An automation lane is titled after the device parameter its tag selects. If there is no
    // device, or the device does not know the tag, the event's name is used instead.
    if (kind & Link::kAutomationTrack) {
        const auto* lane = dynamic_cast<const MAutomationTrackEvent*>(event);
        PDeviceNode* device = lane ? lane->getDevice() : nullptr;
        CmStr name;
        if (device && device->getParameterName(lane->getTag(), name)) {
            title = name.text() ? name.text() : "";
            return true;
        }
    }
    title = event->getName();
    return true;
}

int32_t PArrInformer::getIcon(CmObject* object, bool expanded, CmObject*& icon)
{
    icon = nullptr;
    const Link* link = dynamic_cast<const Link*>(object);
    if (!link || !UIWizard::exists())
        return -1;
    // The order of the tests matters because a track carries several flags at once. The group flag
    // is asked first, then kWithAutomation, and only then the plain track types; otherwise the
    // "Automation" entry of a MIDI track could show the MIDI icon.
    const uint32_t kind = link->getKind();
    const char* name = nullptr;
    if (kind & Link::kTempoTrack) {
        name = "bmTempoTrack";
    } else if (kind & Link::kSignatureTrack) {
        name = "bmSignatureTrack";
    } else if (kind & Link::kTrack) {
        if (kind & Link::kAutomationGroup) {
            name = "bmAutomationTrack";
        } else if (kind & Link::kWithAutomation) {
            if (kind & Link::kMidiTrack)
                name = "bmMidiTrack";
            else if (kind & Link::kAudioTrack)
                name = "bmAudioTrack";
            else
                return -1;
        } else if (kind & (Link::kAutomationTrack | Link::kTrackData)) {
            return -1;
        } else if (kind & Link::kFolderTrack) {
            name = expanded ? "bmFolderTrackOpen" : "bmFolderTrackClosed";
        } else if (kind & Link::kAudioTrack) {
            name = "bmAudioTrack";
        } else if (kind & Link::kMidiTrack) {
            name = "bmMidiTrack";
        } else if (kind & Link::kVideoTrack) {
            name = "bmVideoTrack";
        } else if (kind & Link::kMarkerTrack) {
            name = "bmMarkerObject";
        } else {
            name = "bmUnkownObject";
        }
    } else if (kind & Link::kMidiPart) {
        name = "bmMidiPart";
    } else if (kind & Link::kAudioPart) {
        name = "bmAudioPart";
    } else if (kind & Link::kMarker) {
        name = Link::isPositionMarker(link->getObject()) ? "bmMarkerObject" : "bmRangeMarkerObject";
    } else if (kind & Link::kAudioEvent) {
        name = "bmAudioEvent";
    } else if (kind & Link::kRegion) {
        name = "bmRegionObject";
    } else if (kind & Link::kVideoEvent) {
        name = "bmVideoEvent";
    } else if (kind & Link::kMidiNote) {
        name = "bmMidiNote";
    }
    if (name)
        icon = skinBitmap(name);
    // Reached for kinds without a named bitmap and for names the skin does not have; the object's
    // node may then supply an icon. The branches above that return -1 directly never come here.
    if (!icon)
        if (MDataNode* node = nodeOf(link->getObject()))
            icon = node->getIcon();
    return icon ? 1 : -1;
}

// --- Children
// --------------------------------------------------------------------------

bool PArrInformer::hasChildren(CmObject* object)
{
    const Link* link = dynamic_cast<const Link*>(object);
    if (!link || !link->getObject())
        return false;
    const uint32_t kind = link->getKind();
    // With kFoldersOnly every kind but the folder tracks is a leaf, and a folder reports children
    // even when it is empty; countChildren is the one that looks at the events.
    if (getOptions() & kFoldersOnly)
        return (kind & Link::kFolderTrack) != 0;
    if (kind & (Link::kTempoTrack | Link::kSignatureTrack))
        return true;
    // Audio and video events stay leaves in the tree even if they have a node. What an audio event
    // holds can still be shown in the table, for which getViewKind has its own layout.
    if (kind & (Link::kVideoEvent | Link::kAudioEvent))
        return false;
    return nodeOf(link->getObject()) != nullptr;
}

// A result of 1 means that there are children, not that there is exactly one: a track with
// automation has the two groups below it and still gives 1. The folders-only test comes first and
// overrules viewerOption.
int32_t PArrInformer::countChildren(CmObject* object, bool viewerOption)
{
    const Link* link = dynamic_cast<const Link*>(object);
    if (!link)
        return viewerOption ? 0 : -1;
    const uint32_t kind = link->getKind();
    const int32_t events = eventCount(nodeOf(link->getObject()));
    if (getOptions() & kFoldersOnly)
        return (kind & Link::kFolderTrack) && events > 0 ? 1 : 0;
    if (dynamic_cast<MRoot*>(link->getObject()))
        return 1;
    if (kind & Link::kTrack) {
        if (viewerOption)
            return -1;
        // The groups' children are the automation's, not the track's events.
        if (kind & Link::kWithAutomation)
            return 1;
        if (kind & Link::kAutomationGroup)
            return eventCount(automationOf(link->getObject())) > 0 ? 1 : 0;
        return events > 0 ? 1 : 0;
    }
    if (kind & Link::kPart)
        return viewerOption ? 0 : (events > 0 ? 1 : 0);
    return viewerOption ? 0 : -1;
}

void PArrInformer::numberRow(CmObject* object, int64_t row) const
{
    // The number is written into the event's own attributes, not into the link, so all links to
    // one event share it and the last one written wins. Outside list mode the events are left
    // untouched.
    if (!listMode_)
        return;
    if (auto* event = dynamic_cast<MEvent*>(object))
        event->getAttributes().setInt64(PArrBrowseLink::rowNumberKey(), row, true);
}

bool PArrInformer::getChildren(CmObject* object, CmContainer& list, int32_t& outFlags)
{
    Link* link = asLink(object);
    MEvent* event = link ? link->getEvent() : nullptr;
    if (!event)
        return false;
    const uint32_t kind = link->getKind();
    int64_t row = 0;
    // Wraps a child in a new link below the current one. If the list refuses it, the link is
    // released here and no row number is used up.
    auto add = [&](CmObject* child, uint32_t flags, bool numbered) {
        auto* made = new PArrBrowseLink(link, child, flags);
        if (!list.add(made)) {
            made->release();
            return;
        }
        if (numbered)
            numberRow(child, row++);
    };

    if (auto* root = dynamic_cast<MRoot*>(event)) {
        outFlags |= 0x2;
        MDataNode* tracks = root->getNode();
        for (int32_t i = 0; i < eventCount(tracks); ++i) {
            MEvent* track = tracks->getEvent(i);
            // Only track events count as the root's children. The tempo and signature tracks are
            // taken from the root itself and follow after all other tracks, so they get the
            // highest row numbers.
            if (track && track->isTrackEvent())
                add(track, trackFlags(track), true);
        }
        if (root->getTempoTrack())
            add(root->getTempoTrack(), 0, true);
        if (root->getSignatureTrack())
            add(root->getSignatureTrack(), 0, true);
        return true;
    }
    if (kind & Link::kWithAutomation) {
        outFlags |= 0x2;
        // Both entries wrap the same event, and the row number lives on that event. Only the first
        // is numbered, since numbering the second as well would overwrite row 0 with 1.
        add(event, Link::kTrackData, true);
        add(event, Link::kAutomationGroup, false);
        return true;
    }
    if (kind & Link::kAutomationGroup) {
        outFlags |= 0x2;
        // The lanes come from the track's automation, not from its node, which holds the parts and
        // events listed under "Track Data".
        MAutomationNode* automation = automationOf(event);
        for (int32_t i = 0; i < eventCount(automation); ++i)
            if (MEvent* lane = automation->getEvent(i))
                add(lane, 0, true);
        return true;
    }
    if (kind & (Link::kTempoTrack | Link::kSignatureTrack))
        outFlags |= 0x2;
    // What remains lists the events of the object's own node, including the "Track Data" entry,
    // whose node is the track's. An object without a node gives false and leaves the list as it
    // was.
    MDataNode* node = event->getNode();
    MAccessor* accessor = node ? node->createAccessor(MDataNode::kRead) : nullptr;
    if (!accessor)
        return false;
    while (MEvent* child = accessor->next()) {
        const uint32_t flags = child->isTrackEvent() ? trackFlags(child) : 0;
        auto* made = new PArrBrowseLink(link, child, flags);
        if (!list.add(made)) {
            made->release();
            continue;
        }
        // Hidden children are still added to the list but use up no number. If the second of three
        // children is filtered out, the first and third get rows 0 and 1, so the numbers on screen
        // have no gaps.
        if (listMode_ && passesFilter(child, made->getKind(), kind))
            numberRow(child, row++);
    }
    accessor->release();
    return true;
}

// The arrow column sits at index 0 when it is there and pushes the title column to 1.
int32_t PArrInformer::getTitleColumn() { return arrowColumn_ ? 1 : 0; }

// --- The filter
// ------------------------------------------------------------------------

bool PArrInformer::isVisible(GTreeEntry* entry)
{
    if (!entry)
        return false;
    if (filterKind_ == kFilterNone)
        return true;
    // An entry without a link, or without a parent link such as the top of the tree, is not
    // subject to the filter and stays visible.
    Link* link = linkOf(entry);
    Link* parent = linkOf(entry->getParent());
    if (!link || !parent)
        return true;
    return passesFilter(link->getObject(), link->getKind(), parent->getKind());
}

// Gives a number that stands for the present filter settings: as long as it is the same, the same
// entry gets the same answer from isVisible. False means that no such number can be given and
// nothing may be reused.
bool PArrInformer::getVisibilityKey(uint64_t& key)
{
    key = 0;
    if (filterKind_ == kFilterNone)
        return true;
    // An event filter's verdict also depends on its prototypes, and the marker filter's on what
    // isPositionMarker says of the event at that moment; neither is contained in the key.
    if (eventFilter_ || filterKind_ == kFilterMarkerTrack)
        return false;
    // Kinds and types of events do not change; the item and the mask are read as they are
    // now, each in its own bits (values outside them are not kept at all).
    const int32_t item = filterValue_ ? filterValue_->getValue() : -1;
    const int32_t mask = typeMaskValue_ ? typeMaskValue_->getValue() : -1;
    if (filterKind_ < 0 || filterKind_ > 0xFF || item < -1 || item >= 0xFFFF || mask < -1 || mask >= 0xFFFFFF)
        return false;
    // Adding 1 keeps an absent value (-1) apart from a value of 0. With item 2 and no mask value
    // the low 48 bits are 3 << 24. The limits above keep mask + 1 within 24 bits and item + 1
    // within 16, so no part runs into the next.
    key = (uint64_t(filterKind_) << 48) | (uint64_t(item + 1) << 24) | uint64_t(mask + 1);
    return true;
}

// Takes kinds instead of entries so that getChildren can ask about a child that has no tree entry
// yet. An object that is not an event never passes.
bool PArrInformer::passesFilter(CmObject* object, uint32_t kind, uint32_t parentKind)
{
    auto* event = dynamic_cast<MEvent*>(object);
    if (!event)
        return false;
    const int32_t item = filterValue_ ? filterValue_->getValue() : 0;
    switch (filterKind_) {
    case kFilterMidiPart:
        // Only direct children of a MIDI part are filtered. Tracks and parts elsewhere in the tree
        // must not vanish because the table shows a MIDI part.
        if (!(parentKind & Link::kMidiPart))
            return true;
        if (eventFilter_ && !eventFilter_->accept(event))
            return false;
        // The list value and the type mask exclude each other here: once a filterValue_ is set,
        // the mask is not looked at. The event filter applies in addition to either.
        if (filterValue_) {
            // The cases are positions in filterItems(kFilterMidiPart), where 0 is "---" and lets
            // everything through, 1 is "Note" and 7 is "SysEx". A change of order there has to be
            // made here too.
            switch (item) {
            case 1:
                return (kind & Link::kMidiNote) != 0;
            case 2:
                return (kind & Link::kMidiController) != 0;
            case 3:
                return event->isTypeOf("MMidiProgramChange");
            case 4:
                return (kind & Link::kPolyPressure) != 0;
            case 5:
                return event->isTypeOf("MMidiAfterTouch");
            case 6:
                return event->isTypeOf("MMidiPitchBend");
            case 7:
                return event->isTypeOf("MMidiSysex");
            default:
                return true;
            }
        }
        if (typeMaskValue_) {
            const int32_t bit = maskBitOf(event, kind);
            // A set bit means hidden. Events of a kind that the mask does not cover have bit 0 and
            // always pass.
            return !(bit && (typeMaskValue_->getValue() & bit));
        }
        return true;
    case kFilterAudioEvent:
        if (!(parentKind & Link::kAudioEvent) || !filterValue_)
            return true;
        if (item == 1)
            return event->isTypeOf("MMarkerEvent");
        if (item == 2)
            return (kind & Link::kRegion) != 0;
        return true;
    case kFilterMarkerTrack:
        if (!filterValue_)
            return true;
        if (item == 1)
            return Link::isPositionMarker(event);
        if (item == 2)
            return !Link::isPositionMarker(event);
        return true;
    default:
        return true;
    }
}

// --- View, insert and filter kinds
// -----------------------------------------------------

int32_t PArrInformer::getViewKind(CmObject* object) const
{
    const Link* link = dynamic_cast<const Link*>(object);
    if (!link)
        return kViewAnyEvent;
    const uint32_t kind = link->getKind();
    if (kind & Link::kTempoTrack)
        return kViewTempoTrack;
    if (kind & Link::kSignatureTrack)
        return kViewSignatureTrack;
    if (dynamic_cast<MRoot*>(link->getObject()))
        return kViewRoot;
    if (kind & Link::kTrack) {
        // Asked before the track types: a MIDI track with automation first lists its two groups,
        // which need the plain name layout and not that of MIDI parts.
        if (kind & (Link::kAutomationGroup | Link::kWithAutomation))
            return kViewAnyEvent;
        if (kind & Link::kMarkerTrack)
            return kViewMarkerTrack;
        if (kind & Link::kAudioTrack)
            return kViewAudioTrack;
        if (kind & Link::kVideoTrack)
            return kViewVideoTrack;
        if (kind & Link::kAutomationTrack)
            return kViewAutomationTrack;
        if (kind & Link::kMidiTrack)
            return kViewMidiTrack;
        return kViewDefault;
    }
    if (!(kind & Link::kPart))
        return (kind & Link::kAudioEvent) ? kViewAudioEvent : kViewDefault;
    if (kind & Link::kMidiPart)
        return kViewMidiPart;
    // An audio part is shown with the audio track's layout and so shares its stored columns.
    if (kind & Link::kAudioPart)
        return kViewAudioTrack;
    return kViewDefault;
}

int32_t PArrInformer::getViewKindOfEntry(GTreeEntry* entry) const
{
    Link* link = linkOf(entry);
    return link ? getViewKind(link) : kViewAnyEvent;
}

// Unlike getViewKind this does not look at the automation flags, so an audio track that shows its
// two groups still offers "Part". No link at all counts as the root.
int32_t PArrInformer::getInsertKind(CmObject* object) const
{
    const Link* link = dynamic_cast<const Link*>(object);
    if (!link)
        return kInsertRoot;
    const uint32_t kind = link->getKind();
    if (kind & Link::kMidiTrack)
        return kInsertMidiTrack;
    if (kind & Link::kMarkerTrack)
        return kInsertMarkerTrack;
    if (kind & Link::kAudioTrack)
        return kInsertAudioTrack;
    if (kind & Link::kMidiPart)
        return kInsertMidiPart;
    if (kind & Link::kTempoTrack)
        return kInsertTempoTrack;
    if (kind & Link::kSignatureTrack)
        return kInsertSignatureTrack;
    if (dynamic_cast<MRoot*>(link->getObject()))
        return kInsertRoot;
    if (kind & Link::kAudioEvent)
        return kInsertAudioEvent;
    return kInsertNone;
}

// Chosen by the container the table shows, not by the events in it; passesFilter then asks the
// kind of each event's parent as well.
int32_t PArrInformer::getFilterKind(CmObject* object) const
{
    const Link* link = dynamic_cast<const Link*>(object);
    if (!link)
        return kFilterNone;
    if (link->is(Link::kMidiPart))
        return kFilterMidiPart;
    if (link->is(Link::kAudioEvent))
        return kFilterAudioEvent;
    if (link->is(Link::kMarkerTrack))
        return kFilterMarkerTrack;
    return kFilterNone;
}

const char* PArrInformer::viewKindKey(int32_t viewKind)
{
    // Indexed by view kind, so the order has to follow the kViewX constants. Two slots hold "View
    // Any Event", and those two kinds therefore load and store the same columns. The strings are
    // keys in saved settings, and renaming one loses the columns stored under it.
    static const char* const keys[kViewKindCount] = {nullptr,
                                                     "View Default",
                                                     "View Marker Track",
                                                     "View Audio Track",
                                                     "View Video Track",
                                                     "View Midi Part",
                                                     "View Tempo Track",
                                                     "View Signature Track",
                                                     "View Automation Track",
                                                     "View Any Event",
                                                     "View Audio Event",
                                                     "View Midi Track",
                                                     "View Any Event"};
    return viewKind > 0 && viewKind < kViewKindCount ? keys[viewKind] : nullptr;
}

const char* PArrInformer::filterKey(int32_t filterKind)
{
    switch (filterKind) {
    case kFilterMidiPart:
        return "Midi Filter";
    case kFilterAudioEvent:
        return "Audio Event Filter";
    case kFilterMarkerTrack:
        return "Marker Track Filter";
    default:
        return nullptr;
    }
}

// The texts are translated only when setInsertKind puts them into the value. The root is not
// handled here, because its items come from the registered track classes.
std::vector<const char*> PArrInformer::insertItems(int32_t insertKind)
{
    switch (insertKind) {
    case kInsertMidiTrack:
    case kInsertAudioTrack:
        return {"Part"};
    case kInsertMarkerTrack:
        return {"Marker", "Cycle Marker"};
    case kInsertMidiPart:
        return {"Note", "Controller", "Program Change", "Aftertouch", "Pitchbend", "SysEx", "SMF", "Text"};
    case kInsertTempoTrack:
        return {"Tempo"};
    case kInsertSignatureTrack:
        return {"Signature"};
    case kInsertAudioEvent:
        return {"Region"};
    default:
        return {};
    }
}

// The position of an item is both the number that passesFilter tests and the one saved under
// filterKey, so a new item placed in the middle would change the meaning of stored choices.
std::vector<const char*> PArrInformer::filterItems(int32_t filterKind)
{
    switch (filterKind) {
    case kFilterMidiPart:
        return {"---", "Note", "Controller", "Program Change", "Poly Pressure", "Aftertouch", "Pitchbend", "SysEx"};
    case kFilterAudioEvent:
        return {"---", "Marker", "Regions"};
    case kFilterMarkerTrack:
        return {"---", "Marker", "Cycle Marker"};
    default:
        return {};
    }
}

// Returns a new list on each call, which the caller takes over, or null if the view kind has no
// built-in layout.
UColumnList* PArrInformer::createDefaultColumns(int32_t viewKind)
{
    for (const ColumnSet& set : defaultSets()) {
        if (set.viewKind != viewKind)
            continue;
        auto* list = new UColumnList(set.listOptions);
        for (const ColumnSpec& column : set.columns)
            list->addColumn(column.width, column.title, column.minWidth, column.fixed ? kFixedColumn : 0);
        list->setSortingColumn(set.sortColumn);
        return list;
    }
    return nullptr;
}

bool PArrInformer::registerDefaults()
{
    // The two classes are allowed before the section is opened, since the stored column sets are
    // objects of these classes.
    FDefaultPool::allowObjectClass("UColumnList");
    FDefaultPool::allowObjectClass("UColumn");
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    // Defaults are written only into an empty section, so columns and choices the user has already
    // stored are not overwritten.
    if (!section || !section->isEmpty())
        return true;
    section->setInt("Midi Filter", 0);
    section->setInt("Audio Event Filter", 0);
    section->setInt("Sync Selection", 1);
    for (const ColumnSet& set : defaultSets())
        section->setObject(viewKindKey(set.viewKind), createDefaultColumns(set.viewKind));
    return true;
}

// --- The column set, the insert items and the filter
// ----------------------------------

void PArrInformer::storeColumns(FDefaults* section)
{
    // In list mode the MIDI part columns are stored with the mark on all but the last; getColumns
    // takes the mark off again when it loads them.
    storeColumnSet(section, columnList_, viewKindKey(viewKind_), listMode_ && viewKind_ == kViewMidiPart);
}

bool PArrInformer::getColumns(CmObject* object, UColumnList* columns, bool forFolderView)
{
    if (!object || !forFolderView)
        return false;
    const int32_t newView = getViewKind(object);
    const int32_t newInsert = getInsertKind(object);
    const int32_t newFilter = getFilterKind(object);
    // All three kinds are compared, because containers can share one and differ in another: a MIDI
    // part and a MIDI track differ in all three, while a plain object and a folder track may have
    // the same view but not the same insert items.
    if (newView == viewKind_ && newInsert == insertKind_ && newFilter == filterKind_)
        return false;
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    if (!section)
        return false;
    // Becomes true only when the viewer's columns were filled anew. A change of insert or filter
    // kind alone is carried out below and still returns false.
    bool result = false;
    if (newView != viewKind_ && newView != kViewUndefined) {
        if (columnList_) {
            // Has to run while viewKind_ is still the old kind, because storeColumns takes its
            // settings key from it; after the assignment below, the old columns would be stored
            // under the new key.
            storeColumns(section);
            columnList_->release();
            columnList_ = nullptr;
        }
        const char* key = viewKindKey(newView);
        auto* stored = dynamic_cast<UColumnList*>(key ? section->getObject(key, "UColumnList") : nullptr);
        if (stored && columns) {
            // The stored object is left as it is: the arrow column and the flag changes go into
            // this local copy, which is then copied into the viewer's list.
            UColumnList working(*stored);
            removeArrowColumns(working);
            // The arrow column belongs to list mode only and is left out where the table shows the
            // root or plain names. It is rebuilt on each load, since stored sets never contain it.
            arrowColumn_ = listMode_ && newView != kViewAnyEvent && newView != kViewRoot;
            if (arrowColumn_) {
                working.insertFirstColumn(kArrowWidth, kArrowTitle, kArrowWidth, kFixedColumn);
                working.getColumnAt(0)->setNumber(0);
                working.setSortingColumn(-1);
            }
            if (listMode_ && newView == kViewMidiPart)
                markAllButLast(working, kStoredColumnFlag, false);
            copyColumns(working, *columns);
            // Keeps a reference to the viewer's own list, so that widths the user changes later
            // are in it when storeColumns or the destructor saves it.
            columnList_ = columns;
            columnList_->retain();
            result = true;
        }
        viewKind_ = newView;
    }
    setInsertKind(newInsert);
    if (newFilter != filterKind_) {
        if (filterValue_) {
            // The old choice is saved before fillFilterValue empties the value. filterKind_
            // changes only after that, because it names the key to save under.
            storeFilterChoice(filterKind_);
            fillFilterValue(newFilter);
        }
        filterKind_ = newFilter;
    }
    return result;
}

void PArrInformer::storeFilterChoice(int32_t kind)
{
    // kFilterNone has no key, so leaving a container without a filter writes nothing.
    const char* key = filterKey(kind);
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, false);
    if (key && section && filterValue_)
        section->setInt(key, filterValue_->getValue());
}

// Needs filterValue_ to be set; both callers check that first.
void PArrInformer::fillFilterValue(int32_t kind)
{
    // Notifications are off while the list is emptied and filled, so dependents do not react to
    // half-built contents or to the restored choice.
    filterValue_->setNotifying(false);
    filterValue_->setEnabled(false);
    filterValue_->removeAll();
    for (const char* item : filterItems(kind))
        filterValue_->appendString(std::strcmp(item, "---") == 0 ? item : tr(item));
    // The choice starts at 0, the "---" item, for kinds without a key or when the settings are not
    // there.
    int32_t chosen = 0;
    const char* key = filterKey(kind);
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, false);
    if (key && section)
        section->lookupInt(key, chosen);
    filterValue_->setValue(chosen);
    filterValue_->setNotifying(true);
    filterValue_->setEnabled(kind != kFilterNone);
}

void PArrInformer::setInsertKind(int32_t kind)
{
    // Without a value to fill, insertKind_ stays as it was, since it records what the list
    // currently holds.
    if (kind == insertKind_ || !insertValue_)
        return;
    insertValue_->setNotifying(false);
    insertValue_->setEnabled(false);
    insertValue_->removeAll();
    // For the root the choices are the track classes registered with the component manager, so the
    // list grows with them and no table here needs a change.
    if (kind == kInsertRoot) {
        const int32_t count = FComponentManager::countComponents("Track Class");
        for (int32_t i = 0; i < count; ++i)
            if (const char* name = FComponentManager::getComponentName("Track Class", i))
                insertValue_->appendString(tr(name));
    } else {
        for (const char* item : insertItems(kind))
            insertValue_->appendString(tr(item));
    }
    insertValue_->setValue(0);
    insertValue_->setNotifying(true);
    insertValue_->setEnabled(kind != kInsertNone);
    insertKind_ = kind;
}

// --- Values
// ----------------------------------------------------------------------------

void PArrInformer::setInsertValue(UStringListValue* value)
{
    insertValue_ = value;
    if (insertValue_)
        insertValue_->setEnabled(false);
}

// Takes over the caller's reference instead of adding one. That is why the value is released when
// it is the one already held; the mask and format setters below retain theirs and leave the
// caller's reference alone.
void PArrInformer::setFilterValue(UStringListValue* value)
{
    if (filterValue_ == value) {
        if (value)
            value->release();
        return;
    }
    if (filterValue_) {
        filterValue_->removeDependent(this);
        filterValue_->release();
    }
    filterValue_ = value;
    if (filterValue_) {
        filterValue_->addDependent(this);
        // Fills the new value for the current container at once, because getColumns only refills
        // it when the filter kind changes.
        fillFilterValue(filterKind_);
    }
}

void PArrInformer::setTypeMaskValue(UValue* value)
{
    if (value == typeMaskValue_)
        return;
    if (typeMaskValue_) {
        typeMaskValue_->removeDependent(this);
        typeMaskValue_->release();
    }
    typeMaskValue_ = value;
    if (typeMaskValue_) {
        // The caller keeps its own reference; this one is matched by the release above or in the
        // destructor.
        typeMaskValue_->retain();
        typeMaskValue_->addDependent(this);
    }
}

void PArrInformer::setDisplayFormatValue(TTimeDomainValue* value)
{
    if (value == displayFormatValue_)
        return;
    if (displayFormatValue_) {
        displayFormatValue_->setOwner(nullptr, 0);
        displayFormatValue_->release();
    }
    displayFormatValue_ = value;
    if (displayFormatValue_) {
        displayFormatValue_->retain();
        // This object is made the owner, and the owner is cleared before each release so that a
        // value living on elsewhere does not point back to a deleted informer.
        displayFormatValue_->setOwner(this, 0);
    }
}

// Created on the first call and kept by the informer, so the caller gets no reference to release.
UStringListValue* PArrInformer::getFilterModeValue()
{
    if (!filterModeValue_) {
        filterModeValue_ = new UStringListValue;
        // The chosen position is passed to rebuildFilter as the mode, from 0 for "Nothing" to 3
        // for "Event Channels", so the order must match the kMode constants.
        for (const char* mode : {"Nothing", "Event Types", "Controller and Event Types", "Event Channels"})
            filterModeValue_->appendString(tr(mode));
        filterModeValue_->setOwner(this, 0);
    }
    return filterModeValue_;
}

// The filter is replaced as a whole, so it has to be called again after each change of prototypes_
// or of the mode. Pointers to the old filter are invalid afterwards.
void PArrInformer::rebuildFilter(int32_t mode)
{
    delete eventFilter_;
    eventFilter_ = new LeEventFilter(prototypes_, mode == kModeEventTypes, mode == kModeChannels);
}

bool PArrInformer::addFilterPrototype(MEvent* event)
{
    // Adds to an existing filter only; without one, or before getFilterModeValue has made the mode
    // value, nothing is copied and the result is false.
    if (!eventFilter_ || !filterModeValue_ || !event)
        return false;
    // A copy is kept so that the prototype does not change or disappear with the event in the
    // project. It belongs to prototypes_ and is released in the destructor.
    MEvent* copy = event->copy(0);
    if (!copy)
        return false;
    prototypes_.push_back(copy);
    rebuildFilter(filterModeValue_->getValue());
    return true;
}

// Loosens the filters just enough for a hidden entry to appear, first through a prototype in the
// event filter and then through the type mask. Returns false if the entry was visible already or
// if there is no mask to change.
bool PArrInformer::showEntry(GTreeEntry* entry)
{
    if (!entry || isVisible(entry))
        return false;
    Link* link = linkOf(entry);
    MEvent* event = link ? link->getEvent() : nullptr;
    if (!event)
        return false;
    if (eventFilter_ && !eventFilter_->accept(event)) {
        addFilterPrototype(event);
        // Asked again because the mode decides whether the new prototype makes a difference. If
        // the event is still refused, the mask is tried next, and the prototype stays in the list.
        if (eventFilter_->accept(event)) {
            refreshViews();
            return true;
        }
    }
    if (!typeMaskValue_)
        return false;
    const int32_t bit = maskBitOf(event, link->getKind());
    // Clears only the bit of this event's kind: with notes and SysEx both hidden, showing a note
    // leaves SysEx hidden.
    typeMaskValue_->changeValue(typeMaskValue_->getValue() & ~bit);
    refreshViews();
    return true;
}

MEditContext* PArrInformer::getEntryContext(GTreeEntry* entry) const
{
    Link* link = linkOf(entry);
    return link ? link->getContext() : nullptr;
}

// The initializer is a static local, set up on the first call and kept from then on, so calling
// this again does not add the defaults hook a second time.
void registerArrInformerClasses()
{
    registerClass<PArrInformer>(GTreeInformer::classRecord(), &createDefaultInstance<PArrInformer>);
    // The column sets go into each program's own settings.
    static FInitializer defaults(&PArrInformer::registerDefaults, "PArrInformer", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
