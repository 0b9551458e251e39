#include "platform/disk/nbd.h"

#include <fcntl.h>
#include <libnbd.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos_types.h"

extern char** environ;

namespace disk {

namespace {

using dosfs::critical;

// The running server, where a signal handler can reach it.
volatile pid_t server_pid = 0;
char socket_dir[512] = "";
char socket_path[600] = "";

void remove_socket() {
    if (socket_path[0]) ::unlink(socket_path);
    socket_path[0] = '\0';
    if (socket_dir[0]) ::rmdir(socket_dir);
    socket_dir[0] = '\0';
}

// The export: a raw disk's bytes. Reads past its end are zeros, as a
// file's are.
class NbdStore : public ByteStore {
public:
    NbdStore(nbd_handle* h, uint64_t size, bool writable) : h_(h), size_(size), writable_(writable) {}
    ~NbdStore() override { nbd_close(h_); }
    NbdStore(const NbdStore&) = delete;
    NbdStore& operator=(const NbdStore&) = delete;

    int read(uint64_t offset, std::size_t len, uint8_t* buf) override {
        std::memset(buf, 0, len);
        if (offset >= size_) return 0;
        len = std::size_t(std::min<uint64_t>(len, size_ - offset));
        for (std::size_t done = 0; done < len;) {
            std::size_t n = std::min(len - done, CHUNK);
            if (nbd_pread(h_, buf + done, n, offset + done, 0) != 0) return critical(dosfs::C_READ_FAULT);
            done += n;
        }
        return 0;
    }

    int write(uint64_t offset, std::size_t len, const uint8_t* buf) override {
        if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
        if (offset > size_ || len > size_ - offset) return critical(dosfs::C_SECTOR_NOT_FOUND);
        for (std::size_t done = 0; done < len;) {
            std::size_t n = std::min(len - done, CHUNK);
            if (nbd_pwrite(h_, buf + done, n, offset + done, 0) != 0) return critical(dosfs::C_WRITE_FAULT);
            done += n;
        }
        dirty_ = true;
        return 0;
    }

    uint64_t size() const override { return size_; }
    bool writable() const override { return writable_; }

    // QEMU keeps a format's tables in memory; a flush writes them out.
    int sync() override {
        if (!dirty_) return 0;
        if (nbd_can_flush(h_) == 1 && nbd_flush(h_, 0) != 0) return critical(dosfs::C_WRITE_FAULT);
        dirty_ = false;
        return 0;
    }

private:
    static constexpr std::size_t CHUNK = 1 << 20;  // well under qemu-nbd's request limit
    nbd_handle* h_;
    uint64_t size_;
    bool writable_;
    bool dirty_ = false;
};

// The program file of `name` along the PATH, as execvp would find it, or "".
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

// A value inside QEMU's option string: its commas doubled, so that the
// path is one value and never more options.
std::string option_value(const std::string& s) {
    std::string out;
    for (char c : s) out += c == ',' ? std::string(",,") : std::string(1, c);
    return out;
}

// Everything qemu-nbd wrote until it ended (or 5 s passed), at most 4 KB.
std::string read_errors(int fd) {
    std::string text;
    char buf[512];
    for (int waited = 0; waited < 5000 && text.size() < 4096;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            waited += 100;
            continue;
        }
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    return text;
}

// QEMU's reason as one line: its lines joined, its program name and the
// echo of our own option string taken off.
std::string reason(const std::string& text, const std::string& opts) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        for (const std::string& prefix : {std::string("qemu-nbd: "), "Failed to blk_new_open '" + opts + "': "})
            if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
        if (line.empty()) continue;
        out += (out.empty() ? "" : " ") + line;
    }
    if (out.size() > 300) out = out.substr(0, 300) + "...";
    return out;
}

// Makes the private folder and the listening socket in it (0700, so no
// other user can connect). The socket's descriptor, or -1 with errno.
int listen_privately() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillboot-XXXXXX";
    if (dir.size() + 8 >= sizeof socket_dir || dir.size() + 8 >= sizeof(sockaddr_un::sun_path)) {
        dir = "/tmp/quillboot-XXXXXX";
    }
    std::memcpy(socket_dir, dir.c_str(), dir.size() + 1);
    if (!::mkdtemp(socket_dir)) {
        socket_dir[0] = '\0';
        return -1;
    }
    std::string sock = std::string(socket_dir) + "/nbd";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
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
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return high;
}

