// The program's windows on a 1024x768 screen at the default font: every list window's column
// titles and every record page's captions shown whole (the four panels of the transfers too), no
// raw field name as a title, every window within the screen, the symbol library by the register
// that asked for it with its title whole, a question box as wide as its caption, and a main
// window that keeps one width. The Alt keys of each record page are checked on the way.
#include "main_window_fixture.h"

#include "documents/ui/zml_manager_window.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/message_boxes.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/title_library_window.h"
#include "registers/ui/transfer_window.h"
#include "reports/ui/zestaw_window.h"
#include "support/window_checks.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

// The same size that main() writes into the platform's configuration file. Change the two
// together, or the windows are judged against a screen they are not on.
const QRect kScreen(0, 0, 1024, 768);

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The rows of a list whose text is wider than its column.
QStringList CutCells(QTableView *grid) {
  // Gathers one line per cut cell instead of stopping at the first, so a failing run names them
  // together.
  QStringList faults;
  QAbstractItemModel *m = grid->model();
  for (int c = 0; c < m->columnCount(); ++c)
    for (int r = 0; r < m->rowCount(); ++r) {
      const QString text = m->index(r, c).data().toString();
      // Six pixels are added to the width of the text itself: a text 100 wide needs 106, so a
      // column of 105 is reported and one of 106 is not.
      const int needs = grid->fontMetrics().horizontalAdvance(text) + 6;
      // A hidden column is passed over, since nobody sees its texts and its width says nothing.
      if (!grid->isColumnHidden(c) && grid->columnWidth(c) < needs)
        faults << QStringLiteral("\"%1\": %2 wide, its text needs %3")
                      .arg(text)
                      .arg(grid->columnWidth(c))
                      .arg(needs);
    }
  return faults;
}

// The checks record what they find in one list and go on, so a single run reports the faults of
// several windows. The tests look at that list after Run has returned.
class ScreenLayouts : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }

  // Starts empty for each test, as googletest makes a new fixture object for every one of them.
  QStringList faults;

  // What is wrong with what the window shows now.
  void Check(QWidget *w, const QString &what) {
    // Judges the window in its present state, so the caller has to bring the wanted page or panel
    // to the front first. The prefix tells which one a fault belongs to.
    for (const QString &f : CrampedTexts(w))
      faults << what + ": " + f;
    for (const QString &f : AcceleratorClashes(w))
      faults << what + ": " + f;
    // The numbers in the message are those of the frame, title bar and borders included, not of
    // the client area.
    if (Outside(w, kScreen))
      faults << what + QStringLiteral(": outside the screen at %1,%2 %3x%4")
                           .arg(w->frameGeometry().x())
                           .arg(w->frameGeometry().y())
                           .arg(w->frameGeometry().width())
                           .arg(w->frameGeometry().height());
  }
  // The list page, then the record page when the window has one.
  void CheckRegister(TLForm *w, const QString &what) {
    // Callers pass the result of a cast straight in, so a window of another type arrives here as
    // null as well and is recorded as a fault instead of crashing the run.
    if (w == nullptr) {
      faults << what + ": did not open";
      return;
    }
    w->SetActivePage(w->Lista);
    Check(w, what + " (lista)");
    // A window that is a TLForm but not a TLPRForm has no record page to look at, and its check
    // ends with the list.
    if (auto *p = qobject_cast<TLPRForm *>(w)) {
      p->SetActivePage(p->Pozycja);
      if (auto *t = qobject_cast<TNPrzelewF *>(w)) {
        // The panels share one place on the record page and one is visible at a time, so each is
        // brought up in turn. The whole window is measured every time, and the panel's object name
        // goes into the message.
        for (int i = 0; i < t->PanelStack->count(); ++i) {
          t->PanelStack->setCurrentIndex(i);
          Check(w, what + " (" + t->PanelStack->currentWidget()->objectName() + ")");
        }
      } else {
        Check(w, what + " (pozycja)");
      }
      // Looked at once, after the panels; for the transfers this is with the last panel in front.
      // The casts give the list a single element type, which the loop needs.
      for (QWidget *b : {static_cast<QWidget *>(p->OKBtn), static_cast<QWidget *>(p->AnulujBtn)})
        if (const QString why = NotSeenWhole(b); !why.isEmpty())
          faults << what + " (pozycja): " + b->objectName() + " " + why;
      // Leaves the window on its list, where callers go on from: the reports test measures the
      // cells of the list right after this call.
      p->SetActivePage(p->Lista);
    }
  }
};

