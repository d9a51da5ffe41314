#pragma once
// GHTMLBrowser: the program's one help browser, which opens web and mail links in the
// user's browser or mail program through the desktop's opener. The application makes it
// at start-up and deletes it at shut-down; link views open nothing while none exists.
//
// Links come from skins and plug-in records, so only "http:", "https:" and "mailto:"
// links are handed over, never one that starts with "-", and never through a shell.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/ULinkView.h"

namespace lumetra {

class GHTMLBrowser : public CmObject, public ULinkHandler {
    LUMETRA_DECLARE_CLASS(GHTMLBrowser, CmObject)
public:
    // A browser of its own; made by class name it never takes over the help browser's role.
    explicit GHTMLBrowser(int32_t mode = 1);
    GHTMLBrowser(const GHTMLBrowser&) = delete;
    GHTMLBrowser& operator=(const GHTMLBrowser&) = delete;
    ~GHTMLBrowser() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide help browser (the one link views hand their links to), or null.
    static GHTMLBrowser* getHelpBrowser();
    // Start-up makes it, shut-down deletes it.
    static GHTMLBrowser* createHelpBrowser();
    static void deleteHelpBrowser();

    // True, also when the desktop refused the link (as the opener it replaces answered).
    bool openURL(const char* url) override;
    bool mailto(const char* address, const char* subject, const char* body) override;
    // The link mailto opens: "mailto:" unless the address holds it, the address, then
    // "?subject=…", "&", "body=…", each part percent-encoded for its place.
    static CmStr makeMailLink(const char* address, const char* subject, const char* body);
    static bool isURL(const char* text);
    static bool isMailAddress(const char* text);

    // The full path of the bundle's "Contents" folder, taken when it was made.
    const CmStr& getContentsFolder() const { return contents_; }

private:
    CmStr contents_;
};

void registerHTMLBrowserClass();

} // namespace lumetra
