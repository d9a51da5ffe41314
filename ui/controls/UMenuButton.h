#pragma once
// A plain view that looks like a pop-up button (a bevelled field with its name and a small
// downward arrow at the right) and shows its menu under itself when clicked; the chosen
// item executes its own command.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class UMenu;

class UMenuButton : public UView {
    LUMETRA_DECLARE_CLASS(UMenuButton, UView)
public:
    // Bit 0: the items' enabled states are refreshed before the menu shows.
    static constexpr uint16_t kUpdateItems = 0x0001;

    UMenuButton() = default;
    UMenuButton(const URect& frame, const char* name) : UView(frame, name) {}
    ~UMenuButton() override;
    // The menu is shared (a reference of its own) and the options copied, detached.
    CmObject* clone() const override { return new UMenuButton(*this); }

    // The menu is retained; null removes it.
    void setMenu(UMenu* menu);
    UMenu* getMenu() const { return menu_; }
    void setOptions(uint16_t options) { options_ = options; }
    uint16_t getOptions() const { return options_; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

protected:
    UMenuButton(const UMenuButton& other);

private:
    UMenu* menu_ = nullptr;
    uint16_t options_ = 0;
};

void registerMenuButtonClasses();

} // namespace lumetra
