#include "dmDataAccess.h"

TfrmDataAccess::TfrmDataAccess(QObject *parent) : QObject(parent), m_cdsRestore(new ClientDataSet(this)) {}

TfrmDataAccess::~TfrmDataAccess() = default;
