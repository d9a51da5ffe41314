/*
 * Builds the panel that edits automatic fade settings and the modal dialog that wraps it for a
 * track or a whole project. The panel works on clones of the setting's curves and on its own
 * controls, so edits stay in the panel until collect writes them into a setting. The dialog
 * decides which setting that is: the project's, the track's own, or a pending one kept while the
 * user flips between project and track settings. Changes reach the track or project in onOk;
 * Cancel drops them, but a default stored from the panel stays stored.
 */
#include "audio/fades/editors/PAutoFadeEditor.h"

#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/FadeEditorMetrics.h"
#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MModelServices.h"
#include "model/MPlayer.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"

#include <cmath>
#include <string>

namespace lumetra {

namespace {

using fadeeditors::metric;

constexpr int16_t kKeepLeft = 0x100;
constexpr int16_t kKeepLeftFollowRight = 0x500;
constexpr uint32_t kDialogStyle = 0x2000;
constexpr int32_t kLengthInset = 80;

// The clone comes with one reference that the caller must release or hand on, as to a curve link
// or a setting's setter. A null curve gives null.
MInterpolator* cloneOf(const MInterpolator* curve)
{
    return curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr;
}

MInterpolator* fittedClone(const MInterpolator* curve)
{
    MInterpolator* copy = cloneOf(curve);
    if (copy)
        copy->fitRangesToPoints();
    return copy;
}

bool isOn(const UCheckBox* box) { return box && box->getValue() && box->getValue()->getValue() != 0; }

void showSwitch(UCheckBox* box, bool on)
{
    if (box && box->getValue())
        box->getValue()->setValue(on ? box->getValue()->getMax() : 0);
}

// Seconds as whole milliseconds within the box's range.
int32_t toMilliseconds(double seconds)
{
    // Adding 0.5 and truncating rounds to the nearest millisecond: 0.0306 s gives 30.6 + 0.5 =
    // 31.1, so 31 before the range is applied. The range is applied before the cast because
    // converting a double that does not fit int32_t is undefined.
    const double ms = std::trunc(seconds * 1000.0 + 0.5);
    if (!std::isfinite(ms))
        return PAutoFadeView::kMinLength;
    return int32_t(std::fmin(std::fmax(ms, PAutoFadeView::kMinLength), PAutoFadeView::kMaxLength));
}

MPlayer* audioPlayer() { return MModelServices::instance().audioPlayer; }

} // namespace

// ---- The panel

PAutoFadeView::PAutoFadeView(MAutoFadeSetting* setting, bool dialogForm)
    : UView(URect(0, 0, 10, 10), nullptr), setting_(setting)
{
    const int32_t m = metric(0, 8), bh = metric(1, 24), bw = metric(2, 80), s = metric(3, 20);
    UCheckBox** switches[3] = {&fadeIn_, &fadeOut_, &crossFade_};
    const char* titles[3] = {"Auto Fade In", "Auto Fade Out", "Auto Crossfades"};
    int32_t paneX = m, paneY = m;
    // Outside the dialog the switches stand in a column above the pages and push them down by
    // three rows; in the dialog they are made later, to the right of the pages.
    if (!dialogForm) {
        for (int32_t i = 0; i < 3; ++i) {
            *switches[i] = new UCheckBox(URect(m, m + i * s, m + 10, m + (i + 1) * s), nullptr, titles[i]);
            addChild(*switches[i]);
        }
        paneY = m + 3 * s + m;
    }

    auto* panes = new UMultiPane(URect(paneX, paneY, paneX + 10, paneY + 10), 0);
    auto* fades = new UView(URect(0, 0, 10, 10), nullptr);
    fades->setName("Fades");
    auto* crossfades = new UView(URect(0, 0, 10, 10), nullptr);
    crossfades->setName("Crossfades");

    int32_t top = 0;
    const struct {
        FPresetPointer* pointer;
        const MInterpolator* curve;
        int32_t kind;
        const char* label;
    } fadeRows[] = {{&fadeInCurve_, setting ? setting->getFadeInCurve() : nullptr, PFadeEditView::kFadeIn, "Fade In"},
                    {&fadeOutCurve_, setting ? setting->getFadeOutCurve() : nullptr, PFadeEditView::kFadeOut,
                     "Fade Out"}};
    // The view and the preset pointer get the same clone, so what the user draws is what
    // getFadeInCurve and getFadeOutCurve return. Only the reference made by cloning is released
    // here.
    for (const auto& row : fadeRows) {
        MInterpolator* copy = fittedClone(row.curve);
        auto* panel = new PFadeEditView(nullptr, copy, row.kind, false);
        row.pointer->set(copy, this);
        if (copy)
            copy->release();
        panel->setMinPoints(2);
        panel->setShowDry(false);
        const URect own = panel->getFrame();
        // The frame is cut 10 short of the view's own height, and the next row starts m below it:
        // with height 100 and m = 8, the first row spans 0 to 90 and the second starts at 98.
        panel->setFrame(URect(0, top, own.getWidth(), top + own.getHeight() - 10), false);
        panel->addChild(new ULabel(URect(0, m, own.getWidth() - m, m + s), row.label, 2, 1));
        fades->addChild(panel);
        top = panel->getFrame().bottom + m;
    }
    fades->sizeToChildren(0, 0);

    auto* link = new PCurveLink();
    // The fade-out curve goes in first, here and in setSetting, to match collect, which stores the
    // left curve as fade-out and the right one as fade-in. The link takes over the clones'
    // references.
    link->addPart(fittedClone(setting ? setting->getCrossFadeOutCurve() : nullptr));
    link->addPart(fittedClone(setting ? setting->getCrossFadeInCurve() : nullptr));
    crossView_ = new PCrossFadeEditView(link, nullptr, nullptr, true);
    link->release();
    crossfades->addChild(crossView_);
    crossfades->sizeToChildren(0, 0);

    panes->addChild(fades);
    panes->addChild(crossfades);
    panes->sizeToChildren(0, 0);
    URect local;
    panes->getLocalRect(local);
    // Centres the crossfade page in the area that the pages together made: 300 wide with a page of
    // 200 puts its left edge at 50.
    const URect paneFrame = crossfades->getFrame();
    const int32_t left = local.left + (local.getWidth() - paneFrame.getWidth()) / 2;
    const int32_t paneTop = local.top + (local.getHeight() - paneFrame.getHeight()) / 2;
    crossfades->setFrame(URect(left, paneTop, left + paneFrame.getWidth(), paneTop + paneFrame.getHeight()), false);
    addChild(panes);
    sizeToChildren(m, m);

    const int32_t initial = setting ? toMilliseconds(setting->getFadeLength()) : kMinLength;
    if (dialogForm) {
        // Read after sizeToChildren, so that the column starts to the right of the pages.
        const int32_t x0 = getFrame().getWidth();
        URect rect(x0, m, x0 + m + 10, m + s);
        length_ = new UValueBox(rect, 1, initial, kMinLength, kMaxLength, "Length", kLengthInset);
        length_->setUnit("ms");
        addChild(length_);
        for (int32_t i = 0; i < 3; ++i) {
            rect = URect(rect.left, rect.top + s, rect.right, rect.bottom + s);
            *switches[i] = new UCheckBox(rect, nullptr, titles[i]);
            addChild(*switches[i]);
        }
        const int32_t buttonTop = rect.bottom + m;
        auto* button = new UTextButton(URect(x0, buttonTop, x0 + bw, buttonTop + bh), 0, nullptr, "As Default");
        button->setSizeMode(kKeepLeft);
        button->setOwner(this, kDefaultTag);
        addChild(button);
        defaultButton_ = button;
        sizeToChildren(m, m);
        const URect b = button->getFrame();
        // The button can be stretched only now that the panel's final width is known: at width 500
        // and m = 8 its right edge goes to 492. The dialog later lines up its own buttons with
        // this one's left edge.
        button->setFrame(URect(b.left, b.top, getFrame().getWidth() - m, b.bottom), false);
        button->setSizeMode(kKeepLeftFollowRight);
    } else {
        const int32_t W = getFrame().getWidth();
        // The box fills the right half between the margins, beside the switches: W = 400 and m = 8
        // give 200 to 392.
        length_ = new UValueBox(URect(m + (W - 2 * m) / 2, m, W - m, m + s), 1, initial, kMinLength, kMaxLength,
                                "Length", kLengthInset);
        length_->setUnit("ms");
        addChild(length_);
    }
    if (setting)
        load(*setting);
}

PAutoFadeView::~PAutoFadeView()
{
    // The pointers were set with this panel as their second argument, so they are emptied before
    // the panel goes.
    fadeInCurve_.set(nullptr, nullptr);
    fadeOutCurve_.set(nullptr, nullptr);
}

MInterpolator* PAutoFadeView::getFadeInCurve() const { return dynamic_cast<MInterpolator*>(fadeInCurve_.getPreset()); }

MInterpolator* PAutoFadeView::getFadeOutCurve() const
{
    return dynamic_cast<MInterpolator*>(fadeOutCurve_.getPreset());
}

// Takes exactly one flag; a combination of flags matches no case and gives null.
UCheckBox* PAutoFadeView::getSwitch(int16_t flag) const
{
    switch (flag) {
    case kFadeInFlag: return fadeIn_;
    case kFadeOutFlag: return fadeOut_;
    case kCrossFadeFlag: return crossFade_;
    default: return nullptr;
    }
}

// Fills the switches and the length only. The curves come from the constructor or setSetting.
void PAutoFadeView::load(const MAutoFadeSetting& setting)
{
    showSwitch(fadeIn_, (setting.getFlags() & kFadeInFlag) != 0);
    showSwitch(fadeOut_, (setting.getFlags() & kFadeOutFlag) != 0);
    showSwitch(crossFade_, (setting.getFlags() & kCrossFadeFlag) != 0);
    if (length_ && length_->getValue())
        length_->getValue()->setValue(toMilliseconds(setting.getFadeLength()));
}

// Shows another setting without writing the current edits anywhere; a caller that wants to keep
// them must call collect first. Null disables the controls but leaves their values and the curves
// as they are. A curve that the new setting lacks also leaves the shown one in place.
void PAutoFadeView::setSetting(MAutoFadeSetting* setting)
{
    if (setting == setting_ && setting)
        return;
    if (!setting) {
        for (UControl* control : {static_cast<UControl*>(fadeIn_), static_cast<UControl*>(fadeOut_),
                                  static_cast<UControl*>(crossFade_), static_cast<UControl*>(length_)})
            if (control)
                control->setEnabled(false);
        setting_ = nullptr;
        return;
    }
    for (UControl* control : {static_cast<UControl*>(fadeIn_), static_cast<UControl*>(fadeOut_),
                              static_cast<UControl*>(crossFade_), static_cast<UControl*>(length_)})
        if (control)
            control->setEnabled(true);
    load(*setting);
    // The new curve is applied to the existing pointer, so the fade view built in the constructor
    // stays in use.
    if (MInterpolator* in = cloneOf(setting->getFadeInCurve())) {
        fadeInCurve_.applyTo(in, nullptr);
        in->release();
    }
    if (MInterpolator* out = cloneOf(setting->getFadeOutCurve())) {
        fadeOutCurve_.applyTo(out, nullptr);
        out->release();
    }
    MInterpolator* crossOut = cloneOf(setting->getCrossFadeOutCurve());
    MInterpolator* crossIn = cloneOf(setting->getCrossFadeInCurve());
    // A link needs both curves. If one is missing the shown link stays, and the clone that was
    // made must be released here because no link took it over.
    if (crossView_ && crossOut && crossIn) {
        auto* link = new PCurveLink();
        link->addPart(crossOut);
        link->addPart(crossIn);
        crossView_->getLinkPointer().applyTo(link, nullptr);
        link->release();
    } else {
        if (crossOut)
            crossOut->release();
        if (crossIn)
            crossIn->release();
    }
    setting_ = setting;
}

// Writes the panel's state into the given setting, which need not be the one shown. The curves are
// cloned again, so that later edits in the panel do not reach the stored setting.
void PAutoFadeView::collect(MAutoFadeSetting& setting) const
{
    int16_t flags = setting.getFlags();
    const struct {
        const UCheckBox* box;
        int16_t bit;
    } bits[] = {{fadeIn_, kFadeInFlag}, {fadeOut_, kFadeOutFlag}, {crossFade_, kCrossFadeFlag}};
    // Only the three switch bits change; other bits in the setting's flags survive. A missing box
    // counts as off and clears its bit.
    for (const auto& b : bits)
        flags = int16_t(isOn(b.box) ? flags | b.bit : flags & ~b.bit);
    setting.setFlags(flags);
    if (length_ && length_->getValue())
        setting.setFadeLength(length_->getValue()->getValue() / 1000.0);
    setting.setFadeInCurve(cloneOf(getFadeInCurve()));
    setting.setFadeOutCurve(cloneOf(getFadeOutCurve()));
    if (crossView_) {
        setting.setCrossFadeOutCurve(cloneOf(crossView_->getLeftCurve()));
        setting.setCrossFadeInCurve(cloneOf(crossView_->getRightCurve()));
    }
}

// Serves the default button, ignoring its change to zero. The defaults come from what the panel
// shows now, through a temporary setting, so the setting being edited is not touched.
void PAutoFadeView::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    if (value->getTag() != kDefaultTag || value->getValue() == 0)
        return;
    auto* setting = new MAutoFadeSetting();
    collect(*setting);
    setting->storeAsDefault();
    setting->release();
}

