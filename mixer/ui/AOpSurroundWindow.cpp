/*
 * Opens, saves and restores the windows in which a channel's panner is edited. Surround panners
 * get a display built around AOpSurroundView, and other panners get the controls made for their
 * effect. Either pane retains its operator and registers as its editor, so a second request finds
 * the open pane. The factory saves a window as its channel index and, on restoring, goes from that
 * index to the channel, its panner and a pane.
 */
#include "mixer/ui/AOpSurroundWindow.h"

#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOperatorWindow.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/object/FByteStream.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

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

// A pane that is an operator's editor holds the operator; letting go of one clears the
// other, so the operator never keeps a pane that is gone.
void letGo(UView* pane, AOperator*& held)
{
    if (!held)
        return;
    // Another pane may have become the operator's editor meanwhile, and it must not be cleared.
    if (held->getEditor() == pane)
        held->setEditor(nullptr);
    held->release();
    held = nullptr;
}

void holdAsEditor(UView* pane, AOperator*& held, AOperator* op)
{
    if (op == held)
        return;
    // The new operator is retained before the old one is released, in case the old one held the
    // last reference to it.
    if (op)
        op->retain();
    letGo(pane, held);
    held = op;
    if (held)
        held->setEditor(pane);
}
} // namespace

AOpSurroundDisplay::AOpSurroundDisplay(const URect& frame, AMixerChannel* channel, UValue* x, UValue* y)
    : UBaseView(frame, 0, titled("Surround Panner - ", channel).c_str()), channel_(channel)
{
    view_ = new AOpSurroundView(URect(0, 0, kViewWidth, kViewHeight), channel, false, x, y);
    addChild(view_);
    setContentSize(UPoint(view_->getWidth(), view_->getHeight()));
}

// Without this the operator would keep a pointer to a deleted pane as its editor.
AOpSurroundDisplay::~AOpSurroundDisplay() { letGo(this, op_); }

void AOpSurroundDisplay::attachTo(AOperator* op) { holdAsEditor(this, op_, op); }

// --- AOpPannerEditor -----------------------------------------------------------------------

AOpPannerEditor* AOpPannerEditor::create(AMixerChannel* channel, AOperator* op)
{
    ANEffectInterface* effect = op ? op->getEffect() : nullptr;
    const AOperatorDisplay::ControlsMaker maker = AOperatorDisplay::getControlsMaker();
    UView* content = effect && maker ? maker(effect) : nullptr;
    return content ? new AOpPannerEditor(channel, op, content) : nullptr;
}

AOpPannerEditor::AOpPannerEditor(AMixerChannel* channel, AOperator* op, UView* content)
    : UBaseView(URect(200, 200, 300, 300), 0, titled("Panner - ", channel).c_str()), channel_(channel),
      content_(content)
{
    addChild(content_);
    setContentSize(UPoint(content_->getWidth(), content_->getHeight()));
    holdAsEditor(this, op_, op);
}

AOpPannerEditor::~AOpPannerEditor() { letGo(this, op_); }

