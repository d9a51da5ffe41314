#include "score/editor/ScoreTextEditSession.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/editor/TextEntryContinuation.h"
#include "score/model/Score.h"
#include "score/model/ScoreTextEntry.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UFont.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;

} // namespace

ScoreTextEditField::ScoreTextEditField(const URect& frame, const char* text) : UTextEdit(frame, kFieldStyle, text, "", 0)
{
}

bool ScoreTextEditField::onKeyDown(const UKeyCode& key)
{
    if (key.modifiers != UKeyCode::kOption)
        return UTextEdit::onKeyDown(key);
    mark_ = 1;
    UKeyCode copy = key;
    copy.modifiers = UKeyCode::kCommand;
    return UTextEdit::onKeyDown(copy);
}

ScoreTextEditSession::ScoreTextEditSession(ScoreFrame& frame, TextEntryRequest& request, const URect& rect,
                                           const UFont& font, uint8_t mode)
    : frame_(frame), request_(&request), field_(new ScoreTextEditField(rect, request.style.text.text())), mode_(mode)
{
    request_->retain();
    field_->setFont(font);
    field_->setFrame(rect, false);
    field_->setAlignment(UTextDisplay::kAlignLeft);
    // The view takes one reference, the session keeps its own.
    field_->retain();
    if (UView* view = frame_.getView())
        view->addChild(field_);
    field_->invalidateFrame();
    FDependencies::getTable().addDependent(field_, this);
    // The press goes on into the field, which takes the focus and opens its edit.
    UPoint mouse;
    field_->getMousePosition(mouse);
    field_->onMouseDown(mouse);
}

ScoreTextEditSession::~ScoreTextEditSession()
{
    FDependencies::getTable().removeDependent(field_, this);
    if (UView* parent = field_->getParent()) {
        if (UWindow* window = field_->getWindow(); window && window->getFocusView() == field_)
            window->setFocusView(nullptr);
        if (UController* controller = UController::getController(); controller && controller->getFocusView() == field_)
            controller->suspendFocus();
        if (parent->removeChild(field_))
            field_->release();
    }
    field_->release();
    request_->release();
}

void ScoreTextEditSession::update(CmObject* sender, int32_t hint)
{
    if (sender != field_ || hint != UValue::kHintChanged || !open_ || field_->isEditing())
        return;
    CmStr text;
    field_->getText(text);
    const bool goOn = field_->goOnMark();
    // A new text opens empty, so one left empty is unchanged and dropped.
    const bool changed = text.compare(request_->style.text) != 0;
    const bool taken = ((mode_ & kTextEntryGoOnAlways) && goOn) ||
                       (changed && (!text.isEmpty() || request_->takesEmptyText()));
    if (taken)
        request_->style.text = text;
    finish(taken);
}

void ScoreTextEditSession::commit()
{
    if (!open_)
        return;
    // The edit closes as the focus leaves the field, which reports its text (update).
    if (UController* controller = UController::getController(); controller && controller->getFocusView() == field_)
        controller->suspendFocus();
    if (open_ && field_->isEditing())
        field_->onFocusLost();
    if (open_)
        update(field_, UValue::kHintChanged);
}

void ScoreTextEditSession::finish(bool taken)
{
    open_ = false;
    // Kept alive to the end of this call: the frame hands its reference to the deferred release.
    retain();
    frame_.textEditEnded(this);
    if (Score* score = frame_.getScore()) {
        const bool goOn = taken && field_->goOnMark();
        // The next chord is found before the text changes the score.
        if (El* start = goOn ? request_->entryElement(*score) : nullptr)
            if (UController* controller = UController::getController())
                continueTextEntry(*controller, frame_, start, *start);
        if (taken)
            request_->textChanged(*score, goOn);
        else
            request_->entryDropped(*score);
    }
    release();
}

void registerScoreTextEditClasses()
{
    registerClass<ScoreTextEditField>(UTextEdit::classRecord(), &createDefaultInstance<ScoreTextEditField>);
    registerClass<ScoreTextEditSession>(FShared::classRecord(), nullptr);
}

} // namespace lumetra
