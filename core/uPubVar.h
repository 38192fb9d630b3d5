#pragma once
// Login-state globals: set at start-up and login, read everywhere (GUI thread only).
// No other unit adds a global variable: a service is reached through one
// documented accessor (the data-access module: frmDataAccess() in dmDataAccess.h;
// the main window: frmMain() in MainFrm.h), or passed to the routine that needs it.
#include <QString>

namespace uPubVar {
extern QString DBConnectionString;
extern QString CurrentOperatorID;
extern QString CurrentOperatorName;
extern QString AppCaptionText;
extern QString LastCustomID;

// Clears every global (tests start from a fresh state).
void reset();
} // namespace uPubVar

using namespace uPubVar;
