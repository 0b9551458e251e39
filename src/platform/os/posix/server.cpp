// A server program on a POSIX system: fork and execve (no shell), systemd
// socket activation on a socket in a private mkdtemp folder, SIGTERM to end.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/os/os.h"

// Runs one child server behind a listening Unix socket and ends it again. start_server stops the
// previous server, makes the private folder and socket, forks through spawn, and hands back the
// socket's path and the reading end of a pipe carrying the child's output. read_output collects
// that text and stop_server ends the child and removes the socket. The shared state is server_pid,
// socket_dir and socket_path: a pid of 0 or an empty string means there is nothing to undo, so
// clean-up can be repeated.
extern char** environ;

namespace os {

namespace {

// The running server, where an interrupt handler can reach it.
volatile pid_t server_pid = 0;
char socket_dir[512] = "";
char socket_path[600] = "";

// Makes the private folder and the listening socket in it (0700, so no
// other user can connect). The socket's descriptor, or -1 with errno.
int listen_privately() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillboot-XXXXXX";
    // The 8 covers "/nbd" and the ending NUL with room to spare. With Linux's 108-byte sun_path a
    // folder name of up to 99 characters passes; a longer one falls back to /tmp.
    if (dir.size() + 8 >= sizeof socket_dir || dir.size() + 8 >= sizeof(sockaddr_un::sun_path))
        dir = "/tmp/quillboot-XXXXXX";
    std::memcpy(socket_dir, dir.c_str(), dir.size() + 1);
    if (!::mkdtemp(socket_dir)) {
        // Emptied, or remove_server_socket would try to remove a folder that was never made.
        socket_dir[0] = '\0';
        return -1;
    }
    std::string sock = std::string(socket_dir) + "/nbd";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Noted before bind, so that the caller's clean-up also finds the socket when listen fails
    // after bind has made it.
    std::memcpy(socket_path, sock.c_str(), sock.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// A descriptor above the standard three, so the child's dup2s keep it.
int above_std(int fd) {
    if (fd > 2) return fd;
    // The lowest free descriptor from 3 up. The old one is closed even when this fails, so only
    // the result may be used afterwards.
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return high;
}

// Builds argv and the environment before the fork, since the child may not allocate. args must not
// be empty, and args[0] must be a path, as execve does not search PATH.
pid_t spawn(const std::vector<std::string>& args, int listen_fd, int err_fd) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_store;
    // Inherited LISTEN_ variables are dropped, or the server might find a stale one ahead of ours.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LISTEN_", 7) != 0) env_store.emplace_back(*e);
    env_store.emplace_back("LISTEN_FDS=1");
    // Pointers are taken only once env_store is complete: growing it could move the strings they
    // point into.
    std::vector<char*> envp;
    envp.reserve(env_store.size() + 2);
    for (std::string& e : env_store) envp.push_back(e.data());
    // The pid is known only after the fork, so the child fills in its own copy of this array: 11
    // characters, at most 15 digits and a NUL fit in 32.
    char listen_pid[32] = "LISTEN_PID=";
    envp.push_back(listen_pid);
    envp.push_back(nullptr);
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here on.
    char digits[16];
    int n = 0;
    // Digits come out last first, 1234 as 4, 3, 2, 1, and are then copied in reverse.
    for (pid_t v = ::getpid(); v > 0 && n < 15; v /= 10) digits[n++] = char('0' + v % 10);
    char* p = listen_pid + 11;
    while (n > 0) *p++ = digits[--n];
    *p = '\0';
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // if we are killed outright
    // A parent that died before prctl took effect sends no signal; a changed parent pid shows it.
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across execve, as a blocked mask stays blocked, so both are
    // reset.
    for (int s : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP}) ::signal(s, SIG_DFL);
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) ::dup2(null, 0);
    ::dup2(err_fd, 1);
    ::dup2(err_fd, 2);
    ::dup2(listen_fd, 3);  // dup2 clears close-on-exec on 3
    ::execve(argv[0], argv.data(), envp.data());
    static const char failed[] = "cannot start the server program\n";
    (void)!::write(2, failed, sizeof failed - 1);
    ::_exit(127);
}

}  // namespace

// Gives the first regular, executable match in PATH order, or an empty string. An empty entry, as
// in "/usr/bin::/bin", means the current folder.
std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

int start_server(const std::vector<std::string>& args, std::string& socket, File& output) {
    stop_server();
    int listen_fd = listen_privately();
    if (listen_fd < 0) {
        int e = errno;
        remove_server_socket();
        return e;
    }
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        int e = errno;
        ::close(listen_fd);
        remove_server_socket();
        return e;
    }
    listen_fd = above_std(listen_fd);
    int err_write = above_std(err_pipe[1]);
    pid_t pid = listen_fd < 0 || err_write < 0 ? -1 : spawn(args, listen_fd, err_write);
    // Saved before the closes below can change errno.
    int e = errno;
    // A pid only shows that the fork worked; a failed execve shows up as text in the pipe.
    if (pid > 0) server_pid = pid;
    // Only the child holds the socket and the pipe's writing end now: when
    // it ends, connecting fails and the pipe reaches its end.
    if (listen_fd >= 0) ::close(listen_fd);
    if (err_write >= 0) ::close(err_write);
    if (pid < 0) {
        ::close(err_pipe[0]);
        remove_server_socket();
        return e ? e : EIO;
    }
    socket = socket_path;
    output = err_pipe[0];
    return 0;
}

// wait_ms limits the silent time, not the whole: only polls without data count, in steps of 100,
// so 250 allows three. The caller still owns output.
std::string read_output(File output, int wait_ms, std::size_t max) {
    std::string text;
    char buf[512];
    for (int waited = 0; waited < wait_ms && text.size() < max;) {
        pollfd p{int(output), POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            waited += 100;
            continue;
        }
        ssize_t n = ::read(int(output), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    // The last read can overshoot max by up to 511 bytes.
    return text.size() > max ? text.substr(0, max) : text;
}

// The socket goes first, as rmdir removes only an empty folder.
void remove_server_socket() {
    if (socket_path[0]) ::unlink(socket_path);
    socket_path[0] = '\0';
    if (socket_dir[0]) ::rmdir(socket_dir);
    socket_dir[0] = '\0';
}

void stop_server() {
    pid_t pid = server_pid;
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {  // up to 10 s, then SIGKILL
            pid_t r = ::waitpid(pid, nullptr, WNOHANG);
            // An error such as ECHILD also means there is no child left to wait for.
            gone = r == pid || (r < 0 && errno != EINTR);
            if (!gone) {
                timespec t{0, 10L * 1000 * 1000};
                ::nanosleep(&t, nullptr);
            }
        }
        if (!gone) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // Cleared only after the wait: until the child is reaped, its pid cannot pass to another
        // process.
        server_pid = 0;
    }
    remove_server_socket();
}

void* load_library(const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); }

// glibc takes a null handle as RTLD_DEFAULT and would search the whole program.
void* library_function(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

}  // namespace os
