#pragma once
// File > File Browser...: the native file browser in a document window, rooted at the
// active project's folder (the home folder without a project). Folders open by their boxes.

namespace lumetra {

class GDocument;
class UWindow;

// Opens a browser, or brings the open one to the front; the window.
UWindow* openFileBrowser(GDocument* activeDocument);
// The open browser; none.
UWindow* findFileBrowser();

} // namespace lumetra
