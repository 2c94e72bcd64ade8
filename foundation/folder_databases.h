// The connections of the run to the data folders: one SQLite database per folder, opened on first
// use and kept until the run ends or the folders change (firm change, maintenance). A firm
// folder's connection sees the common BIN folder's tables under the schema "bin", so local SQL can
// join them. Tables reach their folder's connection through here; nobody opens a second
// connection to a folder that is in use, because record locks are kept per connection.
#pragma once

#include "platform/db_database.h"
#include "platform/db_dataset.h"

#include <QString>

namespace dz {

// <MainDir>/BIN as spelt on disk (the name as given when it does not exist yet).
QString CommonFolder();

// The connection to the folder's database, opened when needed. The folder must hold a database
// file; a missing folder or file raises the table layer's error naming the folder. The lock
// holder's name follows the logged-on user.
Database &FolderDatabase(const QString &folder);

// Whether a connection to the folder is open.
bool FolderDatabaseOpen(const QString &folder);

// Closes every connection. No dataset of them may be open any more.
void CloseFolderDatabases();

// Closes the connection to one folder (before the folder is moved or removed); no dataset of it
// may be open any more. Returns whether one was open.
bool CloseFolderDatabase(const QString &folder);

// Opens a plain table in the common folder (inBin) or the current firm's folder: a closed table is
// given that folder's connection and opened; an open table of another folder (folders compared in
// Polish upper case) is closed, moved and opened. An open table already there stays as it is.
void OpenTableInFolder(Dataset &table, bool inBin);

} // namespace dz
