// The small arithmetic evaluator behind the templates' $Oblicz formulas. It knows nothing of
// templates: numbers (with '.' as the decimal point and an optional 'E' exponent), variables
// "[n]" read through a callback, brackets, the functions abs, ceil, round and trunc, the four
// operations, comparisons ('!' not equal, '<', '=', '>') giving 1 or 0, '$' (or) and '&' (and).
// Brackets are evaluated from the deepest level out; within a level functions bind first, then
// '*' and '/', '+' and '-', the comparisons, and last '$' and '&', each from left to right.
// Division by zero gives 0. Anything it cannot read whole raises dz::Error with the reason.
#pragma once

#include <QString>
#include <functional>

namespace dz {

// The longest expression text, counted after function names are shortened.
inline constexpr int kMaxExpressionLength = 254;

using ExpressionVariable = std::function<double(int n)>;

// Raises dz::Error for an expression longer than the limit, a number the reader rejects, an
// operator without its operands, two values with no operator between them, unpaired brackets,
// and the names min and max (no computation is defined for them).
double CalcExpression(const QString &expression, const ExpressionVariable &variable);

// The wrapper the formulas go through: a brace group is a remark and is dropped; "c ? a : b"
// takes a when c is above 0, else b (once more inside the chosen branch); the rest goes to
// CalcExpression.
double EvaluateExpression(const QString &expression, const ExpressionVariable &variable);

// Halves to the even neighbour, as the evaluator's round does.
double RoundHalfEven(double value);

} // namespace dz
