// The template editor's dialogs worked as a user works them.
#include "documents/ui/zml_dialogs.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace dz::test {

// Works one dialog through three refusals and one success. The steps are queued before Execute
// because Execute blocks until the dialog closes, and they run in the order they were added.
TEST(ZmlDialogs, SaveAsRefusesAndStaysOpen) {
  ScriptedUser user;
  TZMLSaveAsF dialog;
  struct Case {
    QString suffix, description, message;
  };
  const Case refused[] = {
      {QString(), QStringLiteral("niestandardowa"),
       QStringLiteral("Nazwa 0800.ZML jest zarezerwowana dla makiety standardowej")},
      {QStringLiteral("a"), QStringLiteral("Makieta standardowa"),
       QStringLiteral("Opis \"makieta standardowa\" jest zarezerwowany dla standardowych makiet")},
      {QStringLiteral("..\\x"), QStringLiteral("x"),
       QStringLiteral("Przyrostek nazwy makiety może zawierać tylko litery i cyfry")},
  };
  QStringList seen;
  ModalScript script;
  // Each step keeps its own copy of the case, as it runs later, inside Execute, when this loop is
  // over.
  for (const Case &c : refused)
    script.Then(
        "dz::TZMLSaveAsF",
        [&, c](QWidget *w) {
          auto *d = static_cast<TZMLSaveAsF *>(w);
          // The prefix comes from the file name passed to Execute and must survive the refusals.
          EXPECT_EQ(d->PrefixLbl->text(), QStringLiteral("0800"));
          d->Edit1->setText(c.suffix);
          d->OpisEdit->setText(c.description);
          d->accept();
          // accept() on a refused entry shows the message and returns with the dialog still open.
          EXPECT_TRUE(d->isVisible()) << c.suffix.toStdString();
        },
        true);
  script.Then(
      "dz::TZMLSaveAsF",
      [](QWidget *w) {
        auto *d = static_cast<TZMLSaveAsF *>(w);
        d->Edit1->setText(QStringLiteral("ab"));
        d->OpisEdit->setText(QStringLiteral("Moja"));
        d->accept();
      },
      true);
  QString path;
  EXPECT_EQ(dialog.Execute(QStringLiteral("/t/work/0800.zml"), QStringLiteral("Zapisz jako"), path),
            QDialog::Accepted);
  // The suffix goes between the prefix and the extension, in the folder of the original file.
  EXPECT_EQ(path, QStringLiteral("/t/work/0800ab.zml"));
  QStringList expected;
  for (const Case &c : refused)
    expected << c.message;
  // Comparing the whole list also proves that each refusal gave exactly one message and that the
  // accepted entry gave none.
  EXPECT_EQ(user.texts(), expected);
}

// The grey switch changes what the shade boxes show, not what is stored. The stored shades 2, 3,
// 4, 1 are chosen to differ from the displayed ones, so writing the display back would be noticed.
TEST(ZmlDialogs, PropertiesWithoutGreysKeepTheStoredShades) {
  TZMLSetF dialog;
  TZMLCfg cfg;
  cfg.LightShade = 2;
  cfg.NormalShade = 3;
  cfg.DarkShade = 4;
  cfg.LineShade = 1;
  cfg.HeaderFooter = QStringLiteral("H");
  ModalScript script;
  script.Then("dz::TZMLSetF", [](QWidget *w) {
    auto *d = static_cast<TZMLSetF *>(w);
    // The configuration holds only "H", yet the number 800 passed to Execute makes this a system
    // document, whose footer is ticked and locked. That is why "HF" comes out at the end.
    EXPECT_TRUE(d->chkFooter->isChecked()) << "a system document's footer";
    EXPECT_FALSE(d->chkFooter->isEnabled());
    d->NoGreysBox->setChecked(true);
    // The first box turns white and the line box dark, while the configuration still says 2 and 1.
    EXPECT_EQ(d->Shades[0]->currentText(), QStringLiteral("Biały"));
    EXPECT_EQ(d->Shades[3]->currentText(), QStringLiteral("Ciemny"));
    EXPECT_FALSE(d->Shades[1]->isEnabled());
    d->OpisEdit->setText(QStringLiteral("Nowy opis"));
    d->accept();
  });
  EXPECT_EQ(dialog.Execute({}, cfg, 800), QDialog::Accepted);
  EXPECT_TRUE(cfg.NoGreys);
  EXPECT_EQ((std::array<int, 4>{cfg.LightShade, cfg.NormalShade, cfg.DarkShade, cfg.LineShade}),
            (std::array<int, 4>{2, 3, 4, 1}));
  EXPECT_EQ(cfg.HeaderFooter, QStringLiteral("HF"));
  EXPECT_EQ(cfg.Description, QStringLiteral("Nowy opis"));
}

} // namespace dz::test
