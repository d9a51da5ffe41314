/*
 * Runs the drag that shifts an event's content while its container stays fixed. track() first
 * records the dragged event and the other selected events, then on each horizontal mouse move
 * works out new offsets from those records and writes them with commands run directly. When the
 * mouse loop ends, it puts the starting offsets back and performs the difference as one named
 * edit. The text provider reads the event's live offset, so it shows what the loop has just
 * written.
 */
#include "editors/eventframework/PSlipEventManipulator.h"

#include <algorithm>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

MTimeView* timeViewOf(GViewer* view) { return dynamic_cast<MTimeView*>(view); }

double secondsAt(MTimeView& view, int32_t x)
{
    // Without a time scale every x gives 0, so the dragged distance stays 0 as well.
    TTime t(gSecondsDomain, 0.0);
    if (PTimeScale* scale = view.getTimeScale())
        scale->pixelToTime(x, t);
    return t.convertInto(gSecondsDomain);
}

// The container stays the size it is while its content is slipped; the state found comes
// back afterwards (it may have been not resizable before).
class HeldContainer {
public:
    // The flag is read in the initializer list, before the body changes it.
    explicit HeldContainer(MEvent* container)
        : container_(container), wasFixed_(container->hasFlag(MEvent::kNotResizable))
    {
        container_->setResizable(false);
    }
    ~HeldContainer() { container_->setFlag(MEvent::kNotResizable, wasFixed_); }

private:
    MEvent* container_;
    bool wasFixed_;
};

void announce(MEvent* event)
{
    if (MDataNode* node = event->getParentNode())
        node->eventChanged(event, true);
}

} // namespace

PSlipEventManipulator::PSlipEventManipulator(GViewer* view, const UPoint& point, MEvent* event)
    : GManipulator(view, point, 0), event_(event)
{
    addHook(new GStringFeedbackManipHook(event ? new POffsetTextProvider(event) : nullptr));
}

bool PSlipEventManipulator::makeRecord(MEvent* event, MContext* context, Record& record)
{
    record.event = event;
    record.context = context;
    record.initialOffset = event->getOffset();
    record.initialGlobal = context->eventOffsetToGlobal(event);
    record.priority = event->getPriority();
    // These limits bound the global offset in track(). A range without room is refused below,
    // which also keeps lowest under highest for std::clamp.
    if (!event->getValueLimits(*context, record.lowest, record.highest))
        return false;
    return record.lowest < record.highest;
}

bool PSlipEventManipulator::track()
{
    MTimeView* view = timeViewOf(getView());
    if (!event_ || !view)
        return false;
    MContext* context = view->findContext(event_);
    MEvent* container = context ? context->getEvent() : nullptr;
    if (!container)
        return false;
    std::vector<Record> records;
    records.reserve(kRecordGrowth);
    Record main{};
    // The dragged event needs a usable record, or the drag is refused before anything has changed;
    // other events that fail are just left out.
    if (!makeRecord(event_, context, main))
        return false;
    records.push_back(main);
    GSelection* selection = view->getSelection();
    if (selection && selection->contains(event_)) {
        std::vector<std::pair<MEvent*, MContext*>> others;
        view->forEachEvent(
            [](MEvent* e, MEditContext* c, void* data) {
                static_cast<std::vector<std::pair<MEvent*, MContext*>>*>(data)->emplace_back(e, c);
                return true;
            },
            &others);
        for (auto [e, c] : others) {
            if (e == event_ || !selection->contains(e) || e->hasFlag(MEvent::kPositionLocked))
                continue;
            Record r{};
            if (c && makeRecord(e, c, r)) {
                if (records.size() == records.capacity())
                    records.reserve(records.size() + kRecordGrowth);
                records.push_back(r);
            }
        }
    }
    for (Record& r : records) {
        // The old priority is already in the record, so it can be put back after the drag.
        r.event->setPriority(kTopPriority);
        announce(r.event);
    }

    const UPoint& start = getStartPoint();
    const double t0 = secondsAt(*view, start.x);
    {
        // Lives only for this block, so the container has its old flag back before the edit is
        // performed.
        HeldContainer held(container);
        update(start, kStarting, true);
        UPoint mouse;
        int32_t lastX = start.x;
        while (nextPass(mouse)) {
            if (mouse.x == lastX)
                continue;
            lastX = mouse.x;
            const double t = secondsAt(*view, mouse.x);
            for (Record& r : records) {
                // Worked from the starting values each time, so nothing accumulates, and an event
                // stopped at its limit moves again once the mouse comes back to where it stopped.
                // Moving right lowers the offset: initialGlobal 2.0, grabbed at 4.0 and now at
                // 5.0, gives 2.0 + (4.0 - 5.0) = 1.0.
                const double global = std::clamp(r.initialGlobal + (t0 - t), r.lowest, r.highest);
                const double offset = r.context->globalToEventOffset(r.event, global);
                if (offset == r.event->getOffset())
                    continue;
                auto* command = new MOffsetCommand(r.event, r.context->getNode(), offset);
                command->executeNow();
                command->release();
            }
            update(UPoint(mouse.x, start.y), kDragging, true);
        }
        update(UPoint(lastX, start.y), kEnding, true);
    }

    std::vector<MCommand*> commands;
    for (Record& r : records) {
        // The final offset must be read before the reset below. The edit then starts from the
        // initial offset, and an event that ended where it began adds no command.
        const double final = r.event->getOffset();
        r.event->setPriority(r.priority);
        if (final != r.initialOffset) {
            r.event->setOffset(r.initialOffset);
            commands.push_back(new MOffsetCommand(r.event, r.context->getNode(), final));
        }
        announce(r.event);
    }
    // A drag without a net change still counts as handled, but performs no edit.
    if (commands.empty())
        return true;
    MCommand* edit = commands.front();
    if (commands.size() > 1) {
        auto* macro = new MMacroCommand();
        for (MCommand* command : commands)
            macro->addCommand(command);
        edit = macro;
    }
    edit->perform(UTranslator::instance().translate("Slip Event"), container->getRoot());
    edit->release();
    return true;
}

bool POffsetTextProvider::getText(GViewer* view, const UPoint&, CmStr& text)
{
    MTimeView* timeView = timeViewOf(view);
    if (!timeView || !event_)
        return false;
    if (!context_)
        context_ = timeView->findContext(event_);
    PTimeScale* scale = timeView->getTimeScale();
    if (!context_ || !scale)
        return false;
    MRelativeTimeValue value(event_, context_, MRelativeTimeValue::kBeforeStart, false);
    value.setDomain(scale->getScaleDomain());
    value.setTimeValue(event_->getOffset());
    value.getString(text);
    return true;
}

} // namespace lumetra
