#pragma once

// The line-based control channel: a Unix stream socket that any number of
// clients may connect to, and standard input when a person is at it. Each
// line is one command; its answer goes back on the same channel.

#include <functional>
#include <string>
#include <vector>

#include <poll.h>

namespace zpsim::app {

using LineHandler = std::function<std::string(const std::string& line)>;

// One byte stream cut into lines.
class LineChannel
{
public:
    LineChannel(int in, int out) : in_(in), out_(out) {}
    int fd() const { return in_; }
    // Reads what is there and answers every whole line; false at end of input.
    bool service(const LineHandler& handler);

private:
    int in_;
    int out_;
    std::string buffer_;
    bool overlong_ = false; // inside a line that was refused as too long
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
