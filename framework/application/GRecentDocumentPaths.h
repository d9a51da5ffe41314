#pragma once
// The documents opened last, most recent first: the recent-documents menus show them,
// choosing one opens it, and the settings file keeps the list between runs.

#include "foundation/containers/CmLinkedList.h"

#include <cstdint>

namespace lumetra {

class FNPath;
class GApplication;

class GRecentDocumentPaths : public CmObject {
    LUMETRA_DECLARE_CLASS(GRecentDocumentPaths, CmObject)
public:
    static constexpr int32_t kLimit = 10;

    GRecentDocumentPaths();
    // The list (clones of the paths), the limit and the application reference.
    GRecentDocumentPaths(const GRecentDocumentPaths& other);
    GRecentDocumentPaths& operator=(const GRecentDocumentPaths&) = delete;
    CmObject* clone() const override { return new GRecentDocumentPaths(*this); }

    // The program's list, kept until exit.
    static GRecentDocumentPaths& instance();

    // Puts the path first (a clone of it when it is new); true when the list changed.
    // Reopening the most recent document changes nothing. The list keeps at most
    // limit - 1 paths: the oldest go when a new one comes in.
    bool add(const FNPath* path);
    int32_t count() const { return paths_.getCount(); }
    // Not retained for the caller; null outside the list.
    FNPath* at(int32_t index) const;
    void clear() { paths_.removeAll(); }
    int32_t getLimit() const { return limit_; }

    // Not owned: set while the application exists.
    void setApplication(GApplication* application) { application_ = application; }
    GApplication* getApplication() const { return application_; }

    // Reading drops every path whose file is gone, and anything that is not a path.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // 1002: the item with the message's "Tag" was chosen, its path is opened; 1003: every
    // item is enabled.
    bool handleMessage(FMessage* message) override;

private:
    CmLinkedList paths_;
    int32_t limit_ = kLimit;
    GApplication* application_ = nullptr;
};

void registerRecentDocumentClasses();

} // namespace lumetra
