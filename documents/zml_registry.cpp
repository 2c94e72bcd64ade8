/*
 * Holds the tags and template objects that documents are printed from, and fills those tags with
 * the text of table rows. Declaring a table's tags appends them to one list with an index by name,
 * and the binding later looks fields up through that index, so a table has to be declared before
 * it can be bound. Binding appends row values to the tags, which is why they must be cleared
 * between renderings. Template objects are found by document number, and both rendering and the
 * header and footer query load the active configuration into the same shared member.
 */
#include "documents/zml_registry.h"

#include "documents/page_settings.h"
#include "documents/preview_files.h"
#include "documents/zml_user_defined.h"
#include "foundation/amount_field.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "lists/own_documents.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dz {

TZMLObjF *ZMLObjF = nullptr;

namespace {

const QChar kNbsp(0xA0);
const QString kActiveTemplates = QStringLiteral("AktywneMakiety");
const QString kNames = QStringLiteral("NazwyDokumentów");
constexpr int kHighestKind = 87;
constexpr int kProgressFrom = 100;

// Separators on both sides make a lookup match whole entries: ";PRZ;" is found in ";PRZ;KON;",
// while ";RZ;" is not.
QString Framed(const QString &prefix) {
  return QLatin1Char(';') + prefix + QLatin1Char(';');
}

// Null stays distinct from zero by giving no amount. Money fields are taken in their stored units
// and skip the conversion through a floating value that other numbers go through.
std::optional<Money> AmountOf(const Field &field) {
  if (field.isNull())
    return std::nullopt;
  if (field.type() == FieldType::Money)
    return Money::FromUnits(field.asMoneyUnits());
  return Money::FromDouble(field.asFloat());
}

} // namespace

QString TemplateFieldText(const Field &field) {
  switch (field.type()) {
  case FieldType::Logical:
    return field.asBoolean() ? QStringLiteral("Tak") : QStringLiteral("Nie");
  case FieldType::Number:
  case FieldType::Money:
    try {
      return FormatAmountField(AmountOf(field), field.displayFormat());
    } catch (const Error &) {
      // A floating value beyond the amounts' range keeps its own text.
      return field.asString();
    }
  case FieldType::Memo:
  case FieldType::FmtMemo: {
    // Lines may end in CR LF, CR or LF alike.
    QString text = field.asString();
    // CR LF has to be folded before the lone LF; in the other order each CR LF would become two
    // CRs and so two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return MemoFieldToString(text, true, QStringLiteral("<br>"));
  }
  default:
    // Display text is taken only where the field has its own text handler or code texts; any other
    // field gives its plain string.
    if (field.onGetText || !field.codeTexts().isEmpty())
      return field.displayText();
    return field.asString();
  }
}

QString TemplateUsedKinds(const QStringList &lines, const DataKindSet &kinds) {
  const QString text = lines.join(QLatin1Char('\n'));
  // The leading separator puts a ';' on both sides of every entry, which Framed lookups rely on. A
  // template using no kinds gives ";".
  QString used = QStringLiteral(";");
  for (int k = 0; k < kTemplateDataKindCount; ++k) {
    if (!kinds.test(size_t(k)))
      continue;
    const QString prefix = KindPrefix(k);
    // The '_' after the prefix is part of the match, so a kind whose prefix merely begins another
    // kind's prefix is not taken as used.
    if (text.contains(QLatin1Char('#') + prefix + QLatin1Char('_')) ||
        text.contains(QStringLiteral("#IF ") + prefix + QLatin1Char('_')))
      used += prefix + QLatin1Char(';');
  }
  return used;
}

// Reads at most one loop per line, the first. A kind looped on two lines is listed twice, which
// makes no difference to the containment test in BindTable.
QString TemplateLoopedKinds(const QStringList &lines) {
  QString looped = QStringLiteral(";");
  const QString loop = QStringLiteral("#LOOP ");
  for (const QString &line : lines) {
    const qsizetype at = line.indexOf(loop);
    if (at < 0)
      continue;
    const qsizetype from = at + loop.size();
    const qsizetype hash = line.indexOf(QLatin1Char('#'), from);
    // Without a closing '#' the length is -1, and the rest of the line is taken as the name.
    looped += KindPrefixByName(line.mid(from, hash < 0 ? -1 : hash - from)) + QLatin1Char(';');
  }
  return looped;
}

