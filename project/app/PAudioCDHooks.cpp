// The program's audio CD grabber: one for the process, made at start-up, so that the menus
// offer "Audio CD..." and the import dialog has a grabber to drive.
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "project/app/PAppMenus.h"

namespace lumetra {

void registerAudioCDHooks()
{
    // Kept until the process ends; the grabber's end waits for a run that still goes.
    static LinuxAudioCDGrabber* const grabber = new LinuxAudioCDGrabber;
    (void)grabber;
    PAppMenuSources sources = appMenuSources();
    sources.hasAudioCDGrabber = &PAudioCDGrabbingDialog::isAvailable;
    setAppMenuSources(sources);
}

} // namespace lumetra
