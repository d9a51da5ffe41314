/*
 * Builds a fade panel around one shared curve and turns its switches into edits of that curve. The
 * constructor points curve_ at the curve early, because choosing the kind switch reads it back
 * from there. Afterwards the events meet in update(): a report from the curve refreshes the kind
 * switches, a preset switch rewrites the points in place, and a kind switch swaps the curve object
 * for one of the other class. The icons are shared between panels and must be loaded before a
 * panel is built, since the constructor fetches them once.
 */
#include "audio/fades/editors/PFadeEditView.h"

#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/editors/FadeEditorMetrics.h"
#include "audio/fades/editors/FadePresetTables.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/editors/GTool.h"
#include "framework/presets/UPresetView.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

constexpr auto schemeMetric = &fadeeditors::metric;

// Picture resources of the icons, in the order of PFadeEditView::Icon.
constexpr int32_t kIconPictures[PFadeEditView::kIconCount] = {
    19405, 19413, 19411, 19401, 19415, 19409, 19407, 19402, // fade-out presets 0-7
    19403, 19406, 19408, 19400, 19414, 19410, 19412, 19404, // fade-in presets 0-7
    19451,                                                  // spline
    19450,                                                  // linear
    19736,                                                  // restore
};
// One reference per loaded icon, taken by loadIcons() and given back by freeIcons(); a null slot
// means not loaded.
UBitmap* gIcons[PFadeEditView::kIconCount] = {};

// Size modes: keep the top, keep the bottom, follow every edge.
constexpr int16_t kKeepTop = 0x200;
constexpr int16_t kKeepBottom = 0x800;
constexpr int16_t kFollowAllEdges = 0xF00;
// Switch modes: the kind switches are set switches acting on press, the presets silent pushes.
constexpr int16_t kKindSwitchMode = 0x202;
constexpr int16_t kPresetSwitchMode = 3;
constexpr int32_t kLabelWidth = 150;
constexpr int32_t kEditorHeight = 100;
// The preset view's left edge from the margin.
constexpr int32_t kPresetViewLeft = 310;

const char* const kPresetLists[] = {"FadeOutPreset", "FadeInPreset", "EnvelopePreset"};

// Compares the class name itself, so a class derived from the named one does not match; a null
// curve matches nothing.
bool isExactly(const MInterpolator* curve, const char* className)
{
    return curve && std::strcmp(curve->getClassName(), className) == 0;
}

} // namespace

int32_t PFadeEditView::iconPicture(int32_t icon) { return icon >= 0 && icon < kIconCount ? kIconPictures[icon] : 0; }

bool PFadeEditView::loadIcons()
{
    // Slots already filled are skipped, so a second run neither leaks nor replaces a bitmap.
    for (int32_t i = 0; i < kIconCount; ++i)
        if (!gIcons[i])
            gIcons[i] = new UBitmapResource(kIconPictures[i]);
    return true;
}

bool PFadeEditView::freeIcons()
{
    for (UBitmap*& icon : gIcons)
        if (icon) {
            icon->release();
            // Clearing the slot keeps getIcon() from handing out a released bitmap and lets
            // loadIcons() fill it again.
            icon = nullptr;
        }
    return true;
}

UBitmap* PFadeEditView::getIcon(int32_t icon) { return icon >= 0 && icon < kIconCount ? gIcons[icon] : nullptr; }

int32_t PFadeEditView::presetPitch(int32_t side)
{
    // Spreads eight buttons over the editor's width. A side of 20 gives (300 - 160) / 7 + 20 = 40,
    // so the last button runs from 280 to 300. A side of 24 gives 39.4, cut to 39, and the row
    // ends at 297, still inside the editor.
    return int32_t((float(kEditorWidth) - 8.0f * float(side)) / 7.0f + float(side));
}

