#pragma once
// Runs a command line through the shell as a child process and keeps what it
// printed, for suites that test an executable from the outside.
#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace Testing {

struct CommandOutcome {
    int status = -1;    // the exit status; -1 when it did not exit (a signal) or did not start
    std::string output; // what it wrote where the command line sends it
};

inline CommandOutcome RunCommand(const std::string& command) {
    CommandOutcome o;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return o;
    std::array<char, 4096> buffer;
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        o.output.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

} // namespace Testing
