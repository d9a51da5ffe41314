// The transport panel. "rebuild" times a rebuild of the panel with all eight sections of a
// skin whose sections hold the panel's time fields, switches and labels, against a rebuild
// of the same panel over a skin without sections (the clearing and sizing alone): their
// ratio is the building's cost. "display" times one pass of what keeps the time display
// going while the transport plays (the device's idle pass moving the shown position, and
// the controller's pass that draws the changed field), read against the 10 ms idle pace.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/devices/TransportPanelBench.h"
#include "devices/transport/window/TransportWindow.h"
#include "foundation/messaging/FMessage.h"
#include "transport/TGTransport.h"

namespace {

using namespace lumetra;

// Each section: two time fields or switches and a label; the main section the shown time.
std::string sectionSkin()
{
    std::string text = "<skin><templates>";
    const char* names[] = {"hBackLeft", "hSection0", "hSection1", "hSection2",
                           "hSection3", "hSection4", "hSection5", "hBackRight"};
    const char* fields[][2] = {{"", ""},
                               {"punchIn", "punchOut"},
                               {"cycleLeftTime", "cycleRightTime"},
                               {"preRoll", "postRoll"},
                               {"displayTime", "tempo"},
                               {"masterOn", "syncActive"},
                               {"midiInActivity", "midiOutActivity"},
                               {"", ""}};
    for (int i = 0; i < 8; ++i) {
        text += std::string("<template name='") + names[i] + "' size='0,0,120,40'><label title='" + names[i] +
                "' size='0,0,60,12'/>";
        for (int k = 0; k < 2; ++k)
            if (*fields[i][k])
                text += std::string("<text name='") + fields[i][k] + "' size='" + std::to_string(k * 60) +
                        ",14,58,20'/>";
        text += "</template>";
    }
    return text + "</templates></skin>";
}

// The panel with all sections, over the sections' skin or one without any.
struct Panel : bench::TransportPanel {
    explicit Panel(bool sections)
        : TransportPanel(sections ? sectionSkin().c_str() : "<skin><templates/></skin>", TransportWindow::kAllSections)
    {
    }
};

void BM_RebuildAllSections(benchmark::State& state)
{
    Panel panel(state.range(0) != 0);
    for (auto _ : state)
        panel.window->rebuild();
    std::vector<UView*> children;
    panel.window->getChildren(children);
    state.counters["sections"] = double(children.size());
}
BENCHMARK(BM_RebuildAllSections)->ArgName("sections")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_TimeDisplayWhilePlaying(benchmark::State& state)
{
    Panel panel(true);
    gTransport().startClock();
    gTransport().start();
    FMessage idle{uint32_t(1000)};
    for (auto _ : state) {
        state.PauseTiming();
        panel.clock.advanceSeconds(0.01);
        gTransport().tick();
        state.ResumeTiming();
        panel.device->handleMessage(&idle);
        panel.controller->runOnce();
    }
    gTransport().stop();
    gTransport().stopClock();
}
BENCHMARK(BM_TimeDisplayWhilePlaying)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
