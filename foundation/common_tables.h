// Tables of the common folder written inside a firm's transaction.
#pragma once

namespace dz {

class Dataset;

// Opens a table of the common folder on the current firm's connection, where it is seen under the
// schema "bin", so its changes commit with the firm's in one transaction and every read of the
// same connection sees them. An open table is closed first; a ZTable keeps the folder so given.
void OpenCommonTableInFirm(Dataset &table);

} // namespace dz