TEST_F(ScreenLayouts, EveryListWindowAndRecordPageShowsItsTextsWholeOnTheScreen) {
  // Filled while the program runs and examined afterwards, because the window it is read from is
  // deleted before Run returns.
  QStringList firmTitles;
  Run({}, [&] {
    // Each row gives the action that opens a register, the kind by which the open window is found
    // again, and the name used in messages.
    for (auto [action, kind, name] :
         {std::tuple{PMainF->PrzelewyBtn, RegisterKind::Przelewy, "PRZELEWY"},
          std::tuple{PMainF->KontrahenciBtn, RegisterKind::Kontrahenci, "KONTRAHENCI"},
          std::tuple{PMainF->UrzedyBtn, RegisterKind::Urzedy, "URZĘDY"},
          std::tuple{PMainF->BankiBtn, RegisterKind::Banki, "BANKI"}}) {
      // The banks register is shown modally for browsing: it is looked at while it waits.
      const bool modal = kind == RegisterKind::Banki;
      // The answer has to be queued before the action is triggered: a modal window holds trigger()
      // until it is closed, so code placed after it would come too late.
      if (modal)
        modalAnswers.push_back([this, title = name](QWidget *m) { // clang 14 captures no binding
          CheckRegister(qobject_cast<TLForm *>(m), U(title));
          // Closing ends the modal wait. It is done even when the cast above gave null, or the run
          // would stay inside the window.
          m->close();
        });
      action->trigger();
      // When trigger() returns here the modal window has already been checked and closed, so there
      // is nothing left to look up.
      if (modal)
        continue;
      ListWindow *list = PMainF->RegisterWindow(kind);
      // A register that did not open gives null, which CheckRegister reports under this name.
      CheckRegister(list ? qobject_cast<TLForm *>(list->Widget()) : nullptr, U(name));
      if (list)
        list->Widget()->close();
    }
    // Made directly and not through the main window, so the test has to close and delete it
    // itself.
    TFirmF *firms = NewFirmWindow();
    firms->ShowModeless();
    CheckRegister(firms, QStringLiteral("FIRMY"));
    // Titles are taken from the model's header, so a raw field name is found even in a column that
    // is hidden or out of view.
    for (int i = 0; i < firms->LGrid->gridModel()->columnCount(); ++i)
      firmTitles << firms->LGrid->gridModel()->headerData(i, Qt::Horizontal).toString();
    firms->close();
    delete firms;
    // The factory may be unset, and calling an empty one would throw; the users window is examined
    // when there is one.
    if (PMainF->UsersWindowFactory) {
      TLForm *users = PMainF->UsersWindowFactory();
      users->ShowModeless();
      CheckRegister(users, QStringLiteral("UŻYTKOWNICY"));
      users->close();
      delete users;
    }
  });
  // An empty list of faults means something only if the checks above were reached, so this is
  // required before it is looked at.
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
  EXPECT_FALSE(firmTitles.contains(QStringLiteral("NazwaPelna"))) << firmTitles.join(", ").toStdString();
}

