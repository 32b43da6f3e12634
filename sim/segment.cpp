#include "segment.h"

#include <cerrno>
#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace zpsim::detail {

namespace {

constexpr int kKeyTries = 4096;

bool attach(Segment& out, std::string& error)
{
    void* base = shmat(out.id, nullptr, 0);
    if (base == reinterpret_cast<void*>(-1)) {
        error = "cannot attach segment with key " + std::to_string(out.key) + ": " +
                std::strerror(errno);
        shmctl(out.id, IPC_RMID, nullptr);
        out.id = -1;
        return false;
    }
    out.base = static_cast<uint8_t*>(base);
    return true;
}

} // namespace

bool createSegment(int32_t key, int32_t size, Segment& out, std::string& error)
{
    const int id = shmget(key, static_cast<size_t>(size), IPC_CREAT | IPC_EXCL | 0666);
    if (id < 0) {
        const int cause = errno;
        error = cause == EEXIST ? "a segment with key " + std::to_string(key) + " already exists"
                                : "cannot create segment with key " + std::to_string(key) + ": " +
                                      std::strerror(cause);
        errno = cause; // callers tell a taken key from other failures
        return false;
    }
    out = Segment{id, key, size, nullptr};
    return attach(out, error);
}

bool createSegmentAnyKey(int32_t firstKey, int32_t size, Segment& out, std::string& error)
{
    for (int i = 0; i < kKeyTries; ++i) {
        const int32_t key = firstKey + i;
        const int id = shmget(key, static_cast<size_t>(size), IPC_CREAT | IPC_EXCL | 0666);
        if (id >= 0) {
            out = Segment{id, key, size, nullptr};
            return attach(out, error);
        }
        if (errno != EEXIST) {
            error = "cannot create a ring segment: " + std::string(std::strerror(errno));
            return false;
        }
    }
    error = "no free key for a ring segment";
    return false;
}

void removeSegment(Segment& segment)
{
    if (segment.base != nullptr) {
        shmdt(segment.base);
        segment.base = nullptr;
    }
    if (segment.id >= 0) {
        shmctl(segment.id, IPC_RMID, nullptr);
        segment.id = -1;
    }
}

} // namespace zpsim::detail
