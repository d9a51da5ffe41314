/*
 * Turns the length of a time selection and a beat count, or a tapped tempo, into a BPM value and
 * writes it to the project's tempo track. The constructor builds the controls and gives their
 * values this panel as owner, so user actions arrive in update(), which picks the action by tag.
 * recompute() and runTapDialog() set the tempo and switch the insert buttons; insertTempo() later
 * takes whatever tempo is then displayed. The editor's controller is not retained, so it must pass
 * isAlive() or be looked up afresh before it is used.
 */
#include "project/trackpanels/MBeatCalculator.h"

#include "editors/eventframework/MTimeEditController.h"
#include "foundation/text/UTranslator.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "project/trackpanels/TapTempoModalDialog.h"
#include "transport/TTime.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

// Where the panel first opens: clear of the menu bar.
constexpr int32_t kLeft = 80;
constexpr int32_t kTop = 80;
constexpr int32_t kMargin = 10;
// Two columns of buttons; wide enough for "At Tempo Track Start" in the program's font.
constexpr int32_t kColumn = 150;
constexpr int32_t kGap = 10;
constexpr int32_t kBeatsLabelWidth = 50;
constexpr int32_t kLabelHeight = 16;

// Null stands for runModally(). It is shared by all calculators, so a replaced runner stays in
// force until setTapRunner() is called again.
MBeatCalculator::TapRunner gTapRunner = nullptr;

void runModally(UModalDialog* dialog)
{
    dialog->runModal();
}

double secondsOf(const TTime& time)
{
    // The time is set into a fresh TTime and read from there, so a start and an end can be
    // subtracted whatever domain they came in.
    TTime seconds;
    seconds.setTime(time);
    return seconds.getValue();
}

URect leftColumn(int32_t top, int32_t height)
{
    return URect(kMargin, top, kMargin + kColumn, top + height);
}
// The columns fill kWidth exactly: 10 + 150 + 10 + 150 + 10 = 330. A change to kColumn, kGap or
// kMargin needs kWidth changed with it.
URect rightColumn(int32_t top, int32_t height)
{
    return URect(kMargin + kColumn + kGap, top, kMargin + 2 * kColumn + kGap, top + height);
}

} // namespace

URect MBeatCalculator::beatsRect(int32_t h)
{
    return leftColumn(kMargin, h);
}
URect MBeatCalculator::tempoRect(int32_t h)
{
    return rightColumn(kMargin, h);
}
URect MBeatCalculator::tapRect(int32_t h, int32_t b)
{
    return leftColumn(2 * kMargin + h, b);
}
URect MBeatCalculator::refreshRect(int32_t h, int32_t b)
{
    return rightColumn(2 * kMargin + h, b);
}
URect MBeatCalculator::labelRect(int32_t h, int32_t b)
{
    // Each row starts below the ones before it. With h = 20 and b = 20 the fields take 10 to 30,
    // the buttons 40 to 60, this label 70 to 86 and the insert buttons 90 to 110. Taller scheme
    // metrics push the rows down while kHeight stays at 165.
    const int32_t top = 3 * kMargin + h + b;
    return URect(kMargin, top, kWidth - kMargin, top + kLabelHeight);
}
URect MBeatCalculator::atTrackStartRect(int32_t h, int32_t b)
{
    return leftColumn(labelRect(h, b).bottom + 4, b);
}
URect MBeatCalculator::atSelectionRect(int32_t h, int32_t b)
{
    return rightColumn(labelRect(h, b).bottom + 4, b);
}

void MBeatCalculator::setTapRunner(TapRunner runner)
{
    gTapRunner = runner;
}

