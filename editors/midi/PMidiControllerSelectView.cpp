/*
 * Builds the column beside a controller lane: a menu that picks what the lane shows, a value
 * readout, and note controls while the lane shows poly pressure. The menu's order carries meaning:
 * the kinds by their number, the listed controllers in ascending order, a separator, then the
 * setup item, and the methods that turn items into lane kinds and back rely on it. A choice
 * arrives in update(), goes on to the lane, and the controls are then adjusted to the lane. The
 * controller list is shared through PMidiSetup, so when it changes the menu is rebuilt and the
 * lane's subject is chosen again, because its place may have moved. Code that sets the menu
 * without meaning a choice turns notifying off around it.
 */
#include "editors/midi/PMidiControllerSelectView.h"

#include <algorithm>
#include <cstdio>

#include "editors/midi/PCtrlSetupDialog.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiValues.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEventClassFilter.h"
#include "model/MContext.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// Ordered by lane kind: the index of a text is both its menu item and the kind passed to the lane.
UTranslatedString kKindTexts[PMidiControllerSelectView::kKindItems] = {
    UTranslatedString{"Velocity"},       UTranslatedString{"Pitchbend"},
    UTranslatedString{"Aftertouch"},     UTranslatedString{"Poly Pressure"},
    UTranslatedString{"Program Change"}, UTranslatedString{"System Exclusive"}};
UTranslatedString kSetupText{"Setup..."};
// Takes up a menu item of its own, which menuChosen() has to count to find the setup item behind
// it.
constexpr const char* kSeparator = "~-~";
constexpr const char* kUsedMark = " *";
constexpr int32_t kMinReadout = -100000, kMaxReadout = 100000;

// The kinds' event classes, by the bit of the used-kinds mask they set (bit 0 unused).
constexpr const char* kKindClasses[PMidiControllerSelectView::kKindItems] = {
    nullptr, "MMidiPitchBend", "MMidiAfterTouch", "MMidiPolyPressure", "MMidiProgramChange", "MMidiSysex"};

// Hands the shared controller set to the dialog and returns whether it was changed. The answer is
// read before the dialog is released.
bool defaultSetupRunner(CmBitSet& menuSet)
{
    auto* dialog = new PCtrlSetupDialog(&menuSet);
    dialog->runModal();
    const bool changed = dialog->isChanged();
    dialog->release();
    return changed;
}

PMidiControllerSelectView::SetupRunner gSetupRunner = &defaultSetupRunner;

// Looks to the view's scheme first, then to the current one, and last to the caller's. The result
// may be the caller's own object, so that has to live as long as the reference is used.
UScheme& schemeOf(const UView* view, UScheme& standard)
{
    UScheme* scheme = view ? view->getScheme() : nullptr;
    if (!scheme)
        scheme = UScheme::getCurrentScheme();
    return scheme ? *scheme : standard;
}

// Walks the events of one class in the context's part; the callback sees each one.
template <class Callback>
void forEachOfClass(MEditContext* context, const char* className, Callback&& callback)
{
    // A callback that returns false ends the walk early, which is enough when only the presence of
    // an event matters. Without a context, node or accessor it is never called.
    MDataNode* node = context ? context->getNode() : nullptr;
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    auto filter = std::make_shared<MEventClassFilter>(className);
    accessor->adoptFilter(filter);
    accessor->first();
    while (MEvent* event = accessor->next())
        if (!callback(event))
            break;
    accessor->release();
}

} // namespace

// A null runner brings back the dialog.
void PMidiControllerSelectView::setSetupRunner(SetupRunner runner) { gSetupRunner = runner ? runner : &defaultSetupRunner; }

PMidiControllerSelectView::PMidiControllerSelectView() = default;

