/*
 * Decides on updates and carries them out without any window of its own. The comparisons work on
 * texts and times the caller passes in and yield the daily question and the state of the choice
 * rows. A downloaded package has to pass VerifyDownloadedFile and CheckPackageFor before
 * InstallProgramPackage or CopyPackageToBin, because neither of these calls the checks itself.
 * CheckBinPackage is the second way in: it takes a package from BIN and does its own checks on a
 * private copy. Failures travel as Error, while false stands for outcomes the caller is expected
 * to handle, such as a program folder without write permission.
 */
#include "shell/program_update.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/update_package.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace dz {

namespace {

QString DateText(const QDateTime &t) {
  return t.toString(QStringLiteral("dd-MM-yyyy"));
}

// QFile::copy never overwrites, so an existing target has to go first. False covers both a target
// that cannot be removed and a copy that fails.
bool CopyReplacing(const QString &source, const QString &target) {
  if (QFileInfo::exists(target) && !QFile::remove(target))
    return false;
  return QFile::copy(source, target);
}

} // namespace

// ------------------------------------------------------------------------------ the service

QString ProgramBaseName(const QString &exeName) {
  const QString name = QFileInfo(exeName).fileName();
  // Without the lower bound a name of three characters would give left(-1), which returns the
  // whole name instead of an empty one.
  return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString UpdateFileUrl(const QString &server, const QString &exeName, const QString &programVersion,
                      bool special, const QString &file) {
  QString folder = ProgramBaseName(exeName);
  if (special)
    folder += QStringLiteral(".tmp");
  // Three characters of the version, not its first two parts: "4.01.078" gives the folder "4.0".
  return server + QStringLiteral("/Service/") + folder + QLatin1Char('/') + programVersion.left(3) +
         QLatin1Char('/') + file;
}

// ------------------------------------------------------------------------------ versions

QString LocalVersionText(const QString &version, const QDateTime &fileTime) {
  return version + QStringLiteral(" z dnia ") + DateText(fileTime) + QStringLiteral(" godz.") +
         fileTime.toString(QStringLiteral("hh:mm:ss"));
}

QString ManualVersionText(const QDateTime &when) {
  return QStringLiteral("z dnia ") + DateText(when) + QStringLiteral(" godz.") +
         when.toString(QStringLiteral("hh:mm"));
}

QDateTime ManualTime(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists())
    return {};
  QDateTime t = info.lastModified();
  const QTime time = t.time();
  // Manuals are compared by the minute: a file changed at 12:30:45 counts as 12:30:00 and so
  // equals a published 12:30.
  t.setTime(QTime(time.hour(), time.minute(), 0));
  return t;
}

bool DailyLookDue(bool newVersion, const QDate &checked, const QDate &today) {
  // An invalid date means no look has been made yet. A second look on the same day is not due, nor
  // is one after the clock was set back before the last look.
  return newVersion && (!checked.isValid() || today > checked);
}

UpdateNews CompareWithService(const QString &verLine, const QString &helpLine, const QString &localVersion,
                              const QDateTime &programTime, const QDateTime &manualTime) {
  UpdateNews news;
  // An empty line offers nothing for its part and is no error; only text that cannot be parsed
  // marks the news invalid.
  if (!verLine.trimmed().isEmpty()) {
    const std::optional<VersionLine> remote = ParseVersionLine(verLine);
    if (!remote) {
      news.invalid = true;
    } else {
      news.programText = remote->text;
      const QString localKey = VersionKey(localVersion);
      // The file time counts to the second, as the service's line gives it.
      QDateTime local = programTime;
      local.setTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));
      // The version decides first and the time only between equal versions, so the same version
      // published again with a later time is still offered.
      news.program = remote->key > localKey || (remote->key == localKey && remote->when > local);
    }
  }
  QString helpText;
  if (!helpLine.trimmed().isEmpty()) {
    const std::optional<QDateTime> remote = ParseHelpLine(helpLine);
    if (!remote) {
      news.invalid = true;
    } else {
      // With no manual installed, whatever the service publishes counts as newer.
      news.manual = !manualTime.isValid() || *remote > manualTime;
      helpText = helpLine;
    }
  }
  // One malformed line withdraws both offers, even when the other line was good. The question
  // stays empty; programText may already be filled.
  if (news.invalid) {
    news.program = news.manual = false;
    return news;
  }
  if (!news.program && !news.manual)
    return news;
  QString list;
  if (news.program)
    list += QStringLiteral("- programu: ") + news.programText;
  if (news.manual) {
    // The separator is needed only when the program's entry already stands before the manual's.
    if (!list.isEmpty())
      list += QLatin1Char('\r');
    list += QStringLiteral("- instrukcji obsługi: ") + helpText;
  }
  news.question = QStringLiteral("Jest już dostępna nowa wersja:\r") + list +
                  QStringLiteral("\r\rWykonać teraz aktualizację?");
  return news;
}

