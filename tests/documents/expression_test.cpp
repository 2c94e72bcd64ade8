// The evaluator behind $Oblicz: precedence and bracket levels, the functions, division by zero,
// the conditional form, and the texts it refuses.
#include "documents/expression.h"
#include "platform/error.h"

#include <gtest/gtest.h>

namespace {

using namespace dz;

double Eval(const QString &text) {
  return EvaluateExpression(text, [](int n) { return n == 1 ? 3.5 : 0.0; });
}

TEST(Expression, Values) {
  const struct {
    const char *text;
    double expected;
  } cases[] = {
      {"", 0},
      {"1/0", 0},
      {"-5+3", -2},
      {" -5+3", -2},
      {"(-5)*2", -10},
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"((1+2))*(3)", 9},
      {"10-4-3", 3},
      {"8/4/2", 1},
      {"round(2.5)", 2},
      {"round(3.5)", 4},
      {"round(-2.5)", -2},
      {"ceil(2.001)", 3},
      {"ceil(2.3)", 3},
      {"ceil(-2.3)", -2},
      {"ceil(4)", 4},
      {"trunc(-2.7)", -2},
      {"abs(-4)", 4},
      {"abs(2-5)*2", 6},
      {"5>3", 1},
      {"5<3", 0},
      {"2=2", 1},
      {"2!3", 1},
      {"1$0", 1},
      {"0$0", 0},
      {"2&3", 6},
      {"1+1>1&1", 1},
      {"1.5E2", 150},
      {".5+1", 1.5},
      {"[1]*2", 7},
      {"[2]+1", 1},
      {"1?7:9", 7},
      {"0?7:9", 9},
      {"-1?7:9", 9},
      {"0?1:1?2:3", 2},
      {"1+2{uwaga}", 3},
      {"1+\r\n2", 3},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(Eval(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(Expression, RefusedTexts) {
  const char *cases[] = {
      "0,5",         // two numbers, no operator
      "round(2, 2)", // a second argument
      "min(1)",      "max(1,2)", "2+", "*3", "(1+2", "1+2)", "1.2.3", "E5", "[123]", "[x]", "1?2",
      "(2+)3", // an operand outside the operator's brackets
  };
  for (const char *text : cases)
    EXPECT_THROW(Eval(QString::fromUtf8(text)), Error) << text;
  const QString longest = QString(kMaxExpressionLength - 1, QLatin1Char(' ')) + QLatin1Char('1');
  EXPECT_DOUBLE_EQ(Eval(longest), 1);
  EXPECT_THROW(Eval(longest + QLatin1Char(' ')), Error);
  // Names count shortened: "abs" takes one place.
  EXPECT_DOUBLE_EQ(Eval(QString(kMaxExpressionLength - 4, QLatin1Char(' ')) + QStringLiteral("abs(1)")), 1);
}

} // namespace
