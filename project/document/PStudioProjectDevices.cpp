#include "project/document/PStudioProjectDevices.h"

#include "devices/core/PStudio.h"
#include "foundation/object/FInitializer.h"
#include "model/MModelServices.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {

namespace {

// Each call finds the studio anew: the program makes it after the start-up hooks ran and
// tests make and drop their own.
class StudioProjectDevices final : public MStudioHook {
public:
    void activeProjectChanged(MProject*) override {}
    void synchronizeProjectDevices() override
    {
        if (PStudio* studio = PStudio::getStudio())
            studio->projectLoaded();
    }
    void suspendDevices() override
    {
        if (PStudio* studio = PStudio::getStudio())
            studio->suspendDevices(true);
    }
    void resumeDevices() override
    {
        if (PStudio* studio = PStudio::getStudio())
            studio->resumeDevices(true);
    }
    bool readProjectDevices(FMemoryStream& setup) override
    {
        PStudio* studio = PStudio::getStudio();
        if (!studio)
            return false;
        studio->resetProjectDevices();
        setup.byteOrder = 1;
        setup.rewind();
        FBinaryArchive archive(&setup, false);
        return setup.getSize() == 0 || studio->readProjectDevices(archive);
    }
    bool writeProjectDevices(FMemoryStream& setup) override
    {
        PStudio* studio = PStudio::getStudio();
        if (!studio)
            return false;
        setup.byteOrder = 1;
        FBinaryArchive archive(&setup, true);
        return studio->writeProjectDevices(archive) != 0;
    }
    void resetProjectDevices() override
    {
        if (PStudio* studio = PStudio::getStudio())
            studio->resetProjectDevices();
    }
    // The devices refresh themselves when the project is loaded (synchronizeProjectDevices).
    void refreshDevices() override {}
};

StudioProjectDevices gStudioProjectDevices;

bool startupHook()
{
    MModelServices& services = MModelServices::instance();
    if (!services.studio)
        services.studio = &gStudioProjectDevices;
    return true;
}

bool shutdownHook()
{
    MModelServices& services = MModelServices::instance();
    if (services.studio == &gStudioProjectDevices)
        services.studio = nullptr;
    return true;
}

} // namespace

void registerStudioProjectDevicesClasses()
{
    static FInitializer startup(&startupHook, "StudioProjectDevices", nullptr, FHookScope::kProgram);
    static FTerminator shutdown(&shutdownHook, "StudioProjectDevices", FHookScope::kProgram);
}

} // namespace lumetra
