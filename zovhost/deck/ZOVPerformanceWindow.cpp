#include "zovhost/deck/ZOVPerformanceWindow.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "zovhost/mixer/ZOVMixerOutputs.h"

namespace lumetra {

ZOVPerformanceWindow::ZOVPerformanceWindow(ZOVLoadDisplay* device)
    : UBaseView(URect(kDefaultX, kDefaultY, kDefaultX + kSize, kDefaultY + kSize), kPaneStyle, nullptr), device_(device)
{
    if (device_)
        device_->setLoadDisplay(true);
    setName(tr(kTitle));
}

ZOVPerformanceWindow::~ZOVPerformanceWindow()
{
    if (device_)
        device_->setLoadDisplay(false);
}

void registerPerformanceWindowClass()
{
    registerClass<ZOVPerformanceWindow>(UBaseView::classRecord(), &createDefaultInstance<ZOVPerformanceWindow>);
}

} // namespace lumetra
