// The one link between an edit control and a field of its dataset's current record. Every record
// page binds its controls through it: the control reads the field when the record, the field or
// the dataset's state changes, and writes its edits straight into the field, putting the dataset
// into edit first when it browses. The control never copies values by hand.
//
// The dataset must outlive the link (windows are closed before their data modules go).
#pragma once

#include "platform/db_dataset.h"

#include <QVariant>
#include <functional>

namespace dz {

class FieldLink : public DatasetObserver {
public:
  FieldLink() = default;
  ~FieldLink() override;
  FieldLink(const FieldLink &) = delete;
  FieldLink &operator=(const FieldLink &) = delete;

  // Binds to a field by name (null dataset or empty name: unbound). Fires onDataChange.
  void bind(Dataset *dataset, const QString &fieldName);
  void unbind() { bind(nullptr, QString()); }
  Dataset *dataset() const { return dataset_; }
  const QString &fieldName() const { return fieldName_; }

  // The field of the open dataset, or null (unbound, closed, no such field).
  Field *field() const;
  bool active() const { return field() != nullptr; }
  bool browsing() const { return dataset_ && dataset_->state() == DatasetState::Browse; }
  bool editing() const;
  // The dataset is open and not read-only, and the field may be written.
  bool canModify() const;

  // Puts the dataset into edit when it browses; true when the current record may now be written.
  bool edit();
  // Writes a value through edit(). The control's own write does not come back to it as a data
  // change, so its caret and selection stay where they are. Raises what the field raises.
  void write(const QVariant &value);
  // The same through the field's text conversion (code texts, onSetText).
  void writeText(const QString &text);

  // The field's value changed for the control: another record, a field change, open or close.
  std::function<void()> onDataChange;
  // The dataset's state changed (browse, edit, insert, inactive).
  std::function<void()> onStateChange;

  void datasetEvent(Dataset &ds, DatasetEvent event, Field *field) override;

private:
  Dataset *dataset_ = nullptr;
  QString fieldName_;
  bool writing_ = false;
};

} // namespace dz
