// zentapad-module-sim: stands in for the X input module on a machine that has
// none. See sim/README.md.

#include <csignal>
#include <cstdio>
#include <iostream>

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "client.h"
#include "console.h"
#include "control.h"
#include "pointer.h"
#include "scenario.h"
#include "simulator.h"

namespace {

using namespace zpsim;
using Clock = std::chrono::steady_clock;

// Both the longest wait in step() while a pointer is forwarded and the least time between two
// samples.
constexpr auto kPointerPeriod = std::chrono::milliseconds(10);
constexpr int kIdleWaitMs = 200;

const char* const kUsage =
    "usage: zentapad-module-sim [--control PATH] [--pointer N] SCENARIO\n"
    "       zentapad-module-sim --send PATH [COMMAND...]\n"
    "\n"
    "Publishes the device table and rings of the controllers in SCENARIO in\n"
    "System V shared memory and answers the utility's requests as the X input\n"
    "module does, until it is told to quit or gets SIGINT or SIGTERM. It prints\n"
    "\"ready\" once it serves.\n"
    "\n"
    "  --control PATH  take commands on the Unix socket PATH (one per line)\n"
    "  --pointer N     forward the X pointer to device N as touch reports\n"
    "  --help          this text\n"
    "\n"
    "Commands are also read from standard input when it is a terminal; 'help'\n"
    "lists them.\n"
    "\n"
    "With --send it is a client of a running simulator's control socket PATH:\n"
    "it sends COMMAND and prints the answer (status 0 for 'ok', else 1), or,\n"
    "without COMMAND, sends each line of standard input and prints each answer.\n";

// SIGINT, SIGTERM and SIGHUP are blocked in every thread (the service thread
// inherits the mask) and read from this descriptor by the main loop, so none
// of them can land in a thread that would only note it for later.
int g_signalFd = -1;

bool installSignals()
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    if (::pthread_sigmask(SIG_BLOCK, &ending, nullptr) != 0) {
        return false;
    }
    g_signalFd = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);
    return g_signalFd >= 0;
}

struct Options
{
    std::string scenario;
    std::string control;
    std::string pointer;
    std::string sendTo; // --send: be a client of this control socket
    std::string command;
};

// 0 = go on, else the exit status.
int parseOptions(int argc, char** argv, Options& out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            // Negative so that it differs from "go on"; main() turns it into exit status 0.
            return -1;
        }
        // Everything after the socket path belongs to the command, even words that look like
        // options: "--send S a --help" gives the command "a --help". With nothing after the path
        // the command stays empty.
        if (arg == "--send" && i + 1 < argc) {
            out.sendTo = argv[++i];
            for (++i; i < argc; ++i) {
                out.command += (out.command.empty() ? "" : " ") + std::string(argv[i]);
            }
            return 0;
        }
        // An option that is the last argument has no value; it fails this test and ends as a bad
        // argument below, as does a second scenario name.
        if ((arg == "--control" || arg == "--pointer") && i + 1 < argc) {
            (arg == "--control" ? out.control : out.pointer) = argv[++i];
        } else if (!arg.starts_with("-") && out.scenario.empty()) {
            out.scenario = arg;
        } else {
            std::cerr << "zentapad-module-sim: bad argument '" << arg << "'\n" << kUsage;
            return 2;
        }
    }
    if (out.scenario.empty()) {
        std::cerr << "zentapad-module-sim: no scenario file given\n" << kUsage;
        return 2;
    }
    return 0;
}

class Program
{
public:
    // The callback reaches into pointer_, which is declared before console_ and so is built
    // earlier and destroyed later than the console that holds the callback.
    Program(Simulator& sim, const app::Scenario& scenario)
        : console_(sim, scenario, [this](std::string& e) { return pointer_.open(e); }), stdin_(0, 1)
    {
    }

    int run(const Options& options);

private:
    bool step(bool readStdin);
    void samplePointer();

