/*
 * Builds the content of a part's list window: an explorer with the event list, an optional graphic
 * display beside it, and a column of value bars shown for MIDI parts. The list is the reference
 * for the other two, which copy its height, scroll position and row tops. buildContent() makes the
 * views once; the tool bar and its values can be asked for earlier, so code outside it has to
 * expect null views. Switches, the tree viewer and transport messages come back through update()
 * and handleMessage(). Panes taken out of the window are held by the unit until they return or it
 * is destroyed.
 */
#include "editors/midieditors/list/PListEditController.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/list/PListFilterController.h"
#include "editors/midieditors/list/PListViewer.h"
#include "transport/values/TTimeValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/controls/UDecor.h"
#include "editors/eventframework/TTimeControl.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiEditSettings.h"
#include "editors/midi/PMidiColorMenu.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "framework/GAction.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/eventframework/PSnapper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "editors/eventframework/MEventViewer.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PColorController.h"
#include "framework/UValueProxy.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PMuteTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "framework/editors/GToolButton.h"
#include "ui/skin/UIElement.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/timeview/PEditUnitController.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "audio/fades/MInterpolator.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "model/commands/MCommand.h"
#include "model/MDataNode.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrInformer.h"
#include "model/MModelServices.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "transport/TTime.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/USeparatorView.h"

