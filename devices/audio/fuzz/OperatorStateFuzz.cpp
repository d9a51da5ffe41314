// An operator's plug-in state record is read from project files: any bytes must give the
// state or a clean refusal, and the bank handed to the plug-in manager never runs past the
// bytes there are.
#include "devices/audio/AOperator.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>

namespace {

struct Setup {
    Setup() : processor(2, 2), effect(processor), op("Fuzz", &processor.record) {
        op.initialise();
        op.setEffect(&effect, true);
    }
    lumetra::FakeFxManager manager;
    lumetra::FakeProcessor processor;
    lumetra::FakeEffect effect;
    lumetra::AOperator op;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    std::vector<uint8_t> bytes(data, data + size);
    lumetra::FMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    setup->effect.bank.clear();
    setup->effect.log.clear();
    if (setup->op.readState(stream)) {
        if (size < 10 || setup->effect.bank.size() > size - 10 ||
            setup->effect.bank.size() > static_cast<size_t>(lumetra::AOperator::kMaxBankSize))
            std::abort();
    } else if (!setup->effect.log.empty()) {
        std::abort(); // a refused record changes nothing
    }
    return 0;
}
