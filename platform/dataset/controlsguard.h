#pragma once
// Pauses a dataset's bound controls for the length of a scope.
//
//     ControlsGuard pause(cdsData); // disableControls()
//     ... load, move, set many fields ...
//                                   // enableControls() on every way out: the last
//                                   // resume refreshes every bound control once
//
// Guards nest like the calls they stand for. The dataset must outlive the guard;
// a null dataset makes a guard that does nothing.
#include "dataset/clientdataset.h"

class ControlsGuard
{
public:
    explicit ControlsGuard(ClientDataSet *dataSet) : m_dataSet(dataSet)
    {
        if (m_dataSet)
            m_dataSet->disableControls();
    }
    ~ControlsGuard()
    {
        if (m_dataSet)
            m_dataSet->enableControls();
    }
    ControlsGuard(const ControlsGuard &) = delete;
    ControlsGuard &operator=(const ControlsGuard &) = delete;

private:
    ClientDataSet *m_dataSet;
};
