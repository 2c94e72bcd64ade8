// Template texts from disk: any bytes read as a template and rendered in normal and check mode
// over an in-memory store of transfers and contractors, and the same text as a formula. Every
// refusal is a dz::Error; a page file, when written, holds no more than the bounds allow.
#include "documents/expression.h"
#include "documents/template_registry.h"
#include "documents/zml_config.h"
#include "documents/zml_user_defined.h"
#include "foundation/progvars.h"
#include "fuzz_support.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

using namespace dz;

namespace {

MemoryTemplateStore &Store() {
  static MemoryTemplateStore *store = [] {
    auto *s = new MemoryTemplateStore;
    s->AddTable(8, {QStringLiteral("Kwota"), QStringLiteral("Nazwa odbiorcy 1")},
                {{QStringLiteral("1 200,00"), QStringLiteral("Jan")},
                 {QStringLiteral("x"), QStringLiteral("<b>#IF#</b>")},
                 {QStringLiteral("-3,25"), QString()}});
    s->AddTable(37, {QStringLiteral("Nazwa 1"), QStringLiteral("Nip"), QStringLiteral("Uwagi")},
                {{QStringLiteral("#AON# & \"x\""), QStringLiteral("Tak"), QStringLiteral("a\u00a0\u00a0b")}});
    return s;
  }();
  return *store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    QDir(fuzz::Scratch()).mkpath(QStringLiteral("BIN"));
    QDir(fuzz::Scratch()).mkpath(QStringLiteral("work"));
    Vars().MainDir = fuzz::Scratch();
    Vars().WorkDir = fuzz::Scratch() + QStringLiteral("/work");
    return true;
  }();
  (void)ready;
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QStringList lines = SplitTemplateText(input);
  DataKindSet kinds;
  kinds.set(8).set(37);
  ZMLUserDefined doc(Store(), 900, kinds, QStringLiteral("Dokument"));
  for (TZML::Mode mode : {TZML::Normal, TZML::Check}) {
    TZMLCfg cfg;
    try {
      const QString page = doc.Render(
          mode, TZML::FromLines, fuzz::Scratch() + QStringLiteral("/BIN/0900.zml"), lines, cfg, true, {});
      if (QFileInfo(page).size() > 2 * kMaxPageLength)
        std::abort();
    } catch (const Error &) {
    }
  }
  try {
    (void)EvaluateExpression(QString::fromLatin1(input.left(400)), [](int n) { return double(n); });
  } catch (const Error &) {
  }
  return 0;
}
