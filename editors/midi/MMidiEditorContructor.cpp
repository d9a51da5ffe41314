/*
 * Collects the MIDI editors in one constructor held by the editor registry and decides which of
 * them opens a part. Start-up code adds editors through registerEditor, which makes and files the
 * shared instance on first use; everything else reaches it through get(). Opening then goes either
 * by the default and the drum-track rule in openEditor, or by an action's name in
 * performEditAction. The default can change while a program runs and is set back to the registered
 * one when the program ends.
 */
#include "editors/midi/MMidiEditorContructor.h"

#include <typeinfo>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midi/GMidiEditorPreference.h"
#include "editors/midi/PMidiPartImage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"

namespace lumetra {

// A plain pointer to an object the registry deletes, so read it through get(), which drops it once
// it is no longer filed.
MMidiEditorContructor* MMidiEditorContructor::instance_ = nullptr;

CmObject* MMidiEditorContructor::clone() const
{
    // A subclass without its own clone gets null instead of an object of the wrong class. The new
    // object takes over none of this one's editors.
    return typeid(*this) == typeid(MMidiEditorContructor) ? new MMidiEditorContructor() : nullptr;
}

MMidiEditorContructor* MMidiEditorContructor::get()
{
    // A test's reset of the registry deletes the instance: it is only ours while filed.
    if (instance_ && !MEditorConstructor::getRegistry().containsIdentical(instance_))
        instance_ = nullptr;
    return instance_;
}

void MMidiEditorContructor::registerEditor(MEditorConstructor* constructor, const char* name, bool makeDefault)
{
    if (!constructor)
        return;
    MMidiEditorContructor* midi = get();
    if (!midi) {
        midi = new MMidiEditorContructor();
        MEditorConstructor::addToRegistry(midi);
        instance_ = midi;
    }
    midi->addConstructor(constructor, name, makeDefault);
    // Tested for exactly two, so a third editor, which makes the count 3, does not install the
    // preference again.
    if (midi->getMembers().getCount() == 2)
        GMidiEditorPreference::install();
}

int32_t MMidiEditorContructor::getDefaultIndex() const
{
    return getDefault() ? getMembers().indexOf(getDefault()) : -1;
}

bool MMidiEditorContructor::setDefaultIndex(int32_t index)
{
    if (index < 0 || index >= getMembers().getCount())
        return false;
    // The range check must come first. The cast relies on the members all being editor
    // constructors.
    return setDefault(static_cast<MEditorConstructor*>(getMembers().at(index)));
}

namespace {

// Only the first context decides: a selection that begins on an ordinary track counts as no drum
// selection, whatever follows. An empty list or a context without a MIDI track gives false.
bool firstOnDrumTrack(const CmContainer& contexts)
{
    auto* context = contexts.getCount() > 0 ? dynamic_cast<MContext*>(contexts.at(0)) : nullptr;
    auto* trackEvent = context ? dynamic_cast<MMidiTrackEvent*>(context->getTrackEvent()) : nullptr;
    MMidiTrack* track = trackEvent ? trackEvent->getMidiTrack() : nullptr;
    return track && track->hasStatus(MMidiTrack::kDrumMapActive);
}

} // namespace

bool MMidiEditorContructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    MEditorConstructor* drums = findByName(kDrumEditorName);
    // When the drum editor is itself the default, the base class call below handles it like any
    // other default.
    if (drums && drums != getDefault() && PMidiPartImage::isEditAsDrums() && firstOnDrumTrack(contexts))
        return drums->openEditor(contexts, windows);
    return MMultiEditorConstructor::openEditor(contexts, windows);
}

int32_t MMidiEditorContructor::performEditAction(CmObject* holder, GAction* action, bool query)
{
    auto* editHolder = dynamic_cast<MEditContextHolder*>(holder);
    MMidiEditorContructor* midi = get();
    if (!editHolder || !action || !midi || action->getCategory().compare("Edit") != 0)
        return 0;
    // The action's name is the lookup key, so it must equal the name given at registration. An
    // unknown name and a member that is no event editor both end in 0.
    auto* editor = dynamic_cast<MEventEditorConstructor*>(midi->findByName(action->getName().text()));
    if (!editor)
        return 0;
    return openEditorForAction(editHolder, action, query, editor);
}

namespace {

int32_t answerEditorAction(CmObject* holder, GAction* action, CmObject* extra)
{
    auto* message = dynamic_cast<FMessage*>(extra);
    // Without a message, or with one of another kind, the call counts as a request to perform, not
    // as a query.
    return MMidiEditorContructor::performEditAction(holder, action, message && message->isID(kActionQuery));
}

} // namespace

namespace {
// The default editor a program chose (its preference "Default Edit Action") is the
// program's: the next program starts from the registered one until its own settings say.
bool endProgramDefaultEditor()
{
    if (MMidiEditorContructor* midi = MMidiEditorContructor::get())
        midi->setDefault(midi->getRegisteredDefault());
    return true;
}
} // namespace

void registerMidiEditorConstructorClasses()
{
    setMidiEditorActionHandler(&answerEditorAction);
    registerClass<MMidiEditorContructor>(MMultiEditorConstructor::classRecord(),
                                         &createDefaultInstance<MMidiEditorContructor>);
    // Being static, the hook is made once, however often this function runs.
    static FTerminator programEnd(&endProgramDefaultEditor, "MMidiEditorContructor Program", FHookScope::kProgram);
}

} // namespace lumetra
