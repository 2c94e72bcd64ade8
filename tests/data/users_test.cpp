// User accounts: the password rule and verifiers, the defaults of new rows, the conversions made
// when USERS.DB opens, who may edit and delete which row, and the user's attributes.
#include "users_fixture.h"

#include "foundation/table_helpers.h"
#include "foundation/system_helpers.h"
#include "platform/error.h"

#include <QFile>

namespace dz::test {
namespace {

// An empty text means no password and passes. Otherwise the rule wants six characters and a
// letter: ABCDE has five, 123456 has no letter, and 12345Ą passes on a letter outside A to Z.
TEST(PasswordRule, ShortOrLetterlessPasswordsAreRefused) {
  const QString refusal =
      QStringLiteral("Hasło powinno składać się z co najmniej sześciu znaków i zawierać jakiekolwiek litery");
  struct Case {
    const char *password;
    bool accepted;
  } cases[] = {{"", true},       {"ABCDE", false}, {"123456", false},
               {"ABC123", true}, {"ŻÓŁW12", true}, {"12345Ą", true}};
  for (const Case &c : cases) {
    const QString p = QString::fromUtf8(c.password);
    if (c.accepted) {
      EXPECT_NO_THROW(CheckPasswordRule(p)) << c.password;
    } else {
      // Caught by hand rather than with EXPECT_THROW, because the wording shown to the user is
      // compared too. ADD_FAILURE lets the remaining cases run.
      try {
        CheckPasswordRule(p);
        ADD_FAILURE() << c.password << " accepted";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), refusal);
      }
    }
  }
}

// Two verifiers of one password differ, so stored values can't be compared with each other; a
// typed password has to go through CheckPassword, which also tells capitals from small letters.
TEST(PasswordHash, VerifiesOnlyTheSameTextAndNeverKeepsIt) {
  const QString a = HashPassword(QStringLiteral("TAJNE1"));
  const QString b = HashPassword(QStringLiteral("TAJNE1"));
  EXPECT_NE(a, b) << "each verifier has its own salt";
  EXPECT_FALSE(a.contains(QStringLiteral("TAJNE1")));
  EXPECT_LE(a.size(), 128);
  EXPECT_TRUE(IsPasswordHash(a));
  EXPECT_EQ(CheckPassword(a, QStringLiteral("TAJNE1")), PasswordCheck::Match);
  EXPECT_EQ(CheckPassword(a, QStringLiteral("tajne1")), PasswordCheck::Mismatch);
  EXPECT_EQ(CheckPassword(a, QString()), PasswordCheck::Mismatch);
  // No password is kept as an empty string, not as a verifier of an empty text. Such a stored
  // value matches an empty entry and nothing else.
  EXPECT_EQ(HashPassword(QString()), QString());
  EXPECT_EQ(CheckPassword(QString(), QString()), PasswordCheck::Match);
  EXPECT_EQ(CheckPassword(QString(), QStringLiteral("X")), PasswordCheck::Mismatch);
  // A damaged verifier cannot be checked.
  EXPECT_EQ(CheckPassword(QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), QStringLiteral("X")),
            PasswordCheck::Unverifiable);
}

// The encrypted flag decides how a stored text that is no verifier is read. The same scrambled
// value matches STARE1 with the flag set, and with the flag off it is compared literally and
// fails.
TEST(PasswordHash, TheOlderVersionsFormIsCheckedAsTheyCheckedIt) {
  const QString scrambled = ScrambleString(QStringLiteral("STARE1"));
  struct Case {
    QString stored;
    bool encrypted;
    const char *typed;
    PasswordCheck expected;
  } cases[] = {
      {scrambled, true, "STARE1", PasswordCheck::Match},
      {scrambled, true, "stare1", PasswordCheck::Mismatch}, // the dialogs give capitals
      {scrambled, true, "STARE2", PasswordCheck::Mismatch},
      {scrambled, true, "", PasswordCheck::Mismatch},
      {scrambled, false, "STARE1", PasswordCheck::Mismatch}, // not scrambled: compared as it stands
      {QStringLiteral("STARE1"), false, "STARE1", PasswordCheck::Match},
      {QStringLiteral("\x05\x11\x7f"), true, "X", PasswordCheck::Mismatch},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckPassword(c.stored, QString::fromUtf8(c.typed), c.encrypted), c.expected)
        << c.typed << " encrypted " << c.encrypted;
}

