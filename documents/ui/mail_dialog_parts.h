// What the two send dialogs share: their format list with the stored choice, and a message's
// transfer shown on their status bar and progress bar.
#pragma once

#include "platform/curl_transfer.h"

#include <QStringList>
#include <cstdint>

class QComboBox;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace dz {

class Settings;

// "HTML", "PDF", "PDF (podpis elektroniczny)": the formats a printout is attached in, in the order
// of the numbers stored under "Format".
QStringList MailFormats();
// The format list, named and with its tip.
QComboBox *NewMailFormatBox(QWidget *parent);
// Fills the list and chooses the format stored under "Format" of [SMTP] (the first when the stored
// one is not on the list).
void ShowMailFormats(QComboBox &box, const QStringList &formats, Settings &settings);
// The transfer's events: the connection on the status bar, the part of `expected` sent on the bar
// (half when the size is not known), the window kept alive while the message goes; `stop` set by
// the dialog breaks it off.
TransferEvents MailDialogEvents(QStatusBar &status, QProgressBar &bar, const int64_t &expected,
                                const bool &stop);

} // namespace dz
