// A database folder of its own (BIN and a work folder), an in-memory store with transfers (kind 8)
// and contractors (kind 37), and own document 900 "Nowy dokument" over it.
#pragma once

#include "documents/template_registry.h"
#include "documents/zml_user_defined.h"
#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace dz::test {

// One call of the document's message callback, kept in the order shown, so a test can compare
// numbers and texts after a rendering.
struct ShownCondMessage {
  int number;
  QString text;
};

class ZmlTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Vars() outlives a test, so it is reset here and again in TearDown; otherwise the paths of
    // this temporary folder would reach the next test.
    ResetProgramVars();
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("BIN"));
    QDir(dir_.path()).mkpath(QStringLiteral("work"));
    Vars().MainDir = dir_.path();
    Vars().WorkDir = dir_.path() + QStringLiteral("/work");
    // A fixed date keeps pages that print the program's date equal to their golden files.
    Vars().mainCurDate = QDate(2026, 12, 15);
    // The amounts hold a thousands space, a fraction and a negative value and add up to 1 209,25;
    // outside a loop the first row is the one read.
    store_.AddTable(8, {QStringLiteral("Kwota"), QStringLiteral("Nazwa odbiorcy 1"), QStringLiteral("@I")},
                    {{QStringLiteral("1 200,00"), QStringLiteral("Jan Kowalski"), QStringLiteral("1")},
                     {QStringLiteral("12,50"), QStringLiteral("Żaneta Łęcka"), QStringLiteral("2")},
                     {QStringLiteral("-3,25"), QStringLiteral("Biuro & syn"), QStringLiteral("3")}});
    // Nip "Tak" and Skrót "TAK" differ in letter case alone: the templates use the first as a true
    // condition and the second as a false one. The null Uwagi reads back as a no-break space.
    store_.AddTable(
        37,
        {QStringLiteral("Nazwa 1"), QStringLiteral("Nip"), QStringLiteral("Skrót"), QStringLiteral("Uwagi")},
        {{QStringLiteral("Firma Łódź"), QStringLiteral("Tak"), QStringLiteral("TAK"), QString()}});
    DataKindSet kinds;
    kinds.set(2).set(8).set(37);
    doc_ = std::make_unique<ZMLUserDefined>(store_, 900, kinds, QStringLiteral("Nowy dokument"));
    doc_->SetCondMessages({[this](int n, const QString &text) {
                             cond_.push_back({n, text});
                             return 1;
                           },
                           [this](int n) { reenabled_.push_back(n); }});
  }
  void TearDown() override { ResetProgramVars(); }

  QString Bin(const QString &name) const { return dir_.path() + QStringLiteral("/BIN/") + name; }
  QString Work(const QString &name) const { return dir_.path() + QStringLiteral("/work/") + name; }

  // The 20 lines of the standard configuration comment, then the body.
  QStringList Template(const QStringList &body) const {
    QStringList lines;
    WriteConfigHeader(lines, doc_->DefaultCfg(), doc_->DocumentName());
    return lines + body;
  }
  // Renders the lines as BIN/0900.zml; the page file's text.
  QString Render(const QStringList &body, TZML::Mode mode = TZML::Normal, const QString &suffix = {}) {
    TZMLCfg cfg;
    // The path names the template in messages; with FromLines nothing has to exist there, since
    // the lines come from the argument.
    const QString page = doc_->Render(mode, TZML::FromLines, Bin(QStringLiteral("0900.zml")), Template(body),
                                      cfg, true, suffix);
    return FromCp1250(Get(page));
  }
  QString RenderError(const QStringList &body, TZML::Mode mode = TZML::Normal) {
    return ErrorText([&] { Render(body, mode); });
  }

  QTemporaryDir dir_;
  MemoryTemplateStore store_;
  // Built over store_ and declared after it, so it is destroyed first.
  std::unique_ptr<ZMLUserDefined> doc_;
  std::vector<ShownCondMessage> cond_;
  std::vector<int> reenabled_;
};

} // namespace dz::test
