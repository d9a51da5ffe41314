// Remote descriptions come from other users, in either form: any bytes must be refused or
// read, never crash or read past the input. What is read writes out in a form that, once
// read again, is stable (the XML writer does not escape quotes or '<' in names, so its first
// rewrite may differ; the archive form comes back byte for byte at once).
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/PUniRemote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static bool registered = (registerDevicesRemote(), true);
    (void)registered;
    static PUniRemote* remote = new PUniRemote("Fuzz");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (remote->readArchiveForm(bytes)) {
        const std::string form = remote->archiveForm();
        if (!remote->readArchiveForm(form) || remote->archiveForm() != form)
            std::abort();
    }
    if (!remote->readDescriptionText(bytes))
        return 0;
    if (!remote->readDescriptionText(remote->describe()))
        return 0;
    const std::string settled = remote->describe();
    if (!remote->readDescriptionText(settled) || remote->describe() != settled)
        std::abort();
    return 0;
}
