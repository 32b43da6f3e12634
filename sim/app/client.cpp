/*
 * Sends command lines over a Unix stream socket to a running simulator and prints the one-line
 * answers. runClient opens a single Connection, then either asks once and turns the answer's
 * prefix into the exit status, or works through standard input in strict turn: a line goes out
 * only after the answer to the one before it has been printed. A Connection must be opened before
 * it is asked anything, and it closes its descriptor when it goes out of scope.
 */
#include "client.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "control.h"

namespace zpsim::app {

namespace {

class Connection
{
public:
    ~Connection()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool open(const std::string& path, std::string& error)
    {
        sockaddr_un address;
        if (!fillAddress(path, address, error)) {
            return false;
        }
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 ||
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            error = path + ": " + std::strerror(errno) + " (is the simulator running?)";
            return false;
        }
        return true;
    }

    // One command out, its one-line answer back; false when the simulator has gone.
    bool ask(const std::string& command, std::string& answer)
    {
        const std::string line = command + "\n";
        for (size_t done = 0; done < line.size();) {
            // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would by
            // default end the process before the message is printed. A send may take only part of
            // the line, so done marks where the next one resumes.
            const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        answer.clear();
        size_t end = 0;
        // buffer_ outlives the call: bytes that came in after the newline stay there, and the next
        // ask searches them before it reads.
        while ((end = buffer_.find('\n')) == std::string::npos) {
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        answer = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

int runClient(const std::string& socketPath, const std::string& command)
{
    Connection connection;
    std::string error;
    if (!connection.open(socketPath, error)) {
        std::cerr << "zentapad-module-sim: " << error << "\n";
        return 1;
    }
    // One line out and its answer printed; false when the simulator has gone.
    std::string answer;
    const auto ask = [&connection, &answer](const std::string& line) {
        if (!connection.ask(line, answer)) {
            std::cerr << "zentapad-module-sim: the simulator closed the connection\n";
            return false;
        }
        std::cout << answer << std::endl;
        return true;
    };
    if (!command.empty()) {
        return ask(command) && answer.starts_with("ok") ? 0 : 1;
    }
    for (std::string line; std::getline(std::cin, line);) {
        // An answer that starts with "error" does not end the loop; only a lost connection does.
        if (!isBlank(line) && !ask(line)) {
            return 1;
        }
    }
    return 0;
}

} // namespace zpsim::app
