/*
 * Builds dialog panels whose controls mirror the named values of a process setup. bind makes a
 * control with its value and files both under the setup control's name, and showSetup fills them
 * from the setup. A user's change arrives in update: a bound value is written to the setup, taken
 * into the work by valueTest, and the bound controls are then read back, while other senders go to
 * otherChanged. The flags showing_ and showingGains_ mark the view's own writes, so that these are
 * not taken for input. Values are reference counted, and a view clears itself as owner or
 * dependent before it goes.
 */
#include "audio/processing/views/PShapingViews.h"

#include "audio/editing/views/PAudioClipViewer.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/shaping/PAudioMerger.h"
#include "audio/processing/shaping/PChannelProcesses.h"
#include "audio/processing/shaping/PEcho.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/PStripAudioClipViewer.h"
#include "audio/processing/views/SetupBindings.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/presets/URelationSliderView.h"
#include "mixer/ui/PDbValue.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

constexpr int32_t kBoxStyle = 1;
constexpr uint32_t kSliderStyle = 0x200;
constexpr int32_t kRow = 20;
constexpr int32_t kGap = 4;
// Distance from the top of one row to the next: 20 + 4 = 24 pixels.
constexpr int32_t kStep = kRow + kGap;
// Upper limit of the label width that bind chooses when the caller gives no inset.
constexpr int32_t kInset = 110;


} // namespace

// --- Controls bound to a setup ------------------------------------------------------------

PBoundSetupView::PBoundSetupView(const URect& frame, const char* name, PAudioSetup* setup)
    : UView(frame, name), setup_(setup)
{}

PBoundSetupView::~PBoundSetupView()
{
    // The controls hold the values; the view drops its own references.
    for (Bound& bound : bound_) {
        // The owner is cleared before the release, because a control may still keep the value
        // alive and a later change must not reach a destroyed view. A shared value appears in two
        // entries and is cleared twice, which does no harm.
        bound.value->setOwner(nullptr, 0);
        bound.value->release();
    }
}

// Makes the value that suits the kind, then the control over it, and files both in bound_ for
// showSetup and update. The control name is kept as a bare pointer, so it must outlive the view;
// the callers here pass literals. Low and high matter only to dB and integer values, items only to
// menus and unit only to boxes.
UControl* PBoundSetupView::bind(UView* parent, const char* control, int32_t tag, int32_t kind, const URect& frame,
                                const char* title, const char* unit, double low, double high,
                                const char* const* items, UValue* shared, int32_t inset)
{
    Bound bound;
    bound.control = control;
    bound.tag = tag;
    bound.kind = kind;
    if (shared) {
        bound.value = shared;
        // Each entry in bound_ holds one reference, since the destructor releases once per entry.
        // A new value starts with that reference; a shared one needs another.
        shared->retain();
    } else if (kind == kDbBox) {
        bound.value = new PDbValue(float(low), float(high));
    } else if (kind == kMenu) {
        bound.value = new UStringListValue(items);
    } else if (kind == kCheck) {
        bound.value = new UValue;
    } else {
        bound.value = new UIntValue(int32_t(low), int32_t(high));
    }
    // A negative inset asks for the default: no label space without a title, otherwise half the
    // width up to kInset. A box 236 wide gets min(110, 118) = 110, one 206 wide gets 103.
    if (inset < 0)
        inset = title && *title ? std::min(kInset, frame.getWidth() / 2) : 0;
    switch (kind) {
    case kSlider:
        bound.view = new USlider(frame, kSliderStyle, bound.value);
        break;
    case kCheck:
        bound.view = new UCheckBox(frame, bound.value, title);
        break;
    case kMenu:
        bound.view = new UOptionMenu(frame, kBoxStyle, bound.value, title, inset);
        break;
    default: {
        auto* box = new UValueBox(frame, kBoxStyle, bound.value, title, inset);
        if (unit)
            box->setUnit(unit);
        bound.view = box;
        break;
    }
    }
    // A shared value keeps the owner and tag of its first binding, so the view is its owner once,
    // not twice.
    if (!shared)
        bound.value->setOwner(this, tag);
    parent->addChild(bound.view);
    bound_.push_back(bound);
    return bound.view;
}

