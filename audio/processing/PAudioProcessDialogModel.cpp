/*
 * Applies the rules of a modal audio process dialog without drawing anything. Control names
 * resolve to tags through tagOf, and both setValue and press end in update, which stores the new
 * value and passes it on to the process at once. The preview runs on its own thread and is
 * followed through the flags of PAudioRunState, so a Cancel during a preview only leaves a
 * request, and idle completes the close once the thread has ended. PAudioWork::runDialog at the
 * end builds the setup and the model, runs them through an installed face or the modal service,
 * and returns the user's answer.
 */
#include "audio/processing/PAudioProcessDialogModel.h"

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/PAudioSetup.h"
#include "foundation/text/UTranslator.h"
#include "foundation/threads/FThread.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumetra {

namespace {

// Written when the user presses Process and not on Cancel, so an abandoned dialog leaves the next
// one's starting state unchanged.
bool rememberedExpanded = false;
PAudioProcessDialogModel::Face face = nullptr;
PAudioProcessDialogModel::Sleeper sleeper = nullptr;

// The scheme's metrics: margin and button width.
constexpr int32_t kMargin = 8;
constexpr int32_t kButtonWidth = 80;

// These strings are lookup keys as well as names: tagOf compares them exactly and they are not
// translated, while getButtonTitle translates what the user reads. Changing one breaks callers
// that address the control by name.
const char* const kWetName = "Wet mix";
const char* const kCoupledName = "Dry/Wet mix";
const char* const kDryName = "Dry mix";
const char* const kTailName = "Tail";
const char* const kTailLengthName = "Tail Length";
const char* const kPreName = "Pre-CrossFade";
const char* const kPreLengthName = "Pre-CrossFade Length";
const char* const kPostName = "Post-CrossFade";
const char* const kPostLengthName = "Post-CrossFade Length";
const char* const kNewVersionName = "Create New Version";
const char* const kPreviewName = "Preview";
const char* const kMoreName = "More...";

void pause(int32_t milliseconds)
{
    if (sleeper)
        sleeper(milliseconds);
    else
        FThread::sleep(milliseconds);
}

// Truncates rather than rounds: a coefficient of 0.557 shows as 55.
int32_t percent(float coefficient) { return int32_t(100.0f * coefficient); }

} // namespace

PAudioProcessDialogModel::PAudioProcessDialogModel(PAudioSetup* setup, PAudioWork* work, bool* result, bool noPreview)
    : setup_(setup), work_(work), result_(result)
{
    const bool pluginEditor = setup_ && setup_->isPluginEditor();
    expanded_ = pluginEditor ? false : rememberedExpanded;
    PAudioProcess* target = process();
    if (target) {
        options_ = target->getOptions();
        // The values that stand if getMix leaves them alone: fully wet, no dry.
        float wet = 1.0f, dry = 0.0f;
        target->getMix(wet, dry);
        wet_ = percent(wet);
        dry_ = percent(dry);
        tailOn_ = target->isTailEnabled();
        // The clamp affects only the row's value; the process keeps its own length until the row
        // is changed. A stored 12000 ms shows as 10000.
        tail_ = std::clamp(target->getTailLength(), 0, kMaxLength);
        preOn_ = target->isPreCrossfadeEnabled();
        pre_ = std::clamp(target->getPreCrossfadeLength(), 0, kMaxLength);
        postOn_ = target->isPostCrossfadeEnabled();
        post_ = std::clamp(target->getPostCrossfadeLength(), 0, kMaxLength);
    }
    // Without options there is no panel to expand, whatever an earlier dialog remembered.
    if (options_ == 0)
        expanded_ = false;
    const int32_t width = setup_ && !pluginEditor ? setup_->getWidth() : 0;
    // Four buttons, or five when More... is needed, at 88 each: the setup must be wider than 352
    // or 440. A plug-in editor counts as width 0 and so never gets the wide layout.
    wide_ = width > (options_ ? 5 : 4) * (kButtonWidth + kMargin);
    moreButton_ = target && options_ != 0;
    if (target && !noPreview) {
        previewButton_ = true;
        previewEnabled_ = work_->isPreviewAllowed();
    }
}

