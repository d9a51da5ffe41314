#pragma once
// The ordered list of edit contexts that a time view shows (each retained while listed; the
// first is the current one), with the look-ups the event editors make through it: the
// context an event belongs to, an accessor on a context's events, and its event operations.
// On top of it the edit-context actions of the track list and the event editors: opening
// editors for objects, adding parts as lanes to an open editor, muting, colouring, and the
// copy and paste of events through transfer matrices.

#include <cstdint>
#include <vector>

namespace lumetra {

class CmContainer;
class CmObject;
class GAction;
class GViewer;
class MAccessor;
class MEditCandidateList;
class MEditContext;
class MEditorConstructor;
class MEvent;
class MEventOperations;
class MMacroCommand;
class MRoot;
class MTransferMatrix;
class PRangeSelection;

// What an "Open" may be narrowed to: it accepts objects and may open the holder's contexts
// itself.
class MOpenFilter {
public:
    virtual ~MOpenFilter() = default;
    virtual bool accepts(CmObject* object) = 0;
    // True when the filter opened them itself (the action then ends).
    virtual bool openContexts(const std::vector<MEditContext*>&) { return false; }
};

class MEditContextHolder {
public:
    // The event attribute naming the node of an event that has no parent node ('PNod', the
    // first character in the lowest byte). Never stored.
    static constexpr uint32_t kNodeAttribute = 0x646F4E50;
    // What a context hears when it becomes, or stops being, the current one.
    static constexpr int32_t kActivatedHint = 0x100;
    static constexpr int32_t kDeactivatedHint = 0x101;
    // The flags of pasteMatrix.
    enum PasteFlags : uint32_t {
        kPasteClearSpan = 0x1,     // clear the destination span first
        kPasteSharedCopies = 0x2,  // copy mode 2: the copies share their contents
        kPasteAlignSnap = 0x4,     // the events' snap points land on the time
        kPasteNoFrontOrder = 0x8,  // the inserts do not take the node's next priority
        kPasteInsertTime = 0x10,   // the destination opens a gap of the pasted length first
        kPasteSelect = 0x20,       // the inserted events come selected
        kPasteKeepRows = 0x40,     // rows are shifted as given, not fitted below the row
    };
    // The mute modes of muteObjects.
    enum MuteMode : int32_t { kMute = 0, kUnmute = 1, kToggleMute = 2 };
    // What forEachEvent hands each event; false ends the walk.
    using EventCallback = bool (*)(MEvent* event, MEditContext* context, void* data);

    MEditContextHolder() = default;
    // The context, when given, is appended.
    explicit MEditContextHolder(MEditContext* context);
    // Each context of the container, in order.
    explicit MEditContextHolder(const CmContainer& contexts);
    // Takes every context of the other holder, in order.
    MEditContextHolder(const MEditContextHolder& other);
    MEditContextHolder& operator=(const MEditContextHolder&) = delete;
    // Releases every context.
    virtual ~MEditContextHolder();

    // Appends (retained); a context already held is not added twice.
    virtual bool addContext(MEditContext* context);
    // Whether it was listed; it is released.
    virtual bool removeContext(MEditContext* context);
    // A listed context moves to the front; the old current one hears that it is no longer
    // active and the given one that it is. A context that is not listed only hears that it
    // is active: it never joins the list here.
    virtual bool setCurrentContext(MEditContext* context);
    // With fewer than two contexts, or no event, the current one; else the context whose
    // node holds the event: its parent node, else its 'PNod' attribute, else a search.
    virtual MEditContext* findContext(const MEvent* event) const;
    // An accessor on the context's node (the current context's without one), passed
    // through prepareAccessor; the caller releases it. None without a context or node.
    virtual MAccessor* newEventAccessor(int32_t flags, MEditContext* context = nullptr);
    // The event editors narrow the accessors here; nothing in the holder.
    virtual void prepareAccessor(MAccessor*, MEditContext*) {}
    // The operations of the event's context (the current context without an event).
    virtual MEventOperations* getEventOperations(const MEvent* event) const;
    // The time view that owns the holder; none here.
    virtual GViewer* getView() const { return nullptr; }
    // Every event of every context's node, each node once, in list order; a false answer
    // ends the whole walk (and is the answer).
    virtual bool forEachEvent(EventCallback callback, void* data);
    // The operations' copy with the current root.
    virtual bool copyEvents(MEventOperations* operations, const CmContainer& source, CmContainer& target,
                            int32_t mode);

