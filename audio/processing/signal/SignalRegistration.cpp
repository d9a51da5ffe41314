/*
 * Describes the signal layer's registration as one table, which lists the process and transform
 * tables it depends on beside its own function, and runs it on request.
 */
#include "audio/processing/signal/SignalRegistration.h"

#include "audio/processing/processes/ProcessesRegistration.h"
#include "audio/processing/transforms/TransformsRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerConvolutionClasses();

RegistrationTable& audioSignalRegistrationTable()
{
    // Built on the first call and then kept, so callers share one table.
    static RegistrationTable table("audio_signal",
                                   {&audioProcessesRegistrationTable(), &audioTransformsRegistrationTable()},
                                   {&registerConvolutionClasses});
    return table;
}

void registerAudioSignal() { audioSignalRegistrationTable().run(); }

} // namespace lumetra
