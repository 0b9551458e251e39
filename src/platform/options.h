// The program options of the system it runs on, taken before the run
// starts: --help, -h and --version on the host, /? on DOS, are answered
// there and end the program (status 0 after an answer, 2 after an unknown
// or malformed option). The host's settings of the run (drives, --yes) are
// taken out of argv, so that the run sees only its own arguments, in order.
#pragma once

void answer_program_options(int& argc, char** argv);