namespace lumetra {

namespace {

UTranslatedString gListEditor{"List Editor"};
UTranslatedString gBrowser{"Browser"};
UTranslatedString gStructure{"Project Structure"};
UTranslatedString gValue{"Value"};
// This text and the next are used as format strings by makeTitle(), so a translation has to keep
// exactly one %s, which receives the base title.
UTranslatedString gTempoTrack{"%s - Tempo Track"};
UTranslatedString gSignatureTrack{"%s - Signature Track"};
UTranslatedString gEditValues{"Edit Values"};
UTranslatedString gMousePosition{"Mouse Position"};
UTranslatedString gInsertPosition{"Insert Position"};

constexpr int16_t kFollowAll = 0xF00;
constexpr uint32_t kValueFrameSizeMode = 0xE00;
constexpr int32_t kValueScrollStyle = 24 | 16;

struct KindText {
    uint32_t flag;
    const char* text;
};
// Tested in this order: a MIDI part below a MIDI track names the part.
const KindText kKindTexts[] = {
    {PArrBrowseLink::kMidiTrack, "Midi Track"}, {PArrBrowseLink::kAudioTrack, "Audio Track"},
    {PArrBrowseLink::kMarkerTrack, "Marker Track"}, {PArrBrowseLink::kMidiPart, "Midi Part"},
    {PArrBrowseLink::kAudioPart, "Audio Part"}, {PArrBrowseLink::kAudioEvent, "Audio Event"},
};

// Answers null for a null entry and for an entry whose data object is of another class, so callers
// test the result once instead of both steps.
PArrBrowseLink* linkOf(const GTreeEntry* entry)
{
    return entry ? dynamic_cast<PArrBrowseLink*>(entry->getDataObject()) : nullptr;
}

// A MIDI event with a main value: every one but a system-exclusive message.
MMidiEvent* valueEvent(CmObject* object)
{
    auto* event = dynamic_cast<MMidiEvent*>(object);
    return event && !dynamic_cast<MMidiSysex*>(event) ? event : nullptr;
}

// Formats in two passes: the first only measures, the second writes. "%s - %s" with "List Editor"
// and "Song" measures 18, so the buffer gets 19 bytes with the terminator. A failed measurement
// gives a one-byte buffer. Arguments beyond those the format uses are ignored, which lets a format
// with a single %s share the function.
std::string formatted(const char* format, const char* a, const char* b = nullptr, const char* c = nullptr)
{
    const int size = std::snprintf(nullptr, 0, format, a, b, c);
    std::vector<char> buffer(size_t(size > 0 ? size : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, a, b, c);
    return buffer.data();
}

} // namespace

// --- The value bar ------------------------------------------------------------------------

PListValueViewer::PListValueViewer(GFolderViewer* list, PArrInformer* informer)
    : GViewer(URect(0, 0, 75, 0), "PListValueViewer"), list_(list), informer_(informer)
{
    // The bar keeps its own reference because it reads the list in nearly every method, and it
    // becomes a dependent so that update() hears of the list's changes. The destructor undoes
    // both.
    if (list_) {
        list_->retain();
        list_->addDependent(this);
    }
    // The qualified call is needed: this class's own setTool() releases whatever it is given, so
    // the draw tool that editValues() insists on could not be installed through it.
    GViewer::setTool(new GDrawTool(this));
}

// Takes over the caller's reference, as a viewer that kept the tool would, and gives it up at
// once.
void PListValueViewer::setTool(GTool* tool)
{
    // The bar draws values whatever the window's tool is.
    if (tool)
        tool->release();
}

PListValueViewer::~PListValueViewer()
{
    if (macro_)
        macro_->release();
    if (list_) {
        list_->removeDependent(this);
        list_->release();
    }
}

// Turns a horizontal position into a value: the left edge is the maximum and the right edge is 0,
// because the bars grow leftwards from the right. With a width of 75 and a maximum of 127, x = 30
// gives 127 * 0.6 = 76.2, cut to 76. The clamp matters while dragging, when x can lie outside the
// bar: x = -10 gives 127 and x = 90 gives 0.
int32_t PListValueViewer::valueAt(int32_t x, int32_t width, int32_t maximum)
{
    if (width <= 0)
        return 0;
    const int32_t value = int32_t(double(maximum) * (1.0 - double(x) / double(width)));
    return value < 0 ? 0 : value > maximum ? maximum : value;
}

// Paints the background first, then one bar for each event row that touches the update area. Row
// tops come from the list, so the bars line up with its text. Rows that are not MIDI events with a
// value stay blank.
void PListValueViewer::draw(const URect& update)
{
    // An update area without width is widened to one pixel, so that the fill still covers
    // something.
    URect area = update;
    if (area.getWidth() == 0)
        area.right = area.left + 1;
    UDrawPort port(this);
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    port.setBrush(scheme->getBrush(kBackgroundBrush));
    port.fillRect(area);
    if (!list_)
        return;
    const int32_t first = list_->getRowAt(area.top);
    const int32_t last = list_->getRowAt(area.bottom);
    const int32_t width = getFrame().getWidth();
    GTreeIterator* rows = list_->newRowIterator();
    int32_t row = 0;
    // The iterator only goes forward from the top, so rows above the area are stepped over rather
    // than sought. The walk goes one row past the last one hit.
    for (GTreeEntry* entry = rows ? rows->next() : nullptr; entry && row <= last + 1; entry = rows->next(), ++row) {
        if (row < first)
            continue;
        PArrBrowseLink* link = linkOf(entry);
        MMidiEvent* event = link && link->is(PArrBrowseLink::kMidiEvent) ? valueEvent(link->getObject()) : nullptr;
        if (!event)
            continue;
        const int32_t top = list_->getRowTop(row);
        const int32_t bottom = list_->getRowTop(row + 1);
        // A quarter of the row is left free above and below: a row 16 high gets a bar 8 high,
        // starting 4 below its top.
        const int32_t inset = (bottom - top) / 4;
        // Notes are picked out first by the link's flag. Other events are told apart by their
        // range: those reaching the pitch bend maximum get the wide brush, the rest the plain one.
        const int32_t brush = link->is(PArrBrowseLink::kMidiNote)                ? kNoteBrush
                              : event->getMaxValue() == MMidiPitchBend::kMaxValue ? kWideValueBrush
                                                                                  : kValueBrush;
        port.setBrushColor(brush);
        port.fillRect(URect(barLeft(event->getNormalizedValue(), width), top + inset, width, bottom - inset));
    }
    delete rows;
}

// Keeps the bar as tall as the list, so that both scroll over the same range. Equal heights return
// at once, which also ends a chain of notifications that leads back here. With a parent the new
// frame goes through setChildFrame(), so the parent takes part in the change.
void PListValueViewer::matchHeight()
{
    if (!list_ || getFrame().getHeight() == list_->getFrame().getHeight())
        return;
    const URect f = getFrame();
    const URect wanted(f.left, f.top, f.right, f.top + list_->getFrame().getHeight());
    if (UView* parent = getParent())
        parent->setChildFrame(this, wanted, false);
    else
        setFrame(wanted, false);
}

// The context of the folder the list shows now, not of the part the window was opened on. It is
// null without a list or an informer, and callers check for that.
MEditContext* PListValueViewer::currentContext() const
{
    return informer_ && list_ ? informer_->getEntryContext(list_->getShownFolder()) : nullptr;
}

// Looks the row up in the list at each call and keeps nothing, so the answer stays right after the
// list has been filtered or refilled. A negative row answers null before the list is asked.
GTreeEntry* PListValueViewer::entryAtRow(int32_t row) const
{
    RowPosition position;
    position.index = row;
    return row >= 0 && list_ && list_->locateRow(position) ? position.entry : nullptr;
}

// The three results are cleared first and filled together, so on false they are null, null and -1.
// A point below the last row counts as the last row: with 10 rows, row 14 becomes 9. In an empty
// list the row becomes -1, which entryAtRow() answers with null.
bool PListValueViewer::findRowAt(const UPoint& point, MMidiEvent*& event, GTreeEntry*& entry, int32_t& row)
{
    event = nullptr;
    entry = nullptr;
    row = -1;
    if (!list_)
        return false;
    const int32_t rows = list_->getRowCount();
    int32_t at = list_->getRowAt(point.y);
    if (at >= rows)
        at = rows - 1;
    GTreeEntry* found = entryAtRow(at);
    PArrBrowseLink* link = linkOf(found);
    MMidiEvent* midi = link && link->is(PArrBrowseLink::kMidiEvent) ? valueEvent(link->getObject()) : nullptr;
    if (!midi)
        return false;
    event = midi;
    entry = found;
    row = at;
    return true;
}

void PListValueViewer::redrawRow(int32_t row)
{
    if (!list_ || row < 0)
        return;
    const URect area(0, list_->getRowTop(row), getFrame().getWidth(), list_->getRowTop(row + 1));
    invalidate(area);
}

// Translates the manipulator's state into the phases of editValues(): 2 for dragging, 3 for
// ending, and 1 for any other state, which starts a stroke. Other manipulators go to the base
// class.
void PListValueViewer::manipulate(GManipulator* manipulator, const UPoint& point)
{
    if (!manipulator || !manipulator->isA("GDirectManipulator")) {
        GViewer::manipulate(manipulator, point);
        return;
    }
    const int32_t state = manipulator->getState();
    editValues(state == GManipulator::kDragging ? 2 : state == GManipulator::kEnding ? 3 : 1, point);
}

// Writes the value that x stands for and redraws the row in both the list and the bar. An
// unchanged value returns early, so resting the mouse marks nothing as changed. The event is
// altered directly; the old value for undo has to be recorded by editValues() before this is
// called.
void PListValueViewer::setValueFromX(MMidiEvent* event, int32_t row, int32_t x, MEditContext* context)
{
    const int32_t value = valueAt(x, getFrame().getWidth(), event->getMaxValue());
    if (value == event->getValue())
        return;
    event->setValue(value);
    if (context)
        context->markEventChanged(event, true);
    if (GTreeEntry* entry = entryAtRow(row))
        list_->redrawEntryAtRow(entry, row, true, false);
    redrawRow(row);
}

// One mouse stroke over the bars: phase 1 presses, 2 drags, 3 releases. The values go into the
// events while the mouse moves, and the old ones are gathered in a macro that the release
// registers as a single step. False means that the stroke was not handled, for want of the list or
// the draw tool.
bool PListValueViewer::editValues(int32_t phase, const UPoint& point)
{
    GTool* tool = getTool();
    if (!tool || std::strcmp(tool->getClassName(), "GDrawTool") != 0 || !list_)
        return false;
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    // The old value of an event the stroke reaches first, for the one undo step.
    auto record = [&](MMidiEvent* event) {
        // An event is recorded once per stroke, with the value it has at that moment. Recording it
        // again when the mouse returns would store a value made by the stroke itself.
        if (!macro_ || std::find(touched_.begin(), touched_.end(), event) != touched_.end())
            return;
        touched_.push_back(event);
        macro_->addCommand(new MMidiCVerticalCommand(event, node, event->getValue()));
    };
    if (phase == 1) {
        touched_.clear();
        last_ = point;
        lastRow_ = list_->getRowAt(point.y);
        // A macro still here belongs to a stroke that saw no release; it is dropped so that its
        // commands don't join the new step.
        if (macro_)
            macro_->release();
        macro_ = new MMacroCommand();
        // Stays null when the press lands on a row without a value. The drag code below requires
        // it, so such a stroke changes nothing, even if it later passes over events.
        current_ = nullptr;
        MMidiEvent* event = nullptr;
        GTreeEntry* entry = nullptr;
        int32_t row = -1;
        if (findRowAt(point, event, entry, row)) {
            current_ = event;
            currentRow_ = row;
            lastRow_ = row;
            record(event); // a click without a change is an undo step too
        }
    }
    if (phase == 1 || phase == 2) {
        const int32_t rows = list_->getRowCount();
        int32_t newRow = list_->getRowAt(point.y);
        if (newRow > rows - 1)
            newRow = rows - 1;
        int32_t x = point.x;
        // The mouse can skip rows between two calls, so the rows from the one after lastRow_ up to
        // newRow are walked one by one. The test for a different row guarantees that the step
        // leads towards newRow and the loop ends there.
        if (phase == 2 && current_ && newRow != lastRow_ && newRow >= 0) {
            const int32_t step = newRow > lastRow_ ? 1 : -1;
            const bool line = std::abs(newRow - lastRow_) > 1;
            MLinearInterpolator interpolator;
            if (line) {
                // The points are entered with y as the axis and x as the value, because the
                // question is which x the line has at a given row top. Going from (60, 10) to (20,
                // 50), a row top at 30 lies halfway and gets x = 40. For a neighbouring row the
                // mouse's own x is used.
                interpolator.addPoint(MPoint(point.y, point.x));
                interpolator.addPoint(MPoint(last_.y, last_.x));
                interpolator.pointsChanged();
            }
            for (int32_t row = lastRow_ + step;; row += step) {
                PArrBrowseLink* link = linkOf(entryAtRow(row));
                if (line)
                    x = int32_t(interpolator.getValue(double(list_->getRowTop(row))));
                MMidiEvent* event = link && link->is(PArrBrowseLink::kMidiEvent) ? valueEvent(link->getObject()) : nullptr;
                if (event) {
                    current_ = event;
                    currentRow_ = row;
                    if (valueAt(x, getFrame().getWidth(), event->getMaxValue()) != event->getValue())
                        record(event);
                    // Every row passed takes its value, not only the last.
                    setValueFromX(event, row, x, context);
                }
                if (row == newRow)
                    break;
            }
            // Back from the interpolated x to the mouse's own, which the final call for the row
            // under the mouse needs.
            x = point.x;
        }
        // Only the event of the row under the mouse follows it: a row without a value
        // (a system-exclusive message) leaves the event before it as it is.
        if (current_ && (phase == 1 || currentRow_ == newRow))
            setValueFromX(current_, currentRow_, x, context);
        // The range is reset after each look, so the next call reports only what has changed since
        // and the display isn't repainted for a movement that altered nothing.
        if (node) {
            double start = 0.0, end = 0.0;
            if (node->getChangedRange(start, end)) {
                // Bars coloured by velocity change colour with the values.
                if (display_ && display_->getViewKind() == PListViewer::kMidiPartView && display_->colorsFollowValues())
                    display_->invalidate(URect(0, 0, display_->getWidth(), display_->getHeight()));
                node->resetChangedRange();
            }
        }
        if (newRow >= 0)
            lastRow_ = newRow;
        last_ = point;
        return true;
    }
    // The release: the values are in the part already, so the step is kept as performed.
    if (macro_ && !macro_->isEmpty() && context && node) {
        // The range was reset during the drag, so the touched events are marked again before the
        // node announces its change.
        for (MMidiEvent* event : touched_)
            context->markEventChanged(event, true);
        node->changed(1);
        // The step is registered as already performed: the events hold their new values, and the
        // macro holds the old ones. The bar's own reference is released below, whether or not
        // anything was registered.
        macro_->registerPerformed(gEditValues.getText(), context->getRoot(), true);
    }
    if (macro_)
        macro_->release();
    macro_ = nullptr;
    touched_.clear();
    current_ = nullptr;
    return true;
}

// A change of the list can alter its row count as well as its contents, so the height is matched
// before the whole bar is repainted.
void PListValueViewer::update(CmObject* sender, int32_t hint)
{
    if (sender == list_ || sender == informer_) {
        matchHeight();
        const URect f = getFrame();
        invalidate(URect(0, 0, f.getWidth(), f.getHeight()));
        return;
    }
    GViewer::update(sender, hint);
}

// --- The controller -----------------------------------------------------------------------

PListEditController::PListEditController() = default;

// Opens the unit in list mode on the context's part. Without a root or a part it stops before the
// tree and the informer are made, and buildContent() then answers null.
PListEditController::PListEditController(MEditContext* context) : MEditUnitController(context), listMode_(true)
{
    setOptions(getOptions() | kAllowsBarsBeatsRuler | kStandardLayout);
    MEvent* part = context ? context->getEvent() : nullptr;
    root_ = context ? context->getRoot() : nullptr;
    if (!root_ || !part)
        return;
    root_->retain();
    // The list's root is the part itself, placed in the project by its context.
    tree_ = new GTree(nullptr, new PArrBrowseLink(part, context), GTree::kReleaseData);
    informer_ = new PArrInformer(tree_, root_, true);
    // The transport tells every position ("Locate"): the list marks the row playing.
    listenToTransport(true);
}

// The flag makes repeated calls harmless: the unit is added once and removed once. Without a
// transport device the flag keeps its state, so a later call can still succeed.
void PListEditController::listenToTransport(bool on)
{
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    if (!device || on == listening_)
        return;
    if (on)
        device->addListener(this);
    else
        device->removeListener(this);
    listening_ = on;
}

// Releases what the unit holds itself. For panes that move in and out of the window this depends
// on where they are now: shown ones belong to their parent view, so the flags kept by showTree(),
// showFilterBar() and showValueBar() must be right here.
PListEditController::~PListEditController()
{
    // First of all, so that no further position arrives while the members it would use are being
    // released.
    listenToTransport(false);
    if (snapper_)
        snapper_->release();
    inputs_.release();
    for (UView* view : {static_cast<UView*>(positionDisplay_), static_cast<UView*>(mouseLabel_),
                        static_cast<UView*>(insertLabel_)})
        if (view)
            view->release();
    if (treeViewer_) {
        treeViewer_->removeDependent(this);
        removeSubController(treeViewer_); // the base must not reach it once it is gone
        treeViewer_->release();
    }
    if (colorMenu_)
        colorMenu_->release();
    if (eventColorMenu_)
        eventColorMenu_->release();
    // By address: the window may have let its ruler go first.
    quantize_.clear(this);
    for (UView* bar : {nonMidiBar_, midiPartBar_})
        if (bar)
            bar->release();
    for (UValue* value : {filterSwitch_, treeSwitch_})
        if (value) {
            // Controls in the tool bar may hold these values longer than the unit lives, so both
            // ways back to it, the dependent and the owner, are cut before the reference goes.
            value->removeDependent(this);
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (filterView_ && !filterShown_)
        filterView_->release();
    if (filter_)
        filter_->release();
    for (UView* pane : {treePane_, secondPane_})
        if (pane && treeHidden_)
            pane->release();
    // While shown the window's frame holds the value bar; out of it, the unit does.
    if (valueFrame_ && !valueShown_)
        valueFrame_->release();
    if (tree_)
        tree_->release();
    if (root_)
        root_->release();
}

// The creating function handed to the editor's constructor object. Only the first context counts;
// an empty container, or a first object of another class, gives null.
GEditUnitController* PListEditController::createForPart(const CmContainer& contexts)
{
    auto* context = contexts.getCount() > 0 ? dynamic_cast<MEditContext*>(contexts.at(0)) : nullptr;
    return context ? new PListEditController(context) : nullptr;
}

// The stored width of the tree pane. The fallback stands when there is no settings section to ask.
int32_t PListEditController::treeWidth() const
{
    int32_t width = kFallbackTreeWidth;
    if (FDefaults* settings = FDefaultPool::getSection(kSection, 0, true))
        settings->lookupInt("Tree Width", width);
    return width;
}

// The space kept at the left for the explorer. The stored explorer width includes the tree pane,
// which list mode takes out, so its width is subtracted: 404 stored with a tree of 150 leaves 254.
// The minimum keeps a strip of the list visible when the tree is stored wider than the explorer.
int32_t PListEditController::getLeftInset()
{
    int32_t width = kDefaultExplorerWidth;
    if (FDefaults* settings = FDefaultPool::getSection(kSection, 0, true))
        settings->lookupInt("Explorer Width", width);
    return listMode_ ? std::max(width - treeWidth(), int32_t(kHeaderHeight)) : width;
}

// Used once while building: takes the tree pane, and the separator if there is one, out of the
// explorer and leaves it the given width. The removed views are kept with their frames, because
// showTree() puts them back and treeSplit() reads the width from them. treePane_ is set only here,
// so a unit that was not in list mode has no pane to switch.
void PListEditController::hideTree(GExplorerView* explorer, int32_t width)
{
    GTreeView* tree = explorer->getTreeView();
    USeparatorView* separator = explorer->getSeparator();
    UView* holder = explorer->getFolderView() ? explorer->getFolderView()->getParent() : nullptr;
    if (!tree || !holder || treeHidden_)
        return;
    explorer->removeChild(tree);
    treePane_ = tree;
    if (separator && explorer->removeChild(separator))
        secondPane_ = separator;
    const int32_t height = explorer->getFrame().getHeight();
    // The explorer first: narrowing it resizes its children by their size modes.
    explorer->setFrame(URect(0, 0, width, height), false);
    holder->setFrame(URect(0, 0, width, height), false);
    treeHidden_ = true;
}

// Zero without the bar, as in a window built by createView(), which has no display; the width sums
// in this class then need no special case.
int32_t PListEditController::separatorWidth() const { return separator_ ? USeparatorView::getThickness() : 0; }

int32_t PListEditController::treeSplit() const
{
    // The separator's middle, where the tree pane was built to end; it keeps its frame
    // while out of the explorer.
    if (secondPane_) {
        const URect bar = secondPane_->getFrame();
        // A separator from 148 to 152 gives 150, the width that the pane was asked for. Taking an
        // edge instead would move the split by half a bar each time it is stored and read again.
        return (bar.left + bar.right) / 2;
    }
    return treePane_ ? treePane_->getFrame().right : 0;
}

// Switches the tree pane of a list window on or off after building. It acts only when the request
// differs from the present state, treeHidden_ being the opposite of shown. The order is: remove
// the panes, move the window's inset, size the explorer, put the panes back, then fit the list and
// the separator.
void PListEditController::showTree(bool show)
{
    auto* explorer = dynamic_cast<GExplorerView*>(explorer_);
    UView* holder = explorer && explorer->getFolderView() ? explorer->getFolderView()->getParent() : nullptr;
    if (!holder || !treePane_ || show != treeHidden_)
        return;
    const URect before = explorer->getFrame();
    const int32_t height = before.getHeight();
    // As wide as the tree pane was built (as the settings keep it): the list keeps its width.
    const int32_t split = treeSplit();
    // The explorer grows or shrinks by the tree's width: from 250 with a split of 150 it becomes
    // 400, and back again. When hiding, the change is limited to the explorer's width, so the
    // result can't be negative.
    const int32_t change = show ? split : -std::min(split, before.getWidth());
    if (!show) {
        explorer->removeChild(treePane_);
        if (secondPane_)
            explorer->removeChild(secondPane_);
    }
    // The window's work area moves its left edge with the explorer's right one: the ruler
    // and the bottom bar there, the explorer, the display and what lies beside them here.
    if (PTimeEditController* editor = getTimeEditController()) {
        FMessage insets("WorkArea Insets");
        // The inset is the explorer's new right edge plus the bar beside it: 250 + 150 + 4 gives
        // 404 when the tree is shown.
        insets.setInt("InsetLeft", before.right + change + separatorWidth());
        insets.setInt("InsetRight", -1);
        editor->handleOwnerMessage(&insets);
    } else {
        applyInsets(change, 0);
    }
    // The inset change may already have resized the explorer, so the width is checked against the
    // one worked out from the old frame and set only if it differs.
    const int32_t width = before.getWidth() + change;
    if (explorer->getFrame().getWidth() != width)
        explorer->setFrame(URect(before.left, before.top, before.left + width, before.bottom), false);
    int32_t listLeft = 0;
    if (show) {
        const URect pane = treePane_->getFrame();
        // The window may have been resized while the pane was out, so its height is renewed before
        // it returns; left and right stay as built.
        treePane_->setFrame(URect(pane.left, 0, pane.right, height), false);
        explorer->addChild(treePane_); // the explorer takes the reference back
        listLeft = pane.right;
        if (secondPane_) {
            const URect bar = secondPane_->getFrame();
            secondPane_->setFrame(URect(bar.left, 0, bar.right, height), false);
            explorer->addChild(secondPane_);
            listLeft = bar.right;
        }
    }
    holder->setFrame(URect(listLeft, 0, width, height), false);
    if (separator_) {
        const URect bar = separator_->getFrame();
        const int32_t right = explorer->getFrame().right;
        separator_->setFrame(URect(right, bar.top, right + separatorWidth(), bar.bottom), true);
    }
    // Set before the switch is changed. If that change comes back through update(), the check at
    // the top of this method finds the state already reached and returns.
    treeHidden_ = !show;
    explorer->invalidate(URect(0, 0, width, height));
    if (treeSwitch_ && (treeSwitch_->getValue() != 0) != show)
        treeSwitch_->setValue(show ? 1 : 0);
}

// The window without a graphic display: left and right are the same, so the explorer takes
// everything except the column at the right for the value bar.
UView* PListEditController::createView(const URect& rect)
{
    return buildContent(rect, rect.getWidth() - PListValueViewer::kWidth, rect.getWidth() - PListValueViewer::kWidth,
                        false);
}

UView* PListEditController::createLaneContent(const URect& rect, int32_t left, int32_t right)
{
    return buildContent(rect, left, right, true);
}

// Builds the whole window once; a second call answers null because frame_ is set. The explorer
// ends at left, the display lies between left and right, and the value bar fills the rest. The
// list has to exist before the display and the bar, which take their rows, height and scroll
// position from it.
UView* PListEditController::buildContent(const URect& rect, int32_t left, int32_t right, bool withDisplay)
{
    if (!root_ || !informer_ || !tree_ || frame_)
        return nullptr;
    const int32_t tree = treeWidth();
    auto* frame = new PTimeEditFrame(rect, this);
    frame_ = frame;
    const int32_t width = right;
    // Built with its tree pane; in list mode the pane goes and the list keeps the width.
    const int32_t explorerWidth = listMode_ ? left + tree : left;
    auto* explorer = new GExplorerView(URect(0, 0, explorerWidth, rect.getHeight()), informer_, gStructure.getText(),
                                       true, tree, kHeaderHeight);
    explorer->setSizeMode(kFollowAll);
    frame->addChild(explorer);
    explorer_ = explorer;
    // From here on the pointer is used without a reference of its own, so the informer is valid
    // only as long as the explorer is.
    informer_->release(); // the explorer keeps it
    GFolderView* folder = explorer->getFolderView();
    list_ = folder ? folder->getViewer() : nullptr;
    if (GTreeView* treeView = explorer->getTreeView())
        if (GTreeViewer* viewer = treeView->getViewer()) {
            addSubController(viewer);
            treeViewer_ = viewer;
            treeViewer_->retain();
            treeViewer_->addDependent(this);
            viewer->setCurrentEntry(tree_->getRoot(), true);
        }
    if (list_)
        addSubController(list_);
    if (listMode_)
        hideTree(explorer, left);
    // The list's rows begin this far below the frame's top; the display's and the bar's too.
    int32_t rowsTop = 0;
    if (folder) {
        UPoint listOrigin(0, 0), frameOrigin(0, 0);
        folder->localToGlobal(listOrigin);
        frame->localToGlobal(frameOrigin);
        // Both origins are taken in global coordinates because views lie between the folder and
        // the frame. With the folder at 120, the frame at 80 and a header of 20, the rows begin at
        // 60.
        rowsTop = listOrigin.y - frameOrigin.y + folder->getHeaderHeight();
    }
    if (withDisplay && list_ && right > left) {
        display_ = new PListViewer(list_, MEditContextHolder(getOwnContexts()));
        display_->setViewKind(informer_->getViewKind(tree_->getRoot()->getDataObject()));
        // The tool bar is built first: its colour menu may be there already.
        display_->setColorSource(colorMenu_);
        PTimeEditController::createScrollFrame(this, frame, display_, URect(left, rowsTop, right, rect.getHeight()), 0);
        // The scroll view is the display's grandparent. It starts at the list's position, so that
        // the same rows face each other from the beginning.
        if (UScrollView* scroll = dynamic_cast<UScrollView*>(display_->getParent() ? display_->getParent()->getParent() : nullptr))
            if (folder)
                scroll->setVScrollValue(folder->getVScrollValue());
        const URect f = display_->getFrame();
        // Given the list's height, the display has the same scroll range, and an equal scroll
        // value shows equal rows.
        display_->setFrame(URect(f.left, f.top, f.right, f.top + list_->getFrame().getHeight()), false);
        // The bar between the explorer and the display: a drag moves the display's left edge,
        // and with it the ruler and the bottom bar (the frame tells the window its new inset).
        if (UView* scroll = display_->getParent() ? display_->getParent()->getParent() : nullptr) {
            separator_ = new USeparatorView(explorer, scroll, USeparatorView::kKeepSecondFrame);
            separator_->setFirstMinimum(kHeaderHeight);
            frame->addChild(separator_);
        }
    }

    // The filter bar: built now, shown by the filter switch; the mask as last stored.
    filter_ = new PListFilterController();
    // The stored mask is put in before the informer receives it, so the list is filtered by it
    // from the start.
    if (FDefaults* settings = FDefaultPool::getSection(kSection, 0, true)) {
        int32_t stored = 0;
        if (settings->lookupInt("Filter Setting", stored))
            filter_->getMask()->setValue(stored);
    }
    informer_->setTypeMaskValue(filter_->getMask());
    // Without the skin the filter bar is never made. filterView_ stays null and showFilterBar()
    // does nothing, while the mask itself still works.
    if (UIWizard::exists())
        filterView_ = UIWizard::instance().createView(kFilterTemplate, filter_);
    if (filterView_) {
        const URect f = filterView_->getFrame();
        filterView_->setFrame(URect(0, 0, rect.getWidth(), f.getHeight()), false);
        filterView_->setSizeMode(int16_t(0x500));
    }

    valueBar_ = new PListValueViewer(list_, informer_);
    valueBar_->setEventDisplay(display_);
    // The bar's header ends where the list's rows begin.
    const int32_t top = rowsTop - kHeaderHeight;
    valueFrame_ = new UScrollView(URect(width, top < 0 ? 0 : top, rect.getWidth(), rect.getHeight()), kValueScrollStyle,
                                  valueBar_, kHeaderHeight);
    valueFrame_->setSizeMode(int16_t(kValueFrameSizeMode));
    auto* columns = new UColumnList();
    columns->addColumn(kValueColumnWidth, gValue.getText(), kValueColumnWidth, 0);
    auto* header = new UColumnView(URect(0, 0, PListValueViewer::kWidth, kHeaderHeight), columns, valueBar_);
    // The header view keeps the column list, so the reference from its creation is given up here.
    columns->release();
    valueFrame_->setHeaderView(header);
    if (folder)
        valueFrame_->setVScrollValue(folder->getVScrollValue());
    addSubController(valueBar_);
    valueBar_->matchHeight();
    // The bar is finished in any case but put into the frame only for a MIDI part. Otherwise the
    // unit keeps it until the tree viewer selects one.
    showValueBar(informer_->getViewKind(tree_->getRoot()->getDataObject()) == kMidiPartView);
    return frame;
}

// Called on "Before Close", while the views still have their final frames. Nothing is stored for a
// unit that never built its explorer or has no tree pane.
void PListEditController::writeUnitSettings()
{
    FDefaults* settings = FDefaultPool::getSection(kSection, 0, true);
    if (!settings || !treePane_ || !explorer_)
        return;
    // While hidden the pane keeps the width it was built with: storing that (not the frame,
    // which the separator narrowed) keeps the widths from shrinking session by session.
    const int32_t tree = treeSplit();
    settings->setInt("Tree Width", tree);
    // The bar belongs to the explorer's width, as the width the next opening builds it with.
    settings->setInt("Explorer Width", explorer_->getFrame().getWidth() + (treeHidden_ ? tree : 0) + separatorWidth());
    // These two exist only once the window has been built or the switch asked for; what is missing
    // leaves its stored setting untouched.
    if (filter_)
        settings->setInt("Filter Setting", filter_->getMask()->getValue());
    if (filterSwitch_)
        settings->setInt("Filter Button", filterSwitch_->getValue());
    inputs_.storeStates();
}

// While the display exists its context wins, because that follows the folder shown. Null is a
// possible answer, when the unit has no contexts.
MEditContext* PListEditController::getCurrentContext()
{
    if (display_ && display_->currentContext())
        return display_->currentContext();
    // Before the window is built: the part the editor was opened on.
    const CmLinkedList& own = getOwnContexts();
    return own.getCount() > 0 ? dynamic_cast<MEditContext*>(own.at(0)) : nullptr;
}

bool PListEditController::getStepPosition(TTime& time) { return MMidiInputSwitches::getStepPosition(getController(), time); }

void PListEditController::setStepPosition(const TTime& time) { MMidiInputSwitches::setStepPosition(getController(), time); }

// Swaps the two labels that share one place: the insert label during step input, the mouse label
// otherwise.
void PListEditController::stepInputActivated(bool on)
{
    MMidiInputSwitches::showStepInputMode(getController(), display_, positionDisplay_, on);
    if (mouseLabel_ && insertLabel_) {
        // The insert label goes beside the mouse label the first time it is wanted.
        if (on && !insertLabel_->getParent() && mouseLabel_->getParent()) {
            mouseLabel_->getParent()->addChild(insertLabel_);
            // The tool bar takes over the reference from the label's creation, so the unit takes
            // another one for its destructor to release.
            insertLabel_->retain();
        }
        on ? insertLabel_->show() : insertLabel_->hide();
        on ? mouseLabel_->hide() : mouseLabel_->show();
    }
    inputs_.stepInputSwitched(on);
}

// The context and the input switches are told before the base class, which completes the change of
// state.
void PListEditController::setActive(bool active)
{
    if (MEditContext* context = display_ ? display_->currentContext() : nullptr)
        context->setEditorActive(active, false);
    inputs_.activate(active);
    MEditUnitController::setActive(active);
}

// Stores the filter in the window's attributes, apart from the settings that writeUnitSettings()
// files for all list editors.
bool PListEditController::saveAttributes(FAttributes& attributes)
{
    MEditUnitController::saveAttributes(attributes);
    if (filterSwitch_)
        attributes.setInt("FilterView", filterSwitch_->getValue());
    if (filter_)
        attributes.setInt("FilterSetting", filter_->getMask()->getValue());
    return true;
}

// Counterpart of saveAttributes(). A missing key leaves the present value as it is.
bool PListEditController::loadAttributes(FAttributes& attributes)
{
    MEditUnitController::loadAttributes(attributes);
    int64_t value = 0;
    // Clamped while it is still 64 bits wide; converting first could turn a large stored number
    // into an unrelated mask. The mask exists only after buildContent().
    if (filter_ && attributes.getInt64("FilterSetting", value))
        filter_->getMask()->changeValue(int32_t(std::clamp<int64_t>(value, 0, PListFilterController::kMaskMaximum)));
    // Goes through getValue(), which creates the switch if no tool bar has asked for it yet. Any
    // non-zero number counts as on.
    if (attributes.getInt64("FilterView", value))
        if (UValue* filterSwitch = getValue("filterButton"))
            filterSwitch->changeValue(value != 0 ? 1 : 0);
    return true;
}

// The input switches are asked first, and a non-zero answer ends the handling. The messages below
// are only observed: they go on to the base class after the unit has acted on them.
bool PListEditController::handleMessage(FMessage* message)
{
    int32_t answered = 0;
    if (message && message->isID(kActionPerform))
        answered = inputs_.answerAction(message);
    else if (message && message->is(PMidiSelectionChanger::kActivateMessage))
        answered = inputs_.answerActivate(message, isActiveUnit());
    else if (message && message->is(PMidiSelectionChanger::kNoteOnMessage))
        answered = inputs_.answerNoteOn(message, isActiveUnit(), display_);
    if (answered != 0) {
        setMessageAnswer(message, answered);
        return true;
    }
    if (message && message->is("Before Close"))
        writeUnitSettings();
    // The song position arrives in whatever domain the sender uses and is converted to seconds,
    // the unit in which findEntryAtTime() compares.
    if (message && message->is("Locate"))
        if (auto* time = dynamic_cast<TTime*>(message->getObject("Time")))
            followSongPosition(time->convertInto(gSecondsDomain));
    // The user scrolling the list while the song plays takes it over from auto-scroll.
    if (message && message->is("VerticalScroll"))
        if (PTimeEditController* editor = getTimeEditController())
            if (UValue* autoscroll = editor->getAutoscrollValue();
                autoscroll && autoscroll->getValue() != 0 && editor->transportRunning()) {
                // The state bit is set before the switch goes off, so that whoever hears of the
                // switch already finds auto-scroll marked as stopped.
                editor->setStateBits(PTimeEditController::kAutoscrollStopped, true);
                autoscroll->setValue(0);
            }
    return MEditUnitController::handleMessage(message);
}

// Gives an entry's start in project seconds, so that rows of different kinds can be compared with
// the song position. False means that the entry has no event, or that a musical position can't be
// converted without the root.
bool PListEditController::itemStart(GTreeEntry* entry, MEditContext* context, double& seconds) const
{
    PArrBrowseLink* link = linkOf(entry);
    MEvent* event = link ? link->getEvent() : nullptr;
    if (!event)
        return false;
    // Tempo and signature events keep their place in musical time.
    if (link->is(PArrBrowseLink::kTempoEvent) || link->is(PArrBrowseLink::kSignatureEvent)) {
        if (!root_)
            return false;
        // These starts count in musical time, so the project's tempo and signature maps are needed
        // to convert them.
        seconds = TTime(TTimeDomain(root_->getTempoMap(), root_->getSignatureMap()), event->getStart())
                      .convertInto(gSecondsDomain);
        return true;
    }
    // Other events are placed relative to their part, and the context turns that into project
    // time. Without a context the start is taken as it stands.
    seconds = context ? context->localToGlobal(event->getStart()) : event->getStart();
    return true;
}

// Finds the last row that has begun at the given time, and on the way the entry of the row marked
// before. With starts at 1, 2 and 4, the time 3 gives row 1, 2 gives row 1 exactly, 9 gives the
// last row and 0.5 gives -1. Of several rows starting exactly at the time, the first is taken. The
// result relies on the rows being in time order.
int32_t PListEditController::findEntryAtTime(double seconds, int32_t previousRow, GTreeEntry** entry,
                                             GTreeEntry** previousEntry) const
{
    if (entry)
        *entry = nullptr;
    if (previousEntry)
        *previousEntry = nullptr;
    GTreeEntry* shown = list_ ? list_->getShownFolder() : nullptr;
    GTreeIterator* rows = shown ? list_->newRowIterator() : nullptr;
    if (!rows)
        return kNoList;
    MEditContext* context = informer_ ? informer_->getEntryContext(shown) : nullptr;
    int32_t answer = -1;
    GTreeEntry* answered = nullptr;
    bool found = false;
    GTreeEntry* before = nullptr; // the row above the one walked
    int32_t row = 0;
    for (GTreeEntry* at = rows->next(); at; at = rows->next(), ++row) {
        if (row == previousRow && previousEntry)
            *previousEntry = at;
        double start = 0.0;
        // Rows without a start of their own don't decide anything; they are passed over like rows
        // that have already begun.
        if (!found && itemStart(at, context, start)) {
            if (start == seconds) {
                answer = row;
                answered = at;
                found = true;
            } else if (start > seconds) {
                answer = row - 1;
                answered = before;
                found = true;
            }
        }
        if (!found) {
            answer = row; // the last row, unless a later item decides
            answered = at;
        }
        // Past the answer only as far as the previous row, for its entry.
        if (found && row >= previousRow)
            break;
        before = at;
    }
    delete rows;
    if (entry)
        *entry = answer >= 0 ? answered : nullptr;
    return answer;
}

// Moves the mark for the playing row. It runs at every position the transport sends, so it ends
// early while the row stays the same, and otherwise redraws only the rows left and entered.
void PListEditController::followSongPosition(double seconds)
{
    if (!informer_ || !list_)
        return;
    const int32_t previous = informer_->getCurrentRow();
    GTreeEntry* entry = nullptr;
    GTreeEntry* previousEntry = nullptr;
    const int32_t row = findEntryAtTime(seconds, previous, &entry, &previousEntry);
    // The new row is filed before anything is redrawn, so the old row is painted without the mark
    // and the new one with it.
    informer_->setCurrentRow(row);
    if (row == previous)
        return;
    if (previousEntry)
        list_->redrawEntryAtRow(previousEntry, previous, true, false);
    if (row < 0 || !entry)
        return;
    list_->redrawEntryAtRow(entry, row, true, false);
    if (PTimeEditController* editor = getTimeEditController())
        if (UValue* autoscroll = editor->getAutoscrollValue(); autoscroll && autoscroll->getValue() != 0)
            list_->scrollRowToPage(row);
}

// Puts two alternative bars behind the skin's first group. Both start at the same x, because
// showMidiPartBar() leaves only one visible. Without the skin there is no tool bar.
UView* PListEditController::createToolBar(const URect& rect)
{
    constexpr int32_t kGap = 4;
    UView* bar = UIWizard::exists() ? createSkinToolBar(kToolBarTemplate, rect) : nullptr;
    if (!bar)
        return nullptr;
    std::vector<UView*> children;
    bar->getChildren(children);
    // If the first child ends at 120, the bars begin at 124; in an empty bar they begin at 0.
    const int32_t x = children.empty() ? 0 : children.front()->getFrame().right + kGap;
    for (auto [name, slot] : {std::pair{kNonMidiBarTemplate, &nonMidiBar_}, std::pair{kMidiPartBarTemplate, &midiPartBar_}})
        if (UView* view = UIWizard::instance().createView(name, this)) {
            const URect f = view->getFrame();
            view->setFrame(URect(x, f.top, x + f.getWidth(), f.bottom), false);
            bar->addChild(view); // the bar takes the reference
            view->retain();      // and the unit keeps one: the tree viewer may still tell it
            if (*slot)
                (*slot)->release();
            *slot = view;
        }
    // The tool bar can be made before the content, so without a display the kind is taken from the
    // tree's root, the part the window was opened on.
    showMidiPartBar(display_ ? display_->getViewKind() == kMidiPartView
                             : informer_ && tree_ &&
                                   informer_->getViewKind(tree_->getRoot()->getDataObject()) == kMidiPartView);
    return bar;
}

// Shows one bar and hides the other. Either may be missing if its template could not be made.
void PListEditController::showMidiPartBar(bool midi)
{
    if (midiPartBar_)
        midi ? midiPartBar_->show() : midiPartBar_->hide();
    if (nonMidiBar_)
        midi ? nonMidiBar_->hide() : nonMidiBar_->show();
}

// Supplies the views that the skin names but can't build itself. What is not recognised, or can't
// be made without the editor, goes to the base class.
UView* PListEditController::createCustomView(UIElement* element, UIDescription* description)
{
    // The time editor fills the window's tool group with every unit's tools.
    if (element && element->getName().compare("toolGroup") == 0)
        if (auto* editor = dynamic_cast<MTimeEditController*>(getController()))
            return editor->createCustomView(element, description);
    const bool isView = element && element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    // "Mouse Position" is shown; "Insert Position", at the same place, waits for step input.
    if (isView && element->getName().compare("combiPosLabel") == 0) {
        const URect rect = getSkinViewRect(static_cast<UIViewElement*>(element));
        for (ULabel* label : {mouseLabel_, insertLabel_})
            if (label)
                label->release();
        mouseLabel_ = new ULabel(rect, gMousePosition.getText(), 0x01, 0);
        mouseLabel_->retain();
        // This label is not returned, so the skin doesn't place it. The unit alone holds it until
        // stepInputActivated() adds it beside the other.
        insertLabel_ = new ULabel(rect, gInsertPosition.getText(), 0x01, 0);
        return mouseLabel_;
    }
    // The time under the mouse in the display, as the display snaps it.
    if (isView && element->getName().compare("combiPosDisplay") == 0)
        if (PTimeEditController* editor = getTimeEditController())
            if (auto* mouseTime = dynamic_cast<TTimeValue*>(editor->getNamedValue("mouseTimeValue"))) {
                if (positionDisplay_)
                    positionDisplay_->release();
                // Unnamed: the label beside it is a view of its own.
                positionDisplay_ = new TTimeControl(getSkinViewRect(static_cast<UIViewElement*>(element)), 0,
                                                    mouseTime, "", 0);
                positionDisplay_->setAlignment(0);
                positionDisplay_->setEnabled(false);
                positionDisplay_->retain();
                return positionDisplay_;
            }
    return MEditUnitController::createCustomView(element, description);
}

// The group is shared by the units of a window, so a tool is made only if no button of its class
// is there yet. Its maker is passed as a function so that nothing is created for a tool already
// present.
void PListEditController::addTools(GToolGroup* group)
{
    if (!group)
        return;
    auto add = [group](const char* className, GTool* (*make)()) {
        if (!group->hasTool(className))
            group->addToolButton(make());
    };
    add("GSelectTool", [] { return static_cast<GTool*>(new GSelectTool()); });
    add("GDrawTool", [] { return static_cast<GTool*>(new GDrawTool()); });
    add("PEraseTool", [] { return static_cast<GTool*>(new PEraseTool()); });
    add("PZoomTool", [] { return static_cast<GTool*>(new PZoomTool()); });
    add("PMuteTool", [] { return static_cast<GTool*>(new PMuteTool()); });
}

// Answers the values that the skin's controls ask for by name. The order counts: the input
// switches and the project's shared MIDI settings come before the menus below, so a name known to
// them is answered there. Values and menus are made at the first request, which may come before
// the window's content exists.
UValue* PListEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "filterButton") == 0) {
        if (!filterSwitch_) {
            filterSwitch_ = new UValue;
            filterSwitch_->setType(UValue::kTypeOnOff);
            filterSwitch_->setOwner(this, kFilterSwitchTag);
            int32_t stored = 0;
            if (FDefaults* settings = FDefaultPool::getSection(kSection, 0, true))
                settings->lookupInt("Filter Button", stored);
            filterSwitch_->setValue(stored != 0 ? 1 : 0);
            filterSwitch_->addDependent(this);
        }
        return filterSwitch_;
    }
    if (std::strcmp(name, "treeButton") == 0) {
        if (!treeSwitch_) {
            treeSwitch_ = new UValue;
            treeSwitch_->setType(UValue::kTypeOnOff);
            treeSwitch_->setOwner(this, kTreeSwitchTag);
            // Off if the tree is out, and also in list mode before the explorer exists, since
            // buildContent() is going to hide the tree.
            treeSwitch_->setValue(treeHidden_ || (listMode_ && !explorer_) ? 0 : 1);
            treeSwitch_->addDependent(this);
        }
        return treeSwitch_;
    }
    // Null until buildContent() has made the filter.
    if (std::strcmp(name, "mask") == 0)
        return filter_ ? filter_->getMask() : nullptr;
    if (UValue* input = inputs_.getValue(name))
        return input;
    if (root_)
        if (PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root_->getAttributes()))
            if (UValue* shared = settings->findValue(name))
                return shared;
    if (std::strcmp(name, "midiColor") == 0) {
        // The menu and the display can be made in either order. If the display is there it gets
        // the menu now; otherwise buildContent() passes it on.
        if (!colorMenu_) {
            colorMenu_ = new PMidiColorMenu(this);
            if (display_)
                display_->setColorSource(colorMenu_);
        }
        return colorMenu_->getValue(name);
    }
    if (std::strcmp(name, "quantMenu") == 0) {
        // The time scale may still be missing here; quantize_ then receives null and can be given
        // the scale later by follow() in update().
        PTimeEditController* editor = getTimeEditController();
        return quantize_.get(this, editor ? editor->getTimeScale() : nullptr, root_);
    }
    if (std::strcmp(name, "eventColor") == 0) {
        if (!eventColorMenu_) {
            // The set the display colours its events from (the tool bar is made before it).
            CmObject* first = getOwnContexts().getCount() > 0 ? getOwnContexts().at(0) : nullptr;
            UColorSet* colours = MEventViewer::eventColorSetOf(dynamic_cast<MEditContext*>(first));
            if (!colours)
                return nullptr;
            // Made only once a colour set has been found. Until then the answer is null and the
            // next request tries again.
            eventColorMenu_ = new PColorMenuController(colours);
        }
        return eventColorMenu_->getValue("colorMenu");
    }
    if (std::strcmp(name, "scaleSnap") == 0) {
        PTimeEditController* editor = getTimeEditController();
        return editor && editor->getTimeScale() ? editor->getTimeScale()->getSnapValue() : nullptr;
    }
    // The window's own switches, in this unit's bar.
    if (std::strcmp(name, "snapOnOff") == 0 || std::strcmp(name, "autoScrollButton") == 0)
        if (auto* editor = dynamic_cast<MTimeEditController*>(getController()))
            return editor->getValue(name);
    return MEditUnitController::getValue(name);
}

