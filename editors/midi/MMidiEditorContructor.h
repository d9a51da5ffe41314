#pragma once
// The one editor constructor the program uses for MIDI parts: the MIDI editors registered
// under their command names ("Open Key Editor", "Open List Editor", "Open Scores"), of which
// the default opens a part, or the drum editor for parts on drum-map tracks while "Edit as
// Drums" is on. The "Edit" actions of MIDI parts and tracks open a named editor.

#include <cstdint>

#include "editors/timeview/MEditorConstructor.h"

namespace lumetra {

class CmObject;
class GAction;

class MMidiEditorContructor : public MMultiEditorConstructor {
    LUMETRA_DECLARE_CLASS(MMidiEditorContructor, MMultiEditorConstructor)
public:
    static constexpr const char* kDrumEditorName = "Open Drum Editor";

    MMidiEditorContructor() = default;
    CmObject* clone() const override;

    // Each MIDI editor's start-up: the first call makes the constructor and files it in
    // the registry. makeDefault puts the editor first and makes it the default. When the
    // second editor arrives the preference "Default Edit Action" is added once.
    static void registerEditor(MEditorConstructor* constructor, const char* name, bool makeDefault);
    // The registry's instance; none before the first registration (or after a reset).
    static MMidiEditorContructor* get();
    // The index of the current default among the members; -1 without one.
    int32_t getDefaultIndex() const;
    // Makes the member at the index the default; false (nothing changes) out of range.
    bool setDefaultIndex(int32_t index);

    // The drum editor for a first item on a drum-map track while "Edit as Drums" is on and
    // the drum editor is not the default; else the default editor.
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override;

    // The "Edit" action naming a registered MIDI editor, for a holder (an MEditContextHolder):
    // 1, 0 or -1 as the open-editor operation answers; 0 for any other action.
    static int32_t performEditAction(CmObject* holder, GAction* action, bool query);

private:
    static MMidiEditorContructor* instance_;
};

void registerMidiEditorConstructorClasses();

} // namespace lumetra
