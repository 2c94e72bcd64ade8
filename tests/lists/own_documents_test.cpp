// The user's own documents of the main window's menu, read from Dokument.ini.
#include "lists/own_documents.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "support/file_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

IniDocument Doc(const QString &text) {
  return IniDocument::Parse(text);
}

// Number and name are joined as "901=Umowa zlecenia", so one list comparison checks which
// documents were taken, their names and their order.
QStringList Names(const QList<OwnDocument> &docs) {
  QStringList names;
  for (const OwnDocument &d : docs)
    names << QStringLiteral("%1=%2").arg(d.number).arg(d.name);
  return names;
}

TEST(OwnDocuments, OnlyOwnNumbersFramedForTheMainWindow) {
  // A document needs both a framed ";MEN;" in the window section and a name. 906 has the letters
  // without semicolons, 907 has a further letter before the closing one, and 908 passes the window
  // check but has no name line, so 901 and 903 remain. The other refused keys do have names, so a
  // name alone lets nothing in.
  const IniDocument ini = Doc(QStringLiteral("[WJakichOknach]\r\n"
                                             "901=;PRZ;MEN;\r\n"
                                             "905=;PRZ;\r\n"  // not for the main window
                                             "906=MEN\r\n"    // the code not framed
                                             "907=;MENU;\r\n" // a longer code
                                             "12=;MEN;\r\n"   // a program's own document
                                             "899=;MEN;\r\n"  // the last program number
                                             "abc=;MEN;\r\n"  // not a number
                                             "903=;MEN;\r\n"
                                             "908=;MEN;\r\n" // no name
                                             "[NazwyDokumentów]\r\n"
                                             "901=Umowa zlecenia\r\n"
                                             "905=Wezwanie\r\n"
                                             "906=Nota\r\n"
                                             "907=Monit\r\n"
                                             "12=Przelew\r\n"
                                             "899=Ostatni\r\n"
                                             "abc=Zły klucz\r\n"
                                             "903=Pełnomocnictwo\r\n"));
  EXPECT_EQ(Names(MainWindowDocuments(ini)),
            (QStringList{QStringLiteral("901=Umowa zlecenia"), QStringLiteral("903=Pełnomocnictwo")}));
}

TEST(OwnDocuments, NoneWithoutTheSections) {
  EXPECT_TRUE(MainWindowDocuments(Doc(QString())).isEmpty());
  // 901 is named here, but nothing frames it for the main window, so it stays out.
  EXPECT_TRUE(MainWindowDocuments(Doc(QStringLiteral("[NazwyDokumentów]\r\n901=A\r\n"))).isEmpty());
}

TEST(OwnDocuments, CaptionFindsTheFirstOwnDocumentOfThatName) {
  // "15" is a program number and "x" is no number, so both are passed over. 920 stands before 910
  // in the section, so the answer shows that file order decides, not the lower number.
  const IniDocument ini = Doc(QStringLiteral("[NazwyDokumentów]\r\n"
                                             "15=Umowa\r\n"
                                             "x=Umowa\r\n"
                                             "920=Umowa\r\n"
                                             "910=Umowa\r\n"
                                             "930=R&D\r\n"));
  EXPECT_EQ(DocumentByCaption(ini, QStringLiteral("&Umowa")), 920);
  EXPECT_EQ(DocumentByCaption(ini, QStringLiteral("Umowa")), 920);
  // Names are compared with regard to case, and no match gives an empty optional instead of a
  // number.
  EXPECT_EQ(DocumentByCaption(ini, QStringLiteral("umowa")), std::nullopt);
  EXPECT_EQ(DocumentByCaption(ini, QStringLiteral("Brak")), std::nullopt);
  // Every "&" of the caption goes, also one that was part of the name.
  EXPECT_EQ(DocumentByCaption(ini, QStringLiteral("R&D")), std::nullopt);
}

TEST(OwnDocuments, FileFoundInBinWithoutRegardToCase) {
  QTemporaryDir root;
  // The program variables are global. They are cleared here and again at the end, or a later test
  // would inherit the path of a folder that QTemporaryDir has removed.
  ResetProgramVars();
  Vars().MainDir = root.path();
  // Written in the code page of the settings files.
  test::Put(
      root.filePath("bin/DOKUMENT.INI"),
      ToCp1250(QStringLiteral("[WJakichOknach]\r\n950=;MEN;\r\n[NazwyDokumentów]\r\n950=Zażółcenie\r\n")));
  EXPECT_EQ(Names(MainWindowDocuments(IniFile(DocumentIniPath()).Read())),
            QStringList{QStringLiteral("950=Zażółcenie")});
  ResetProgramVars();
}

} // namespace
