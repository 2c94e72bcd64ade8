// The about box offscreen: the program's name, version and date, the dates of the program file
// and of the manual (or "?" without one), the maker's links and its keys.
#include "foundation/help.h"
#include "foundation/progvars.h"
#include "shell/about_info.h"
#include "shell/ui/about_box.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace dz;

void Touch(const QString &path, const QDateTime &when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.flush();
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

void Click(QWidget *w) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

TEST(AboutBox, ShowsTheVersionTheDatesAndTheMaker) {
  ResetProgramVars();
  QTemporaryDir dir;
  const QString program = dir.filePath("DEzozore");
  const QString manual = dir.filePath("DEzozore.chm");
  Touch(program, QDateTime(QDate(2011, 4, 28), QTime(14, 5, 33)));
  Touch(manual, QDateTime(QDate(2011, 5, 2), QTime(9, 7, 59)));

  TAboutF about([] { return QStringLiteral("https://www.glimor.pl/"); });
  QList<QUrl> opened;
  about.OpenUrl = [&opened](const QUrl &url) {
    opened << url;
    return true;
  };
  about.ProgramFile = program;
  about.ManualFile = manual;
  about.show();
  EXPECT_EQ(about.windowTitle(), QStringLiteral("O PROGRAMIE..."));
  EXPECT_EQ(about.ProductName->text(), QStringLiteral("RIzuvodiz"));
  EXPECT_EQ(about.Version->text(), QStringLiteral("4.01"));
  EXPECT_EQ(about.Version->toolTip(), QStringLiteral("numer wersji programu"));
  EXPECT_EQ(about.ProductDate->text(), QStringLiteral("28-04-2011"));
  EXPECT_EQ(about.ProductDate->toolTip(), QStringLiteral("data wersji programu"));
  // A file that is not the running program has no version of its own to show.
  EXPECT_EQ(about.lblProgram->text(), QStringLiteral("program:  z dnia 28-04-2011 godz.14:05"));
  EXPECT_EQ(about.lblPomoc->text(), QStringLiteral("instrukcja obsługi: z dnia 02-05-2011 godz.09:07"));
  EXPECT_EQ(about.Label4->text(), QStringLiteral("https://www.glimor.pl/"));
  EXPECT_EQ(about.Label7->text(), Maker().email);

  Click(about.Label4);
  Click(about.Label7);
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.glimor.pl/")));
  EXPECT_EQ(opened[1], QUrl(QStringLiteral("mailto:") + Maker().email));

  // The running program's own file carries its version.
  EXPECT_TRUE(ProgramFileDateText(QCoreApplication::applicationFilePath())
                  .startsWith(QStringLiteral("program: 4.01.")));

  // Without the manual: "?"; the box is shown again with it gone.
  QFile::remove(manual);
  about.hide();
  about.show();
  EXPECT_EQ(about.lblPomoc->text(), QStringLiteral("instrukcja obsługi: ?"));
}

TEST(AboutBox, F1OpensItsTopicAndEscapeCloses) {
  QList<int> contexts;
  const HelpHook old = SetHelpHook([&contexts](int, int context) {
    contexts << context;
    return true;
  });
  TAboutF about({});
  QTimer::singleShot(0, &about, [&about] {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&about, &f1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&about, &esc);
  });
  EXPECT_EQ(about.exec(), QDialog::Rejected);
  EXPECT_EQ(contexts, QList<int>({20800}));
  SetHelpHook(old);
}

} // namespace
