// The row "Domyślne" … "&Zamknij" that closes the coordinate and narrow-part dialogs.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace dz {

// Creates both buttons as children of the dialog and hands them back through the references,
// overwriting the pointers held there. Closing is wired to accept here, while the caller connects
// the defaults button itself and adds the returned row to its layout.
inline QHBoxLayout *DefaultsAndCloseRow(QDialog *dialog, QPushButton *&defaults, QPushButton *&close) {
  defaults = new QPushButton(QStringLiteral("Domyślne"), dialog);
  defaults->setObjectName(QStringLiteral("DomyslneBtn"));
  defaults->setToolTip(QStringLiteral("Przywróć domyślne współrzedne formularza"));
  close = new QPushButton(QStringLiteral("&Zamknij"), dialog);
  close->setObjectName(QStringLiteral("ZamknijBtn"));
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  auto *row = new QHBoxLayout;
  row->addWidget(defaults);
  row->addStretch();
  row->addWidget(close);
  return row;
}

} // namespace dz
