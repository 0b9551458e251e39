// The screens of a run, each an ordered sequence of catalogue texts.
#pragma once

#include "detect/run.h"

void title_screen(const Run& run);  // ends behind the first question's two blanks
void intro(const Run& run);
int usage(const Run& run);  // waits for a key and gives it back
void format_instruct(const Run& run);
void failure_screen(const Run& run);
void finished_screen(const Run& run, bool second_pass);  // waits for a key
