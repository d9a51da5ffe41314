#pragma once
// What the audio CD import's program test and its SDL2 twin share: the golden's name and the
// paths painted over in it (the drive menu shows the image's path, the folder label the test
// folder's; both depend on where the tests run).
#include "project/app/tests/AppFixture.h"

#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"

#include <algorithm>

namespace lumetra::testing {

inline constexpr const char* kAudioCDDialogGolden = "audio-cd-import-dialog";

// `shot` holds the dialog's whole window: a border at each side and the title bar on top.
inline void maskAudioCDPaths(raster::PixelMap& shot, PAudioCDGrabbingDialog* dialog)
{
    const URect window = onDesktop(*dialog);
    const int border = (shot.width() - window.getWidth()) / 2;
    const int title = shot.height() - window.getHeight() - border;
    for (UView* view : {static_cast<UView*>(controlOf(dialog, dialog->getDrives())),
                        static_cast<UView*>(dialog->getFolderLabel())}) {
        if (!view)
            continue;
        const URect r = onDesktop(*view);
        const int left = r.left - window.left + border, top = r.top - window.top + title;
        const int right = r.right - window.left + border, bottom = r.bottom - window.top + title;
        for (int y = std::max(top, 0); y < bottom && y < shot.height(); ++y)
            for (int x = std::max(left, 0); x < right && x < shot.width(); ++x)
                shot.setColor(x, y, raster::Rgb::from8(0x80, 0x80, 0x80));
    }
}

} // namespace lumetra::testing
