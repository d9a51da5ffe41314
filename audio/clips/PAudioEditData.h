#pragma once
// One entry of a clip's edit history: one applied audio command and where its edit lies
// in the clip's current audio. The clip owns its entries, oldest first; each entry holds
// one reference to its command (none after a command that could not be read).

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class FArchive;
class PAudioCommand;

class PAudioEditData : public FShared {
    LUMETRA_DECLARE_CLASS(PAudioEditData, FShared)
public:
    PAudioEditData() = default;
    // Takes a reference to the command; the position is its start.
    explicit PAudioEditData(PAudioCommand* command);
    PAudioEditData(const PAudioEditData& other);
    PAudioEditData& operator=(const PAudioEditData&) = delete;
    ~PAudioEditData() override;

    CmObject* clone() const override { return new PAudioEditData(*this); }
    // This entry, or its command: the commands find their own entry this way.
    bool isEqual(const CmObject* other) const override;
    // The command as a shared object; nothing else (the position is recomputed).
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    PAudioCommand* getCommand() const { return command_; }
    int64_t getPosition() const { return position_; }
    void setPosition(int64_t position) { position_ = position; }
    const CmStr& getLabel() const { return label_; }
    // The frames the history window selects for the entry: 0 without command; for a
    // replace command its length change when negative, else its length; for any other
    // its length plus its length change. With clampNegative a negative count becomes 0.
    int64_t getRangeLength(bool clampNegative) const;
    // The command's title for the variant; false without command.
    bool getTitle(int32_t variant, CmStr& text) const;

private:
    CmStr label_;
    int64_t position_ = 0;
    PAudioCommand* command_ = nullptr; // counted
};

} // namespace lumetra
