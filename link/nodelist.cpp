// The callback list's operations, and the attachment of the device table.

#include "nodelist.h"

#include <new>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "table.h"

int g_SharedID = -1;
tagDVTable* g_pDVTable = nullptr;

tagListNode* FindHeadList(tagListNode* node)
{
    while (node != nullptr && node->prev != nullptr) {
        node = node->prev;
    }
    return node;
}

tagListNode* FindTailList(tagListNode* node)
{
    while (node != nullptr && node->next != nullptr) {
        node = node->next;
    }
    return node;
}

int AddList(tagListNode* head, void* data)
{
    tagListNode* tail = FindTailList(head);
    if (tail == nullptr) {
        return 0;
    }
    auto* node = new (std::nothrow) tagListNode{tail, nullptr, data};
    if (node == nullptr) {
        return 0;
    }
    tail->next = node;
    return 1;
}

int RemoveList(tagListNode* head, void* data)
{
    if (head == nullptr) {
        return 0;
    }
    for (tagListNode* node = head->next; node != nullptr; node = node->next) {
        if (node->data != data) {
            continue;
        }
        node->prev->next = node->next;
        if (node->next != nullptr) {
            node->next->prev = node->prev;
        }
        delete node;
        return 1;
    }
    return 0;
}

// The table is attached once and kept for the whole process. A failed
// segment call leaves g_SharedID at -1 so the next reader tries again; a
// failed attach is final, as g_SharedID is then set.
int InitGlobalTable()
{
    if (g_SharedID != -1) {
        return g_pDVTable != nullptr ? 1 : 0;
    }
    const int id = shmget(Zentapad_key, DV_TABLE_SIZE, IPC_CREAT | 0666);
    if (id == -1) {
        return 0;
    }
    g_SharedID = id;
    void* address = shmat(id, nullptr, 0);
    if (address != reinterpret_cast<void*>(-1)) {
        g_pDVTable = static_cast<tagDVTable*>(address);
    }
    return g_pDVTable != nullptr ? 1 : 0;
}
