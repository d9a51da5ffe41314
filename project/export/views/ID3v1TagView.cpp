/*
 * Lays out an ID3v1Tag as six rows of controls and reads a control back when it reports a change.
 * The view is filled from the tag's fields, and the values behind its controls have the tag as
 * owner under separate control tags. In the other direction, readControl turns a sender into its
 * control tag, text and number. Both functions are installed together, so the tag needs to know
 * none of the control classes.
 */
#include "project/export/views/ID3v1TagView.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

#include <algorithm>

namespace lumetra {

namespace {

using G = ID3v1TagViewGeometry;

constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;

int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

// A value reporting to the tag under its control tag.
template <class Value>
Value* owned(Value* value, ID3v1Tag& tag, int32_t controlTag)
{
    value->setOwner(&tag, controlTag);
    return value;
}

void addText(UView& view, const URect& at, const CmStr& text, ID3v1Tag& tag, int32_t controlTag)
{
    auto* value = owned(new UStringValue(text.text()), tag, controlTag);
    view.addChild(new UTextEdit(at, kFieldStyle, value, nullptr, 0));
    value->release();
}

bool readControl(CmObject* sender, int32_t& tag, CmStr& text, int32_t& value)
{
    // A null sender or one that is not a UValue answers false and leaves the three outputs
    // untouched.
    auto* control = dynamic_cast<UValue*>(sender);
    if (!control)
        return false;
    tag = control->getTag();
    // Text and number are both fetched whatever the control is; the caller uses the one that fits
    // the control tag.
    control->getString(text);
    value = control->getValue();
    return true;
}

} // namespace

CmObject* makeID3v1TagView(ID3v1Tag& tag)
{
    const int32_t m = metric(0), row = metric(3), step = row + 3;
    // Translated before measuring, because the label column follows the widest text as it is
    // shown.
    const char* labels[5] = {tr("Title:"), tr("Artist:"), tr("Album:"), tr("Year:"), tr("Comment:")};
    const UFont font = currentControlScheme().getFont(SchemeFont::kLabelFont);
    int32_t column = 0;
    for (const char* label : labels)
        column = std::max(column, measureTextWidth(font, label));
    // With a margin of 8, a widest label of 58 gives 66 and is raised to 70, while one of 80 gives
    // 88.
    column = std::max(column + m, G::kMinLabelColumn);

    // Six rows with five gaps of 3 make 6 * row + 15.
    auto* view = new UView(URect(0, 0, G::kWidth, 6 * row + 15), tr("ID3 Tag Options"));
    auto rowRect = [&](int32_t r, int32_t left, int32_t width) {
        return URect(left, r * step, left + width, r * step + row);
    };
    // Each label goes before its control, so that the control is known by it.
    auto label = [&](int32_t r, int32_t left, int32_t width, const char* text) {
        view->addChild(new ULabel(rowRect(r, left, width), text, UTextDisplay::kAlignLeft, 0));
    };
    // The order must match the labels, and kTitleTag + r relies on the title, artist and album
    // tags being consecutive.
    const CmStr* texts[3] = {&tag.title, &tag.artist, &tag.album};
    for (int32_t r = 0; r < 3; ++r) {
        label(r, 0, column, labels[r]);
        addText(*view, rowRect(r, column, G::kFieldWidth), *texts[r], tag, ID3v1Tag::kTitleTag + r);
    }

    label(3, 0, column, labels[3]);
    auto* year = owned(new UIntValue(0, G::kMaxYear), tag, ID3v1Tag::kYearTag);
    year->setValue(tag.year);
    view->addChild(new UValueBox(rowRect(3, column, G::kYearWidth), kFieldStyle, year, nullptr, 0));
    year->release();
    // The margin cancels out across this row: 50 + m + 40 + 130 - m = 220, so the genre menu ends
    // level with the text fields.
    const int32_t genreLeft = column + G::kYearWidth + m;
    label(3, genreLeft, G::kGenreLabelWidth, tr("Genre:"));
    // The genres sorted as a sorted list inserts them: equal texts after the earlier ones.
    auto* genres = new UStringListValue;
    for (int32_t i = 0; i < ID3v1Tag::kGenreCount; ++i)
        genres->insertString(ID3v1Tag::genreName(i));
    // A genre past the list shows no item rather than another genre's name.
    const int32_t item = ID3v1Tag::menuItemOfGenre(tag.genre);
    // The range must reach down to -1 before the value is set to it.
    if (item < 0)
        genres->setMin(-1);
    genres->setValue(item);
    owned(genres, tag, ID3v1Tag::kGenreTag);
    view->addChild(new UOptionMenu(rowRect(3, genreLeft + G::kGenreLabelWidth, G::kGenreMenuWidth - m), kFieldStyle,
                                   genres, nullptr, 0));
    genres->release();

    label(4, 0, column, labels[4]);
    addText(*view, rowRect(4, column, G::kFieldWidth), tag.comment, tag, ID3v1Tag::kCommentTag);

    auto* insert = owned(new UValue, tag, ID3v1Tag::kInsertTag);
    insert->setValue(tag.insert ? 1 : 0);
    view->addChild(new UCheckBox(rowRect(5, 0, G::kFieldWidth), insert, tr("Insert Options")));
    insert->release();

    // At the minimum column the fields end at 70 + 220 = 290, the initial width. A wider column
    // pushes them past it, so the view is fitted to its children last.
    view->sizeToChildren(0, 0);
    return view;
}

void installID3v1TagView() { installID3v1TagViewMaker(&makeID3v1TagView, &readControl); }

} // namespace lumetra
