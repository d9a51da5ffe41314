/*
 * Builds and runs the drum editing unit: a list of drum sounds beside a note display, both drawn
 * over one drum map. That map is the edited track's, held in trackMap_, or else the editor's own
 * nameSourceMap_. init() takes the first context's track, createLaneContent() builds list, viewer
 * and separator, and the views above and below the list can be made only after that. Changes to
 * the track, its map or the editor's own values arrive in update(), which sends a changed track
 * map through setDrumMap() to the parts that show it. Columns, list width, zoom and the quantize
 * switch are read from the unit's settings and written back by writeUnitSettings().
 */
#include "editors/midi/MDrumEditController.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/eventframework/PCurveTool.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midi/PDrumMapDefs.h"
#include "editors/midi/PDrumMapValue.h"
#include "editors/midi/PDrumNoteValue.h"
#include "editors/midi/PDrumViewer.h"
#include "editors/midi/PMidiEditInput.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PMuteTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "model/MRoot.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UToolBar.h"
#include "framework/UValueProxy.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {

UTranslatedString gTitle{"Drum Editor: "};

constexpr int32_t kZoomValueType = 4;
constexpr int32_t kZoomStepScaled = 2;
constexpr int32_t kListStyle = UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UMatrixView::kClickSelects;

// One entry of the curve tool's option menu. addTools() uses tag both to look up the option's
// title and as the option's value, and icon as the name of its bitmap.
struct CurveOption {
    int32_t tag;
    const char* icon;
};
// The drum display draws no notes itself: the curve tool's "Draw" is not offered.
constexpr CurveOption kCurveOptions[] = {
    {PCurveTool::kPaint, "bmPaintIcon"}, {PCurveTool::kLine, "bmLineIcon"},         {PCurveTool::kParabola, "bmCurveIcon"},
    {PCurveTool::kSine, "bmSineIcon"},   {PCurveTool::kTriangle, "bmTriangleIcon"}, {PCurveTool::kSquare, "bmSquareIcon"},
};

// The list's column titles in a strip of their own, outside the list: it scrolls by the
// list's horizontal value, whose range the list keeps (its own bars stay frozen), and its
// titles stay as wide as the columns.
class ListHeader : public UScrollView {
public:
    // The strip takes over the list's own horizontal scroll value instead of keeping a second one
    // in step, so a scroll of either moves both.
    ListHeader(const URect& frame, UMatrixView* list)
        : UScrollView(frame, kFrozenBars, new UColumnView(URect(0, 0, frame.getWidth(), frame.getHeight()), nullptr, list), 0)
    {
        setHScrollValue(list->getHScrollValue());
        follow(list->getColumnList());
    }
    // Must run while the title view still exists: follow(nullptr) ends the dependency, releases
    // the columns and takes them away from the titles before the base class goes.
    ~ListHeader() override { follow(nullptr); }
    using UScrollView::update;
    // The list's columns replaced by another list.
    void follow(UColumnList* columns)
    {
        // Following the same columns again is a no-op. Past this check the old list is let go in
        // full before the new one is retained and depended on, so at most one list reports here at
        // a time.
        if (columns == columns_)
            return;
        if (columns_) {
            columns_->removeDependent(this);
            columns_->release();
        }
        columns_ = columns;
        if (columns_) {
            columns_->retain();
            columns_->addDependent(this);
        }
        if (auto* titles = dynamic_cast<UColumnView*>(getContentView())) {
            titles->setColumnList(columns_);
            fitTitles();
        }
    }
    // A change in the followed columns concerns their widths and is handled here alone; anything
    // else, such as the shared scroll value, belongs to the scroll view.
    void update(CmObject* sender, int32_t hint) override
    {
        if (sender && sender == columns_) {
            fitTitles();
            return;
        }
        UScrollView::update(sender, hint);
    }

private:
    // The titles are as wide as all columns together, but never narrower than the visible strip.
    // With a strip of 200, columns of 260 give titles of 260, and columns of 150 still give 200,
    // so no gap is left at the right. The frame is set only when the width differs.
    void fitTitles()
    {
        UView* titles = getContentView();
        if (!titles || !columns_)
            return;
        const URect f = titles->getFrame();
        const int32_t width = std::max(columns_->getTotalWidth(), getClientRect().getWidth());
        if (width != f.getWidth())
            titles->setFrame(URect(f.left, f.top, f.left + width, f.bottom), true);
    }
    UColumnList* columns_ = nullptr; // retained
};

