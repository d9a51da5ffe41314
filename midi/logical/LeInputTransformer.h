#pragma once
// The input transformer's four modules: each a live logical preset that is switched on or
// off and either drops the events its conditions match ("Filter") or performs its actions
// on them ("Transform"); with the values its window shows and the note table that gives a
// note-off the pitch its note-on was given.
//
// The modules are edited on the main thread; the MIDI input thread reads a published,
// immutable copy of them (swapped whole after each edit, the old one freed once no event
// is inside it), so it takes no lock and allocates nothing.

#include "midi/logical/LeLivePublication.h"
#include "midi/setup/InputTransformer.h"

#include <array>
#include <cstdint>

namespace lumetra {

class UStringListValue;
class UStringValue;
class UValue;
class logicalPreset;

class LeInputTransformer : public InputTransformerEngine, public CmObject {
public:
    static constexpr int32_t kModules = 4;
    // The values' tags.
    static constexpr int32_t kSelectedTag = 0; // 0-3
    static constexpr int32_t kActiveTag = 4;   // 4-7
    static constexpr int32_t kInitTag = 8;
    static constexpr int32_t kModeTag = 9;
    static constexpr int32_t kInfoTag = 10;
    static constexpr int32_t kPresetTag = 11;
    static constexpr int32_t kValueCount = 11;

    explicit LeInputTransformer(CmObject* owner);
    ~LeInputTransformer() override;
    LeInputTransformer(const LeInputTransformer&) = delete;
    LeInputTransformer& operator=(const LeInputTransformer&) = delete;
    CmObject* clone() const override { return nullptr; }

    int32_t process(PMidiEvent& event) override;
    bool isActive() const override;
    // int32 4, then per module its preset's stored form, its active and selected values and
    // the shown module's index; a count other than 4 (or 0: defaults) is refused.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    InputTransformerEngine* copy(CmObject* owner) const override;

    logicalPreset* getModule(int32_t index) const;
    int32_t getCurrent() const { return current_; }
    // The value of the tag (0-10); none beyond.
    UValue* getValue(int32_t tag) const;
    // The value by its skin name ("InputTransformerSelected1" ...); none for others.
    UValue* findValue(const char* name) const;
    // The pitch the table gives a note-off of the key and channel.
    uint8_t notePitch(int32_t channel, int32_t key) const { return notes_[size_t(channel * 128 + key)]; }

    // The values' reactions (by tag), then the modules published anew.
    void update(CmObject* sender, int32_t hint) override;
    // Publishes the modules as they stand; a caller that edits a module's lists directly
    // calls it after the edit.
    void publish();

    static void install();
    // How the window layer closes the window of a transformer that goes (by its owner).
    using WindowCloser = void (*)(CmObject* owner);
    static void setWindowCloser(WindowCloser closer);

private:
    struct Module {
        logicalPreset* preset = nullptr;
        bool active = false;
        int32_t function = 1;
    };
    struct Published {
        std::array<Module, kModules> modules;
        bool anyActive = false;
        ~Published();
    };

    void show(int32_t index);

    CmObject* owner_;
    std::array<logicalPreset*, kModules> modules_{};
    std::array<UValue*, kModules> active_{};
    std::array<UValue*, kModules> selected_{};
    UValue* init_ = nullptr;
    UStringListValue* mode_ = nullptr;
    UStringValue* info_ = nullptr;
    int32_t current_ = 0;
    LeLivePublication<Published> published_;
    // Written only on the MIDI input thread.
    std::array<uint8_t, 16 * 128> notes_{};
};

} // namespace lumetra