// ---------------------------------------------------------------- the registry

TZMLObjF::TZMLObjF(const ZmlFontTags &fonts, DocumentPreview *preview)
    : Preview([preview] { return preview; }), controlTags_(DefaultControlTags(fonts)) {}

TZMLObjF::~TZMLObjF() {
  // The global pointer is cleared only if it still points here, so destroying one registry leaves
  // another that has taken its place reachable.
  if (ZMLObjF == this)
    ZMLObjF = nullptr;
}

// Calls only add: a later call with fewer flags clears nothing, and a null picture keeps the
// earlier one. Flags are bits, so 3 puts the kind in both sets, and a kind out of range is ignored
// silently.
void TZMLObjF::RegisterDataKind(int kind, int flags, const QIcon &picture) {
  if (kind < 0 || kind > kHighestKind)
    return;
  if (flags & 1)
    windowKinds_.set(size_t(kind));
  if (flags & 2)
    dataKindSet_.set(size_t(kind));
  if (!picture.isNull())
    kindPictures_.insert(kind, picture);
}

QIcon TZMLObjF::KindPicture(int kind) const {
  return kindPictures_.value(kind);
}

// Returns the new names in field order. AddCommonTag throws on a name already present, so
// declaring the same kind and labels twice fails, and tags added before the clash stay registered.
QStringList TZMLObjF::DeclareTableTags(int kind, const ZTable &table) {
  const QString prefix = KindPrefix(kind);
  QStringList names;
  for (int i = 0; i < table.fieldCount(); ++i) {
    const Field &f = table.field(i);
    const QString label = f.displayLabel();
    if (label.contains(QLatin1Char('@')))
      continue;
    // Only a calculated "lp" is left out; a stored field with that label still gets a tag.
    if (f.isCalculated() && label.compare(QLatin1String("lp"), Qt::CaseInsensitive) == 0)
      continue;
    if (label.compare(QLatin1String("dopiski"), Qt::CaseInsensitive) == 0)
      continue;
    const QString name = CommonTagName(prefix, label);
    AddCommonTag(name, QString());
    names << name;
  }
  return names;
}

void TZMLObjF::AddCommonTag(const QString &name, const QString &description) {
  if (commonIndex_.contains(name))
    throw Error(QStringLiteral("CommonTag ") + name + QStringLiteral(" jest zdublowany."));
  // The size before the append is the position the new tag will take, so the index entry must be
  // made first.
  commonIndex_.insert(name, commonTags_.size());
  commonTags_ << TTag{name, description, {}, {}};
}

// The reference points into commonTags_, so use it at once: adding a tag may move the storage, and
// sorting puts another tag in its place.
TTag &TZMLObjF::CommonTag(const QString &name) {
  const auto it = commonIndex_.constFind(name);
  if (it == commonIndex_.constEnd())
    throw Error(QStringLiteral("Nie znaleziono commontaga ") + name);
  return commonTags_[*it];
}

void TZMLObjF::SetCommonTag(const QString &name, const QString &value, const QString &def) {
  CommonTag(name).Value = CommonTagValue(value, def);
}

void TZMLObjF::AddCommonTagValue(const QString &name, const QString &value, const QString &def) {
  CommonTag(name).Values << CommonTagValue(value, def);
}

void TZMLObjF::SortCommonTags() {
  std::stable_sort(commonTags_.begin(), commonTags_.end(),
                   [](const TTag &a, const TTag &b) { return UpperCasePL(a.Name) < UpperCasePL(b.Name); });
  // Sorting moves the tags, so every stored position is stale until the index is rebuilt. Without
  // this, lookups by name would write into the wrong tags.
  commonIndex_.clear();
  for (qsizetype i = 0; i < commonTags_.size(); ++i)
    commonIndex_.insert(commonTags_[i].Name, i);
}