FDefaults* drumSection() { return FDefaultPool::getSection(MDrumEditController::kDrumSettingsSection, MDrumEditController::kDrumSettingsVersion, true); }

} // namespace

MDrumEditController::MDrumEditController() { init(); }

// The first context goes to the base class, or null for an empty list, and the rest are added from
// index 1 so that none is entered twice. init() comes last because it reads the contexts back to
// find the track.
MDrumEditController::MDrumEditController(const CmLinkedList& contexts)
    : MMidiEditController(contexts.getCount() > 0 ? static_cast<MEditContext*>(contexts.at(0)) : nullptr)
{
    for (int32_t i = 1; i < contexts.getCount(); ++i)
        addContext(static_cast<MEditContext*>(contexts.at(i)));
    init();
}

// Shared by both constructors. Without a MIDI track in the first context, or with a track that has
// no map, trackMap_ stays null and the editor shows nameSourceMap_.
void MDrumEditController::init()
{
    setOptions(getOptions() | kAllowsBarsBeatsRuler | kStandardLayout);
    nameSourceMap_ = PDrumMap::makeGMMap();
    // A 0/1 copy of the map's solo state for the controls. It exists even without a track map, so
    // update() and setDrumMap() use it without a null check.
    drumSolo_ = new UIntValue(0, 1);
    drumSolo_->setOwner(this, 0);
    const CmLinkedList& contexts = getOwnContexts();
    if (MMidiTrack* track = midiTrackOf(contexts.getCount() > 0 ? dynamic_cast<MEditContext*>(contexts.at(0)) : nullptr)) {
        setTrack(track);
        if (PDrumMap* map = track->getDrumMap()) {
            trackMap_ = map;
            trackMap_->retain();
            FDependencies::getTable().addDependent(trackMap_, this);
            // The solo value reports separately from its map, so it needs a dependency of its own;
            // update() tells the two apart by sender.
            FDependencies::getTable().addDependent(trackMap_->getSoloValue(), this);
            drumSolo_->setValue(trackMap_->isSoloed() ? 1 : 0);
        }
    }
}

// Dependencies end before the references do: the solo value is reached through the map, so both
// entries must be gone before the map's release. The lazily made values may still be null here,
// while nameSourceMap_ and drumSolo_ exist from init() on.
MDrumEditController::~MDrumEditController()
{
    setTrack(nullptr);
    if (trackMap_) {
        FDependencies::getTable().removeDependent(trackMap_->getSoloValue(), this);
        FDependencies::getTable().removeDependent(trackMap_, this);
        trackMap_->release();
    }
    nameSourceMap_->release();
    if (drumMapChoice_)
        drumMapChoice_->release();
    if (mouseNote_)
        mouseNote_->release();
    if (nameSource_)
        nameSource_->release();
    if (useGlobalQuantize_)
        useGlobalQuantize_->release();
    if (insertLength_)
        insertLength_->release();
    drumSolo_->release();
}

// Moves the dependency from the old track to the new one; null just ends it. The track is not
// retained here, and the shown map is not touched, so a caller that switches tracks has to follow
// up with setDrumMap(), as refreshDrumMap() does.
void MDrumEditController::setTrack(MMidiTrack* track)
{
    if (track == track_)
        return;
    if (track_)
        FDependencies::getTable().removeDependent(track_, this);
    track_ = track;
    if (track_)
        FDependencies::getTable().addDependent(track_, this);
}

bool MDrumEditController::getMinimumSize(int32_t& height, int32_t& width)
{
    height = kMinimumHeight;
    width = kMinimumWidth;
    return true;
}

bool MDrumEditController::getSettingsName(CmStr& name, int32_t& version)
{
    name = kDrumSettingsSection;
    version = kDrumSettingsVersion;
    return true;
}

UView* MDrumEditController::createToolBar(const URect& rect) { return makeToolBar(rect, kToolBarTemplate); }