PAudioProcessDialogModel::~PAudioProcessDialogModel()
{
    PAudioRunState& state = PAudioRunState::instance();
    // Raised before the wait below, because the render loop ends early only when it sees this
    // flag.
    state.cancel = true;
    // The preview thread keeps its process alive, so a preview that outlives the bound is
    // left to end on its own, and it clears the previewing flag itself: until then the
    // progress operations must stay silent for it.
    PAudioProcess* target = process();
    const bool ended = !target || target->stopPreview(kPreviewWaitMilliseconds);
    state.progressActive = false;
    // Cleared only after a successful join; otherwise the thread is still running and uses the
    // flag in its own loop.
    if (ended)
        state.previewing = false;
    state.restart = false;
    // Processing that a preview began ends with the dialog at the latest.
    if (ended && target && target->isProcessing())
        target->finishProcessing();
}

PAudioProcess* PAudioProcessDialogModel::process() const
{
    // The isA test is what makes the static_cast valid. Other kinds of work give null here, and
    // the dialog then has no option rows, no More... and no Preview.
    return work_ && work_->isA("PAudioProcess") ? static_cast<PAudioProcess*>(work_) : nullptr;
}

bool PAudioProcessDialogModel::previewGoing() const
{
    PAudioProcess* target = process();
    // Both tests are needed. startPreview raises the flag before the thread exists, and the thread
    // lowers it shortly before it marks itself ended, so either one alone would miss part of a
    // preview's life.
    return PAudioRunState::instance().previewing || (target && target->isPreviewRunning());
}

bool PAudioProcessDialogModel::runGoing() const { return PAudioRunState::instance().progressActive; }

std::vector<std::string> PAudioProcessDialogModel::getControlNames() const
{
    std::vector<std::string> names;
    if (setup_)
        names = setup_->getControlNames();
    if (expanded_) {
        if (options_ & PAudioProcess::kOptionMix) {
            // With a coupled mix the wet row appears under the other name and there is no dry row;
            // tagOf must make the same choice.
            names.push_back((options_ & PAudioProcess::kOptionCoupledMix) ? kCoupledName : kWetName);
            if (!(options_ & PAudioProcess::kOptionCoupledMix))
                names.push_back(kDryName);
        }
        if (options_ & PAudioProcess::kOptionTail) {
            names.push_back(kTailName);
            names.push_back(kTailLengthName);
        }
        if (options_ & PAudioProcess::kOptionCrossfades)
            for (const char* name : {kPreName, kPreLengthName, kPostName, kPostLengthName})
                names.push_back(name);
    }
    // newVersionFlag is a pointer to the caller's own bool; null means that this dialog offers no
    // such choice.
    if (PAudioRunState::instance().newVersionFlag)
        names.push_back(kNewVersionName);
    if (moreButton_)
        names.push_back(kMoreName);
    if (previewButton_)
        names.push_back(kPreviewName);
    return names;
}

// Returns 0 for a name that is not one of the dialog's own, which callers take as the cue to ask
// the setup. No control tag may therefore be 0.
int32_t PAudioProcessDialogModel::tagOf(std::string_view name) const
{
    if (name == kNewVersionName)
        return PAudioRunState::instance().newVersionFlag ? kTagNewVersion : 0;
    if (name == kPreviewName)
        return previewButton_ ? kTagPreview : 0;
    if (name == kMoreName)
        return moreButton_ ? kTagMore : 0;
    // The option rows exist whenever the panel does, shown or not.
    if (options_ & PAudioProcess::kOptionMix) {
        const bool coupled = options_ & PAudioProcess::kOptionCoupledMix;
        if (name == (coupled ? kCoupledName : kWetName))
            return kTagWet;
        if (!coupled && name == kDryName)
            return kTagDry;
    }
    if (options_ & PAudioProcess::kOptionTail) {
        if (name == kTailName)
            return kTagTailSwitch;
        if (name == kTailLengthName)
            return kTagTail;
    }
    if (options_ & PAudioProcess::kOptionCrossfades) {
        if (name == kPreName)
            return kTagPreSwitch;
        if (name == kPreLengthName)
            return kTagPre;
        if (name == kPostName)
            return kTagPostSwitch;
        if (name == kPostLengthName)
            return kTagPost;
    }
    return 0;
}

