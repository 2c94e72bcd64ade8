// The PDF hooks around a printout (BeginPdfPrinting / EndPdfPrinting): a printout to the printer
// list's "Plik PDF" entry writes a file, so before it the user chooses that file, and after it the
// file is protected (print only) and, unless a run of the preview knows its target, opened in the
// PDF viewer; a printout to a print queue needs nothing. The save dialog sits behind PdfFileAsker,
// answered from a script in tests; the viewer is whatever the program installs (none in tests).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace dz {

class Settings;

class PdfFileAsker {
public:
  virtual ~PdfFileAsker() = default;
  // Asks where a PDF file goes, starting at proposedPath (folder and file name). Empty: the user
  // did not confirm.
  virtual QString AskPdfFile(const QString &proposedPath) = 0;
};

// Answers from a queue; records what it was asked.
class ScriptedPdfFileAsker : public PdfFileAsker {
public:
  QString AskPdfFile(const QString &proposedPath) override;
  QStringList answers;  // taken from the front; none left: not confirmed
  QStringList proposed; // every proposedPath asked
};

// The marks of the preview's output runs. A PDF export, a mail run and a save-all run know their
// target (`KnownTarget`), so the hooks ask nothing while one of them is set.
struct PdfRunMarks {
  bool pdfExport = false;
  bool mailRun = false;
  bool saveAllRun = false;
  bool silentPrint = false;
  // The file is written protected (print only); the runs that sign switch it off.
  bool pdfSecurity = true;
  bool signAfter = false;
  bool showAfter = false;
  bool TargetKnown() const { return pdfExport || mailRun || saveAllRun; }
};

class PdfPrinting {
public:
  // The name of the printer at an index of the printer list.
  using PrinterNameAt = std::function<QString(int printerIndex)>;

  PdfPrinting(PrinterNameAt printerNames, PdfFileAsker *asker);

  // The user's settings file keeps the folder of the last PDF file ("BrowseF"/"SaveDir").
  void SetSettings(Settings *settings) { settings_ = settings; }
  void SetAsker(PdfFileAsker *asker) { asker_ = asker; }
  void SetPrinterNames(PrinterNameAt printerNames) { printerNames_ = std::move(printerNames); }

  QString PrinterName(int printerIndex) const;

  // Before a printout to the printer at printerIndex. For "Plik PDF": proposes the folder of
  // "BrowseF"/"SaveDir" (else the home folder) and the document name + ".pdf" (blanks and "/"
  // made "_"), stores the chosen file's folder as "SaveDir" and keeps the file as the target; a
  // dialog not confirmed ends the printout with dz::Abort.
  void BeginPdfPrinting(int printerIndex, const QString &documentName);
  // While Marks().TargetKnown() the target is KnownTarget and nothing is asked (an empty one
  // ends the printout with dz::Abort).
  //
  // After the printout, also after a failed one (`printed` false): forgets the target Begin chose.
  // After a printout to "Plik PDF" that succeeded, the file is rewritten protected unless
  // Marks().pdfSecurity is off or signing follows, then shown with ShowFile unless the run knows
  // its target. A protection that fails removes the unprotected file and raises dz::Error.
  void EndPdfPrinting(int printerIndex, bool printed);
  // The file the current printout to "Plik PDF" writes; empty otherwise.
  const QString &TargetFile() const { return target_; }

  // Opens a finished PDF file in the viewer the program installed with SetViewer (nothing without
  // one).
  void ShowFile(const QString &file) const;
  void SetViewer(std::function<void(const QString &file)> viewer) { viewer_ = std::move(viewer); }

  PdfRunMarks &Marks() { return marks_; }
  // The file the run that set one of the target marks writes (the run sets and clears it).
  QString KnownTarget;

private:
  PrinterNameAt printerNames_;
  PdfFileAsker *asker_ = nullptr;
  Settings *settings_ = nullptr;
  std::function<void(const QString &file)> viewer_;
  QString target_;
  PdfRunMarks marks_;
};

// The program's hooks, reached by every printout (the preview window's BeginPdfPrinting and
// EndPdfPrinting are these). The program sets up its printer list, settings and dialog on it.
PdfPrinting &ProgramPdfPrinting();

} // namespace dz
