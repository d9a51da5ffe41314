#include "mixer/ui/AOpSurroundWindow.h"

#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/AOpSurroundView.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/object/FByteStream.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstdint>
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
        if (otherKind != UBaseView::kStoredKind) {
            display->openWindow(UBaseView::kDocumentWindow, true);
            display->show();
        }
        return display;
    }
    // Another kind of panner brings its own editor; none is built yet, and an editor pane
    // that cannot take itself off its operator must not become one.
    (void)otherKind;
    return nullptr;
}

// --- AOpSurroundFactory --------------------------------------------------------------------

namespace {
AOpSurroundFactory::ChannelSource gChannelSource = nullptr;
} // namespace

void AOpSurroundFactory::setChannelSource(ChannelSource source) { gChannelSource = source; }

AOpSurroundFactory* AOpSurroundFactory::instance()
{
    static AOpSurroundFactory* factory = new AOpSurroundFactory();
    return factory;
}

AOpSurroundDisplay* AOpSurroundFactory::displayOf(UWindow* window)
{
    return window ? dynamic_cast<AOpSurroundDisplay*>(window->getFirstChild()) : nullptr;
}

bool AOpSurroundFactory::isFactoryOf(UWindow* window) const { return displayOf(window) != nullptr; }

bool AOpSurroundFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context)
{
    AOpSurroundDisplay* display = displayOf(window);
    const int32_t index = display && display->getChannel() ? display->getChannel()->getChannelIndex() : 0;
    if (!attributes.setInt(kChannelKey, index))
        return false;
    return UWindowFactory::saveWindowAttributes(window, attributes, context);
}

UWindow* AOpSurroundFactory::reopen(int32_t index)
{
    Channel found;
    if (!gChannelSource || !gChannelSource(std::max(0, index), found) || !found.channel)
        return nullptr;
    AOperator* op = AOpXYZ::instance().findInstanceForChannel(found.channel);
    if (!op)
        return nullptr;
    auto* pane = dynamic_cast<UBaseView*>(op->getEditor());
    const bool made = pane == nullptr;
    if (made)
        pane = dynamic_cast<UBaseView*>(openPannerEditor(found.channel, op, found.x, found.y, UBaseView::kStoredKind));
    if (!pane)
        return nullptr;
    if (!pane->getOwnWindow())
        pane->openWindow(UBaseView::kStoredKind, false);
    UWindow* window = pane->getOwnWindow();
    if (!window && made)
        pane->release(); // no window took it: it is no editor either
    return window;
}

UWindow* AOpSurroundFactory::createWindow(CmObject*) { return reopen(pending_); }

UWindow* AOpSurroundFactory::restoreWindowFromStream(FByteStream& stream, CmObject* context)
{
    int32_t first = 0, index = 0;
    if (!stream.readInt32(first) || !stream.readInt32(index))
        return nullptr;
    pending_ = index;
    return UWindowFactory::restoreWindowFromStream(stream, context);
}

UWindow* AOpSurroundFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject* context)
{
    pending_ = int32_t(std::clamp<int64_t>(attributes.getInt(kChannelKey), 0, INT32_MAX));
    return UWindowFactory::restoreWindowFromAttributes(attributes, context);
}

void installSurroundFactory()
{
    static FInitializer hook(
        [] {
            AOpSurroundFactory::instance();
            return true;
        },
        "AOpSurroundView");
}

void registerSurroundDisplayClass()
{
    registerClass<AOpSurroundDisplay>(UBaseView::classRecord(), &createDefaultInstance<AOpSurroundDisplay>);
}

} // namespace lumetra
