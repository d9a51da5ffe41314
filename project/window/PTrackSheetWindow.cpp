#include "project/window/PTrackSheetWindow.h"

#include <string>

#include "foundation/object/FClass.h"
#include "foundation/messaging/FMessage.h"
#include "model/MRoot.h"
#include "project/document/PArrangement.h"
#include "project/window/PTrackSheet.h"
#include "project/window/PTrackSheetView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScaleView.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr int32_t kRulerHeight = 22;
constexpr int32_t kSeparatorHeight = 4;
constexpr int32_t kGray30 = 5;
constexpr int32_t kBoxWidth = 100;
constexpr int32_t kBoxInset = 50;

CmObject* documentOf(MRoot* root) { return root ? dynamic_cast<PArrangement*>(root->getOwner()) : nullptr; }

} // namespace

PTrackSheetWindow::PTrackSheetWindow(MRoot* root, TTimeValue* domainSource)
    : UDocWindow(URect(100, 100, 580, 300), kStyle, "Track Sheet"), root_(root)
{
    setContentTitle("tracksheet");
    auto* zoom = new UZoomValue(2.0, 7);
    zoom->setZoom(4.0);
    auto* dataZoom = new UZoomValue(0.55, 1);
    dataZoom->setZoom(1.0);

    UScheme* scheme = getScheme();
    const int32_t m = scheme ? scheme->getMetric(SchemeMetric::kMargin) : 8;
    const int32_t r = scheme ? scheme->getMetric(3) : 20;
    const int32_t W = getWidth(), H = getHeight();
    auto* container = new UView(URect(m, 2 * m + r, W - m, H - m), nullptr);
    container->setSizeMode(0xF00);
    const int32_t cw = container->getWidth(), ch = container->getHeight();
    const int32_t rulerTop = kSeparatorHeight + 2;
    ruler_ = new UScaleView(URect(0, rulerTop, cw, rulerTop + kRulerHeight), zoom);
    ruler_->setSizeMode(0x700);
    container->addChild(ruler_);
    // The ruler holds a reference of its own; the view takes over the ones made here.
    view_ = new PTrackSheetView(root, domainSource, zoom, dataZoom, ruler_);
    auto* scroll = new UScrollView(URect(0, rulerTop + kRulerHeight, cw, ch),
                                   UScrollView::kHorizontalBar | UScrollView::kVerticalBar, view_, 0);
    scroll->setSizeMode(0xF00);
    scroll->setBackgroundBrush(UBrush(kGray30));
    container->addChild(scroll);
    ruler_->setScrollValue(scroll->getHScrollValue());
    // The panel above: the page boxes, which the view keeps titled with the page counts.
    auto* panel = new UView(URect(0, 0, W, 2 * m + r), nullptr);
    panel->setSizeMode(0x700);
    int32_t x = m;
    UValueBox* boxes[2] = {};
    for (int i = 0; i < 2; ++i) {
        boxes[i] = new UValueBox(URect(x, m, x + kBoxWidth, m + r), 1, i == 0 ? view_->getYPage() : view_->getXPage(),
                                 i == 0 ? "Y Page (1)" : "X Page (1)", kBoxInset);
        boxes[i]->setSizeMode(0x300);
        panel->addChild(boxes[i]);
        x += kBoxWidth + m;
    }
    view_->setPageBoxes(boxes[1], boxes[0]);
    addChild(panel);
    addChild(container);
    setFocusView(scroll);
    setSizeLimits(URect(250, 150, 30000, 30000));

    if (root_)
        root_->retain();
    if (CmObject* document = documentOf(root_))
        document->addDependent(this);
    takeTitle();
}

PTrackSheetWindow::~PTrackSheetWindow()
{
    if (CmObject* document = documentOf(root_))
        document->removeDependent(this);
    if (root_)
        root_->release();
}

void PTrackSheetWindow::takeTitle()
{
    if (!root_)
        return;
    const std::string title = std::string("Track Sheet of Project - ") + (root_->getName() ? root_->getName() : "");
    setName(title.c_str());
    if (view_)
        view_->invalidateAll();
}

void PTrackSheetWindow::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == documentOf(root_)) {
        takeTitle();
        return;
    }
    UDocWindow::update(sender, hint);
}

void PTrackSheetWindow::onWindowActivated()
{
    UDocWindow::onWindowActivated();
    // The sheet is built when the window first comes to the front, and again after changes.
    if (view_)
        view_->activate(true);
}

bool PTrackSheetWindow::handleMessage(FMessage* message)
{
    if (message && message->is("ModelCompare")) {
        const bool ours = root_ && message->getObject("Model") == static_cast<CmObject*>(root_);
        setMessageAnswer(message, ours ? 1 : 0);
        return ours;
    }
    return UDocWindow::handleMessage(message);
}

bool PTrackSheetWindow::onKeyDown(const UKeyCode& key)
{
    if (view_ && !key.modifiers) {
        switch (key.virtualKey) {
        case UKeyCode::kLeft: view_->getXPage()->decrement(); return true;
        case UKeyCode::kRight: view_->getXPage()->increment(); return true;
        case UKeyCode::kPageUp: view_->getYPage()->decrement(); return true;
        case UKeyCode::kPageDown: view_->getYPage()->increment(); return true;
        default: break;
        }
    }
    return UDocWindow::onKeyDown(key);
}

void registerTrackSheetWindowClasses()
{
    registerClass<PTrackSheetView>(UView::classRecord(), &createDefaultInstance<PTrackSheetView>);
    registerClass<PTrackSheetWindow>(UDocWindow::classRecord(), &createDefaultInstance<PTrackSheetWindow>);
}

} // namespace lumetra
