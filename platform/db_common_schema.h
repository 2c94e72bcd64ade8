// A table of the common folder seen through a firm folder's connection (the schema "bin"), so its
// changes commit with the firm's in one transaction and every read of that connection sees them.
// A dataset opens such a table only when allowed here. The common folder's lock file is not this
// connection's, so such an open takes no table entry there; the transaction guards the writes.
#pragma once

namespace dz {

class Dataset;

void SetCommonSchemaAllowed(const Dataset &dataset, bool on);
bool CommonSchemaAllowed(const Dataset &dataset);

} // namespace dz
