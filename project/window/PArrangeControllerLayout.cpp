// The project window's content: the track controls column with the record-information line
// on the left, the ruler and the track views on the right, a separator between them.

#include "project/window/PArrangeController.h"

#include "editors/timeview/PTimeEditController.h"
#include "framework/editors/GEditController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "model/MTrackEvent.h"
#include "editors/tracklist/rows/PArrangeOverview.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControlMemory.h"
#include "editors/eventframework/MTimeEditController.h"
#include "model/MContext.h"
#include "project/document/PArrangement.h"
#include "ui/windows/UWindow.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/USeparatorView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {

namespace {

int32_t scrollBarWidth()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
}

UScrollView* lastScrollView(UView* parent)
{
    std::vector<UView*> children;
    parent->getChildren(children);
    for (auto at = children.rbegin(); at != children.rend(); ++at)
        if ((*at)->isA("UScrollView"))
            return static_cast<UScrollView*>(*at);
    return nullptr;
}

} // namespace

URect PArrangeController::defaultFrame()
{
    URect area = UDesktop::getAvailableRect();
    // Without a window server: the size the window had before there was a desktop to fill.
    if (area.isEmpty())
        area = URect(0, UWindow::kMenuBarOffset, 640, UWindow::kMenuBarOffset + 400);
    // The content inside the server's frame, widened by what the controller takes off its
    // frame for the content.
    const URect content(area.left + UWindow::kBorderWidth, area.top + UWindow::kTitleBarHeight,
                        area.right - UWindow::kBorderWidth, area.bottom - UWindow::kBorderWidth);
    return URect(content.left - GEditController::kContentLeft, content.top - GEditController::kContentTop,
                 content.right + GEditController::kContentRight, content.bottom + GEditController::kContentBottom);
}

UWindow* PArrangeController::createProjectWindow(PArrangement* document)
{
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return nullptr;
    auto* context = new MEditContext(root);
    auto* editor = new MTimeEditController();
    editor->addContext(context);
    auto* unit = new PArrangeController(context);
    editor->addUnit(unit);
    unit->release();
    context->release();
    UWindow* window =
        editor->createWindow(defaultFrame(), UWindow::kStyleCloseBox | UWindow::kStyleZoomBox | UWindow::kStyleResizable);
    // The window keeps its controller from here on.
    editor->release();
    // Opened on the desktop: the Window menu and the windows browser list it from now on.
    if (UDesktop* desktop = UDesktop::getDesktop(); desktop && window)
        desktop->attachWindow(window);
    return window;
}

int32_t PArrangeController::leftColumnWidth(const UFont& font)
{
    // The centred text keeps a pixel clear at either end.
    const std::string widest = formatRecordLine(192000.0f, 32, 9999, 59);
    return std::max(kLeftColumnWidth, measureTextWidth(font, widest.c_str()) + 2);
}

