#include "project/app/tests/TransportPanelScenes.h"

#include "devices/transport/window/TransportWindow.h"
#include "transport/TGTransport.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UView.h"

#include <vector>

namespace lumetra::testing {

namespace {

UView* controlOf(UView* parent, const UValue* value)
{
    std::vector<UView*> children;
    parent->getChildren(children);
    for (UView* child : children) {
        if (auto* control = dynamic_cast<UControl*>(child); control && control->getValue() == value)
            return control;
        if (UView* inner = controlOf(child, value))
            return inner;
    }
    return nullptr;
}

} // namespace

UView* panelControl(TransportWindow* panel, const char* valueName)
{
    UValue* value = panel ? panel->getValue(valueName) : nullptr;
    return value ? controlOf(panel, value) : nullptr;
}

UPoint centreOnDesktop(const UView* view)
{
    UPoint at(view->getWidth() / 2, view->getHeight() / 2);
    view->localToGlobal(at);
    return at;
}

TransportClockDriver::TransportClockDriver()
{
    // Well away from 0, where the transport's clock has no history yet.
    clock_.setSeconds(100.0);
    TMonotonicClock::install(&clock_);
}

TransportClockDriver::~TransportClockDriver() { TMonotonicClock::install(nullptr); }

void TransportClockDriver::step()
{
    clock_.advanceSeconds(TGTransport::kStep);
    TGTransport::instance().tick();
}

} // namespace lumetra::testing
