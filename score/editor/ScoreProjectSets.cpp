#include "score/editor/ScoreProjectSets.h"

#include "foundation/object/FClass.h"
#include "model/MRoot.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "score/draw/ScorePrinting.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/print/UPrinter.h"
#include "ui/skin/UFontDesc.h"

namespace lumetra {

namespace {

// More descriptions than any font table holds: the record is refused.
constexpr int32_t kMaxFonts = 65536;

// The sets after the font table, in their stored order; the first nine go back to their
// defaults once read.
struct StoredSet {
    const char* className;
    CmObject& (*global)();
    bool reset;
};

template <typename Set> CmObject& globalOf() { return Set::global(); }

const StoredSet kSets[] = {
    {"ScStatusSet", &globalOf<ScStatusSet>, true},     {"ScSetSwitches", &globalOf<ScSetSwitches>, true},
    {"ScHWHStyleSet", &globalOf<ScHWHStyleSet>, true}, {"ScChordSet", &globalOf<ScChordSet>, true},
    {"ScChordFontSet", &globalOf<ScChordFontSet>, true}, {"ScAccSet", &globalOf<ScAccSet>, true},
    {"ScBeamSet", &globalOf<ScBeamSet>, true},         {"ScTextSet", &globalOf<ScTextSet>, true},
    {"ScSpacingSet", &globalOf<ScSpacingSet>, true},   {"ScFontDescSaver", &globalOf<ScFontDescSaver>, false},
};

} // namespace

bool ScSetupWrapper::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t count = countFontDescs();
    bool ok = stream && stream->writeInt32(count);
    for (int32_t i = 0; ok && i < count; ++i)
        ok = archive.writeObject(const_cast<UFontDesc*>(fontDescAt(i)), false);
    for (const StoredSet& set : kSets)
        ok = ok && archive.writeObject(&set.global(), false);
    return ok && archive.writeObject(&ScPrinterSaver::global(), false);
}

bool ScSetupWrapper::read(FArchive& archive) { return readSets(archive, archive.getClassVersion()); }

bool ScSetupWrapper::readSets(FArchive& archive, int32_t version)
{
    // The table stays the installed fonts: a stored list names fonts this machine may not
    // have, and every text's font number counts in the installed table. The descriptions
    // are read to keep the record in step.
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    bool ok = stream && stream->readInt32(count) && count >= 0 && count <= kMaxFonts;
    for (int32_t i = 0; ok && i < count; ++i) {
        CmObject* font = archive.readObject("UFont", false);
        ok = font != nullptr;
        if (font)
            font->release();
    }
    // The fonts and the margins take effect as they are read; the other sets are read to keep
    // the record in step.
    for (const StoredSet& set : kSets) {
        if (!ok)
            break;
        CmObject* read = archive.readObject(set.className, false);
        ok = read != nullptr;
        if (read)
            read->release();
    }
    if (ok && version > 1) {
        CmObject* margins = archive.readObject("ScPrinterSaver", false);
        ok = margins != nullptr;
        if (margins)
            margins->release();
    }
    for (const StoredSet& set : kSets)
        if (set.reset)
            set.global().initDefaults();
    return ok;
}

void attachScoreProjectSets(MRoot& root)
{
    FAttributeList& attributes = root.getAttributes();
    if (!attributes.getObject(ScSetupWrapper::kAttributeId))
        attributes.setObject(ScSetupWrapper::kAttributeId, new ScSetupWrapper(), CmContainer::kModeOwned);
    if (!attributes.getObject(ScSetupWrapper::kPrinterAttributeId))
        attributes.setObject(ScSetupWrapper::kPrinterAttributeId, new USavePrinterSettings(), CmContainer::kModeOwned);
}

void registerScoreProjectSetClasses()
{
    registerClass<ScSetupWrapper>(CmObject::classRecord(), &createDefaultInstance<ScSetupWrapper>,
                                  ScSetupWrapper::kClassVersion);
}

} // namespace lumetra