bool MDrumEditController::getTitle(CmStr& text)
{
    titleOfParts(text, gTitle.getText());
    return true;
}

bool MDrumEditController::getEditorIdentifier(CmStr& text) const
{
    text = kIdentifier;
    return true;
}

// Not null after init(), since nameSourceMap_ lives as long as the controller. Callers can use the
// result without a check.
PDrumMap* MDrumEditController::getEditorDrumMap() const { return trackMap_ ? trackMap_ : nameSourceMap_; }

// The two layouts are kept under separate keys, so column changes made with a track map do not
// leak into the list shown without one. A missing entry, or one of another type, yields the
// defaults. The stored object is copied so that work in the list leaves the settings alone until
// storeColumns().
UColumnList* MDrumEditController::columnsFor(bool trackMap)
{
    FDefaults* settings = getSettings();
    auto* stored = settings ? dynamic_cast<UColumnList*>(settings->getObject(trackMap ? kColumnsKey : kDefaultColumnsKey, "UColumnList")) : nullptr;
    if (stored)
        return new UColumnList(*stored);
    return trackMap ? PDefaultDrumMapDef::makeSetupColumns() : PDefaultDrumMapDef::makeListColumns();
}

// The flag must name the layout the list has now, not the one it is about to get. Does nothing
// while there is no list, so stored columns are not overwritten by an editor that never built its
// views.
void MDrumEditController::storeColumns(bool trackMap)
{
    FDefaults* settings = getSettings();
    if (settings && list_ && list_->getColumnList())
        settings->setObject(trackMap ? kColumnsKey : kDefaultColumnsKey, new UColumnList(*list_->getColumnList()));
}

// Before the list exists the inset comes from the settings. A stored width of 250 gives 250 plus
// the bar; the bar then takes its share off the list, which ends up 250 wide again, the number
// writeUnitSettings() stores. A stored 100 is raised to 180 first. Afterwards the inset is
// measured from the list's left edge to the bar's right edge.
int32_t MDrumEditController::getLeftInset()
{
    if (list_)
        return separator_ ? separator_->getFrame().right - list_->getFrame().left : list_->getWidth();
    // The bar between the list and the notes takes its thickness off the list.
    int32_t width = 0;
    if (FDefaults* settings = getSettings(); settings && settings->lookupInt(kListWidthKey, width))
        return std::max(width, kListMinimumWidth) + USeparatorView::getThickness();
    return kListWidth;
}

