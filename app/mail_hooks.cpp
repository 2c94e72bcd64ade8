#include "app/mail_hooks.h"

#include "app/global_instances.h"
#include "documents/mail_sending.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/save_all_dialog.h"
#include "documents/ui/send_all_dialog.h"
#include "documents/ui/send_dialog.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "shell/ui/transfer_main_window.h"

#include <QComboBox>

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
  p.selectDocument = [&preview](int index) {
    preview.NameComboBox->setCurrentIndex(index);
    preview.NameComboBoxChange();
  };
  return p;
}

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
    TfrmSaveAllFakt form(PrintoutOf(preview), PMainF->settings(), &preview);
    form.exec();
    preview.SilentPrint = false;
  };
  preview.ArrangeMailButtons();
}

void RemoveMailCommands(TBrowseF &preview) {
  preview.SendCommand = nullptr;
  preview.SendAllCommand = nullptr;
  preview.SaveAllCommand = nullptr;
}

} // namespace dz
