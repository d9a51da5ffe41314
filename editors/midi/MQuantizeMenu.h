#pragma once
// The MIDI editors' quantize menu ("quantMenu"): a proxy on the MIDI setup's quantize
// presets while the ruler shows the project's bars and beats, else on a disabled "Grid"
// (a quantize means nothing on a ruler in seconds or frames).

#include <cstdint>

namespace lumetra {

class CmObject;
class MQuantizePresetValue;
class MRoot;
class PTimeScale;
class UStringValue;
class UValueProxy;

class MQuantizeMenu {
public:
    MQuantizeMenu() = default;
    MQuantizeMenu(const MQuantizeMenu&) = delete;
    MQuantizeMenu& operator=(const MQuantizeMenu&) = delete;
    // The owner calls clear(itself) first while it listens to the ruler.
    ~MQuantizeMenu() { clear(nullptr); }

    // The proxy, made on the first call, aimed for the ruler; from then on `listener` is a
    // dependent of the ruler, and calls follow() when isRuler() says the ruler spoke.
    UValueProxy* get(CmObject* listener, PTimeScale* scale, MRoot* root);
    void follow(PTimeScale* scale, MRoot* root);
    // The sender is the ruler followed; a ruler that goes is forgotten.
    bool isRuler(CmObject* sender, int32_t hint);
    // Stops the listener's watch (by address: the ruler may have gone first) and lets the
    // values go.
    void clear(CmObject* listener);

    UValueProxy* getProxy() const { return proxy_; }
    UStringValue* getGridText() const { return gridText_; }
    MQuantizePresetValue* getValue() const { return value_; }

private:
    MQuantizePresetValue* value_ = nullptr;
    UValueProxy* proxy_ = nullptr;
    UStringValue* gridText_ = nullptr;
    CmObject* ruler_ = nullptr; // not counted
};

} // namespace lumetra
