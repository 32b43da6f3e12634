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

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
            if (w <= 0) {
                return;
            }
            done += static_cast<size_t>(w);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the reader has gone; its connection closes on the next read
        }
        done += static_cast<size_t>(n);
    }
}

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

bool LineChannel::service(const LineHandler& handler)
{
    char chunk[4096];
    const ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (n == 0) {
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    size_t end = 0;
    while ((end = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (overlong_) {
            overlong_ = false; // the end of the line already refused
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        writeAll(out_, handler(line) + "\n");
    }
    if (buffer_.size() > kMaxLine) {
        // The rest of that line is dropped too, up to its newline: its tail
        // alone could read as a command.
        buffer_.clear();
        if (!overlong_) {
            writeAll(out_, "error: line too long\n");
        }
        overlong_ = true;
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
        fds.push_back({c.fd(), POLLIN, 0});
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
        if (it != clients_.end() && !it->service(handler)) {
            closed.push_back(p.fd);
        }
    }
    for (int fd : closed) {
        ::close(fd);
        std::erase_if(clients_, [fd](const LineChannel& c) { return c.fd() == fd; });
    }
}

} // namespace zpsim::app
