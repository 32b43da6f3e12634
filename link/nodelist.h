#pragma once

// The port's doubly linked callback list, and the process-wide attachment of
// the device table.

struct tagDVTable;

struct tagListNode
{
    tagListNode* prev;
    tagListNode* next;
    void* data;
};

tagListNode* FindHeadList(tagListNode* node);
tagListNode* FindTailList(tagListNode* node);
// Appends a node holding `data` after the last node; 0 when it cannot be allocated.
int AddList(tagListNode* head, void* data);
// Unlinks and frees the first node after `head` that holds `data`; 1 when one was found.
int RemoveList(tagListNode* head, void* data);

extern int g_SharedID;
extern tagDVTable* g_pDVTable;

// Attaches the device table once per process; 1 when it is attached.
int InitGlobalTable();