TEST_F(ScreenLayouts, TheReportsWindowShowsItsRecordPageAndNamesWhole) {
  // Both results start at their failing values: if the register, the menu item or the window does
  // not come up, the expectations at the end fail without further code.
  QString posted;
  bool edited = false;
  Run({}, [&] {
    // The print menu of an empty register has nothing to print: one transfer first.
    FolderDatabase(Vars().FirmDir)
        .exec(U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                "\"Nazwa odbiorcy 1\") VALUES (0, 'P', ?, 10000, 'PLN', 'Hurtownia')"),
              {Vars().mainCurDate.toString(Qt::ISODate)});
    // "Zestawienia" of the transfers register, shown modally: its record page and its list, whose
    // names are shown whole; Alt+O posts the record page.
    PMainF->PrzelewyBtn->trigger();
    if (ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy)) {
      auto *transfers = qobject_cast<TLForm *>(list->Widget());
      // Queued before the menu is used, because the item below opens a modal window and returns
      // after it is closed.
      modalAnswers.push_back([&](QWidget *m) {
        auto *z = qobject_cast<TZestawF *>(m);
        CheckRegister(z, QStringLiteral("ZESTAWIENIA"));
        // A window of another type has been recorded as a fault by now; it still must be closed to
        // end the modal wait.
        if (z == nullptr) {
          m->close();
          return;
        }
        // CheckRegister has put the list page back in front, so the column widths are those of the
        // list as shown.
        for (const QString &f : CutCells(z->LGrid))
          faults << QStringLiteral("ZESTAWIENIA: ") + f;
        z->OpenRecord();
        z->NazwaEdit->setFocus();
        // Selecting the old content makes the typed name replace it instead of being inserted into
        // it.
        z->NazwaEdit->selectAll();
        QTest::keyClicks(z->NazwaEdit, U("Moje zestawienie"));
        // Has to be read before OK, which posts the record and so ends the editing.
        edited = z->TableEditing();
        // OK (Alt+O, its letter checked with the others above) posts the definition.
        z->OKBtn->click();
        // The name is read back from the table and not from the field, so it shows what was
        // posted. If the record is still being edited, it is cancelled and "posted" stays empty,
        // which fails the last expectation.
        if (!z->TableEditing())
          posted = z->Table()->fieldByName(QStringLiteral("Nazwa")).asString();
        else
          z->Table()->cancel();
        m->close();
      });
      transfers->PrintMenuPopup();
      // Found by object name, and after PrintMenuPopup, since the item must also be visible and
      // enabled as the opened menu has it.
      for (QAction *a : transfers->PrintMenu->actions())
        if (a->objectName() == QLatin1String("ZestawieniaMenuItem") && a->isVisible() && a->isEnabled()) {
          a->trigger();
          // One answer is queued, so the item may be triggered once.
          break;
        }
      list->Widget()->close();
    }
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(edited);
  EXPECT_EQ(posted, U("Moje zestawienie"));
}

