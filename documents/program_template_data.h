// The program's own data for templates: the transfer (kind 8, "PRZ") and contractor (kind 37,
// "KON") tables beside the firm table (kind 2, "F"), the binding that fills their tags before a
// rendering, and the one built-in document, the contractor card "Pełne dane kontrahenta" (800).
#pragma once

#include "documents/zml_engine.h"

namespace dz {

class TZMLObjF;
class ZTable;

// The tables the program's templates draw on (the data modules' own tables).
struct TemplateTables {
  ZTable *firms = nullptr;       // FIRM.DB, positioned on the current firm
  ZTable *transfers = nullptr;   // NPrzelew.DB, the transfer register's table
  ZTable *contractors = nullptr; // KONTRAH.DB, the contractors register's table
};

// The tags of the transfer and contractor tables, then the contractor card added.
void RegisterTemplateData(TZMLObjF &registry, const TemplateTables &tables);
// The two halves of the above: the tags of the transfer and contractor tables (opening them if
// closed) and the program's own template documents (no table touched).
void DeclareTemplateTags(TZMLObjF &registry, const TemplateTables &tables);
void RegisterTemplateDocuments(TZMLObjF &registry, const TemplateTables &tables);

// The registry's binding: the tables whose tags the template mentions are bound (from the current
// row, or every row of the view for a table it loops over); the others are left alone.
void BindTemplateData(TZMLObjF &registry, const TemplateTables &tables, const QStringList &lines,
                      const DataKindSet &kinds);

// The contractor card: the current contractor's names, bank, telephones, remarks and postal data.
class ZMLDaneKontrahenta : public TZML {
public:
  ZMLDaneKontrahenta(ZMLRegistry &registry, const DataKindSet &dataKinds, ZTable *contractors);

protected:
  void WriteBody() override;
  void DeclareTags() override;
  void SetTagValues() override;

private:
  ZTable *contractors_;
};

} // namespace dz
