// Envelopes: one page file per envelope (document kind 789, "Koperty"), the sender (the firm's
// logo and full name) at the upper left, the postal contract box at the upper right, a spacer as
// tall as the envelope's short side asks, and the addressee below it to the right. The address of
// a row comes from the caller, already HTML.
#pragma once

#include "documents/preview_files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace dz {

class Dataset;

// The current firm as the envelope's sender: "NazwaPelna" as lines, its "Logo" bytes (BMP or
// PNG, empty: none) and its number ("@I"), which names the logo's file.
struct EnvelopeSender {
  QStringList nameLines;
  QByteArray logo;
  int firmId = 0;
};

class TKopertaHTML {
public:
  using AddressOf = std::function<QString(Dataset &table)>;

  TKopertaHTML(Dataset &table, AddressOf address, bool allRows, bool sender, bool addressee, bool contract,
               const QStringList &contractLines, EnvelopeSender firm);
  virtual ~TKopertaHTML() = default;

  // The kind's page defaults (3 mm, landscape, "Arial" 10, shades 1, 2, 3, 0), one envelope per
  // row (or for the current row) written into WorkDir, each a document of the run named by
  // nameField ("Koperta" when the table has no such field), the last shown without page header
  // and footer. spacerHeight: the preview's ShortPaperSideHeight. The table is back on the row it
  // stood on. A file that cannot be written raises dz::Error. Returns the number of envelopes; with
  // none nothing is shown.
  int Show(int kind, const QString &nameField, DocumentPreview &preview, int spacerHeight);
  // Set: only the rows it accepts get an envelope.
  std::function<bool(Dataset &table)> RowFilter;
  // One envelope's page for the current row.
  void WritePage(const QString &path, int spacerHeight);
  // The logo's file (WorkDir/env<@I>.bmp) written anew; empty when the firm has no logo.
  QString WriteLogo();

protected:
  // The addressee's cells.
  virtual void WriteAddressee(QString &out);

  Dataset &table_;
  AddressOf address_;
  bool allRows_, sender_, addressee_, contract_;
  QString contractText_;
  EnvelopeSender firm_;
  QString logoFile_;
};

// "Koperta_umowa" of program.ini keeps the contract's line breaks as "@$%".
QString ContractFromSetting(const QString &stored);
QString ContractToSetting(const QString &text);

} // namespace dz
