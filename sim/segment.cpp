/*
 * Creates, adopts and removes System V shared memory segments. On success each way of obtaining
 * one leaves both the id and the attached address in Segment, and removeSegment() undoes both. A
 * new segment that cannot be attached is removed at once, whereas a candidate for adoption that
 * fails a check is left in place.
 */
#include "segment.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace zpsim::detail {

namespace {

constexpr int kKeyTries = 4096;

bool attach(Segment& out, std::string& error)
{
    void* base = shmat(out.id, nullptr, 0);
    // shmat() reports failure as address -1, not as null.
    if (base == reinterpret_cast<void*>(-1)) {
        error = "cannot attach segment with key " + std::to_string(out.key) + ": " +
                std::strerror(errno);
        // Done after the message is built, as this call may change errno. Only newly created
        // segments get here, and the id of -1 makes a later removeSegment() do nothing.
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
        // Saved first, because building the message may change errno.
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

bool adoptEmptySegment(int32_t key, int32_t size, Segment& out)
{
    // Without IPC_CREAT and with size 0 this only looks up an existing segment; its exact size is
    // compared below.
    const int id = shmget(key, 0, 0);
    shmid_ds info = {};
    if (id < 0 || shmctl(id, IPC_STAT, &info) != 0 || info.shm_nattch != 0 ||
        info.shm_segsz != static_cast<size_t>(size)) {
        return false;
    }
    const uid_t self = geteuid();
    if (self != 0 && info.shm_perm.uid != self && info.shm_perm.cuid != self) {
        return false; // we could not remove it when we are done
    }
    void* base = shmat(id, nullptr, 0);
    if (base == reinterpret_cast<void*>(-1)) {
        return false;
    }
    // Attached now: only ours may count, and only zeros may be in it.
    const auto* bytes = static_cast<const uint8_t*>(base);
    const bool empty = std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
    // The count is taken again because another process may have attached since the first check;
    // the one attachment allowed is our own. On refusal we detach without removing.
    if (!empty || shmctl(id, IPC_STAT, &info) != 0 || info.shm_nattch != 1) {
        shmdt(base);
        return false;
    }
    out = Segment{id, key, size, static_cast<uint8_t*>(base)};
    return true;
}

bool createSegmentAnyKey(int32_t firstKey, int32_t size, Segment& out, std::string& error)
{
    for (int i = 0; i < kKeyTries; ++i) {
        // Tries consecutive keys: from 100 the last one is 4195. Only a taken key moves the search
        // on; any other error, or a failed attach, ends it.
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
        // The system destroys the segment once its last attachment is gone, so a peer still
        // attached keeps its memory. Resetting both fields makes a second call harmless.
        shmctl(segment.id, IPC_RMID, nullptr);
        segment.id = -1;
    }
}

} // namespace zpsim::detail
