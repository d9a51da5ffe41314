/*
 * Shows a single button whose value change opens the track zoom menu, and carries out the item
 * chosen from it. A press reaches update() through the value this view owns, update() builds and
 * pops up a new menu, and the choice comes back to handleMessage() as a tag. Tags, names and menu
 * orders are tied together by position, so a change to one of these tables affects the others.
 */
#include "editors/tracklist/rows/PTrackControlMemory.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UViewBackground.h"

#include <algorithm>

namespace lumetra {

namespace {

// The zoom commands by tag, from kFirstZoomTag.
constexpr const char* kZoomNames[] = {
    "Zoom Tracks 1 Row", "Zoom Tracks 2 Rows", "Zoom Tracks 3 Rows", "Zoom 4 Tracks",       "Zoom 8 Tracks",
    "Zoom Tracks N Rows", "Zoom N Tracks",     "Zoom Tracks Minimal", "Zoom Tracks Full",
};
// Catches a name added or removed without its tag, but not a changed order: tag 1239 is index 5,
// "Zoom Tracks N Rows".
static_assert(std::size(kZoomNames) == PTrackControlMemory::kLastZoomTag - PTrackControlMemory::kFirstZoomTag + 1);

// The menu's orders: the row zooms first while heights snap, the track counts first else.
constexpr int32_t kSnappedOrder[] = {1234, 1235, 1236, 1239, 1242, 1237, 1238, 1240, 1241};
// Both orders hold the same nine tags once each. A tag outside the zoom range would hand tr() a
// null name.
constexpr int32_t kFreeOrder[] = {1242, 1237, 1238, 1240, 1234, 1235, 1236, 1239, 1241};

} // namespace

URect PTrackControlMemory::buttonFrame(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // At 16 by 40 the button is (0, 24, 16, 40); at 16 by 10 the top stops at 0 and it is no
    // longer square.
    return URect(0, std::max(height - width, 0), width, height);
}

PTrackControlMemory::PTrackControlMemory(const URect& frame, PTrackList* list) : UView(frame, nullptr), list_(list)
{
    buttonValue_ = new UValue();
    // As owner, this view gets the value's changes in update().
    buttonValue_->setOwner(this, 0);
    button_ = new UUpDownBox(buttonFrame(frame.getWidth(), frame.getHeight()), kButtonStyle, buttonValue_, nullptr);
    button_->setSizeMode(int16_t(kAttachRight | kAttachTop | kAttachBottom));
    addChild(button_);
}

PTrackControlMemory::~PTrackControlMemory()
{
    // Clears the owner first, so that a value still referenced elsewhere does not keep pointing at
    // a destroyed view.
    buttonValue_->setOwner(nullptr, 0);
    buttonValue_->release();
}

const char* PTrackControlMemory::zoomCommandName(int32_t tag)
{
    return tag >= kFirstZoomTag && tag <= kLastZoomTag ? kZoomNames[tag - kFirstZoomTag] : nullptr;
}

UMenu* PTrackControlMemory::createMenu() const
{
    auto* menu = new UMenu(nullptr, 128);
    // Read anew for each menu, so the check mark and the order follow the list; without a list the
    // heights count as not snapping.
    const bool snapped = list_ && list_->isSnapped();
    auto* self = const_cast<PTrackControlMemory*>(this);
    for (const int32_t tag : snapped ? kSnappedOrder : kFreeOrder)
        menu->appendItem(tr(zoomCommandName(tag)), tag, self);
    menu->addSeparator();
    if (UMenuItem* snap = menu->appendItem(tr("Snap Track Heights"), kSnapTag, self))
        snap->setChecked(snapped);
    return menu;
}

void PTrackControlMemory::update(CmObject* sender, int32_t hint)
{
    // Only a non-zero value opens the menu; the return to zero goes on to the base class.
    if (sender && sender == buttonValue_ && buttonValue_->getValue() != 0) {
        UMenu* menu = createMenu();
        UPoint corner(0, getHeight());
        localToGlobal(corner);
        menu->popUp(corner, -1, nullptr);
        menu->release();
        return;
    }
    UView::update(sender, hint);
}

bool PTrackControlMemory::handleMessage(FMessage* message)
{
    // The view stands for its menu alone: no other message goes past it.
    if (!message || !message->isID(1002))
        return true;
    const int32_t tag = message->getInt("Tag");
    if (const char* name = zoomCommandName(tag)) {
        GCommand command("Zoom", name, static_cast<const char*>(nullptr));
        command.execute(0);
    } else if (tag == kSnapTag && list_) {
        list_->setSnapped(!list_->isSnapped());
    }
    return true;
}

void PTrackControlMemory::draw(const URect& area)
{
    fillWithSchemeBrush(this, 0);
    UView::draw(area);
}

void registerTrackControlMemoryClasses()
{
    // A view made by class has no list: its zoom items still run, but the snap item does nothing.
    registerClass<PTrackControlMemory>(UView::classRecord(), &createDefaultInstance<PTrackControlMemory>);
}

} // namespace lumetra
