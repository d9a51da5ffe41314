#include "editors/tracklist/rows/PTrackControlList.h"

#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"

#include <algorithm>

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

void registerTrackControlListClasses()
{
    registerClass<PTrackControlList>(UView::classRecord(), &createDefaultInstance<PTrackControlList>);
}

} // namespace lumetra
