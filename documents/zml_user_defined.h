// `ZMLUserDefined`, the template object of an own document (numbers 900 to 999): its standard
// template is a single centred title line, its own tags are the page title, the document title
// and the working date, and its data come from the registry's binding of the kinds it may use.
#pragma once

#include "documents/zml_engine.h"

namespace dz {

class ZMLUserDefined : public TZML {
public:
  ZMLUserDefined(ZMLRegistry &registry, int documentNumber, const DataKindSet &dataKinds,
                 const QString &name);

protected:
  void WriteBody() override;
  void DeclareTags() override;
  void SetTagValues() override;
};

} // namespace dz
