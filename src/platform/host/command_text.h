// What the built-in disk commands (FORMAT, SYS, COPY, MODE) share: their
// console output and DOS's wording of disk errors.
#pragma once

#include <string>
#include <vector>

namespace host {

// Writes text to the console as it stands.
void say(const std::string& text);
// DOS's text for a failed disk access of `letter`: "Not ready reading
// drive A", "Write protect error writing drive A", or for a damaged FAT
// "File allocation table bad, drive A". Empty for a result that is no disk error.
std::string disk_error_text(int result, bool writing, char letter);
// 1457664 -> "1,457,664".
std::string with_commas(unsigned long value);
// The blank-separated words of a command's argument text.
std::vector<std::string> split_words(const std::string& args);
// Upper case of a-z only.
std::string upper_case(std::string text);

}  // namespace host
