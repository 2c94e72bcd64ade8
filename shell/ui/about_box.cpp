/*
 * Builds the about box's widgets once in the constructor and refills the texts that can change in
 * FormShow, which showEvent runs at each showing. The maker's details are read at construction
 * only, while the version, the dates and the web address are read anew. The two links are plain
 * labels: an event filter turns a left click on them into Label4Click or Label7Click, and both go
 * through the replaceable OpenUrl. ProgramFile and ManualFile have to be set before the box is
 * shown, since FormShow reads them then.
 */
#include "shell/ui/about_box.h"

#include "foundation/exception_handler.h"
#include "foundation/help.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/help_key.h"
#include "platform/error.h"
#include "shell/about_info.h"
#include "shell/splash_background.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace dz {

namespace {

// The text can be selected with the mouse so that the user can copy it, for instance the version
// number. An empty hint leaves the label without a tooltip.
QLabel *Panel(QWidget *parent, const char *name, const QString &hint) {
  auto *l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setToolTip(hint);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// The label only looks like a link: it holds plain text and opens nothing by itself. A label made
// here reacts to clicks only once the dialog's event filter is installed on it.
QLabel *Link(QWidget *parent, const char *name, const QString &text) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

} // namespace

TAboutF::TAboutF(std::function<QString()> webPage, QWidget *parent)
    : QDialog(parent), webPage_(std::move(webPage)) {
  setObjectName(QStringLiteral("AboutF"));
  setWindowTitle(QStringLiteral("O PROGRAMIE..."));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  // A default that callers may replace after construction. An empty function is allowed too: the
  // click methods test for it and then do nothing.
  OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

  auto *raised = new QFrame(this);
  raised->setFrameStyle(QFrame::Panel | QFrame::Raised);

  ProgramIcon = new QLabel(raised);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setFixedSize(64, 64);
  ProgramIcon->setScaledContents(true);

  ProductName = Panel(raised, "ProductName", {});
  ProductName->setAlignment(Qt::AlignCenter);
  // The size is taken from the label's own font, so the name stays half as large again as the
  // other texts: 10 pt gives 15 pt.
  QFont big = ProductName->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  ProductName->setFont(big);
  Version = Panel(raised, "Version", QStringLiteral("numer wersji programu"));
  ProductDate = Panel(raised, "ProductDate", QStringLiteral("data wersji programu"));

  Aktualizacje = new QGroupBox(QStringLiteral("Aktualizacje"), raised);
  lblProgram = new QLabel(Aktualizacje);
  lblProgram->setObjectName(QStringLiteral("lblProgram"));
  lblPomoc = new QLabel(Aktualizacje);
  lblPomoc->setObjectName(QStringLiteral("lblPomoc"));
  auto *updates = new QVBoxLayout(Aktualizacje);
  updates->addWidget(lblProgram);
  updates->addWidget(lblPomoc);

  const MakerDetails &maker = Maker();
  MakerName = new QLabel(maker.name, raised);
  MakerAddress = new QLabel(maker.address, raised);
  MakerPhone = new QLabel(maker.phone + QStringLiteral(", ") + maker.fax, raised);
  // Calling an empty std::function throws, so webPage_ is tested here and again in FormShow;
  // without it the link's text stays empty.
  Label4 = Link(raised, "Label4", webPage_ ? webPage_() : QString());
  Label7 = Link(raised, "Label7", maker.email);
  // Needed for the links to work: it routes the labels' mouse events through eventFilter, which
  // tells the two apart by pointer.
  for (QLabel *l : {Label4, Label7})
    l->installEventFilter(this);

  // The icon spans the three rows of column 0 and the name spans columns 1 to 4. Below the name,
  // only the value columns 2 and 4 stretch, so the captions keep their natural width.
  auto *head = new QGridLayout;
  head->addWidget(ProgramIcon, 0, 0, 3, 1);
  head->addWidget(ProductName, 0, 1, 1, 4);
  head->addWidget(new QLabel(QStringLiteral("Wersja nr"), raised), 1, 1);
  head->addWidget(Version, 1, 2);
  head->addWidget(new QLabel(QStringLiteral("z dnia"), raised), 1, 3);
  head->addWidget(ProductDate, 1, 4);
  head->setColumnStretch(2, 1);
  head->setColumnStretch(4, 1);

  auto *inner = new QVBoxLayout(raised);
  inner->addLayout(head);
  inner->addWidget(Aktualizacje);
  for (QLabel *l : {MakerName, MakerAddress, MakerPhone, Label4, Label7})
    inner->addWidget(l);

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addStretch();

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(raised);
  layout->addLayout(buttons);
  // Ties the dialog to its size hint: it follows the texts that FormShow fills in later, and the
  // user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutF::showEvent(QShowEvent *event) {
  FormShow();
  QDialog::showEvent(event);
}

void TAboutF::FormShow() {
  const ProgramVars &v = Vars();
  Version->setText(v.ProgramVersion);
  ProductDate->setText(AboutDateText(v.BuildDate));
  ProductName->setText(v.ProductPrefix);
  // The picture is looked for only while the label has none, so once loaded it is kept. After a
  // failed search or load the next showing tries again.
  if (ProgramIcon->pixmap().isNull()) {
    // Without the picture the box shows none.
    const QString logo = StartupLogoPicture(QCoreApplication::applicationDirPath());
    if (!logo.isEmpty())
      ProgramIcon->setPixmap(QPixmap(logo));
  }
  if (webPage_)
    Label4->setText(webPage_());
  lblProgram->setText(ProgramFileDateText(ProgramFile));
  lblPomoc->setText(ManualDateText(ManualFile));
}

// Opens exactly the text the label shows, so what the user sees and what is opened cannot differ.
// The e-mail link instead takes its target from MakerMailLink, not from its label.
void TAboutF::Label4Click() {
  if (OpenUrl)
    OpenUrl(QUrl(Label4->text()));
}

void TAboutF::Label7Click() {
  if (OpenUrl)
    OpenUrl(QUrl(MakerMailLink()));
}

// A key that HelpKey handles stops here. The rest must reach QDialog, which closes the box on
// Escape.
void TAboutF::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

// Acts on the release of the left button and returns true, so the label does not see that event.
// Everything else goes on to the base class, without which the labels' other events would bypass
// its handling.
bool TAboutF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    if (watched == Label4) {
      Label4Click();
      return true;
    }
    if (watched == Label7) {
      Label7Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace dz
