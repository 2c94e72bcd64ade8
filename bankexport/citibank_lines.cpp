// Citibank: each ordinary transfer as a block of numbered fields, a number line followed by the
// field's value lines, closed by "-1". Two variants: CitiDirect (item 0) and Citibank Online (1).
#include "bankexport/line_builders.h"

namespace dz {
namespace {

class CitibankBuilder : public LineBuilder {
public:
  explicit CitibankBuilder(bool online) : LineBuilder(SysCitibank), online_(online) {}

  bool Takes(int kind) const override { return kind == KindOrdinary; }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    auto line = [&out](const char *text) {
      out += text;
      out += "\r\n";
    };
    auto value = [&](QByteArrayView text) {
      const qsizetype start = out.size();
      AppendValue(out, text);
      // A value line "-1" would close the block early and shift every field after it.
      if (out.size() - start == 2 && out.endsWith("-1"))
        throw RowRefused(QString::fromUtf8("Wartość \"-1\" w polu przelewu zamknęłaby blok pliku Citibank"));
      out += "\r\n";
    };
    line("0");
    line("11");
    line("1");
    line(online_ ? "" : "REF1");
    line("2");
    value(r.PayerAccount.right(10));
    line("3");
    value(r.PayeeBankNo);
    line("4");
    value(r.PayeeAccount);
    if (online_) {
      line("5");
      line("");
    }
    line("6");
    value(r.PayeeName1a);
    value(r.PayeeName1b);
    value(r.PayeeName2a);
    line("7");
    AppendAmount(out, r.Amount, '.');
    out += "\r\n";
    line("8");
    out += DatePattern(r.Date, "DD/MM/YY");
    out += "\r\n";
    line("9");
    value(r.Title1a);
    value(r.Title1b);
    value(r.Title2a);
    value(r.Title2b);
    out += "-1";
  }

private:
  bool online_;
};

} // namespace

std::unique_ptr<LineBuilder> MakeCitibankBuilder(const ExportOptions &options) {
  return std::make_unique<CitibankBuilder>(options.Index(QStringLiteral("CitiSystem")) == 1);
}

} // namespace dz
