/*
 * Builds the crossfade panel and keeps its two curves, switches, mix view and length field in
 * step. Both curves live in the PCurveLink behind link_; a change to them comes back through
 * update to onLinkChanged, which adapts the opposite curve under Equal Gain or Equal Power.
 * Controls arrive in onValue, told apart by tag. The members coupled_ and restoringKinds_ stop the
 * view's own changes from being coupled back. Rendered previews play from a temporary clip, kept
 * until the previewer reports that it has stopped.
 */
#include "audio/fades/editors/PCrossFadeEditView.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MEqualPowerInterpolator.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/editors/FadeEditorMetrics.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "audio/fades/editors/PFadeMixView.h"
#include "audio/files/streams/AudioStream.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/editors/GTool.h"
#include "framework/presets/UPresetView.h"
#include "model/PPreviewer.h"
#include "platform/dialogs/BusyCursor.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

using fadeeditors::metric;

constexpr int16_t kKindSwitchMode = 0x202;
constexpr int16_t kPresetSwitchMode = 3;
constexpr uint32_t kLengthStyle = 3;
constexpr uint32_t kDomainMenuStyle = 0x6003;
constexpr int32_t kCurveHeight = 70;
constexpr int32_t kSideColumn = 20;
constexpr int32_t kSideWidth = 100;
constexpr int32_t kRightColumn = 430;
constexpr int32_t kLabelHeight = 19;
constexpr int32_t kLeftCurveColour = 1;  // "White"
constexpr int32_t kRightCurveColour = 4; // "Gray 20"
constexpr int32_t kMixWaveColour = 4;    // "Gray 20"
constexpr int32_t kMixBackColour = 7;    // "Gray 50"

// Compares the exact class name, where a dynamic_cast would also accept derived classes. A null
// object matches nothing.
bool isExactly(const CmObject* object, const char* className)
{
    return object && std::strcmp(object->getClassName(), className) == 0;
}

void setFrameOf(MInterpolator* curve)
{
    curve->setRanges(0, 100, 0, 100);
    curve->pointsChanged();
}

// Mirrors y within the curve's own frame and announces it.
void mirror(MInterpolator& curve)
{
    curve.invertY();
    curve.pointsChanged();
}

// Three points from (0, y0) through (50, 50) to (100, y2): (100, 0) gives the falling left curve,
// (0, 100) the rising right one. The middle point has index 1, which copyMiddlePoint relies on.
MInterpolator* makeEqualPower(double y0, double y2)
{
    auto* curve = new MEqualPowerInterpolator();
    curve->addPoint(MPoint(0, y0));
    curve->addPoint(MPoint(50, 50));
    curve->addPoint(MPoint(100, y2));
    curve->storeRanges(0, 100, 0, 100);
    curve->pointsChanged();
    return curve;
}

// A live-set copy the view's link takes over: both curves replaced everywhere.
void applyPair(FPresetPointer& pointer, MInterpolator* left, MInterpolator* right)
{
    // The callers hand over their references to both curves and do not release them afterwards.
    // Left must be added before right.
    auto* pair = new PCurveLink();
    pair->addPart(left);
    pair->addPart(right);
    pointer.applyTo(pair, nullptr);
    pair->release();
}

bool isBarsBeats(const TTimeDomain& domain) { return domain.isMusical(); }

// The domain's place in the domain list (Samples at 8).
int32_t domainIndex(const TTimeDomain& domain) { return TTimeDomainValue(domain).getValue(); }

} // namespace

