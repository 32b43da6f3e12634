#pragma once

// The request engine's records and reply callbacks. A request registers for
// its reply, writes its frame and waits; the reply callback, run on the
// receive thread, completes it.

#include <atomic>
#include <cstdint>

#include "hook.h"

constexpr int REQUEST_ATTEMPTS = 3;
constexpr int REQUEST_WAIT_TICKS = 150;

struct tagHardwareRequest
{
    std::atomic<unsigned short> result;
    void* context;
    ReplyCallback callback;
};

// Where a get request copies its record.
struct tagReplyBuffer
{
    int32_t length;
    void* dest;
};

unsigned short GetHardwareCallback(void* request, unsigned long length, void* payload);
unsigned short GenericSetCallback(void* context, unsigned long length, void* payload);
unsigned short GenericGetCallback(void* buffer, unsigned long length, void* payload);
unsigned short GetEEPROMCallback(void* word, unsigned long length, void* payload);
unsigned short SetEEPROMCallback(void* context, unsigned long length, void* payload);