    app::XPointer pointer_;
    app::Console console_;
    app::ControlServer server_;
    app::LineChannel stdin_;
    Clock::time_point lastSample_{};
};

// Returns the exit status: 1 when the control socket cannot be opened, 2 when --pointer is
// refused, 0 after a normal end.
int Program::run(const Options& options)
{
    std::string error;
    if (!options.control.empty() && !server_.listen(options.control, error)) {
        std::cerr << "zentapad-module-sim: " << error << "\n";
        return 1;
    }
    if (!options.pointer.empty()) {
        // Takes the same path as a typed command, so --pointer and "pointer on N" accept the same
        // devices.
        const std::string answer = console_.execute("pointer on " + options.pointer);
        if (answer.starts_with("error")) {
            std::cerr << "zentapad-module-sim: --pointer: " << answer.substr(7) << "\n";
            return 2;
        }
    }
    // Comes after the socket and the pointer are set up, so whoever waits for this line can
    // connect at once. endl flushes it even when the output is a pipe.
    std::cout << "ready" << std::endl;
    // Input that is not a terminal is left alone; otherwise the end of file on a redirected input
    // would end the program.
    const bool readStdin = ::isatty(0) != 0;
    while (!console_.quitRequested() && step(readStdin)) {
    }
    return 0;
}

// One wait on every channel; false when a signal asks the program to end.
bool Program::step(bool readStdin)
{
    std::vector<pollfd> fds{{g_signalFd, POLLIN, 0}};
    if (readStdin) {
        fds.push_back({0, POLLIN, 0});
    }
    const size_t serverFrom = fds.size();
    server_.watch(fds);
    const int wait =
        console_.pointerDevice() >= 0 ? static_cast<int>(kPointerPeriod.count()) : kIdleWaitMs;
    if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) {
        return false;
    }
    if (fds[0].revents != 0) {
        return false;
    }
    const app::LineHandler handler = [this](const std::string& line) {
        return console_.execute(line);
    };
    if (readStdin && fds[1].revents != 0 && !stdin_.service(handler, fds[1].revents)) {
        return false; // end of input at the terminal means quit
    }
    server_.service(
        std::vector<pollfd>(fds.begin() + static_cast<std::ptrdiff_t>(serverFrom), fds.end()),
        handler);
    samplePointer();
    return true;
}

void Program::samplePointer()
{
    if (console_.pointerDevice() < 0) {
        pointer_.discard(); // nothing piles up, nothing stale comes later
        return;
    }
    const Clock::time_point now = Clock::now();
    // Input on another channel can wake the loop early. A wake-up 3 ms after the last sample is
    // skipped here, and the button changes stay queued for the next sample.
    if (now - lastSample_ < kPointerPeriod) {
        return;
    }
    lastSample_ = now;
    if (const auto sample = pointer_.poll()) {
        console_.pointerSample(*sample);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = parseOptions(argc, argv, options); status != 0) {
        return status < 0 ? 0 : status;
    }
    // A client needs no scenario, so this is settled before the file is loaded.
    if (!options.sendTo.empty()) {
        return app::runClient(options.sendTo, options.command);
    }
    app::Scenario scenario;
    std::string error;
    if (!app::loadScenario(options.scenario, scenario, error)) {
        std::cerr << "zentapad-module-sim: " << error << "\n";
        return 2;
    }
    // Before the simulator starts its thread, which takes the mask from here.
    if (!installSignals()) {
        std::cerr << "zentapad-module-sim: cannot set up signal handling\n";
        return 1;
    }
    Simulator sim(scenario.profile);
    if (!sim.ok()) {
        std::cerr << "zentapad-module-sim: " << sim.error() << "\n";
        return 1;
    }
    // Done before run() prints "ready", so a client never sees the devices without their EEPROM
    // words and start-up faults.
    app::applyScenario(sim, scenario);
    Program program(sim, scenario);
    return program.run(options);
}
