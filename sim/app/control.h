#pragma once

// The line-based control channel: a Unix stream socket that any number of
// clients may connect to, and standard input when a person is at it. Each
// line is one command; its answer goes back on the same channel.

#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/un.h>

namespace zpsim::app {

using LineHandler = std::function<std::string(const std::string& line)>;

// The address of the control socket at `path`, for the server and its
// clients alike; false, with the reason, when the path does not fit.
bool fillAddress(const std::string& path, sockaddr_un& address, std::string& error);

// One byte stream cut into lines. Answers to a socket are queued and sent
// without blocking, so a client that does not read its answers holds up no
// one but itself; while its backlog is large it is not read from either.
class LineChannel
{
public:
    LineChannel(int in, int out) : in_(in), out_(out) {}
    int fd() const { return in_; }
    // Reads when `revents` reports input, answers every whole line and sends
    // what it can; false once the input has ended and all is answered, or
    // the peer has gone.
    bool service(const LineHandler& handler, short revents);
    // The events to wait for.
    short events() const;

private:
    void answerLines(const LineHandler& handler);
    void answer(const std::string& text);
    bool flush();
    bool backlogged() const;

    int in_;
    int out_;
    std::string buffer_;
    std::string pending_;   // answers not sent yet
    bool overlong_ = false; // inside a line that was refused as too long
    bool ended_ = false;    // the input has ended
};

class ControlServer
{
public:
    ControlServer() = default;
    ~ControlServer(); // closes every connection and removes the socket file
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    bool listen(const std::string& path, std::string& error);
    // The descriptors to wait on, appended to `fds`.
    void watch(std::vector<pollfd>& fds) const;
    // Accepts and serves whatever `fds` reports ready.
    void service(const std::vector<pollfd>& fds, const LineHandler& handler);

private:
    int listener_ = -1;
    std::string path_;
    std::vector<LineChannel> clients_;
};

} // namespace zpsim::app
