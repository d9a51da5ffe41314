#pragma once
// What every skin fuzz target needs once: the skin library's classes and start-up hooks,
// and a scheme for the views it builds.

#include "foundation/object/FInitializer.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"

namespace lumetra {

inline void prepareSkinFuzzing()
{
    static const bool ready = [] {
        registerSkin();
        FInitializer::runAll();
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        return true;
    }();
    (void)ready;
}

} // namespace lumetra