MBeatCalculator::MBeatCalculator(MTimeEditController* controller)
    : UPanel(URect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), 0, tr("Beat Calculator")), controller_(controller)
{
    UScheme& scheme = controlScheme(*this);
    const int32_t h = scheme.getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t b = scheme.getMetric(SchemeMetric::kButtonHeight);

    beatsBox_ = new UValueBox(beatsRect(h), 0, kInitialBeats, kMinBeats, kMaxBeats, tr("Beats"), kBeatsLabelWidth);
    beatsBox_->getValue()->setOwner(this, kBeatsTag);
    addChild(beatsBox_);

    tempo_ = new UFloatValue(float(kMinTempo), float(kMaxTempo));
    tempo_->setPrecision(2);
    tempo_->setFloatValue(kInitialTempo);
    auto* display = new UTextDisplay(tempoRect(h), 0, tempo_, nullptr, 0);
    display->setUnit(tr("BPM"));
    addChild(display);
    tempo_->release(); // the display holds it

    tap_ = makeButton(tapRect(h, b), "Tap Tempo...", kTapTag);
    refresh_ = makeButton(refreshRect(h, b), "Refresh", kRefreshTag);
    addChild(new ULabel(labelRect(h, b), tr("Insert into Tempo Track"), 0, 0));
    atTrackStart_ = makeButton(atTrackStartRect(h, b), "At Tempo Track Start", kAtTrackStartTag);
    atSelection_ = makeButton(atSelectionRect(h, b), "At Selection Start", kAtSelectionTag);

    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(this);
    if (!controller_)
        controller_ = findController();
    // Computes the first tempo as if the beat count had just changed. This has to come last:
    // recompute() ends in enableTempo(), which uses tempo_ and both insert buttons without a null
    // test.
    update(beatsBox_->getValue(), 1);
}

MBeatCalculator::~MBeatCalculator() = default;

// Never returns null: when the scheme gives no view, or one that is not a UControl, a plain
// UControl takes its place. The view tree then holds the button, so the returned pointer is only
// borrowed.
UControl* MBeatCalculator::makeButton(const URect& at, const char* title, int32_t tag)
{
    UView* view = controlScheme(*this).createControl(0, at, 0, nullptr, tr(title));
    auto* control = dynamic_cast<UControl*>(view);
    if (!control) {
        // The unsuitable view was never added to the panel, so it has to be released here.
        if (view)
            view->release();
        control = new UControl(at, tr(title), nullptr);
    }
    control->setOwner(this, tag);
    addChild(control);
    return control;
}

UValue* MBeatCalculator::getBeatsValue() const
{
    return beatsBox_ ? beatsBox_->getValue() : nullptr;
}

MBeatCalculator* MBeatCalculator::findOpen()
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* open = desktop ? desktop->findWindowForModel("MBeatCalculator", nullptr) : nullptr;
    // The cast rests on this model name being used by no other class of window.
    return open ? static_cast<MBeatCalculator*>(open) : nullptr;
}

MBeatCalculator* MBeatCalculator::open()
{
    // Reusing the open panel keeps the beat count and tempo the user has set there.
    if (MBeatCalculator* calculator = findOpen()) {
        calculator->bringToFront();
        return calculator;
    }
    auto* calculator = new MBeatCalculator(nullptr);
    calculator->show();
    if (UController* controller = UController::getController())
        controller->focusWindow(calculator);
    // The panel holds its own reference until it closes.
    return calculator;
}

MTimeEditController* MBeatCalculator::findController()
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr;
    UWindowOwner* owner = front ? front->getOwner() : nullptr;
    CmObject* object = owner ? owner->getOwnerObject() : nullptr;
    return object && object->isA("MTimeEditController") ? static_cast<MTimeEditController*>(object) : nullptr;
}

bool MBeatCalculator::isAlive(const MTimeEditController* controller)
{
    // The pointer is only compared, never dereferenced, so a controller that has since been
    // deleted may be passed in.
    UDesktop* desktop = UDesktop::getDesktop();
    if (!controller || !desktop)
        return false;
    for (UWindow* window : desktop->getDocumentPlane()->getWindows())
        if (UWindowOwner* owner = window->getOwner(); owner && owner->getOwnerObject() == controller)
            return true;
    return false;
}

