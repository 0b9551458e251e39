// The screens of a run, each an ordered sequence of catalogue texts.
#pragma once

void title_screen();  // ends behind the first question's two blanks
void intro();
int usage();  // waits for a key and gives it back
void format_instruct();
void failure_screen();
void finished_screen(bool second_pass);  // waits for a key
