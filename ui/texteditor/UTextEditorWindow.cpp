/*
 * Moves text between a buffer, which keeps it while nothing is shown, and a text object that
 * exists only while the view is attached to a window. Attaching creates the text object and fills
 * it from the buffer; detaching copies the text and the selection's start back and destroys it.
 * Buffer and view point at each other without counting, and each destructor clears the other's
 * pointer. Mouse and key handlers change the text object and invalidate the view, and draw paints
 * from the text object's lines. The scroll bar is kept in step both ways, by syncScrollBar and
 * update.
 */
#include "ui/texteditor/UTextEditorWindow.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "platform/textobject/TextObject.h"
#include "platform/ui/Events.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kSelectionColor = UColor::kLightBlue;

using Key = textobject::TextObject::Key;

// Key::none means that the key has no named action, and lets onKeyDown go on to its later cases.
// Return and Enter both give Key::ret.
Key namedKey(uint8_t virtualKey)
{
    switch (virtualKey) {
    case UKeyCode::kLeft: return Key::left;
    case UKeyCode::kRight: return Key::right;
    case UKeyCode::kUp: return Key::up;
    case UKeyCode::kDown: return Key::down;
    case UKeyCode::kHome: return Key::home;
    case UKeyCode::kEnd: return Key::end;
    case UKeyCode::kPageUp: return Key::pageUp;
    case UKeyCode::kPageDown: return Key::pageDown;
    case UKeyCode::kBack: return Key::backspace;
    case UKeyCode::kDelete: return Key::forwardDelete;
    case UKeyCode::kReturn:
    case UKeyCode::kEnter: return Key::ret;
    default: return Key::none;
    }
}

bool startEditor() { return true; }
bool stopEditor() { return true; }

} // namespace

// --- the buffer ---------------------------------------------------------------------------

UTextEditorBuffer::~UTextEditorBuffer()
{
    // A view that outlives its buffer keeps no pointer to it.
    if (view_)
        view_->bufferGone();
}

void UTextEditorBuffer::release()
{
    // The object may be gone after this statement, so nothing that touches a member may follow it.
    if (--refCount_ <= 0)
        delete this;
}

bool UTextEditorBuffer::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t selection = 0, reserved = 0;
    // The fields come in the order in which write puts them out, and the chain stops at the first
    // failure. Both reserved values go into one variable and are dropped. selection_ and the view
    // change only after everything has been read.
    if (!stream || !CmBuffer::read(archive) || !stream->readInt32(selection) || !stream->readInt32(reserved) ||
        !stream->readInt32(reserved))
        return false;
    selection_ = selection;
    if (view_) {
        // The text ends at its first zero byte.
        const uint8_t* data = getData();
        // A null data pointer counts as length 0, and memchr is not called for length 0. The four
        // bytes 'a', 'b', 0, 'c' give a text length of 2.
        const uint32_t used = data ? getLength() : 0;
        const void* zero = used ? std::memchr(data, 0, used) : nullptr;
        const int32_t length = int32_t(zero ? static_cast<const uint8_t*>(zero) - data : used);
        view_->setText(data, length);
    }
    return true;
}

bool UTextEditorBuffer::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // getText does nothing without a text object, so the buffer of a detached view is written with
    // the bytes it already holds.
    if (view_)
        view_->getText(*this);
    return CmBuffer::write(archive) && stream->writeInt32(selection_) && stream->writeInt32(0) &&
           stream->writeInt32(0);
}

// --- the view -----------------------------------------------------------------------------

UTextEditorView::UTextEditorView() : UTextEditorView(URect(), nullptr) {}

UTextEditorView::UTextEditorView(const URect& frame, UTextEditorBuffer* buffer) : UView(frame, nullptr), buffer_(buffer)
{
    if (buffer_)
        buffer_->setView(this);
    setWantsFocus(true);
}

UTextEditorView::~UTextEditorView()
{
    if (buffer_)
        buffer_->clearView();
    // The view leaves the value's dependents before it gives up its reference, because the value
    // may live on and must not notify a destroyed view.
    if (scrollValue_) {
        scrollValue_->removeDependent(this);
        scrollValue_->release();
    }
}

// Before the bar exists the text gets the whole width. A view 300 wide with a bar of 15 gives 285,
// and a bar wider than the view gives 0 instead of a negative width.
URect UTextEditorView::getTextRect() const
{
    const int32_t bar = scrollBar_ ? scrollBar_->getWidth() : 0;
    return URect(0, 0, std::max(0, getWidth() - bar), getHeight());
}

