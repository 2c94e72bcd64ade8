/*
 * Signs a PDF in two passes. First qpdf adds the signature dictionary, its widget and the form
 * field, and writes the file with placeholders for the byte range and the signature. Then the
 * written file is read back as plain bytes, the real range is filled in, everything outside the
 * signature placeholder is signed, and the signature goes into its place. The range must be
 * patched before signing because it lies within the signed bytes, and no patch may change the
 * file's length.
 */
#include "platform/pdf_signature.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace dz {

namespace {

// Room for the signature (hexadecimal in the file: twice as many digits).
constexpr size_t kSignatureRoom = 8192;
// Stands for the three numbers not yet known. Each has ten digits, so together with the leading "0
// " there are 34 characters between the brackets, enough for offsets of up to ten digits.
const std::string kRangeMark = "9999999999 9999999999 9999999999";

[[noreturn]] void Fail(const QString &detail) {
  throw Error(QStringLiteral("Nie udało się podpisać pliku PDF"), detail);
}

// Empties OpenSSL's error queue into text, oldest error first and one to a line, so that a later
// failure does not report these errors again.
QString OpenSslText() {
  QString text;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    text += QString::fromLatin1(buf) + QLatin1Char('\n');
  }
  return text;
}

// Returns the DER form of a CMS signature that does not contain the data itself. The binary flag
// keeps OpenSSL from translating line ends, which would make the digest differ from the file's
// bytes. The memory BIO reads data in place, so data must outlive it.
QByteArray Sign(const QByteArray &data, X509 *certificate, EVP_PKEY *key) {
  BIO *in = BIO_new_mem_buf(data.constData(), int(data.size()));
  CMS_ContentInfo *cms =
      in ? CMS_sign(certificate, key, nullptr, in, CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP) : nullptr;
  BIO_free(in);
  if (cms == nullptr)
    Fail(OpenSslText());
  // A null pointer makes i2d allocate the buffer, which is ours to free once copied.
  unsigned char *der = nullptr;
  const int n = i2d_CMS_ContentInfo(cms, &der);
  CMS_ContentInfo_free(cms);
  if (n <= 0)
    Fail(OpenSslText());
  QByteArray out(reinterpret_cast<const char *>(der), n);
  OPENSSL_free(der);
  return out;
}

} // namespace

