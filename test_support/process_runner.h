#pragma once

// Starts a program the way a shell would, for the command-line tests of both
// programs: arguments as bytes, standard input from text or a file, standard
// output and error captured in files, sent to a file of the test's choosing
// or closed, and waits for it to end.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace zk_test {

// Where one of the program's output streams goes.
struct Output {
    // Captured into a regular file that the run reads back when path is
    // empty; else path opened with flags; closed when closed is set.
    std::string path;
    int flags = O_WRONLY | O_CREAT | O_TRUNC;
    bool closed = false;

    static Output Captured() { return {}; }
    static Output To(std::string path, int flags = O_WRONLY | O_CREAT | O_TRUNC) {
        return {std::move(path), flags, false};
    }
    static Output Closed() { return {"", 0, true}; }
    // A terminal (the slave side of a pseudo-terminal, 80 columns, output
    // passed as written) whose output is captured.
    static Output Terminal() {
        Output output;
        output.terminal = true;
        return output;
    }

    bool terminal = false;
};

struct Command {
    std::string program;
    std::vector<std::string> args;
    // Words in front of the program, such as a shell that sets a limit; the
    // first of them is started instead, by its path.
    std::vector<std::string> wrapper;
    // Standard input: the file inputPath when it is set, else input, read
    // from a regular file.
    std::string input;
    std::string inputPath;
    Output out;
    Output err;
    // The program's working folder; this process's own when empty. Relative
    // paths above are taken from this process's folder.
    std::string workingFolder;
    // A signal that the program starts with held back and pending; it
    // arrives as soon as the program lets it through.
    int pendingSignal = 0;
    // RLIMIT_FSIZE for the program in bytes; 0 leaves this process's limit.
    std::int64_t fileSizeLimit = 0;
};

struct ProcessResult {
    // The exit status, 128 + the signal that ended the program, or -1 when
    // it could not be started.
    int status = -1;
    std::string out;
    std::string err;
    // Why the program could not be started; empty when it ran.
    std::string startError;
};

// Runs the command to its end. Failures to prepare the run (a temporary
// folder, the input file) throw std::system_error.
ProcessResult RunProcess(const Command& command);

} // namespace zk_test
