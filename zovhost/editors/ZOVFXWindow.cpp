// The effect windows of the mixer: rows made by the slot-rack maker, stacked from the top
// on every "UpdateView" so that a rack that grew pushes the rows below it down.

#include "zovhost/editors/ZOVFXWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Runs the mixer's effect windows: a pane stacks one rack per slot, and the hooks at the end open,
// find, update and close panes for the mixer. A pane built for a kind enters the list of open
// panes in its constructor and leaves it in its destructor, and the hooks find it there by class
// name. An "UpdateView" message rebuilds the racks and stacks them again. Requests the hooks don't
// know go on to those installed before them, so registration saves the old hooks before it sets
// its own.
ZOVSlotRack::Maker gMaker = nullptr;
// Only the plain strip uses this height; with the picture, the strip is as high as the picture.
constexpr int32_t kSeparatorHeight = 20;
constexpr int32_t kSeparatorPicture = 18719;

// The master gain strip's picture, from the "ZOVFXWindow" start-up hook to its shut-down hook.
UBitmap* gSeparator = nullptr;

bool loadSeparatorPicture()
{
    // A repeated call keeps the bitmap already loaded instead of dropping the pointer to it.
    if (gSeparator == nullptr)
        gSeparator = new UBitmapResource(kSeparatorPicture);
    return true;
}

bool releaseSeparatorPicture()
{
    editor_support::releaseBitmaps(&gSeparator, 1);
    return true;
}

const char* translate(const char* text) { return UTranslator::instance().translate(text); }

// The panes open now, so that the mixer can find one by class.
std::vector<ZOVFXWindow*>& openPanes()
{
    // Built on the first call, so the list exists for whichever pane is constructed first.
    static std::vector<ZOVFXWindow*> panes;
    return panes;
}

} // namespace

// --- ZOVSlotRack -------------------------------------------------------------------------

const char* ZOVSlotRack::rowElement(int32_t kind)
{
    switch (kind) {
    case kSendEffectKind:
        return "ZOVSendSlot";
    case kMasterEffectKind:
        return "ZOVMasterSlot";
    case kInstrumentKind:
        return "ZOVInstrumentSlot";
    default:
        return "";
    }
}

// The rack starts empty; its label comes with the first rebuild, which layoutRows runs.
ZOVSlotRack::ZOVSlotRack(const URect& frame, int32_t kind, int32_t argument, int32_t slot)
    : UView(frame, rowElement(kind)), kind_(kind), argument_(argument), slot_(slot)
{
}

void ZOVSlotRack::rebuild(int32_t kind)
{
    kind_ = kind;
    // The children are copied to a list of their own first, because removing them changes what the
    // rack holds.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    AFxManager* manager = AFxManager::get();
    ANEffect* effect = manager != nullptr ? manager->getEffect(kind, 0, slot_) : nullptr;
    // Slots count from 0 and labels from 1: slot 1 without an effect, or without an effect
    // manager, reads "2  No Effect" before translation.
    std::string text = std::to_string(slot_ + 1) + "  ";
    text += effect != nullptr ? effect->getInstanceName() : std::string(translate("No Effect"));
    addChild(new ULabel(URect(4, 4, kWidth - 4, kHeight - 4), text.c_str(), 0, 0));
    // The place stays and the size becomes 290 by 25, whatever it was before. layoutRows reads
    // this size to place the next row.
    setFrame(URect(getFrame().left, getFrame().top, getFrame().left + kWidth, getFrame().top + kHeight), true);
}

void ZOVSlotRack::setMaker(Maker maker) { gMaker = maker; }

// A maker may return null for a slot; the plain rack then steps in, so the caller gets a rack
// either way.
ZOVSlotRack* ZOVSlotRack::make(const URect& frame, int32_t kind, int32_t argument, int32_t slot)
{
    if (gMaker != nullptr)
        if (ZOVSlotRack* rack = gMaker(frame, kind, argument, slot))
            return rack;
    return new ZOVSlotRack(frame, kind, argument, slot);
}

// --- ZOVFXWindow -------------------------------------------------------------------------

const char* ZOVFXWindow::titleOf(int32_t kind)
{
    switch (kind) {
    case kSendEffectKind:
        return translate("ZOV Send Effects");
    case kMasterEffectKind:
        return translate("ZOV Master Effects");
    case kInstrumentKind:
        return translate("ZOV Instruments");
    default:
        return "";
    }
}