// The certificate and the key stay the caller's: neither is freed here.
void WritePdfSignature(const QString &input, const QString &output, X509 *certificate, EVP_PKEY *key,
                       const QString &filter, const QString &signer, const QDateTime &signingTime,
                       bool visible) {
  const std::string in = QFile::encodeName(input).toStdString();
  const std::string out = QFile::encodeName(output).toStdString();
  try {
    QPDF pdf;
    pdf.processFile(in.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty())
      Fail(QStringLiteral("no pages"));
    QPDFObjectHandle page = pages.front().getObjectHandle();

    QPDFObjectHandle sig = QPDFObjectHandle::newDictionary();
    sig.replaceKey("/Type", QPDFObjectHandle::newName("/Sig"));
    sig.replaceKey("/Filter", QPDFObjectHandle::newName("/" + filter.toStdString()));
    sig.replaceKey("/SubFilter", QPDFObjectHandle::newName("/adbe.pkcs7.detached"));
    sig.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(signer.toStdString()));
    const QDateTime utc = signingTime.toUTC();
    sig.replaceKey("/M", QPDFObjectHandle::newString(
                             ("D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")) + "Z").toStdString()));
    sig.replaceKey("/ByteRange", QPDFObjectHandle::parse("[0 " + kRangeMark + "]"));
    sig.replaceKey("/Contents", QPDFObjectHandle::newString(std::string(kSignatureRoom, '\0')));
    // Made indirect so that the widget can refer to it through /V.
    QPDFObjectHandle sigRef = pdf.makeIndirectObject(sig);

    QPDFObjectHandle widget = QPDFObjectHandle::newDictionary();
    widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    widget.replaceKey("/FT", QPDFObjectHandle::newName("/Sig"));
    widget.replaceKey("/Rect", QPDFObjectHandle::parse(visible ? "[0 0 420 100]" : "[0 0 0 0]"));
    widget.replaceKey("/F", QPDFObjectHandle::newInteger(132));
    widget.replaceKey("/T", QPDFObjectHandle::newUnicodeString("Podpis1"));
    widget.replaceKey("/V", sigRef);
    widget.replaceKey("/P", page);
    QPDFObjectHandle widgetRef = pdf.makeIndirectObject(widget);

    // Annotations already on the page are kept and the widget is added after them; a new array is
    // made just when there is none. The form and its fields below are treated the same way.
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) {
      annots = QPDFObjectHandle::newArray();
      page.replaceKey("/Annots", annots);
    }
    annots.appendItem(widgetRef);
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle form = root.getKey("/AcroForm");
    if (!form.isDictionary()) {
      form = QPDFObjectHandle::newDictionary();
      root.replaceKey("/AcroForm", form);
    }
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (!fields.isArray()) {
      fields = QPDFObjectHandle::newArray();
      form.replaceKey("/Fields", fields);
    }
    fields.appendItem(widgetRef);
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));

    QPDFWriter writer(pdf, out.c_str());
    // Inside a compressed object stream the placeholders could not be found by searching the
    // file's bytes.
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setPreserveEncryption(false);
    writer.write();
  } catch (const Error &) {
    // An Error from Fail above passes on with its own detail, ahead of the general handler.
    throw;
  } catch (const std::exception &e) {
    Fail(QString::fromLocal8Bit(e.what()));
  }

  QFile file(output);
  if (!file.open(QIODevice::ReadWrite))
    Fail(file.errorString());
  QByteArray bytes = file.readAll();
  const qsizetype mark = bytes.indexOf(QByteArray::fromStdString(kRangeMark));
  const QByteArray zeros(qsizetype(kSignatureRoom * 2), '0');
  const qsizetype contents = bytes.indexOf("<" + zeros + ">");
  const qsizetype open = mark < 0 ? -1 : bytes.lastIndexOf('[', mark);
  const qsizetype close = mark < 0 ? -1 : bytes.indexOf(']', mark);
  // A second run of the same zeros would leave it unclear which one is the signature's place, so
  // it is refused like a missing one.
  if (open < 0 || close < 0 || contents < 0 || bytes.indexOf("<" + zeros + ">", contents + 1) >= 0)
    Fail(QStringLiteral("placeholders not found"));
  // The signed parts are the bytes before "<" and those from just after ">". With a = 1000 the
  // placeholder takes 16384 digits and two brackets, so b = 17386; a file of 20000 bytes then gets
  // the range "0 1000 17386 2614".
  const qsizetype a = contents, b = contents + zeros.size() + 2;
  QByteArray range = QStringLiteral("0 %1 %2 %3").arg(a).arg(b).arg(bytes.size() - b).toLatin1();
  if (range.size() > close - open - 1)
    Fail(QStringLiteral("byte range too long"));
  // Blanks fill the rest of the brackets, so that every later offset, those in the cross-reference
  // table included, stays valid.
  range = range.leftJustified(close - open - 1, ' ');
  bytes.replace(open + 1, range.size(), range);
  const QByteArray signature = Sign(bytes.left(a) + bytes.mid(b), certificate, key);
  if (size_t(signature.size()) > kSignatureRoom)
    Fail(QStringLiteral("signature too long"));
  // Zeros fill the unused room; DER carries its own length, so a reader can tell where the
  // signature ends. A signature of 2000 bytes gives 4000 digits and 12384 zeros of filling. The
  // replacement starts at a + 1 to keep the "<".
  const QByteArray hex = signature.toHex().leftJustified(zeros.size(), '0');
  bytes.replace(a + 1, hex.size(), hex);
  // The length has not changed, so writing from the start covers the whole file and nothing needs
  // cutting off.
  if (!file.seek(0) || file.write(bytes) != bytes.size() || !file.flush())
    Fail(file.errorString());
}

} // namespace dz
