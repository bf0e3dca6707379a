// SubModuleLink: construction of the context object and the tester's names of its function groups.
#include "kav/SubModuleLink.h"

const char* const kFunctionGroupNames[SecAddrCount] = {
    "RF_NSig",           "GSM400MS_Sig",      "GSM400MS_NSig",     "GSM850MS_Sig",      "GSM850MS_NSig",
    "GSM900MS_Sig",      "GSM900MS_NSig",     "GSM1800MS_Sig",     "GSM1800MS_NSig",    "GSM1900MS_Sig",
    "GSM1900MS_NSig",    "IS136800MS_NSig",   "IS136800MS_Sig",    "IS1361900MS_NSig",  "IS1361900MS_Sig",
    "CDMA_Cell_MS_NSig", "CDMA_Cell_MS_Sig",  "CDMA_PCS_MS_NSig",  "CDMA_PCS_MS_Sig",   "AMPSMS_NSig",
    "AMPSMS_Sig",        "AUDIO_NSig",        "BLUETOOTH_NSig",    "BLUETOOTH_Sig",     "CDMA2K450MS_Sig",
    "CDMA2K450MS_NSig",  "CDMA2KCellMS_Sig",  "CDMA2KCellMS_NSig", "CDMA2KPCSMS_Sig",   "CDMA2KPCSMS_NSig",
    "CDMA2KIMT2KMS_Sig", "CDMA2KIMT2KMS_NSig", "WCDMA19UEFDD_NSig", "WCDMA19UEFDD_Sig", "EVDO1XAT_NSig",
    "EVDO1XAT_Sig",
};

SubModuleLink::SubModuleLink() {
  // No group has an address until the initialisation item hands them out; a zero
  // here would make every group look assigned to the tester's first address.
  for (int32_t& address : SecAddressTable) address = -1;
}

SubModuleLink::~SubModuleLink() = default;
