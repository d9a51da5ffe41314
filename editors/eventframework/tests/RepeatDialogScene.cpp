#include "editors/eventframework/tests/RepeatDialogScene.h"

#include "editors/eventframework/PParamDialog.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/TickClock.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

constexpr int32_t kShownTicks = 24;

} // namespace

raster::PixelMap runRepeatScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    // The idle pass rests while the dialog runs, so no timer fires: a message posted anew
    // every step waits until the dialog has been up a while.
    class Snapshot : public CmObject {
    public:
        bool handleMessage(FMessage*) override
        {
            PParamDialog* dialog = PParamDialog::getOpenDialog();
            if (!dialog || int32_t(ui::TickCount() - start) < kShownTicks) {
                FMessenger::getMessenger()->post(this, new FMessage("Look"));
                return true;
            }
            server->flush();
            const raster::PixelMap all = (*screen)();
            const auto* native = static_cast<const ui::Window*>(dialog->getWindowRef());
            const raster::Rect content = native->contentRect();
            *shown = raster::PixelMap(content.width(), content.height(), 32);
            raster::copyBits(all, *shown, content, shown->bounds(), raster::CopyMode::SrcCopy);
            dialog->close();
            return true;
        }
        ui::WindowServer* server = nullptr;
        const std::function<raster::PixelMap()>* screen = nullptr;
        raster::PixelMap* shown = nullptr;
        uint32_t start = 0;
    } snapshot;
    raster::PixelMap shown(1, 1, 32);
    snapshot.server = &server;
    snapshot.screen = &screen;
    snapshot.shown = &shown;
    snapshot.start = ui::TickCount();
    FMessenger::getMessenger()->post(&snapshot, new FMessage("Look"));
    int32_t count = 0;
    bool shared = false;
    PParamDialog::askRepeat(count, shared);
    FMessenger::getMessenger()->cancelPosted(&snapshot, nullptr);
    return shown;
}

} // namespace lumetra::testing
