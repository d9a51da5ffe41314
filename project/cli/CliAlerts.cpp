/*
 * Prints alert texts to stderr and picks an answer without a user. A button text set by
 * pressNext() goes first, then the run's fixed answer number, then the safe answer. Each message
 * is also kept as it came, before conversion, so showed() searches the application's text and not
 * the printed one.
 */
#include "project/cli/CliAlerts.h"

#include "persistence/files/NativeText.h"
#include "platform/textcodec/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace lumetra::cli {

std::string outputText(const std::string& text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return text;
    CmStr application(text.c_str());
    if (!nativetext::toApplication(application)) {
        // The loop reaches the end only if the whole text decodes as UTF-8; a text that stops it
        // early is read in the application's encoding below.
        size_t at = 0;
        char32_t point = 0;
        while (at < text.size() && textcodec::nextUtf8(text, at, point)) {
        }
        if (at == text.size())
            return text; // UTF-8 that the encoding cannot hold
    }
    std::string utf8;
    if (nativetext::toUtf8(CmStr(text.c_str()), utf8))
        return utf8;
    // Not a text of the encoding (a damaged Shift-JIS sequence): byte by byte.
    std::string out;
    for (const char c : text) {
        std::string one;
        if (nativetext::toUtf8(CmStr(std::string(1, c).c_str()), one))
            out += one;
        else
            textcodec::appendUtf8(U'\uFFFD', out);
    }
    return out;
}

dialogs::AlertAnswer CliAlerts::run(const dialogs::AlertRequest& request)
{
    messages_.push_back(request.message);
    std::fputs(outputText(request.message).c_str(), stderr);
    if (request.message.empty() || request.message.back() != '\n')
        std::fputc('\n', stderr);
    dialogs::AlertAnswer answer = dialogs::safeAlertAnswer(request);
    bool chosen = false;
    if (!pressed_.empty()) {
        for (size_t i = 0; i < request.buttons.size(); ++i) {
            if (request.buttons[i] == pressed_) {
                answer.button = int32_t(i + 1);
                // Used up by the first alert that has such a button; an alert without it leaves
                // the text waiting for a later one.
                pressed_.clear();
                chosen = true;
                break;
            }
        }
    }
    // Buttons count from 1: with two buttons, 2 picks the second, while 0 or 3 leaves the safe
    // answer.
    if (!chosen && answer_ >= 1 && size_t(answer_) <= request.buttons.size())
        answer.button = answer_;
    if (request.buttons.size() > 1 && answer.button >= 1 && size_t(answer.button) <= request.buttons.size())
        std::fprintf(stderr, "(answered: %s)\n", outputText(request.buttons[size_t(answer.button - 1)]).c_str());
    std::fflush(stderr);
    return answer;
}

bool CliAlerts::showed(const std::string& text) const
{
    for (const std::string& message : messages_)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace lumetra::cli
