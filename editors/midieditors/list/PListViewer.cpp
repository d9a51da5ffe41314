#include "editors/midieditors/list/PListViewer.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/trees/GTreeIterator.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "project/browser/PArrBrowseLink.h"
#include "transport/TTime.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

namespace {

constexpr int32_t kFramePen = 0;
constexpr int32_t kMutedFramePen = 4;
constexpr int32_t kSelectedPen = 12;
constexpr int32_t kMutedSelectedPen = 13;
constexpr int32_t kMutedShadowPen = 7;

// Every MIDI event but a note is a point in time.
bool hasNoLength(const MEvent* event)
{
    return dynamic_cast<const MMidiEvent*>(event) && !dynamic_cast<const MMidiNote*>(event);
}

} // namespace

PListViewer::PListViewer(GFolderViewer* list, const MEditContextHolder& holder)
    : MEventViewer(URect(), holder), list_(list)
{
    if (list_) {
        list_->retain();
        list_->addDependent(this);
    }
    setEventImage(new MListEditEventImage(this));
}

PListViewer::~PListViewer()
{
    if (list_) {
        list_->removeDependent(this);
        list_->release();
    }
}

bool PListViewer::drawGrid(UDrawDevice& port, const URect& area)
{
    MEventViewer::drawGrid(port, area);
    drawRowLines(port, area);
    return true;
}

void PListViewer::drawRowLines(UDrawDevice& port, const URect& area)
{
    const int32_t height = list_ ? list_->getRowTop(1) - list_->getRowTop(0) : 0;
    if (height <= 0)
        return;
    port.setPenColor(kRowLineColour);
    // A line under each row; a row's neighbours beyond the area are drawn too, as its line
    // may reach into it.
    for (int32_t row = 1, rows = list_->getRowCount(); row <= rows; ++row) {
        const int32_t y = row * height;
        if (y < area.top - height)
            continue;
        if (y > area.bottom + height)
            break;
        port.moveTo(UPoint(area.left, y));
        port.lineTo(UPoint(area.right, y));
    }
}

int32_t PListViewer::rowOfEvent(const MEvent* event) const
{
    GTreeIterator* rows = list_ ? list_->newRowIterator() : nullptr;
    int32_t row = 0;
    int32_t found = -1;
    for (GTreeEntry* entry = rows ? rows->next() : nullptr; entry; entry = rows->next(), ++row) {
        auto* link = dynamic_cast<PArrBrowseLink*>(entry->getDataObject());
        if (link && link->getObject() == event) {
            found = row;
            break;
        }
    }
    delete rows;
    return found;
}

bool PListViewer::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay*)
{
    if (viewKind_ == kProjectView || !event || !context || !list_)
        return false;
    int64_t row = -1;
    // A copy of a row's link that goes takes the number with it; the list still knows the row.
    if (!event->getAttributes().getInt64(PArrBrowseLink::rowNumberKey(), row) || row < 0)
        row = rowOfEvent(event);
    if (row < 0)
        return false;
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return false;
    const double start = context->localToGlobal(event->getStart());
    int32_t left = 0, right = 0;
    scale->timeToPixel(TTime(gSecondsDomain, start), left);
    if (hasNoLength(event))
        right = left + kPointWidth;
    else
        scale->timeToPixel(TTime(gSecondsDomain, start + context->eventLengthToGlobal(event)), right);
    rect = URect(left, list_->getRowTop(int32_t(row)), right, list_->getRowTop(int32_t(row) + 1));
    return true;
}

bool PListViewer::findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context)
{
    event = nullptr;
    context = currentContext();
    if (!list_ || !context)
        return false;
    RowPosition position;
    position.index = list_->getRowAt(point.y);
    if (!list_->locateRow(position))
        return false;
    auto* link = position.entry ? dynamic_cast<PArrBrowseLink*>(position.entry->getDataObject()) : nullptr;
    MEvent* item = link ? link->getEvent() : nullptr;
    URect rect;
    if (!item || !getEventRect(item, context, rect))
        return false;
    if (point.x < rect.left || point.x > rect.right)
        return false;
    event = item;
    return true;
}

void PListViewer::update(CmObject* sender, int32_t hint)
{
    if (sender == list_) {
        const URect f = getFrame();
        invalidate(URect(0, 0, f.getWidth(), f.getHeight()));
        return;
    }
    MEventViewer::update(sender, hint);
}

bool MListEditEventImage::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                                    const URect&, const URect&, const MEventDisplay* display)
{
    if (!getViewer() || !event)
        return false;
    const bool selected = isShownSelected(event);
    const bool muted = display && display->muted ? *display->muted : event->isMuted();
    port.setBrush(UBrush(getEventColor(event, context)));
    port.fillRect(eventRect);
    port.setPenColor(selected ? (muted ? kMutedSelectedPen : kSelectedPen) : (muted ? kMutedFramePen : kFramePen));
    port.frameRect(eventRect);
    port.setPenColor(muted ? kMutedShadowPen : kFramePen);
    port.moveTo(UPoint(eventRect.left + 1, eventRect.bottom));
    port.lineTo(UPoint(eventRect.right, eventRect.bottom));
    port.lineTo(UPoint(eventRect.right, eventRect.top + 1));
    return true;
}

void registerListViewerClasses()
{
    registerClass<PListViewer>(MEventViewer::classRecord(), &createDefaultInstance<PListViewer>);
    registerClass<MListEditEventImage>(MEventImage::classRecord(), &createDefaultInstance<MListEditEventImage>);
}

} // namespace lumetra