TEST_F(UsersTest, NewRowsTakeTheLowestFreeNumberAndTheirDefaults) {
  // With the table empty the next free number is 1, the one number whose row is expected to get
  // the name ADMIN by default.
  Exec(QStringLiteral("DELETE FROM \"USERS.DB\""));
  Make();
  ZTable &u = dm->UserT;
  u.EnsureOpen();
  u.insert();
  EXPECT_EQ(u.fieldByName(QStringLiteral("@I")).asInteger(), 1);
  EXPECT_EQ(u.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("ADMIN"));
  // The name is locked for number 1 only; the second insert below, number 3, expects it to be
  // writable.
  EXPECT_TRUE(u.fieldByName(QStringLiteral("Nazwa")).readOnly());
  EXPECT_EQ(u.fieldByName(QStringLiteral("@IRights")).asInteger(), rdm->AdministratorsGroupId());
  EXPECT_TRUE(u.fieldByName(QStringLiteral("PasswordEncrypted")).asBoolean());
  PostChecked(u);

  const int admins = rdm->AdministratorsGroupId();
  // Rows 1, 2 and 4 now exist, so the insert has to fill the gap with 3 and not go on from the
  // highest number to 5.
  AddUserRow(2, QStringLiteral("B"), admins);
  AddUserRow(4, QStringLiteral("D"), admins);
  // The two rows were written by SQL, past the open dataset, so it is refreshed before the insert.
  u.refresh();
  u.insert();
  EXPECT_EQ(u.fieldByName(QStringLiteral("@I")).asInteger(), 3);
  EXPECT_EQ(u.fieldByName(QStringLiteral("Symbol")).asString(), QStringLiteral("3"));
  EXPECT_FALSE(u.fieldByName(QStringLiteral("Nazwa")).readOnly());
  u.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("żaneta"));
  // setText is the way in for a typed password: it applies the rule, turns the text into a
  // verifier and stamps the date of the change. The date is there before the row is posted.
  u.fieldByName(QStringLiteral("Haslo")).setText(QStringLiteral("KOT123"));
  EXPECT_EQ(u.fieldByName(QStringLiteral("@LastPassDate")).asDate(), QDate::currentDate());
  PostChecked(u);
  // The name was given in small letters and is stored in capitals, the Polish Ż included.
  EXPECT_EQ(UserField(3, QStringLiteral("Nazwa")).toString(), QStringLiteral("ŻANETA"));
  EXPECT_EQ(users->CheckUserPassword(3, QStringLiteral("KOT123")), PasswordCheck::Match);
  EXPECT_EQ(u.fieldByName(QStringLiteral("Haslo")).displayText(), QString())
      << "nobody reads a password back";

  // A password against the rule is not stored; a raw plain value is refused as well.
  EditWithRetry(u);
  EXPECT_THROW(u.fieldByName(QStringLiteral("Haslo")).setText(QStringLiteral("KOT")), Error);
  // KOT12345 has eight characters with letters, so the password rule would accept it. What is
  // refused is setString putting readable text straight into the field.
  EXPECT_THROW(u.fieldByName(QStringLiteral("Haslo")).setString(QStringLiteral("KOT12345")), Error);
  // Both refusals happened within one edit; after the cancel the earlier password must still
  // match.
  u.cancel();
  EXPECT_EQ(users->CheckUserPassword(3, QStringLiteral("KOT123")), PasswordCheck::Match);
}

