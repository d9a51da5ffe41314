// The transport panel's position display while the transport plays: each step moves the
// position by the display's pace (0.1 s) and the panel's bars-and-beats field redraws as
// it does in the program, whole (the value told, the field drawing itself); against it the
// same step redrawing only the characters that changed. "ratio" is whole / changed; the
// counters give each in microseconds a step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/devices/TransportPanelBench.h"
#include "devices/transport/window/TransportWindow.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/messaging/FDependencies.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"

namespace {

using namespace lumetra;

// The program's main section's two position fields, as its skin has them.
constexpr const char* kSkin =
    "<skin><templates><template name='hSection3' size='0,0,260,64'>"
    "<font face='DejaVu Sans Mono' size='16' style='bold' color='#9EE6A0'>"
    "<control class='TimeControl' name='time' bgcolor='#0E1416' size='8,6,160,20'/></font>"
    "<font face='DejaVu Sans Mono' size='10' color='#78B87A'>"
    "<control class='TimeControl' name='secondaryTime' bgcolor='#0E1416' size='8,26,160,12'/></font>"
    "</template></templates></skin>";

// The skin, once the time fields' skin class is known.
const char* skinWithTimeFields()
{
    static const bool registered = (registerEventFramework(), true);
    (void)registered;
    return kSkin;
}

// The main section alone, its position field found.
struct Panel : bench::TransportPanel {
    Panel()
        : TransportPanel(skinWithTimeFields(), 1 << 3), field(dynamic_cast<TTimeControl*>(window->getTimeControl()))
    {
    }
    TTimeControl* field;
};

// The span of the field's text whose characters differ between two texts, in the field's
// coordinates; empty when none does.
URect changedDigits(const TTimeControl& field, const std::string& before, const std::string& after)
{
    size_t first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        ++first;
    if (first == before.size() && first == after.size())
        return URect();
    size_t last = std::max(before.size(), after.size());
    while (last > first && last <= before.size() && last <= after.size() && before[last - 1] == after[last - 1])
        --last;
    const UFont font = field.getEffectiveFont();
    const int32_t offset = field.textOffset(measureTextWidth(font, after.c_str()), false);
    const int32_t left = offset + measureTextWidth(font, after.substr(0, first).c_str());
    const int32_t right = offset + measureTextWidth(font, after.substr(0, std::min(last, after.size())).c_str());
    return URect(left, 0, std::max(left + 1, right), field.getHeight());
}

std::string textOf(const TTimeControl& field)
{
    CmStr text;
    field.getText(text);
    return text.text() ? text.text() : "";
}

void BM_PositionDisplayWhilePlaying(benchmark::State& state)
{
    Panel panel;
    if (!panel.field) {
        state.SkipWithError("the panel built no position field");
        return;
    }
    TTimeValue* shown = panel.window->getShownPosition();
    using Clock = std::chrono::steady_clock;
    double seconds = 0.0;
    Clock::duration whole{}, changed{};
    int64_t steps = 0;
    for (auto _ : state) {
        // Whole: the value tells the field, which draws itself.
        seconds += 0.1;
        auto start = Clock::now();
        shown->setTime(TTime(gSecondsDomain, seconds));
        FDependencies::getTable().flushDeferred(nullptr);
        panel.host->server().flush();
        whole += Clock::now() - start;
        // Changed characters only: the same step, the field drawn over the span that differs.
        seconds += 0.1;
        const std::string before = textOf(*panel.field);
        start = Clock::now();
        shown->setNotifying(false);
        shown->setTime(TTime(gSecondsDomain, seconds));
        shown->setNotifying(true);
        const URect span = changedDigits(*panel.field, before, textOf(*panel.field));
        if (!span.isEmpty())
            panel.field->update(span);
        panel.host->server().flush();
        changed += Clock::now() - start;
        ++steps;
    }
    const double wholeUs = std::chrono::duration<double, std::micro>(whole).count() / double(steps);
    const double changedUs = std::chrono::duration<double, std::micro>(changed).count() / double(steps);
    state.counters["whole_us"] = wholeUs;
    state.counters["changed_us"] = changedUs;
    state.counters["ratio"] = changedUs > 0.0 ? wholeUs / changedUs : 0.0;
}
BENCHMARK(BM_PositionDisplayWhilePlaying)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
