// The separate converter's wizard: the start page, the program, folder and search pages, made once
// and kept for the run, one shown at a time. The pages themselves know nothing of this order; the
// conversion inside the main program shows the same pages with its own order behind them.
#pragma once

#include "converter/source_folders.h"
#include "converter/ui/folder_page.h"
#include "converter/ui/program_page.h"
#include "converter/ui/search_page.h"
#include "converter/ui/start_page.h"

#include <functional>

namespace dz {

// What a conversion page gets when the wizard hands over to it.
struct ConversionRequest {
  QString kind;   // `ConvSourceKind`
  QString folder; // the source folder
  ConversionOptions options;
  QWidget *returnPage = nullptr; // its "<< &Cofnij" shows it again through ShowConverterReturnPage
};

class MigratPages {
public:
  // `arguments` without the program itself; `version` the converter's own.
  MigratPages(const QStringList &arguments, const QString &version);

  // The conversion pages of the DOS programs take over here: the page of `request.kind` shows
  // itself for the folder and answers true. Unset, or answering false, the asking page stays.
  std::function<bool(const ConversionRequest &request)> ShowConversionPage;

  TMigrat0F &Start() { return start_; }
  TMigrat1F &Program() { return program_; }
  TMigrat2F &Folder() { return folder_; }
  TMigrat3F &Search() { return search_; }

private:
  bool HandOver(const QString &folder, QWidget *returnPage);

  TMigrat0F start_;
  TMigrat1F program_;
  TMigrat2F folder_;
  TMigrat3F search_;
};

} // namespace dz