TEST_F(UsersTest, ThirtyThirdUserIsRefusedSinceHighlightsHoldNoBitForHim) {
  Make();
  ZTable &u = dm->UserT;
  u.EnsureOpen();
  const int admins = rdm->AdministratorsGroupId();
  // Together with user 1 of the seed rows this makes 32 users with no gap, so the next free number
  // would be 33.
  for (int n = 2; n <= 32; ++n)
    AddUserRow(n, QStringLiteral("U%1").arg(n), admins);
  u.refresh();
  try {
    u.insert();
    FAIL() << "a 33rd user was allowed";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("ograniczona do 32"))) << e.text().toStdString();
  }
  // The refusal must also end the insert. A dataset left in insert state would hold a half-made
  // row that a later post could write.
  EXPECT_EQ(u.state(), DatasetState::Browse);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"@I\" > 32")).toInt(), 0);
}

TEST_F(UsersTest, OpeningFixesGroupsAndTurnsReadablePasswordsIntoVerifiersOnce) {
  Make();
  const int admins = rdm->AdministratorsGroupId();
  // User 1 gets a group that is not the administrators' one and an empty @PassChange; opening the
  // table has to repair both.
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"@IRights\" = 77, \"@PassChange\" = NULL WHERE \"@I\" = 1"));
  AddUserRow(2, QStringLiteral("BEZGRUPY"), 0);
  // PasswordEncrypted is NULL for user 3 and false for user 4. Both mean a readable password,
  // which opening converts; only a true value, as for user 5, marks an old scrambled one.
  AddUserRow(3, QStringLiteral("STARY"), 5, QStringLiteral("PIES12"), QVariant());
  AddUserRow(4, QStringLiteral("JAWNY"), 5, QStringLiteral("KURA12"), false);
  const QString legacy = QStringLiteral("\x13\x2a\x41");
  AddUserRow(5, QStringLiteral("ZAKODOWANY"), 5, legacy, true);
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"Symbol\" = NULL WHERE \"@I\" = 5"));
  dm->UserT.EnsureOpen();

  EXPECT_EQ(UserField(1, QStringLiteral("@IRights")).toInt(), admins);
  EXPECT_EQ(UserField(1, QStringLiteral("@PassChange")).toInt(), 0);
  EXPECT_EQ(UserField(2, QStringLiteral("@IRights")).toInt(), admins);
  EXPECT_EQ(UserField(3, QStringLiteral("@IRights")).toInt(), 5) << "a chosen group stays";
  // The flag has to change together with the password, or the verifier would sit in a row still
  // marked as readable text.
  for (int n : {3, 4}) {
    EXPECT_TRUE(IsPasswordHash(UserField(n, QStringLiteral("Haslo")).toString())) << n;
    EXPECT_EQ(UserField(n, QStringLiteral("PasswordEncrypted")).toInt(), 1) << n;
  }
  EXPECT_EQ(users->CheckUserPassword(3, QStringLiteral("PIES12")), PasswordCheck::Match);
  EXPECT_EQ(users->CheckUserPassword(4, QStringLiteral("KURA12")), PasswordCheck::Match);
  EXPECT_EQ(UserField(5, QStringLiteral("Haslo")).toString(), legacy) << "checked at the logon, not here";
  EXPECT_EQ(users->CheckUserPassword(5, QStringLiteral("COKOLWIEK")), PasswordCheck::Mismatch);
  EXPECT_EQ(UserField(5, QStringLiteral("Symbol")).toString(), QStringLiteral("5"));
  // The default passed is false, so true can only come from the mark stored when the symbols were
  // filled. That mark is what stops a second filling below.
  EXPECT_TRUE(settings.ReadProgramBool(QStringLiteral("Users"), QStringLiteral("CheckSymbol"), false));

  // Once converted, a verifier is never converted again.
  const QString verifier = UserField(3, QStringLiteral("Haslo")).toString();
  // Emptied again on purpose: a second filling at the next opening would put the 5 back and show
  // up.
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"Symbol\" = NULL WHERE \"@I\" = 5"));
  // Ends the first session and starts another over the same files, so the conversions on opening
  // get a second chance to run.
  Drop();
  Make();
  dm->UserT.EnsureOpen();
  // Each hashing takes a new salt, so an identical text proves that the password was not hashed
  // again, not merely that it still matches.
  EXPECT_EQ(UserField(3, QStringLiteral("Haslo")).toString(), verifier);
  EXPECT_TRUE(UserField(5, QStringLiteral("Symbol")).isNull()) << "the symbols are filled once per database";
}