PFadeEditView::PFadeEditView(PAudioClip* clip, MInterpolator* curve, int32_t kind, bool withPresets)
    : UView(URect(), nullptr), kind_(kind)
{
    margin_ = schemeMetric(0, 8);
    UBitmap* pushFace = findEditorBitmap("bmPushButton");
    UBitmap* onOffFace = findEditorBitmap("bmOnOffButton");
    side_ = pushFace && pushFace->getWidth() > 0 ? pushFace->getWidth() : kDefaultButtonSide;
    const int32_t m = margin_, b = side_;
    // With a margin of 8, a side of 20 and the preset view, the panel is 426 by 170: the editor
    // spans 33 to 133 vertically and the preset switches 136 to 156.
    setFrame(URect(0, 0, 2 * m + kEditorWidth + (withPresets ? kPresetViewWidth : 0), 2 * m + b + 134), false);
    // Naming the panel here makes the curve's changes arrive in update(). It has to precede
    // selectKind(), which asks curve_ for the class to show.
    curve_.set(curve, this);

    kindGroup_ = new URadioGroup(URect(m, m, m + 2 * b, m + b));
    kindGroup_->setSizeMode(kKeepTop);
    auto* spline = new UIconSwitch(URect(0, 0, b, b), onOffFace, getIcon(kSplineIcon), kKindSwitchMode);
    spline->setToolTip("Spline Interpolation");
    auto* linear = new UIconSwitch(URect(b, 0, 2 * b, b), onOffFace, getIcon(kLinearIcon), kKindSwitchMode);
    linear->setToolTip("Linear Interpolation");
    kindGroup_->addChild(spline);
    kindGroup_->addChild(linear);
    addChild(kindGroup_);
    // The group keeps the selection once it reports to the panel; a plain set does not report.
    kindGroup_->setOwner(this, kKindGroupTag);
    // Comes after both switches were added, because the selection goes by position: 0 is spline, 1
    // is linear.
    selectKind();

    addChild(new ULabel(URect(2 * m + 2 * b, m, 2 * m + 2 * b + kLabelWidth, m + b), "Curve Kind", 1, 0));

    const int32_t editorTop = m + b + 5;
    editor_ = new PFadeCurveEditor(URect(m, editorTop, m + kEditorWidth, editorTop + kEditorHeight), clip, curve, 1);
    editor_->setCurveFlags(int16_t(editor_->getCurveFlags() | MCurveView::kCreateOnClick));
    editor_->setSizeMode(kFollowAllEdges);
    addChild(editor_);

    if (kind_ == kFadeOut || kind_ == kFadeIn) {
        const int32_t top = editorTop + 103;
        const int32_t pitch = presetPitch(b);
        const int32_t firstIcon = kind_ == kFadeOut ? kFadeOutPresetIcons : kFadeInPresetIcons;
        for (int32_t i = 0; i < kPresetCount; ++i) {
            const int32_t left = m + i * pitch;
            presets_[i] = new UIconSwitch(URect(left, top, left + b, top + b), pushFace, getIcon(firstIcon + i),
                                          kPresetSwitchMode);
            // The tag carries the preset's index: switch 3 reports as 1003, and update() subtracts
            // kFirstPresetTag again.
            presets_[i]->setOwner(this, kFirstPresetTag + i);
            presets_[i]->setSizeMode(kKeepBottom);
            addChild(presets_[i]);
        }
    } else {
        // Envelopes have no preset row; their end points may change level but stay at the two
        // ends.
        editor_->setEndPointMode(MCurveEditor::kEndPointsMoveVertically);
    }

    if (withPresets && curve) {
        const UPresetView::Layout standard =
            UPresetView::layout(m, schemeMetric(1, 24), schemeMetric(3, 20), false);
        const int32_t left = m + kPresetViewLeft, bottom = editorTop + kEditorHeight;
        // A kind outside 0 to 2 falls back to the envelope list, which keeps the index inside the
        // three names.
        const char* list = kPresetLists[kind_ >= kFadeOut && kind_ <= kEnvelope ? kind_ : kEnvelope];
        // Aligned with the editor's bottom edge and 10 to the right of it; the space left above it
        // is what addDefaultButton() uses.
        addChild(new UPresetView(URect(left, bottom - standard.height, left + standard.width, bottom), curve, list,
                                 false));
    }
}

PFadeEditView::~PFadeEditView() { curve_.set(nullptr, nullptr); }

MInterpolator* PFadeEditView::getCurve() const { return dynamic_cast<MInterpolator*>(curve_.getPreset()); }

UIconSwitch* PFadeEditView::getPresetButton(int32_t index) const
{
    return index >= 0 && index < kPresetCount ? presets_[index] : nullptr;
}

// The switch reports to the listener and not to the panel, so its tag may coincide with a preset
// tag, as the fade dialog's 1002 does.
UIconSwitch* PFadeEditView::addRestoreButton(CmObject* listener, int32_t tag)
{
    const int32_t m = margin_, b = side_;
    auto* restore = new UIconSwitch(URect(m + kEditorWidth - b, m, m + kEditorWidth, m + b),
                                    findEditorBitmap("bmPushButton"), getIcon(kRestoreIcon), kPresetSwitchMode);
    restore->setToolTip("Restore");
    restore->setOwner(listener, tag);
    addChild(restore);
    return restore;
}