// ---- The dialog

PAutoFadeEditor::PAutoFadeEditor(CmObject* object)
    : UModalDialog(URect(0, 0, 10, 10), kDialogStyle, nullptr), object_(object)
{
    // On this and the later early returns the dialog has no panel, and update then lets OK simply
    // close it.
    if (!object)
        return;
    const int32_t m = metric(0, 8), bh = metric(1, 24);
    auto* event = dynamic_cast<MEvent*>(object);
    std::string name = event && event->getName() && *event->getName() ? event->getName() : "?";
    if (name.size() > kMaxNameLength) {
        // Cut at a character boundary so that the title stays valid UTF-8.
        size_t cut = kMaxNameLength;
        // name[cut] is the first byte to be dropped. If it is the second byte of a two-byte
        // character (C3 A9, say), A9 has the form 10xxxxxx, so cut steps back once and both bytes
        // go.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    auto* track = object->isA("MAudioTrackEvent") ? static_cast<MAudioTrackEvent*>(object) : nullptr;
    MRoot* root = nullptr;
    if (track) {
        setName(("Auto Fades - Track: " + name).c_str());
        root = track->getRoot();
    } else {
        setName(("Auto Fades - Project: " + name).c_str());
        root = dynamic_cast<MRoot*>(object);
    }
    if (!root)
        return;
    MAutoFadeSetting* shown = track ? track->getAutoFadeSetting() : root->getAutoFadeSetting();
    // A track without a setting of its own follows the project; onOk stores null in the track for
    // the same meaning.
    const bool followsProject = track && !shown;
    if (followsProject)
        shown = root->getAutoFadeSetting();
    if (!shown)
        return;
    panel_ = new PAutoFadeView(shown, true);

    const URect last = panel_->getDefaultButton()->getFrame();
    const int32_t width = panel_->getFrame().getWidth(), height = panel_->getFrame().getHeight();
    URect r(last.left, height - m - bh, width - m, height - m);
    // Rows are counted upwards from Cancel at the bottom of the column. With bh = 24 and m = 8 a
    // row is 32, so OK sits 32 higher and the project switch 96 higher.
    const auto rowsUp = [&](int32_t rows) {
        return URect(r.left, r.top - rows * (bh + m), r.right, r.bottom - rows * (bh + m));
    };
    if (track) {
        projectSwitch_ = new UCheckBox(rowsUp(3), nullptr, "Use Project Settings");
        showSwitch(projectSwitch_, followsProject);
        projectSwitch_->setOwner(this, kProjectTag);
        panel_->addChild(projectSwitch_);
        panel_->sizeToChildren(m, m);
        // The switch may have widened the panel. The lambda holds r by reference, so OK and Cancel
        // both take the new right edge.
        r.right = panel_->getFrame().getWidth() - m;
    }
    // No help button: there is no online help to show.
    auto* ok = new UTextButton(rowsUp(1), 1, nullptr, "OK");
    ok->setOwner(this, kOkTag);
    panel_->addChild(ok);
    auto* cancel = new UTextButton(r, 1, nullptr, "Cancel");
    cancel->setOwner(this, kCancelTag);
    panel_->addChild(cancel);
    addChild(panel_);
    sizeToChildren(0, 0);
}

PAutoFadeEditor::~PAutoFadeEditor()
{
    // Still set only if onOk did not hand the pending setting to the track.
    if (pending_)
        pending_->release();
}

MAutoFadeSetting* PAutoFadeEditor::pending()
{
    if (!pending_)
        pending_ = new MAutoFadeSetting();
    return pending_;
}

// Handles the dialog's own three tags and passes the rest to the base class. OK without a panel
// must not reach onOk, which uses the panel unchecked.
void PAutoFadeEditor::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue")) {
        UModalDialog::update(sender, hint);
        return;
    }
    auto* value = static_cast<UValue*>(sender);
    switch (value->getTag()) {
    case kOkTag:
        if (panel_)
            onOk();
        else
            requestClose();
        break;
    case kCancelTag: requestClose(); break;
    case kProjectTag:
        if (panel_ && projectSwitch_)
            onProjectSwitch(value->getValue() != 0);
        break;
    default: UModalDialog::update(sender, hint); break;
    }
}

