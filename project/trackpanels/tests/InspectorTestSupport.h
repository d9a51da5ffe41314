#pragma once
// What the inspectors' tests share: a scheme for the skin's controls (unless one is set),
// the program's own skin, and the control bound to a value.

#include "persistence/files/FPath.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UControl.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

#include <vector>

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

// The control of the tree below `root` (itself included) bound to `value`; none.
inline UControl* controlOf(UView* root, const UValue* value)
{
    if (auto* control = dynamic_cast<UControl*>(root); control && control->getValue() == value)
        return control;
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (UControl* found = controlOf(child, value))
            return found;
    return nullptr;
}

} // namespace lumetra::testing