PMidiControllerSelectView::PMidiControllerSelectView(const URect& frame, PMidiControllerView* lane, int32_t kind,
                                                     int32_t number)
    : UView(frame, nullptr), lane_(lane)
{
    // Held until the end of the destructor, which still takes its readout away from the lane.
    if (lane_)
        lane_->retain();
    PMidiViewer* display = lane_ ? lane_->getOwner() : nullptr;
    if (display)
        if ((noteSource_ = display->getPolyPressureNoteSource())) {
            noteSource_->retain();
            noteSource_->addDependent(this);
        }
    PMidiSetup::get().addControllerListener(this);

    menuValue_ = new UStringListValue;
    menuValue_->setOwner(this, kMenuTag);
    // The scan comes first: it adds controllers found in the parts to the shared list and notes
    // which ones are used, and the menu's items and marks are built from both. Only then can the
    // item for the lane be worked out, as it depends on the list.
    scanLaneData();
    rebuildMenu();
    // Set silently, because the lane is given its kind directly below. For a controller that is
    // not listed the menu keeps its value.
    if (const int32_t item = menuIndexFor(kind, number); item >= 0) {
        menuValue_->setNotifying(false);
        menuValue_->setValue(item);
        menuValue_->setNotifying(true);
    }
    if (lane_)
        lane_->setLaneKind(kind, number);

    UScheme standard;
    UScheme& scheme = schemeOf(this, standard);
    const int32_t w = frame.getWidth();
    const int32_t s = scheme.getMetric(SchemeMetric::kMargin);
    UFont menuFont = scheme.getFont(5);
    menuFont.setColor(scheme.getColor(10));

    menuControl_ = new UOptionMenu(URect(0, 0, w, kRowHeight), kMenuStyle, menuValue_, nullptr, 0);
    menuControl_->setFont(menuFont);
    menuControl_->setAlignment(UTextDisplay::kAlignLeft);
    addChild(menuControl_);

    UFont labelFont = scheme.getFont(1);
    labelFont.addStyle(UFont::kBold);
    const int32_t labelTop = kRowHeight + 1, labelHeight = labelFont.size + 2;
    char text[24];
    std::snprintf(text, sizeof text, "(%d)", int(number));
    numberLabel_ = new ULabel(URect(0, labelTop, w, labelTop + labelHeight), text, UTextDisplay::kAlignLeft, 0);
    numberLabel_->setFont(labelFont);
    addChild(numberLabel_);
    if (kind != PMidiControllerView::kController)
        numberLabel_->hide();

    const int32_t readTop = labelTop + labelHeight + 1;
    // Disabled because it only displays; the lane receives it through setValueDisplay().
    readout_ = new UIntValue(kMinReadout, kMaxReadout);
    readout_->setEnabled(false);
    auto* readout = new UTextDisplay(URect(0, readTop, w, readTop + kRowHeight), kReadoutStyle, readout_, nullptr, 0);
    readout->setFont(menuFont);
    addChild(readout);
    if (lane_)
        lane_->setValueDisplay(readout_);

    const int32_t noteTop = readTop + kRowHeight + s;
    // Note 0 is a note: only a negative one (or a lane of another kind) starts at middle C.
    noteValue_ = new PMidiNoteValue(kind == PMidiControllerView::kPolyPressure && number >= 0 ? number : kDefaultNote);
    noteValue_->setOwner(this, kNoteTag);
    // This box and its menu are not added as children here. The column keeps its own reference to
    // both, and showKindControls() puts them in and takes them out as the lane's kind changes.
    pressureNoteBox_ = new UValueBox(URect(0, noteTop, w - kNoteMenuWidth, noteTop + kRowHeight), kNoteBoxStyle,
                                     noteValue_, nullptr, 0);
    pressureNoteBox_->setFont(menuFont);
    pressureMenu_ = new UPolyPressOptionMenu(URect(w - kNoteMenuWidth, noteTop, w, noteTop + kRowHeight),
                                             kNoteMenuStyle, noteValue_);
    pressureMenu_->setFont(menuFont);
    // Comes last because it needs both controls and the kind the lane was given above.
    showKindControls();
}