// The order of construction matters. The link is set before the curves are read, since the getters
// go through it; the editors come before the mix view, which borrows their clip views; and the
// equal-power state is shown only when the groups, editors and mix view exist. The compact form
// leaves out the play buttons, length column, default buttons and preset view.
PCrossFadeEditView::PCrossFadeEditView(PCurveLink* link, PAudioClip* leftClip, PAudioClip* rightClip, bool compact)
    : UView(URect(), nullptr), compact_(compact)
{
    const int32_t m = metric(0, 8), c = metric(1, 24), s = metric(3, 20);
    UBitmap* pushFace = findEditorBitmap("bmPushButton");
    UBitmap* onOffFace = findEditorBitmap("bmOnOffButton");
    const int32_t w = pushFace && pushFace->getWidth() > 0 ? pushFace->getWidth() : PFadeEditView::kDefaultButtonSide;
    const int32_t h = pushFace && pushFace->getHeight() > 0 ? pushFace->getHeight() : PFadeEditView::kDefaultButtonSide;
    const int32_t hh = h / 2;
    const int32_t X = compact ? m : 140;
    const int32_t W = compact ? m + w + 250 : 250;
    // Three curve rows of 70 plus the gaps. The mix view ends at 210 + 8m + 2hh, so one margin
    // stays below it: with m 8 and hh 10 it ends at 294 and H is 302.
    const int32_t H = 210 + 9 * m + 2 * hh;
    const int32_t m15 = m + m / 2; // 1.5 m, truncated
    setFrame(URect(0, 0, kWidth, H), false);
    link_.set(link, this);
    MInterpolator* left = getLeftCurve();
    MInterpolator* right = getRightCurve();

    // The tag given here is what onValue later switches on. The parameter named left is an x
    // position and hides the curve of that name.
    auto button = [this](int32_t top, int32_t tag, const char* title, int32_t kind, int32_t left, int32_t height) {
        auto* b = new UTextButton(URect(left, top, left + kSideWidth, top + height), kind, nullptr, title);
        b->setOwner(this, tag);
        addChild(b);
        return b;
    };
    if (!compact) {
        leftPlay_ = button(m, kLeftPlayTag, "Play Fade", 0, kSideColumn, c);
        leftDry_ = button(2 * m + c, kLeftDryTag, "Play Dry", 0, kSideColumn, c);
        rightPlay_ = button(70 + 4 * m + hh, kRightPlayTag, "Play Fade", 0, kSideColumn, c);
        rightDry_ = button(70 + 5 * m + hh + c, kRightDryTag, "Play Dry", 0, kSideColumn, c);
        crossPlay_ = button(140 + 8 * m + 2 * hh, kCrossFadePlayTag, "Play", 0, kSideColumn, c);
        // The previewer is looked up below only if both clips exist, so one missing clip disables
        // the single fades of the other side too.
        if (!leftClip || !rightClip)
            for (UTextButton* b : {leftPlay_, leftDry_, rightPlay_, rightDry_, crossPlay_})
                b->setEnabled(false);
    }

    // The order of the two switches carries meaning: index 0 is the spline and 1 the linear kind,
    // both in selectKinds and in setCurveKind.
    auto kindGroup = [&](int32_t top, int32_t tag) {
        const int32_t x = compact ? m : kSideColumn;
        auto* group = new URadioGroup(URect(x, top, x + 2 * w, top + w));
        auto* spline = new UIconSwitch(URect(0, 0, w, w), onOffFace, PFadeEditView::getIcon(PFadeEditView::kSplineIcon),
                                       kKindSwitchMode);
        spline->setToolTip("Spline Interpolation");
        auto* linear = new UIconSwitch(URect(w, 0, 2 * w, w), onOffFace,
                                       PFadeEditView::getIcon(PFadeEditView::kLinearIcon), kKindSwitchMode);
        linear->setToolTip("Linear Interpolation");
        group->addChild(spline);
        group->addChild(linear);
        addChild(group);
        group->setOwner(this, tag);
        return group;
    };
    // Both rows start half a margin under their curve editor: with m 8 the left editor ends at 78
    // and its row starts at 82.
    const int32_t leftRowTop = 70 + m15;
    const int32_t rightRowTop = 140 + 4 * m + m / 2 + hh;
    leftKind_ = kindGroup(leftRowTop, kLeftKindTag);
    rightKind_ = kindGroup(rightRowTop, kRightKindTag);
    selectKinds();

    // The equal-power box goes in first.
    const URect powerRect = compact ? URect(m + W / 2, H, m + W, H + s)
                                    : URect(kSideColumn, 210 + 8 * m + 2 * hh - 2 * s, kSideColumn + kSideWidth,
                                            210 + 8 * m + 2 * hh - s);
    // The compact form puts both boxes side by side in a row below H, which sizeToChildren takes
    // in at the end. The full form stacks them, power above gain, ending level with the bottom of
    // the mix view.
    const URect gainRect = compact ? URect(m, H, m + W / 2, H + s)
                                   : URect(kSideColumn, 210 + 8 * m + 2 * hh - s, kSideColumn + kSideWidth,
                                           210 + 8 * m + 2 * hh);
    equalPower_ = new UCheckBox(powerRect, nullptr, "Equal Power");
    equalPower_->setOwner(this, kEqualPowerTag);
    addChild(equalPower_);
    equalGain_ = new UCheckBox(gainRect, nullptr, "Equal Gain");
    equalGain_->setOwner(this, kEqualGainTag);
    addChild(equalGain_);

    leftEditor_ = new PFadeCurveEditor(URect(X, m, X + W, m + kCurveHeight), leftClip, left, kLeftCurveColour);
    const int32_t rightTop = 70 + 4 * m + hh;
    rightEditor_ = new PFadeCurveEditor(URect(X, rightTop, X + W, rightTop + kCurveHeight), rightClip, right,
                                        kRightCurveColour);
    for (PFadeCurveEditor* editor : {leftEditor_, rightEditor_}) {
        // The two end points must stay; showEqualPowerState raises this to three while Equal Power
        // is on.
        editor->setMinimumPointCount(2);
        editor->getClipView()->setShowDry(false);
        addChild(editor);
    }

    const int32_t mixTop = 140 + 8 * m + 2 * hh;
    mixView_ = new PFadeMixView(URect(X, mixTop, X + W, mixTop + kCurveHeight));
    mixView_->setLink(link);
    mixView_->setClipViews(leftEditor_->getClipView(), rightEditor_->getClipView());
    mixView_->setWaveformColour(kMixWaveColour);
    mixView_->setBackgroundColour(kMixBackColour);
    mixView_->setOffsets(0, 0);
    mixView_->setPowerMode(PFadeMixView::kEqualGain);
    addChild(mixView_);
    mixView_->updateBounds();

    for (int32_t row = 0; row < 2; ++row) {
        const int32_t top = row == 0 ? leftRowTop : rightRowTop;
        // The left clip fades out and the right one fades in, so the upper row takes the fade-out
        // icons.
        const int32_t firstIcon = row == 0 ? PFadeEditView::kFadeOutPresetIcons : PFadeEditView::kFadeInPresetIcons;
        // Compact icons touch and are aligned to the right edge of the curve. The full form
        // spreads eight icons with seven gaps over W: with w 20 and W 250 the pitch is 20 + 90 / 7
        // = 32, and the eighth icon ends at 244. The integer division can leave a few pixels free
        // at the right.
        const int32_t pitch = compact ? w : w + (W - 8 * w) / 7;
        const int32_t first = compact ? X + W - 8 * w : X;
        for (int32_t i = 0; i < kPresetCount; ++i) {
            const int32_t x = first + i * pitch;
            auto* preset = new UIconSwitch(URect(x, top, x + w, top + h), pushFace,
                                           PFadeEditView::getIcon(firstIcon + i), kPresetSwitchMode);
            // Row and index are packed into the tag; onValue and getPresetButton take them apart
            // again.
            preset->setOwner(this, (row == 0 ? kLeftPresetTag : kRightPresetTag) + i);
            addChild(preset);
            presets_[row][i] = preset;
        }
    }

    if (!compact) {
        const int32_t sepX = X + W + 20;
        addChild(new USeparator(URect(sepX, m, sepX + 2, H - m)));
        addChild(new ULabel(URect(kRightColumn, m, kRightColumn + kSideWidth, m + kLabelHeight), "Length", 1, 0));
        buildLength(kRightColumn, m + kLabelHeight, kSideWidth, s);
        // Three margins below the domain menu that buildLength places: with m 8 and s 20 the menu
        // ends at 71 and this button starts at 95. A change to the menu's position there must be
        // followed here.
        const int32_t storeTop = kLabelHeight + 4 * m + m / 2 + 2 * s;
        storeDefault_ = button(storeTop, kStoreDefaultTag, "As Default", 1, kRightColumn, c);
        const int32_t recallTop = storeTop + c + m;
        recallDefault_ = button(recallTop, kRecallDefaultTag, "Recall Default", 1, kRightColumn, c);
        if (link) {
            const int32_t presetTop = recallTop + c + m;
            const UPresetView::Layout standard = UPresetView::layout(m, c, s, false);
            addChild(new UPresetView(URect(kRightColumn, presetTop, kRightColumn + standard.width,
                                           presetTop + standard.height),
                                     link, "PCrossFadeEditor", false));
        }
    }

    // The link already holds equal-power curves, so only the controls are brought in line. Going
    // through setEqualPower would replace the curves, and with them the position of the middle
    // point.
    if (isExactly(left, "MEqualPowerInterpolator")) {
        equalPower_->getValue()->setValue(equalPower_->getValue()->getMax());
        showEqualPowerState();
    }

    if (!compact && leftClip && rightClip) {
        PStudio* studio = PStudio::getStudio();
        previewer_ = studio ? dynamic_cast<PPreviewer*>(studio->lookupByName("PAudioClip")) : nullptr;
        if (previewer_)
            previewer_->addDependent(this);
    }
    if (compact)
        sizeToChildren(m, m);
}