bool PAudioProcessDialogModel::hasControl(std::string_view name) const
{
    // The dialog's own names are tested first, so they win over a setup control of the same name.
    return tagOf(name) != 0 || (setup_ && setup_->hasControl(name));
}

bool PAudioProcessDialogModel::isEnabled(std::string_view name) const
{
    const int32_t tag = tagOf(name);
    if (tag == kTagPreview)
        return isPreviewEnabled();
    if (tag != 0)
        return true;
    return setup_ && setup_->isEnabled(name);
}

int32_t PAudioProcessDialogModel::valueOf(int32_t tag) const
{
    switch (tag) {
    case kTagWet: return wet_;
    case kTagDry: return dry_;
    case kTagTailSwitch: return tailOn_ ? 1 : 0;
    case kTagTail: return tail_;
    case kTagPreSwitch: return preOn_ ? 1 : 0;
    case kTagPre: return pre_;
    case kTagPostSwitch: return postOn_ ? 1 : 0;
    case kTagPost: return post_;
    case kTagNewVersion: {
        bool* flag = PAudioRunState::instance().newVersionFlag;
        return flag && *flag ? 1 : 0;
    }
    case kTagPreview: return previewRunning_ ? 1 : 0;
    case kTagMore: return expanded_ ? 1 : 0;
    default: return 0;
    }
}

double PAudioProcessDialogModel::getValue(std::string_view name) const
{
    if (const int32_t tag = tagOf(name))
        return valueOf(tag);
    return setup_ && setup_->hasControl(name) ? setup_->getValue(name) : 0.0;
}

void PAudioProcessDialogModel::setValue(std::string_view name, double value)
{
    if (closed_)
        return;
    if (const int32_t tag = tagOf(name)) {
        if (!isEnabled(name))
            return;
        // The rows' values are whole percent or milliseconds within their ranges.
        const bool percentRow = tag == kTagWet || tag == kTagDry;
        const double limit = percentRow ? 100.0 : (tag == kTagTail || tag == kTagPre || tag == kTagPost) ? kMaxLength : 1.0;
        // NaN is caught first because clamp would let it through and its conversion to an integer
        // is undefined. For a percent row 150.7 becomes 100 and 42.9 becomes 42; for a switch 3
        // becomes 1 and 0.9 becomes 0.
        const double kept = std::isnan(value) ? 0.0 : std::clamp(std::trunc(value), 0.0, limit);
        update(tag, int32_t(kept));
        return;
    }
    if (setup_ && setup_->hasControl(name) && setup_->isEnabled(name)) {
        setup_->setValue(name, value);
        // The values are taken into the work here, on the main thread, so that a running
        // preview only ever reads what the process publishes.
        setup_->valueTest();
    }
}

// Keeps the two crossfades from overlapping: the length just set is kept whole and the other one
// gives way. With a 2000 ms range and a 500 ms tail, a pre-crossfade of 1800 leaves 700, so a
// post-crossfade of 1000 is cut to 700. A new length beyond the whole range sets the other to 0.
void PAudioProcessDialogModel::limitLengths(int32_t tag, int32_t value)
{
    PAudioProcess* target = process();
    if (!target)
        return;
    PAudioClip* clip = target->getSource();
    const double rate = clip ? clip->getSampleRate() : 0.0;
    // The range in milliseconds (with the tail when it is on) less the new length.
    int64_t limit = rate > 0.0 ? int64_t(int64_t(target->getLength()) * 1000 / int64_t(rate)) : 0;
    if (target->isTailEnabled())
        limit += target->getTailLength();
    limit -= value;
    if (tag == kTagPre) {
        if (limit < target->getPostCrossfadeLength()) {
            post_ = int32_t(std::max<int64_t>(0, limit));
            target->setPostCrossfadeLength(post_);
        }
        pre_ = value;
        target->setPreCrossfadeLength(value);
    } else {
        if (limit < target->getPreCrossfadeLength()) {
            pre_ = int32_t(std::max<int64_t>(0, limit));
            target->setPreCrossfadeLength(pre_);
        }
        post_ = value;
        target->setPostCrossfadeLength(value);
    }
}

