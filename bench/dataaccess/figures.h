#pragma once
// The figures of the data-access benchmark, each run in a process of its own: it
// prints its lines with their targets and verdicts and adds the targets it missed to
// 'missed'.
#include "bench/dataaccess/harness.h"

#include <QString>

namespace bench {

// OpenQuery of every bill against the floor and the shell; the process's peak.
void figureLoad(const QString &dbFile, int rounds, bool million);
// The blank-bill register: a range of numbers added (开始添加) and rows deleted and
// saved, with few and with many rows stored, rounds interleaved.
void figureRegister(const QString &dir, const Options &o);
// The bill query window over every bill (all of one kind): its open against
// OpenQuery of the same rows, a keyword pass, clearing it, and the peak after 刷新.
void figureQuery(const QString &dbFile, int rounds);
// The bill query's 打印 over every bill: the time until the preview shows its first
// page (or until the clerk is asked, answered No) and the memory it adds.
void figurePrint(const QString &dbFile, int rounds);
// Saving one bill in the cheque window (保存, as the clerk clicks it) against a raw
// insert and commit of the same row on one open connection, in turns.
void figureSave(const QString &dbFile, int saves);
// The start to the login dialog on the database of --big bills against the shipped
// database, in turns (startfigure.cpp).
void figureStart(const QString &shippedDb, const QString &bigDb, const QString &dir, int rounds);

// 客户信息's keyword pass over 100,000 customers written into dbFile
// (customerfigure.cpp).
void figureCustomerKeyword(const QString &dbFile, int rounds);

// The start's check of the whole file on the database of --big bills: the start to
// the login dialog with and without it, the check's time, a save right after the
// login (checkfigure.cpp).
void figureCheck(const QString &bigDb, const QString &dir, int rounds);

} // namespace bench
