/*
 * Runs a program the way the header describes and collects its exit status and output. Each
 * resource is held by a small scoped helper, so every throw or early return releases it: the
 * temporary folder that holds the input and capture files, the spawn's file actions, a lowered
 * file size limit and any pseudo-terminals. RunProcess first sets up every child descriptor and
 * attribute, then spawns the program while the limit is lowered, then waits for it. Only after the
 * wait does it read back the files or finish the terminals.
 */
#include "process_runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Passed as posix_spawn's environment, so the child gets this process's environment unchanged.
extern char** environ;

namespace zk_test {
namespace {

namespace fs = std::filesystem;

// A stream that fails to open reads as an empty range, so a capture file that was never created,
// because the stream was closed or sent elsewhere, gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private folder for the run's standard streams, removed with it.
class RunFolder {
public:
    RunFolder() {
        // The folder path is made absolute so that capture paths still name the same files after
        // the child changes its working folder.
        std::string pattern = (fs::absolute(fs::temp_directory_path()) / "zk-run.XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself, which is why pattern then holds the
        // real name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot create a folder like " + pattern);
        }
        // Set only after mkdtemp succeeds; a throwing constructor runs no destructor, so nothing
        // is removed.
        path_ = pattern;
    }
    ~RunFolder() {
        std::error_code ignored;
        // Errors are dropped so the destructor never throws.
        fs::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// posix_spawn's file actions and attributes, released on every path out.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The existing file at path is opened with the caller's flags; otherwise the child writes a
    // fresh capture file that is truncated if it exists.
    void Direct(int fd, const Output& output, const fs::path& capture) {
        if (output.closed) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else if (!output.path.empty()) {
            posix_spawn_file_actions_addopen(&actions, fd, output.path.c_str(), output.flags, 0600);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd, capture.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Lowers this process's file size limit, which a child started meanwhile
// inherits, until it goes out of scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::int64_t bytes) {
        // A zero or negative limit leaves lowered_ false, so the destructor restores nothing.
        if (bytes <= 0) {
            return;
        }
        rlimit lower{};
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot read RLIMIT_FSIZE");
        }
        lower = saved_;
        // Only the soft limit is changed and the hard limit is kept, so the saved value can be
        // restored. A value above the hard limit makes setrlimit fail and throw.
        lower.rlim_cur = static_cast<rlim_t>(bytes);
        if (::setrlimit(RLIMIT_FSIZE, &lower) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot set RLIMIT_FSIZE");
        }
        lowered_ = true;
    }
    ~FileSizeLimit() {
        if (lowered_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    bool lowered_ = false;
};

// A pseudo-terminal for one output stream: the program writes to the slave
// side, and a thread reads everything from the master side as it comes, so
// that the program never waits on a full terminal. The slave is held open
// here until the program has ended, so that the reader sees its end only
// then.
class Terminal {
public:
    Terminal() {
        // O_CLOEXEC keeps the child from inheriting these descriptors, and O_NOCTTY keeps this
        // process from taking either side as its controlling terminal. A dup2 target has no
        // close-on-exec flag, so the slave still reaches the child as 1 or 2.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot open a pseudo-terminal");
        }
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) {
            throw std::system_error(errno, std::generic_category(), "cannot open the terminal");
        }
        // Raw mode turns off output processing, so newlines are not rewritten to carriage return
        // plus newline.
        termios mode{};
        ::tcgetattr(slave_, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave_, TCSANOW, &mode);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ::ioctl(slave_, TIOCSWINSZ, &size);
        // The reader starts at once, and the text is read only after join, so text_ needs no lock.
        reader_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    text_.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    break; // EIO once no one holds the slave side any more
                }
            }
        });
    }
    ~Terminal() {
        // The slave must be closed before the join. Otherwise the reader never sees the end, and
        // join waits forever.
        CloseSlave();
        if (reader_.joinable()) {
            reader_.join();
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int Slave() const { return slave_; }

    // All the program wrote, once it has ended.
    std::string Finish() {
        // Finish is meant to be called once, after the program has ended. The destructor skips the
        // join because reader_ is then no longer joinable.
        CloseSlave();
        reader_.join();
        return std::move(text_);
    }

private:
    void CloseSlave() {
        if (slave_ >= 0) {
            ::close(slave_);
            slave_ = -1;
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string text_;
    std::thread reader_;
};

} // namespace

ProcessResult RunProcess(const Command& command) {
    // Declared first so that it is destroyed last, after the terminals and spawn setup that refer
    // to its files.
    const RunFolder folder;
    const fs::path out = folder / "stdout";
    const fs::path err = folder / "stderr";
    fs::path in = command.inputPath;
    if (in.empty()) {
        in = folder / "stdin";
        std::ofstream file(in, std::ios::binary);
        file.write(command.input.data(), static_cast<std::streamsize>(command.input.size()));
        if (!file.flush()) {
            throw std::system_error(EIO, std::generic_category(), "cannot write " + in.string());
        }
    }

    SpawnSetup setup;
    // File actions run in the order they were added, so every open, including this one, comes
    // before any chdir. Relative input and output paths therefore resolve from this process's
    // folder.
    posix_spawn_file_actions_addopen(&setup.actions, 0, in.c_str(), O_RDONLY, 0);
    std::unique_ptr<Terminal> outTerminal;
    std::unique_ptr<Terminal> errTerminal;
    const auto direct = [&](int fd, const Output& output, const fs::path& capture,
                            std::unique_ptr<Terminal>& terminal) {
        if (output.terminal) {
            terminal = std::make_unique<Terminal>();
            // The Terminal lives until RunProcess returns, so its slave stays open through the
            // spawn and the wait.
            posix_spawn_file_actions_adddup2(&setup.actions, terminal->Slave(), fd);
        } else {
            setup.Direct(fd, output, capture);
        }
    };
    direct(1, command.out, out, outTerminal);
    direct(2, command.err, err, errTerminal);
    if (!command.workingFolder.empty()) {
        // A nonstandard extension. It is added last, so it applies after the opens above.
        posix_spawn_file_actions_addchdir_np(&setup.actions, command.workingFolder.c_str());
    }
    if (command.pendingSignal != 0) {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, command.pendingSignal);
        // The child starts with the signal blocked, and the kill after the spawn leaves it pending
        // until the program unblocks it.
        posix_spawnattr_setsigmask(&setup.attributes, &held);
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK);
    }

    // argv points into words, so words must stay alive until posix_spawn returns.
    std::vector<std::string> words = command.wrapper;
    words.push_back(command.program);
    words.insert(words.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    ProcessResult result;
    pid_t pid = 0;
    int spawned = 0;
    {
        // The limit is lowered only for the spawn itself and restored as the block ends. The child
        // keeps the lowered value it inherited.
        const FileSizeLimit limit(command.fileSizeLimit);
        // words[0] is taken as a path; no PATH search is done.
        spawned = posix_spawn(&pid, words[0].c_str(), &setup.actions, &setup.attributes,
                              argv.data(), environ);
    }
    if (spawned != 0) {
        result.startError = "cannot start " + words[0] + ": " + std::strerror(spawned);
        // status stays at its default of -1.
        return result;
    }
    if (command.pendingSignal != 0) {
        ::kill(pid, command.pendingSignal);
    }
    int wstatus = 0;
    // Retried when a signal interrupts the wait, so the status is read exactly once.
    while (::waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "cannot wait for " + words[0]);
        }
    }
    // For example, exit code 3 gives 3, and a program ended by signal 9 gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // Read after the wait, so the child has finished writing.
    result.out = outTerminal ? outTerminal->Finish() : ReadFile(out);
    result.err = errTerminal ? errTerminal->Finish() : ReadFile(err);
    return result;
}

} // namespace zk_test