// Returns the operator's open editor or makes one. With kStoredKind the new pane gets no window,
// and opening one is left to the caller. A surround display otherwise always opens as a document
// window, so otherKind picks the window type for other panners alone.
UView* openPannerEditor(AMixerChannel* channel, AOperator* op, UValue* x, UValue* y, int32_t otherKind)
{
    if (!op)
        return nullptr;
    if (UView* open = op->getEditor()) {
        // An editor that is not a UBaseView is returned all the same, but is not brought to the
        // front.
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
    // Another kind of panner (a plug-in) shows its effect's controls.
    AOpPannerEditor* editor = AOpPannerEditor::create(channel, op);
    if (editor && otherKind != UBaseView::kStoredKind) {
        editor->openWindow(otherKind, true);
        editor->show();
    }
    return editor;
}

UView* openLinkedPannerEditor(AOperator* op, int32_t otherKind)
{
    AMixerChannel* channel = op ? AOpXYZ::instance().findChannelForInstance(op) : nullptr;
    if (!channel)
        return nullptr;
    AOpSurroundFactory::Channel found;
    const AOpSurroundFactory::ChannelSource source = AOpSurroundFactory::getChannelSource();
    // The source goes by index and may answer with a different channel. Its values would then
    // steer the wrong panner, so they are dropped.
    if (!source || !source(channel->getChannelIndex(), found) || found.channel != channel)
        found = {}; // the view makes values of its own
    return openPannerEditor(channel, op, found.x, found.y, otherKind);
}

// --- AOpSurroundFactory --------------------------------------------------------------------

namespace {
AOpSurroundFactory::ChannelSource gChannelSource = nullptr;
} // namespace

void AOpSurroundFactory::setChannelSource(ChannelSource source) { gChannelSource = source; }
AOpSurroundFactory::ChannelSource AOpSurroundFactory::getChannelSource() { return gChannelSource; }

AOpSurroundFactory* AOpSurroundFactory::instance()
{
    // Created at first use and never deleted, so window managers can keep the pointer until the
    // program ends.
    static AOpSurroundFactory* factory = new AOpSurroundFactory();
    return factory;
}

AOpSurroundDisplay* AOpSurroundFactory::displayOf(UWindow* window)
{
    return window ? dynamic_cast<AOpSurroundDisplay*>(window->getFirstChild()) : nullptr;
}

// Finds panes that are not an AOpSurroundDisplay, by asking which panner has the window's first
// child as its editor.
AOperator* AOpSurroundFactory::pannerOf(UWindow* window)
{
    return window ? AOpXYZ::instance().findOperatorWithEditor(window->getFirstChild()) : nullptr;
}

bool AOpSurroundFactory::isFactoryOf(UWindow* window) const
{
    return displayOf(window) != nullptr || pannerOf(window) != nullptr;
}

bool AOpSurroundFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context)
{
    AMixerChannel* channel = nullptr;
    if (AOpSurroundDisplay* display = displayOf(window))
        channel = display->getChannel();
    else if (AOperator* panner = pannerOf(window))
        channel = AOpXYZ::instance().findChannelForInstance(panner);
    // A window without a channel is saved with index 0, the same as the first channel.
    const int32_t index = channel ? channel->getChannelIndex() : 0;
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
    // Remembers whether the pane comes from this call, since only such a pane may be released
    // below.
    const bool made = pane == nullptr;
    if (made)
        pane = dynamic_cast<UBaseView*>(openPannerEditor(found.channel, op, found.x, found.y, UBaseView::kStoredKind));
    if (!pane)
        return nullptr;
    // A pane just made with kStoredKind has no window yet, and an editor that was already open
    // usually does.
    if (!pane->getOwnWindow())
        pane->openWindow(UBaseView::kStoredKind, false);
    UWindow* window = pane->getOwnWindow();
    // Releasing the pane also ends its role as the operator's editor, through its destructor.
    if (!window && made)
        pane->release(); // no window took it: it is no editor either
    return window;
}

// The index cannot be passed as an argument, so the restore methods leave it in pending_ before
// they call the base class.
UWindow* AOpSurroundFactory::createWindow(CmObject*) { return reopen(pending_); }

UWindow* AOpSurroundFactory::restoreWindowFromStream(FByteStream& stream, CmObject* context)
{
    int32_t first = 0, index = 0;
    // Both numbers must be readable, but just the second, the channel index, is used.
    if (!stream.readInt32(first) || !stream.readInt32(index))
        return nullptr;
    pending_ = index;
    return UWindowFactory::restoreWindowFromStream(stream, context);
}

UWindow* AOpSurroundFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject* context)
{
    // Limits the number before narrowing it to 32 bits: -5 becomes 0, and 2147483648 becomes
    // 2147483647 instead of turning negative.
    pending_ = int32_t(std::clamp<int64_t>(attributes.getInt(kChannelKey), 0, INT32_MAX));
    return UWindowFactory::restoreWindowFromAttributes(attributes, context);
}

// The hook is a static local, so calling this again does not install a second one.
void installSurroundFactory()
{
    // Each program's start: the window manager it works with lists the factory, also a
    // manager made after the factory was.
    static FInitializer hook(
        [] {
            AOpSurroundFactory* factory = AOpSurroundFactory::instance();
            UWindowManager* windows = UWindowManager::getInstance();
            // The hook can run more than once against the same manager, and this check keeps the
            // factory from being listed twice.
            if (!windows->findFactoryById(factory->getFactoryId()))
                windows->addFactory(factory);
            return true;
        },
        "AOpSurroundView", nullptr, FHookScope::kProgram);
}

void registerSurroundDisplayClass()
{
    registerClass<AOpSurroundDisplay>(UBaseView::classRecord(), &createDefaultInstance<AOpSurroundDisplay>);
    registerClass<AOpPannerEditor>(UBaseView::classRecord(), &createDefaultInstance<AOpPannerEditor>);
}

} // namespace lumetra
