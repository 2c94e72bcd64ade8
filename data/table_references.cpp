/*
 * Supplies a fixed list of four detail-to-master links, built on the first call and shared by
 * reference.
 */
#include "data/table_references.h"

namespace dz {

const std::vector<TableReference> &ProgramTableReferences() {
  // URZSKARB.DB is master to FIRM.DB but detail to BANK.DB, so masters-first order is BANK.DB,
  // URZSKARB.DB, FIRM.DB.
  static const std::vector<TableReference> references = {
      {QStringLiteral("FIRM.DB"), QStringLiteral("@IUrzad"), QStringLiteral("URZSKARB.DB"),
       QStringLiteral("@I")},
      {QStringLiteral("BANKACC.DB"), QStringLiteral("@IBank"), QStringLiteral("BANK.DB"),
       QStringLiteral("@I")},
      {QStringLiteral("URZSKARB.DB"), QStringLiteral("@IBank"), QStringLiteral("BANK.DB"),
       QStringLiteral("@I")},
      {QStringLiteral("USERS.DB"), QStringLiteral("@IRights"), QStringLiteral("RIGHTS.DB"),
       QStringLiteral("@I")},
  };
  return references;
}

} // namespace dz
