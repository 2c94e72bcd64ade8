/*
 * Turns data kinds and column labels into tags of the form #PREFIX_Label# and replaces control
 * tags in template lines with their HTML. The kind table gives the prefixes that both AddTable and
 * BindData use to build a tag's name, which is how a column finds its tag again. The store keeps
 * two lists: control tags, filled at construction, and common tags, which grow with each added
 * table. Tables must be added before BindData can fill their tags, and ClearCommonTagValues
 * belongs between two binds because binding appends.
 */
#include "documents/template_registry.h"

#include "foundation/polish_text.h"
#include "foundation/print_shades.h"
#include "platform/error.h"

#include <algorithm>
#include <array>

namespace dz {

namespace {

// A kind's number is its position here: UNK is 0, MEN is 1. Moving or inserting a row renumbers
// those after it, and the prefixes are part of the tag names that templates contain.
constexpr std::array<TemplateDataKind, kTemplateDataKindCount> kKinds = {{
    {"UNK", "UNKNOWN"},
    {"MEN", "Menu główne - Raporty"},
    {"F", "Firmy"},
    {"P", "Pracownik"},
    {"L", "Lista płac"},
    {"SKL", "Lista - składniki wynagrodzenia"},
    {"SYS", "Lista - pola systemowe"},
    {"PZL", "Pozycje listy płac"},
    {"PRZ", "Veririv"},
    {"D", "Dane personalne"},
    {"A", "Adresy"},
    {"B", "Rachunki bankowe"},
    {"R", "Członkowie rodziny"},
    {"W", "Wykształcenie"},
    {"O", "Obowiązek obrony"},
    {"BDL", "Badania lekarskie"},
    {"BHP", "Kursy BHP"},
    {"N", "Niepełnosprawność"},
    {"U", "Ubezpieczenia"},
    {"S", "Samochód prywatny"},
    {"H", "Historia"},
    {"US", "Urząd skarbowy"},
    {"ZUS", "Rejestracja do ZUS"},
    {"AZ", "Aktualne zatrudnienie"},
    {"UP", "Umowa o pracę"},
    {"UPZ", "Umowa o pracę - skł.wynagr.(zadane)"},
    {"UPW", "Umowa o pracę - skł.wynagr.(wyliczone)"},
    {"UZ", "Umowa zlecenia"},
    {"UZR", "Umowa zlecenia - raty"},
    {"UD", "Umowa o dzieło"},
    {"UDR", "Umowa o dzieło - raty"},
    {"UO", "Umowa org.stanowiące"},
    {"URL", "Karta urlopowa"},
    {"ZAS", "Karta zasiłkowa"},
    {"NIE", "Nieobecności"},
    {"EWK", "Koszty"},
    {"EWP", "Potrącenia"},
    {"KON", "Kontrahenci"},
    {"PRN", "Parametry naliczania"},
    {"OWN", "Właściciele"},
    {"RY", "Ryczałty i ekwiwalenty"},
    {"WYP", "Wyposażenie"},
    {"ZSW", "Zaświadczenie"},
    {"KSG", "Księga"},
    {"ST", "Środki trwałe"},
    {"STZ", "ŚT - dokumenty"},
    {"STO", "ŚT - operacje"},
    {"STC", "ŚT - części"},
    {"STA", "ŚT - amortyzacja"},
    {"WP", "Wyposażenie"},
    {"POJ", "Pojazdy"},
    {"POP", "Poj - przejazdy"},
    {"POF", "Poj - faktury"},
    {"POK", "Poj - koszty"},
    {"DW", "Dowód wewnętrzny"},
    {"DWP", "DW - pozycje"},
    {"PRZY", "Przychody"},
    {"KB", "Kasa/Bank"},
    {"KBP", "KB - pozycje"},
    {"KBPD", "KB - pozycje/dokumenty"},
    {"DK", "Dokument"},
    {"DKP", "Dokument - pozycje"},
    {"DKK", "Dokument - pozycje (korekta)"},
    {"DKV", "Dokument - stawki vat"},
    {"DKD", "Dokument - definicje"},
    {"AS", "Asortymenty"},
    {"PRO", "Programy"},
    {"WDK", "Windykacja"},
    {"PLAT", "Płatność"},
    {"WZP", "WZ - pozycje"},
    {"PZ", "PZ"},
    {"PZP", "PZ - pozycje"},
    {"PZK", "PZ - pozycje (korekta)"},
    {"PZV", "PZ - stawki vat"},
    {"MM", "MM"},
    {"MMP", "MM - pozycje"},
    {"MMV", "MM - stawki vat"},
    {"T", "Zlecenie transportowe"},
    {"KSGV", "Księga - stawki vat"},
    {"INW", "INW - Arkusz inwentaryzacyjny"},
    {"INWP", "INWP - Arkusz inw. - pozycje"},
}};

const QChar kNbsp(0xA0);

// An empty text counts as blank. A no-break space (0xA0) lies above 0x20 and does not.
bool IsBlank(const QString &text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// Cuts an attribute down to its colour: " bgcolor=#808080 " gives "#808080 " with the trailing
// blank kept. Without a '#' the result is empty.
QString Tail(const QString &value) {
  const qsizetype hash = value.indexOf(QLatin1Char('#'));
  return hash < 0 ? QString() : value.mid(hash);
}

const QString kShadeColour = QStringLiteral("Zmienny kolor systemowy");
const QString kFixedColour =
    QStringLiteral("Stały kolor systemowy (niezależny od ustawień z/bez odcieni szarości)");
// The order matters: FillShadeTags uses the index here to pick from ShadeAttrs() and
// HtmlPalette(), so Ciemny is shade 3 in both.
const std::array<QString, 5> kShadeNames = {QStringLiteral("Biały"), QStringLiteral("Jasny"),
                                            QStringLiteral("Pośredni"), QStringLiteral("Ciemny"),
                                            QStringLiteral("Czarny")};

} // namespace

// The comparison covers the whole prefix, so PRZY is not caught by the PRZ case.
QString TemplateDataKindCaption(int number) {
  const TemplateDataKind &kind = TemplateDataKinds(number);
  if (qstrcmp(kind.Prefix, "PRZ") == 0)
    return QStringLiteral("Przelewy");
  return QString::fromUtf8(kind.Name);
}

// at() throws std::out_of_range for a bad number. A negative one turns into a huge size_t and
// throws as well.
const TemplateDataKind &TemplateDataKinds(int number) {
  return kKinds.at(static_cast<size_t>(number));
}

// The match is exact and the first row wins: WYP and WP are both named "Wyposażenie", and the
// search returns WYP.
QString KindPrefixByName(const QString &name) {
  for (const TemplateDataKind &k : kKinds)
    if (name == QString::fromUtf8(k.Name))
      return QString::fromLatin1(k.Prefix);
  return {};
}

// Unlike TemplateDataKinds, a number out of range gives an empty string instead of an exception.
QString KindPrefix(int number) {
  if (number < 0 || number >= kTemplateDataKindCount)
    return {};
  return QString::fromLatin1(kKinds[static_cast<size_t>(number)].Prefix);
}

// Prefix "L" and label "Data od" give "#L_Data_od#". AddTable and BindData must both build names
// here, or the lookup fails.
QString CommonTagName(const QString &prefix, const QString &label) {
  QString name = label;
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  return QLatin1Char('#') + prefix + QLatin1Char('_') + name + QLatin1Char('#');
}

// A blank value becomes the default, or a no-break space if that is blank too, so the result is
// never empty. The default is returned as it stands, without the <br> replacement below.
QString CommonTagValue(const QString &value, const QString &def) {
  if (IsBlank(value))
    return IsBlank(def) ? QString(kNbsp) : def;
  QString v = value;
  // Two no-break spaces in a row stand for a line break. Of three, the first two become <br> and
  // the third stays.
  v.replace(QString(2, kNbsp), QStringLiteral("<br>"));
  return v;
}

QList<TTag> DefaultControlTags(const ZmlFontTags &fonts) {
  QList<TTag> tags = {
      {QStringLiteral("#SON#"), QStringLiteral("Zmień czcionkę na ARIAL i zmniejsz rozmiar"), fonts.SON, {}},
      {QStringLiteral("#SOF#"), QStringLiteral("Wyłącz #SON#"), fonts.SOF, {}},
      {QStringLiteral("#AON#"), QStringLiteral("Zmień czcionkę na ARIAL i wytłuść"), fonts.AON, {}},
      {QStringLiteral("#AOF#"), QStringLiteral("Wyłącz #AON#"), fonts.AOF, {}},
  };
  // The shade and frame tags start with an empty value. FillShadeTags at the end finds them by
  // name, so the names here and there must agree.
  for (const QString &shade : kShadeNames)
    tags << TTag{QStringLiteral("#bg") + shade + QLatin1Char('#'), kShadeColour, {}, {}};
  for (const QString &shade : kShadeNames)
    tags << TTag{QStringLiteral("#_bg") + shade + QLatin1Char('#'), kFixedColour, {}, {}};
  tags << TTag{QStringLiteral("#_KolorRamki#"),
               QStringLiteral("Tak jak #_bgCiemny#, ale do użycia w stylach"),
               {},
               {}}
       << TTag{QStringLiteral("#KolorRamki#"),
               QStringLiteral("Tak jak #bgCiemny#, ale do użycia w stylach"),
               {},
               {}}
       << TTag{QStringLiteral("#txtPIC#"),
               QStringLiteral("Czcionka PICA (tylko w trybie znakowym)"),
               QStringLiteral("<!--PIC-->"),
               {}}
       << TTag{QStringLiteral("#txtELI#"),
               QStringLiteral("Czcionka ELITE (tylko w trybie znakowym)"),
               QStringLiteral("<!--ELI-->"),
               {}}
       << TTag{QStringLiteral("#txtSZ1#"),
               QStringLiteral("Podwójna szerokość - włącz (tylko w trybie znakowym)"),
               QStringLiteral("<!--SZ1-->"),
               {}}
       << TTag{QStringLiteral("#txtSZ0#"),
               QStringLiteral("Podwójna szerokość - wyłącz (tylko w trybie znakowym)"),
               QStringLiteral("<!--SZ0-->"),
               {}}
       << TTag{QStringLiteral("#txtZW1#"),
               QStringLiteral("Czcionka wąska - włącz (tylko w trybie znakowym)"),
               QStringLiteral("<!--ZW1-->"),
               {}}
       << TTag{QStringLiteral("#txtZW0#"),
               QStringLiteral("Czcionka wąska - wyłącz (tylko w trybie znakowym)"),
               QStringLiteral("<!--ZW0-->"),
               {}}
       << TTag{QStringLiteral("#txt__1#"),
               QStringLiteral("Linie rozdzielające - włącz (tylko w trybie znakowym)"),
               QStringLiteral("<!--_-->"),
               {}}
       << TTag{QStringLiteral("#txt__0#"),
               QStringLiteral("Linie rozdzielające - wyłącz (tylko w trybie znakowym)"),
               QStringLiteral("<!--/-->"),
               {}};
  FillShadeTags(tags);
  return tags;
}

// Overwrites values instead of adding to them, so it can run again on the same list. Tags with
// other names keep their values.
void FillShadeTags(QList<TTag> &controlTags) {
  QString variableDark, fixedDark;
  for (TTag &tag : controlTags) {
    for (size_t i = 0; i < kShadeNames.size(); ++i) {
      if (tag.Name == QStringLiteral("#bg") + kShadeNames[i] + QLatin1Char('#'))
        tag.Value = ShadeAttrs()[i];
      else if (tag.Name == QStringLiteral("#_bg") + kShadeNames[i] + QLatin1Char('#'))
        tag.Value = QStringLiteral(" bgcolor=") + HtmlPalette()[i] + QLatin1Char(' ');
    }
    if (tag.Name == QStringLiteral("#bgCiemny#"))
      variableDark = tag.Value;
    else if (tag.Name == QStringLiteral("#_bgCiemny#"))
      fixedDark = tag.Value;
  }
  // A second pass, because a frame tag may stand in the list before the dark shade it takes its
  // colour from. If that shade is not in the list, the frame tag's value becomes empty.
  for (TTag &tag : controlTags) {
    if (tag.Name == QStringLiteral("#KolorRamki#"))
      tag.Value = Tail(variableDark);
    else if (tag.Name == QStringLiteral("#_KolorRamki#"))
      tag.Value = Tail(fixedDark);
  }
}

// Tags are applied in list order over the whole line, so text put in by one tag is seen by those
// after it. The leading '#' keeps "#bgCiemny#" from matching inside "#_bgCiemny#".
void ReplaceControlTagsIn(QString &line, const QList<TTag> &controlTags) {
  if (!line.contains(QLatin1Char('#')))
    return;
  for (const TTag &tag : controlTags)
    line.replace(tag.Name, tag.Value);
}

MemoryTemplateStore::MemoryTemplateStore() : control_(DefaultControlTags()) {}

// Compares case-sensitively and returns -1 when nothing matches. An index holds only until the
// next AddTable, which sorts the list again.
int MemoryTemplateStore::TagIndex(const QString &name) const {
  for (qsizetype i = 0; i < common_.size(); ++i)
    if (common_[i].Name == name)
      return int(i);
  return -1;
}

void MemoryTemplateStore::AddTable(int kind, const QStringList &labels, const QList<QStringList> &rows,
                                   int currentRow) {
  const QString prefix = KindPrefix(kind);
  for (const QString &label : labels) {
    // A label with '@' gets no tag but stays in the table's labels, so the label positions still
    // match the row cells.
    if (label.contains(QLatin1Char('@')))
      continue;
    const QString name = CommonTagName(prefix, label);
    // Different labels can collide: "A B" and "A_B" both give the same name, since blanks become
    // underscores.
    if (TagIndex(name) >= 0)
      throw Error(QStringLiteral("CommonTag ") + name + QStringLiteral(" jest zdublowany."));
    common_ << TTag{name, {}, {}, {}};
  }
  // Sorts by the upper-case form of the name. Names equal in that form keep the order in which
  // they were added.
  std::stable_sort(common_.begin(), common_.end(),
                   [](const TTag &a, const TTag &b) { return UpperCasePL(a.Name) < UpperCasePL(b.Name); });
  tables_ << Table{kind, labels, rows, currentRow};
}

// Changes each table of this kind, and nothing if there is none. The tags keep their earlier
// values until the next BindData.
void MemoryTemplateStore::SetRows(int kind, const QList<QStringList> &rows, int currentRow) {
  for (Table &t : tables_)
    if (t.kind == kind) {
      t.rows = rows;
      t.current = currentRow;
    }
}

void MemoryTemplateStore::ReplaceControlTags(QString &line) const {
  ReplaceControlTagsIn(line, control_);
}

// The control tags hold copies of the shade values, so a change of shades reaches
// ReplaceControlTags only after this call.
void MemoryTemplateStore::RefreshShadeTags() {
  FillShadeTags(control_);
}

// Empties the values but keeps the tags. Without it a second BindData over three rows would leave
// six entries in Values.
void MemoryTemplateStore::ClearCommonTagValues() {
  for (TTag &tag : common_) {
    tag.Value.clear();
    tag.Values.clear();
  }
}

void MemoryTemplateStore::BindData(const QStringList &, const DataKindSet &kinds) {
  ++bindCount_;
  for (const Table &t : tables_) {
    // The range is checked first so that test() is asked only about positions inside the set.
    if (t.kind < 0 || t.kind >= int(kinds.size()) || !kinds.test(size_t(t.kind)))
      continue;
    const QString prefix = KindPrefix(t.kind);
    for (qsizetype f = 0; f < t.labels.size(); ++f) {
      const int index = TagIndex(CommonTagName(prefix, t.labels[f]));
      // Labels with '@' end here, as AddTable made no tag for them.
      if (index < 0)
        continue;
      TTag &tag = common_[index];
      for (qsizetype r = 0; r < t.rows.size(); ++r) {
        // value(f) gives an empty string when the row is too short, and that becomes a no-break
        // space. Each row thus adds exactly one entry, keeping the columns' Values in step.
        const QString value = CommonTagValue(t.rows[r].value(f), QString(kNbsp));
        tag.Values << value;
        // If the current row lies outside the rows, for example -1, Value is left as it was.
        if (r == t.current)
          tag.Value = value;
      }
    }
  }
}

} // namespace dz