PCrossFadeEditView::~PCrossFadeEditView()
{
    // The previewer belongs to the studio and can outlive this view, so it must not keep the view
    // as a dependent.
    if (previewer_)
        previewer_->removeDependent(this);
    // Still set if the view goes before the previewer has reported a stop.
    if (previewClip_)
        previewClip_->release();
    // Only a view that built the length column has a menu, so a compact view leaves the stored
    // settings alone. buildLength reads both values back.
    if (domainMenu_ && domainMenu_->getValue()) {
        FDefaultPool::setInt(kSettingsSection, "Own Domain", ownDomain_ ? 1 : 0);
        FDefaultPool::setInt(kSettingsSection, "Length Domain", domainMenu_->getValue()->getValue());
    }
    delete lengthTime_;
    link_.set(nullptr, nullptr);
}

void PCrossFadeEditView::buildLength(int32_t x, int32_t top, int32_t width, int32_t height)
{
    TTimeDomainValue domain(gSecondsDomain);
    // The stored domain counts only together with a stored own-domain flag that is not zero.
    // Otherwise the field starts in seconds and stays open to setLengthDomain calls without force.
    int32_t own = 0, chosen = 0;
    if (FDefaultPool::lookupInt(kSettingsSection, "Own Domain", own) && own != 0) {
        ownDomain_ = true;
        if (FDefaultPool::lookupInt(kSettingsSection, "Length Domain", chosen))
            domain.setValue(chosen);
    }
    const URect frame(x, top, x + width, top + height);
    // A musical domain uses a difference value in a text field, any other a plain time value in a
    // time control. setLengthDomain swaps between the same two pairs, so code that handles the
    // length has to expect both value classes.
    if (isBarsBeats(domain.getDomain())) {
        auto* value = new TDiffTimeValue(domain.getDomain(), 0.0, 0.0);
        auto* edit = new UTextEdit(frame, kLengthStyle, value, nullptr, 0);
        replaceLengthControl(value, edit);
    } else {
        auto* value = new TTimeValue(gSecondsDomain, false);
        value->setDomain(domain.getDomain());
        auto* control = new TTimeControl(frame, kLengthStyle, value, nullptr, 0);
        replaceLengthControl(value, control);
    }

    auto* menu = new UMenu("No Title");
    // The position of an item must equal its domain id, because updateDomainMenu and
    // chooseDomainItem use one as the other. With ids 0 to 8, say, the separator would be item 9,
    // Follow 10 and Own 11. The two commands have to stay last, as updateDomainMenu finds them by
    // counting from the end.
    for (int32_t id = domain.getMin(); id <= domain.getMax(); ++id) {
        CmStr name;
        domain.getStringForValue(id, name);
        menu->appendItem(name.text(), 0);
    }
    menu->appendItem("~-~", 0);
    menu->appendItem("Follow Editor Domain", 0);
    menu->appendItem("Use Own Domain", 0);
    const int32_t m = metric(0, 8);
    const int32_t menuTop = kLabelHeight + m + m / 2 + height;
    domainMenu_ = new UOptionMenu(URect(x, menuTop, x + width, menuTop + height), kDomainMenuStyle, menu, nullptr, 0,
                                  false);
    menu->release();
    if (UScheme* scheme = UScheme::getCurrentScheme()) {
        domainMenu_->setFont(scheme->getFont(5));
        domainMenu_->setTextBrush(scheme->getBrush(10));
    }
    domainMenu_->setAlignment(UTextDisplay::kAlignCentre);
    domainMenu_->setOwner(this, kDomainMenuTag);
    addChild(domainMenu_);
    // Comes last because it does nothing until both the length value and the menu are set.
    updateDomainMenu();
}