// Creates the text object as soon as a window can be reached, through the new parent or, without
// one, through the view itself. If there is no window yet, or the text object already exists, only
// the base class acts. The order matters: measuring first, then the bar, the frame size, the text
// and last the selection.
void UTextEditorView::onAttached(UView* parent)
{
    UWindow* window = parent ? parent->getWindow() : getWindow();
    if (window && !text_) {
        text_ = std::make_unique<textobject::TextObject>();
        // The width function holds its own copy of the font. Widths and line height stay as set
        // here until the view is detached and attached again, so setFont belongs before attaching
        // if measuring and drawing are to agree.
        const UFont font = font_;
        text_->setAdvance(
            [font](uint8_t byte) {
                // A tab is as wide as four spaces. The other control bytes, line breaks included,
                // have no width.
                if (byte < 32)
                    return byte == '\t' ? measureTextWidth(font, "    ") : 0;
                const char one[2] = {char(byte), 0};
                return measureTextWidth(font, one);
            },
            [&] {
                // The font's height: its ascent and descent.
                URect bounds;
                measureText(font_, "Ag", bounds);
                // Bounds without height still give lines of height 1.
                return std::max(1, bounds.getHeight());
            }());
        // The bar and its value survive onDetached, which drops only the text object, so a later
        // attach finds them here and uses them again.
        if (!scrollBar_) {
            scrollValue_ = new UScrollValue();
            // The text follows the bar at once: a deferred notice could arrive after the
            // caret moved the text and take it back.
            scrollValue_->setImmediateNotify(true);
            scrollValue_->addDependent(this);
            // The bar is created with a frame of width 0 at the right edge. Its real width is read
            // back from its own frame, and the bar is then placed that far to the left.
            scrollBar_ = new UScrollBar(URect(getWidth(), 0, getWidth(), getHeight()), UScrollBar::kVertical, scrollValue_);
            // The bar keeps to the right edge, the full height.
            URect frame = scrollBar_->getFrame();
            const int32_t width = frame.getWidth();
            scrollBar_->setFrame(URect(getWidth() - width, 0, getWidth(), getHeight()), false);
            scrollBar_->setSizeMode(0xF00 & ~0x100);
            addChild(scrollBar_);
        }
        // The text object gets its size before its text, so that the scroll range and the
        // scrolling to the caret below work with the real number of visible lines.
        applyBounds();
        if (buffer_) {
            const uint8_t* data = buffer_->getData();
            // The same cut at the first zero byte as in UTextEditorBuffer::read.
            uint32_t used = data ? buffer_->getLength() : 0;
            if (const void* zero = used ? std::memchr(data, 0, used) : nullptr)
                used = uint32_t(static_cast<const uint8_t*>(zero) - data);
            setText(data, int32_t(used));
            // Must follow setText, since the offset counts into the new text. The buffer remembers
            // one offset, so a range selected before detaching comes back as a caret at its start.
            setSelection(buffer_->getSelection());
        }
    }
    UView::onAttached(parent);
}

// The copy to the buffer must come before the reset, because getText and getSelection read the
// text object. A second call finds no text object and leaves the buffer as it is.
void UTextEditorView::onDetached(UView* parent)
{
    if (text_) {
        if (buffer_) {
            getText(*buffer_);
            buffer_->setSelection(getSelection());
        }
        text_.reset();
        focused_ = false;
    }
    UView::onDetached(parent);
}

// The bar keeps its width and moves to the right edge, and the text object gets the rest. A new
// height can change the number of visible lines, so the scroll range is set again.
void UTextEditorView::applyBounds()
{
    if (!text_)
        return;
    if (scrollBar_) {
        const int32_t width = scrollBar_->getWidth();
        scrollBar_->setFrame(URect(getWidth() - width, 0, getWidth(), getHeight()), false);
    }
    const URect r = getTextRect();
    text_->setFrameSize(r.getWidth(), r.getHeight());
    syncScrollBar();
}

void UTextEditorView::syncScrollBar()
{
    if (!text_ || !scrollValue_)
        return;
    // The value notifies at once, so the setters below can call update() while only some of the
    // settings are in place. The flag makes update() ignore those calls, which would otherwise
    // scroll the text to a stale position.
    syncing_ = true;
    scrollValue_->setMax(text_->maxTopLine());
    scrollValue_->setLineStep(1);
    // A page step keeps one line of the previous page in view: 10 visible lines give a step of 9.
    // With one visible line or none the step is still 1.
    scrollValue_->setPageStep(std::max(1, text_->visibleLines() - 1));
    scrollValue_->setViewSize(text_->visibleLines());
    if (scrollValue_->getValue() != text_->topLine())
        scrollValue_->setValue(text_->topLine());
    syncing_ = false;
}

