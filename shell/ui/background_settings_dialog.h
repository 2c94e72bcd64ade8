// "Ustawienia tła": the user picks the background picture and its contrast; OK applies both to the
// background window and keeps them in the user's settings, "Powrót" changes nothing.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

namespace dz {

class T_SplashF;

class TfrmSetTlo : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSetTlo(T_SplashF *background);

  QSlider *TrackBar = nullptr; // 0..64
  QLabel *Image1 = nullptr;    // preview
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr; // "Powrót"
  QPushButton *Button1 = nullptr;   // "Zmień tło"
  QPushButton *Button2 = nullptr;   // "Standardowe"

  // The picture file the dialog holds now.
  const QString &PictureFile() const { return pictureFile_; }
  // Shows a picture in the preview and makes it the dialog's file.
  void SetPictureFile(const QString &file);

  void FormShow();
  void Button1Click();
  void Button2Click();
  void OKBtnClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  T_SplashF *background_;
  QString pictureFile_;
};

} // namespace dz