void PCrossFadeEditView::replaceLengthControl(UValue* value, UControl* control)
{
    // Owner, tag and parent are read before the old control is released, since that can free the
    // old value along with it. On the first call there is nothing to take over, and the view
    // itself becomes owner and parent with tag 0.
    CmObject* owner = lengthValue_ ? lengthValue_->getOwner() : this;
    const int32_t tag = lengthValue_ ? lengthValue_->getTag() : 0;
    if (auto* text = dynamic_cast<UTextDisplay*>(control))
        text->setAlignment(UTextDisplay::kAlignCentre);
    UView* parent = lengthControl_ ? lengthControl_->getParent() : this;
    if (lengthControl_) {
        if (parent)
            parent->removeChild(lengthControl_);
        lengthControl_->release();
    }
    lengthValue_ = value;
    lengthControl_ = control;
    value->setOwner(owner, tag);
    parent->addChild(control);
    // The control holds the value.
    value->release();
}

PCurveLink* PCrossFadeEditView::getLink() const { return dynamic_cast<PCurveLink*>(link_.getPreset()); }

MInterpolator* PCrossFadeEditView::getLeftCurve() const
{
    PCurveLink* link = getLink();
    return link ? link->getCurve(PCurveLink::kLeftCurve) : nullptr;
}

MInterpolator* PCrossFadeEditView::getRightCurve() const
{
    PCurveLink* link = getLink();
    return link ? link->getCurve(PCurveLink::kRightCurve) : nullptr;
}

PClipInterpolatorView* PCrossFadeEditView::getLeftClipView() const
{
    return leftEditor_ ? leftEditor_->getClipView() : nullptr;
}

PClipInterpolatorView* PCrossFadeEditView::getRightClipView() const
{
    return rightEditor_ ? rightEditor_->getClipView() : nullptr;
}

UIconSwitch* PCrossFadeEditView::getPresetButton(int32_t tag) const
{
    if (tag >= kLeftPresetTag && tag < kLeftPresetTag + kPresetCount)
        return presets_[0][tag - kLeftPresetTag];
    if (tag >= kRightPresetTag && tag < kRightPresetTag + kPresetCount)
        return presets_[1][tag - kRightPresetTag];
    return nullptr;
}

// The lookup goes by the tag a button was built with, so a play button is still found while its
// value carries kStopTag. These buttons are built only in the full form.
UTextButton* PCrossFadeEditView::getButton(int32_t tag) const
{
    switch (tag) {
    case kLeftPlayTag: return leftPlay_;
    case kLeftDryTag: return leftDry_;
    case kRightPlayTag: return rightPlay_;
    case kRightDryTag: return rightDry_;
    case kCrossFadePlayTag: return crossPlay_;
    case kStoreDefaultTag: return storeDefault_;
    case kRecallDefaultTag: return recallDefault_;
    default: return nullptr;
    }
}

// An equal-power or missing curve matches neither name and leaves its group as it was. The group
// thus remembers the kind to return to when Equal Power is switched off.
void PCrossFadeEditView::selectKinds()
{
    const MInterpolator* curves[2] = {getLeftCurve(), getRightCurve()};
    URadioGroup* groups[2] = {leftKind_, rightKind_};
    for (int32_t i = 0; i < 2; ++i) {
        if (!groups[i])
            continue;
        if (isExactly(curves[i], "MFramedSpline"))
            groups[i]->select(0);
        else if (isExactly(curves[i], "MLinearInterpolator"))
            groups[i]->select(1);
    }
}

void PCrossFadeEditView::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender)
        return;
    if (sender == link_.getPreset()) {
        onLinkChanged();
        return;
    }
    if (previewer_ && sender == previewer_) {
        onPreviewerChanged();
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender))
        onValue(value);
}