// Carries the bar's position to the text, the opposite way to syncScrollBar. Only a change of this
// view's own scroll value is taken here; other notices go to the base class.
void UTextEditorView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == scrollValue_ && hint == UValue::kHintChanged && !syncing_ && text_) {
        text_->setTopLine(scrollValue_->getValue());
        invalidateAll();
        return;
    }
    UView::update(sender, hint);
}

void UTextEditorView::onMoved()
{
    applyBounds();
    UView::onMoved();
}

void UTextEditorView::onResized(const URect& oldBounds)
{
    URect now;
    getLocalRect(now);
    if (!(oldBounds == now))
        applyBounds();
    UView::onResized(oldBounds);
}

// Paints from back to front: the white ground, then for each line its selection and the text over
// it, and the caret last.
void UTextEditorView::draw(const URect& area)
{
    UDrawPort port(this);
    const URect rect = getTextRect();
    port.setBrush(UBrush(UColor::kWhite));
    port.fillRect(rect);
    if (text_) {
        const textobject::TextObject& t = *text_;
        const std::string& text = t.text();
        const auto& lines = t.lines();
        const int32_t first = t.topLine(), last = std::min<int32_t>(int32_t(lines.size()), first + t.visibleLines() + 1);
        const int32_t selStart = t.selectionStart(), selEnd = t.selectionEnd();
        port.setFont(font_);
        int32_t metrics[4];
        port.getFontMetrics(metrics);
        const int32_t ascent = metrics[1];
        for (int32_t i = first; i < last; ++i) {
            const auto& line = lines[size_t(i)];
            // Counted from the top line, not from the start of the text: with a line height of 15
            // the third painted line starts at 5 + 2 * 15 = 35.
            const int32_t top = kMargin + (i - first) * t.lineHeight();
            // The selection's span on this line (a selected break shows one space wide).
            const int32_t from = std::max(selStart, line.start), to = std::min(selEnd, line.start + line.length);
            // False for a line outside the selection and for an empty selection. A line at 10 with
            // length 6 and a selection from 12 to 30 gives the span 12 to 16.
            if (from < to) {
                const int32_t x0 = kMargin + t.widthOf(line.start, from - line.start);
                int32_t x1 = kMargin + t.widthOf(line.start, to - line.start);
                if (x1 == x0)
                    x1 = x0 + measureTextWidth(font_, " ");
                port.setBrush(UBrush(kSelectionColor));
                port.fillRect(URect(x0, top, x1, top + t.lineHeight()));
            }
            // Drawn piece by piece: a zero byte would end a C text.
            std::string piece;
            int32_t x = kMargin, pieceStart = line.start;
            // Draws the gathered run at x and moves x on by its width. The width is measured in
            // the text from pieceStart, which therefore has to be the index of the run's first
            // byte.
            auto flush = [&] {
                if (!piece.empty()) {
                    port.drawText(piece.c_str(), UPoint(x, top + ascent));
                    x += t.widthOf(pieceStart, int32_t(piece.size()));
                    piece.clear();
                }
            };
            for (int32_t k = line.start; k < line.start + line.length; ++k) {
                const char c = text[size_t(k)];
                // A line's length can take in its break, which is not drawn.
                if (c == '\r' || c == '\n')
                    break;
                // The cast keeps bytes from 128 up out of this branch where char is signed: 0xE9
                // counts as 233, not as -23. A control byte ends the run and is not drawn, but its
                // width still counts, so text after a tab starts four spaces further on.
                if (uint8_t(c) < 32) {
                    flush();
                    x += t.widthOf(k, 1);
                    pieceStart = k + 1;
                    continue;
                }
                if (piece.empty())
                    pieceStart = k;
                piece.push_back(c);
            }
            flush();
        }
        if (focused_ && !t.hasSelection()) {
            int32_t cx = 0, cy = 0;
            t.positionOf(t.caret(), cx, cy);
            // The caret can be on a line that is scrolled out of view, and then it is not drawn.
            if (cy >= 0 && cy < rect.bottom) {
                port.setPen(UPen(UColor::kBlack));
                port.moveTo(UPoint(cx, cy));
                port.lineTo(UPoint(cx, cy + t.lineHeight() - 1));
            }
        }
    }
    UView::draw(area);
}

