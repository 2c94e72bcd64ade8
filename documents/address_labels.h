// Address labels: every row of a table on one page of labels, two to a row, each with dots at its
// upper corners to cut by, handed to the preview as document kind 775 ("Adresy"). The address of a
// row comes from the caller, already HTML.
#pragma once

#include "documents/preview_files.h"

#include <QString>
#include <functional>

namespace dz {

class Dataset;

class TAdresHTML {
public:
  // The HTML of the address of the table's current row.
  using AddressOf = std::function<QString(Dataset &table)>;

  TAdresHTML(Dataset &table, AddressOf address);
  virtual ~TAdresHTML() = default;

  // The kind's page defaults (10 mm, portrait, "Arial" 10, shades 1, 2, 3, 0), the label page
  // written into WorkDir as document 1 and shown without page header and footer.
  void Show(int kind, DocumentPreview &preview);
  // The label page of every row from the first on, in code page 1250; Break in the progress
  // window ends it early. A file that cannot be written raises dz::Error.
  void WritePage(const QString &path);

protected:
  // The cells of the label of the current row.
  virtual void WriteLabel(QString &out);

  Dataset &table_;
  AddressOf address_;
};

} // namespace dz