// Couples the two curves after a change to exactly one of them. If the user drags a left point
// under Equal Gain, the right curve is rewritten and coupled_ names it; the announcement of that
// rewrite is then recognised as an echo and is not mirrored back to the left. A change of both
// parts at once, as when a pair is applied, is taken as it comes.
void PCrossFadeEditView::onLinkChanged()
{
    PCurveLink* link = getLink();
    MInterpolator* left = getLeftCurve();
    MInterpolator* right = getRightCurve();
    CmLinkedList changed;
    const bool reported = link && link->getChangedParts(changed);
    // The announcement of a change the view coupled itself is no edit of the user's.
    const bool echo = reported && changed.getCount() == 1 && coupled_ && changed.containsIdentical(coupled_);
    // Cleared on every announcement, so it excuses one echo and a later edit of the same curve
    // counts as the user's again.
    coupled_ = nullptr;
    if (reported && !echo && !restoringKinds_ && changed.getCount() == 1) {
        const bool gain = equalGain_ && equalGain_->getValue()->getValue() != 0;
        const bool power = equalPower_ && equalPower_->getValue()->getValue() != 0;
        if (changed.containsIdentical(left)) {
            if (gain)
                mirrorCurve(kRightSide);
            else if (power)
                copyMiddlePoint(kRightSide);
            // Remembered so that ticking Equal Gain later knows which curve to keep.
            lastEdited_ = kLeftSide;
        } else if (changed.containsIdentical(right)) {
            if (gain)
                mirrorCurve(kLeftSide);
            else if (power)
                copyMiddlePoint(kLeftSide);
            lastEdited_ = kRightSide;
        }
    }
    // Must run before the box is cleared below. If a pair of plain curves has just replaced
    // equal-power ones, the groups now show the new kinds, and setEqualPower(false) finds nothing
    // to convert.
    selectKinds();
    if (!equalPower_)
        return;
    UValue* box = equalPower_->getValue();
    // The curves are fetched again because coupling may have replaced one in the link since left
    // and right were read.
    const bool bothPower =
        isExactly(getLeftCurve(), "MEqualPowerInterpolator") && isExactly(getRightCurve(), "MEqualPowerInterpolator");
    // Both curves have become equal-power from outside the box, so only the controls follow. In
    // the opposite case changeValue is used, so that onValue runs setEqualPower(false) and a
    // single remaining equal-power curve is turned back as well.
    if (bothPower && box->getValue() == box->getMin()) {
        box->setValue(box->getMax());
        showEqualPowerState();
    } else if (!bothPower && box->getValue() == box->getMax()) {
        box->changeValue(box->getMin());
    }
}

// Makes the target the upside-down image of the source, so that the two gains add up to a
// constant: a source point at (25, 80) in a 0 to 100 frame becomes (25, 20), and 80 + 20 is 100.
void PCrossFadeEditView::mirrorCurve(int32_t targetTag)
{
    PCurveLink* link = getLink();
    MInterpolator* target = targetTag == kLeftSide ? getLeftCurve() : getRightCurve();
    MInterpolator* source = targetTag == kLeftSide ? getRightCurve() : getLeftCurve();
    if (!link || !target || !source)
        return;
    // With equal classes the target object stays in the link and only its points change. Different
    // classes need a new object, so a clone of the source takes the target's place.
    if (std::strcmp(source->getClassName(), target->getClassName()) == 0) {
        target->copyPoints(*source);
        target->storeRanges(source->getXMin(), source->getXMax(), source->getYMin(), source->getYMax());
        // Has to be set before mirror announces the change, or onLinkChanged would take it for a
        // user edit and couple it back.
        coupled_ = target;
        mirror(*target);
        return;
    }
    auto* copy = static_cast<MInterpolator*>(source->clone());
    // Mirrored while still outside the link, so setPart is the only change the link sees.
    mirror(*copy);
    coupled_ = copy;
    link->setPart(targetTag == kLeftSide ? PCurveLink::kLeftCurve : PCurveLink::kRightCurve, copy);
}

// Gives both equal-power curves the same middle point, copied and not mirrored: dragging the left
// one to (60, 40) puts the right one at (60, 40) too. The end points keep their opposite
// directions. With fewer than two points there is no index 1, and nothing happens.
void PCrossFadeEditView::copyMiddlePoint(int32_t targetTag)
{
    MInterpolator* target = targetTag == kLeftSide ? getLeftCurve() : getRightCurve();
    MInterpolator* source = targetTag == kLeftSide ? getRightCurve() : getLeftCurve();
    if (!target || !source || source->getPointCount() < 2 || target->getPointCount() < 2)
        return;
    target->movePoint(1, *source->getPoint(1));
    coupled_ = target;
    target->pointsChanged();
}

// Brings the controls in line with the box without touching the curves. While it is on, points
// cannot be created by a click or reduced below three, so the middle point keeps index 1; the kind
// groups are disabled because the kind is fixed.
void PCrossFadeEditView::showEqualPowerState()
{
    if (!equalPower_)
        return;
    const bool on = equalPower_->getValue()->getValue() != 0;
    for (URadioGroup* group : {leftKind_, rightKind_})
        if (group)
            group->setGroupEnabled(!on);
    for (PFadeCurveEditor* editor : {leftEditor_, rightEditor_}) {
        if (!editor)
            continue;
        const int16_t flags = editor->getCurveFlags();
        editor->setCurveFlags(int16_t(on ? flags & ~MCurveView::kCreateOnClick : flags | MCurveView::kCreateOnClick));
        editor->setMinimumPointCount(on ? 3 : 2);
    }
    if (mixView_)
        mixView_->setPowerMode(on ? PFadeMixView::kEqualPower : PFadeMixView::kEqualGain);
    // The two modes exclude each other; the opposite direction, Equal Gain clearing this box, is
    // in onValue.
    if (on && equalGain_)
        equalGain_->getValue()->setValue(0);
}

