#include "data/tdm.h"

#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "data/seed_set.h"
#include "foundation/cond_messages.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/zbuffer.h"
#include "platform/db_errors.h"
#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dz {

TDM *DM = nullptr;

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A folder as the connections name it, for exact comparison.
QString FolderKey(const QString &folder) {
  return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

} // namespace

QString TDMShell::ProgramFolder() const {
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

// ------------------------------------------------------------------------ creation

TDM::TDM(Settings &settings, TDMShell &shell, TableProfile profile)
    : DataModule(TableHome::Bin), settings_(settings), shell_(shell), profile_(profile) {
  CreateTablesCurrentIde();
  SetUpTable(UserT, "UserT", "USERS.DB", "UŻYTKOWNICY");
  SetUpTable(FirmT, "FirmT", "FIRM.DB", "FIRMY");
  FirmT.BeforePostConfirmation = true;
  SetUpTable(BankT, "BankT", "BANK.DB", "BANKI");
  BankT.setIndexName(U("Nazwa banku"));
  SetUpTable(BankAccT, "BankAccT", "BANKACC.DB", "RACHUNKI BANKOWE FIRMY");
  BankAccT.setMasterSource(&FirmT, QStringLiteral("@I"), QStringLiteral("@IFirma"));
  SetUpTable(ZestawT, "ZestawT", "ZESTAW.DB", "ZESTAWIENIA");
  SetUpTable(UrzSkarbT, "UrzSkarbT", "URZSKARB.DB", "URZĘDY SKARBOWE");
  SetUpTable(OwnerT, "OwnerT", "Owners.DB", "WŁAŚCICIELE");
  OwnerT.setMasterSource(&FirmT, QStringLiteral("@I"), QStringLiteral("@IFirma"));
  SetUpTable(ZawodT, "ZawodT", "Zawod.DB", "ZAWODY");
  SetUpTable(tblMSC, "tblMSC", "MSC.DB", "MIEJSCOWOŚCI");
  tblMSC.setIndexName(U("Nazwa miejscowości"));
  tblMSC.setReadOnly(true);
  SetUpTable(tblGMN, "tblGMN", "GMN.DB", "GMINY");
  tblGMN.setReadOnly(true);
  SetUpTable(tblPOW, "tblPOW", "POW.DB", "POWIATY");
  tblPOW.setReadOnly(true);
  SetUpTable(tblZusy, "tblZusy", "ZUSY.DB", "ODDZIAŁY ZUS");
  tblZusy.setIndexName(U("Nazwa oddziału"));
  SetUpTable(tblFirmTMP, "tblFirmTMP", "Firm.db", "FIRMY");
  SetUpTable(tblADRMPD, "tblADRMPD", "ADRMPD.DB", "ADRESY MIEJSC PROWADZENIA DZIAŁALNOŚCI");
  tblADRMPD.setMasterSource(&FirmT, QStringLiteral("@I"), QStringLiteral("@IFirma"));
  SetUpTable(tblWOJ, "tblWOJ", "WOJ.DB", "WOJEWÓDZTWA");
  tblWOJ.setReadOnly(true);
  SetUpTable(tblKOD, "tblKOD", "KOD.DB", "KODY POCZTOWE");
  SetUpTable(tblKraj, "tblKraj", "KRAJ.DB", "KRAJE");
  tblKraj.setReadOnly(true);
  SetUpTable(DefPodswT, "DefPodswT", "DEFPODSW.DB", "DEFINICJE_PODŚWIETLEŃ");
  DefPodswT.BeforeDeleteConfirmation = false;
  TmpT.setName(QStringLiteral("TmpT"));
  AddComponent(TmpT);
  tblWalutyLookup.setName(QStringLiteral("tblWalutyLookup"));
  tblWalutyLookup.setTableName(QStringLiteral("WALUTY.DB"));
  tblWalutyLookup.setReadOnly(true);
  AddComponent(tblWalutyLookup);

  for (ZTable *t : {&OwnerT, &BankAccT, &UrzSkarbT, &ZestawT})
    t->onCalcFields = [](Dataset &ds) { SetRowNumber(ds); };

  for (Dataset *ds : Components())
    if (auto *t = dynamic_cast<ZTable *>(ds))
      t->Profile = profile;
  // The converter writes into tables the main program brings up to date when it next opens them.
  if (profile == TableProfile::Program)
    InstallUpgradeHandlers();
  InstallDictionaryHandlers();
  if (profile == TableProfile::Program) {
    InstallAccountHandlers();
    InstallOwnerHandlers();
  }
  InstallAddressHandlers();
  InstallHighlightDefinitionHandlers();
  InstallReportDefinitionHandlers();
  // The module comes after the command line was read: a diagnostics switch given there ends here.
  Vars().DiagnosticsOn = false;
}

TDM::~TDM() {
  FreeTablesCurrentIde();
  if (DM == this)
    DM = nullptr;
}

// ------------------------------------------------------------------------ general routines

void TDM::SetRowNumber(Dataset &dataset) {
  if (Field *lp = dataset.findField(QStringLiteral("Lp")))
    dataset.deferRecNo(*lp);
}

void TDM::OpenDatabaseDir(const QString &folder) {
  struct BusyBack {
    TDMShell &shell;
    bool saved;
    ~BusyBack() { shell.SetBusy(saved); }
  } busy{shell_, shell_.SetBusy(true)};

  ProgramVars &v = Vars();
  const QString oldMainDir = v.MainDir;
  QString dir = NativePath(folder);
  while (dir.size() > 1 && dir.endsWith(QDir::separator()))
    dir.chop(1);
  v.MainDir = dir;
  try {
    if (HasPolishLetters(dir))
      shell_.ShowCondMessage(2,
                             QStringLiteral("Nazwa katalogu bazy danych\r\n(") + dir +
                                 QStringLiteral(")\r\nnie powinna zawierać polskich liter (ą,ę,ł...)."),
                             CondStorageUser, CondWarning);
    if (shell_.DatabaseDialogVisible() && !dir.isEmpty() && IsLocalPath(dir)) {
      const QString version = v.ProgramVersion;
      const qsizetype point = version.indexOf(QLatin1Char('.'));
      const QString example = QStringLiteral("Veririv.") + version.left(1) +
                              (point >= 0 ? version.mid(point + 1, 1) : QString()) + QStringLiteral("x");
      shell_.ShowCondMessage(
          1,
          QStringLiteral("Aby prawidłowo skonfigurować program do pracy sieciowej wymagane jest podanie "
                         "katalogu bazy danych w postaci symbolicznej (bez mapowania dysków) np.\r\n"
                         "\\\\Serwer\\Dysk_c\\Program files\\ZENTOR\\") +
              example,
          CondStorageUser, CondWarning);
    }
    // The advice that the database folder differs from the program's would show at every start of
    // an installed program, which never lies in the database's BIN here: it is not given.
    if (!shell_.CheckBinProgramVersion())
      return;
    shell_.InstallHelpFile();
    if (v.FirmNo <= 0) {
      v.FirmDir.clear();
      v.FirmName.clear();
      return;
    }
    QVariant katalog, name;
    ReadFirmField(QStringLiteral("Katalog"), katalog);
    ReadFirmField(QStringLiteral("Nazwa"), name);
    const QString k = katalog.toString();
    // A firm that is gone (another copy deleted it) leaves no firm folder, not the root itself.
    v.FirmDir = k.trimmed().isEmpty() ? QString() : FirmFolderPath(dir, k);
    v.FirmName = v.FirmDir.isEmpty() ? QString() : name.toString();
  } catch (const Abort &) {
    v.MainDir = oldMainDir;
    throw;
  } catch (const Error &e) {
    v.MainDir = oldMainDir;
    throw Error(QStringLiteral("Błąd katalogu bazy danych.\r") + e.text(), e.detail());
  } catch (const std::exception &e) {
    v.MainDir = oldMainDir;
    throw Error(QStringLiteral("Błąd katalogu bazy danych.\r") + QString::fromUtf8(e.what()));
  }
}

void TDM::PrepareFirmFolder(Dataset &firms) {
  HourglassCursor hourglass;
  const QString mainDir = Vars().MainDir;
  const QString folder = FirmFolderPath(mainDir, firms.fieldByName(QStringLiteral("Katalog")).asString());
  if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
    return;
  // The firm's data are its own and its group's, as the database's are.
  ClosePathToOthers(folder);
  if (FolderHasTables(folder))
    return;
  auto copyFolder = [&](const QString &source) {
    if (!QFileInfo(source).isDir())
      return;
    for (const QString &path : ListMask(JoinPath(source, QStringLiteral("*.*")))) {
      const QString name = QFileInfo(path).fileName();
      const QString lower = name.toLower();
      // Lock files and journals belong to the copy that made them.
      if (lower.endsWith(QLatin1String(".lck")) || lower.endsWith(QLatin1String(".who")) ||
          lower.endsWith(QLatin1String("-journal")))
        continue;
      try {
        if (lower == Database::fileName().toLower()) {
          // A database the run holds open is completed from the catalogue below, never replaced.
          if (FolderDatabaseOpen(folder))
            continue;
          // Through the engine, so that a template being written is copied whole.
          const QString target = JoinPath(folder, Database::fileName());
          QFile::remove(target);
          Database(QFileInfo(path).absolutePath(), false).backupTo(target);
        } else {
          if (CopyFilesWithReport(source, folder, name, false, QString(), false))
            ClosePathToOthers(JoinPath(folder, name));
        }
      } catch (const std::exception &) {
        // A copy that fails leaves the folder as far as it got; the tables come from the catalogue.
      }
    }
  };
  copyFolder(TemplateFolder(mainDir));
  copyFolder(FirmTemplateFolder(mainDir));
  try {
    std::optional<Database> own;
    if (!FolderDatabaseOpen(folder))
      own.emplace(folder, true);
    Database &db = own ? *own : FolderDatabase(folder);
    CreateMissingTables(db, TableFolder::Firm);
    const QString seed = SeedDirectory();
    if (!seed.isEmpty())
      InstallSeedRows(db, seed, TableFolder::Firm);
  } catch (const std::exception &) {
    // The folder stays without tables; opening a firm table then names the fault.
  }
}

void TDM::CloseTablesInFolder(const QString &folder) {
  const QString key = FolderKey(folder);
  for (DataModule *module : DataModules())
    for (Dataset *ds : module->Components())
      if (ds->isOpen() && ds->database() && FolderKey(ds->database()->folder()) == key)
        ds->close();
}

int TDM::FirstFreeId(Dataset &dataset) {
  Database *db = dataset.database();
  if (!db)
    if (auto *z = dynamic_cast<ZTable *>(&dataset)) {
      z->SetTableFolder();
      db = z->database();
    }
  if (!db)
    throw Error(QStringLiteral("Zbiór danych %1 nie ma bazy danych").arg(dataset.tableName().toUpper()));
  const auto ref = db->resolveTable(dataset.tableName());
  if (!ref)
    throw TableMissingError(dataset.tableName());
  // Every stored row counts, whatever the dataset's filter, range or master shows.
  Statement st = db->prepare(QStringLiteral("SELECT DISTINCT \"@I\" FROM %1.%2 WHERE \"@I\" >= 1 ORDER BY 1")
                                 .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)));
  qint64 expected = 1;
  while (st.step()) {
    if (st.column(0).toLongLong() != expected)
      break;
    ++expected;
  }
  return static_cast<int>(expected);
}

