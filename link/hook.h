#pragma once

// One registration on a port: a command callback for a class (and code), or a
// point callback for every touch report.

#include <cstdint>

#include "port.h"

class CHook
{
public:
    CHook(void* context, unsigned char replyClass, unsigned char replyCode, CmdCallback cb);
    CHook(void* context, PointCallback cb);

    void ServiceCmdCallback(unsigned long length, void* payload);
    void ServicePointCallback(unsigned long status, unsigned long xy);

    uint8_t replyClass;
    uint8_t replyCode;
    int32_t matchCode;
    void* context;
    CmdCallback cmdCallback;
    PointCallback pointCallback;
};