UView* MDrumEditController::createLaneContent(const URect& rect, int32_t left, int32_t)
{
    FDefaults* settings = getSettings();
    if (PTimeEditController* editor = getTimeEditController(); editor && editor->getSnapValue() && settings)
        editor->getSnapValue()->setValue(settings->getInt("Snap State") != 0 ? 1 : 0);
    // Stays 1.0 when no zoom has been stored. writeUnitSettings() writes the viewer's zoom back
    // under the same key.
    double factor = 1.0;
    if (settings)
        settings->lookupDouble("Vertical Zoom", factor);
    // One scale serves as the list's row scale and as the viewer's observed zoom, which keeps rows
    // and note lanes at the same height. The local reference is dropped once both have been given
    // it.
    auto* zoom = new UScale(factor, PDrumViewer::kMinZoom, PDrumViewer::kMaxZoom);
    zoom->getZoomValue()->setType(kZoomValueType);
    zoom->setFlags(int16_t(zoom->getFlags() | kZoomStepScaled));

    auto* frame = new PTimeEditFrame(rect, this);
    const int32_t height = rect.getHeight();
    PDrumMap* map = getEditorDrumMap();
    // The definition and the columns passed below must be chosen by the same test, trackMap_ being
    // set or not. setDrumMap() replaces both together for the same reason.
    PDefaultDrumMapDef* definition =
        trackMap_ ? new PDrumMapDef(map, this) : new PDefaultDrumMapDef(map, this);
    list_ = new UMatrixView(URect(left - getLeftInset(), 0, left, height), kListStyle, definition, columnsFor(trackMap_ != nullptr), 0);
    list_->setRowHeight(kRowHeight);
    list_->setSizeMode(kListSizeMode);
    list_->setRowScale(zoom);
    frame->addChild(list_);

    const MEditContextHolder holder(getOwnContexts());
    viewer_ = new PDrumViewer(map, holder);
    viewer_->setObserved(zoom);
    viewer_->setUseGlobalQuantize(usesGlobalQuantize());
    zoom->release();
    // The viewer measures inserted notes with the very snap behind the "insertLength" value, so a
    // choice made in that control applies to notes drawn here.
    viewer_->setLengthSnap(insertLengthValue()->getLengthSnap());

    PTimeEditController::createScrollFrame(this, frame, viewer_, URect(left, 0, rect.getWidth(), height), kScrollOptions);
    const URect f = viewer_->getFrame();
    // Only the height changes: the full height at zoom 1 times the current zoom, so at zoom 2 the
    // viewer is twice as tall.
    viewer_->setFrame(URect(f.left, f.top, f.right, f.top + int32_t(PDrumViewer::kHeightAtZoom1 * viewer_->getZoom())), false);
    if (UScrollView* scroll = scrollViewOf(viewer_)) {
        // The notes adopt the list's vertical scroll value, so there is a single position for both
        // and nothing has to be synchronised. The separator needs the scroll view as its second
        // side and is therefore made only when there is one.
        scroll->setVScrollValue(list_->getVScrollValue());
        separator_ = new USeparatorView(list_, scroll, USeparatorView::kKeepSecondFrame);
        separator_->setFirstMinimum(kListMinimumWidth);
        frame->addChild(separator_);
        scroll->setSizeMode(kScrollSizeMode);
    }

    // These controls are optional: without the wizard, or when it yields no view, the editor is
    // built without them and setLaneHosts() gets null.
    UView* controls = UIWizard::exists() ? UIWizard::instance().createView(kSelectionControls, this) : nullptr;
    if (controls) {
        const URect c = controls->getFrame();
        const URect l = list_->getFrame();
        controls->setFrame(URect(l.left + 2, l.bottom, l.left + 2 + c.getWidth(), l.bottom + c.getHeight()), false);
        controls->setSizeMode(kControlsSizeMode);
        frame->addChild(controls);
    }
    setLaneHosts(viewer_, list_, controls);
    return frame;
}

// Needs the list from createLaneContent() and returns null before that. The list's left and right
// edges, shifted by rect.left, place the titles exactly over the columns, and the separator then
// carries the header along when it is dragged.
UView* MDrumEditController::createTopLeftView(const URect& rect)
{
    if (!list_)
        return nullptr;
    const URect l = list_->getFrame();
    header_ = new ListHeader(URect(rect.left + l.left, rect.top, rect.left + l.right, rect.bottom), list_);
    header_->setSizeMode(kListHeaderSizeMode);
    if (separator_)
        separator_->addFirstView(header_);
    return header_;
}

// The bar works on the list's horizontal value, which the header uses as well, so list, titles and
// bar move as one. Null when no list has been built.
UView* MDrumEditController::createBottomLeftView(const URect& rect)
{
    if (!list_)
        return nullptr;
    // Up to the time scroll bar: the list and the bar beside it.
    listBar_ = PTimeEditController::createScrollBar(rect, list_->getHScrollValue(), false);
    listBar_->setSizeMode(kListBarSizeMode);
    if (separator_)
        separator_->addFirstView(listBar_);
    return listBar_;
}

// Each part is written only if it exists, so an editor closed before its views were made keeps the
// earlier zoom, columns and width. The width stored is the list's alone, without the bar, as
// getLeftInset() expects.
void MDrumEditController::writeUnitSettings()
{
    MMidiEditController::writeUnitSettings();
    FDefaults* settings = getSettings();
    if (!settings)
        return;
    if (viewer_)
        settings->setDouble("Vertical Zoom", viewer_->getZoom());
    storeColumns(trackMap_ != nullptr);
    if (list_)
        settings->setInt(kListWidthKey, list_->getWidth());
    settings->setInt(kGlobalQuantizeKey, usesGlobalQuantize() ? 1 : 0);
}

