/*
 * Own errors give their QString message; others give what() decoded as local 8-bit.
 */
#include "Errors.h"

QString ErrorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const EError *>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}
