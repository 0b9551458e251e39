// Runs the real quillboot binary on fixture drives with scripted input.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace e2e {

struct Result {
    int status = -1;
    std::string out;
};

struct Run {
    std::string drive_c;
    std::string drive_a;
    std::string input;
    std::vector<std::string> args;
    std::vector<std::string> env;     // extra NAME=VALUE
    std::vector<std::string> prefix;  // e.g. setpriv ... in front of the binary
};

inline Result run(const Run& r) {
    testutil::TempDir io;
    testutil::write_file(io / "in", r.input);
    std::vector<std::string> argv = r.prefix;
    argv.push_back(QB_BINARY);
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    std::vector<std::string> envs = {"QUILLBOOT_DRIVE_C=" + r.drive_c, "QUILLBOOT_DRIVE_A=" + r.drive_a,
                                     "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    envs.insert(envs.end(), r.env.begin(), r.env.end());
    std::vector<char*> av, ev;
    for (auto& s : argv) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : envs) ev.push_back(s.data());
    ev.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, (io / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid;
    Result res;
    if (posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), ev.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        res.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    res.out = testutil::read_file(io / "out");
    return res;
}

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// A floppy image that already holds one file, so the drive A: question is asked.
inline void make_used_floppy(const std::string& img) {
    std::string cmd = "rm -f " + img + " && mkfs.fat -C " + img + " 1440 >/dev/null && echo hello > " + img +
                      ".txt && MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " " + img + ".txt ::OLD.TXT";
    if (::system(cmd.c_str()) != 0) ::abort();
}

// A machine's drives for a test: C: a fresh folder, A: an image path in a
// folder of its own, and the run set up on both.
struct Drives {
    testutil::TempDir c, a;
    Run r;
    std::string img = a / "floppy.img";
    Drives() {
        r.drive_c = c.path();
        r.drive_a = img;
    }
    void machine(const std::vector<std::string>& config, const std::vector<std::string>& autoexec) {
        testutil::write_file(c / "CONFIG.SYS", crlf(config));
        testutil::write_file(c / "AUTOEXEC.BAT", crlf(autoexec));
    }
};

}  // namespace e2e