bool UTextEditorView::onMouseDown(const UPoint& where)
{
    if (!text_)
        return UView::onMouseDown(where);
    // A press on the bar is left to the base class and changes neither focus nor selection here.
    if (scrollBar_ && where.isInside(scrollBar_->getFrame()))
        return UView::onMouseDown(where);
    UController* controller = UController::getController();
    if (controller && !focused_)
        controller->setFocusView(this);
    const bool extend = controller && (controller->getModifiers() & UKeyCode::kShift);
    text_->click(where.x, where.y, extend);
    invalidateAll();
    // The selection follows the mouse until the button goes up.
    while (controller && text_ && controller->getMouseButtons() != 0) {
        UPoint at;
        getMousePosition(at);
        // Remembered so that the bar and the view are refreshed only when the drag moved the caret
        // or scrolled the text.
        const int32_t before = text_->caret(), top = text_->topLine();
        text_->drag(at.x, at.y);
        if (text_->caret() != before || text_->topLine() != top) {
            syncScrollBar();
            invalidateAll();
        }
        // Control does not return to the caller while the button is down, so repainting has to be
        // run from here. The loop tests text_ again in each round, since detaching the view resets
        // it.
        controller->processUpdates();
    }
    return true;
}

// Needs a text object, which onKeyDown has checked. With nothing selected it returns before the
// clipboard is emptied, so an earlier copy stays there.
void UTextEditorView::copySelection(bool cut)
{
    if (!text_->hasSelection())
        return;
    UClipboard& clipboard = UClipboard::getClipboard();
    clipboard.removeAllItems();
    const std::string selected = text_->selectedText();
    auto* item = new CmString(selected.c_str(), int32_t(selected.size()));
    clipboard.addItem(item);
    item->release();
    if (cut)
        text_->replaceSelection({});
}

// Takes the clipboard's first item only, and only as a CmString; otherwise the text and selection
// stay as they are. The length comes from strlen, so the pasted text ends at the first zero byte.
void UTextEditorView::paste()
{
    UClipboard& clipboard = UClipboard::getClipboard();
    auto* item = clipboard.getItemCount() > 0 ? dynamic_cast<CmString*>(clipboard.getItemAs(0, "CmString")) : nullptr;
    if (!item)
        return;
    text_->replaceSelection(std::string_view(item->text(), std::strlen(item->text())));
}

// The cases are tried in order: Command, named keys, Tab, Space, Control, then typed characters.
// Named keys, Tab and Space thus keep their effect while Control is held. Cases that act on the
// text fall through to the shared refresh at the end; the others return early and leave the key to
// someone else.
bool UTextEditorView::onKeyDown(const UKeyCode& key)
{
    if (!text_)
        return UView::onKeyDown(key);
    UController* controller = UController::getController();
    // The controller's modifiers are combined with the key's own below, so a modifier reported by
    // either one counts.
    const uint32_t modifiers = controller ? controller->getModifiers() : key.modifiers;
    const bool shift = (modifiers | key.modifiers) & UKeyCode::kShift;
    if ((modifiers | key.modifiers) & UKeyCode::kCommand) {
        switch (key.character) {
        case 'a':
        case 'A': text_->selectAll(); break;
        case 'c':
        case 'C': copySelection(false); break;
        case 'x':
        case 'X': copySelection(true); break;
        case 'v':
        case 'V': paste(); break;
        case 'z':
        case 'Z':
            if (shift)
                text_->redo();
            else
                text_->undo();
            break;
        default:
            // Menu keys reach the menus while the user types.
            return false;
        }
    } else if (const Key named = namedKey(key.virtualKey); named != Key::none) {
        text_->key(named, shift);
    } else if (key.virtualKey == UKeyCode::kTab) {
        text_->typeCharacter('\t');
    } else if (key.virtualKey == UKeyCode::kSpace) {
        text_->typeCharacter(' ');
    } else if ((modifiers | key.modifiers) & UKeyCode::kControl) {
        return false;
    } else if (key.virtualKey == 0 && key.character != 0) {
        // The character the platform event typed (Shift applied), not the key's own.
        const ui::EventRecord& event = UController::getEventRecord();
        const bool isKeyEvent = event.what == ui::keyDown || event.what == ui::autoKey;
        const uint8_t typed = isKeyEvent ? ui::charCodeOf(event) : uint8_t(key.character);
        // Control bytes that no case above has taken are not put into the text.
        if (typed < 32)
            return UView::onKeyDown(key);
        text_->typeCharacter(typed);
    } else {
        return UView::onKeyDown(key);
    }
    syncScrollBar();
    invalidateAll();
    return true;
}

