#include "clientdataset.h"
#include "clientdataset_p.h"

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), p(std::make_unique<Private>()) {}

ClientDataSet::~ClientDataSet()
{
    if (p->store)
        p->store->cursors.removeAll(this);
}
