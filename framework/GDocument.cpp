/*
 * Keeps a document in step with the application around it: its entry in the document list, the
 * actions that other processors hold for it, and its counted reference to the path. The destructor
 * undoes all three.
 */
#include "framework/GDocument.h"

#include "foundation/object/FClass.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "persistence/files/FPath.h"

namespace lumetra {

GDocument::GDocument() : listed_(true) { GApplicationHooks::get().addDocument(this); }

// listed_ keeps its default of false here, so destroying a copy takes nothing out of the document
// list.
GDocument::GDocument(const GDocument& other) : GModel(other), modified_(other.modified_), path_(other.path_)
{
    if (path_)
        path_->retain();
}

GDocument::~GDocument()
{
    if (listed_)
        GApplicationHooks::get().removeDocument(this);
    forgetActionsFor(this);
    if (path_)
        path_->release();
}

void GDocument::forgetActionsFor(CmObject* object)
{
    GApplicationHooks& hooks = GApplicationHooks::get();
    GActionProcessorBase* global = hooks.getGlobalActionProcessor();
    if (global)
        global->removeActionsFor(object);
    GActionProcessorBase* recorded = GActionProcessorBase::getRecordedProcessor();
    // The recording processor can be the global one; the comparison keeps it from being searched
    // twice.
    if (recorded && recorded != global)
        recorded->removeActionsFor(object);
}

void GDocument::setPath(FNPath* path)
{
    // Retaining first matters when the path passed in is the one held: a count of 1 goes to 2 and
    // back to 1 instead of reaching 0.
    if (path)
        path->retain();
    if (path_)
        path_->release();
    path_ = path;
    changed(1);
}

bool GDocument::getDefaultPath(FNPath& out)
{
    if (path_) {
        out = *path_;
        return true;
    }
    return out.loadDefault("Project Path");
}

void GDocument::closeWindow()
{
    GApplicationHooks& hooks = GApplicationHooks::get();
    if (CmObject* window = hooks.findWindowForModel(this))
        hooks.closeWindow(window);
}

void registerDocumentClasses()
{
    registerClass<GDocument>(GModel::classRecord(), &createDefaultInstance<GDocument>);
}

} // namespace lumetra
