/*
 * Gives an AppError's own message; for any other exception, what() is read as UTF-8.
 */
#include "system/apperror.h"

QString exceptionMessage(const std::exception &e)
{
    if (auto *a = dynamic_cast<const AppError *>(&e))
        return a->message();
    return QString::fromUtf8(e.what());
}