std::optional<double> MBeatCalculator::tempoFor(double seconds, int32_t beats)
{
    // 4 beats over 2 seconds are 0.5 seconds a beat, so 120 BPM. 4 beats over 0.5 seconds give 480
    // and are refused, while 4 over 240 give exactly 1 and pass. An empty selection divides by
    // zero, which yields infinity and fails the upper limit; a negative length fails the lower
    // one.
    const double tempo = 60.0 / (seconds / double(beats));
    if (tempo >= kMinTempo && tempo <= kMaxTempo)
        return tempo;
    return std::nullopt;
}

std::optional<double> MBeatCalculator::tempoFromSelection()
{
    TTime start, end;
    // Only null is tested here. The caller must have made sure that controller_ is still alive, as
    // recompute() does.
    if (!controller_ || !controller_->getSelectionRange(start, end))
        return std::nullopt;
    const UValue* beats = getBeatsValue();
    return tempoFor(secondsOf(end) - secondsOf(start), beats ? beats->getValue() : kInitialBeats);
}

void MBeatCalculator::enableTempo(bool on)
{
    tempo_->setEnabled(on);
    atTrackStart_->setEnabled(on);
    atSelection_->setEnabled(on);
}

void MBeatCalculator::recompute(bool findAgain)
{
    // A new beat count stays with the editor used before, even if another window has come to the
    // front; Refresh goes to the front editor.
    if (findAgain || !isAlive(controller_))
        controller_ = findController();
    // Without a valid tempo the last number stays on display, but it is disabled together with
    // both insert buttons.
    const std::optional<double> tempo = tempoFromSelection();
    if (tempo)
        tempo_->setFloatValue(float(*tempo));
    enableTempo(tempo.has_value());
}

void MBeatCalculator::runTapDialog()
{
    controller_ = findController();
    // A tapped tempo needs no selection, so the buttons that recompute() may have disabled are
    // switched on again.
    enableTempo(true);
    auto* dialog = new TapTempoModalDialog(tempo_->getFloatValue());
    (gTapRunner ? gTapRunner : &runModally)(dialog);
    // The tapped series is applied before the tempo is read, and the dialog is released only after
    // that.
    dialog->applySeries();
    tempo_->changeFloatValue(dialog->getTempo());
    dialog->release();
}

void MBeatCalculator::insertTempo(bool atSelection)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!controller_ || !desktop || !desktop->getFrontDocumentWindow())
        return;
    // The editor may have been closed since the tempo was computed. The pointer is then dropped
    // and the buttons go off until a tempo is computed or tapped again.
    if (!isAlive(controller_)) {
        controller_ = nullptr;
        enableTempo(false);
        return;
    }
    MRoot* root = controller_->getRoot();
    MTempoTrackEvent* track = root ? root->getTempoTrack() : nullptr;
    if (!track)
        return;
    const float tempo = tempo_->getFloatValue();
    // In rehearsal mode there is one tempo without a position, so both insert buttons do the same.
    if (track->getRehearsalMode()) {
        track->setRehearsalTempo(tempo);
        return;
    }
    double seconds = 0.0;
    if (atSelection) {
        TTime start, end;
        // With no valid selection the user may still insert: answer 1 goes on with 0 seconds, the
        // track's start, and any other answer leaves the track as it was.
        if (controller_->getSelectionRange(start, end))
            seconds = secondsOf(start);
        else if (showNoteAlert(tr(kInvalidSelection), tr("Insert"), tr("Cancel")) != 1)
            return;
    }
    // The track converts the position itself, since setTempo() takes ticks and the selection was
    // read in seconds.
    track->setTempo(track->secondsToTicks(seconds), tempo, 0);
}

void MBeatCalculator::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    switch (value->getTag()) {
    case kCloseTag:
        requestClose();
        return;
    case kBeatsTag:
        recompute(false);
        return;
    case kRefreshTag:
        recompute(true);
        return;
    case kTapTag:
        runTapDialog();
        return;
    case kAtTrackStartTag:
    case kAtSelectionTag:
        // Only the change to 1 inserts; a button's value going back to 0 must not insert a second
        // time.
        if (value->getValue() == 1 && value->isEnabled())
            insertTempo(value->getTag() == kAtSelectionTag);
        return;
    default:
        (void)hint;
        return;
    }
}

} // namespace lumetra
