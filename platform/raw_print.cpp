/*
 * Hands bytes to the CUPS server in a fixed order: create the job, start its document, write,
 * finish. When starting or finishing fails, the job is cancelled so that it does not linger in the
 * queue.
 */
#include "platform/raw_print.h"

#include <cups/cups.h>

namespace dz {

qint64 SendRawJob(const QString &queue, const QString &title, const QByteArray &bytes) {
  if (queue.isEmpty())
    return -1;
  const QByteArray name = queue.toUtf8();
  const QByteArray jobTitle = title.toUtf8();
  cups_option_t *options = nullptr;
  int count = cupsAddOption("raw", "true", 0, &options);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), count, options);
  // The options are needed only for creating the job, so they are freed before the first return
  // that follows.
  cupsFreeOptions(count, options);
  if (job <= 0)
    return -1;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
    return -1;
  }
  qint64 written = 0;
  // Empty data skips the write, so 0 is also the result of an empty job that went through.
  if (bytes.isEmpty() || cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) ==
                             HTTP_STATUS_CONTINUE)
    written = bytes.size();
  // The job counts as printed only when the server took the whole document.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
    return -1;
  }
  return written;
}

} // namespace dz
