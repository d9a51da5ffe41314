// The editor windows' stored settings come from a settings file: any bytes there, read as
// the store, give harmless places and row counts to an own-editor pane and a generic one
// of every slot kind, which then store theirs again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "include/zov2/zov2.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/plugins/ANEffect.h"

namespace {

intptr_t dispatch(ZovEffectRecord*, int32_t, int32_t, intptr_t, void*, float) { return 0; }
void setParameter(ZovEffectRecord*, int32_t, float) {}
float getParameter(ZovEffectRecord*, int32_t) { return 0.5f; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerZovEditors(), true);
    (void)registered;
    if (size > 100000)
        return 0;
    FDefaultPool::resetForTesting();
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        FBinaryArchive archive(stream, false);
        FDefaultPool::getPool().read(archive);
    }
    stream->release();
    FDefaultPool::applyLoaded();

    ZovEffectRecord record{};
    record.magic = kEffectMagic;
    record.dispatcher = &dispatch;
    record.setParameter = &setParameter;
    record.getParameter = &getParameter;
    record.numPrograms = 2;
    record.numParams = 12;
    for (int32_t kind : {kSendEffectKind, kMasterEffectKind, kInsertEffectKind, kSurroundPannerKind}) {
        auto* effect = new ANEffect("Fuzz");
        effect->setInstanceName("Fuzz");
        effect->attachEffect(&record);
        effect->setKind(kind);
        auto* generic = new ZOVFXParamEditor("", effect, nullptr);
        generic->closeWindow();
        generic->release();
        auto* own = new ZOVFXEditor(URect(0, 0, 200, 150), "", effect, nullptr, 0);
        own->closeWindow();
        own->release();
        effect->attachEffect(nullptr);
        effect->release();
    }
    FDefaultPool::resetForTesting();
    return 0;
}
