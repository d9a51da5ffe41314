#pragma once
// The file filter for Standard MIDI Files: imports a file into a project (a new one, or
// merged into the open one as one undo step) and exports a project's unmuted MIDI tracks
// as a type 0 or type 1 file. The filter shows no message of its own but the import's
// MIDI track limit; callers report the rest.

#include <cstdint>
#include <string>

#include "foundation/misc/UFileFilter.h"

namespace lumetra {

class MMidiFilter : public UFileFilter {
    LUMETRA_DECLARE_CLASS(MMidiFilter, UFileFilter)
public:
    static constexpr uint16_t kMergeOption = 0x0001;
    // What a write gathers before it reaches the file.
    static constexpr uint32_t kWriteBlockSize = 1048576;

    MMidiFilter();
    MMidiFilter(const MMidiFilter& other) = default;
    CmObject* clone() const override { return new MMidiFilter(*this); }

    // "MIDI File", registered on first use.
    static const FFileType* fileType();

    uint16_t getOptions() const { return options_; }
    void setOptions(uint16_t options) { options_ = options; }

    bool canRead() const override { return true; }
    bool read(CmObject* target) override;
    bool canWrite() const override { return true; }
    // Asks "Export Midifile as" first: "Cancel" (the default) writes nothing.
    bool write(CmObject* target) override;

    // After a read: a track chunk broke off or was too long and was left out, while the
    // tracks before it were imported.
    bool wasTruncated() const { return truncated_; }
    // After a read: "damaged at byte N" where the file's damage was met; empty without.
    const std::string& getDamage() const { return damage_; }
    // After a read: the file's tracks would have passed the MIDI track limit, so none went
    // in (the read answers false).
    bool wasRefused() const { return refused_; }

private:
    uint16_t options_ = 0;
    bool truncated_ = false;
    bool refused_ = false;
    std::string damage_;
};

void registerMidiFileFilterClasses();

} // namespace lumetra
