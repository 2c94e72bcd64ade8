// Two small companions of the table class: the remembered current row of each table across a close
// and reopen (also across a firm change: tables of one file name share the entry), and the copy
// buffer of one record for the list windows' copy and paste.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace dz {

class ZTable;

class ZTablesCurrentIde {
public:
  // Called when a table opens: back to the remembered "@I" when that row exists; a table met for
  // the first time is added with 0. The table's after-scroll step stays quiet meanwhile.
  void Restore(ZTable &table);
  // Called before a table closes: the current "@I" of a table already in the list is kept.
  void Store(ZTable &table);
  // The remembered "@I" of a table file name; 0 when none.
  int Remembered(const QString &tableName) const;

private:
  int Find(const QString &tableName) const;
  QStringList names_;
  std::vector<int> ids_;
};

// The run's instance, made and freed by the central data module; null when there is none.
ZTablesCurrentIde *TablesCurrentIde();
void CreateTablesCurrentIde();
void FreeTablesCurrentIde();

// The values of one record, kept in memory by the buffer itself (memo and picture values too), so a
// paste never receives what another table's buffer copied.
class ZBuffer {
public:
  static constexpr int kMaxFields = 255;

  // Raises "ZBuffer: Za dużo pól" for a table of more than 255 fields.
  explicit ZBuffer(ZTable &table);
  ZBuffer(const ZBuffer &) = delete;
  ZBuffer &operator=(const ZBuffer &) = delete;

  // Copies the table's current record.
  void CopyRecord();
  // Into the table's new record (the table's new-record work calls it while PastePending is on):
  // every data field that was not empty, except "@I" and an auto-increment field; a field that
  // refuses its value is skipped. "@UC" becomes 0.
  void PasteRecord();
  bool Filled() const { return filled_; }
  int FieldCount() const { return static_cast<int>(slots_.size()); }

private:
  struct Slot {
    QString name;
    bool null = true;
    QVariant value;
  };
  ZTable &table_;
  std::vector<Slot> slots_;
  bool filled_ = false;
};

} // namespace dz
