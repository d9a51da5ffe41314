// The Audio menu's "Close Gaps": each selected audio event time-stretched so that it ends
// where the next audio event of its node begins (the last one of a part at the part's end),
// all of them one undoable action.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/PTimeStretchPostCommand.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/PAudioWork.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GViewer.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "platform/dialogs/Progress.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {

namespace {

// The part's end must lie this far behind the last event's start to be worth a stretch.
constexpr double kPartEndMargin = 0.01;
constexpr double kUnchangedFactor = 1e-10;

int32_t toInt32(double value) { return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))); }

// The stretches' progress shown in the "Close Gaps" display.
class DisplayProgress : public PAudioProgress {
public:
    explicit DisplayProgress(dialogs::ProgressBackend& display) : display_(display) {}
    void start() override {}
    void end() override {}
    void setText(const char* text) override { display_.setText(text ? text : ""); }
    void setCancelFlag(std::atomic<bool>*) override {}
    void setMinimum(int64_t minimum) override { minimum_ = minimum; }
    void setMaximum(int64_t maximum) override { maximum_ = maximum; }
    void setValue(int64_t value) override
    {
        if (maximum_ > minimum_)
            display_.setFraction(double(value - minimum_) / double(maximum_ - minimum_));
    }

private:
    dialogs::ProgressBackend& display_;
    int64_t minimum_ = 0;
    int64_t maximum_ = 0;
};

// The events of the context's node in start order.
class NodeOrder : public MAudioEventOperations {
public:
    static std::vector<MEvent*> of(const MContext& context) { return collectEvents(context, nullptr); }
};

bool drumModeForCloseGaps()
{
    UValue* value = drumModeForCloseGapsValue();
    return !value || value->getValue() > 0; // on until the preference exists
}

// Where the event has to end, or a negative time when it stays as it is.
double gapTarget(const MContext& context, MEvent* event, double start)
{
    const std::vector<MEvent*> events = NodeOrder::of(context);
    const auto at = std::find(events.begin(), events.end(), event);
    if (at != events.end() && at + 1 != events.end()) {
        if (auto* next = dynamic_cast<MAudioEvent*>(*(at + 1)))
            return context.eventStartToGlobal(next);
    }
    // A track's own node lies in the project's frame, which is no part.
    const MEvent* holder = context.getEvent();
    if (!holder || !holder->isPartEvent() || holder->isTrackEvent() ||
        holder == static_cast<const MEvent*>(context.getRoot()))
        return -1.0;
    const double target = context.getEnd().convertInto(gSecondsDomain);
    return target <= start + kPartEndMargin ? -1.0 : target;
}

} // namespace

bool closeGaps(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    if (!editor.getView())
        return false;
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, checkOnly,
                                                         MAudioEventOperations::kEventSelectionOnly))
        return false;
    MEditTransaction transaction(editor.currentRoot());
    for (int32_t i = targets.getCount() - 1; i >= 0; --i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        const MContext* context = targets.getContext(i);
        if (!event || !context || event->isMuted())
            continue;
        PAudioClip* clip = event->getClip();
        if (!clip)
            return false;
        const double start = context->eventStartToGlobal(event);
        const double end = context->eventEndToGlobal(event);
        const double target = gapTarget(*context, event, start);
        if (target < 0.0 || target - start <= 0.0 || end - start <= 0.0)
            continue;
        const double factor = (target - start) / (end - start);
        if (isNearlyEqual(factor, 1.0, kUnchangedFactor))
            continue;
        if (checkOnly)
            return true;

        // A clip other events use is stretched as a new clip over the event's range.
        PAudioClip* newClip = nullptr;
        int32_t offset = toInt32(event->getOffset());
        if (clip->getUserCount() > 1) {
            newClip = new PAudioClip(clip, int64_t(offset), int64_t(toInt32(event->getLength())));
            newClip->setRoot(clip->getRoot());
            newClip->setOwner(clip->getOwner());
            offset = 0;
        }
        FReleasedPtr<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
        process->setSource(newClip ? newClip : clip);
        process->setStart(offset);
        process->setLength(toInt32(event->getLength()));
        process->setFactor(float(factor));
        process->applyToolPreferences();
        if (drumModeForCloseGaps())
            process->setMode(PQuoravelTimeProcess::kModeDrum);
        auto* command = new PAudioProcessCommand(process.get());
        auto* macro = new MMacroCommand;
        auto* post = new PTimeStretchPostCommand(macro, command, newClip, event, context->getNode(), false, 0.0, offset);
        transaction.addCommand(command);
        transaction.addCommand(post);
        transaction.addCommand(macro);
    }
    if (checkOnly || transaction.isEmpty())
        return false;
    action.addIntAttribute("Time Stretched", 1);

    dialogs::ProgressRequest request;
    request.title = tr("Close Gaps");
    dialogs::ProgressBackend& display = dialogs::progressBackend();
    display.begin(request);
    DisplayProgress progress(display);
    PAudioWork::setExternalProgress(&progress);
    transaction.commitWithAction(&action, tr("Close Gaps"));
    PAudioWork::setExternalProgress(nullptr);
    display.end();
    return true;
}

} // namespace lumetra
