#include "ui/controls/ControlScheme.h"

#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

namespace lumetra {

UScheme& controlScheme(const UView& view)
{
    if (UScheme* scheme = view.getScheme())
        return *scheme;
    static UScheme* standard = [] {
        auto* scheme = new UScheme();
        resetScheme(scheme);
        return scheme;
    }();
    return *standard;
}

} // namespace lumetra