// Slides the filter bar in at the top of the frame and moves the other views down, or takes it out
// and moves them back. filterShown_ also says who holds the bar: the frame while it is shown, the
// unit otherwise.
void PListEditController::showFilterBar(bool show)
{
    if (!filterView_ || !frame_ || show == filterShown_)
        return;
    constexpr int32_t kDownwards = UView::kShiftVertical | UView::kShiftTowardsEnd;
    if (show) {
        const URect f = filterView_->getFrame();
        // The window may have changed its width while the bar was out, so the width is renewed
        // before it goes in.
        filterView_->setFrame(URect(0, 0, frame_->getFrame().getWidth(), f.getHeight()), false);
        frame_->insertChildShifting(filterView_, 0, kDownwards); // the frame takes the reference
    } else {
        frame_->removeChildShifting(filterView_, 0, kDownwards);
    }
    filterShown_ = show;
}

// The early return keeps the view from being added or removed twice, which matters because
// update() calls this at every selection in the tree.
void PListEditController::showValueBar(bool show)
{
    if (!valueFrame_ || !frame_ || show == valueShown_)
        return;
    if (show)
        frame_->addChild(valueFrame_); // the frame keeps its own reference
    else
        frame_->removeChild(valueFrame_);
    valueShown_ = show;
}

