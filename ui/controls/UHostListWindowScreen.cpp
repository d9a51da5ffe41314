// The window of a component's list window: a dialog of 500 × 500 (style 0xD2) filled by a
// string list inset by 8, following its record's title, lines and visibility.
#include "persistence/host/UHostListWindow.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UStringList.h"

namespace lumetra {

namespace {

constexpr int32_t kLeft = 100, kTop = 100;

class ListWindowScreen final : public UHostListWindowScreen {
public:
    // Brings the window into line with the record and can be called again at will. The window is
    // made the first time the record is shown; from then on record.screen carries its pointer as
    // an integer, until close.
    void follow(UHostListWindowRecord& record) override
    {
        auto* window = reinterpret_cast<UDialog*>(record.screen);
        if (!window) {
            if (!record.shown)
                return;
            window = new UDialog(URect(kLeft, kTop, kLeft + UHostListWindow::kWidth, kTop + UHostListWindow::kHeight),
                                 UHostListWindow::kStyle, record.title.c_str());
            const int32_t m = UHostListWindow::kMargin;
            auto* list = new UStringList(URect(m, m, UHostListWindow::kWidth - m, UHostListWindow::kHeight - m),
                                         UMatrixView::kRowSelection | UScrollView::kVerticalBar, nullptr);
            list->setSizeMode(int16_t(UView::kSizeModeMask));
            window->addChild(list);
            record.screen = reinterpret_cast<uintptr_t>(window);
        }
        // The cast holds because the list is the first child added above.
        auto* list = static_cast<UStringList*>(window->getFirstChild());
        // Lines are matched by count: 3 in the list and 5 in the record append 2, while 5 in the
        // list and 2 in the record clear it and add both.
        if (list->getCount() > int32_t(record.lines.size()))
            list->removeAll();
        for (size_t i = size_t(list->getCount()); i < record.lines.size(); ++i)
            list->addItem(record.lines[i].c_str());
        if (record.shown != window->isShown())
            record.shown ? window->show() : window->hide();
    }

    void close(UHostListWindowRecord& record) override
    {
        auto* window = reinterpret_cast<UDialog*>(record.screen);
        // Cleared before the release so that the record never keeps a dead pointer; a later follow
        // builds a new window.
        record.screen = 0;
        if (!window)
            return;
        window->hide();
        window->release();
    }
};

} // namespace

void registerHostListWindowScreen()
{
    // Static, since the pointer given to setScreen must outlive this call.
    static ListWindowScreen screen;
    UHostListWindow::setScreen(&screen);
}

} // namespace lumetra