// Only a track's dialog has this switch, so the cast holds. Turning it on saves the track's edits
// in the pending setting before the project's values replace them; turning it off brings them
// back. If the dialog opened on the project's values, the first turn off starts the pending
// setting from what is shown. Edits made while the switch is on are lost when it is turned off.
void PAutoFadeEditor::onProjectSwitch(bool on)
{
    auto* track = static_cast<MAudioTrackEvent*>(object_);
    MRoot* root = track->getRoot();
    if (on) {
        panel_->collect(*pending());
        panel_->setSetting(root ? root->getAutoFadeSetting() : nullptr);
        return;
    }
    if (!pending_)
        panel_->collect(*pending());
    panel_->setSetting(pending_);
}

// Stores the panel's state in one of three places: the project for a project dialog, the project
// again for a track that follows it, or the track's own setting. The accessor is created before
// the track or project is changed and released before playback is refreshed.
void PAutoFadeEditor::onOk()
{
    auto* track = object_->isA("MAudioTrackEvent") ? static_cast<MAudioTrackEvent*>(object_) : nullptr;
    if (!track) {
        auto* root = static_cast<MRoot*>(object_);
        MAccessor* accessor = root->createAccessor(1);
        if (MAutoFadeSetting* setting = root->getAutoFadeSetting())
            panel_->collect(*setting);
        if (accessor)
            accessor->release();
        if (MPlayer* player = audioPlayer())
            player->refreshTracks();
        requestClose();
        return;
    }
    if (isOn(projectSwitch_)) {
        MRoot* root = track->getRoot();
        MAutoFadeSetting* project = root ? root->getAutoFadeSetting() : nullptr;
        auto* edited = new MAutoFadeSetting();
        // collect keeps flag bits that it does not know, so the copy starts from the project's
        // flags; otherwise such a bit alone could make isEqual fail and raise the alert.
        if (project)
            edited->setFlags(project->getFlags());
        panel_->collect(*edited);
        if (project && !edited->isEqual(project)) {
            // Going on changes the settings of the whole project, not just this track. Any other
            // answer returns before anything is stored and leaves the dialog open.
            if (showNoteAlert(kWarning, "Go on", "Cancel") != 1) {
                edited->release();
                return;
            }
            panel_->collect(*project);
        }
        MAccessor* accessor = track->createAccessor(1);
        track->setAutoFadeSetting(nullptr);
        if (accessor)
            accessor->release();
        if (MPlayer* player = audioPlayer())
            player->refreshTracks();
        edited->release();
    } else {
        MAccessor* accessor = track->createAccessor(1);
        if (MAutoFadeSetting* own = track->getAutoFadeSetting()) {
            panel_->collect(*own);
        } else {
            // The track takes over the pending setting together with its reference; clearing
            // pending_ keeps the destructor from releasing it a second time.
            panel_->collect(*pending());
            track->setAutoFadeSetting(pending_);
            pending_ = nullptr;
        }
        if (accessor)
            accessor->release();
        // Only this track's setting changed, so its playback alone is restarted, whereas the other
        // branches refresh the player's tracks.
        if (MTrack* connection = track->getTrack())
            connection->restartPlayback();
    }
    requestClose();
}

void registerAutoFadeEditorClasses()
{
    registerClass<PAutoFadeView>(UView::classRecord(), &createDefaultInstance<PAutoFadeView>, 0);
    registerClass<PAutoFadeEditor>(UModalDialog::classRecord(), &createDefaultInstance<PAutoFadeEditor>, 0);
}

} // namespace lumetra