// The conversion takes two calls: CheckUserPassword only compares, and ReplaceOldPasswordForm then
// rewrites the stored form, provided the password given to it matches.
TEST_F(UsersTest, AnOldScrambledPasswordGivesWayToAVerifierOnceUsed) {
  Make();
  const QString scrambled = ScrambleString(QStringLiteral("STARE1"));
  AddUserRow(3, QStringLiteral("STARY"), 1, scrambled, true);
  ASSERT_EQ(users->CheckUserPassword(3, QStringLiteral("STARE1")), PasswordCheck::Match);
  // A wrong password changes nothing.
  users->ReplaceOldPasswordForm(3, QStringLiteral("INNE12"));
  // The successful check above has not touched the row either.
  EXPECT_EQ(UserField(3, QStringLiteral("Haslo")).toString(), scrambled);
  // The right one: silently, without the rule (a short password stays usable).
  AddUserRow(4, QStringLiteral("KROTKI"), 1, ScrambleString(QStringLiteral("AB")), true);
  users->ReplaceOldPasswordForm(3, QStringLiteral("STARE1"));
  // AB is far below six characters, so CheckPasswordRule would refuse it. Going through the rule
  // here would leave such a user without a conversion.
  users->ReplaceOldPasswordForm(4, QStringLiteral("AB"));
  for (int n : {3, 4})
    EXPECT_TRUE(IsPasswordHash(UserField(n, QStringLiteral("Haslo")).toString())) << n;
  EXPECT_EQ(users->CheckUserPassword(3, QStringLiteral("STARE1")), PasswordCheck::Match);
  EXPECT_EQ(users->CheckUserPassword(4, QStringLiteral("AB")), PasswordCheck::Match);
  EXPECT_EQ(users->CheckUserPassword(3, QStringLiteral("STARE2")), PasswordCheck::Mismatch);
  // A verifier is left as it is.
  const QString verifier = UserField(3, QStringLiteral("Haslo")).toString();
  users->ReplaceOldPasswordForm(3, QStringLiteral("STARE1"));
  // Hashing the same password again would give another salt and so another text; equality shows
  // that nothing was written.
  EXPECT_EQ(UserField(3, QStringLiteral("Haslo")).toString(), verifier);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

TEST_F(UsersTest, OnlyAdministratorsEditOtherUsersRows) {
  Make();
  const int admins = rdm->AdministratorsGroupId();
  AddUserRow(2, QStringLiteral("JAN"), 5);
  AddUserRow(3, QStringLiteral("EWA"), 5);
  ZTable &u = dm->UserT;
  // Logged on before the table opens. JAN is in group 5 and has no administrator flag, so only row
  // 2 is his to edit.
  LogOn(2, QStringLiteral("JAN"));
  u.EnsureOpen();
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 3));
  // Refused with Abort and not Error, the same type that a refused deletion throws.
  EXPECT_THROW(EditWithRetry(u), Abort);
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 2));
  EditWithRetry(u);
  u.fieldByName(QStringLiteral("CRM")).setInteger(12);
  PostChecked(u);
  EXPECT_EQ(Vars().UserCrm, 12) << "his own row updates his CRM number";
  // The right to edit others' rows follows this flag and not the user number: JAN is still the
  // current user when he opens EWA's row.
  Vars().UserIsAdmin = true;
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 3));
  EditWithRetry(u);
  u.cancel();
  LogOn(1, QStringLiteral("ADMIN"));
  // Without the flag user 1 may still edit his row because it is his own, yet its name stays
  // locked.
  Vars().UserIsAdmin = false;
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 1));
  EditWithRetry(u);
  EXPECT_TRUE(u.fieldByName(QStringLiteral("Nazwa")).readOnly());
  EXPECT_THROW(u.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("SZEF")), std::exception);
  u.cancel();
  EXPECT_EQ(admins, UserField(1, QStringLiteral("@IRights")).toInt());
}