// Builds the window title from the entry shown. Without an event it is the base and the project's
// name. A MIDI part called "Bass" gives "List Editor - [Midi Part] Bass". The root and the tempo
// and signature tracks are handled before the general form, since they have no kind in brackets.
void PListEditController::makeTitle(GTreeEntry* entry, CmStr& text) const
{
    const char* base = listMode_ ? gListEditor.getText() : gBrowser.getText();
    const char* project = root_ && root_->getName() ? root_->getName() : nullptr;
    PArrBrowseLink* link = linkOf(entry);
    MEvent* event = link ? link->getEvent() : nullptr;
    if (!event) {
        text = project ? formatted("%s - %s", base, project).c_str() : base;
        return;
    }
    if (dynamic_cast<MRoot*>(event)) {
        text = formatted("%s - %s", base, event->getName() ? event->getName() : "").c_str();
        return;
    }
    if (link->is(PArrBrowseLink::kTempoTrack)) {
        text = formatted(gTempoTrack.getText(), base).c_str();
        return;
    }
    if (link->is(PArrBrowseLink::kSignatureTrack)) {
        text = formatted(gSignatureTrack.getText(), base).c_str();
        return;
    }
    const char* kind = "";
    for (const KindText& k : kKindTexts)
        if (link->is(k.flag)) {
            kind = k.text;
            break;
        }
    text = formatted("%s - [%s] %s", base, kind, event->getName() ? event->getName() : "").c_str();
}

