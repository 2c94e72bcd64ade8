/*
 * Dialog for choosing an encoded archive, shared by encoding and decoding. The window owns the
 * engine passed to its constructor and serves it in turn: it asks for the file name, marks that
 * work has started and supplies the archiver window. Decoding goes the other way, from the window
 * into the engine, with a file picked in a separate open dialog when one is wanted.
 */
#include "maintenance/ui/anonim_window.h"

#include "foundation/progvars.h"
#include "foundation/ui/help_key.h"
#include "maintenance/ui/sqx_form.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace dz {

namespace {

constexpr int kHelpContext = 140800;

// Each entry is one line of the memo, in UTF-8. The last entry is three literals with no comma
// between them, which the compiler joins into a single paragraph; a comma there would break it
// into lines.
const char *const kMemo[] = {
    "Kodowanie danych wykonuje się wyłącznie w celach serwisowych.",
    "",
    "Kodowanie danych tworzy plik archiwalny pozbawiony niektórych danych, np. danych",
    "osobowych pracowników i właścicieli firmy.",
    "",
    "Zakodowane archiwum można przekazać dealerowi lub producentowi",
    "programu, bez obawy o naruszenie ustawy o ochronie danych",
    "osobowych.",
    "",
    "Odkodowanie zakodowanego archiwum jest możliwe tylko w powiązaniu z pełnymi",
    "danymi.",
    "",
    "Odkodowanie w inny sposób jest absolutnie niemożliwe.",
    "",
    "Kodowanie nie zmienia: w przelewach numerów rachunków i banków, danych zleceniodawcy i płatnika "
    "oraz pierwszej linii tytułu przelewów podatkowych; danych firmy poza imionami i nazwiskami osób "
    "reprezentujących; danych banków i urzędów skarbowych; nazw logowania użytkowników.",
};

} // namespace

// Returned by reference so that a caller can install a function that answers in place of the modal
// window. While it is empty, AskStart runs the dialog itself.
std::function<bool(T_AnonimF &)> &AnonimWindowRunner() {
  static std::function<bool(T_AnonimF &)> runner;
  return runner;
}

T_AnonimF::T_AnonimF(ArchiveHost &, std::unique_ptr<T_Anonim> anonim, QWidget *parent)
    : QDialog(parent), anonim_(std::move(anonim)) {
  setObjectName(QStringLiteral("AnonimF"));
  setWindowTitle(QStringLiteral("Kodowanie danych"));
  auto *layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Wybierz plik zakodowanego archiwum:"), this);
  layout->addWidget(Label1);
  auto *row = new QHBoxLayout;
  FilenameEdit = new QLineEdit(this);
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  Label1->setBuddy(FilenameEdit);
  FilenameBtn = new QPushButton(QStringLiteral("..."), this);
  // Buttons in a QDialog are auto-default, so with the focus on this one Enter would open the file
  // dialog instead of pressing Start.
  FilenameBtn->setAutoDefault(false);
  row->addWidget(FilenameEdit, 1);
  row->addWidget(FilenameBtn);
  layout->addLayout(row);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  QStringList lines;
  for (const char *line : kMemo)
    lines << QString::fromUtf8(line);
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
  // Wide enough for the text's own line breaks; only the long closing paragraph wraps.
  int widest = 0;
  for (const QString &line : lines)
    if (line.size() <= 90)
      widest = std::max(widest, Memo1->fontMetrics().horizontalAdvance(line));
  // The 40 pixels leave room around the text, and 520 is the floor: a widest line of 600 gives
  // 640, while one of 400 gives 440 and so 520.
  Memo1->setMinimumSize(std::max(520, widest + 40), 260);
  layout->addWidget(Memo1, 1);
  Button1 = new QPushButton(QStringLiteral("&Start"), this);
  Button1->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  OpenDialog = new QFileDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setDefaultSuffix(QStringLiteral("apk"));
  OpenDialog->setNameFilter(QStringLiteral("ZENTOR zakodowane archiwum (*.apk *.spa)"));
  connect(FilenameBtn, &QPushButton::clicked, this, [this] { Browse(); });
}

T_AnonimF::~T_AnonimF() = default;

// Uses the save dialog because the name may belong to a file that does not exist yet. A name
// without a suffix gets one: "dane" becomes "dane.spa", while "dane.apk" stays as it is.
void T_AnonimF::Browse() {
  QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), FilenameEdit->text(),
                                                QStringLiteral("ZENTOR zakodowane archiwum (*.spa)"));
  if (chosen.isEmpty())
    return;
  if (QFileInfo(chosen).suffix().isEmpty())
    chosen += QStringLiteral(".spa");
  FilenameEdit->setText(QDir::toNativeSeparators(chosen));
}

// Kind 1 means the general data, any other value the firm's. Without `askFile` the engine receives
// an empty file name; with it, cancelling the choice returns false before the engine is called.
bool T_AnonimF::DecodeArchive(int kind, const QString &folder, bool askFile, const RestoreHooks &hooks) {
  QString file;
  if (askFile) {
    const EncodedNames names = EncodedNamesOf(kind, Vars().FirmNo);
    OpenDialog->setWindowTitle(
        kind == 1 ? QStringLiteral("DEKODOWANIE DANYCH OGÓLNYCH: Wybierz plik zakodowanego archiwum")
                  : QStringLiteral("DEKODOWANIE DANYCH FIRMY: Wybierz plik zakodowanego archiwum"));
    OpenDialog->setDirectory(Vars().MainDir);
    OpenDialog->selectFile(names.compressed);
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
      return false;
    file = OpenDialog->selectedFiles().first();
  }
  return anonim_->DecodeArchive(kind, folder, file, hooks, Archiver());
}

// `file` goes in as the suggestion and comes out as the choice, with forward slashes, trimmed and
// given a suffix if it has none. On Windows " C:\dane\a " comes back as "C:/dane/a.spa". A
// cancelled window leaves it unchanged; an emptied field counts as a refusal too.
bool T_AnonimF::AskStart(const QString &caption, QString &file) {
  setWindowTitle(caption);
  FilenameEdit->setText(QDir::toNativeSeparators(file));
  const bool start = AnonimWindowRunner() ? AnonimWindowRunner()(*this) : exec() == QDialog::Accepted;
  if (!start)
    return false;
  file = QDir::fromNativeSeparators(FilenameEdit->text().trimmed());
  if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
    file += QStringLiteral(".spa");
  return !file.isEmpty();
}

void T_AnonimF::WorkStarted() {
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
}

// The archiver window is made at the first request and reused afterwards. It stays owned here, so
// the returned pointer must not be deleted or kept beyond this object's life.
SqxWindow *T_AnonimF::Archiver() {
  if (!sqx_)
    sqx_ = std::make_unique<TSQXForm>(parentWidget());
  return sqx_.get();
}

void T_AnonimF::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

TAnonimF::TAnonimF(ArchiveHost &host, QWidget *parent)
    : T_AnonimF(host, std::make_unique<TAnonim>(host), parent) {
  // The engine is built before the window that takes it over, so it can learn of its view only
  // now, once the base part of the window exists.
  Anonim().SetView(this);
}

} // namespace dz
