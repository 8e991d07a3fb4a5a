/*
 * Runs child processes and collects what they print through one pipe. The constructor forks, the
 * child turns into the command, and finish reads until the output ends, a text appears or time
 * runs out. A pid_ of zero means the child has been reaped, which lets finish and the destructor
 * both call stop.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr auto time_limit = std::chrono::seconds(90);

// For display only, since execvp gets the words unquoted. An empty word becomes '' so that it
// stays visible.
std::string quoted_for_shell(const Command& command) {
    std::string line;
    for (const std::string& word : command) {
        const bool plain = !word.empty() && word.find_first_of(" \"\\$;*") == std::string::npos;
        line += (line.empty() ? "" : " ") + (plain ? word : "'" + word + "'");
    }
    return line;
}

[[noreturn]] void become(const Command& command, int output) {
    // Kills the child even if the test process dies without running destructors.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    // The copies made by dup2 lack the close-on-exec flag, so they survive execvp while the
    // original pipe ends close.
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);

    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    // Reached only if execvp fails. The message goes into the pipe and so into the result's
    // output. _exit skips the exit handlers and stdio buffers inherited from the parent.
    perror(arguments[0]);
    _exit(EXIT_FAILURE);
}

}  // namespace

Command operator+(Command first, const Command& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::ostream& operator<<(std::ostream& stream, const ProcessResult& result) {
    stream << "\n$ " << result.command_line << "\n";
    // Firmware would clear the screen of whoever reads this.
    for (const char character : result.output)
        stream << (character == '\x1b' ? '^' : character);
    return stream << "[status " << result.status << "]";
}

Process::Process(const Command& command) {
    result_.command_line = quoted_for_shell(command);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || (pid_ = fork()) < 0)
        throw std::runtime_error(result_.command_line + ": " + strerror(errno));
    if (pid_ == 0)
        become(command, ends[1]);
    // While the parent held this write end, read would never report the end of the output.
    close(ends[1]);
    output_ = ends[0];
}

Process::~Process() {
    stop();
    close(output_);
}

void Process::stop() {
    // Without this check, kill with pid 0 would signal the test's own process group.
    if (pid_ == 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(std::exchange(pid_, 0), nullptr, 0);
}

ProcessResult Process::finish(const std::string& stop_text) {
    constexpr int poll_milliseconds = 1000;
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    // Searching all the output so far finds a stop_text that was split between two reads.
    while (std::chrono::steady_clock::now() < deadline &&
           (stop_text.empty() || result_.output.find(stop_text) == std::string::npos)) {
        pollfd readable = {.fd = output_, .events = POLLIN, .revents = 0};
        // A silent child still lets the deadline be checked about once a second.
        if (poll(&readable, 1, poll_milliseconds) <= 0)
            continue;
        char piece[4096];
        const ssize_t size = read(output_, piece, sizeof piece);
        if (size <= 0) {
            int status = 0;
            waitpid(std::exchange(pid_, 0), &status, 0);
            // A child ended by a signal has no exit code and gets -1. A timeout or a found
            // stop_text leaves the initial -1, so run throws after a timeout too.
            result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        result_.output.append(piece, size);
    }
    stop();
    return result_;
}

std::string run(const Command& command) {
    const ProcessResult result = Process(command).finish();
    if (result.status != 0)
        throw std::runtime_error(result.command_line + " failed:\n" + result.output);
    return result.output;
}
