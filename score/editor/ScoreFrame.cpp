#include "score/editor/ScoreFrame.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "score/draw/ScoreGeometry.h"
#include "score/draw/ScoreSymbols.h"
#include "score/editor/UScoreView.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "score/model/El.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/ScoreContext.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/ui/AutoLayoutDialog.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

constexpr int16_t kEditUnit = 4;
constexpr int16_t kPageUnit = 16;

} // namespace

ScoreFrame::ScoreFrame(const CmContainer& items, UScoreView* view) : parts_(0, 4), view_(view)
{
    parts_.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < items.getCount(); ++i)
        if (auto* context = dynamic_cast<MContext*>(items.at(i))) {
            parts_.add(context);
            context->addDependent(this);
        }
    rebuild();
}

ScoreFrame::~ScoreFrame()
{
    for (int32_t i = 0; i < parts_.getCount(); ++i)
        parts_.at(i)->removeDependent(this);
    releaseScore();
}

MRoot* ScoreFrame::currentRoot() const
{
    auto* first = parts_.getCount() > 0 ? dynamic_cast<MContext*>(parts_.at(0)) : nullptr;
    return first ? first->getRoot() : nullptr;
}

void ScoreFrame::detach()
{
    view_ = nullptr;
    rebuildPending_ = false;
}

void ScoreFrame::releaseScore()
{
    if (score_)
        score_->release();
    score_ = nullptr;
    delete context_;
    context_ = nullptr;
}

uint64_t ScoreFrame::partsSignature() const
{
    // FNV-1a over each event's start, length and key, part by part.
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (int32_t i = 0; i < parts_.getCount(); ++i) {
        auto* context = static_cast<MContext*>(parts_.at(i));
        MEvent* part = context->getEvent();
        MDataNode* node = context->getNode();
        mix(part ? uint64_t(int64_t(part->getStart() * 16.0)) : 0);
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            MEvent* event = node->getEvent(e);
            mix(uint64_t(int64_t(event->getStart() * 16.0)));
            mix(uint64_t(int64_t(event->getLength() * 16.0)));
            mix(uint64_t(uint32_t(event->getKey())));
        }
        mix(uint64_t(node ? node->getEventCount() : -1));
    }
    return hash;
}

void ScoreFrame::rebuild()
{
    rebuildPending_ = false;
    signature_ = partsSignature();
    std::vector<MContext*> contexts;
    for (int32_t i = 0; i < parts_.getCount(); ++i)
        contexts.push_back(static_cast<MContext*>(parts_.at(i)));
    // The old score goes first: its staves hear the parts as the new one does.
    releaseScore();
    // The drawing unit of the mode (its symbol table and spacing follow it) before the score
    // measures anything.
    setUnit((viewFlags & kPageMode) ? kPageUnit : kEditUnit);
    context_ = new ScoreContext(contexts, this);
    score_ = new Score(this, context_, this);
    int32_t firstStart = 0, firstEnd = 0;
    if (!context_->contexts().empty())
        ScoreContext::partRange(*context_->contexts().front(), firstStart, firstEnd);
    score_->init(firstStart);
    // The lines fit the window's screen.
    if (view_) {
        const URect& screen = view_->lineFrame();
        score_->visibleRect = ScRect{0, 0, screen.getWidth(), screen.getHeight()};
        updatePageGeometry(*score_);
    }
    // The score broken into lines, each line's bars spaced and the staves stacked; a score
    // the passes gave up on is shown unspaced.
    std::vector<std::string> errors;
    if (buildWholeScore(*score_, errors)) {
        try {
            layOutScore(*score_);
        } catch (const ScoreError&) {
        }
    }
    // A note whose event is selected in the project (selected here before, or elsewhere)
    // shows selected.
    for (Voice* staff = score_->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getKind() == kElNote ? e->getEventRef() : nullptr;
                ref && ref->getEvent() && ref->getEvent()->isSelected())
                score_->setSelected(e, staff, true, false, false);
    score_->setCurrentStaff(score_->firstStaff, false);
    if (view_)
        view_->scoreRebuilt();
}

void ScoreFrame::requestRebuild()
{
    if (view_)
        rebuildPending_ = true;
}

void ScoreFrame::runPendingRebuild()
{
    if (!rebuildPending_)
        return;
    rebuildPending_ = false;
    if (partsSignature() != signature_)
        rebuild();
    else if (view_)
        // Only the selection or the events' marks changed: the picture follows.
        view_->invalidate(view_->getBounds());
}

void ScoreFrame::update(CmObject* sender, int32_t hint)
{
    // An edited part changed (its events, its place): the score is made anew on the next
    // idle pass, once the change is complete.
    for (int32_t i = 0; i < parts_.getCount(); ++i)
        if (parts_.at(i) == sender) {
            requestRebuild();
            return;
        }
    FShared::update(sender, hint);
}

int32_t ScoreFrame::autoLayoutHook(int16_t mode, int32_t a, int32_t b) {
    return runAutoLayoutHook(score_ ? &score_->layoutAbort : nullptr, mode, a, b);
}

bool ScoreFrame::performCommand(MCommand* command, const char* name)
{
    if (!command)
        return false;
    const bool done = command->perform(name, currentRoot());
    command->release();
    return done;
}

void ScoreFrame::postUpdate(const ScMask&) { requestRebuild(); }

void ScoreFrame::applyUpdate(const ScMask&, bool) { requestRebuild(); }

void ScoreFrame::rebuildScore(const ScMask*) { requestRebuild(); }

void ScoreFrame::rebuildRange(const ScMask&) { requestRebuild(); }

void ScoreFrame::invalidate(const ScRect& rect)
{
    if (view_ && !view_->isDrawing())
        view_->invalidate(URect(rect.left, rect.top, rect.right, rect.bottom));
}

bool ScoreFrame::hasWindow() const { return view_ && view_->getWindow(); }

void ScoreFrame::releaseLater(FShared* object)
{
    if (!object)
        return;
    if (UController* controller = UController::getController())
        controller->releaseLater(object);
    else
        object->release();
}

void registerScoreFrameClasses() { registerClass<ScoreFrame>(FShared::classRecord(), nullptr); }

} // namespace lumetra
