#pragma once
// The program's own exception: a text for the user. The event loop shows it in a note
// alert and goes on; anything else thrown there counts as an unknown failure.

#include <exception>
#include <string>

namespace lumetra {

class FException : public std::exception {
public:
    explicit FException(std::string text) : text_(std::move(text)) {}
    const char* getText() const noexcept { return text_.c_str(); }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

} // namespace lumetra