void MDrumEditController::addTools(GToolGroup* group)
{
    if (!group)
        return;
    // Takes a maker function rather than a finished tool, so nothing is constructed when the group
    // already has that class. This makes repeated calls on a shared group harmless. The name must
    // be the class name of the tool the maker returns.
    auto add = [group](const char* className, GTool* (*make)()) {
        if (!group->hasTool(className))
            group->addToolButton(make());
    };
    add("GSelectTool", [] { return static_cast<GTool*>(new GSelectTool()); });
    add("PStrokeTool", [] { return static_cast<GTool*>(new PStrokeTool()); });
    add("PEraseTool", [] { return static_cast<GTool*>(new PEraseTool()); });
    add("PZoomTool", [] { return static_cast<GTool*>(new PZoomTool()); });
    add("PMuteTool", [] { return static_cast<GTool*>(new PMuteTool()); });
    if (!group->hasTool("PTimeCurveTool"))
        if (GOptionToolButton* button = group->addOptionToolButton(new PTimeCurveTool())) {
            for (const CurveOption& option : kCurveOptions)
                button->addOption(PCurveTool::getModeTitle(option.tag), option.tag, findEditorBitmap(option.icon));
            button->selectOption(0, false);
        }
}

// Also false while the switch has not been made: the stored setting is read only on the first
// getValue("useGlobalQuantize"). Code that needs the stored state has to ask for the value first,
// as activate() does.
bool MDrumEditController::usesGlobalQuantize() const
{
    return useGlobalQuantize_ && useGlobalQuantize_->getValue() != 0;
}

// Most of the editor's own values are made on first request and kept until the destructor, so
// callers get the same object each time. Names not handled here fall through to the MIDI editor.
UValue* MDrumEditController::getValue(const char* name)
{
    if (name && std::strcmp(name, "useGlobalQuantize") == 0) {
        if (!useGlobalQuantize_) {
            useGlobalQuantize_ = new UIntValue(0, 1);
            // The stored state is set before the controller becomes the owner, so that loading it
            // is not taken for a change made by the user.
            if (FDefaults* settings = getSettings())
                useGlobalQuantize_->setValue(settings->getInt(kGlobalQuantizeKey) != 0 ? 1 : 0);
            useGlobalQuantize_->setOwner(this, 0);
        }
        return useGlobalQuantize_;
    }
    if (name && std::strcmp(name, "drumSolo") == 0)
        return drumSolo_;
    if (name && std::strcmp(name, "mouseNoteValue") == 0) {
        if (!mouseNote_) {
            mouseNote_ = new PDrumNoteValue(getEditorDrumMap());
            mouseNote_->setEnabled(false);
        }
        return mouseNote_;
    }
    if (name && std::strcmp(name, "insertLength") == 0)
        return insertLengthValue();
    if (name && std::strcmp(name, "noteNameSource") == 0) {
        if (!nameSource_) {
            nameSource_ = new PNoteNameSourceValue(poolOf());
            nameSource_->setEnabled(trackMap_ == nullptr);
            nameSource_->setOwner(this, 0);
        }
        return nameSource_;
    }
    if (name && std::strcmp(name, "drumMap") == 0) {
        // Without a pool the result is null and nothing is remembered, so a later request tries
        // again. The current map is shown before the owner is set; otherwise this first setting
        // could reach applyChoice() and write to the tracks.
        if (!drumMapChoice_)
            if (PDrumMapLookup* pool = poolOf()) {
                drumMapChoice_ = new PDrumMapValue(pool, track_);
                showChoice();
                drumMapChoice_->setOwner(this, 0);
            }
        return drumMapChoice_;
    }
    UValue* value = MMidiEditController::getValue(name);
    // The quantize menu sets the global quantize, so it is usable only while that is in force.
    // Until the switch has been made, the menu keeps the state the base class gave it.
    if (name && std::strcmp(name, "quantMenu") == 0 && value && useGlobalQuantize_)
        value->setEnabled(usesGlobalQuantize());
    return value;
}