ChoiceState ProgramChoice(const QString &usedKey, const QDateTime &usedTime, const QString &newKey,
                          const QDateTime &newTime) {
  ChoiceState s;
  QDateTime used = usedTime;
  // Milliseconds would spoil the equality test below: a file of 10:15:20.400 against an offered
  // 10:15:20 would come out Red, as if the used one were later, instead of Black.
  used.setTime(QTime(used.time().hour(), used.time().minute(), used.time().second()));
  // Times matter only for equal keys; a higher key is Green even with an older file time, and a
  // lower key is Red even with a later one.
  if (newKey > usedKey) {
    s.colour = VersionColour::Green;
  } else if (newKey == usedKey) {
    s.colour = newTime > used    ? VersionColour::Green
               : newTime == used ? VersionColour::Black
                                 : VersionColour::Red;
  } else {
    s.colour = VersionColour::Red;
  }
  s.same = s.colour == VersionColour::Black;
  s.checked = s.colour == VersionColour::Green;
  s.enabled = s.colour != VersionColour::Red;
  return s;
}

ChoiceState ManualChoice(const QDateTime &used, const QDateTime &available) {
  ChoiceState s;
  // The times are compared as given, so used should already be cut to the minute, as ManualTime
  // does; leftover seconds would turn an equal manual Red.
  if (!used.isValid() || available > used)
    s.colour = VersionColour::Green;
  else if (available == used)
    s.colour = VersionColour::Black;
  else
    s.colour = VersionColour::Red;
  s.same = s.colour == VersionColour::Black;
  s.checked = s.colour == VersionColour::Green;
  s.enabled = s.colour != VersionColour::Red;
  return s;
}

// ------------------------------------------------------------------------------ the description

QString AdaptDescriptionLine(const QString &line) {
  QString s = line;
  s.replace(QStringLiteral("10px"), QStringLiteral("7pt"));
  s.replace(QStringLiteral("12px"), QStringLiteral("8pt"));
  s.replace(QStringLiteral("14pt"), QStringLiteral("12pt"));
  s.replace(QStringLiteral("margin-top: 10;"), QStringLiteral("margin-top: -5;"));
  s.replace(QStringLiteral("=error1"), QStringLiteral("=error"));
  // Removing both marks brings the hidden text into view: "<!--error<b>x</b>error-->" becomes
  // "<b>x</b>".
  s.remove(QStringLiteral("<!--error"));
  s.remove(QStringLiteral("error-->"));
  return s;
}

void Utf8FileToAnsi(const QString &target, const QString &source) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Błąd otwarcia zbioru: %1 (%2)").arg(source, in.errorString()));
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Error(QStringLiteral("Błąd otwarcia zbioru: %1 (%2)").arg(target, out.errorString()));
  QByteArray bytes = in.readAll();
  // The byte order mark would otherwise be decoded as a character at the start of the first line.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    bytes.remove(0, 3);
  QList<QByteArray> lines = bytes.split('\n');
  // Text ending in a line feed splits into one extra empty piece: "a\nb\n" gives "a", "b" and "".
  // Dropping it avoids a blank line at the end, and an empty source gives an empty target.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  for (QByteArray line : lines) {
    if (line.endsWith('\r'))
      line.chop(1);
    // Each line ends in CR LF in the target, whatever its ending was in the source, the last line
    // included.
    out.write(ToCp1250(QString::fromUtf8(line)) + "\r\n");
  }
}

QString AdaptDescriptionFile(const QString &target, const QString &source) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Błąd otwarcia zbioru: %1 (%2)").arg(source, in.errorString()));
  QString text;
  QList<QByteArray> lines = in.readAll().split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  // The adapted text is complete before the target is opened, so a source that cannot be read
  // leaves an older target untouched.
  for (QByteArray line : lines) {
    if (line.endsWith('\r'))
      line.chop(1);
    text += AdaptDescriptionLine(FromCp1250(line)) + QStringLiteral("\r\n");
  }
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(ToCp1250(text)) < 0)
    throw Error(QStringLiteral("Błąd zapisu zbioru: %1").arg(target));
  return text;
}

