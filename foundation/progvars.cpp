#include "foundation/progvars.h"

namespace dz {

ProgramVars &Vars() {
  static ProgramVars vars;
  return vars;
}

void ResetProgramVars() {
  Vars() = ProgramVars();
}

void SetCurrentUserNo(int userNo) {
  ProgramVars &v = Vars();
  v.UserNo = userNo;
  // The bit masks hold at most 63 users; beyond that a user has no bit rather than a wrong one.
  v.UserBit = (userNo >= 1 && userNo <= 63) ? (int64_t{1} << (userNo - 1)) : 0;
}

} // namespace dz