// Sorts notifications by sender. A change of the quantize switch is finished here; the other
// senders are handled and then passed on to the base class as well.
void MDrumEditController::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == useGlobalQuantize_) {
        if (UValue* menu = getQuantizeProxy())
            menu->setEnabled(usesGlobalQuantize());
        if (viewer_) {
            viewer_->setUseGlobalQuantize(usesGlobalQuantize());
            viewer_->invalidateAll();
        }
        return;
    }
    // The track reports all kinds of changes, so its map is compared with the shown one before
    // anything is rebuilt.
    if (sender && sender == track_ && track_->getDrumMap() != trackMap_)
        setDrumMap(track_->getDrumMap());
    if (sender && sender == drumMapChoice_)
        applyChoice();
    if (sender && sender == nameSource_)
        applyNameSource();
    if (sender && trackMap_ && sender == trackMap_->getSoloValue())
        drumSolo_->setValue(trackMap_->isSoloed() ? 1 : 0);
    if (sender && sender == drumSolo_) {
        // With no track map there is nothing to solo, so the switch is put back to off.
        if (!trackMap_) {
            // Comparing with the map's state breaks the circle: when the map's solo value was the
            // one to change, drumSolo_ has just been set to match and nothing more happens. Only a
            // real difference is carried to the map.
            if (drumSolo_->getValue() != 0)
                drumSolo_->setValue(0);
        } else if (const bool on = drumSolo_->getValue() != 0; on != trackMap_->isSoloed()) {
            trackMap_->getSoloValue()->setValue(on ? 1 : 0);
            // The sound is given by its list row, not its pitch, hence kModeRow. With no row
            // selected, row 0 is soloed.
            if (on)
                trackMap_->soloSound(getSelectedRow() >= 0 ? getSelectedRow() : 0, PDrumMap::kModeRow);
            else
                trackMap_->unsoloSounds();
        }
    }
    MMidiEditController::update(sender, hint);
}

bool MDrumEditController::saveAttributes(FAttributes& attributes)
{
    const bool saved = MMidiEditController::saveAttributes(attributes);
    // The switch is saved only as part of a window layout; the result is that of the base class
    // either way.
    if (UWindowManager::isLayoutInProgress())
        attributes.setInt(kGlobalSnapKey, usesGlobalQuantize() ? 1 : 0);
    return saved;
}

bool MDrumEditController::loadAttributes(FAttributes& attributes)
{
    const bool loaded = MMidiEditController::loadAttributes(attributes);
    // getValue() is used because the switch may not exist yet. Outside a layout, or without the
    // key, the current state stays.
    if (int64_t global = 0; UWindowManager::isLayoutInProgress() && attributes.getInt64(kGlobalSnapKey, global))
        getValue("useGlobalQuantize")->changeValue(global != 0 ? 1 : 0);
    return loaded;
}

// The answer is -1 when there is no viewer to play through and 1 otherwise, even for a negative
// pitch, which plays nothing.
bool MDrumEditController::handleMessage(FMessage* message)
{
    if (!message || !message->is(PDefaultDrumMapDef::kPlayNote))
        return MMidiEditController::handleMessage(message);
    if (!viewer_) {
        setMessageAnswer(message, -1);
        return true;
    }
    const int32_t pitch = message->getInt("Pitch");
    if (pitch >= 0)
        if (MMidiNote* note = viewer_->newDrumNote(-1.0, pitch)) {
            viewer_->playFeedback(true, note, false, true);
            // Keeps the sound on while a mouse button is held, processing updates meanwhile; it
            // ends as well when processUpdates() returns false. Without a controller the note is
            // stopped at once. The note was made just for this and is released after the feedback
            // has ended.
            if (UController* controller = UController::getController())
                while (controller->getMouseButtons() != 0 && controller->processUpdates()) {
                }
            viewer_->playFeedback(false, nullptr, false, false);
            note->release();
        }
    setMessageAnswer(message, 1);
    return true;
}

void MDrumEditController::activate(bool on)
{
    // Asking for the value first makes the switch and loads its stored state, so what is
    // remembered below is the user's setting and not the false of a missing switch.
    UValue* global = getValue("useGlobalQuantize");
    if (on) {
        rememberedGlobal_ = usesGlobalQuantize();
        global->setValue(1);
    } else {
        global->setValue(rememberedGlobal_ ? 1 : 0);
    }
    MMidiEditController::activate(on);
}