bool BrowserLink(const QString &address) {
  const QUrl url(address.trimmed());
  const QString scheme = url.scheme().toLower();
  // The host is required as well, so a bare "http:" is refused along with other schemes and
  // relative addresses.
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// ------------------------------------------------------------------------------ downloaded files

void VerifyDownloadedFile(const QString &file) {
  const QString problem = SignatureProblem(file);
  if (problem.isEmpty())
    return;
  // The files go before the error is raised, so a refused download cannot be picked up by a later
  // step.
  QFile::remove(file);
  QFile::remove(SignatureFileOf(file));
  throw Error(problem);
}

QString CheckPackageFor(const QString &package, const QString &programBase, const QString &runningVersion) {
  const PackageManifest m = ReadPackageManifest(package);
  if (m.program.compare(programBase, Qt::CaseInsensitive) != 0)
    throw Error(
        QStringLiteral("Pakiet aktualizacji jest przeznaczony dla innego programu (%1)").arg(m.program));
  // An equal version passes, which allows installing the same one again. An empty runningVersion
  // skips this test, but the program's name is still checked.
  if (!runningVersion.isEmpty() && VersionKey(m.version) < VersionKey(runningVersion))
    throw Error(QStringLiteral("Pakiet aktualizacji zawiera starszą wersję programu (%1) niż używana (%2)")
                    .arg(m.version, runningVersion));
  return m.version;
}

// ------------------------------------------------------------------------------ installing

bool InstallProgramPackage(const QString &package, const QString &programDir) {
  if (!QFileInfo(programDir).isWritable())
    return false;
  // The staging folder lies beside the program, so every file reaches its place by a rename.
  InstallPackageFiles(package, programDir);
  return true;
}

void CopyPackageToBin(const QString &package, const QString &binDir) {
  const QString target = JoinPath(binDir, kUpdatePackageName);
  // The signature has to travel with the package and take its name from the target, because
  // CheckBinPackage looks for it beside BIN's package.
  for (const auto &[from, to] :
       {std::pair{package, target}, std::pair{SignatureFileOf(package), SignatureFileOf(target)}})
    if (!CopyReplacing(from, to))
      throw Error(QStringLiteral("Błąd kopiowania pliku %1 do %2")
                      .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

bool InstallManual(const QString &fetched, const QString &installed, const QDateTime &when) {
  auto place = [&](const QString &target) {
    if (!CopyReplacing(fetched, target))
      return false;
    QFile f(target);
    // The copy must carry the published time, since ManualTime later reads it for the comparison;
    // left with the time of copying, it would look newer than the service's manual. ReadWrite
    // opens the file without truncating it.
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
      return false;
    return true;
  };
  if (place(installed))
    return true;
  // The last four characters are replaced, so "x.chm" is parked as "x.ch_", the name
  // SwapParkedManual looks for.
  const QString parked = installed.left(installed.size() - 4) + QStringLiteral(".ch_");
  if (!place(parked))
    throw Error(QStringLiteral("Błąd kopiowania pliku %1").arg(QDir::toNativeSeparators(parked)));
  return false;
}

void SwapParkedManual(const QString &installed) {
  const QString parked = installed.left(installed.size() - 4) + QStringLiteral(".ch_");
  const std::optional<QString> found = FindExistingPathNoCase(parked);
  if (!found)
    return;
  // QFile::rename does not overwrite, so the old manual goes first. If it cannot be removed, the
  // rename fails too and the parked file stays for a later call.
  QFile::remove(installed);
  QFile::rename(*found, installed);
}

QString UpdateWaitsInBinText(const QString &binDir) {
  return QStringLiteral("Nie masz prawa zapisu w folderze programu, więc program nie został zastąpiony.\r"
                        "Aktualizacja czeka w folderze ") +
         QDir::toNativeSeparators(binDir) +
         QStringLiteral(" na użytkownika, który ma prawo ją zainstalować.");
}

// ------------------------------------------------------------------------------ the package in BIN

BinPackage CheckBinPackage(const QString &binDir, const QString &workDir, const QString &programBase,
                           const QString &runningVersion) {
  BinPackage r;
  const std::optional<QString> inBin = FindPathNoCase(binDir, kUpdatePackageName);
  if (!inBin)
    return r;
  const QString copy = JoinPath(workDir, QStringLiteral("bin-") + kUpdatePackageName);
  try {
    // BIN may be written by others: only the copy in the private folder is checked and used.
    if (!CopyReplacing(*inBin, copy))
      throw Error(QStringLiteral("Błąd kopiowania pliku %1").arg(QDir::toNativeSeparators(*inBin)));
    // A signature left from an earlier check must not stay beside the new copy: QFile::copy would
    // not replace it, and it would remain even when BIN holds none.
    QFile::remove(SignatureFileOf(copy));
    const std::optional<QString> sig = FindExistingPathNoCase(SignatureFileOf(*inBin));
    if (sig)
      QFile::copy(*sig, SignatureFileOf(copy));
    // The signature is checked before the manifest is read, so nothing is taken from a package
    // that fails it.
    VerifyDownloadedFile(copy);
    const PackageManifest m = ReadPackageManifest(copy);
    // Set before the program check, so a refusal for the wrong program still reports the version.
    r.version = m.version;
    if (m.program.compare(programBase, Qt::CaseInsensitive) != 0)
      throw Error(
          QStringLiteral("Pakiet aktualizacji jest przeznaczony dla innego programu (%1)").arg(m.program));
  } catch (const Error &e) {
    // Only the work copies are deleted; BIN's package stays where it is.
    QFile::remove(copy);
    QFile::remove(SignatureFileOf(copy));
    r.kind = BinPackage::Refused;
    r.reason = e.text();
    return r;
  }
  // An equal or lower version is no refusal: kind stays Nothing and workCopy empty, with only the
  // version filled in.
  if (VersionKey(r.version) > VersionKey(runningVersion)) {
    r.kind = BinPackage::Newer;
    r.workCopy = copy;
  }
  return r;
}

} // namespace dz
