/*
 * Keeps three integer values in step with the viewer's selection. A change of the selection comes
 * to update and runs refresh, which writes the values; an edit of the left or right value comes to
 * update as well and runs takeEdge, which sets the viewer's selection and refreshes again. The
 * flag refreshing_ separates the two, so that numbers written by refresh are not taken for typed
 * ones. The clip's length sets the values' maximum.
 */
#include "audio/sampleeditor/PSampleSelectionValues.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "editors/timeview/PRangeSelection.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

int32_t shown(int64_t frames) { return int32_t(std::clamp<int64_t>(frames, 0, INT32_MAX)); }

} // namespace

PSampleSelectionValues::PSampleSelectionValues(PSampleViewer* viewer)
    : left_(new UIntValue(0, 0)), right_(new UIntValue(0, 0)), range_(new UIntValue(0, 0))
{
    // As their owner this object hears of edits to these two, and the tag tells takeEdge which
    // edge was typed.
    left_->setOwner(this, kLeftTag);
    right_->setOwner(this, kRightTag);
    setViewer(viewer);
}

void PSampleSelectionValues::setViewer(PSampleViewer* viewer)
{
    if (viewer == viewer_)
        return;
    PRangeSelection::unlinkListener(this);
    // The new viewer is held before the old one is let go, so that the release cannot take it
    // along.
    if (viewer)
        viewer->retain();
    if (viewer_)
        viewer_->release();
    viewer_ = viewer;
    PAudioClip* clip = viewer_ ? viewer_->getClip() : nullptr;
    setLength(clip ? clip->getLength() : 0);
    if (auto* range = viewer_ ? dynamic_cast<PRangeSelection*>(viewer_->getSelection()) : nullptr)
        range->addListener(this);
    refresh();
}

PSampleSelectionValues::~PSampleSelectionValues()
{
    PRangeSelection::unlinkListener(this);
    for (UIntValue* value : {left_, right_}) {
        // The values are counted and may outlive this object; one still pointing here would report
        // to a destroyed owner. An owner set by others is left alone.
        if (value->getOwner() == static_cast<CmObject*>(this))
            value->setOwner(nullptr, 0);
    }
    left_->release();
    right_->release();
    range_->release();
    if (viewer_)
        viewer_->release();
}

UValue* PSampleSelectionValues::getValue(const char* name) const
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "leftSelection") == 0)
        return left_;
    if (std::strcmp(name, "rightSelection") == 0)
        return right_;
    if (std::strcmp(name, "selectionRange") == 0)
        return range_;
    return nullptr;
}

void PSampleSelectionValues::setLength(int64_t frames)
{
    for (UIntValue* value : {left_, right_, range_})
        value->setMax(shown(frames));
}

void PSampleSelectionValues::refresh()
{
    int64_t start = 0, count = 0;
    const bool selected = viewer_ && viewer_->getSelectedFrames(start, count);
    refreshing_ = true;
    // Start 9 with count 5 shows 10, 14 and 5; a position at 9 shows 10, 0 and 0.
    left_->setValue(selected ? shown(start + 1) : 0);
    right_->setValue(selected && count > 0 ? shown(start + count) : 0);
    range_->setValue(selected && count > 0 ? shown(count) : 0);
    refreshing_ = false;
}

void PSampleSelectionValues::takeEdge(int32_t tag, int64_t typed)
{
    int64_t start = 0, count = 0;
    if (!viewer_->getSelectedFrames(start, count))
        start = count = 0;
    const int64_t end = start + count;
    if (tag == kLeftTag) {
        // The first frame typed 1-based; an end before it follows it.
        const int64_t first = typed - 1;
        // With frames 10 to 14 selected, typing 12 leaves 12 to 14, and typing 20 makes a position
        // shown as 20. Typing 0 gives first -1, which removes the selection.
        viewer_->setSelectedFrames(first, std::max<int64_t>(end, first) - first);
    } else if (count == 0) {
        // A position: 1 makes one frame of it, a frame before it a position there.
        if (typed == 1)
            viewer_->setSelectedFrames(start, 1);
        else if (typed < start)
            viewer_->setSelectedFrames(typed, 0);
        else
            viewer_->setSelectedFrames(start, typed - start);
    } else if (typed < start) {
        viewer_->setSelectedFrames(start, 0);
    } else {
        // The 1-based last frame equals the 0-based end, so start 9 and typed 12 make a count of
        // 3.
        viewer_->setSelectedFrames(start, typed - start);
    }
    // Also replaces a typed number that the selection did not take over.
    refresh();
}

void PSampleSelectionValues::update(CmObject* sender, int32_t hint)
{
    if (!viewer_ || hint == 2)
        return;
    if (sender == static_cast<CmObject*>(left_) || sender == static_cast<CmObject*>(right_)) {
        if (!refreshing_)
            takeEdge(static_cast<UValue*>(sender)->getTag(), static_cast<UValue*>(sender)->getValue());
        return;
    }
    PAudioClip* clip = viewer_->getClip();
    if (clip && sender == static_cast<CmObject*>(clip)) {
        if (clip->getChangeFlags() & PAudioClip::kChangedAudioLength)
            setLength(clip->getLength());
        return;
    }
    if (sender == viewer_->getSelection())
        refresh();
}

} // namespace lumetra
