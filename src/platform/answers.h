// The answer letters: the run's yes, and the two keys of the system's
// critical-error prompt. The core and the platform's handler both use them.
#pragma once

// "YNQTC", five letters without a terminating zero.
inline constexpr char answer_letters[5] = {'Y', 'N', 'Q', 'T', 'C'};

// Places in answer_letters. Only YES, QUIT and TRY_AGAIN are compared with.
enum Answer : int {
    ANSWER_YES = 0,
    ANSWER_NO = 1,
    ANSWER_QUIT = 2,
    ANSWER_TRY_AGAIN = 3,
    ANSWER_C = 4,  // a fifth letter nothing asks for
};
