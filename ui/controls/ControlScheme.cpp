/*
 * Both lookups try their own source first and fall back to one shared scheme, so callers get a
 * reference without a null check.
 */
#include "ui/controls/ControlScheme.h"

#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {

UScheme& standardScheme()
{
    // Never deleted, so the reference stays valid until the program ends.
    static UScheme* standard = [] {
        auto* scheme = new UScheme();
        resetScheme(scheme);
        return scheme;
    }();
    return *standard;
}

} // namespace

UScheme& controlScheme(const UView& view)
{
    if (UScheme* scheme = view.getScheme())
        return *scheme;
    return standardScheme();
}

UScheme& currentControlScheme()
{
    if (UScheme* scheme = UScheme::getCurrentScheme())
        return *scheme;
    return standardScheme();
}

} // namespace lumetra