// Copies setup to controls, never the other way. Values are written first and the enabled state
// follows, entry by entry, with showing_ set throughout so that update does not send the writes
// back to the setup.
void PBoundSetupView::showSetup()
{
    if (!setup_)
        return;
    showing_ = true;
    for (Bound& bound : bound_) {
        const double value = setup_->getValue(bound.control);
        // Levels keep their fraction as floats; the other kinds hold integers, so the setup's
        // double is rounded to the nearest: 99.6 shows as 100, where a plain cast would give 99.
        if (auto* level = dynamic_cast<PDbValue*>(bound.value))
            level->setFloatValue(float(value));
        else
            bound.value->setValue(int32_t(std::lround(value)));
        const bool enabled = setup_->isEnabled(bound.control);
        if (bound.view->isEnabled() != enabled)
            bound.view->setEnabled(enabled);
    }
    showing_ = false;
}

// Sorts a change by its sender. For a bound value the order counts: setValue, valueTest,
// controlChanged, then showSetup, which reads back what the setup made of the entry, including
// other controls it moved.
void PBoundSetupView::update(CmObject* sender, int32_t hint)
{
    // During showSetup the values' notices are echoes of the view's own writes and go to the base
    // class only.
    if (!setup_ || showing_) {
        UView::update(sender, hint);
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // The search compares value objects and stops at the first match. With a shared value,
    // controlChanged therefore gets the first binding's tag, whichever of the two controls was
    // moved.
    const auto found = value ? std::find_if(bound_.begin(), bound_.end(), [value](const Bound& b) { return b.value == value; })
                             : bound_.end();
    if (found == bound_.end()) {
        if (!otherChanged(sender, hint))
            UView::update(sender, hint);
        return;
    }
    double entered = 0.0;
    if (auto* level = dynamic_cast<PDbValue*>(value))
        entered = double(level->getFloatValue());
    else
        entered = double(value->getValue());
    setup_->setValue(found->control, entered);
    // Taken into the work at once, on the main thread, as the dialog takes a scripted
    // control: " Process " closes the dialog without asking the view again.
    setup_->valueTest();
    controlChanged(found->tag);
    showSetup();
}

bool PBoundSetupView::handleMessage(FMessage* message)
{
    // The base class sees the message only if the binding helper did not answer it.
    return setupbindings::answerValueTest(message, setup_) || UView::handleMessage(message);
}

UValue* PBoundSetupView::getValueOf(const char* control) const
{
    const Bound* found = setupbindings::findByControl(bound_, control);
    return found ? found->value : nullptr;
}

UControl* PBoundSetupView::getControlOf(const char* control) const
{
    const Bound* found = setupbindings::findByControl(bound_, control);
    return found ? found->view : nullptr;
}

// Finds an entry by its own tag, where getValueOf goes by the setup control's name. For the echo
// length, tags 0 and 1 both lead to the one shared value.
UValue* PBoundSetupView::getValueOfTag(int32_t tag) const
{
    for (const Bound& bound : bound_)
        if (bound.tag == tag)
            return bound.value;
    return nullptr;
}

// --- Echo ------------------------------------------------------------------------------------

PEchoView::PEchoView(PEchoSetup* setup, PAProcessWithNormalize* process)
    : PBoundSetupView(URect(0, 0, kWidth, kHeight), tr("Echo"), setup)
{
    // The slider must be bound first: the box below takes its value from bound_[0].
    bind(this, "Echo length", kTagSlider, kSlider, URect(0, 0, kWidth, kRow), nullptr, nullptr, PEcho::kMinimumTime,
         PEcho::kMaximumTime);
    // The box shows the slider's value.
    bind(this, "Echo length", kTagLength, kIntBox, URect(0, kStep, kWidth, kStep + kRow), tr("Echo length"), tr("ms"),
         PEcho::kMinimumTime, PEcho::kMaximumTime, nullptr, bound_[0].value);
    // The setup counts in percent, the relation slider in a fraction: 25 becomes 0.25. It is read
    // once here; afterwards the mix travels only from the slider to the setup, since showSetup
    // covers bound controls alone. The slider works on ratio_ through its address, so the member
    // has to stay in place while the slider lives.
    ratio_ = setup->getValue("Effect mix (%)") / 100.0;
    relation_ = new URelationSliderView(URect(0, 2 * kStep, 0, 0), &ratio_, tr("Source"), tr("Effect mix (%)"),
                                        tr("Echo"));
    // Makes the slider's changes arrive in update, which hands them to otherChanged because the
    // slider is not a bound value.
    relation_->addDependent(this);
    addChild(relation_);
    const int32_t top = 2 * kStep + URelationSliderView::kHeight + kGap;
    // Without a process there are no normalize options, and the space below the slider stays
    // empty.
    if (process) {
        normalize_ = new PNormalizeView(process);
        normalize_->setFrame(URect(0, top, PNormalizeView::kWidth, top + PNormalizeView::kHeight), false);
        addChild(normalize_);
    }
    showSetup();
}

CmObject* PEchoView::clone() const { return new PEchoView(*this); }

PEchoView::~PEchoView()
{
    // Default-made and cloned views have no slider, hence the check.
    if (relation_)
        relation_->removeDependent(this);
}

// Takes the mix from ratio_, which the slider has already changed, and turns it back into percent:
// 0.25 becomes 25. Returning true keeps update from passing the notice on to UView.
bool PEchoView::otherChanged(CmObject* sender, int32_t)
{
    if (sender != relation_)
        return false;
    // A running preview follows the slider at once.
    setup_->setValue("Effect mix (%)", 100.0 * ratio_);
    setup_->valueTest();
    return true;
}

// --- The mode menus --------------------------------------------------------------------------

PModeMenuView::PModeMenuView(PModeSetup* setup, const char* title, const char* control, const char* const* items,
                             int32_t width, int32_t inset)
    : PBoundSetupView(URect(0, 0, width, kRow), title, setup)
{
    // The untranslated name is the key into the setup; only the label is translated.
    bind(this, control, kTagMenu, kMenu, URect(0, 0, width, kRow), tr(control), nullptr, 0, 0, items, nullptr, inset);
    showSetup();
}

namespace {

// The choice goes to and from the setup as an integer, so the order of these entries carries
// meaning and must agree with the setup's modes. The null ends the list for translated.
const char* const kPhaseItems[] = {"All Channels", "Left Channel", "Right Channel", nullptr};
const char* const kStereoItems[] = {"Flip Left-Right", "Left to Stereo", "Right to Stereo", "Merge", "Subtract",
                                    nullptr};

// Returns the translated texts with a closing null, since the array is handed on as a bare pointer
// without a count. The three phase items give four entries.
std::vector<const char*> translated(const char* const* items)
{
    std::vector<const char*> texts;
    for (; *items; ++items)
        texts.push_back(tr(*items));
    texts.push_back(nullptr);
    return texts;
}

} // namespace

// The translated array is a temporary that lives until the base constructor returns.
PPhaseView::PPhaseView(PModeSetup* setup)
    : PModeMenuView(setup, tr("Phase"), "Phase Reverse on", translated(kPhaseItems).data(), kWidth, kInset)
{}

// The inset of 40 leaves more room for the menu: the default for a width of 150 would be 75.
PStereoView::PStereoView(PModeSetup* setup)
    : PModeMenuView(setup, tr("Stereo Flip"), "Mode", translated(kStereoItems).data(), kWidth, 40)
{}

// --- Noise gate ------------------------------------------------------------------------------

PNoiseGateView::PNoiseGateView(PNoiseGateSetup* setup)
    : PBoundSetupView(URect(0, 0, kWidth, 0), tr("Noise Gate"), setup)
{
    PAudioSetup* base = setup;
    int32_t top = 0;
    // Returns the next row's frame and moves top on, so each call uses up a row: the first starts
    // at 0, the second at 24. The order of the bind calls is thus the order on screen.
    auto row = [&] {
        const URect at(0, top, kWidth, top + kRow);
        top += kStep;
        return at;
    };
    bind(this, "Threshold", kTagThreshold, kDbBox, row(), tr("Threshold"), tr("dB"), PNoiseGateSetup::kMinimumDb, 0.0);
    bind(this, "Attack Time", kTagAttack, kIntBox, row(), tr("Attack Time"), tr("ms"), 0, 1000);
    bind(this, "Min. Opening Time", kTagOpening, kIntBox, row(), tr("Min. Opening Time"), tr("ms"), 1, 10000);
    bind(this, "Release Time", kTagRelease, kIntBox, row(), tr("Release Time"), tr("ms"), 0, 1000);
    // The setup has this control only in some cases, so the row is added on demand and the height
    // is worked out afterwards.
    if (base->hasControl("Linked Channels"))
        bind(this, "Linked Channels", kTagLinked, kCheck, row(), tr("Linked Channels"), nullptr, 0, 1);
    // The view starts with height 0 and gets its real one here, less the gap after the last row:
    // four rows give 96 - 4 = 92, five give 116.
    setFrame(URect(0, 0, kWidth, top - kGap), false);
    showSetup();
}

// --- Merge clipboard -------------------------------------------------------------------------

PMergeView::PMergeView(PMergeSetup* setup)
    : PBoundSetupView(URect(0, 0, kWidth, kHeight), tr("Merge into"), setup)
{
    // Percent to fraction, as in the echo view. This view binds no controls, so the mix is all it
    // shows and no showSetup call is needed.
    ratio_ = setup_->getValue("Sources mix (%)") / 100.0;
    relation_ = new URelationSliderView(URect(0, 0, 0, 0), &ratio_, tr("Orig."), tr("Sources mix (%)"), tr("Copy "));
    relation_->addDependent(this);
    addChild(relation_);
}

CmObject* PMergeView::clone() const { return new PMergeView(*this); }

PMergeView::~PMergeView()
{
    if (relation_)
        relation_->removeDependent(this);
}

// The counterpart of the echo view's handler: the fraction goes to the setup as percent and into
// the work at once.
bool PMergeView::otherChanged(CmObject* sender, int32_t)
{
    if (sender != relation_)
        return false;
    setup_->setValue("Sources mix (%)", 100.0 * ratio_);
    setup_->valueTest();
    return true;
}

// --- Silence detection -----------------------------------------------------------------------

namespace {

// Amplitude gain of a level: 0 dB gives 1.0, -20 dB gives 0.1.
double gainOfDb(double db) { return std::pow(10.0, db / 20.0); }

// The inverse of gainOfDb, held between the setup's minimum and 0 dB: 0.1 gives -20. A gain of 0
// has no finite logarithm, so zero and below go straight to the minimum.
double dbOfGain(double gain)
{
    const double low = PEvtDetectionSetup::kMinimumDb;
    return gain <= 0.0 ? low : std::clamp(20.0 * std::log10(gain), low, 0.0);
}

// The range 0 to 1 matches levels up to 0 dB. The caller keeps the reference and releases it in
// the view's destructor.
UFloatValue* makeGain(PEvtDetectionView* owner, int32_t tag)
{
    auto* gain = new UFloatValue(0.0f, 1.0f);
    gain->setOwner(owner, tag);
    return gain;
}

} // namespace

// Lays the view out from top to bottom with a running top. Without a work there is no viewer and
// the count and name start empty, but the rows keep their places.
PEvtDetectionView::PEvtDetectionView(PEvtDetectionSetup* setup, PEvtdetection* work)
    : PBoundSetupView(URect(0, 0, kWidth, kHeight), tr("Detect Silence"), setup),
      work_(work)
{
    const URect viewerFrame(0, 0, kWidth, kViewerHeight);
    // The gains come before the viewer, which is built over both of them.
    openGain_ = makeGain(this, kTagOpenGain);
    closeGain_ = makeGain(this, kTagCloseGain);
    if (work) {
        auto* strip = new PStripAudioClipViewer(viewerFrame, work->getSource(), int32_t(work->getStart()),
                                                int32_t(work->getLength()), openGain_, closeGain_);
        strip->follow(work);
        viewer_ = strip;
        addChild(viewer_);
    }
    int32_t top = kViewerHeight + kGap;
    count_ = new ULabel(URect(0, top, kWidth, top + kRow), work ? work->getCountText().c_str() : "", 0, 0);
    addChild(count_);
    top += kStep;

    // Two columns: the levels and "Linked" on the left, the times on the right.
    const int32_t half = kWidth / 2 - kGap;
    // With a width of 420 the left column ends at 206 and the right one starts at 214, eight
    // pixels apart.
    const int32_t right = kWidth / 2 + kGap;
    const double low = PEvtDetectionSetup::kMinimumDb;
    const int32_t first = top;
    // The times' boxes are narrower than the levels', so that their longer labels fit
    // beside the arrows inside the view.
    constexpr int32_t kTimeInset = 80;
    bind(this, "Open Threshold", kTagOpen, kDbBox, URect(0, top, half, top + kRow), tr("Open Threshold"), tr("dB"), low, 0.0);
    top += kStep;
    bind(this, "Close Threshold", kTagClose, kDbBox, URect(0, top, half, top + kRow), tr("Close Threshold"), tr("dB"), low,
         0.0);
    top += kStep;
    bind(this, "Linked", kTagLinked, kCheck, URect(0, top, half, top + kRow), tr("Linked"), nullptr, 0, 1);
    // Back to the first row for the right column. Its four rows are one more than the left has, so
    // the top it leaves, 128 + 96 = 224, clears both columns.
    top = first;
    const struct {
        const char* control;
        int32_t tag, low, high;
    } times[] = {{"Min. Opening Time", kTagMinOpen, 1, 60000},
                 {"Min. Closing Time", kTagMinClose, 0, 60000},
                 {"Pre-Roll", kTagPreRoll, 0, 1000},
                 {"Post-Roll", kTagPostRoll, 0, 1000}};
    for (const auto& t : times) {
        bind(this, t.control, t.tag, kIntBox, URect(right, top, kWidth, top + kRow), tr(t.control), tr("ms"), t.low,
             t.high, nullptr, nullptr, kTimeInset);
        top += kStep;
    }
    // The button's value is not in bound_, so a press reaches otherChanged instead of the setup.
    detectValue_ = new UValue;
    detectValue_->setOwner(this, kTagDetect);
    detectButton_ = new UTextButton(URect(kWidth - 80, top, kWidth, top + kRow), 0, detectValue_, tr("Detect"));
    addChild(detectButton_);
    top += kStep;
    addChild(new UFrame(URect(0, top, kWidth, top + 2), 3, nullptr));
    top += kGap + 2;

    bind(this, "Add as Regions", kTagAddRegions, kCheck, URect(0, top, half, top + kRow), tr("Add as Regions"), nullptr, 0, 1);
    bind(this, "Strip Silence", kTagStrip, kCheck, URect(right, top, kWidth, top + kRow), tr("Strip Silence"), nullptr, 0,
         1);
    top += kStep;
    nameValue_ = new UStringValue(work ? work->parameters().regionName.c_str() : "");
    nameValue_->setOwner(this, kTagName);
    nameField_ = new UTextEdit(URect(0, top, half, top + kRow), kBoxStyle, nameValue_, tr("Regions Name"), 90);
    addChild(nameField_);
    bind(this, "Auto Number Start", kTagNumberStart, kIntBox, URect(right, top, kWidth, top + kRow),
         tr("Auto Number Start"), nullptr, 0, 10000, nullptr, nullptr, kTimeInset);
    // Comes last, since it also sets the name field and the gains, which must exist by then.
    showSetup();
}

CmObject* PEvtDetectionView::clone() const { return new PEvtDetectionView(*this); }

PEvtDetectionView::~PEvtDetectionView()
{
    // These four are not in bound_, so the base destructor does not release them. They are null in
    // a default-made or cloned view.
    for (UValue* value : {detectValue_, nameValue_, static_cast<UValue*>(openGain_), static_cast<UValue*>(closeGain_)})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

// Adds to the base pass what bound_ does not cover: the name field's enabled state and the two
// gains.
void PEvtDetectionView::showSetup()
{
    PBoundSetupView::showSetup();
    if (nameField_ && setup_) {
        // The name field follows the check box directly, as it has no setup control whose state
        // could be asked.
        const bool enabled = setup_->getValue("Add as Regions") != 0.0;
        if (nameField_->isEnabled() != enabled)
            nameField_->setEnabled(enabled);
    }
    if (setup_ && openGain_ && closeGain_) {
        // The base pass has already cleared showing_, so the gains need a flag of their own.
        // Without it, setting a gain would come back through otherChanged as a dragged handle and
        // write a converted level into the setup.
        showingGains_ = true;
        openGain_->setFloatValue(float(gainOfDb(setup_->getValue("Open Threshold"))));
        closeGain_->setFloatValue(float(gainOfDb(setup_->getValue("Close Threshold"))));
        showingGains_ = false;
    }
}

// Needs a work and does nothing without one. The values must be in the work before it detects, and
// the count and the second redraw come after, so that they show the new result.
void PEvtDetectionView::detect()
{
    if (!work_)
        return;
    // The regions of the last detection go before the new one is drawn.
    if (viewer_)
        viewer_->invalidate(viewer_->getBounds());
    // Inside the dialog the work asks the dialog's setup again; outside it only this view
    // knows the values.
    if (setup_)
        setup_->valueTest();
    work_->detect();
    count_->setName(work_->getCountText().c_str());
    if (viewer_)
        viewer_->invalidate(viewer_->getBounds());
}

std::string PEvtDetectionView::getCountShown() const { return count_ ? count_->getName().text() : std::string(); }

// Handles the three kinds of unbound sender: the gains, the button and the name. It returns true
// even where it does nothing, as for an echo, so that the notice ends here.
bool PEvtDetectionView::otherChanged(CmObject* sender, int32_t)
{
    if (sender && (sender == openGain_ || sender == closeGain_)) {
        // A handle dragged in the viewer sets the level, as its box would (linked levels
        // move together there).
        if (!showingGains_ && setup_) {
            const double gain = static_cast<UFloatValue*>(sender)->getFloatValue();
            setup_->setValue(sender == openGain_ ? "Open Threshold" : "Close Threshold", dbOfGain(gain));
            setup_->valueTest();
            // Puts both handles and boxes where the setup's rules left the levels, which may
            // differ from where the handle was dragged.
            showSetup();
        }
        return true;
    }
    if (sender == detectValue_) {
        // Only a nonzero value starts a detection; the change back to 0 is taken without effect.
        if (detectValue_->getValue() != 0)
            detect();
        return true;
    }
    if (sender == nameValue_) {
        CmStr text;
        nameValue_->getString(text);
        // The cast holds because this view's constructor accepts only a PEvtDetectionSetup and a
        // clone copies that pointer.
        static_cast<PEvtDetectionSetup*>(setup_)->setRegionName(text.text());
        setup_->valueTest();
        return true;
    }
    return false;
}

// Registers each class under its parent's record, parents first. The two classes with a null
// creator serve as bases; the others can be made by the default constructor, which leaves them
// without setup or controls.
void registerShapingViewClasses()
{
    registerClass<PBoundSetupView>(UView::classRecord(), nullptr);
    registerClass<PEchoView>(PBoundSetupView::classRecord(), &createDefaultInstance<PEchoView>);
    registerClass<PModeMenuView>(PBoundSetupView::classRecord(), nullptr);
    registerClass<PPhaseView>(PModeMenuView::classRecord(), &createDefaultInstance<PPhaseView>);
    registerClass<PStereoView>(PModeMenuView::classRecord(), &createDefaultInstance<PStereoView>);
    registerClass<PNoiseGateView>(PBoundSetupView::classRecord(), &createDefaultInstance<PNoiseGateView>);
    registerClass<PMergeView>(PBoundSetupView::classRecord(), &createDefaultInstance<PMergeView>);
    registerClass<PEvtDetectionView>(PBoundSetupView::classRecord(), &createDefaultInstance<PEvtDetectionView>);
}

} // namespace lumetra
