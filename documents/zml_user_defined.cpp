/*
 * Supplies the template object of a user's own document: a one-line body, three tags, and values
 * drawn from the registry's data binding before its own tags are set.
 */
#include "documents/zml_user_defined.h"

#include "foundation/dates.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"

namespace dz {

namespace {

TZMLCfg OwnDocumentCfg() {
  TZMLCfg cfg;
  // Replaces the font size a default configuration would carry.
  cfg.FontSize = 8;
  return cfg;
}

} // namespace

ZMLUserDefined::ZMLUserDefined(ZMLRegistry &registry, int documentNumber, const DataKindSet &dataKinds,
                               const QString &name)
    : TZML(registry, documentNumber, name, OwnDocumentCfg(), QStringLiteral("_pu"), name) {
  dataKinds_ = dataKinds;
  // Called here because a virtual call made while the base is being constructed would not reach
  // this override.
  DeclareTags();
}

void ZMLUserDefined::WriteBody() {
  Lines() << QStringLiteral("<CENTER><font SIZE=\"+2\"><B>#TytułDokumentu#</B></font></CENTER>");
}

void ZMLUserDefined::DeclareTags() {
  AddTag(QStringLiteral("#HTMLTitle#"), QStringLiteral("Tytuł pliku HTML"));
  AddTag(QStringLiteral("#TytułDokumentu#"), QStringLiteral("Tytuł dokumentu"));
  AddTag(QStringLiteral("#AktualnaData#"), QString());
  TZML::DeclareTags();
}

void ZMLUserDefined::SetTagValues() {
  registry_.BindData(Lines(), dataKinds_);
  TZML::SetTagValues();
  const QString blank(QChar(0xA0));
  // The page title names the document, as its heading does.
  SetTag(QStringLiteral("#HTMLTitle#"), UpperCasePL(DocumentName()), blank);
  // Uses the program's working date, not the clock.
  SetTag(QStringLiteral("#AktualnaData#"), FormatDateDMY(Vars().mainCurDate), blank);
}

} // namespace dz
