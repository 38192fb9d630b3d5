/*
 * Holds the storage of the login-state strings; reset() returns each one to an empty string.
 */
#include "core/uPubVar.h"

namespace uPubVar {
QString DBConnectionString;
QString CurrentOperatorID;
QString CurrentOperatorName;
QString AppCaptionText;
QString LastCustomID;

void reset()
{
    DBConnectionString.clear();
    CurrentOperatorID.clear();
    CurrentOperatorName.clear();
    AppCaptionText.clear();
    LastCustomID.clear();
}
} // namespace uPubVar
