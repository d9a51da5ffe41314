/*
 * Puts a plain icon view into the window and, beside it at the same size, one that the class
 * registry makes by name.
 */
#include "zovhost/deck/tests/AudioIconScene.h"

#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UIconView.h"

namespace lumetra::testing {

AudioIconScene buildAudioIconScene(UView* window)
{
    AudioIconScene scene;
    const URect left(10, 12, 10 + kAudioIconSize.x, 12 + kAudioIconSize.y);
    scene.plain = new UIconView(left, "plain");
    window->addChild(scene.plain);
    CmObject* made = FClassRegistry::getRegistry().createObject("PAudioIconView");
    if (auto* view = dynamic_cast<UView*>(made)) {
        URect right = left;
        // The shift is 48 + 20, so the second view starts at 78, 20 pixels right of the first.
        right.offset(kAudioIconSize.x + 20, 0);
        view->setFrame(right, false);
        view->show();
        window->addChild(view);
        scene.audio = view;
    } else if (made) {
        // An object that is no view is given up, and scene.audio stays null.
        made->release();
    }
    return scene;
}

} // namespace lumetra::testing
