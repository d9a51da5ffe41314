#include "midi/files/MMidiFilter.h"

#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "midi/files/SmfExportWriter.h"
#include "midi/files/SmfImportReader.h"
#include "model/MRoot.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FBufferedStream.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"

namespace lumetra {

using namespace dialogs;

namespace {

// The export's question; its buttons in order, "Cancel" first as the default.
enum ExportAnswer : int32_t { kAnswerCancel = 1, kAnswerType0 = 2, kAnswerType1 = 3 };

// The conductor's name: the file's base name, else the project's.
std::string conductorName(FStream* stream, MRoot* root)
{
    CmStr base;
    if (auto* file = dynamic_cast<FFileStream*>(stream))
        if (auto* path = dynamic_cast<FPath*>(file->getPath()))
            if (path->getBaseName(base) && base.text()[0])
                return base.text();
    if (const char* name = root->getName(); name && name[0])
        return name;
    return "Midi";
}

} // namespace

MMidiFilter::MMidiFilter() : UFileFilter(fileType(), "MRoot") {}

const FFileType* MMidiFilter::fileType()
{
    const FFileType& type = programFileType(FProgramType::kMidi);
    if (const FFileType* known = FFileType::findType("Midi"); known && known->isEqual(&type))
        return known;
    return FFileType::registerType(type);
}

bool MMidiFilter::read(CmObject* target)
{
    truncated_ = false;
    refused_ = false;
    damage_.clear();
    if (!target || !target->isA("MRoot") || !getStream())
        return false;
    BusyCursorScope busy;
    SmfImportReader reader(getStream(), static_cast<MRoot*>(target), (options_ & kMergeOption) != 0);
    const bool ok = reader.readWhole();
    truncated_ = reader.wasTruncated() || reader.isDamaged();
    refused_ = reader.wasRefused();
    damage_ = reader.getDamage();
    return ok && !refused_;
}

bool MMidiFilter::write(CmObject* target)
{
    if (!target || !target->isA("MRoot") || !getStream())
        return false;
    AlertRequest question;
    question.kind = AlertKind::caution;
    question.message = "Export Midifile as";
    question.buttons = {"Cancel", "Type 0", "Type 1"};
    const AlertAnswer answer = alertBackend().run(question);
    if (answer.button != kAnswerType0 && answer.button != kAnswerType1)
        return false;
    BusyCursorScope busy;
    auto* root = static_cast<MRoot*>(target);
    // The writer's field-sized writes reach the file a block at a time; it seeks back only
    // to fill in each chunk's length, which the block takes as well.
    auto* buffered = new FBufferedStream(getStream(), kWriteBlockSize, true);
    FStream* out = buffered->isValid() ? static_cast<FStream*>(buffered) : getStream();
    SmfExportWriter writer(out, root, answer.button == kAnswerType0 ? 0 : 1);
    writer.setConductorName(conductorName(getStream(), root));
    bool written = writer.run();
    out->flush();
    written = written && !buffered->hasWriteFailed();
    buffered->release();
    return written;
}

void registerMidiFileFilterClasses()
{
    registerClass<MMidiFilter>(UFileFilter::classRecord(), &createDefaultInstance<MMidiFilter>);
    // The filter through which files of the type are opened as new projects.
    UConverter& converter = UConverter::getConverter();
    if (!converter.findFileFilterForClass("MRoot") || !converter.findFileFilterForClass("MRoot")->isA("MMidiFilter")) {
        converter.addFileFilter(new MMidiFilter);
    }
}

} // namespace lumetra
