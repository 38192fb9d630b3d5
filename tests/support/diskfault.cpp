/*
 * Makes writes fail, or opens read-only, under one database file by registering, once, a SQLite
 * file layer that wraps the default one and becomes the default itself. vfsOpen puts a FaultFile
 * header before the real file in the memory SQLite gives it, marks whether the name falls under
 * the fault and, for ReadOnly, drops the main database's write flags. ioWrite answers SQLITE_FULL
 * for marked files under Full, and everything else is forwarded. DiskFault only switches the
 * shared state and reopens the module's connection.
 */
#include "support/diskfault.h"

#include "core/dmDataAccess.h"

#include <QByteArray>
#include <QFile>
#include <sqlite3.h>

namespace {

// The one fault in force: DiskFault writes it, and vfsOpen and ioWrite read it.
struct Fault
{
    bool on = false;
    QByteArray file; // the database file; its journal shares the name's start
    DiskFault::Kind kind = DiskFault::Kind::Full;
};
Fault g_fault;

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_io;

// A file opened through this layer: the real file follows it in the same memory.
struct FaultFile
{
    // First member, so the sqlite3_file pointer SQLite hands over is also the FaultFile's address,
    // which faultFile's cast relies on.
    sqlite3_file base;
    // Points just past this struct, into the room szOsFile reserved for the default layer's own
    // file object.
    sqlite3_file *real;
    bool underFault; // the file (or its journal) the fault is about
};

FaultFile *faultFile(sqlite3_file *f) { return reinterpret_cast<FaultFile *>(f); }
sqlite3_file *realOf(sqlite3_file *f) { return faultFile(f)->real; }

bool concerns(const char *name)
{
    // A prefix match on the encoded path, so ".../Data/PJMain.db" also covers
    // ".../Data/PJMain.db-journal"; false while the fault is off, for nameless temporary files,
    // and when no file is set.
    return g_fault.on && name && !g_fault.file.isEmpty() && QByteArray(name).startsWith(g_fault.file);
}

// ---- the file's methods: the real ones, but writing on a full disk

int ioClose(sqlite3_file *f)
{
    sqlite3_file *r = realOf(f);
    // Only a real file that opened with methods is closed; one without has nothing to close.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int ioRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buf, amount, offset);
}
int ioWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset)
{
    // What the system's "no space left on device" becomes in the engine.
    if (faultFile(f)->underFault && g_fault.on && g_fault.kind == DiskFault::Kind::Full)
        return SQLITE_FULL;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, amount, offset);
}
int ioTruncate(sqlite3_file *f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int ioSync(sqlite3_file *f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int ioFileSize(sqlite3_file *f, sqlite3_int64 *size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int ioLock(sqlite3_file *f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int ioUnlock(sqlite3_file *f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int ioCheckReservedLock(sqlite3_file *f, int *out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int ioFileControl(sqlite3_file *f, int op, void *arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int ioSectorSize(sqlite3_file *f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int ioDeviceCharacteristics(sqlite3_file *f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int ioShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int ioShmLock(sqlite3_file *f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); }
void ioShmBarrier(sqlite3_file *f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int ioShmUnmap(sqlite3_file *f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int ioFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int ioUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p) { return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p); }

// ---- the layer: the real one, but opening a read-only file for reading only

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    FaultFile *ff = faultFile(f);
    // SQLite allocated szOsFile bytes at f: the FaultFile header first, then the default layer's
    // file right after it.
    ff->real = reinterpret_cast<sqlite3_file *>(ff + 1);
    ff->underFault = concerns(name);
    // Only the main database loses its write and create flags; its journal opens as asked, and
    // writing the database then fails as on a read-only file.
    if (ff->underFault && g_fault.kind == DiskFault::Kind::ReadOnly && (flags & SQLITE_OPEN_MAIN_DB))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = g_real->xOpen(g_real, name, ff->real, flags, outFlags);
    // pMethods stays null when the real open failed or gave no methods, which tells SQLite there
    // is nothing to close.
    f->pMethods = rc == SQLITE_OK && ff->real->pMethods ? &g_io : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return g_real->xAccess(g_real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return g_real->xFullPathname(g_real, name, n, out); }
void *vfsDlOpen(sqlite3_vfs *, const char *name) { return g_real->xDlOpen(g_real, name); }
void vfsDlError(sqlite3_vfs *, int n, char *msg) { g_real->xDlError(g_real, n, msg); }
void (*vfsDlSym(sqlite3_vfs *, void *h, const char *sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void vfsDlClose(sqlite3_vfs *, void *h) { g_real->xDlClose(g_real, h); }
int vfsRandomness(sqlite3_vfs *, int n, char *out) { return g_real->xRandomness(g_real, n, out); }
int vfsSleep(sqlite3_vfs *, int us) { return g_real->xSleep(g_real, us); }
int vfsCurrentTime(sqlite3_vfs *, double *out) { return g_real->xCurrentTime(g_real, out); }
int vfsGetLastError(sqlite3_vfs *, int n, char *out) { return g_real->xGetLastError(g_real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return g_real->xCurrentTimeInt64(g_real, out); }

void install()
{
    // Installed once for the whole test program and never unregistered; later faults reuse it.
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    g_io = {};
    g_io.iVersion = 3;
    g_io.xClose = ioClose;
    g_io.xRead = ioRead;
    g_io.xWrite = ioWrite;
    g_io.xTruncate = ioTruncate;
    g_io.xSync = ioSync;
    g_io.xFileSize = ioFileSize;
    g_io.xLock = ioLock;
    g_io.xUnlock = ioUnlock;
    g_io.xCheckReservedLock = ioCheckReservedLock;
    g_io.xFileControl = ioFileControl;
    g_io.xSectorSize = ioSectorSize;
    g_io.xDeviceCharacteristics = ioDeviceCharacteristics;
    g_io.xShmMap = ioShmMap;
    g_io.xShmLock = ioShmLock;
    g_io.xShmBarrier = ioShmBarrier;
    g_io.xShmUnmap = ioShmUnmap;
    g_io.xFetch = ioFetch;
    g_io.xUnfetch = ioUnfetch;

    g_vfs = {};
    g_vfs.iVersion = 2;
    // Room for the header plus the real file: if the default layer asks 120 bytes and FaultFile
    // takes 24, each file gets 144, with the real part starting at byte 24.
    g_vfs.szOsFile = int(sizeof(FaultFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "qxdiskfault";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&g_vfs, 1);
}

// The module's connection to the file opens again at the next operation.
void reconnect(const QString &file)
{
    // Closes the module's connection under the connection string the program uses for this file,
    // so the next query opens the file again and vfsOpen sets its mark and flags anew. Without a
    // module, or before the file exists, nothing happens.
    TfrmDataAccess *dm = frmDataAccess();
    const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + file;
    if (dm && QFile::exists(file))
        dm->connectionFor(cs).close();
}

} // namespace

DiskFault::DiskFault(const QString &databaseFile, Kind kind) : m_file(databaseFile)
{
    // Install, then state, then reconnect: the connection opened again must already see the fault.
    install();
    g_fault.file = QFile::encodeName(databaseFile);
    g_fault.kind = kind;
    g_fault.on = true;
    reconnect(m_file);
}

DiskFault::~DiskFault()
{
    // Off before reconnect, so the file opens writable again; files still open keep their mark,
    // but ioWrite also asks whether the fault is on.
    g_fault.on = false;
    g_fault.file.clear();
    reconnect(m_file);
}