// Expects the box to hold the new state already, since showEqualPowerState reads the box and not
// the argument. Switching off keeps the points and changes only the curve classes: with the groups
// at spline and linear, the left curve becomes an MFramedSpline and the right an
// MLinearInterpolator.
void PCrossFadeEditView::setEqualPower(bool on)
{
    showEqualPowerState();
    if (!on) {
        // Both kinds as the groups show them before either change could couple into the
        // other curve (and turn its group).
        const int32_t leftKind = leftKind_ ? leftKind_->getSelected() : 0;
        const int32_t rightKind = rightKind_ ? rightKind_->getSelected() : 0;
        // Equal Gain may already be ticked here, as its tick is what clears this box. Without the
        // flag, replacing the left curve alone would mirror it over the right one before that was
        // converted.
        restoringKinds_ = true;
        setCurveKind(kLeftKindTag, leftKind);
        setCurveKind(kRightKindTag, rightKind);
        restoringKinds_ = false;
        return;
    }
    // Both curves start again from the standard shape; earlier points are not carried over.
    applyPair(link_, makeEqualPower(100, 0), makeEqualPower(0, 100));
}

void PCrossFadeEditView::setCurveKind(int32_t groupTag, int32_t kind)
{
    PCurveLink* link = getLink();
    MInterpolator* curve = groupTag == kLeftKindTag ? getLeftCurve() : getRightCurve();
    if (!link || !curve)
        return;
    const char* wanted = kind == 0 ? "MFramedSpline" : "MLinearInterpolator";
    // A curve that already has the kind stays the same object, and no change is announced.
    if (isExactly(curve, wanted))
        return;
    MInterpolator* replacement = kind == 0 ? static_cast<MInterpolator*>(new MFramedSpline())
                                           : static_cast<MInterpolator*>(new MLinearInterpolator());
    // Points and frame move to the new class, so only the interpolation between the points
    // changes.
    replacement->copyPoints(*curve);
    replacement->storeRanges(curve->getXMin(), curve->getXMax(), curve->getYMin(), curve->getYMax());
    replacement->pointsChanged();
    // This changes one part only, so under Equal Gain onLinkChanged goes on to give the opposite
    // curve the same kind through mirrorCurve.
    link->setPart(groupTag == kLeftKindTag ? PCurveLink::kLeftCurve : PCurveLink::kRightCurve, replacement);
}

void PCrossFadeEditView::onValue(UValue* value)
{
    const int32_t tag = value->getTag();
    const bool power = equalPower_ && equalPower_->getValue()->getValue() != 0;
    // Preset tags are ranges and are tested before the switch. kRightPresetTag + 3 means preset 3
    // for the right curve; the row test below needs the right range to lie above the left one.
    if ((tag >= kLeftPresetTag && tag < kLeftPresetTag + kPresetCount) ||
        (tag >= kRightPresetTag && tag < kRightPresetTag + kPresetCount)) {
        const bool rightRow = tag >= kRightPresetTag;
        const int32_t index = tag - (rightRow ? kRightPresetTag : kLeftPresetTag);
        MInterpolator* curve = rightRow ? getRightCurve() : getLeftCurve();
        if (!curve)
            return;
        // Under Equal Power a preset only places the middle point, as the curve must keep its
        // class for the box to stay ticked.
        if (power)
            MEqualPowerInterpolator::placeMiddlePoint(*curve, rightRow, index);
        else
            PFadeEditView::applyPreset(curve, rightRow ? PFadeEditView::kFadeIn : PFadeEditView::kFadeOut, index);
        return;
    }
    switch (tag) {
    case kEqualGainTag:
        if (value->getValue() != 0) {
            // Equal Power is switched off first, so the mirroring below works on curves already
            // converted to their plain kinds. The curve edited last is the source and the other is
            // overwritten. Unticking leaves both curves as they are.
            if (equalPower_)
                equalPower_->getValue()->changeValue(0);
            mirrorCurve(lastEdited_ == kLeftSide ? kRightSide : kLeftSide);
        }
        break;
    case kEqualPowerTag: setEqualPower(value->getValue() != 0); break;
    case kLeftKindTag:
    case kRightKindTag: setCurveKind(tag, value->getValue()); break;
    case kStoreDefaultTag: storeDefault(); break;
    case kRecallDefaultTag: recallDefault(); break;
    case kLeftPlayTag:
    case kRightPlayTag: playFade(tag); break;
    case kLeftDryTag:
    case kRightDryTag: playDry(tag); break;
    case kCrossFadePlayTag: playCrossFade(); break;
    // The play buttons carry this tag while the previewer is playing.
    case kStopTag:
        if (previewer_)
            previewer_->stop();
        break;
    case kDomainMenuTag: chooseDomainItem(value->getValue()); break;
    default: break;
    }
}

void PCrossFadeEditView::storeDefault()
{
    MCrossFade::setDefaultCurves(getLeftCurve(), getRightCurve());
    // The default length is kept in seconds whatever domain the field shows; recallDefault
    // converts it back.
    if (lengthValue_)
        MCrossFade::setDefaultLength(TTime(gSecondsDomain, getLengthTime()).getValue());
}

