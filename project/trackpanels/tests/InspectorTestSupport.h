#pragma once
// What the inspectors' tests share: a scheme for the skin's controls (unless one is set),
// the program's own skin, and (BoundControl.h) the control bound to a value.

#include "persistence/files/FPath.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/tests/BoundControl.h"
#include "ui/skin/UIWizard.h"

namespace lumetra::testing {

inline bool useProgramSkin()
{
    if (!UScheme::getCurrentScheme()) {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
    }
    return UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
}

} // namespace lumetra::testing