PMidiControllerSelectView::~PMidiControllerSelectView()
{
    PMidiSetup::get().removeControllerListener(this);
    if (noteSource_) {
        noteSource_->removeDependent(this);
        noteSource_->release();
    }
    // Cleared only if the lane still uses this column's readout; a display set by someone else
    // stays.
    if (lane_ && lane_->getValueDisplay() == readout_)
        lane_->setValueDisplay(nullptr);
    for (UView* control : {static_cast<UView*>(pressureNoteBox_), static_cast<UView*>(pressureMenu_)})
        if (control && control->getParent() == this) {
            removeChild(control); // the child list's reference comes back
            control->release();
        }
    // Both hold the note value; they go before it.
    if (pressureNoteBox_)
        pressureNoteBox_->release();
    if (pressureMenu_)
        pressureMenu_->release();
    for (UValue* value : {static_cast<UValue*>(menuValue_), static_cast<UValue*>(noteValue_),
                          static_cast<UValue*>(readout_)})
        if (value) {
            // The owner is cleared before the release, so a value that someone else still holds
            // doesn't report to a column that is gone.
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (lane_)
        lane_->release();
}

int32_t PMidiControllerSelectView::countListed() const { return PMidiSetup::get().getControllerSet().countSet(); }

// Gives a controller's place among the listed ones. With 1, 7 and 10 listed, controller 10 has two
// below it and so place 2. The bound keeps a large number from reading past the last controller.
int32_t PMidiControllerSelectView::listedBelow(int32_t number) const
{
    const CmBitSet& set = PMidiSetup::get().getControllerSet();
    int32_t below = 0;
    for (int32_t c = 0; c < std::min(number, PControllerValue::kMaxController + 1); ++c)
        below += set.test(c) ? 1 : 0;
    return below;
}

// The reverse of listedBelow(): with 1, 7 and 10 listed, place 2 gives controller 10. n counts
// down only at listed controllers, and a place beyond the list gives -1.
int32_t PMidiControllerSelectView::listedController(int32_t n) const
{
    const CmBitSet& set = PMidiSetup::get().getControllerSet();
    for (int32_t c = 0; c <= PControllerValue::kMaxController; ++c)
        if (set.test(c) && n-- == 0)
            return c;
    return -1;
}

// A kind is its own item. With 1, 7 and 10 listed, controller 7 is item kKindItems + 1. An
// unlisted or out-of-range controller has no item and gives -1, which callers must replace before
// they set the menu.
int32_t PMidiControllerSelectView::menuIndexFor(int32_t kind, int32_t number) const
{
    if (kind >= 0 && kind < kKindItems)
        return kind;
    if (kind != PMidiControllerView::kController || number < 0 || number > PControllerValue::kMaxController ||
        !PMidiSetup::get().getControllerSet().test(number))
        return -1;
    return kKindItems + listedBelow(number);
}

// Puts the menu on what the lane shows without choosing it anew. A lane whose subject has no item
// gets the first place after the kinds.
void PMidiControllerSelectView::showLaneItem(UValue* menuValue)
{
    if (!menuValue || !lane_)
        return;
    int32_t item = menuIndexFor(lane_->getLaneKind(), lane_->getNumber());
    if (item < 0)
        item = kKindItems;
    menuValue->setNotifying(false);
    menuValue->setValue(item);
    menuValue->setNotifying(true);
}

// Goes through the menu value with notifying left on, so that it takes the same way as a choice by
// the user. What has no item becomes Velocity, item 0.
void PMidiControllerSelectView::selectKind(int32_t kind, int32_t number)
{
    if (!menuValue_)
        return;
    const int32_t item = menuIndexFor(kind, number);
    menuValue_->changeValue(item < 0 ? 0 : item);
}

void PMidiControllerSelectView::scanLaneData()
{
    usedKindsMask_ = 0;
    PMidiViewer* display = lane_ ? lane_->getOwner() : nullptr;
    if (!display)
        return;
    CmBitSet& menuSet = PMidiSetup::get().getControllerSet();
    for (int32_t i = 0; i < display->countContexts(); ++i) {
        MEditContext* context = display->contextAt(i);
        forEachOfClass(context, "MMidiController", [&](MEvent* event) {
            if (auto* midi = dynamic_cast<MMidiEvent*>(event)) {
                // The low seven bits, 0 to 127, are the controller number. It is marked as used
                // and also added to the shared list, so a controller that occurs in a part can be
                // chosen in the menu.
                const int32_t number = midi->getData1() & 0x7F;
                usedControllers_.set(number);
                menuSet.set(number);
            }
            return true;
        });
        // Starts at 1, since velocity has no event class to look for. A kind already found in an
        // earlier context is not searched again, and the first event found ends the walk.
        for (int32_t kind = 1; kind < kKindItems; ++kind) {
            if (usedKindsMask_ & (1 << kind))
                continue;
            forEachOfClass(context, kKindClasses[kind], [&](MEvent*) {
                usedKindsMask_ |= 1 << kind;
                return false;
            });
        }
    }
}

// Keeps the chosen item by its place, not by its meaning. After a change of the controller list
// the same place can stand for another controller, so callers then have to choose again by what
// the lane shows.
void PMidiControllerSelectView::rebuildMenu()
{
    if (!menuValue_)
        return;
    menuValue_->setNotifying(false);
    const int32_t chosen = menuValue_->getValue();
    menuValue_->removeAll();
    for (int32_t kind = 0; kind < kKindItems; ++kind) {
        CmStr text(kKindTexts[kind].getText());
        // Velocity is never marked: every part with notes has it.
        if (kind > 0 && (usedKindsMask_ & (1 << kind)))
            text += kUsedMark;
        menuValue_->appendString(text.text());
    }
    const CmBitSet& set = PMidiSetup::get().getControllerSet();
    for (int32_t c = 0; c <= PControllerValue::kMaxController; ++c) {
        if (!set.test(c))
            continue;
        CmStr text;
        PControllerValue::textFor(c, text);
        if (usedControllers_.test(c))
            text += kUsedMark;
        menuValue_->appendString(text.text());
    }
    menuValue_->appendString(kSeparator);
    menuValue_->appendString(kSetupText.getText());
    // Restored once all items are back, and still silently, so that a rebuild alone never switches
    // the lane.
    menuValue_->setValue(chosen);
    menuValue_->setNotifying(true);
}

void PMidiControllerSelectView::setLaneKind(int32_t kind, int32_t number)
{
    if (lane_)
        lane_->setLaneKind(kind, number);
}

// Reads kind and number from the lane, so it has to run after the lane was switched.
void PMidiControllerSelectView::showKindControls()
{
    const int32_t kind = lane_ ? lane_->getLaneKind() : PMidiControllerView::kVelocity;
    if (numberLabel_) {
        char text[24];
        std::snprintf(text, sizeof text, "(%d)", int(lane_ ? lane_->getNumber() : 0));
        numberLabel_->setName(text);
        if (kind == PMidiControllerView::kController)
            numberLabel_->show();
        else
            numberLabel_->hide();
    }
    if (!pressureNoteBox_ || !pressureMenu_)
        return;
    // The parent tells whether the pair is shown, so no flag has to be kept in step and repeated
    // calls change nothing.
    const bool shown = pressureNoteBox_->getParent() == this;
    if (kind == PMidiControllerView::kPolyPressure && !shown) {
        // The child list gets a reference of its own for each control, and the column's stays. The
        // branch below releases exactly these when it takes the controls out.
        pressureNoteBox_->retain();
        pressureMenu_->retain();
        addChild(pressureNoteBox_);
        addChild(pressureMenu_);
    } else if (kind != PMidiControllerView::kPolyPressure && shown) {
        // The child list's references come back; the column keeps its own.
        removeChild(pressureNoteBox_);
        removeChild(pressureMenu_);
        pressureNoteBox_->release();
        pressureMenu_->release();
    }
}

void PMidiControllerSelectView::menuChosen(int32_t item)
{
    // With three controllers listed, items kKindItems to kKindItems + 2 are controllers, + 3 is
    // the separator and + 4 opens the setup. The separator matches no branch and leaves the lane
    // as it is. Poly pressure is handled apart from the other kinds, because it needs a note.
    const int32_t n = countListed();
    if (item >= 0 && item < kKindItems && item != PMidiControllerView::kPolyPressure)
        setLaneKind(item, 0);
    else if (item == PMidiControllerView::kPolyPressure)
        setLaneKind(PMidiControllerView::kPolyPressure, noteValue_ ? noteValue_->getValue() : kDefaultNote);
    else if (item == kKindItems + n + 1)
        runSetup();
    else if (item >= kKindItems && item < kKindItems + n)
        setLaneKind(PMidiControllerView::kController, listedController(item - kKindItems));
    showKindControls();
}

void PMidiControllerSelectView::runSetup()
{
    // The menu stands on the setup item at this point. It is put back on the lane's item first, so
    // a dialog that changes nothing leaves the menu right.
    showLaneItem(menuValue_);
    PMidiSetup& setup = PMidiSetup::get();
    if (!gSetupRunner(setup.getControllerSet()))
        return;
    rebuildMenu();
    // The lane follows what it showed: its controller at its new place, Velocity when the
    // controller is no longer listed; a kind keeps its item.
    if (lane_ && lane_->getLaneKind() == PMidiControllerView::kController) {
        // With 1, 7 and 10 listed, a lane on controller 7 sits at kKindItems + 1; once 1 is taken
        // off the list, it has to move to kKindItems.
        const int32_t item = menuIndexFor(PMidiControllerView::kController, lane_->getNumber());
        menuValue_->changeValue(item < 0 ? 0 : item);
    } else {
        menuValue_->changeValue(menuValue_->getValue());
    }
    // Announced last, when this column's own menu and lane already fit the new list.
    setup.controllersChanged(this);
}

void PMidiControllerSelectView::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return UView::update(sender, hint);
    const int32_t kind = lane_ ? lane_->getLaneKind() : -1;
    // The kind is -1 without a lane, so this test also ensures that lane_ can be used inside.
    if (sender == noteSource_ && noteSource_ && kind == PMidiControllerView::kPolyPressure) {
        PMidiViewer* display = lane_->getOwner();
        auto* source = dynamic_cast<UValue*>(noteSource_);
        if (!display || !source)
            return;
        // Only the display's first poly pressure lane follows the note source: the loop ends there
        // whether or not it is this column's lane, and further pressure lanes keep their notes.
        for (PMidiControllerView* other : display->getLanes()) {
            if (other->getLaneKind() != PMidiControllerView::kPolyPressure)
                continue;
            if (other == lane_) {
                // Silent, or the change would come back through the branch for noteValue_ and set
                // the lane a second time. For the same reason the lane is set and the box redrawn
                // by hand.
                noteValue_->setNotifying(false);
                noteValue_->setValue(source->getValue());
                noteValue_->setNotifying(true);
                setLaneKind(PMidiControllerView::kPolyPressure, noteValue_->getValue());
                if (pressureNoteBox_)
                    pressureNoteBox_->invalidateAll();
            }
            break;
        }
        return;
    }
    // The note box and the pop-up menu share this value, so a note chosen in either one ends up
    // here.
    if (sender == noteValue_ && hint == UValue::kHintChanged) {
        if (kind == PMidiControllerView::kPolyPressure)
            setLaneKind(PMidiControllerView::kPolyPressure, noteValue_->getValue());
        return;
    }
    if (sender == menuValue_ && hint == UValue::kHintChanged)
        return menuChosen(menuValue_->getValue());
    UView::update(sender, hint);
}