// Values are stored as given, so callers must keep them in range as setValue does. press passes 0,
// which buttons ignore but which would turn a switch off.
void PAudioProcessDialogModel::update(int32_t tag, int32_t value)
{
    if (closed_)
        return;
    PAudioRunState& state = PAudioRunState::instance();
    PAudioProcess* target = process();
    // True for a coupled mix too, as it has no dry row to keep in step.
    const bool decoupled = (options_ & PAudioProcess::kOptionCoupledMix) || (modifiers_ & kOptionKey);
    switch (tag) {
    case kTagWet:
        wet_ = value;
        if (!target)
            break;
        if (!decoupled) {
            // The two rows add up to 100: wet 30 makes dry 70 and sends 0.3 and 0.7.
            dry_ = 100 - value;
            target->setMix(value / 100.0, 1.0 - value / 100.0);
        } else {
            // The dry row stays as it is, and -1.0 goes in place of a dry coefficient.
            target->setMix(value / 100.0, -1.0);
        }
        break;
    case kTagDry:
        dry_ = value;
        if (!target)
            break;
        if (!decoupled) {
            wet_ = 100 - value;
            target->setMix(1.0 - value / 100.0, value / 100.0);
        } else {
            target->setMix(-1.0, value / 100.0);
        }
        break;
    case kTagTailSwitch:
        tailOn_ = value != 0;
        if (target)
            target->setTailEnabled(tailOn_);
        break;
    case kTagPreSwitch:
        preOn_ = value != 0;
        if (target)
            target->setPreCrossfadeEnabled(preOn_);
        break;
    case kTagPostSwitch:
        postOn_ = value != 0;
        if (target)
            target->setPostCrossfadeEnabled(postOn_);
        break;
    case kTagTail:
        tail_ = value;
        if (target)
            target->setTailLength(value);
        break;
    case kTagPre:
    case kTagPost:
        limitLengths(tag, value);
        break;
    case kTagNewVersion:
        if (bool* flag = state.newVersionFlag)
            *flag = value != 0;
        break;
    case kTagMore:
        // A toggle that ignores the value, so setting the control to 0 also flips the panel.
        if (moreButton_ && options_ != 0)
            expanded_ = !expanded_;
        break;
    case kTagPreview:
        if (!previewButton_ || !previewEnabled_ || !target)
            break;
        if (!runGoing() && !previewGoing()) {
            // The setup's values must pass before a preview starts; -1 leaves everything as it
            // was.
            if (setup_ && setup_->valueTest() == -1)
                break;
            // Set without looking at the result of startPreview; if nothing started, the next idle
            // pass sets it back.
            previewRunning_ = true;
            target->startPreview();
        } else {
            // A second press only asks the preview to stop. The render loop checks the flag around
            // each block, and idle does the rest.
            state.cancel = true;
        }
        break;
    case kTagCancel:
        state.cancel = true;
        if (!runGoing() && !previewGoing()) {
            if (result_)
                *result_ = false;
            if (setup_ && setup_->isPluginEditor())
                setup_->canClose();
            close(kTagCancel);
        } else {
            // The thread still uses the process, so the close waits for an idle pass that finds
            // the preview gone.
            closeRequested_ = true;
        }
        break;
    case kTagProcess: {
        state.cancel = true;
        if (previewGoing()) {
            // Blocks the calling thread for at most 100 polls of 50 ms.
            for (int32_t waited = 0; previewGoing() && waited < kPreviewWaitMilliseconds;
                 waited += kPreviewPollMilliseconds)
                pause(kPreviewPollMilliseconds);
            // The preview outlasted the wait: the dialog stays open with no result written, and
            // Process can be pressed again.
            if (previewGoing())
                return;
        }
        // Joins the ended thread first, then ends the processing that startPreview began, so that
        // the real run does not start inside the preview's.
        if (target && target->stopPreview(kPreviewWaitMilliseconds) && target->isProcessing())
            target->finishProcessing();
        if (result_)
            *result_ = true;
        state.progressActive = false;
        rememberedExpanded = expanded_;
        // If the work declines, the dialog stays open; a later close by Cancel writes false over
        // the result.
        if (!work_ || work_->canProcess())
            close(kTagProcess);
        break;
    }
    default:
        break;
    }
}

