// MODE 80: the terminal back to plain 80-column text.
#include "platform/host/command_text.h"
#include "platform/host/commands.h"
#include "platform/host/host.h"

namespace host {

int cmd_mode(const std::string& args) {
    std::vector<std::string> words = split_words(upper_case(args));
    if (words.size() != 1 || (words[0] != "80" && words[0] != "CO80" && words[0] != "BW80")) {
        say("Invalid parameter\r\n");
        return 1;
    }
    // Plain attributes, the cursor shown and the screen cleared, as setting
    // the video mode does; not a full reset, which would lose the user's
    // own terminal settings.
    if (console_is_terminal()) say("\x1b[0m\x1b[?25h\x1b[2J\x1b[H");
    return 0;
}

}  // namespace host