TEST_F(ScreenLayouts, TheSettingsWindowsShowTheirTabsListsAndButtonsWhole) {
  QStringList cutTabs, manager, columns;
  bool environmentSeen = false, managerSeen = false, columnsSeen = false;
  // Three answers are queued in the order in which the actions in Run open their windows:
  // settings, template manager, column choice. Adding or moving an action means doing the same
  // here.
  modalAnswers.push_back([&](QWidget *m) {
    environmentSeen = true;
    // A tab counts as cut when its rectangle leaves the tab bar. With a bar 300 wide, a tab
    // starting at 260 and 60 wide ends at 320 and is listed. The search goes down to nested tab
    // widgets too.
    for (QTabWidget *tabs : m->findChildren<QTabWidget *>())
      for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->tabBar()->rect().contains(tabs->tabBar()->tabRect(i)))
          cutTabs << tabs->tabText(i);
    m->close();
  });
  modalAnswers.push_back([&](QWidget *m) {
    auto *z = qobject_cast<TZMLObjForm *>(m);
    // Another window here means the order has slipped. It is closed so that the run can go on, and
    // managerSeen stays false.
    if (z == nullptr) {
      ADD_FAILURE() << "the template manager was expected, not " << m->metaObject()->className();
      m->close();
      return;
    }
    managerSeen = true;
    z->SetActivePage(z->Lista);
    for (QToolButton *b : z->ExtraButtons)
      if (b->text() == U("Importuj makietę"))
        if (const QString why = NotSeenWhole(b); !why.isEmpty())
          manager << U("\"Importuj makietę\" ") + why;
    // The same button is looked at again, because the record page may leave it less room than the
    // list.
    z->SetActivePage(z->Pozycja);
    z->MySetFocus();
    for (QToolButton *b : z->ExtraButtons)
      if (b->text() == U("Importuj makietę"))
        if (const QString why = NotSeenWhole(b); !why.isEmpty())
          manager << U("\"Importuj makietę\" on the record page ") + why;
    // Item rectangles are in viewport coordinates, so a list that is scrolled down gives its first
    // item a negative y, say -12, and the viewport, which starts at 0, does not contain it. A
    // hidden or empty list is not judged.
    if (z->CollectionBox->isVisibleTo(z) && z->CollectionBox->count() > 0 &&
        !z->CollectionBox->viewport()->rect().contains(
            z->CollectionBox->visualItemRect(z->CollectionBox->item(0))))
      manager << QStringLiteral("the first window cut at ") +
                     QString::number(z->CollectionBox->visualItemRect(z->CollectionBox->item(0)).y());
    m->close();
  });
  modalAnswers.push_back([&](QWidget *m) {
    columnsSeen = true;
    columns = CrampedTexts(m);
    m->close();
  });
  Run({}, [&] {
    PMainF->miParametry->trigger();
    PMainF->miMakietyDokumentow->trigger();
    PMainF->KontrahenciBtn->trigger();
    if (ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci)) {
      // Holds until the third answer has closed the column window; the register can be closed
      // after that.
      qobject_cast<TLForm *>(list->Widget())->ChgColsBtnClick();
      list->Widget()->close();
    }
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(environmentSeen);
  EXPECT_TRUE(cutTabs.isEmpty()) << cutTabs.join(", ").toStdString();
  EXPECT_TRUE(managerSeen);
  EXPECT_TRUE(manager.isEmpty()) << manager.join("\n").toStdString();
  EXPECT_TRUE(columnsSeen);
  EXPECT_TRUE(columns.isEmpty()) << columns.join("\n").toStdString();
}