    MEditContext* currentContext() const { return contexts_.empty() ? nullptr : contexts_.front(); }
    MRoot* currentRoot() const;
    int32_t countContexts() const { return int32_t(contexts_.size()); }
    // First = current; none out of range.
    MEditContext* contextAt(int32_t index) const;
    bool hasContext(const MEditContext* context) const;
    void removeAllContexts();
    // The older name of newEventAccessor.
    MAccessor* createEventIterator(int32_t flags, MEditContext* context = nullptr)
    {
        return newEventAccessor(flags, context);
    }
    // The editing preference "Link Editors".
    static bool isLinkEditors();
    // Each object of the container that has a context joins the list with it; true when
    // the list holds anything afterwards.
    bool collectEditCandidates(MEditCandidateList& list, const CmContainer& objects) const;

    // --- The edit-context actions: 1 done (or possible), 0 or -1 not ----------------------
    // "Open": editor windows for the action's "Object" or the selected objects.
    int32_t openObjects(GAction* action, bool checkOnly, MOpenFilter* filter = nullptr);
    // "AddToOpenEditor": the selected parts as new lanes of the first open MIDI or audio
    // part editor; 1 (nothing done) when there is none.
    int32_t addToOpenEditor(GAction* action, bool checkOnly);
    // "Mute Objects", "Unmute Objects", "Mute/Unmute Objects" (MuteMode).
    int32_t muteObjects(GAction* action, int32_t mode, bool checkOnly);
    // "Color"/"Apply": the selected objects take the action's "ColorIndex" as one
    // undoable "Colorize Events".
    int32_t colorizeObjects(GAction* action, bool checkOnly);

    // --- Copy and paste through transfer matrices (MEditContextHolderTransfer.cpp) --------
    // Copies of the objects grouped by context, relative to their earliest start, or
    // trimmed to the range when the container is a range selection. With the lock rule
    // events without the position lock take part, otherwise those that may be copied. One
    // reference for the caller; none when nothing was copied.
    MTransferMatrix* copyToMatrix(const CmContainer& objects, bool lockRule);
    MTransferMatrix* copyObjects(const CmContainer& objects) { return copyToMatrix(objects, false); }
    // Pastes the clipboard's matrices and objects at the global time (or at the range's
    // start and first track, or at each matrix's own origin) as one undoable "Paste". With
    // insertTime the destinations first open a gap of the pasted length there, so that
    // what followed moves behind the pasted material; -1 when a locked event refuses it.
    int32_t pasteFromClipboard(PRangeSelection* range, double time, GAction* action, int32_t row, bool checkOnly,
                               bool atOrigin, MEditContext* target, bool insertTime = false);
    // Collects the commands placing one matrix at the global time into the macro. The
    // start actually used (a snap point may shift it) goes to `start` when given.
    bool pasteMatrix(double time, MTransferMatrix* matrix, MMacroCommand* macro, int32_t row, uint32_t flags,
                     double* start, MEditContext* target);

protected:
    // Told after a context joined or left the list.
    virtual void contextsChanged() {}
    // The context's activation call: with notify it announces kActivatedHint or
    // kDeactivatedHint to the context's dependents.
    virtual void activateContext(MEditContext* context, bool active, bool notify);

private:
    MEditContext* contextOf(CmObject* object) const;

    std::vector<MEditContext*> contexts_; // retained
};

// The "Edit" actions that name an editor: 1 opened (with query: possible), 0 not handled
// (nothing to open), -1 not possible. Opens only that constructor's editor for the action's
// "Object", else the selected parts, else the parts the holder shows.
int32_t openEditorForAction(MEditContextHolder* holder, GAction* action, bool query, MEditorConstructor* constructor);

} // namespace lumetra
