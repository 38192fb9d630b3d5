#pragma once
// Login-state globals: set at start-up and login, read everywhere (GUI thread only).
#include <QString>

class TfrmConnection;
class TfrmDataAccess;
class TfrmMain;

namespace uPubVar {
extern QString DBConnectionString;
extern QString CurrentOperatorID;
extern QString CurrentOperatorName;
extern QString AppCaptionText;
extern QString LastCustomID;

// The form instances made by the program block.
extern TfrmConnection *frmConnection;
extern TfrmDataAccess *frmDataAccess;
extern TfrmMain *frmMain;

// Clears every global (tests start from a fresh state).
void reset();
} // namespace uPubVar

using namespace uPubVar;
