// A plug-in's setValue on a host value that three listening plug-in values mirror, with
// ten controls bound to those three, per call with the change notices delivered, against
// the peer: a plain UValue::setValue with ten dependents, its notices delivered the same
// way. Both sides end each call with the deferred notices flushed, so that each times a
// change reaching its ten dependents.
#include "foundation/messaging/FDependencies.h"
#include "ui/controls/UValue.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UPlugValue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

constexpr int kControls = 10;

// What a bound control does on a notice, without drawing.
class Control : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        if (hint == UValue::kHintChanged)
            seen += static_cast<UValue*>(sender)->getValue();
    }
    int64_t seen = 0;
};

void prepare()
{
    static const bool done = [] {
        registerSkin();
        return true;
    }();
    (void)done;
}

void BM_PluginSetValueThroughThreePlugValues(benchmark::State& state)
{
    prepare();
    auto* host = new UHostValue;
    host->initialize(1);
    host->setMax(1 << 20);
    std::vector<UPlugValue*> mirrors;
    for (int i = 0; i < 3; ++i)
        mirrors.push_back(new UPlugValue(host->getValueInterface(), "Gain"));
    std::vector<Control> controls(kControls);
    for (int i = 0; i < kControls; ++i)
        mirrors[size_t(i % 3)]->addDependent(&controls[size_t(i)]);
    UPlugValueInterface* plugin = host->getValueInterface();
    int32_t v = 0;
    for (auto _ : state) {
        plugin->setValue(++v & 0xFFFFF);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    int64_t seen = 0;
    for (int i = 0; i < kControls; ++i) {
        seen += controls[size_t(i)].seen;
        mirrors[size_t(i % 3)]->removeDependent(&controls[size_t(i)]);
    }
    benchmark::DoNotOptimize(seen);
    for (UPlugValue* mirror : mirrors)
        mirror->release();
    plugin->release();
}
BENCHMARK(BM_PluginSetValueThroughThreePlugValues);

void BM_PeerValueSetValueWithTenDependents(benchmark::State& state)
{
    prepare();
    auto* value = new UIntValue(0, 1 << 20);
    std::vector<Control> controls(kControls);
    for (Control& control : controls)
        value->addDependent(&control);
    int32_t v = 0;
    for (auto _ : state) {
        value->setValue(++v & 0xFFFFF);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    int64_t seen = 0;
    for (Control& control : controls) {
        seen += control.seen;
        value->removeDependent(&control);
    }
    benchmark::DoNotOptimize(seen);
    value->release();
}
BENCHMARK(BM_PeerValueSetValueWithTenDependents);

} // namespace

BENCHMARK_MAIN();