void UTextEditorView::onFocusGained()
{
    if (text_) {
        focused_ = true;
        invalidateAll();
    }
    UView::onFocusGained();
}

void UTextEditorView::onFocusLost()
{
    if (text_) {
        focused_ = false;
        invalidateAll();
    }
    UView::onFocusLost();
}

void UTextEditorView::setText(const uint8_t* text, int32_t length)
{
    if (!text_)
        return;
    // A null pointer or a length of 0 or less counts as the empty text.
    text_->setText(text && length > 0 ? std::string_view(reinterpret_cast<const char*>(text), size_t(length))
                                      : std::string_view());
    syncScrollBar();
    invalidateAll();
}

// Without a text object the buffer keeps its bytes, which are then the only copy of the text. An
// empty text leaves the buffer with size 0. For a text of 3 bytes, room for 4 is requested and 3
// are appended, which leaves a place for the closing zero byte.
void UTextEditorView::getText(CmBuffer& buffer) const
{
    if (!text_)
        return;
    buffer.resize(0, 0, true);
    const int32_t size = text_->size();
    if (size > 0) {
        buffer.resize(uint32_t(size) + 1, 0, true);
        buffer.clear();
        buffer.append(text_->text().data(), uint32_t(size));
    }
}

int32_t UTextEditorView::getDataSize() const { return text_ ? text_->size() : 0; }
int32_t UTextEditorView::getSelection() const { return text_ ? text_->selectionStart() : 0; }

// Sets a caret, not a range, and scrolls to it before the bar is synced, so that the bar gets the
// new top line. Without a text object the offset is dropped.
void UTextEditorView::setSelection(int32_t offset)
{
    if (!text_)
        return;
    text_->setSelection(offset, offset);
    text_->scrollToCaret();
    syncScrollBar();
    invalidateAll();
}

void UTextEditorView::setFont(const UFont& font) { font_ = font; }

// --- the window ---------------------------------------------------------------------------

UTextEditorWindow::UTextEditorWindow(const URect& frame, const char* title, UTextEditorBuffer* buffer)
    : UDocWindow(frame, kStyle, title)
{
    setBackgroundColor(UBrush(UColor::kWhite));
    auto* view = new UTextEditorView(URect(0, 0, getWidth(), getHeight()), buffer);
    // getEditorView takes the first child for the editor, so the view has to be added before any
    // other child.
    addChild(view);
    view->setSizeMode(kViewSizeMode);
    setFocusView(view);
}

UTextEditorWindow::~UTextEditorWindow()
{
    // The text goes back to the buffer while the view still has its text object.
    onDetached(nullptr);
}

// Null for a window without children, such as a default-constructed one, and when the first child
// is of another type.
UTextEditorView* UTextEditorWindow::getEditorView() const
{
    std::vector<UView*> children;
    getChildren(children);
    return children.empty() ? nullptr : dynamic_cast<UTextEditorView*>(children.front());
}

bool UTextEditorWindow::handleMessage(FMessage* message)
{
    if (message && message->is("ModelCompare")) {
        UTextEditorView* view = getEditorView();
        // Compares identity, not contents: two buffers with equal text are different models. A
        // view without a buffer matches nothing.
        return view && view->getBuffer() && static_cast<CmObject*>(view->getBuffer()) == message->getObject("Model");
    }
    return UDocWindow::handleMessage(message);
}

void registerTextEditorClasses()
{
    registerClass<UTextEditorBuffer>(CmBuffer::classRecord(), &createDefaultInstance<UTextEditorBuffer>);
    registerClass<UTextEditorView>(UView::classRecord(), &createDefaultInstance<UTextEditorView>);
    registerClass<UTextEditorWindow>(UDocWindow::classRecord(), &createDefaultInstance<UTextEditorWindow>);
    // The hooks are function statics, so they are constructed on the first call and not again on
    // later ones.
    static FInitializer startHook(&startEditor, "UTextEditorWindow", nullptr, FHookScope::kProgram);
    static FTerminator stopHook(&stopEditor, "UTextEditorWindow", FHookScope::kProgram);
}

} // namespace lumetra