TEST_F(ScreenLayouts, AWindowShownPartlyOffTheScreenComesWholeOntoIt) {
  QStringList outside;
  Run({}, [&] {
    // As the toolkit centres a dialog over the main window, a strip across the screen's top.
    for (QPoint at : {QPoint(300, -15), QPoint(-40, 100), QPoint(900, 700)}) {
      QDialog d(PMainF);
      d.setWindowTitle(QStringLiteral("Odtwarzanie"));
      // At this size the three places cross different edges: the first lies above the top, the
      // second 40 pixels left of the screen, and the third would end at 1300 by 1000, past the
      // right and the bottom.
      d.resize(400, 300);
      d.move(at);
      d.show();
      // The test does not move the dialog back itself. Pending events are handled first, so that a
      // correction made after showing is in the frame read below.
      QApplication::processEvents();
      if (!kScreen.contains(d.frameGeometry()))
        outside << QStringLiteral("%1,%2: frame %3,%4 %5x%6")
                       .arg(at.x())
                       .arg(at.y())
                       .arg(d.frameGeometry().x())
                       .arg(d.frameGeometry().y())
                       .arg(d.frameGeometry().width())
                       .arg(d.frameGeometry().height());
      d.close();
    }
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(outside.isEmpty()) << outside.join("\n").toStdString();
}

TEST_F(ScreenLayouts, TheSymbolLibraryStandsByTheRegisterWithItsTitleWhole) {
  QRect library, main;
  QStringList cramped;
  Run({}, [&] {
    PMainF->PrzelewyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy);
    auto *w = list ? qobject_cast<TPrzelewF *>(list->Widget()) : nullptr;
    // Inside the lambda this leaves the lambda and not the test, so the check of the library's
    // rectangle after Run is what stops the rest.
    ASSERT_NE(w, nullptr);
    main = PMainF->frameGeometry();
    modalAnswers.push_back([&](QWidget *m) {
      // Taken while the window is still open; the comparisons are made later, when it is gone.
      library = m->frameGeometry();
      cramped = CrampedTexts(m);
      m->close();
    });
    auto *symbols = new TTrescF(*PrzDM);
    symbols->Setup(U("Symbol formularza lub płatności"), 0, 6, ScaleToScreen(160), 16);
    TLForm *chooser = symbols;
    // Waits until the queued answer has closed the chooser. Neither pointer to it is used after
    // this call.
    TLForm::ChooseAndFree(chooser, 0, 0, U("Symbol formularza lub płatności"));
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  // A rectangle that was never filled intersects nothing, so without this the next expectation
  // would pass for a window that did not open.
  ASSERT_TRUE(library.isValid());
  EXPECT_FALSE(library.intersects(main))
      << "over the main window's menu at " << library.x() << "," << library.y();
  EXPECT_TRUE(kScreen.contains(library));
  EXPECT_TRUE(cramped.isEmpty()) << cramped.join(QStringLiteral("\n")).toStdString();
}

TEST_F(ScreenLayouts, TheMainWindowKeepsOneWidthAndAQuestionBoxItsCaption) {
  int atStart = 0, later = 0;
  QRect frame;
  Run({}, [&] {
    atStart = PMainF->width();
    frame = PMainF->frameGeometry();
    // Called directly to run the resize handling once more; a width that it alters shows as a
    // difference from atStart.
    PMainF->FormResize();
    later = PMainF->width();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(atStart, later);
  EXPECT_TRUE(kScreen.contains(frame));

  MessageRequest r;
  r.kind = MsgKind::Confirm;
  r.caption = QStringLiteral("Potwierdzenie");
  r.text = QStringLiteral("Usunąć?");
  r.buttons = MbYesNo;
  // Shown with show(), so no answer is waited for and no scripted user is needed.
  MessageBoxWindow box(r);
  box.show();
  // The caption is measured in the bold application font, as wide as a title bar may need it.
  QFont bold = QApplication::font();
  bold.setBold(true);
  // The title bar's text with its icon and buttons beside it.
  EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(r.caption) + 90);
}

} // namespace

// The order matters: the screen file and the environment variables must be complete before
// QApplication is constructed, because the platform plugin is loaded and configured there.
int main(int argc, char **argv) {
  // A screen of 1024x768 at 96 dpi, as the smallest one the program is laid out for.
  QTemporaryDir config;
  // The folder is declared before the application object and is therefore removed after it, so the
  // file is there as long as the program runs.
  const QString file = config.filePath("screen.json");
  QFile f(file);
  if (f.open(QIODevice::WriteOnly))
    f.write(R"({"screens": [{"name": "ekran", "x": 0, "y": 0, "width": 1024, "height": 768,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  // Closing writes out what is still buffered, so the plugin reads the whole file.
  f.close();
  // Replaces a platform chosen by the caller, since the expected sizes hold for this screen.
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());
  // A data folder given from outside is kept.
  if (qEnvironmentVariableIsEmpty("DZ_TEST_DATA")) {
    // The compiler may name this file relative to the build's top folder, two above this program.
    const QDir top(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/../.."));
    // An absolute __FILE__ passes through unchanged. A relative one is joined to the top folder: a
    // program in /b/x/y gives /b/x/y/../../ followed by the file's relative path.
    const QString source = top.absoluteFilePath(QStringLiteral(__FILE__));
    // The data folder is a sibling of the folder this source file lies in.
    qputenv("DZ_TEST_DATA", (QFileInfo(source).absolutePath() + "/../data").toLocal8Bit());
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