void TZMLObjF::ReplaceControlTags(QString &line) const {
  ReplaceControlTagsIn(line, controlTags_);
}

void TZMLObjF::RefreshShadeTags() {
  FillShadeTags(controlTags_);
}

// Empties values but keeps the declarations. BindTable appends to Values, so without this a second
// rendering would see the earlier rows again.
void TZMLObjF::ClearCommonTagValues() {
  for (TTag &tag : commonTags_) {
    tag.Value.clear();
    tag.Values.clear();
  }
}

void TZMLObjF::BindData(const QStringList &lines, const DataKindSet &kinds) {
  if (bindData_)
    bindData_(lines, kinds);
}

void TZMLObjF::BindTable(int kind, ZTable &table, const QString &usedKinds, const QString &loopedKinds,
                         const QString &mentioned) {
  const QString prefix = KindPrefix(kind);
  // Returns before the table is touched, so tables of unused kinds are not opened.
  if (prefix.isEmpty() || !usedKinds.contains(Framed(prefix)))
    return;
  // Only a table opened here is closed again. Locals are destroyed in reverse order, so the guard
  // created further down releases the table before it is closed.
  const bool opened = table.EnsureOpen();
  struct CloseAfter {
    ZTable &t;
    bool on;
    ~CloseAfter() {
      if (on) {
        // An exception leaving a destructor would end the program, so a failed close is swallowed.
        try {
          t.close();
        } catch (const std::exception &) {
        }
      }
    }
  } closeAfter{table, opened};

  // The fields that make tags, each with its tag's place.
  std::vector<std::pair<const Field *, qsizetype>> bound;
  for (int i = 0; i < table.fieldCount(); ++i) {
    const Field &f = table.field(i);
    const auto it = commonIndex_.constFind(CommonTagName(prefix, f.displayLabel()));
    if (it == commonIndex_.constEnd())
      continue;
    const QString &name = commonTags_[*it].Name;
    // The mid call drops the '#' at both ends, "#PRZ_Nazwa#" giving "PRZ_Nazwa". It is a substring
    // test, so a tag whose name begins a longer mentioned one is filled as well.
    if (!mentioned.isEmpty() && !mentioned.contains(QStringView(name).mid(1, name.size() - 2)))
      continue;
    bound.emplace_back(&f, *it);
  }
  if (bound.empty())
    return;

  // Adds one value per bound tag for the row the table stands on, so equal positions in the Values
  // of these tags belong to the same row. Value is set for the current row alone.
  auto visit = [&](bool current) {
    for (const auto &[field, index] : bound) {
      TTag &tag = commonTags_[index];
      const QString value = CommonTagValue(TemplateFieldText(*field), QString(kNbsp));
      tag.Values << value;
      if (current)
        tag.Value = value;
    }
  };

  // The window's grid is detached for the walk and the table comes back to its row at every exit.
  ZTable::DisableGuard detached(table, 1);
  if (table.isEmpty())
    return;
  // Outside a loop one visit is enough: Value is set and Values gets a single entry.
  if (!loopedKinds.contains(Framed(prefix))) {
    visit(true);
    return;
  }
  // The current row has to be noted before first() moves the table, by its id if the table has
  // one, otherwise by bookmark.
  const bool byId = table.HasI();
  const int currentId = byId ? table.CurrentId() : 0;
  const QByteArray currentRow = byId ? QByteArray() : table.bookmark();
  const QString message = table.OutTableName().isEmpty() ? QStringLiteral("Przygotowanie wydruku")
                                                         : UpperCasePL(table.OutTableName());
  ProgressRun progress(kProgressFrom, table.recordCount(), QStringLiteral("Przygotowanie wydruku"), false,
                       message);
  for (table.first(); !table.eof(); table.next()) {
    visit(byId ? table.CurrentId() == currentId : table.bookmark() == currentRow);
    ProgressStep();
    // Throwing unwinds through the guard and the closing helper. Values gathered up to the break
    // stay in the tags until they are cleared.
    if (ProgressBreakRequested())
      throw Error(QStringLiteral("Przygotowywanie wydruku przerwane przez użytkownika"));
  }
}