UView* PArrangeController::createView(const URect& contentRect)
{
    const int32_t W = contentRect.getWidth(), H = contentRect.getHeight(), m6 = scrollBarWidth();
    auto* frame = new PTimeEditFrame(contentRect, this);
    setFrame(frame);
    MRoot* root = getRoot();
    // One entry per track event before the rows are made.
    if (root && trackList_) {
        if (MDataNode* node = root->getNode()) {
            node->setChangeFlags(MDataNode::kChangedEvents);
            trackList_->update(root, 1);
            node->clearChangeFlags(MDataNode::kChangedEvents);
            node->changed(1);
        }
    }

    // The left column: the controls, scrolled with the track views, and the record line.
    UScheme* scheme = UScheme::getCurrentScheme();
    recordInfoText_->setText("");
    recordLine_ = new UTransparentTextDisplay(URect(0, H - m6, kLeftColumnWidth, H), 0, recordInfoText_, nullptr, 0);
    if (scheme) {
        UFont font = scheme->getFont(5);
        font.color = scheme->getColor(10);
        recordLine_->setFont(font);
        recordLine_->setTextBrush(scheme->getBrush(34));
    }
    recordLine_->setSizeMode(0x800);
    // The column as wide as the line needs in the font it draws in.
    const int32_t left = leftColumnWidth(recordLine_->getEffectiveFont());
    recordLine_->setFrame(URect(0, H - m6, left, H), false);
    controlList_ = new PTrackControlList(URect(0, 0, left - (kLeftColumnWidth - kControlsWidth), H), trackList_);
    controlList_->setSizeMode(0x500);
    leftColumn_ = new UView(URect(0, 0, left, H), nullptr);
    leftColumn_->setSizeMode(0xa00);
    const int32_t background = findColorElement("trackControlBack");
    auto* controls = new UScrollView(URect(0, kRulerHeight, left, H - m6), background >= 0 ? 16 : 0x50,
                                     controlList_, 0);
    if (background >= 0 && scheme)
        controls->setBackgroundBrush(UBrush(scheme->getColor(background)));
    controls->setSizeMode(0xf00);
    if (trackList_)
        controls->setVScrollValue(trackList_->getScrollValue());
    leftColumn_->addChild(controls);

    leftColumn_->addChild(recordLine_);
    updateRecordInfo();
    frame->addChild(leftColumn_);

    // The right pane: the ruler above the track views.
    // The separator's own width lies between the two.
    rightPane_ = new UView(URect(left + USeparatorView::getThickness(), 0, W, H), nullptr);
    const int32_t paneWidth = rightPane_->getWidth(), paneHeight = rightPane_->getHeight();
    auto* editor = dynamic_cast<PTimeEditController*>(getController());
    if (editor)
        if (UView* ruler = editor->createTimeScaleView(URect(0, 0, paneWidth, kRulerHeight)))
            rightPane_->addChild(ruler);
    MEditContext* context = getContext(0);
    trackViewList_ = new PTrackViewList(trackList_, context);
    if (trackList_)
        trackViewList_->setObserved(trackList_->getScale());
    if (PTimeEditController::createScrollFrame(this, rightPane_, trackViewList_,
                                               URect(0, kRulerHeight, paneWidth, paneHeight - m6),
                                               PTimeEditController::kVerticalScrollBar |
                                                   PTimeEditController::kKeepHeight)) {
        UScrollView* scroll = lastScrollView(rightPane_);
        if (scroll && trackList_) {
            scroll->setVScrollValue(trackList_->getScrollValue());
            if (editor)
                editor->setScrollView(scroll);
            if (UView* bar = scroll->getVScrollBar()) {
                // The bar leaves 60 pixels above to the zoom slider and 105 below to the
                // controls memory and the track height slider.
                URect f = bar->getFrame();
                const URect whole = f;
                f.top += kBarMarginTop;
                f.bottom -= kBarMarginBottom;
                bar->setFrame(f, false);
                // The rows' vertical zoom: the track heights' scale.
                UScale* rows = trackList_->getScale();
                auto* zoom = new USlider(URect(whole.left, whole.top, whole.right, whole.top + kZoomSliderHeight), 1,
                                         rows ? rows->getZoomValue() : nullptr);
                zoom->setSizeMode(0x600);
                scroll->addChild(zoom);
                auto* memory = new PTrackControlMemory(
                    URect(whole.left, f.bottom, whole.right, f.bottom + kMemoryHeight), trackList_);
                memory->setSizeMode(0xc00);
                scroll->addChild(memory);
                auto* height = new USlider(URect(whole.left, f.bottom + kMemoryHeight, whole.right,
                                                 f.bottom + kMemoryHeight + kHeightSliderHeight),
                                           0x101, trackList_->getHeightValue());
                height->setSizeMode(0xc00);
                scroll->addChild(height);
            }
        }
    }
    // Below the track views the editor's own bar: the horizontal scroll bar and the time zoom.
    if (editor)
        editor->createBottomBar(URect(0, 0, paneWidth, paneHeight - m6), rightPane_);
    frame->addChild(rightPane_);

    separator_ = new USeparatorView(leftColumn_, rightPane_, 0x20);
    separator_->setFirstMinimum(0);
    separator_->setSecondMinimum(2 * m6);
    frame->addChild(separator_);
    return frame;
}

void PArrangeController::showInspector(bool show)
{
    UView* frame = getFrame();
    if (show == (inspector_ != nullptr) || !frame)
        return;
    if (show) {
        // The frame holds the shown inspector; taken out, it is released here.
    inspector_ = new PInspectorInfoView(URect(0, kRulerHeight, kInspectorWidth, frame->getHeight()),
                                            inspectorState_);
        const int32_t background = findColorElement("trackControlBack");
        if (UScheme* scheme = UScheme::getCurrentScheme(); scheme && background >= 0) {
            const UBrush brush(scheme->getColor(background));
            inspector_->setBackgroundBrush(&brush);
        }
        inspector_->setSizeMode(0xa00);
        frame->insertChildShifting(inspector_, 0, UView::kShiftTowardsEnd);
        updateInspector();
        return;
    }
    frame->removeChildShifting(inspector_, 0, UView::kShiftTowardsEnd);
    inspector_->setObject(nullptr);
    inspector_->release();
    inspector_ = nullptr;
}

void PArrangeController::updateInspector()
{
    if (!inspector_)
        return;
    PTrackListEntry* first = trackList_ ? trackList_->getFirstSelected() : nullptr;
    MTrackEvent* track = first ? first->getTrackEvent() : nullptr;
    // A selected lane shows its own panel (its parameter, read and write): no track's
    // inspector here shows its lanes, so none takes a lane's place.
    // Another project's track is never shown.
    if (track && !(track->getRoot() && track->getRoot()->isActiveRoot()))
        track = nullptr;
    if (inspector_->getObject() != track)
        inspector_->setObject(track);
}

UView* PArrangeController::createOverview(const URect& rect, bool& alwaysShown, int32_t width)
{
    (void)width;
    alwaysShown = false;
    auto* frame = new UFrame(rect, 0, nullptr);
    // The strip keeps a time scale of its own that follows the editor's range.
    URect inner(UFrame::kInset, UFrame::kInset, rect.getWidth() - UFrame::kInset, rect.getHeight() - UFrame::kInset);
    auto* overview = new PArrangeOverview(inner, trackList_, getContext(0),
                                          dynamic_cast<PTimeEditController*>(getController()));
    overview->setSizeMode(0xf00);
    frame->addChild(overview);
    return frame;
}

} // namespace lumetra
