#include "core/uPubVar.h"

namespace uPubVar {
QString DBConnectionString;
QString CurrentOperatorID;
QString CurrentOperatorName;
QString AppCaptionText;
QString LastCustomID;
TfrmConnection *frmConnection = nullptr;
TfrmDataAccess *frmDataAccess = nullptr;
TfrmMain *frmMain = nullptr;

void reset()
{
    DBConnectionString.clear();
    CurrentOperatorID.clear();
    CurrentOperatorName.clear();
    AppCaptionText.clear();
    LastCustomID.clear();
}
} // namespace uPubVar