TEST_F(UsersTest, DeletingAUserRefusesAdminAndLoggedOnUsersAndRemovesHisSettingsFile) {
  Make();
  AddUserRow(5, QStringLiteral("PIOTR"), 0);
  AddUserRow(6, QStringLiteral("ANNA"), 0);
  // Marks ANNA as logged on, which is the state that must block her deletion.
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"@InUse\" = 1 WHERE \"@I\" = 6"));
  // user5_2.ini has a name that merely begins like user 5's file. It must survive, so the deletion
  // has to take the exact name and not a pattern such as user5*.
  for (const char *f : {"user5.ini", "user5_2.ini", "user6.ini"}) {
    QFile file(JoinPath(Bin(), QString::fromLatin1(f)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ZTable &u = dm->UserT;
  u.EnsureOpen();
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 1));
  EXPECT_THROW(u.remove(), Abort);
  EXPECT_TRUE(user.texts().isEmpty()) << "user 1 is refused silently";
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 6));
  EXPECT_THROW(u.remove(), Abort);
  // The whole list is compared, so this also shows that the refusal for user 1 added no message.
  EXPECT_EQ(user.texts(),
            QStringList{QStringLiteral("Użytkownik ANNA ma otwartą sesję. Najpierw go odłącz.")});
  EXPECT_TRUE(QFile::exists(JoinPath(Bin(), QStringLiteral("user6.ini"))));
  ASSERT_TRUE(u.locate(QStringLiteral("@I"), 5));
  u.remove();
  EXPECT_TRUE(UserField(5, QStringLiteral("@I")).isNull());
  EXPECT_FALSE(QFile::exists(JoinPath(Bin(), QStringLiteral("user5.ini"))));
  EXPECT_TRUE(QFile::exists(JoinPath(Bin(), QStringLiteral("user5_2.ini"))));
  // The refused deletion left both the row and the settings file of ANNA in place.
  EXPECT_EQ(UserField(6, QStringLiteral("@I")).toInt(), 6);
}

TEST_F(UsersTest, UserAttributesByKind) {
  Make();
  AddUserRow(2, QStringLiteral("JAN"), 0);
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"Imie\" = 'Jan', \"Nazwisko\" = 'Kos', \"CRM\" = 7, "
                      "\"Miejscowosc\" = 'Łódź' WHERE \"@I\" = 2"));
  struct Case {
    int kind;
    QVariant expected;
  } cases[] = {{0, QStringLiteral("JAN")},   {1, QStringLiteral("Jan Kos")},
               {10, QStringLiteral("2")},    {11, 7},
               {12, QStringLiteral("Łódź")}, {5, QStringLiteral("bez zmian")}};
  for (const Case &c : cases) {
    // Preset before each call, since GetUserInfo leaves the value alone when it has nothing to
    // give. Kind 5 is expected to return with this text unchanged.
    QVariant v = QStringLiteral("bez zmian");
    users->GetUserInfo(c.kind, 2, v);
    EXPECT_EQ(v, c.expected) << c.kind;
  }
  QVariant v = QStringLiteral("bez zmian");
  // No row has the number 42, so the value stays as it was and no message appears.
  users->GetUserInfo(0, 42, v);
  EXPECT_EQ(v, QVariant(QStringLiteral("bez zmian"))) << "an unknown user";
  // Unlike kind 5, kind 8 is reported to the user. The list below holds just this message, so the
  // earlier calls were silent.
  users->GetUserInfo(8, 2, v);
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Niedozwolone wywołanie")});
  EXPECT_EQ(dm->UserT.lookup(QStringLiteral("@I"), {2}, QStringLiteral("@I")).toInt(), 2);
}

} // namespace
} // namespace dz::test
