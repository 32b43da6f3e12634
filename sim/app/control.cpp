#include "control.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zpsim::app {

namespace {

// A line longer than this is not a command; it is answered and thrown away.
constexpr size_t kMaxLine = 64 * 1024;
// Answers queued for a client before it is read from again.
constexpr size_t kMaxBacklog = 1024 * 1024;

// A socket file that nobody answers on is left over from a run that died.
bool inUse(const sockaddr_un& address)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return answered;
}

} // namespace

bool fillAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "control socket path must be 1 to " + std::to_string(sizeof address.sun_path - 1) +
                " characters";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

short LineChannel::events() const
{
    short wanted = 0;
    if (!ended_ && !backlogged()) {
        wanted |= POLLIN;
    }
    if (!pending_.empty()) {
        wanted |= POLLOUT;
    }
    return wanted;
}

bool LineChannel::backlogged() const
{
    return pending_.size() >= kMaxBacklog;
}

bool LineChannel::service(const LineHandler& handler, short revents)
{
    if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !ended_ && !backlogged()) {
        char chunk[4096];
        const ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended_ = true;
        }
    }
    // Lines held back by a backlog are answered as soon as it has drained.
    for (;;) {
        answerLines(handler);
        if (!flush()) {
            return false;
        }
        if (backlogged() || buffer_.find('\n') == std::string::npos) {
            break;
        }
    }
    return !(ended_ && pending_.empty() && buffer_.find('\n') == std::string::npos);
}

void LineChannel::answerLines(const LineHandler& handler)
{
    size_t end = 0;
    while (!backlogged() && (end = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (overlong_) {
            overlong_ = false; // the end of the line already refused
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        answer(line.size() > kMaxLine ? "error: line too long" : handler(line));
    }
    if (buffer_.size() > kMaxLine && buffer_.find('\n') == std::string::npos) {
        // The rest of that line is dropped too, up to its newline: its tail
        // alone could read as a command.
        buffer_.clear();
        if (!overlong_) {
            answer("error: line too long");
        }
        overlong_ = true;
    }
}

void LineChannel::answer(const std::string& text)
{
    pending_ += text;
    pending_ += '\n';
}

// Sends what the peer takes now. A terminal (no socket) is written to as
// before: a person reads what is printed.
bool LineChannel::flush()
{
    while (!pending_.empty()) {
        ssize_t n = ::send(out_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK) {
            n = ::write(out_, pending_.data(), pending_.size());
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n <= 0) {
            return false; // the reader has gone
        }
        pending_.erase(0, static_cast<size_t>(n));
    }
    return true;
}

ControlServer::~ControlServer()
{
    for (const LineChannel& c : clients_) {
        ::close(c.fd());
    }
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.c_str());
    }
}

bool ControlServer::listen(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!fillAddress(path, address, error)) {
        return false;
    }
    if (inUse(address)) {
        error = path + ": another program listens on this control socket";
        return false;
    }
    // Only a leftover socket is removed; any other file at the path is not ours.
    struct stat existing = {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            error = path + ": exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        error = path + ": cannot listen: " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    listener_ = fd;
    path_ = path;
    return true;
}

void ControlServer::watch(std::vector<pollfd>& fds) const
{
    if (listener_ >= 0) {
        fds.push_back({listener_, POLLIN, 0});
    }
    for (const LineChannel& c : clients_) {
        fds.push_back({c.fd(), c.events(), 0});
    }
}

void ControlServer::service(const std::vector<pollfd>& fds, const LineHandler& handler)
{
    std::vector<int> closed;
    for (const pollfd& p : fds) {
        if (p.revents == 0) {
            continue;
        }
        if (p.fd == listener_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                clients_.emplace_back(client, client);
            }
            continue;
        }
        const auto it = std::find_if(clients_.begin(), clients_.end(),
                                     [&p](const LineChannel& c) { return c.fd() == p.fd; });
        if (it != clients_.end() && !it->service(handler, p.revents)) {
            closed.push_back(p.fd);
        }
    }
    for (int fd : closed) {
        ::close(fd);
        std::erase_if(clients_, [fd](const LineChannel& c) { return c.fd() == fd; });
    }
}

} // namespace zpsim::app
