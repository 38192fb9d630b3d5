#include "dbconnection.h"

#include <QSqlDatabase>

struct DbConnection::Private
{
    QString connectionString;
    QString name;
    QSqlDatabase db;
    bool inTransaction = false;
};

DbConnection::DbConnection() : p(new Private) {}

DbConnection::~DbConnection()
{
    delete p;
}
