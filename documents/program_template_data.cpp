/*
 * Links the program's tables to the template registry in two stages. Registration declares the
 * tags of the transfer and contractor tables and adds the contractor card; binding then hands over
 * the tables whose kinds a template uses. The card takes part in both: WriteBody puts tags into
 * its lines, and SetTagValues asks the registry to bind data for those lines before it sets the
 * card's own tags. A null table pointer skips that table and leaves the rest working.
 */
#include "documents/program_template_data.h"

#include "documents/zml_registry.h"
#include "foundation/dates.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"

namespace dz {

namespace {

constexpr int kFirmKind = 2;
constexpr int kTransferKind = 8;
constexpr int kContractorKind = 37;
constexpr int kContractorCard = 800;

TZMLCfg CardCfg() {
  TZMLCfg cfg;
  cfg.FontSize = 12;
  return cfg;
}

// Opens a table for the scope when it was closed, so that its fields can be read.
struct OpenForScope {
  // Remembers whether this scope did the opening, so that a table somebody else had open stays
  // open when the scope ends.
  explicit OpenForScope(ZTable &t) : table(t), opened(t.EnsureOpen()) {}
  ~OpenForScope() {
    if (opened) {
      // An exception leaving a destructor would end the program, so a failing close is swallowed
      // here.
      try {
        table.close();
      } catch (const std::exception &) {
      }
    }
  }
  ZTable &table;
  bool opened;
};

} // namespace

void DeclareTemplateTags(TZMLObjF &registry, const TemplateTables &tables) {
  if (tables.transfers != nullptr) {
    OpenForScope open(*tables.transfers);
    registry.DeclareTableTags(kTransferKind, *tables.transfers);
  }
  if (tables.contractors != nullptr) {
    OpenForScope open(*tables.contractors);
    registry.DeclareTableTags(kContractorKind, *tables.contractors);
  }
}

// The registry is handed the card itself, but the card only keeps the pointer to the contractors
// table, so that table must outlive it.
void RegisterTemplateDocuments(TZMLObjF &registry, const TemplateTables &tables) {
  registry.AddTemplate(
      std::make_unique<ZMLDaneKontrahenta>(registry, registry.DataKindSetOf(), tables.contractors));
}

void RegisterTemplateData(TZMLObjF &registry, const TemplateTables &tables) {
  DeclareTemplateTags(registry, tables);
  RegisterTemplateDocuments(registry, tables);
}

void BindTemplateData(TZMLObjF &registry, const TemplateTables &tables, const QStringList &lines,
                      const DataKindSet &kinds) {
  const QString looped = TemplateLoopedKinds(lines);
  const QString used = TemplateUsedKinds(lines, kinds);
  const QString text = lines.join(QLatin1Char('\n'));
  if (kinds.test(kFirmKind) && tables.firms != nullptr) {
    ZTable &firms = *tables.firms;
    // Opened here, the firm table is put on the current firm's row.
    OpenForScope open(firms);
    // A table that was open already keeps the row it stands on. The binding below stays inside
    // this block because the scope's end closes the table again.
    if (open.opened && Vars().FirmNo > 0)
      firms.locate(QStringLiteral("@I"), QVariant(Vars().FirmNo));
    registry.BindTable(kFirmKind, firms, used, looped, text);
  }
  // Unlike the firm table, this one and the contractors are neither opened nor moved here: they
  // are bound in the state the caller left them.
  if (kinds.test(kTransferKind) && tables.transfers != nullptr)
    registry.BindTable(kTransferKind, *tables.transfers, used, looped, text);
  if (kinds.test(kContractorKind) && tables.contractors != nullptr)
    registry.BindTable(kContractorKind, *tables.contractors, used, looped, text);
}

// ---------------------------------------------------------------- the contractor card

ZMLDaneKontrahenta::ZMLDaneKontrahenta(ZMLRegistry &registry, const DataKindSet &dataKinds,
                                       ZTable *contractors)
    : TZML(registry, kContractorCard, QString(), CardCfg(), QStringLiteral("_ko"),
           QStringLiteral("Pełne dane kontrahenta")),
      contractors_(contractors) {
  dataKinds_ = dataKinds;
  // A virtual call made in a constructor reaches this class's own version, so the card's tags are
  // declared here whatever a derived class overrides.
  DeclareTags();
}

void ZMLDaneKontrahenta::DeclareTags() {
  AddTag(QStringLiteral("#HTMLTitle#"), QStringLiteral("Tytuł pliku HTML"));
  AddTag(QStringLiteral("#TytułDokumentu#"), QStringLiteral("Tytuł dokumentu"));
  AddTag(QStringLiteral("#AktualnaData#"), QString());
  TZML::DeclareTags();
}

void ZMLDaneKontrahenta::SetTagValues() {
  // The lines are passed as they stand at this moment, so the body must have been written before
  // the tag values are set.
  registry_.BindData(Lines(), dataKinds_);
  TZML::SetTagValues();
  const QString blank(QChar(0xA0));
  QString shortName;
  // With no table, a closed or empty one, or no such field, the short name stays empty and the
  // title is "NAZWA " alone.
  if (contractors_ != nullptr && contractors_->isOpen() && !contractors_->isEmpty())
    if (const Field *f = contractors_->findField(QStringLiteral("Skrot")))
      shortName = f->asString();
  SetTag(QStringLiteral("#HTMLTitle#"), QStringLiteral("NAZWA ") + shortName, blank);
  SetTag(QStringLiteral("#AktualnaData#"), FormatDateDMY(Vars().mainCurDate), blank);
}

void ZMLDaneKontrahenta::WriteBody() {
  QStringList &out = Lines();
  out << QStringLiteral("<br>")
      << QStringLiteral("<CENTER><font SIZE=\"+2\"><B>#TytułDokumentu#</B></font></CENTER>")
      << QStringLiteral("<br>") << QStringLiteral("<table #_bgCzarny# cellpadding=1 cellspacing=1>");
  auto section = [&](const char *title) {
    out << QStringLiteral("<tr><td colspan=2 #bgPośredni#>") + QString::fromUtf8(title) +
               QStringLiteral("</tr>");
  };
  // The tag goes into the line as plain text; its value replaces it only later, when the tags are
  // filled.
  auto row = [&](const char *label, const char *tag) {
    out << QStringLiteral("<tr #_bgBiały#><td align=right valign=top>") + QString::fromUtf8(label) +
               QStringLiteral("</td><td>#AON#") + QString::fromUtf8(tag) + QStringLiteral("#AOF#</td></tr>");
  };
  section("NAZWA");
  out << QStringLiteral(
      "<tr #_bgBiały#><td align=right valign=top>Skrót</td><td><h1>#AON##KON_Skrót##AOF#</h1></td></tr>");
  row("NIP", "#KON_Nip#");
  // The label cell spans two rows, so the second row has a single cell and must follow the first
  // directly.
  out << QStringLiteral("<tr #_bgBiały#><td align=right rowspan=2 valign=top>Nazwa i "
                        "adres</td><td>#AON##KON_Nazwa_1##AOF#</td></tr>")
      << QStringLiteral("<tr #_bgBiały#><td>#AON##KON_Nazwa_2##AOF#</td></tr>");
  section("BANK");
  row("Konto", "#KON_BankKonto#");
  row("Bank", "#KON_BankNazwa#");
  section("TELEFONY");
  row("Tel1", "#KON_Tel1#");
  row("Tel2", "#KON_Tel2#");
  row("Tel3", "#KON_Tel3#");
  row("Tel4", "#KON_Tel4#");
  row("E-mail", "#KON_E-mail#");
  row("Www", "#KON_Www#");
  section("UWAGI");
  row("Uwagi", "#KON_Uwagi#");
  section("INNE");
  row("Nazwa i adres do korespondencji", "#KON_Dane_do_korespondencji#");
  out << QStringLiteral("</table>");
}

} // namespace dz
