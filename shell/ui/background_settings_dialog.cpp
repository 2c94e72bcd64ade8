/*
 * Lets the user try out a background picture and a contrast, and applies them only on OK. FormShow
 * loads the saved values at each showing; the two picture buttons then change just the preview and
 * pictureFile_, both through SetPictureFile. OKBtnClick passes the choice to the background window
 * and writes it to the settings reached through PMainF. PMainF may be null: defaults are then used
 * and nothing is saved.
 */
#include "shell/ui/background_settings_dialog.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "shell/splash_background.h"
#include "shell/ui/splash_window.h"
#include "shell/ui/transfer_main_window.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace dz {

// The background window is also the dialog's parent. It must not be null, since OKBtnClick uses it
// without a test.
TfrmSetTlo::TfrmSetTlo(T_SplashF *background) : QDialog(background), background_(background) {
  setObjectName(QStringLiteral("frmSetTlo"));
  setWindowTitle(QStringLiteral("Ustawienia tła"));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Kontrast"), this));
  TrackBar = new QSlider(Qt::Horizontal, this);
  TrackBar->setRange(0, 64);
  TrackBar->setValue(64);
  layout->addWidget(TrackBar);
  Image1 = new QLabel(this);
  Image1->setFixedSize(320, 200);
  // The picture is stretched to the label's 320 x 200, so the preview does not keep its
  // proportions.
  Image1->setScaledContents(true);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(Image1, 0, Qt::AlignCenter);

  auto *buttons = new QHBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Zmień tło"), this);
  Button2 = new QPushButton(QStringLiteral("Standardowe"), this);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetTlo::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

// The path is remembered even if the picture cannot be loaded; the preview then keeps the one it
// had.
void TfrmSetTlo::SetPictureFile(const QString &file) {
  pictureFile_ = file;
  QPixmap pix;
  if (pix.load(file))
    Image1->setPixmap(pix);
}

void TfrmSetTlo::FormShow() {
  Settings *settings = PMainF ? &PMainF->settings() : nullptr;
  TrackBar->setValue(
      settings ? settings->ReadUserInteger(QStringLiteral("PMainF"), QStringLiteral("Kontrast"), 1, 64) : 64);
  QString file =
      settings ? settings->ReadUserString(QStringLiteral("PMainF"), QStringLiteral("Pulpit"), 1, QString())
               : QString();
  // Only an empty path falls back to the standard picture. A saved file that no longer exists is
  // not taken over, and the preview and pictureFile_ stay as they were.
  if (file.isEmpty())
    file = StandardBackgroundPicture(Vars().MainDir);
  if (!file.isEmpty() && QFileInfo::exists(file))
    SetPictureFile(file);
}

void TfrmSetTlo::Button1Click() {
  // Given a file as the start, the file dialog opens in that file's folder. Cancelling returns an
  // empty name and leaves the choice unchanged.
  const QString start = pictureFile_.isEmpty() ? QDir::homePath() : pictureFile_;
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Zmień tło"), start,
                                                    QStringLiteral("Obrazy (*.png *.bmp *.jpg *.jpeg)"));
  if (!file.isEmpty())
    SetPictureFile(QDir::toNativeSeparators(file));
}

void TfrmSetTlo::Button2Click() {
  const QString file = StandardBackgroundPicture(Vars().MainDir);
  if (file.isEmpty()) {
    ErrorMsg(QStringLiteral("Nie można odczytać tła standardowego"));
    return;
  }
  SetPictureFile(file);
}

// The window gets the converted alpha, but the settings keep the raw slider position, because
// FormShow puts the saved number straight back on the slider: 40 is stored as 40.
void TfrmSetTlo::OKBtnClick() {
  const int p = TrackBar->value();
  background_->SetAlpha(BackgroundAlphaForTrackBar(p));
  QPixmap pix;
  // The file is loaded afresh, and the window keeps its present picture if that fails.
  if (!pictureFile_.isEmpty() && pix.load(pictureFile_))
    background_->SetPicture(pix);
  if (PMainF) {
    Settings &settings = PMainF->settings();
    settings.WriteUserInteger(QStringLiteral("PMainF"), QStringLiteral("Kontrast"), 1, p);
    // An empty path may be stored as well; the next FormShow reads it as a request for the
    // standard picture.
    settings.WriteUserString(QStringLiteral("PMainF"), QStringLiteral("Pulpit"), 1, pictureFile_);
  }
  accept();
}

} // namespace dz
