#pragma once
// A text shown to the user: written in American English in the source, translated once at
// its first use through the process-wide translator. Records are statics of the file that
// shows them and are used on the main thread.

#include <cstdint>

namespace lumetra {

struct UTranslatedString {
    const char* text;        // the English text until the first use, then the text to show
    uint32_t translated = 0; // 0 until the first lookup

    // "" for a null or empty text (the record stays unmarked); otherwise the translation,
    // looked up once: later calls answer the kept text directly.
    const char* getText();
};

// The standard words that the whole program shares.
namespace standardWords {
extern UTranslatedString Yes;
extern UTranslatedString No;
extern UTranslatedString Cancel;
extern UTranslatedString OK;
extern UTranslatedString Continue;
extern UTranslatedString Save;
extern UTranslatedString Apply;
extern UTranslatedString Reset;
extern UTranslatedString Replace;
extern UTranslatedString Delete;
extern UTranslatedString Remove;
extern UTranslatedString SelectAll;
extern UTranslatedString SelectNone;
} // namespace standardWords

} // namespace lumetra
