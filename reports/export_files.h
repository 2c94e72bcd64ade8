// The files the exports and the HTML pages write, and the walk over a dataset's rows they share.
#pragma once

#include "foundation/codepage.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "platform/write_errors.h"
#include "reports/list_export.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <functional>

namespace dz::export_files {

inline const QString kCrLf = QStringLiteral("\r\n");

[[noreturn]] inline void WriteFailed(const QSaveFile &f) {
  ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(f.fileName()),
                    f.fileName(), errno);
}

// The target, written beside itself: QSaveFile renames it into place on commit and removes it
// when dropped, so nothing is left of a failed or stopped export.
class TargetFile {
public:
  explicit TargetFile(const QString &path) : file_(path) {
    if (path.trimmed().isEmpty())
      throw Error(QStringLiteral("Nie podano nazwy pliku docelowego"));
    if (!file_.open(QIODevice::WriteOnly))
      WriteFailed(file_);
  }
  // Text in code page 1250, gathered and written in large pieces.
  void Append(const QString &text) {
    pending_ += text;
    if (pending_.size() >= (1 << 15))
      Flush();
  }
  void Line(const QString &text) {
    Append(text);
    Append(kCrLf);
  }
  void Commit() {
    Flush();
    if (!file_.commit())
      WriteFailed(file_);
  }

private:
  void Flush() {
    const QByteArray bytes = ToCp1250(pending_);
    if (file_.write(bytes) != bytes.size())
      WriteFailed(file_);
    pending_.clear();
  }
  QSaveFile file_;
  QString pending_;
};

// Every row of the view from the first, the dataset's controls disabled; its row is put back
// however the walk ends. Next() makes the next row current (the first at the first call), asking
// the progress callback about each row done.
class RowWalk {
public:
  // With breakEnds a stop ends the walk quietly (a printout still completes its page) instead of
  // raising "Export przerwany przez użytkownika".
  RowWalk(Dataset &ds, const ExportProgress &progress, bool breakEnds = false)
      : ds_(ds), progress_(progress), breakEnds_(breakEnds), rows_(ds.recordCount()),
        mark_(ds.isEmpty() ? QByteArray() : ds.bookmark()) {
    ds_.disableControls();
  }
  ~RowWalk() {
    try {
      if (!mark_.isEmpty() && ds_.bookmarkValid(mark_))
        ds_.gotoBookmark(mark_);
    } catch (...) {
      // The row went away meanwhile: the view stays where the walk left it.
    }
    ds_.enableControls();
  }
  RowWalk(const RowWalk &) = delete;
  RowWalk &operator=(const RowWalk &) = delete;

  bool Next() {
    if (!started_) {
      started_ = true;
      ds_.first();
      return !ds_.eof();
    }
    ++done_;
    if (progress_) {
      const int percent = rows_ > 0 ? int(std::lround(done_ * 100.0 / rows_)) : 100;
      if (!progress_(std::min(percent, 100))) {
        if (breakEnds_)
          return false;
        throw Error(ExportBreakText());
      }
    }
    ds_.next();
    return !ds_.eof();
  }

private:
  Dataset &ds_;
  const ExportProgress &progress_;
  const bool breakEnds_;
  const int rows_;
  const QByteArray mark_;
  bool started_ = false;
  int done_ = 0;
};

inline void WalkRows(Dataset &ds, const ExportProgress &progress, const std::function<void()> &eachRow) {
  RowWalk walk(ds, progress);
  while (walk.Next())
    eachRow();
}

inline std::vector<Field *> ColumnFields(const Dataset &ds, const std::vector<ListColumn> &columns) {
  std::vector<Field *> fields;
  fields.reserve(columns.size());
  for (const ListColumn &c : columns)
    fields.push_back(ds.findField(c.fieldName));
  return fields;
}

} // namespace dz::export_files