void PCrossFadeEditView::recallDefault()
{
    MInterpolator* left = nullptr;
    MInterpolator* right = nullptr;
    // Both pointers come back with references this method has to pass on or drop. They are used
    // only as a pair: a single curve is released and the link stays unchanged.
    MCrossFade::getDefaultCurves(left, right);
    if (left && right) {
        setFrameOf(left);
        setFrameOf(right);
        applyPair(link_, left, right);
    } else {
        if (left)
            left->release();
        if (right)
            right->release();
    }
    if (!lengthValue_)
        return;
    const TTime length(gSecondsDomain, MCrossFade::getDefaultLength());
    if (auto* time = dynamic_cast<TTimeValue*>(lengthValue_)) {
        time->setTimeAndNotify(TTime(time->getDomain(), length));
    } else if (auto* diff = dynamic_cast<TDiffTimeValue*>(lengthValue_)) {
        const TTimeDomain& domain = diff->getDomain();
        // A length is shown as the span from 0 to its end. setTimes is followed by a direct call
        // to the owner, matching the notification that the plain time value sends by itself.
        diff->setTimes(TTime(domain, 0.0), TTime(domain, length));
        if (CmObject* owner = diff->getOwner())
            owner->update(diff, 0);
    }
}

// Plays a freshly rendered stream through a temporary clip and takes over the caller's reference
// to the stream. A null stream, from a render that gave nothing, is ignored.
void PCrossFadeEditView::startPreview(AudioStream* rendered)
{
    if (!rendered)
        return;
    previewClip_ = new PAudioClip(rendered);
    rendered->release();
    const int64_t frames = previewClip_->getLength();
    // If the start fails, the clip must go at once: playFade and playCrossFade refuse to run while
    // previewClip_ is set, and no stop would follow to clear it.
    if (!previewer_->startRange(previewClip_, 0, int32_t(frames), this)) {
        previewClip_->release();
        previewClip_ = nullptr;
    }
}

void PCrossFadeEditView::playFade(int32_t tag)
{
    // One rendered preview at a time: a second would overwrite previewClip_ and lose the reference
    // to the first.
    if (!previewer_ || previewClip_)
        return;
    const bool left = tag == kLeftPlayTag;
    PClipInterpolatorView* view = left ? getLeftClipView() : getRightClipView();
    PAudioClip* clip = view ? view->getClip() : nullptr;
    AudioStream* source = clip ? clip->getAudioStream() : nullptr;
    if (!source)
        return;
    AudioStream* rendered = nullptr;
    {
        // The scope ends before playback starts, so the busy cursor covers the rendering only.
        dialogs::BusyCursorScope busy;
        rendered = left ? MFadeOut::render(getLeftCurve(), source, view->getStartFrame(), view->getFrameCount(), true)
                        : MFadeIn::render(getRightCurve(), source, view->getStartFrame(), view->getFrameCount(), true);
    }
    startPreview(rendered);
}

void PCrossFadeEditView::playDry(int32_t tag)
{
    if (!previewer_)
        return;
    PClipInterpolatorView* view = tag == kLeftDryTag ? getLeftClipView() : getRightClipView();
    // The clip itself is played over the range its view shows. Nothing is rendered, so
    // previewClip_ stays empty.
    if (PAudioClip* clip = view ? view->getClip() : nullptr)
        previewer_->startRange(clip, view->getStartFrame(), view->getFrameCount(), this);
}

void PCrossFadeEditView::playCrossFade()
{
    if (!previewer_ || previewClip_)
        return;
    PClipInterpolatorView* left = getLeftClipView();
    PClipInterpolatorView* right = getRightClipView();
    AudioStream* leftSource = left && left->getClip() ? left->getClip()->getAudioStream() : nullptr;
    AudioStream* rightSource = right && right->getClip() ? right->getClip()->getAudioStream() : nullptr;
    if (!leftSource || !rightSource)
        return;
    AudioStream* rendered = nullptr;
    {
        dialogs::BusyCursorScope busy;
        // Each side starts at its own view's start frame, but the right view's frame count sets
        // the length for both.
        rendered = MCrossFade::render(getLeftCurve(), leftSource, left->getStartFrame(), getRightCurve(), rightSource,
                                      right->getStartFrame(), right->getFrameCount(), true, 1.0f);
    }
    startPreview(rendered);
}

// Follows any playback of the previewer, dry ones included. While it plays, the three play buttons
// turn into Stop buttons by name and by tag, so pressing one reaches the kStopTag case in onValue;
// afterwards each gets its own title and tag back.
void PCrossFadeEditView::onPreviewerChanged()
{
    const bool playing = previewer_->isPlaying();
    for (UTextButton* dry : {leftDry_, rightDry_})
        if (dry)
            dry->setEnabled(!playing);
    const struct {
        UTextButton* button;
        const char* title;
        int32_t tag;
    } plays[] = {{leftPlay_, "Play Fade", kLeftPlayTag},
                 {rightPlay_, "Play Fade", kRightPlayTag},
                 {crossPlay_, "Play", kCrossFadePlayTag}};
    for (const auto& play : plays) {
        if (!play.button)
            continue;
        play.button->setName(playing ? "Stop" : play.title);
        play.button->getValue()->setTag(playing ? kStopTag : play.tag);
    }
    // The stop report ends the life of the rendered clip, and clearing the pointer lets the next
    // preview start.
    if (!playing && previewClip_) {
        previewClip_->release();
        previewClip_ = nullptr;
    }
}

