/*
 * Swaps a record's English text for its translation at first use, and defines the words shared by
 * the program.
 */
#include "foundation/text/UTranslatedString.h"

#include "foundation/text/UTranslator.h"

namespace lumetra {

const char* UTranslatedString::getText()
{
    if (!text || !*text)
        return "";
    if (!translated) {
        // The pointer itself is replaced, so the translator's text must outlive the record; a text
        // without a translation comes back unchanged and is marked too.
        text = UTranslator::instance().translate(text);
        translated = 1;
    }
    return text;
}

namespace standardWords {
UTranslatedString Yes{"Yes"};
UTranslatedString No{"No"};
UTranslatedString Cancel{"Cancel"};
UTranslatedString OK{"OK"};
UTranslatedString Continue{"Continue"};
UTranslatedString Save{"Save"};
UTranslatedString Apply{"Apply"};
UTranslatedString Reset{"Reset"};
UTranslatedString Replace{"Replace"};
UTranslatedString Delete{"Delete"};
UTranslatedString Remove{"Remove"};
UTranslatedString SelectAll{"Select All"};
UTranslatedString SelectNone{"Select None"};
} // namespace standardWords

} // namespace lumetra