// Before the list exists the tree's root stands in for the folder shown, so a window being opened
// already has its title.
bool PListEditController::getTitle(CmStr& text)
{
    makeTitle(list_ ? list_->getShownFolder() : (tree_ ? tree_->getRoot() : nullptr), text);
    return true;
}

// Has to deal with the old editor before the base class runs, because getController() answers the
// new one afterwards. The snapper is replaced at each change and stays null if the new controller
// is not a time editor.
void PListEditController::setController(GEditController* controller)
{
    // The editor left keeps no snapper that points at this unit.
    if (auto* previous = dynamic_cast<PTimeEditController*>(getController()))
        if (snapper_ && previous->getSnapper() == snapper_)
            previous->setSnapper(nullptr);
    if (snapper_)
        snapper_->release();
    snapper_ = nullptr;
    MEditUnitController::setController(controller);
    if (auto* editor = dynamic_cast<PTimeEditController*>(controller)) {
        snapper_ = new PSnapper(this, true);
        editor->setSnapper(snapper_);
    }
}

// Sorts notifications by sender: the two switches, the ruler that the quantize menu follows, and
// the tree viewer. Each is settled here; the rest goes to the base class.
void PListEditController::update(CmObject* sender, int32_t hint)
{
    if (filterSwitch_ && sender == filterSwitch_) {
        showFilterBar(filterSwitch_->getValue() != 0);
        return;
    }
    if (treeSwitch_ && sender == treeSwitch_) {
        showTree(treeSwitch_->getValue() != 0);
        return;
    }
    // A ruler that reports its own destruction is not followed again, but the notification still
    // ends here.
    if (quantize_.isRuler(sender, hint)) {
        PTimeEditController* editor = getTimeEditController();
        if (hint != UValue::kHintDestroyed && editor)
            quantize_.follow(editor->getTimeScale(), root_);
        return;
    }
    if (treeViewer_ && sender == treeViewer_) {
        GTreeEntry* entry = treeViewer_->getCurrentEntry();
        // A new selection may change the kind of folder shown, so the value bar and the tool bar
        // are switched together. Without a current entry both stay as they are, and only the title
        // is renewed.
        if (informer_ && entry) {
            const bool midi = informer_->getViewKind(entry->getDataObject()) == kMidiPartView;
            showValueBar(midi);
            showMidiPartBar(midi);
        }
        if (GEditController* editor = getController())
            editor->updateWindowTitle();
        return;
    }
    MEditUnitController::update(sender, hint);
}

