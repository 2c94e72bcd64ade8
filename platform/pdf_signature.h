// A detached PKCS#7 signature in a PDF file: an AcroForm with SigFlags 3, an invisible signature
// widget on the first page and the signature dictionary, the file written with fixed-width
// placeholders whose byte ranges are then signed (OpenSSL CMS, detached and binary, with the
// signing time) and patched in the written bytes.
#pragma once

#include <QDateTime>
#include <QString>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace dz {

// Writes the signed copy of `input` to `output`. `filter` names the signature handler, `signer`
// is the signature's /Name; a visible signature takes a 420 × 100 box in the page's corner. Failures raise
// dz::Error (its detail: the library's text).
void WritePdfSignature(const QString &input, const QString &output, X509 *certificate, EVP_PKEY *key,
                       const QString &filter, const QString &signer, const QDateTime &signingTime,
                       bool visible = false);

} // namespace dz
