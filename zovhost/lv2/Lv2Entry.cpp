// The module's entry: asked with no shell id it answers the shell, which lists every LV2
// plug-in the catalog can run; asked with an id it answers that plug-in's effect.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "include/zov2/zov2.h"
#include "zovhost/lv2/Lv2Catalog.h"
#include "zovhost/lv2/Lv2Effect.h"

namespace lumetra::lv2 {
namespace {

constexpr int32_t kShellId = int32_t(fourcc("LV2s"));

struct Shell {
    ZovEffectRecord record{};
    size_t next = 0;
};

intptr_t shellDispatch(ZovEffectRecord* record, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
    auto* shell = static_cast<Shell*>(record->object);
    const std::vector<PlugInInfo>& plugIns = Catalog::instance().plugIns();
    switch (opcode) {
    case effClose:
        delete shell;
        return 1;
    case effIdentify:
        return kEffectIdentify;
    case effGetPlugCategory:
        return kPlugCategShell;
    case effGetZovVersion:
        return kZovVersion;
    case effGetEffectName:
    case effGetProductString:
        if (ptr)
            std::snprintf(static_cast<char*>(ptr), kZovMaxVendorStrLen, "LV2");
        return 1;
    case effCanDo:
        // Each plug-in's record is made from the scan's data alone: the host may describe
        // them all from one child and make each only when it is used.
        return ptr && std::strcmp(static_cast<const char*>(ptr), kZovCanDoDescribesShellContents) == 0 ? 1 : 0;
    case effVendorSpecific:
        // The folders the contents come from: their bundles decide the list.
        if (ptr && value > 0 && index == kZovShellWatchIndex) {
            std::string text;
            for (const std::string& folder : Catalog::pathFolders(Catalog::lv2Path()))
                text += folder + "\n";
            // And the folder of the shell's own scan cache and ids: a damaged or edited one is
            // read again by the shell.
            const std::string cache = Catalog::cacheFilePath(Catalog::lv2Path());
            if (const size_t slash = cache.find_last_of('/'); slash != std::string::npos && slash > 0)
                text += cache.substr(0, slash) + "\n";
            if (text.size() >= size_t(value))
                return 0;
            std::memcpy(ptr, text.c_str(), text.size() + 1);
            return 1;
        }
        return 0;
    case effShellGetNextPlugin:
        // What was left out is said once, by the run that found it.
        if (shell->next == 0 && Catalog::instance().scanned())
            for (const std::string& refusal : Catalog::instance().refusals())
                std::fprintf(stderr, "LV2: %s: not offered\n", refusal.c_str());
        if (shell->next >= plugIns.size() || !ptr)
            return 0;
        std::snprintf(static_cast<char*>(ptr), kZovMaxNameLen, "%s", plugIns[shell->next].name.c_str());
        return plugIns[shell->next++].id;
    default:
        return 0;
    }
}

void shellProcess(ZovEffectRecord*, float**, float**, int32_t) {}
void shellSetParameter(ZovEffectRecord*, int32_t, float) {}
float shellGetParameter(ZovEffectRecord*, int32_t) { return 0.0f; }

ZovEffectRecord* makeShell()
{
    auto* shell = new (std::nothrow) Shell;
    if (!shell)
        return nullptr;
    ZovEffectRecord& r = shell->record;
    r.magic = kEffectMagic;
    r.dispatcher = &shellDispatch;
    r.process = r.processReplacing = &shellProcess;
    r.setParameter = &shellSetParameter;
    r.getParameter = &shellGetParameter;
    r.ioRatio = 1.0f;
    r.object = shell;
    r.uniqueID = kShellId;
    r.version = 1;
    return &r;
}

} // namespace
} // namespace lumetra::lv2

extern "C" __attribute__((visibility("default"))) ZovEffectRecord* main_macho(audioMasterCallback master)
{
    using namespace lumetra::lv2;
    if (!master || master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    const int32_t id = int32_t(master(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
    if (id == 0)
        return makeShell();
    const PlugInInfo* info = Catalog::instance().find(id);
    if (!info) {
        std::fprintf(stderr, "LV2: no plug-in has the id %08x\n", uint32_t(id));
        return nullptr;
    }
    return Effect::create(master, *info);
}