void TDM::PlaceInFirmFolder(Dataset &dataset) {
  if (dataset.isOpen() || Vars().FirmDir.isEmpty())
    return;
  dataset.setDatabase(&FolderDatabase(Vars().FirmDir));
}

namespace {

// The number of the innermost FirmRowHold that lives; 0 when none does.
quint64 firmRowHold = 0;
quint64 firmRowHolds = 0;

} // namespace

TDM::FirmRowHold::FirmRowHold() : outer_(firmRowHold) {
  firmRowHold = ++firmRowHolds;
}

TDM::FirmRowHold::~FirmRowHold() {
  firmRowHold = outer_;
}

quint64 TDM::FirmRowHold::Current() {
  return firmRowHold;
}

void TDM::ReadFirmField(const QString &fieldName, QVariant &value) {
  const int firmNo = Vars().FirmNo;
  FirmRowRead &read = firmRowRead_;
  const bool heldRead = firmRowHold != 0 && read.hold == firmRowHold && read.firmNo == firmNo;
  // The held read was made on the open table, which stays as it was while the hold lives; checking
  // its folder again costs file-system lookups on every new row of an import.
  if (!heldRead || !FirmT.isOpen())
    FirmT.EnsureOpen();
  if (FirmT.state() == DatasetState::Browse) {
    const Field *held = heldRead ? FirmT.findField(fieldName) : nullptr;
    if (held && held->kind() == FieldKind::Data) {
      if (!read.found) {
        value = QString();
        return;
      }
      if (const std::optional<QVariant> &v = read.values.at(size_t(held->index())))
        value = *v;
      return;
    }
    const bool found = FirmT.locate(QStringLiteral("@I"), firmNo);
    if (firmRowHold != 0) {
      read = {firmRowHold, firmNo, found, {}};
      for (int i = 0; found && i < FirmT.fieldCount(); ++i) {
        const Field &each = FirmT.field(i);
        read.values.push_back(each.kind() != FieldKind::Data || each.isNull() ? std::nullopt
                                                                              : std::optional(each.value()));
      }
    }
    if (!found) {
      value = QString();
      return;
    }
    const Field &f = FirmT.fieldByName(fieldName);
    if (!f.isNull())
      value = f.value();
    return;
  }
  // A firm row being edited stays where it is: its stored values are looked up beside it.
  const QVariant found = FirmT.lookup(QStringLiteral("@I"), {firmNo}, QStringLiteral("@I;") + fieldName);
  if (found.isNull()) {
    value = QString();
    return;
  }
  const QVariant v = found.toList().value(1);
  if (!v.isNull())
    value = v;
}

QString TDM::QuantityFormat(int precision) {
  switch (precision) {
  case 0:
    return QStringLiteral(",0;-,0");
  case 1:
    return QStringLiteral(",0.0;-,0.0");
  case 2:
    return QStringLiteral(",0.00;-,0.00");
  case 3:
    return QStringLiteral(",0.000;-,0.000");
  case 4:
    return QStringLiteral(",0.0000;-,0.0000");
  default:
    return QString();
  }
}

void TDM::SetQuantityFormat(Dataset &dataset, const QString &fieldName) {
  QVariant precision;
  ReadFirmField(QStringLiteral("PrecyzjaIle"), precision);
  bool ok = false;
  const int p = precision.toInt(&ok);
  const QString format = ok ? QuantityFormat(p) : QString();
  if (!format.isEmpty())
    dataset.fieldByName(fieldName).setDisplayFormat(format);
}

bool TDM::FirmKeepsFullBooks() {
  if (!FirmT.isOpen() || FirmT.isEmpty())
    return false;
  return FirmT.fieldByName(QStringLiteral("Ksiegowosc")).asInteger() == 4;
}

} // namespace dz
