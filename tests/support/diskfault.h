#pragma once
// A disk that fails under one database file as a real one does, for as long as the
// object lives: the engine meets the failure where the system would give it.
//
// - Full: every write to the file or its journal fails as the system's "no space
//   left on device" does (SQLite: SQLITE_FULL, "database or disk is full").
// - ReadOnly: the file opens for reading only, as on a read-only share or a file
//   its user may not write (SQLite: SQLITE_READONLY, "attempt to write a readonly
//   database"). Tests run as root as well, where taking the write permission away
//   would not do.
//
// It works as SQLite's default file layer for the whole test program (every other
// file passes straight through). The data-access module's connection to the file
// is closed when the fault begins and ends, so that the next operation opens it
// again as the fault says.
#include <QString>

class DiskFault
{
public:
    enum class Kind { Full, ReadOnly };
    DiskFault(const QString &databaseFile, Kind kind);
    ~DiskFault();
    DiskFault(const DiskFault &) = delete;
    DiskFault &operator=(const DiskFault &) = delete;

private:
    QString m_file;
};
