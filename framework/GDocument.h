#pragma once
// The base of the program's documents: a model stored in a file of its own, with the path
// of that file and an unsaved-changes flag, in the application's list of open documents
// for its whole life. A document asks the user nothing itself.

#include "framework/GModel.h"

namespace lumetra {

class FNPath;

class GDocument : public GModel {
    LUMETRA_DECLARE_CLASS(GDocument, GModel)
public:
    // Unmodified, no path, entered into the application's document list.
    GDocument();
    // The name, the flag and the same path (retained again); not entered into the list.
    GDocument(const GDocument& other);
    GDocument& operator=(const GDocument&) = delete;
    // Leaves the document list, forgets the actions kept for it outside its own history
    // and releases the path.
    ~GDocument() override;

    CmObject* clone() const override { return new GDocument(*this); }

    void setModified() override { modified_ = true; }
    bool isModified() const override { return modified_; }
    void clearModified() override { modified_ = false; }

    // Retains the new path (may be null), releases the old one, then announces change 1
    // at once, also when the path is the one held.
    virtual void setPath(FNPath* path);
    // Not retained for the caller.
    virtual FNPath* getPath() const { return path_; }
    // The document's path, else the one remembered as "Project Path" in "Default Paths";
    // false when neither exists.
    virtual bool getDefaultPath(FNPath& out);
    // Closes the first window that shows the document; nothing when none does.
    virtual void closeWindow();
    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }

protected:
    // Removes the actions that refer to the object from the global processor and from the
    // processor a macro records into, where actions of this document may stand although
    // its own history does not hold them.
    static void forgetActionsFor(CmObject* object);

private:
    bool modified_ = false;
    FNPath* path_ = nullptr;
    bool listed_ = false;
};

void registerDocumentClasses();

} // namespace lumetra
