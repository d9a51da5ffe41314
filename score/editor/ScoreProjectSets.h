#pragma once
// The score settings a project carries: under 'SSet' the process-wide score sets (the font
// table, the score sets, the global and named fonts and the printer margins), under 'Prnt'
// the printer's page format. A project gets both the first time a score view opens on it.

#include <cstdint>

#include "foundation/object/CmObject.h"

namespace lumetra {

class FArchive;
class MRoot;

class ScSetupWrapper : public CmObject {
    LUMETRA_DECLARE_CLASS(ScSetupWrapper, CmObject)
public:
    static constexpr uint32_t kAttributeId = 0x53536574; // 'SSet'
    static constexpr uint32_t kPrinterAttributeId = 0x50726E74; // 'Prnt'
    // Records of version 1 end before the printer margins.
    static constexpr int16_t kClassVersion = 2;

    ScSetupWrapper() = default;
    CmObject* clone() const override { return new ScSetupWrapper(); }
    // The font table's descriptions (a count, then each), then the sets from the status set to
    // the printer margins.
    bool write(FArchive& archive) override;
    // The same, by the record's stored version; then every set but the fonts and the margins
    // is back at its defaults. False when the record ends early or holds another class.
    bool read(FArchive& archive) override;
    static bool readSets(FArchive& archive, int32_t version);
};

// 'SSet' and 'Prnt' go into the root's attributes when they are not there yet.
void attachScoreProjectSets(MRoot& root);

void registerScoreProjectSetClasses();

} // namespace lumetra
