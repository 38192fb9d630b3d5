#pragma once
// The shape of the database the program works with: its fifteen tables and the
// columns it reads and writes, each with the kind of value the data layer must get
// from it (text, whole number, number, date).
#include <QString>

class DbConnection;

// Looks at the database of the connection, reading only its schema (a few pages, whatever
// its size; nothing is written), and raises when it is not the shape the program
// needs, naming the file and what is wrong in Chinese: no table of the program at
// all ("不是本系统的数据库"), the tables it lacks, the columns a table lacks, a
// column of another kind. A file that cannot be opened, is damaged or is no
// database raises the data layer's own failure (DbUnavailable for the last two).
// A table replaced by a view is named as such.
void RequireDatabaseShape(DbConnection &conn);
