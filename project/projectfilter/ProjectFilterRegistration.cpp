/*
 * Ties the project filter layer into program start-up. registerProjectFilter runs a table that
 * names five other layers' tables and one hook, and that hook sets up the FInitializer pointing at
 * the handler's registerHandler.
 */
#include "project/projectfilter/ProjectFilterRegistration.h"

#include "audio/clips/video/VideoClipsRegistration.h"
#include "audio/editing/EditingRegistration.h"
#include "foundation/object/FInitializer.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/projectfilter/PProjectFilterHandler.h"
#include "project/tracks/audio/AudioTracksRegistration.h"

namespace lumetra {

namespace {
// The broker is the program's: each program's start lets its own hear of the components.
void registerProjectFilterHook()
{
    // Being static, the initializer is made at the first call only; running the hook again adds no
    // second one.
    static FInitializer startup(&PProjectFilterHandler::registerHandler, "PProjectFilterHandler", nullptr,
                                FHookScope::kProgram);
}
} // namespace

RegistrationTable& projectFilterRegistrationTable()
{
    // Built on first use, so it can take the addresses of the other tables without depending on
    // the order in which files set up their statics.
    static RegistrationTable table("projectfilter",
                                   {&projectDocumentRegistrationTable(), &audioEditingRegistrationTable(),
                                    &audioTracksRegistrationTable(), &midiTracksRegistrationTable(),
                                    &videoClipsRegistrationTable()},
                                   {&registerProjectFilterHook});
    return table;
}

void registerProjectFilter() { projectFilterRegistrationTable().run(); }

} // namespace lumetra