// Returns false with length and next untouched for a pitch outside the map or when the viewer or
// the signature map is missing. Otherwise next is set even if the length turns out not to be
// positive and the result is false.
bool MDrumEditController::getPitchStep(int32_t pitch, double startTicks, double& length, double& next)
{
    MEditContext* context = getCurrentContext();
    MRoot* root = context ? context->getRoot() : nullptr;
    TSignatureMap* signatures = root ? root->getSignatureMap() : nullptr;
    if (pitch < 0 || pitch >= PDrumMap::kSoundCount || !viewer_ || !signatures)
        return false;
    const MSignatureBarProvider bars(*signatures);
    PDrumMapLengthSnap* snap = insertLengthValue()->getDrumMapLengthSnap();
    // This is the shared insert-length snap, so it stays pointed at this pitch after the call.
    snap->setDrumMap(getEditorDrumMap(), pitch);
    length = snap->apply(startTicks, bars, 0.0);
    MMidiQuantize* quantize = viewer_->quantizeOfPitch(pitch);
    // From the grid line at or before the start to the one after it, swing included.
    const double step = quantize ? quantize->quantize(startTicks, bars, MMidiQuantize::kUpper) -
                                       quantize->quantize(startTicks, bars, MMidiQuantize::kLower)
                                 : 0.0;
    next = startTicks + (step > 0.0 ? step : length);
    return length > 0.0;
}

void MDrumEditController::setDrumMap(PDrumMap* map)
{
    if (map == trackMap_)
        return;
    const bool hadMap = trackMap_ != nullptr;
    // Has to come before trackMap_ changes: the list still shows the old layout, which belongs
    // under the old key, and columnsFor() below may read the settings again.
    storeColumns(hadMap);
    if (trackMap_) {
        FDependencies::getTable().removeDependent(trackMap_->getSoloValue(), this);
        FDependencies::getTable().removeDependent(trackMap_, this);
        trackMap_->release();
    }
    trackMap_ = map;
    if (trackMap_) {
        trackMap_->retain();
        FDependencies::getTable().addDependent(trackMap_, this);
        FDependencies::getTable().addDependent(trackMap_->getSoloValue(), this);
    }
    drumSolo_->setValue(trackMap_ && trackMap_->isSoloed() ? 1 : 0);
    PDrumMap* shown = getEditorDrumMap();
    if (list_) {
        // Only a change between having a map and having none needs other columns and another
        // definition. From one track map to another the definition just gets the new map, and the
        // columns stay as they are. The header must be told of the new column list, or it would go
        // on showing the old one.
        if (hadMap != (trackMap_ != nullptr)) {
            list_->setColumnList(columnsFor(trackMap_ != nullptr));
            if (header_)
                static_cast<ListHeader*>(header_)->follow(list_->getColumnList());
            list_->setMatrixDef(trackMap_ ? new PDrumMapDef(shown, this) : new PDefaultDrumMapDef(shown, this));
        } else if (auto* definition = dynamic_cast<PDefaultDrumMapDef*>(list_->getMatrixDef())) {
            definition->setDrumMap(shown);
        }
        list_->invalidateAll();
    }
    if (viewer_)
        viewer_->setDrumMap(shown);
    if (insertLength_)
        insertLength_->getDrumMapLengthSnap()->setDrumMap(shown, 0);
    if (mouseNote_)
        mouseNote_->setDrumMap(shown);
    if (nameSource_)
        nameSource_->setEnabled(trackMap_ == nullptr);
    showChoice();
    if (UWindow* window = getWindow())
        window->handleUpdateEvent();
}

PDrumMapLengthSnapValue* MDrumEditController::insertLengthValue()
{
    if (!insertLength_) {
        insertLength_ = new PDrumMapLengthSnapValue();
        insertLength_->getDrumMapLengthSnap()->setDrumMap(getEditorDrumMap(), 0);
    }
    return insertLength_;
}

// Null without a track, without a project root or when the project's attributes hold no pool.
PDrumMapLookup* MDrumEditController::poolOf() const
{
    MRoot* root = track_ ? track_->getRoot() : nullptr;
    return root ? dynamic_cast<PDrumMapLookup*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey)) : nullptr;
}

// Position 0 stands for a track without a map.
void MDrumEditController::showChoice()
{
    if (drumMapChoice_)
        drumMapChoice_->setValue(trackMap_ ? drumMapChoice_->getPool()->positionOfDrumMap(trackMap_) : 0);
}

