// Runs the real quillboot binary on fixture drives with scripted input.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace e2e {

struct Result {
    int status = -1;
    std::string out;
    std::string err;      // standard error, when Run::separate_err; else it is in out
    long max_rss_kb = 0;  // the run's peak memory
};

struct Run {
    std::string drive_c;
    std::string drive_a;
    std::string input;
    std::vector<std::string> args;
    std::vector<std::string> env;     // extra NAME=VALUE
    std::vector<std::string> prefix;  // e.g. setpriv ... in front of the binary
    bool separate_err = false;        // standard error kept apart from standard output
    int stdin_fd = -1;                // >= 0: standard input from this descriptor, not from input
    std::string out_file{};           // not empty: standard output goes there (e.g. /dev/full), not to out
};

// Starts quillboot (behind r.prefix) without waiting for it; its input and
// output go through files in io_dir ("in", "out" and with separate_err
// "err"). The child's pid, or -1 when it could not be started.
inline pid_t start(const Run& r, const std::string& io_dir) {
    ::mkdir(io_dir.c_str(), 0777);
    testutil::write_file(io_dir + "/in", r.input);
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
    if (r.stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, r.stdin_fd, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, (io_dir + "/in").c_str(), O_RDONLY, 0);
    std::string out = r.out_file.empty() ? io_dir + "/out" : r.out_file;
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (r.separate_err)
        posix_spawn_file_actions_addopen(&fa, 2, (io_dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), ev.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Runs quillboot to its end: exit status (128 + signal when killed), what
// it printed and its peak memory.
inline Result run(const Run& r) {
    testutil::TempDir io;
    Result res;
    pid_t pid = start(r, io.path());
    if (pid > 0) {
        int st = 0;
        struct rusage ru {};
        ::wait4(pid, &st, 0, &ru);
        res.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        res.max_rss_kb = ru.ru_maxrss;
    }
    if (r.out_file.empty()) res.out = testutil::read_file(io / "out");
    if (r.separate_err) res.err = testutil::read_file(io / "err");
    return res;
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
        testutil::write_file(c / "CONFIG.SYS", testutil::crlf(config));
        testutil::write_file(c / "AUTOEXEC.BAT", testutil::crlf(autoexec));
    }
};

}  // namespace e2e
