#include "platform/host/command_text.h"

#include "platform/common/ascii.h"
#include "platform/host/drive.h"
#include "platform/host/host.h"

namespace host {

void say(const std::string& text) { console_write(text.data(), text.size()); }

std::string disk_error_text(int result, bool writing, char letter) {
    if (result == DEVICE_ERROR) return std::string("File allocation table bad, drive ") + letter;
    if (!is_critical(result)) return {};
    static const char* const names[] = {
        "Write protect error", "Invalid unit", "Not ready",          "Invalid command",  "Data error",
        "Invalid request",     "Seek error",   "Unknown media type", "Sector not found", "Printer out of paper",
        "Write fault",         "Read fault",   "General failure"};
    int code = result & 0xFF;
    std::string name = code < int(sizeof names / sizeof names[0]) ? names[code] : "General failure";
    return name + (writing ? " writing drive " : " reading drive ") + letter;
}

std::string with_commas(unsigned long value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::vector<std::string> split_words(const std::string& args) {
    std::vector<std::string> words;
    std::string word;
    for (char c : args) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::string upper_case(std::string text) {
    for (char& c : text) c = char(dos::ascii_upper(c));
    return text;
}

}  // namespace host
