/*
 * Gives the preview its commands for mailing and saving documents. Each opens a form on a snapshot
 * of the preview's state, inside a PdfOutputScope that fills the shared PDF output for the form's
 * life and empties it afterwards. The mail commands first check the connection and the configured
 * server, while saving to disk needs neither. Without a main window the commands do nothing.
 */
#include "app/mail_hooks.h"

#include "app/global_instances.h"
#include "documents/mail_sending.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/podpis_pdf_dialog.h"
#include "documents/ui/save_all_dialog.h"
#include "documents/ui/send_all_dialog.h"
#include "documents/ui/send_dialog.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "printing/pdf_printing.h"
#include "shell/ui/transfer_main_window.h"

#include <QComboBox>
#include <QDir>
#include <QScopedValueRollback>

namespace dz {

namespace {

MailPrintout PrintoutOf(TBrowseF &preview) {
  MailPrintout p;
  p.kind = preview.Kind;
  p.pageFile = preview.PageFile;
  p.pages = preview.Pages;
  for (int i = 0; i < preview.NameComboBox->count(); ++i)
    p.runItems << preview.NameComboBox->itemText(i);
  p.productPrefix = Vars().ProductPrefix;
  p.firmName = Vars().FirmName;
  p.makerPage = PMainF ? PMainF->MakerWebPage() : QString();
  // The one member that acts on the live preview later. The change handler is called outright, so
  // it runs even when the index is already the current one.
  p.selectDocument = [&preview](int index) {
    preview.NameComboBox->setCurrentIndex(index);
    preview.NameComboBoxChange();
  };
  return p;
}

// The preview's PDF output for one mail or save-all form: each page file printed silently to its
// PDF file, protected unless it is to be signed; the signing dialog once, its PIN forgotten when
// the form closes.
class PdfOutputScope {
public:
  explicit PdfOutputScope(TBrowseF &preview) : preview_(preview) {
    MailPdfOutput &pdf = PdfOutputForMail();
    pdf.checkPrinter = [] {
      TBrowseF::CheckPdfPrinter();
      return true;
    };
    // A ChooseSigning set on the preview replaces the signing dialog; SignFile and EndSigning are
    // tested in the same way, each on its own.
    pdf.askSignature = [this] {
      return preview_.ChooseSigning ? preview_.ChooseSigning()
                                    : preview_.SigningDialog().Execute() == QDialog::Accepted;
    };
    pdf.savePdf = [this](const QString &pageFile, bool forSigning, bool saveAllRun) {
      // The marks belong to the whole program, so the rollbacks put them back on return and on a
      // throw alike. For a mail whose file will be signed they read mailRun true, saveAllRun
      // false, pdfSecurity false.
      PdfRunMarks &marks = ProgramPdfPrinting().Marks();
      QScopedValueRollback mail(marks.mailRun, !saveAllRun);
      QScopedValueRollback saveAll(marks.saveAllRun, saveAllRun);
      QScopedValueRollback security(marks.pdfSecurity, !forSigning);
      // The preview is pointed at the requested page file for this one call.
      QScopedValueRollback shown(preview_.PageFile, pageFile);
      try {
        return preview_.SaveAsPdf(false, PdfFileName(pageFile));
      } catch (const Abort &) {
        // An Abort becomes an Error naming the PDF file, so the failure carries a text.
        throw Error(QStringLiteral("Nie udało się zapisać wydruku w pliku PDF: ") +
                    QDir::toNativeSeparators(PdfFileName(pageFile)));
      }
    };
    pdf.sign = [this](const QString &file) {
      return preview_.SignFile ? preview_.SignFile(file) : preview_.SigningDialog().SignPdf(file);
    };
  }
  ~PdfOutputScope() {
    // The callbacks hold this object, so they are dropped before it goes.
    PdfOutputForMail() = MailPdfOutput();
    if (preview_.EndSigning)
      preview_.EndSigning();
    else
      preview_.SigningDialog().EndRun();
  }

private:
  TBrowseF &preview_;
};

// Both mail commands: the connection, then the server; the form is the preview's for its showing.
template <typename Form> void MailCommand(TBrowseF &preview) {
  if (!PMainF)
    return;
  RequireInternet();
  Settings &settings = PMainF->settings();
  if (MailServerMissing(settings)) {
    ErrorMsg(kMissingMailServer);
    return;
  }
  // Made before the form and so destroyed after it: the PDF callbacks stay usable for the form's
  // whole life.
  PdfOutputScope pdf(preview);
  Form form(PrintoutOf(preview), settings, &preview);
  form.exec();
}

} // namespace

void InstallMailCommands(TBrowseF &preview) {
  preview.SendCommand = [&preview] { MailCommand<TfrmSend>(preview); };
  preview.SendAllCommand = [&preview] { MailCommand<TfrmSendAllFakt>(preview); };
  preview.SaveAllCommand = [&preview] {
    if (!PMainF)
      return;
    PdfOutputScope pdf(preview);
    TfrmSaveAllFakt form(PrintoutOf(preview), PMainF->settings(), &preview);
    form.exec();
  };
  preview.ArrangeMailButtons();
}

void RemoveMailCommands(TBrowseF &preview) {
  preview.SendCommand = nullptr;
  preview.SendAllCommand = nullptr;
  preview.SaveAllCommand = nullptr;
}

} // namespace dz