void PAudioProcessDialogModel::idle()
{
    PAudioRunState& state = PAudioRunState::instance();
    PAudioProcess* target = process();
    // After a stop request the button returns to "Preview" at once, even while the thread is still
    // finishing its block.
    if ((state.cancel || !previewGoing()) && previewRunning_)
        previewRunning_ = false;
    if (previewButton_ && work_)
        previewEnabled_ = work_->isPreviewAllowed();
    // Processing that a preview began ends once the preview has.
    if (state.cancel && !runGoing() && target && target->isProcessing() && !previewGoing()) {
        target->stopPreview(0);
        target->finishProcessing();
    }
    if (closeRequested_ && !previewGoing()) {
        if (setup_ && setup_->isPluginEditor())
            setup_->canClose();
        if (result_)
            *result_ = false;
        close(kTagCancel);
    }
}

bool PAudioProcessDialogModel::mayClose()
{
    if (previewGoing())
        return false;
    if (!setup_)
        return true;
    // canClose is asked only once the values have passed valueTest.
    return setup_->valueTest() != -1 && setup_->canClose() != -1;
}

void PAudioProcessDialogModel::close(int32_t with)
{
    // Only records the outcome; whoever runs the model must watch isClosed and take the window
    // down.
    closed_ = true;
    closedWith_ = with;
}

std::string PAudioProcessDialogModel::getButtonTitle(int32_t tag) const
{
    switch (tag) {
    case kTagPreview: return tr(previewRunning_ ? "Stop" : "Preview");
    case kTagMore: return tr(expanded_ ? "Less..." : "More...");
    case kTagProcess: return tr(" Process ");
    case kTagCancel: return tr("Cancel");
    default: return std::string();
    }
}

std::string PAudioProcessDialogModel::getHelpTopic() const
{
    return std::string("audioprocess/") + (work_ ? work_->getClassName() : "");
}

void PAudioProcessDialogModel::installFace(Face shown) { face = shown; }

PAudioProcessDialogModel::Face PAudioProcessDialogModel::getFace() { return face; }

void PAudioProcessDialogModel::setSleeper(Sleeper function) { sleeper = function; }

bool PAudioProcessDialogModel::getRememberedExpanded() { return rememberedExpanded; }

// The installed face is left in place.
void PAudioProcessDialogModel::resetForTesting()
{
    rememberedExpanded = false;
    sleeper = nullptr;
}

// --- Running the dialog -----------------------------------------------------------------------

bool PAudioWork::runDialog(int32_t flags)
{
    std::unique_ptr<PAudioSetup> setup(createSetup());
    // A work without a setup has nothing to ask, so it counts as accepted, and rememberSettings is
    // not called.
    if (!setup)
        return true;
    bool result = false;
    {
        // The inner scope destroys the dialog, and with it joins the preview within its time
        // limit, while the setup it points to still exists.
        PAudioProcessDialogModel dialog(setup.get(), this, &result, (flags & kNoPreview) != 0);
        CmStr title;
        getTitle(title);
        dialog.setTitle(title.text());
        dialog_ = &dialog;
        if (face) {
            face(dialog, setup.get(), *this);
            // A window closed some other way answers as Cancel would.
            if (!dialog.isClosed())
                dialog.press(PAudioProcessDialogModel::kTagCancel);
        } else {
            dialogs::runModal(dialog);
        }
        dialog_ = nullptr;
    }
    // The caller's choice is in its own flag now; a later dialog must not write through
    // an address that may be gone.
    PAudioRunState::instance().newVersionFlag = nullptr;
    // Runs after Cancel as well as after Process.
    rememberSettings();
    return result;
}

} // namespace lumetra
