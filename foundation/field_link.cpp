// The field link of the edit controls.
#include "foundation/field_link.h"

namespace dz {

FieldLink::~FieldLink() {
  if (dataset_)
    dataset_->removeObserver(this);
}

void FieldLink::bind(Dataset *dataset, const QString &fieldName) {
  if (dataset_ != dataset) {
    if (dataset_)
      dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_)
      dataset_->addObserver(this);
  }
  fieldName_ = fieldName;
  if (onDataChange)
    onDataChange();
  if (onStateChange)
    onStateChange();
}

Field *FieldLink::field() const {
  if (!dataset_ || fieldName_.isEmpty() || !dataset_->isOpen())
    return nullptr;
  return dataset_->findField(fieldName_);
}

bool FieldLink::editing() const {
  return dataset_ && (dataset_->state() == DatasetState::Edit || dataset_->state() == DatasetState::Insert);
}

bool FieldLink::canModify() const {
  const Field *f = field();
  return f && !dataset_->readOnly() && !f->readOnly() && !f->isCalculated();
}

bool FieldLink::edit() {
  if (!canModify())
    return false;
  if (browsing()) {
    // The control is about to write what it shows: the state change must not reload it first.
    const bool was = writing_;
    writing_ = true;
    try {
      dataset_->edit();
    } catch (...) {
      writing_ = was;
      throw;
    }
    writing_ = was;
  }
  return editing();
}

void FieldLink::write(const QVariant &value) {
  Field *f = field();
  if (!f || !edit())
    return;
  writing_ = true;
  try {
    f->setValue(value);
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void FieldLink::writeText(const QString &text) {
  Field *f = field();
  if (!f || !edit())
    return;
  writing_ = true;
  try {
    f->setText(text);
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void FieldLink::datasetEvent(Dataset &, DatasetEvent event, Field *changed) {
  switch (event) {
  case DatasetEvent::StateChanged:
    if (onStateChange)
      onStateChange();
    // Cancel and post come as state changes; the record's values may be different now.
    if (onDataChange && !writing_)
      onDataChange();
    break;
  case DatasetEvent::FieldChanged:
    if (writing_)
      return;
    // Another data field's change leaves a data field alone; a lookup or calculated field may
    // follow it.
    if (changed) {
      Field *mine = field();
      if (mine && changed != mine && mine->kind() == FieldKind::Data)
        return;
    }
    if (onDataChange)
      onDataChange();
    break;
  case DatasetEvent::Opened:
  case DatasetEvent::Closed:
    if (onStateChange)
      onStateChange();
    [[fallthrough]];
  case DatasetEvent::RecordChanged:
  case DatasetEvent::DataChanged:
    if (onDataChange && !writing_)
      onDataChange();
    break;
  }
}

} // namespace dz
