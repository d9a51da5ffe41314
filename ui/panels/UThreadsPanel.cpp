/*
 * Shows the load of each registered thread as a row of meters. The panel signs up with the
 * controller for idle messages; when enough time has passed, one of them updates the registry's
 * loads and redraws the window at once, and the view then reads names and loads under the
 * registry's lock. Both sides look the registry up each time and cope with there being none.
 */
#include "ui/panels/UThreadsPanel.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/threads/FThread.h"
#include "foundation/threads/FThreadRegistry.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <cinttypes>
#include <mutex>

namespace lumetra {

namespace {
UTranslatedString kTitle{"Performance"};
int32_t gLastRefresh = 0;
constexpr int32_t kMeterInset = 2;
} // namespace

UThreadsView::UThreadsView(const URect& frame) : UView(frame, nullptr) {}

UThreadsView::~UThreadsView() = default;

void UThreadsView::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const int32_t w = getWidth(), h = getHeight();
    port.setBrush(UBrush(0));
    port.fillRect(URect(0, 0, w, h));
    FThreadRegistry* registry = FThreadRegistry::find();
    if (!registry)
        return;
    // Held for the whole drawing: threads may enter or leave from other threads meanwhile.
    std::lock_guard<FLock> guard(registry->getLock());
    const int32_t n = registry->getCount();
    // Besides having nothing to draw, an empty registry would make the row height below divide by
    // zero.
    if (n == 0)
        return;
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    // Whole pixels only: 5 threads in a height of 148 get 29 each, and the last 3 pixels keep the
    // background.
    const int32_t rowHeight = h / n;
    for (int32_t i = 0; i < n; ++i) {
        FThread* thread = registry->getThread(i);
        CmStr text(thread ? thread->getName() : nullptr);
        // An unnamed thread is labelled with its handle in hexadecimal, and an empty slot reads
        // "Thread 0".
        if (text.isEmpty())
            text.format("Thread %" PRIXPTR, reinterpret_cast<uintptr_t>(thread ? thread->getHandle() : nullptr));
        URect row(0, i * rowHeight, w, (i + 1) * rowHeight);
        row.inset(kMeterInset, kMeterInset);
        scheme->drawMeter(&port, row, registry->getLoad(i), text.text());
    }
}

UThreadsPanel::UThreadsPanel() : UPanel(URect(50, 50, 250, 198), kStyle, kTitle.getText())
{
    addChild(new UThreadsView(URect(0, 0, getWidth(), getHeight())));
    sizeToChildren(0, 0);
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(this);
}

UThreadsPanel::~UThreadsPanel()
{
    // Undoes the constructor's registration, so the controller does not go on sending idle
    // messages to a destroyed panel.
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
}

bool UThreadsPanel::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kIdleMessage))
        return false;
    const int32_t now = UController::getMilliseconds();
    if (now - gLastRefresh < kRefreshInterval)
        return true;
    // The panel only reads the registry: it does not make one.
    if (FThreadRegistry* registry = FThreadRegistry::find())
        registry->updateLoads();
    // The loads are updated before this, since the drawing reads them. Handling the update event
    // here redraws within the same idle pass.
    invalidateAll();
    handleUpdateEvent();
    gLastRefresh = now;
    return true;
}

void UThreadsPanel::resetRefreshTime() { gLastRefresh = 0; }

void registerThreadsPanelClasses()
{
    // UThreadsView is left out: it has no default constructor, and the panel creates it itself.
    registerClass<UThreadsPanel>(UPanel::classRecord(), &createDefaultInstance<UThreadsPanel>);
}

} // namespace lumetra
