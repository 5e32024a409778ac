#pragma once

#include <QString>

// The code of the child's n-th entry: mostly codes the table holds, now and then a new one.
inline QString crashCode(int entry)
{
    const int code = entry % 5 == 4 ? 100000 + entry : 10000 + (entry * 7919) % 10000;
    return QString::number(code);
}
