#pragma once

// The device table: a System V segment in which the X input module lists the
// controllers it serves. The module alone writes it; the utility only reads.

#include <cstddef>
#include <cstdint>

constexpr int Zentapad_key = 1324;
constexpr int DV_TABLE_SIZE = 1492;
constexpr int DV_MAX_DEVICES = 10;
constexpr int DEVICE_STATE_ABSENT = 0x01;
constexpr int DV_NAME_SIZE = 64;

// One ring segment of one slot, and the slot's device node path.
struct tagShareInfo
{
    int32_t key;  // ring segment key; 0 = empty slot
    int32_t size; // ring segment size; 0 = not attached
    char name[DV_NAME_SIZE];
};
static_assert(sizeof(tagShareInfo) == 72);
static_assert(offsetof(tagShareInfo, key) == 0);
static_assert(offsetof(tagShareInfo, size) == 4);
static_assert(offsetof(tagShareInfo, name) == 8);

struct tagDVTable
{
    int32_t major;
    int32_t minor;
    int32_t count;
    tagShareInfo toModule[DV_MAX_DEVICES];
    tagShareInfo fromModule[DV_MAX_DEVICES];
    int32_t state[DV_MAX_DEVICES];
};
static_assert(sizeof(tagDVTable) == DV_TABLE_SIZE);
static_assert(offsetof(tagDVTable, count) == 8);
static_assert(offsetof(tagDVTable, toModule) == 12);
static_assert(offsetof(tagDVTable, fromModule) == 732);
static_assert(offsetof(tagDVTable, state) == 1452);

// The module's version, from the table's first two words, sign-extended.
struct tagversion
{
    int64_t major;
    int64_t minor;
};