ZOVFXWindow::ZOVFXWindow(ZOVMixerDevice* owner, int32_t kind, int32_t argument)
    : UBaseView(URect(0, 0, 150, 150), kWindowStyle, nullptr), owner_(owner), kind_(kind), argument_(argument)
{
    setName(titleOf(kind));
    const int32_t rows = kind == kSendEffectKind ? 4 : 2;
    URect frame(0, 0, ZOVSlotRack::kWidth, ZOVSlotRack::kHeight);
    for (int32_t slot = 0; slot < rows; ++slot) {
        // The gain strip goes between the two master slots. Its top is 25, the bottom of the first
        // rack; with the plain strip of 20 the second rack starts at 45.
        if (kind == kMasterEffectKind && slot == 1) {
            const URect strip(0, frame.top, ZOVSlotRack::kWidth, frame.top + kSeparatorHeight);
            // The picture at its own size; a plain strip of the same size when it is missing.
            UBitmap* picture = editor_support::drawable(gSeparator);
            UView* separator = picture != nullptr ? static_cast<UView*>(new UImage(URect(strip.left, strip.top, 0, 0), picture))
                                                  : new UFrame(strip, 0, nullptr);
            // Taken from the view and not from kSeparatorHeight, because the picture may have
            // another height, and both the label and the next rack follow it.
            const int32_t height = separator->getHeight();
            auto* label = new ULabel(URect(0, 3, separator->getWidth(), height - 3), translate("Master Gain"), 1, 0);
            if (UScheme* scheme = UScheme::getCurrentScheme()) {
                UFont font = scheme->getFont(2);
                font.setColor(UColor(1));
                label->setFont(font);
            }
            separator->addChild(label);
            addChild(separator);
            frame.offset(0, height);
        }
        // Only instrument racks receive the window's argument; the others get 0.
        addChild(ZOVSlotRack::make(frame, kind, kind == kInstrumentKind ? argument_ : 0, slot));
        frame.offset(0, ZOVSlotRack::kHeight);
    }
    // The list holds a bare pointer, which stays valid because the destructor takes it out again.
    openPanes().push_back(this);
    layoutRows();
}

ZOVFXWindow::~ZOVFXWindow()
{
    auto& panes = openPanes();
    // A pane made by the default constructor was not entered; nothing matches then and the erase
    // is empty.
    panes.erase(std::remove(panes.begin(), panes.end(), this), panes.end());
}

void ZOVFXWindow::layoutRows()
{
    // Without the effect manager the rows keep the places the constructor gave them and are not
    // rebuilt.
    if (AFxManager::get() == nullptr || getChildCount() == 0)
        return;
    std::vector<UView*> children;
    getChildren(children);
    int32_t y = 0, right = 0;
    for (UView* child : children) {
        // The rebuild has to come before the frame is read, since it may change the rack's height.
        // The gain strip is no rack and keeps its size.
        if (auto* rack = dynamic_cast<ZOVSlotRack*>(child))
            rack->rebuild(kind_);
        const URect& f = child->getFrame();
        setChildFrame(child, URect(f.left, y, f.left + f.getWidth(), y + f.getHeight()), true);
        // The next row starts where this one ends: a rack that grew from 25 to 60 moves those
        // below it down by 35.
        y = child->getFrame().bottom;
        right = child->getFrame().right;
    }
    setContentSize(UPoint(right, y));
}

bool ZOVFXWindow::handleMessage(FMessage* message)
{
    // The base class gets the message as well, after the layout.
    if (message != nullptr && message->is("UpdateView"))
        layoutRows();
    return UBaseView::handleMessage(message);
}

// --- the mixer's window kinds --------------------------------------------------------------

const char* effectWindowClass(int32_t mixerKind)
{
    switch (mixerKind) {
    case 1001:
        return "ZOVFXWindow";
    case 1002:
        return "ZOVMFXWindow";
    case 1009:
        return "ZOVSynFXWindow";
    default:
        return nullptr;
    }
}

// Has to know the same kinds as effectWindowClass: openWindow takes a class name as proof that a
// pane comes back and uses the pane without a null test.
ZOVFXWindow* makeEffectWindow(ZOVMixerDevice* owner, int32_t mixerKind)
{
    switch (mixerKind) {
    case 1001:
        return new ZOVFXWindow(owner, kSendEffectKind, 0);
    case 1002:
        return new ZOVMFXWindow(owner);
    case 1009:
        return new ZOVSynFXWindow(owner, 0);
    default:
        return nullptr;
    }
}

