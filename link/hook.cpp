// CHook: one registration, and the call of its callback.

#include "hook.h"

CHook::CHook(void* context, unsigned char replyClass, unsigned char replyCode, CmdCallback cb)
    : replyClass(replyClass), replyCode(replyCode), matchCode(1), context(context), cmdCallback(cb),
      pointCallback(nullptr)
{
}

// Class 0 is also CLASS_MODULE, so the zeros do not mark a point registration; the null
// cmdCallback does.
CHook::CHook(void* context, PointCallback cb)
    : replyClass(0), replyCode(0), matchCode(0), context(context), cmdCallback(nullptr),
      pointCallback(cb)
{
}

void CHook::ServiceCmdCallback(unsigned long length, void* payload)
{
    // Null in a point registration, which therefore ignores a command frame handed to it.
    if (cmdCallback != nullptr) {
        cmdCallback(context, length, payload);
    }
}

void CHook::ServicePointCallback(unsigned long status, unsigned long xy)
{
    // Null in a command registration, so a point report has no effect there.
    if (pointCallback != nullptr) {
        pointCallback(context, status, xy);
    }
}
