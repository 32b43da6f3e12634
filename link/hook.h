#pragma once

// The callbacks a port's receive thread runs, and CHook, one registration on
// a port: a command callback for a class (and code), or a point callback for
// every touch report.

#include <cstdint>

// For a command frame of the registered class (and code): its payload, class
// byte first, and the payload's length. The result is ignored.
using CmdCallback = int (*)(void* context, unsigned long length, void* payload);
// For every point report: its status byte and the point, X << 16 | Y.
using PointCallback = int (*)(void* context, unsigned long status, unsigned long xy);
// A request's own handling of its reply (see request.h): a non-zero result
// completes the request and becomes its result.
using ReplyCallback = unsigned short (*)(void* context, unsigned long length, void* payload);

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