namespace {

// The hooks found at registration. Any of them may be null, so each is tested before it is called.
ZOVMixerHooks gPrevious;

ZOVFXWindow* findPane(const char* windowClass)
{
    // Compares the class of the object itself, so a ZOVMFXWindow is not found under the name of
    // its base. Among several panes of one class, the first constructed is returned.
    for (ZOVFXWindow* pane : openPanes())
        if (windowClass != nullptr && std::strcmp(pane->getClassName(), windowClass) == 0)
            return pane;
    return nullptr;
}

bool isOurs(const char* windowClass)
{
    // Each kind listed here needs a name from effectWindowClass, since strcmp can't take null.
    for (int32_t kind : {1001, 1002, 1009})
        if (windowClass != nullptr && std::strcmp(effectWindowClass(kind), windowClass) == 0)
            return true;
    return false;
}

bool openWindow(ZOVMixerDevice& device, int32_t kind)
{
    // The input window is not a ZOVFXWindow and tracks its own open instance, so it is handled
    // before the class lookup.
    if (kind == 1006) {
        if (SvInputWindow* open = SvInputWindow::getOpen()) {
            open->bringToFront();
            return true;
        }
        (new SvInputWindow())->openWindow(UBaseView::kStoredKind, true);
        return true;
    }
    const char* windowClass = effectWindowClass(kind);
    if (windowClass == nullptr)
        return gPrevious.openWindow != nullptr && gPrevious.openWindow(device, kind);
    if (ZOVFXWindow* open = findPane(windowClass)) {
        open->bringToFront();
        return true;
    }
    // The pointer is not kept here: the constructor has listed the pane, and the next request for
    // this kind brings it to the front.
    ZOVFXWindow* pane = makeEffectWindow(&device, kind);
    pane->openWindow(UBaseView::kStoredKind, true);
    return true;
}

UWindow* getOpenWindow(int32_t kind)
{
    if (kind == 1006) {
        SvInputWindow* open = SvInputWindow::getOpen();
        return open != nullptr ? open->getWindow() : nullptr;
    }
    const char* windowClass = effectWindowClass(kind);
    if (windowClass == nullptr)
        return gPrevious.getOpenWindow != nullptr ? gPrevious.getOpenWindow(kind) : nullptr;
    ZOVFXWindow* open = findPane(windowClass);
    return open != nullptr ? open->getWindow() : nullptr;
}

bool isWindowOpen(const char* windowClass)
{
    // isOurs knows only the three effect windows, so without this test the question would go on to
    // the previous hooks.
    if (windowClass != nullptr && std::strcmp(windowClass, "SvInputWindow") == 0)
        return SvInputWindow::getOpen() != nullptr;
    if (isOurs(windowClass))
        return findPane(windowClass) != nullptr;
    return gPrevious.isWindowOpen != nullptr && gPrevious.isWindowOpen(windowClass);
}

void closeWindow(const char* windowClass)
{
    if (windowClass != nullptr && std::strcmp(windowClass, "SvInputWindow") == 0) {
        if (SvInputWindow* open = SvInputWindow::getOpen())
            open->closeWindow();
        return;
    }
    if (!isOurs(windowClass)) {
        if (gPrevious.closeWindow != nullptr)
            gPrevious.closeWindow(windowClass);
        return;
    }
    if (ZOVFXWindow* pane = findPane(windowClass))
        pane->closeWindow();
}

void updateWindow(const char* windowClass, const char* message)
{
    if (windowClass != nullptr && std::strcmp(windowClass, "SvInputWindow") == 0) {
        // Any update rebuilds the input window's rows; the message text is not looked at.
        if (SvInputWindow* open = SvInputWindow::getOpen())
            open->buildRows();
        return;
    }
    if (!isOurs(windowClass)) {
        if (gPrevious.updateWindow != nullptr)
            gPrevious.updateWindow(windowClass, message);
        return;
    }
    if (ZOVFXWindow* pane = findPane(windowClass)) {
        // The message is counted: this function holds the reference from new and drops it once the
        // pane has handled the message. A null text becomes an empty name.
        auto* m = new FMessage(message != nullptr ? message : "");
        pane->handleMessage(m);
        m->release();
    }
}

void updateEffectView(ANEffect* effect, const char* message)
{
    // The pane comes from the effect itself, not from the list of open panes. Without an effect or
    // a pane the previous hook gets the call, possibly with a null effect.
    UView* pane = effect != nullptr ? effect->getEditorPane() : nullptr;
    if (pane == nullptr) {
        if (gPrevious.updateEffectView != nullptr)
            gPrevious.updateEffectView(effect, message);
        return;
    }
    auto* m = new FMessage(message != nullptr ? message : "");
    pane->handleMessage(m);
    m->release();
}

} // namespace

void registerZOVFXWindows()
{
    registerClass<ZOVSlotRack>(UView::classRecord(), &createDefaultInstance<ZOVSlotRack>);
    registerClass<ZOVFXWindow>(UBaseView::classRecord(), &createDefaultInstance<ZOVFXWindow>);
    registerClass<ZOVMFXWindow>(ZOVFXWindow::classRecord(), &createDefaultInstance<ZOVMFXWindow>);
    registerClass<ZOVSynFXWindow>(ZOVFXWindow::classRecord(), &createDefaultInstance<ZOVSynFXWindow>);
    registerClass<ZOVIFXWindow>(ZOVFXWindow::classRecord(), &createDefaultInstance<ZOVIFXWindow>);
    // Both statics are made on the first call only and tie the gain strip's picture to the
    // program's start-up and shut-down.
    static FInitializer start(&loadSeparatorPicture, "ZOVFXWindow", nullptr, FHookScope::kProgram);
    static FTerminator stop(&releaseSeparatorPicture, "ZOVFXWindow", FHookScope::kProgram);
    // Run this once: a second call would save the functions below as the previous hooks, and a
    // request they pass on would then come back to themselves without end.
    gPrevious = ZOVMixerDevice::hooks();
    // Starting from a copy leaves the hooks not set below, such as createSlotView, as they were.
    ZOVMixerHooks hooks = gPrevious;
    hooks.openWindow = &openWindow;
    hooks.getOpenWindow = &getOpenWindow;
    hooks.isWindowOpen = &isWindowOpen;
    hooks.closeWindow = &closeWindow;
    hooks.updateWindow = &updateWindow;
    hooks.updateEffectView = &updateEffectView;
    ZOVMixerDevice::setHooks(hooks);
}

} // namespace lumetra
