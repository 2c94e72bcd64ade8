// A PDF file rewritten so that it may be printed in full quality but neither copied from nor
// changed: AES-128 with an empty user password (anyone may open it) and a random owner password
// that lives only for the rewrite. Also tells whether a file is encrypted.
#pragma once

#include <QString>

namespace dz {

// Writes the protected copy of `input` to `output` (a different file). A file that is not a PDF
// or cannot be written raises dz::Error with a Polish text.
void ProtectPdf(const QString &input, const QString &output);

// True when the PDF file is encrypted; a file that cannot be read as a PDF raises dz::Error.
bool IsEncryptedPdf(const QString &file);

} // namespace dz
