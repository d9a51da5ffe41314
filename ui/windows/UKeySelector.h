#pragma once
// Type-ahead: typed characters select the next entry whose text starts with them, ignoring
// case. The typed prefix grows with each match; a second without a key, or a key that is
// not a plain character, ends the search. While a search runs the selector takes the idle
// messages that end it.

#include <cstdint>
#include <string>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

struct UKeyCode;

// What the selector asks of the list it selects in; indexes count from 0.
class UKeySelection {
public:
    // -1 or below when nothing is selected.
    virtual int32_t getSelectedIndex() = 0;
    virtual void selectIndex(int32_t index) = 0;
    // Null past the last entry (and for an entry without text, which never matches).
    virtual const char* getItemText(int32_t index) = 0;
    virtual int32_t getItemCount() = 0;

protected:
    ~UKeySelection() = default;
};

class UKeySelector : public FShared {
    LUMETRA_DECLARE_CLASS(UKeySelector, FShared)
public:
    static constexpr int32_t kResetMs = 1000;

    // Without a list (the class factory's) no key is handled.
    explicit UKeySelector(UKeySelection* selection = nullptr) : selection_(selection) {}
    ~UKeySelector() override;

    // True when the key selected an entry (or found the selected one again).
    bool handleKey(const UKeyCode& key);
    // The idle message ends the search once the reset time has passed since the last key.
    bool handleMessage(FMessage* message) override;
    // What an idle message does.
    void idle();

    std::string getPrefix() const { return prefix_.text(); }
    bool isSearching() const { return lastKeyMs_ >= 0; }

private:
    bool matches(const char* text, int32_t length, char typed) const;
    void endSearch();

    UKeySelection* selection_;
    CmStr prefix_;
    int32_t lastKeyMs_ = -1;
};

void registerKeySelectorClasses();

} // namespace lumetra
