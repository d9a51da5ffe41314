#pragma once
// Type-ahead: typed characters select the first item whose text starts with them, ignoring
// case. The typed prefix grows with each match and is forgotten after a second without a
// match or on a key with modifiers.

#include <cstdint>
#include <string>

namespace lumetra {

struct UKeyCode;

// What the selector asks of the list it selects in; indexes count from 0.
class UKeySelection {
public:
    // -1 or below when nothing is selected.
    virtual int32_t getSelectedIndex() = 0;
    virtual void selectIndex(int32_t index) = 0;
    // Null when the index has no text (it never matches).
    virtual const char* getItemText(int32_t index) = 0;
    virtual int32_t getItemCount() = 0;

protected:
    ~UKeySelection() = default;
};

class UKeySelector {
public:
    static constexpr int32_t kResetMs = 1000;

    explicit UKeySelector(UKeySelection* selection) : selection_(selection) {}

    // True when the key extended the prefix to a match (selected unless it already was).
    bool handleKey(const UKeyCode& key);
    // Forgets the prefix once the reset time has passed since the last match.
    void idle();
    const std::string& getPrefix() const { return prefix_; }

private:
    bool matches(int32_t index, char typed) const;

    UKeySelection* selection_;
    std::string prefix_;
    int32_t lastMatchMs_ = 0;
};

} // namespace lumetra
