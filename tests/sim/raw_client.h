#pragma once

// The utility's side of the wire, reduced to bytes: it attaches the device
// table and a slot's two rings by the keys the table gives, writes raw
// request bytes and reads back raw reply bytes. Written from the table and
// ring layouts, independently of both the simulator and the link code.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace rawclient {

using Bytes = std::vector<uint8_t>;

class Attached
{
public:
    Attached() = default;
    explicit Attached(int key)
    {
        id_ = shmget(key, 0, 0);
        if (id_ >= 0) {
            void* p = shmat(id_, nullptr, 0);
            base_ = p == reinterpret_cast<void*>(-1) ? nullptr : static_cast<uint8_t*>(p);
        }
    }
    ~Attached()
    {
        if (base_ != nullptr) {
            shmdt(base_);
        }
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    Attached(Attached&& other) noexcept : id_(other.id_), base_(other.base_)
    {
        other.base_ = nullptr;
    }

    uint8_t* base() const { return base_; }
    int32_t word(size_t offset) const
    {
        int32_t v = 0;
        std::memcpy(&v, base_ + offset, 4);
        return v;
    }
    std::atomic_ref<int32_t> index(size_t offset) const
    {
        return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(base_ + offset));
    }

private:
    int id_ = -1;
    uint8_t* base_ = nullptr;
};

// A ring: head at 0, tail at 4, size at 8, storage from 12.
inline size_t put(const Attached& ring, const Bytes& bytes)
{
    const int32_t size = ring.word(8);
    int32_t tail = ring.index(4).load(std::memory_order_relaxed);
    const int32_t head = ring.index(0).load(std::memory_order_acquire);
    size_t n = 0;
    while (n < bytes.size() && (tail + 1) % size != head) {
        ring.base()[12 + tail] = bytes[n++];
        tail = (tail + 1) % size;
    }
    ring.index(4).store(tail, std::memory_order_release);
    return n;
}

inline Bytes take(const Attached& ring, size_t max = SIZE_MAX)
{
    const int32_t size = ring.word(8);
    int32_t head = ring.index(0).load(std::memory_order_relaxed);
    const int32_t tail = ring.index(4).load(std::memory_order_acquire);
    Bytes out;
    while (out.size() < max && head != tail) {
        out.push_back(ring.base()[12 + head]);
        head = (head + 1) % size;
    }
    ring.index(0).store(head, std::memory_order_release);
    return out;
}

struct Slot
{
    Attached table;
    Attached toModule;
    Attached fromModule;

    explicit Slot(int index)
        : table(1324), toModule(keyOf(table, 12 + 72 * index)),
          fromModule(keyOf(table, 732 + 72 * index))
    {
    }
    bool ok() const { return toModule.base() != nullptr && fromModule.base() != nullptr; }
    void send(const Bytes& bytes) { put(toModule, bytes); }

    // Waits until the module has read everything written toward it.
    bool waitTaken(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (toModule.index(0).load(std::memory_order_acquire) !=
               toModule.index(4).load(std::memory_order_acquire)) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Collects at least `n` bytes from the module, or what came within `timeout`.
    Bytes receive(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000))
    {
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            const Bytes got = take(fromModule, n - out.size());
            out.insert(out.end(), got.begin(), got.end());
            if (got.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return out;
    }

private:
    static int keyOf(const Attached& table, size_t entry)
    {
        return table.base() != nullptr ? table.word(entry) : -1;
    }
};

} // namespace rawclient