UView* PFadeEditView::addDefaultButton(CmObject* listener, int32_t tag)
{
    UPresetView* presets = nullptr;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (!presets)
            presets = dynamic_cast<UPresetView*>(child);
    if (!presets || !editor_)
        return nullptr;
    // Takes the preset view's width and the height between the panel's margin and one margin above
    // the editor. With a margin of 8 and the editor's top at 33 that is 8 to 25.
    const URect rect(presets->getFrame().left, margin_, presets->getFrame().right,
                     editor_->getFrame().top - margin_);
    if (rect.getWidth() <= 0 || rect.getHeight() <= 0)
        return nullptr;
    auto* button = new UTextButton(rect, 0, nullptr, "As Default");
    button->setOwner(listener, tag);
    addChild(button);
    return button;
}

// This setter and the ones below pass their value on through the editor and do nothing in a
// factory-made panel, which has none.
void PFadeEditView::setClip(PAudioClip* clip)
{
    if (editor_ && editor_->getClipView())
        editor_->getClipView()->setClip(clip);
}

void PFadeEditView::setStart(int32_t frame)
{
    if (editor_ && editor_->getClipView())
        editor_->getClipView()->setStartFrame(frame);
}

void PFadeEditView::setLength(int32_t frames)
{
    if (editor_ && editor_->getClipView())
        editor_->getClipView()->setFrameCount(frames);
}

void PFadeEditView::setMinPoints(int32_t count)
{
    if (editor_)
        editor_->setMinimumPointCount(int16_t(count));
}

void PFadeEditView::setShowDry(bool show)
{
    if (editor_ && editor_->getClipView())
        editor_->getClipView()->setShowDry(show);
}

void PFadeEditView::selectKind()
{
    // Whatever is not exactly a framed spline, a missing curve included, shows as linear.
    if (kindGroup_)
        kindGroup_->select(isExactly(getCurve(), "MFramedSpline") ? 0 : 1);
}

void PFadeEditView::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender)
        return;
    // The curve may have been replaced by one of the other class, so the kind is read afresh
    // instead of being remembered.
    if (sender == curve_.getPreset()) {
        selectKind();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    const int32_t tag = value->getTag();
    if (tag >= kFirstPresetTag && tag < kFirstPresetTag + kPresetCount) {
        // A report of 0 is ignored, so a switch going back to rest does not lay down the preset
        // again.
        if (value->getValue() != 0)
            applyPreset(getCurve(), kind_, tag - kFirstPresetTag);
    } else if (tag == kKindGroupTag) {
        setCurveKind(value->getValue() != 0);
    }
}

void PFadeEditView::setCurveKind(bool linear)
{
    MInterpolator* curve = getCurve();
    if (!curve)
        return;
    const char* wanted = linear ? "MLinearInterpolator" : "MFramedSpline";
    // Besides saving work, this ends the round trip if the group reports the kind the curve
    // already has.
    if (isExactly(curve, wanted))
        return;
    MInterpolator* replacement = linear ? static_cast<MInterpolator*>(new MLinearInterpolator())
                                        : static_cast<MInterpolator*>(new MFramedSpline());
    // Points and ranges are both carried over before pointsChanged(), so whoever reacts to it
    // finds the new curve complete.
    replacement->copyPoints(*curve);
    replacement->storeRanges(curve->getXMin(), curve->getXMax(), curve->getYMin(), curve->getYMax());
    replacement->pointsChanged();
    curve_.applyTo(replacement, nullptr);
    // Drops the reference from new; the pointers that now show the replacement hold it from here
    // on.
    replacement->release();
}

// Discards the present points and lays the preset between two fixed end points: a fade-in runs
// from 0, 0 to 100, 100, a fade-out from 0, 100 to 100, 0. The curve object stays the same, so its
// kind is kept.
void PFadeEditView::applyPreset(MInterpolator* curve, int32_t kind, int32_t index)
{
    if (!curve || (kind != kFadeOut && kind != kFadeIn) || index < 0 || index >= kPresetCount)
        return;
    const bool in = kind == kFadeIn;
    curve->removeAllPoints();
    curve->addPoint(MPoint(0, in ? 0 : 100));
    const fadepresets::Preset& preset = (in ? fadepresets::kFadeIn : fadepresets::kFadeOut)[index];
    for (int32_t i = 0; i < preset.count; ++i)
        curve->addPoint(MPoint(preset.points[i].x, preset.points[i].y));
    curve->addPoint(MPoint(100, in ? 100 : 0));
    curve->storeRanges(0, 100, 0, 100);
    curve->pointsChanged();
}

void registerFadeEditViewClasses()
{
    registerClass<PFadeEditView>(UView::classRecord(), &createDefaultInstance<PFadeEditView>, 0);
    // Function-local statics, so the hooks are created once even if registration runs again.
    static FInitializer start(&PFadeEditView::loadIcons, "PFadeEditView", nullptr, FHookScope::kProgram);
    static FTerminator stop(&PFadeEditView::freeIcons, "PFadeEditView", FHookScope::kProgram);
}

} // namespace lumetra