// The result refers to a member that the next call overwrites, so a caller that needs it longer
// must copy it. A plain time value answers in its own domain; a difference value answers in
// seconds, as end minus start: 1 s to 3.5 s gives 2.5 s. Without a length field the member keeps
// the value it had.
const TTime& PCrossFadeEditView::getLengthTime()
{
    if (!lengthTime_)
        lengthTime_ = new TTime();
    if (auto* time = dynamic_cast<TTimeValue*>(lengthValue_)) {
        *lengthTime_ = time->getTime();
    } else if (auto* diff = dynamic_cast<TDiffTimeValue*>(lengthValue_)) {
        TTime start, end;
        diff->getTimes(start, end);
        *lengthTime_ = TTime(gSecondsDomain, TTime(gSecondsDomain, end).minus(start));
    }
    return *lengthTime_;
}

// Converts the time into the domain on display and, unlike recallDefault, makes no call to the
// owner.
void PCrossFadeEditView::showLength(const TTime& time)
{
    if (auto* value = dynamic_cast<TTimeValue*>(lengthValue_)) {
        value->setTime(TTime(value->getDomain(), time));
    } else if (auto* diff = dynamic_cast<TDiffTimeValue*>(lengthValue_)) {
        const TTimeDomain& domain = diff->getDomain();
        diff->setTimes(TTime(domain, 0.0), TTime(domain, time));
    }
}

void PCrossFadeEditView::setLengthDomain(const TTimeDomain& domain, bool force)
{
    // A domain the user has fixed wins over one from outside; only a forced call, as from the
    // menu, gets past it.
    if (ownDomain_ && !force)
        return;
    if (lengthValue_ && lengthControl_) {
        // The frame and the length are copied first because replaceLengthControl releases the
        // control and the value they come from.
        const URect frame = lengthControl_->getFrame();
        const TTime length = getLengthTime();
        if (auto* value = dynamic_cast<TTimeValue*>(lengthValue_)) {
            // Between musical and other domains both value and control are exchanged, in the same
            // frame and with the length converted. Within one of the two families the value only
            // changes its domain: seconds to bars builds a new pair, seconds to samples does not.
            if (isBarsBeats(domain)) {
                auto* diff = new TDiffTimeValue(domain, 0.0, 0.0);
                diff->setTimes(TTime(domain, 0.0), TTime(domain, length));
                replaceLengthControl(diff, new UTextEdit(frame, kLengthStyle, diff, nullptr, 0));
            } else {
                value->setDomain(domain);
            }
        } else if (auto* diff = dynamic_cast<TDiffTimeValue*>(lengthValue_)) {
            if (isBarsBeats(domain)) {
                diff->setDomain(domain);
            } else {
                auto* time = new TTimeValue(TTime(domain, length), false);
                replaceLengthControl(time, new TTimeControl(frame, kLengthStyle, time, nullptr, 0));
            }
        }
    }
    updateDomainMenu();
}

void PCrossFadeEditView::updateDomainMenu()
{
    if (!lengthValue_ || !domainMenu_)
        return;
    TTimeDomain domain = gSecondsDomain;
    if (auto* time = dynamic_cast<TTimeValue*>(lengthValue_))
        domain = time->getDomain();
    else if (auto* diff = dynamic_cast<TDiffTimeValue*>(lengthValue_))
        domain = diff->getDomain();
    // Serves both as the item position and as the value of the menu.
    const int32_t id = domainIndex(domain);
    UMenu* menu = domainMenu_->getMenu();
    if (!menu)
        return;
    const int32_t count = menu->countItems();
    for (int32_t i = 0; i < count; ++i) {
        UMenuItem* item = menu->getItem(i);
        // The last two items act as a pair, Own at the end and Follow before it, with exactly one
        // of them checked.
        if (i == count - 1)
            item->setChecked(ownDomain_);
        else if (i == count - 2)
            item->setChecked(!ownDomain_);
        else
            item->setChecked(i == id);
    }
    if (UMenuItem* current = menu->getItem(id))
        menu->setTitle(current->getTitle().c_str());
    // After Follow or Own is picked, the menu would hold the position of that command. Setting it
    // back to the domain keeps the display right, and the destructor stores this value as the
    // length domain.
    domainMenu_->getValue()->setValue(id);
}

void PCrossFadeEditView::chooseDomainItem(int32_t index)
{
    // Positions above the last domain are commands and leave the domain unchanged; they only
    // decide whether later calls without force may change it.
    if (index > kHighestDomainId) {
        ownDomain_ = index == kOwnDomainItem;
        updateDomainMenu();
        return;
    }
    TTimeDomainValue chosen;
    chosen.setValue(index);
    // Forced, so the pick also works with an own domain. It does not switch ownDomain_ on: while
    // following, a later setLengthDomain call can replace the choice.
    setLengthDomain(chosen.getDomain(), true);
}

void registerCrossFadeEditViewClasses()
{
    registerClass<PCrossFadeEditView>(UView::classRecord(), &createDefaultInstance<PCrossFadeEditView>, 0);
}

} // namespace lumetra
