// The device-table readers over any table contents and segment size. Most
// inputs put the table in a heap block of exactly its 1492 bytes, so a read
// past it is caught; some leave the table missing; some make a real segment
// of the size the input names, for the attach itself (run in an IPC
// namespace of its own: the table's key is fixed).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "nodelist.h"
#include "port.h"
#include "table.h"

namespace {

void Check(bool ok)
{
    if (!ok) {
        __builtin_trap();
    }
}

void Terminated(const char* text, size_t size)
{
    Check(std::memchr(text, '\0', size) != nullptr);
}

// Every reader, for every slot and for the index the input names.
void ReadEverything(int index, int nameMax, uint8_t nulls)
{
    const int count = CPort::GetNumsOfDevices();
    Check(count >= 0 && count <= DV_MAX_DEVICES);
    tagversion version{};
    CPort::GetVetsion(&version);

    tagShareInfo none{};
    CPort port(&none, &none);
    for (int i = -1; i <= DV_MAX_DEVICES; ++i) {
        const int slot = i == DV_MAX_DEVICES ? index : i;
        auto name = std::make_unique<char[]>(static_cast<size_t>(nameMax));
        tagShareInfo tx{};
        tagShareInfo rx{};
        if (CPort::GetDevice(slot, name.get(), nameMax, (nulls & 1) ? nullptr : &tx,
                             (nulls & 2) ? nullptr : &rx) == 1) {
            Terminated(name.get(), static_cast<size_t>(nameMax));
        }
        int state = 0x100;
        CPort::GetDeviceState(slot, &state);
        if (port.GetDeviceName(slot) == 1) {
            Check(port.portName[0] != '\0');
        }
        Terminated(port.portName, sizeof port.portName);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) {
        return 0;
    }
    const uint8_t mode = data[0];
    int32_t index = 0;
    std::memcpy(&index, data + 1, sizeof index);
    const int nameMax = data[5] % 80;
    const uint8_t nulls = data[6];
    const uint8_t* contents = data + 8;
    const size_t length = size - 8;

    switch (mode % 8) {
    case 0: { // missing: the segment could be obtained but not attached
        g_SharedID = 0;
        g_pDVTable = nullptr;
        ReadEverything(index, nameMax, nulls);
        break;
    }
    case 1: { // a real segment of the input's size, attached by the readers
        const size_t segment = (data[7] | (data[1] & 0x0F) << 8) + 1; // 1 to 4096 bytes
        const int id = shmget(Zentapad_key, segment, IPC_CREAT | IPC_EXCL | 0600);
        if (id == -1) {
            return 0;
        }
        if (void* at = shmat(id, nullptr, 0); at != reinterpret_cast<void*>(-1)) {
            std::memcpy(at, contents, length < segment ? length : segment);
            shmdt(at);
        }
        g_SharedID = -1;
        g_pDVTable = nullptr;
        ReadEverything(index, nameMax, nulls);
        if (g_pDVTable != nullptr) {
            shmdt(g_pDVTable);
        }
        shmctl(id, IPC_RMID, nullptr);
        break;
    }
    default: { // attached: exactly the table's bytes
        auto table = std::make_unique<unsigned char[]>(DV_TABLE_SIZE);
        std::memcpy(table.get(), contents, length < DV_TABLE_SIZE ? length : DV_TABLE_SIZE);
        g_SharedID = 0;
        g_pDVTable = reinterpret_cast<tagDVTable*>(table.get());
        ReadEverything(index, nameMax, nulls);
        g_pDVTable = nullptr;
        break;
    }
    }
    g_SharedID = -1;
    g_pDVTable = nullptr;
    return 0;
}