// Writes a default only where the key is missing, so running it at each program start leaves the
// user's stored values alone.
void PListEditController::fileDefaults()
{
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        int32_t value = 0;
        auto keep = [&](const char* key, int32_t fallback) {
            if (!section->lookupInt(key, value))
                section->setInt(key, fallback);
        };
        keep("Tree Width", kDefaultTreeWidth);
        keep("Explorer Width", kDefaultExplorerWidth);
        keep("Filter Setting", 0);
        keep("Filter Button", 0);
    }
}

// Ties the list editor to MIDI part events: createForPart() is what makes the unit when such a
// part is opened.
bool PListEditController::registerListEditor()
{
    static MTimeWindowFactory* factory = nullptr;
    auto* constructor = new MTimeEditorConstructor("MMidiPartEvent", &createForPart, "PListEditController");
    // The factory lives as long as the program; a reset of the window manager drops it from
    // the manager's list, and the next start files it again.
    MMidiEditController::registerEditorUnit(constructor, kEditorName, false, kSection, factory);
    return true;
}

bool PListEditController::startProgram()
{
    fileDefaults();
    return true;
}

void registerListEditorClasses()
{
    registerClass<PListValueViewer>(GViewer::classRecord(), &createDefaultInstance<PListValueViewer>);
    registerClass<PListEditController>(MEditUnitController::classRecord(),
                                       &createDefaultInstance<PListEditController>);
}

void registerListEditorHook()
{
    // Both initialisers are function-local statics, so calling this again creates no second pair.
    static FInitializer start(&PListEditController::registerListEditor, PListEditController::kSection);
    // The settings' defaults go into each program's own settings.
    static FInitializer settings(&PListEditController::startProgram, "PListEditController Settings",
                                 PListEditController::kSection, FHookScope::kProgram);
}

} // namespace lumetra
