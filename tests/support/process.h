#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

using Command = std::vector<std::string>;

Command operator+(Command first, const Command& second);

struct ProcessResult {
    std::string command_line;  // Quoted for a shell.
    std::string output;        // Standard output and standard error.
    int status = -1;           // -1 if the process had to be stopped.
};

std::ostream& operator<<(std::ostream& stream, const ProcessResult& result);

// A child process, which does not outlive this object.
class Process {
public:
    explicit Process(const Command& command);
    Process(const Process&) = delete;
    ~Process();

    // Waits until the process ends, prints `stop_text` or has taken far too long.
    ProcessResult finish(const std::string& stop_text = "");

private:
    void stop();

    ProcessResult result_;
    pid_t pid_;
    int output_;
};

// Runs a command that must succeed, and returns its output.
std::string run(const Command& command);
