/*
 * Builds the one registration table for the pool window's classes and runs it on request. The
 * table holds a name, the tables of the modules it builds on, and the functions that register the
 * pool's own classes. The accessor hands out a reference to the same object on every call, so
 * another module can name this table among its own prerequisites just as this one names the
 * model's or the mixer's. A new pool class needs its register function added to the list here, or
 * running the table will not reach it.
 */
#include "project/pool/ProjectPoolRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "audio/files/cd/dialog/AudioCDDialogRegistration.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "framework/finder/FinderRegistration.h"
#include "framework/treeviewers/TreeViewersRegistration.h"
#include "mixer/MixerRegistration.h"
#include "model/ModelRegistration.h"
#include "project/tracks/waveform/WaveformRegistration.h"
#include "project/pool/PAudioClipFilter.h"
#include "project/pool/PAudioFormatSelector.h"
#include "project/pool/PAudioPreviewController.h"
#include "project/pool/PFilePreview.h"
#include "project/pool/PMediaFinder.h"
#include "project/pool/PSearchView.h"
#include "project/pool/PGetTimeDialog.h"
#include "project/pool/PPoolController.h"
#include "project/pool/PPoolConvertWindow.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/PPoolStatusView.h"
#include "project/pool/PPoolWindow.h"

namespace lumetra {

RegistrationTable& projectPoolRegistrationTable()
{
    // Built on the first call. Its arguments call the other modules' accessors while this static
    // is still being initialised, so none of them may lead back here: re-entering the
    // initialisation of a local static is undefined behaviour.
    static RegistrationTable table("project_pool",
                                   {&modelRegistrationTable(), &audioClipsRegistrationTable(), &waveformRegistrationTable(),
                                    &treeViewersRegistrationTable(), &finderRegistrationTable(), &eventFrameworkRegistrationTable(), &mixerRegistrationTable(),
                                    &audioCDDialogRegistrationTable()},
                                   {
                                       &registerPoolInformerClasses,
                                       &registerPoolStatusViewClasses,
                                       &registerGetTimeDialogClasses,
                                       &registerAudioFormatSelectorClasses,
                                       &registerPoolConvertWindowClasses,
                                       &registerAudioPreviewControllerClasses,
                                       &registerFilePreviewClasses,
                                       &registerSearchViewClasses,
                                       &registerPoolControllerClasses,
                                       &registerPoolWindowClasses,
                                       &registerAudioClipFilterClasses,
                                       &registerMediaFinderClasses,
                                   });
    return table;
}

void registerProjectPool() { projectPoolRegistrationTable().run(); }

} // namespace lumetra
