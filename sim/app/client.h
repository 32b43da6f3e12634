#pragma once

// A client of a running simulator's control socket, so that a person needs
// no other tool to send it a command.

#include <string>

namespace zpsim::app {

// With a command: sends it and prints the answer; exit status 0 when the
// answer is "ok ...", else 1. Without one (empty): sends every line of
// standard input and prints each answer, until the input ends; status 0,
// or 1 when the simulator cannot be reached or goes away.
int runClient(const std::string& socketPath, const std::string& command);

} // namespace zpsim::app
