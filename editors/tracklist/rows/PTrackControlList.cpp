#include "editors/tracklist/rows/PTrackControlList.h"

#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "framework/GCommand.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

PTrackControlList::PTrackControlList(const URect& frame, PTrackList* list) : UView(frame, nullptr), list_(list)
{
    // A click on a row, and the end of a name edit, leave the keys with the list, so that
    // the window's commands (Undo, ...) reach the project.
    setWantsFocus(true);
    if (list_) {
        list_->addDependent(this);
        sync();
    }
}

PTrackControlList::~PTrackControlList()
{
    if (list_)
        list_->removeDependent(this);
    for (Row& row : rows_)
        drop(row);
}

PTrackControls* PTrackControlList::getControls(int32_t row) const
{
    return row >= 0 && row < countRows() ? rows_[size_t(row)].controls : nullptr;
}

void PTrackControlList::drop(Row& row)
{
    if (row.controls) {
        row.entry->removeView(row.controls);
        row.controls->setEntry(nullptr);
        removeChild(row.controls);
        row.controls->release();
        row.controls = nullptr;
    }
    row.entry->release();
}

void PTrackControlList::sync()
{
    if (!list_)
        return;
    std::vector<Row> next;
    next.reserve(size_t(list_->getEntryCount()));
    for (int32_t i = 0; i < list_->getEntryCount(); ++i) {
        PTrackListEntry* entry = list_->getEntry(i);
        auto kept = std::find_if(rows_.begin(), rows_.end(), [entry](const Row& row) { return row.entry == entry; });
        if (kept != rows_.end()) {
            next.push_back(*kept);
            rows_.erase(kept);
            continue;
        }
        entry->retain();
        Row row{entry, nullptr};
        CmObject* made = FComponentManager::createView(entry->getTrackEvent(), nullptr, kCategory, 0);
        if (made && made->isA("PTrackControls")) {
            row.controls = static_cast<PTrackControls*>(made);
            row.controls->setEntry(entry);
            entry->addView(row.controls);
            row.controls->updateFrame();
            addChild(row.controls);
        } else if (made) {
            made->release();
        }
        next.push_back(row);
    }
    for (Row& gone : rows_)
        drop(gone);
    rows_ = std::move(next);
    layout();
}

void PTrackControlList::layout()
{
    UScale* scale = list_ ? list_->getScale() : nullptr;
    // Each row's bottom is the next row's top: one position look-up a row.
    int32_t top = 0;
    if (scale)
        scale->getPosition(0, top);
    for (size_t i = 0; i < rows_.size(); ++i) {
        PTrackControls* controls = rows_[i].controls;
        int32_t bottom = 0;
        if (scale)
            scale->getPosition(int32_t(i) + 1, bottom);
        if (controls) {
            if (!scale) {
                top = controls->getFrame().top;
                bottom = top + controls->getFrame().getHeight();
            }
            controls->setFrame(URect(0, top, getWidth(), bottom), true);
            controls->updateFrame();
        }
        top = bottom;
    }
}

void PTrackControlList::update(CmObject* sender, int32_t hint)
{
    if (list_ && (sender == list_ || sender == list_->getScale())) {
        sync();
        return;
    }
    UView::update(sender, hint);
}

void PTrackControlList::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    layout();
}

bool PTrackControlList::onMouseDown(const UPoint& where)
{
    UView* hit = findViewAt(where, false);
    UController* controller = UController::getController();
    if (!hit || hit == this) {
        if (controller && controller->isDoubleClick()) {
            GCommand add("AddTrack", "Default", nullptr);
            add.execute(0);
        }
        return true;
    }
    if (!hit->isA("PTrackControls") || !list_)
        return true;
    auto* controls = static_cast<PTrackControls*>(hit);
    PTrackListEntry* entry = controls->getEntry();
    if (!entry)
        return true;
    // A control under the mouse (a switch, a button) takes the click first; a name field
    // lets the row be selected before it hears the click.
    UView* inner = findViewAt(where, true);
    if (inner && inner->isA("UControl") && std::strcmp(inner->getClassName(), "UTextEdit") != 0 &&
        UView::onMouseDown(where))
        return true;
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    constexpr uint32_t kShift = 1, kCommand = 4;
    const int32_t index = list_->indexOfEntry(entry);
    if (modifiers & (kShift | kCommand)) {
        if (!entry->isSelected() && (modifiers & kShift))
            if (PTrackListEntry* first = list_->getFirstSelected()) {
                const int32_t from = list_->indexOfEntry(first);
                for (int32_t i = std::min(from, index) + 1; i < std::max(from, index); ++i)
                    list_->getEntry(i)->setSelected(true);
            }
        entry->setSelected(!entry->isSelected());
        if (!(modifiers & kShift))
            UView::onMouseDown(where);
        return true;
    }
    const bool wasSelected = entry->isSelected();
    if (!wasSelected) {
        list_->deselectAll();
        entry->setSelected(true);
    }
    if (UView::onMouseDown(where))
        return true;
    if (wasSelected) {
        bool others = false;
        for (int32_t i = 0; i < list_->getEntryCount() && !others; ++i)
            others = i != index && list_->getEntry(i)->isSelected();
        if (others) {
            list_->deselectAll();
            entry->setSelected(true);
        }
    }
    return true;
}

void registerTrackControlListClasses()
{
    registerClass<PTrackControlList>(UView::classRecord(), &createDefaultInstance<PTrackControlList>);
}

} // namespace lumetra