// ---------------------------------------------------------------- template objects

void TZMLObjF::AddTemplate(std::unique_ptr<TZML> object) {
  // Hands over the messages kept by SetCondMessages, so an object added after that call has them
  // too.
  object->SetCondMessages(messages_);
  templates_.push_back(std::move(object));
}

void TZMLObjF::RemoveTemplate(const TZML *object) {
  const qsizetype index = TemplateIndex(object);
  if (index < 0)
    return;
  // Menu items of its variants point at positions: the later objects move down by one.
  std::erase_if(variantItems_, [index](const TpmiArrayItem &item) { return item.templateIndex == index; });
  // Items of the removed object are already gone, so only higher positions shift: after removing
  // 2, an item pointing at 3 points at 2.
  for (TpmiArrayItem &item : variantItems_)
    if (item.templateIndex > index)
      --item.templateIndex;
  // Destroys the object, so the caller's pointer must not be used afterwards.
  templates_.erase(templates_.begin() + index);
}

void TZMLObjF::SetCondMessages(ZmlCondMessages messages) {
  messages_ = std::move(messages);
  for (const auto &t : templates_)
    t->SetCondMessages(messages_);
}

// Several objects may share a number. This one returns the earliest registered, which rendering
// uses, and LastTemplate the latest, which the print menus use.
TZML *TZMLObjF::FirstTemplate(int documentNumber) const {
  for (const auto &t : templates_)
    if (t->DocumentNumber() == documentNumber)
      return t.get();
  return nullptr;
}

TZML *TZMLObjF::LastTemplate(int documentNumber) const {
  for (auto it = templates_.rbegin(); it != templates_.rend(); ++it)
    if ((*it)->DocumentNumber() == documentNumber)
      return it->get();
  return nullptr;
}

qsizetype TZMLObjF::TemplateIndex(const TZML *object) const {
  for (size_t i = 0; i < templates_.size(); ++i)
    if (templates_[i].get() == object)
      return qsizetype(i);
  return -1;
}

void TZMLObjF::LoadOwnDocuments() {
  IniDocument doc;
  try {
    doc = IniFile(DocumentIniPath()).Read();
  } catch (const std::exception &) {
    // A file that cannot be read holds no own documents.
  }
  // Only the keys count here. After a failed read the document is still empty, so the loop adds
  // nothing and the tags are sorted all the same.
  for (const auto &[key, value] : doc.Values(kActiveTemplates)) {
    (void)value;
    const std::optional<int> number = ini::ParseInteger(key);
    // Accepts 900 to 9999; a key of 899 is skipped.
    if (!number || *number <= 899 || *number > 9999)
      continue;
    const QString name = doc.Value(kNames, key).value_or(QString());
    AddTemplate(std::make_unique<ZMLUserDefined>(*this, *number, dataKindSet_, name));
  }
  SortCommonTags();
}

// ---------------------------------------------------------------- printing

QString TZMLObjF::RenderDocument(int documentNumber, const QString &suffix, bool applyPageSettings) {
  TZML *object = FirstTemplate(documentNumber);
  if (object == nullptr)
    return {};
  object->WriteStandardTemplate();
  // HeaderFooterMode overwrites the same member, so Cfg() describes whichever document was
  // rendered or queried last.
  cfg_ = object->LoadActiveTemplate();
  // The callback itself may be empty, and calling an empty std::function throws, so it is tested
  // before its result is.
  DocumentPreview *preview = applyPageSettings && Preview ? Preview() : nullptr;
  if (preview != nullptr)
    preview->SetPageDefaults(documentNumber, cfg_.LeftMargin, cfg_.RightMargin, cfg_.TopMargin,
                             cfg_.BottomMargin, cfg_.Orientation, cfg_.FontName, cfg_.FontSize,
                             cfg_.LightShade, cfg_.NormalShade, cfg_.DarkShade, cfg_.LineShade, cfg_.NoGreys);
  return object->Render(TZML::Normal, TZML::FromFile, TZML::BinPath(object->ChosenTemplate()), {}, cfg_, true,
                        suffix);
}

