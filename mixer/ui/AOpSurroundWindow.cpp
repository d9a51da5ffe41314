#include "mixer/ui/AOpSurroundWindow.h"

#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/AOpSurroundView.h"

#include <string>

namespace lumetra {

namespace {
std::string titled(const char* prefix, AMixerChannel* channel)
{
    std::string title = UTranslator::instance().translate(prefix);
    if (channel)
        title += channel->getChannelName();
    return title;
}
} // namespace

AOpSurroundDisplay::AOpSurroundDisplay(const URect& frame, AMixerChannel* channel, UValue* x, UValue* y)
    : UBaseView(frame, 0, titled("Surround Panner - ", channel).c_str()), channel_(channel)
{
    view_ = new AOpSurroundView(URect(0, 0, kViewWidth, kViewHeight), channel, false, x, y);
    addChild(view_);
    setContentSize(UPoint(view_->getWidth(), view_->getHeight()));
}

AOpSurroundDisplay::~AOpSurroundDisplay()
{
    if (!op_)
        return;
    if (op_->getEditor() == this)
        op_->setEditor(nullptr);
    op_->release();
}

void AOpSurroundDisplay::attachTo(AOperator* op)
{
    if (op == op_)
        return;
    if (op)
        op->retain();
    if (op_) {
        if (op_->getEditor() == this)
            op_->setEditor(nullptr);
        op_->release();
    }
    op_ = op;
    if (op_)
        op_->setEditor(this);
}

UView* openPannerEditor(AMixerChannel* channel, AOperator* op, UValue* x, UValue* y, int32_t otherKind)
{
    if (!op)
        return nullptr;
    if (UView* open = op->getEditor()) {
        if (auto* pane = dynamic_cast<UBaseView*>(open))
            pane->bringToFront();
        return open;
    }
    if (dynamic_cast<AOpSurround*>(op)) {
        auto* display = new AOpSurroundDisplay(URect(40, 40, 200, 300), channel, x, y);
        display->attachTo(op);
        display->openWindow(UBaseView::kDocumentWindow, true);
        display->show();
        return display;
    }
    // Another kind of panner brings its own editor; none is built yet, and an editor pane
    // that cannot take itself off its operator must not become one.
    (void)otherKind;
    return nullptr;
}

namespace {
CmObject* createSurroundDisplay() { return new AOpSurroundDisplay(); }
} // namespace

void registerSurroundDisplayClass()
{
    registerClass<AOpSurroundDisplay>(UBaseView::classRecord(), &createSurroundDisplay);
}

} // namespace lumetra