// Copies into the existing nameSourceMap_ instead of replacing it, so the list definition and the
// viewer can go on using the pointer they were given. With no map chosen, a temporary GM map is
// the source and is released after both copies. The viewer is redrawn only when it shows this map,
// that is, without a track map.
void MDrumEditController::applyNameSource()
{
    PDrumMap* chosen = nameSource_->getChosenMap();
    PDrumMap* gm = chosen ? nullptr : PDrumMap::makeGMMap();
    nameSourceMap_->copySounds(chosen ? chosen : gm);
    nameSourceMap_->copyOrder(chosen ? chosen : gm);
    if (gm)
        gm->release();
    if (list_)
        list_->invalidateAll();
    if (viewer_ && !trackMap_)
        viewer_->invalidateAll();
}

// Changes the tracks only, for all contexts and not just the current one. The editor's own map
// follows when track_ reports the change to update(). Tracks that have no map are left alone when
// none is chosen.
void MDrumEditController::applyChoice()
{
    PDrumMap* chosen = drumMapChoice_->getPool()->getDrumMapAt(drumMapChoice_->getValue());
    const CmLinkedList& contexts = getOwnContexts();
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        if (MMidiTrack* track = midiTrackOf(dynamic_cast<MEditContext*>(contexts.at(i)))) {
            if (chosen)
                track->setDrumMap(chosen);
            else if (track->getDrumMap())
                track->removeDrumMap();
        }
}

// Follows the viewer's current context to its track. The dependency moves even when both tracks
// share a map, so that later changes come from the right track. Without a MIDI track the shown map
// stays.
void MDrumEditController::refreshDrumMap()
{
    MMidiTrack* track = midiTrackOf(viewer_ ? viewer_->currentContext() : nullptr);
    if (!track)
        return;
    setTrack(track);
    if (track->getDrumMap() != trackMap_)
        setDrumMap(track->getDrumMap());
}

void MDrumEditController::selectRow(int32_t row)
{
    if (!list_ || row < 0 || row >= PDrumMap::kSoundCount || list_->getFirstSelectedRow() == row)
        return;
    list_->deselectAll();
    list_->selectRow(row);
}

int32_t MDrumEditController::getSelectedRow() const { return list_ ? list_->getFirstSelectedRow() : -1; }

// Row and pitch differ because the map has its own order, so the map translates. As 0 is also a
// valid pitch, a caller that must know whether a row is selected should check getSelectedRow().
int32_t MDrumEditController::getSelectedPitch() const
{
    const int32_t row = getSelectedRow();
    return row >= 0 ? getEditorDrumMap()->getPitchAtRow(row) : 0;
}

void MDrumEditController::relayoutList()
{
    if (list_)
        list_->relayout();
}

PDrumMap* MDrumEditController::getDefaultDrumMap() { return PDrumMap::getDefaultMap(); }

GEditUnitController* MDrumEditController::createUnit(const CmContainer& contexts)
{
    return unitFor<MDrumEditController>(contexts);
}

bool MDrumEditController::startup()
{
    static MTimeWindowFactory* factory = nullptr;
    registerEditorUnit(new MTimeEditorConstructor("MMidiPartEvent", &createUnit, "MDrumEditController"),
                       MMidiEditorContructor::kDrumEditorName, false, kDrumSettingsSection, factory);
    return true;
}

bool MDrumEditController::startProgram()
{
    if (FDefaults* section = drumSection())
        initSettingsDefaults(*section);
    return true;
}

void registerDrumEditControllerClasses()
{
    registerClass<MDrumEditController>(MMidiEditController::classRecord(), &createDefaultInstance<MDrumEditController>);
}

// The initializers are function-local statics, so calling this again registers nothing twice.
void registerDrumEditControllerHook()
{
    static FInitializer start(&MDrumEditController::startup, "MDrumEditController", "MKeyEditController");
    // The settings' defaults go into each program's own settings.
    static FInitializer settings(&MDrumEditController::startProgram, "MDrumEditController Settings",
                                 "MDrumEditController", FHookScope::kProgram);
}

} // namespace lumetra
