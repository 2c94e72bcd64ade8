#include "app/global_instances.h"

#include "foundation/progvars.h"

namespace dz {

TRDM *RDM = nullptr;
TPrnRangeF *PrnRangeF = nullptr;
TDM *DM = nullptr;
TKDM *KDM = nullptr;
TPrzDM *PrzDM = nullptr;
TRTFForm *RTFForm = nullptr;
TBrowseF *BrowseF = nullptr;
TdtmWaluty *dtmWaluty = nullptr;

// Each instance names itself after its global and clears the global when freed.
#define DZ_INSTANCE(Class, Global, Name)                                                                     \
  Class::Class() {                                                                                           \
    setObjectName(QStringLiteral(Name));                                                                     \
  }                                                                                                          \
  Class::~Class() {                                                                                          \
    if (Global == this)                                                                                      \
      Global = nullptr;                                                                                      \
  }

DZ_INSTANCE(TRDM, RDM, "RDM")
DZ_INSTANCE(TPrnRangeF, PrnRangeF, "PrnRangeF")
DZ_INSTANCE(TKDM, KDM, "KDM")
DZ_INSTANCE(TPrzDM, PrzDM, "PrzDM")
DZ_INSTANCE(TRTFForm, RTFForm, "RTFForm")
DZ_INSTANCE(TBrowseF, BrowseF, "BrowseF")
DZ_INSTANCE(TdtmWaluty, dtmWaluty, "dtmWaluty")
#undef DZ_INSTANCE

TDM::TDM() {
  setObjectName(QStringLiteral("DM"));
  Vars().DiagnosticsOn = false;
}

TDM::~TDM() {
  if (DM == this)
    DM = nullptr;
}

namespace {

template <class T> GlobalInstance Make(const char *name, T *&global) {
  return {QString::fromLatin1(name), [&global] {
            global = new T;
            return static_cast<QObject *>(global);
          }};
}

} // namespace

std::vector<GlobalInstance> DezozoreInstances() {
  return {
      MainWindowInstance(),     Make("RDM", RDM),         Make("PrnRangeF", PrnRangeF),
      Make("DM", DM),           Make("KDM", KDM),         Make("PrzDM", PrzDM),
      Make("RTFForm", RTFForm), Make("BrowseF", BrowseF), Make("dtmWaluty", dtmWaluty),
  };
}

} // namespace dz
