// The program options of the system it runs on, answered before the run
// starts: --help, -h and --version on the host, /? on DOS. Returns when the
// command line holds none of them; otherwise prints the answer and ends the
// program (status 0 after an answer, 2 after an unknown --option).
#pragma once

void answer_program_options(int argc, char** argv);

// The option that keeps the machine's memory managers on the floppy: --high
// on the host, -H (any case) on DOS. Every copy of it is taken out of the
// arguments (argc shrinks), so the run sees its other arguments as before.
// True when it was given.
bool take_high_option(int& argc, char** argv);
