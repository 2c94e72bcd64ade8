// Writes the run view of documents/rtf_reader.h back to RTF in code page 1250, in the part of RTF the
// reader understands: a font table (\fcharset238), a colour table, paragraph alignment, indents and
// bullets, and per run the face, size, colour, bold, italic and underline. A character that code page
// 1250 lacks is written as \uN followed by '?'.
#pragma once

#include "documents/rtf_reader.h"

#include <QByteArray>

class QTextDocument;

namespace dz {

QByteArray WriteRtf(const RtfDocument &document);
QByteArray WriteRtf(const QTextDocument &document);

} // namespace dz
