// The test helpers' few POSIX words, for the Windows build of the tests
// (a child's status is its exit code there).
#pragma once

#define WIFEXITED(status) 1
#define WEXITSTATUS(status) (status)