// Returns bits: "H" alone gives 4, "F" alone gives 2, and an empty setting gives 2 + 4 = 6. Below
// 900 bit 4 is cleared, so "Nie" gives 2 there.
int TZMLObjF::HeaderFooterMode(int documentNumber) {
  TZML *object = FirstTemplate(documentNumber);
  if (object == nullptr)
    return 0;
  object->WriteStandardTemplate();
  cfg_ = object->LoadActiveTemplate();
  const QString letters = cfg_.HeaderFooter.trimmed();
  int mode = 0;
  // The whole words are tested before the letters, as "Tak" holds neither 'H' nor 'F' and would
  // otherwise come out as 6. The words ignore case, the letters do not.
  if (letters.compare(QLatin1String("Tak"), Qt::CaseInsensitive) == 0)
    mode = 0;
  else if (letters.compare(QLatin1String("Nie"), Qt::CaseInsensitive) == 0)
    mode = 6;
  else
    mode = (letters.contains(QLatin1Char('H')) ? 0 : 2) + (letters.contains(QLatin1Char('F')) ? 0 : 4);
  // A system document always prints its footer.
  if (documentNumber < 900)
    mode &= ~4;
  return mode;
}

QList<TZMLObjF::MenuTemplate> TZMLObjF::MenuTemplates(int documentNumber) {
  QList<MenuTemplate> found;
  TZML *object = LastTemplate(documentNumber);
  if (object == nullptr)
    return found;
  const QString active = object->ActiveTemplateFile();
  const QString bin = ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN"));
  QStringList files = QDir(bin).entryList(QDir::Files);
  files.sort(Qt::CaseInsensitive);
  for (const QString &file : std::as_const(files)) {
    // The lower-case name serves for matching and for the result, while the path below keeps the
    // spelling on disk so that it opens on case-sensitive file systems.
    const QString name = LowerCasePL(file);
    if (!IsDocumentTemplateName(documentNumber, name))
      continue;
    const QString path = QDir(bin).filePath(file);
    if (!ReadTemplateMenuFlag(path))
      continue;
    MenuTemplate t{name, ReadTemplateDescription(path)};
    if (name == active)
      found.prepend(t);
    else
      found << t;
  }
  return found;
}

// ---------------------------------------------------------------- template files

QString TZMLObjF::ReadTemplateName(const QString &file) {
  return ReadTemplateConfigLine(file, 1);
}

QString TZMLObjF::ReadTemplateDescription(const QString &file) {
  return ReadTemplateConfigLine(file, 2);
}

QString TZMLObjF::ReadTemplateWindows(const QString &file) {
  return ReadTemplateConfigLine(file, 15);
}

// Surrounding blanks are ignored but case is not: "tak" leaves the template out of the menus.
bool TZMLObjF::ReadTemplateMenuFlag(const QString &file) {
  return ReadTemplateConfigLine(file, 16).trimmed() == QLatin1String("Tak");
}

// Looks at the bare file name only: exactly eight characters, the first four digits. The other
// four are not examined.
bool TZMLObjF::IsStandardTemplateName(const QString &file) {
  const QString name = QFileInfo(file).fileName();
  if (name.size() != 8)
    return false;
  for (int i = 0; i < 4; ++i)
    if (!name[i].isDigit())
      return false;
  return true;
}

// Numbers 900 to 999 ask the registry first; a null registry, an unknown number or an empty name
// falls through to the general table.
QString ShownDocumentName(int kind) {
  if (ZMLObjF != nullptr && kind > 899 && kind < 1000)
    if (const TZML *object = ZMLObjF->FirstTemplate(kind); object && !object->DocumentName().isEmpty())
      return object->DocumentName();
  return DocumentName(kind);
}

} // namespace dz