// Starts the program with the listening socket as its descriptor 3
// (systemd's socket activation), its own process group (the terminal's
// Ctrl-C is ours to handle), output to err_fd. The pid, or -1.
pid_t spawn(const std::vector<std::string>& args, int listen_fd, int err_fd) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LISTEN_", 7) != 0) env_store.emplace_back(*e);
    env_store.emplace_back("LISTEN_FDS=1");
    std::vector<char*> envp;
    envp.reserve(env_store.size() + 2);
    for (std::string& e : env_store) envp.push_back(e.data());
    char listen_pid[32] = "LISTEN_PID=";
    envp.push_back(listen_pid);
    envp.push_back(nullptr);
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here on.
    pid_t me = ::getpid();
    char digits[16];
    int n = 0;
    for (pid_t v = me; v > 0 && n < 15; v /= 10) digits[n++] = char('0' + v % 10);
    char* p = listen_pid + 11;
    while (n > 0) *p++ = digits[--n];
    *p = '\0';
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // if we are killed outright
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP}) ::signal(s, SIG_DFL);
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) ::dup2(null, 0);
    ::dup2(err_fd, 1);
    ::dup2(err_fd, 2);
    ::dup2(listen_fd, 3);  // dup2 clears close-on-exec on 3
    ::execve(argv[0], argv.data(), envp.data());
    static const char failed[] = "cannot start qemu-nbd\n";
    (void)!::write(2, failed, sizeof failed - 1);
    ::_exit(127);
}

}  // namespace

bool qemu_serving_built() { return true; }

Problem serve_with_qemu(const std::string& path, const QemuFormat& format, std::unique_ptr<ByteStore>& store) {
    std::string program = find_program("qemu-nbd");
    if (program.empty())
        return {false, std::string("disk image is in ") + format.name + " format; install qemu-utils, or " +
                           convert_hint(path)};
    stop_qemu_server();

    bool read_only = format.read_only || !store->writable();
    std::string opts = std::string("driver=") + format.driver + ",file.driver=file,file.filename=" + option_value(path);
    // cache=unsafe: a flush still writes QEMU's tables out to the file,
    // but does not wait for the disk, as a raw image's writes reach the
    // page cache only (see host/floppy_drive.cpp); a flush to the platter per DOS
    // call cost about a second a run.
    std::vector<std::string> args = {program, "--image-opts", opts, "--shared=1", "--cache=unsafe"};
    if (read_only) args.emplace_back("--read-only");

    int listen_fd = listen_privately();
    if (listen_fd < 0) {
        int e = errno;
        remove_socket();
        return {false, std::string("cannot make a socket for qemu-nbd: ") + std::strerror(e)};
    }
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        int e = errno;
        ::close(listen_fd);
        remove_socket();
        return {false, std::string("cannot start qemu-nbd: ") + std::strerror(e)};
    }
    listen_fd = above_std(listen_fd);
    int err_read = err_pipe[0], err_write = above_std(err_pipe[1]);
    pid_t pid = listen_fd < 0 || err_write < 0 ? -1 : spawn(args, listen_fd, err_write);
    int spawn_errno = errno;
    if (pid > 0) server_pid = pid;
    // Only the child holds the socket and the pipe's writing end now: when
    // it ends, connecting fails and the pipe reaches its end.
    if (listen_fd >= 0) ::close(listen_fd);
    if (err_write >= 0) ::close(err_write);
    if (pid < 0) {
        ::close(err_read);
        remove_socket();
        return {false, std::string("cannot start qemu-nbd: ") + std::strerror(spawn_errno)};
    }

    nbd_handle* h = nbd_create();
    bool connected = h && nbd_connect_unix(h, socket_path) == 0;
    remove_socket();  // connected or not, nobody else needs it
    int64_t size = connected ? nbd_get_size(h) : -1;
    if (!connected || size < 0) {
        std::string text = reason(read_errors(err_read), opts);
        if (text.empty() && h) text = nbd_get_error() ? nbd_get_error() : "";
        if (h) nbd_close(h);
        ::close(err_read);
        stop_qemu_server();
        if (text.find("Failed to get \"") != std::string::npos && text.find("lock") != std::string::npos)
            return {false, "in use by another program; try again when it has finished"};
        return {false, "QEMU cannot open it as " + std::string(format.name) + ": " +
                           (text.empty() ? std::string("qemu-nbd ended without a reason") : text)};
    }
    // The pipe stays open: a warning QEMU writes later must not end it.
    bool writable = !read_only && nbd_is_read_only(h) == 0;
    store = std::make_unique<NbdStore>(h, uint64_t(size), writable);
    return {};
}

void stop_qemu_server() {
    pid_t pid = server_pid;
    if (pid > 0) {
        // SIGTERM: QEMU writes out what it holds and closes the image.
        ::kill(pid, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {
            pid_t r = ::waitpid(pid, nullptr, WNOHANG);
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
        server_pid = 0;
    }
    remove_socket();
}

}  // namespace disk
