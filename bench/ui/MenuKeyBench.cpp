// Key equivalents through the menu bar: UMenuBar::handleKey over 20 menus of 40 entries (every
// fifth entry opening a sub-menu of 8), for a key that only the last entry of the last menu
// has, against the peer: a plain scan of the same entries' key codes held in one flat array
// (same 3-byte key codes, the same lower-cased comparison). Also 10,000 menu IDs taken and
// freed, lowest free bit first.
#include <benchmark/benchmark.h>

#include <cctype>
#include <vector>

#include "ui/windows/UMenu.h"
#include "ui/windows/WindowsRegistration.h"

namespace {

using namespace lumetra;

constexpr int kMenus = 20;
constexpr int kEntries = 40;
constexpr int kSubEntries = 8;

struct Receiver : CmObject {
    int calls = 0;
    bool handleMessage(FMessage*) override
    {
        ++calls;
        return true;
    }
};

// Keys that no entry has, but the last: Command with a character per position.
UKeyCode keyOf(int menu, int entry, int sub)
{
    return UKeyCode(int8_t('a' + (menu + entry + sub) % 26), uint8_t(1 + (menu * 7 + entry + sub) % 30),
                    UKeyCode::kCommand);
}
const UKeyCode kWanted('z', 0, UKeyCode::kCommand | UKeyCode::kShift);

struct Bar {
    Receiver receiver;
    UMenuBar bar;
    std::vector<UKeyCode> flat;
    Bar()
    {
        for (int m = 0; m < kMenus; ++m) {
            auto* menu = new UMenu("Menu");
            for (int e = 0; e < kEntries; ++e) {
                const bool last = m == kMenus - 1 && e == kEntries - 1;
                if (e % 5 == 4 && !last) {
                    auto* sub = new UMenu("Sub");
                    for (int s = 0; s < kSubEntries; ++s) {
                        sub->addItem("sub", s, keyOf(m, e, s + 1), &receiver);
                        flat.push_back(keyOf(m, e, s + 1));
                    }
                    menu->appendSubMenu("Sub", sub);
                    continue;
                }
                const UKeyCode key = last ? kWanted : keyOf(m, e, 0);
                menu->addItem("entry", e, key, &receiver);
                flat.push_back(key);
            }
            bar.addMenu(menu);
        }
    }
};

void BM_HandleKey(benchmark::State& state)
{
    registerWindows();
    Bar b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.bar.handleKey(kWanted));
    state.counters["entries"] = double(b.flat.size());
}
BENCHMARK(BM_HandleKey);

void BM_PlainScan(benchmark::State& state)
{
    registerWindows();
    Bar b;
    const std::vector<UKeyCode>& flat = b.flat;
    for (auto _ : state) {
        int found = -1;
        for (size_t i = 0; i < flat.size(); ++i) {
            const UKeyCode& k = flat[i];
            if (k.character && std::tolower(uint8_t(k.character)) == std::tolower(uint8_t(kWanted.character)) &&
                k.virtualKey == kWanted.virtualKey && k.modifiers == kWanted.modifiers) {
                found = int(i);
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainScan);

void BM_MenuIds(benchmark::State& state)
{
    std::vector<int32_t> ids(10000);
    for (auto _ : state) {
        for (int32_t& id : ids)
            id = UMenu::takeMenuID();
        for (int32_t id : ids)
            UMenu::freeMenuID(id);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}
BENCHMARK(BM_MenuIds);

} // namespace

BENCHMARK_MAIN();