bool PMidiControllerSelectView::handleMessage(FMessage* message)
{
    if (!message || !message->is(kSetupChangedMessage) || !menuValue_)
        return UView::handleMessage(message);
    // Read before the rebuild. It serves only lanes that show a kind, and a value on the separator
    // or beyond it falls back to item 0.
    const int32_t before = menuValue_->getValue();
    rebuildMenu();
    const int32_t n = countListed();
    // Re-chosen by what the lane showed, as the column that ran the setup does: a place
    // number would hand the lane whichever controller moved into it.
    int32_t item = before >= 0 && before < kKindItems + n ? before : 0;
    if (lane_ && lane_->getLaneKind() == PMidiControllerView::kController) {
        item = menuIndexFor(PMidiControllerView::kController, lane_->getNumber());
        if (item < 0)
            item = 0;
    }
    menuValue_->changeValue(item);
    return true;
}

// --- UPolyPressOptionMenu ----------------------------------------------------------------------

UPolyPressOptionMenu::UPolyPressOptionMenu(const URect& frame, uint32_t style, UValue* value)
    : UOptionMenu(frame, style, value, nullptr, 0)
{
}

// Found through the note value, whose owner is the column. Once the column has cleared that owner
// there is none, and the menu finds no keys and doesn't open.
PMidiControllerSelectView* UPolyPressOptionMenu::column() const
{
    UValue* value = getValue();
    return value ? dynamic_cast<PMidiControllerSelectView*>(value->getOwner()) : nullptr;
}

std::vector<int32_t> UPolyPressOptionMenu::pressureKeys() const
{
    std::vector<int32_t> keys;
    PMidiControllerSelectView* owner = column();
    PMidiControllerView* lane = owner ? owner->getLane() : nullptr;
    if (!lane)
        return keys;
    // One flag per key removes duplicates and sorts at once: events on keys 60, 36 and 60 give 36,
    // 60.
    bool seen[128] = {};
    forEachOfClass(lane->currentContext(), "MMidiPolyPressure", [&](MEvent* event) {
        if (auto* midi = dynamic_cast<MMidiEvent*>(event))
            seen[midi->getData1() & 0x7F] = true;
        return true;
    });
    for (int32_t key = 0; key < 128; ++key)
        if (seen[key])
            keys.push_back(key);
    return keys;
}

// The press counts as handled in every case, even when the value is disabled or the part has no
// poly pressure to offer.
bool UPolyPressOptionMenu::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (!value || !value->isEnabled() || !column())
        return true;
    const std::vector<int32_t> keys = pressureKeys();
    if (keys.empty())
        return true;
    auto* menu = new UMenu();
    for (size_t i = 0; i < keys.size(); ++i) {
        CmStr text;
        PMidiNoteValue::textFor(keys[i], text);
        // Tags start at 1, so that 0 can mean no choice. With keys 36 and 60, the second item has
        // tag 2 and leads back to keys[1], which is 60.
        menu->appendItem(text.text(), int32_t(i) + 1);
    }
    // The lower left corner of the control, in global coordinates, so the menu opens beneath it.
    UPoint corner(0, getFrame().getHeight());
    corner = localToGlobal(corner);
    int32_t tag = 0;
    if (menu->popUp(corner, -1, &tag) >= 0 && tag > 0 && tag <= int32_t(keys.size()))
        value->changeValue(keys[size_t(tag) - 1]);
    else
        invalidateAll();
    menu->release();
    return true;
}

void registerMidiControllerSelectClasses()
{
    registerClass<PMidiControllerSelectView>(UView::classRecord(), &createDefaultInstance<PMidiControllerSelectView>);
    registerClass<UPolyPressOptionMenu>(UOptionMenu::classRecord(), &createDefaultInstance<UPolyPressOptionMenu>);
}

} // namespace lumetra
