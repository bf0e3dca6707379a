// The stored blocks of "TDMA IS136 Call Release" (parameters 12 bytes, measurements 8 bytes): those of the shared call release.
#pragma once
#include "TdmaRelease.h"

namespace tdmahangup {

using HangupParams = kav::tdma::ReleaseParams;
using HangupMeas = kav::tdma::ReleaseMeas;

}  // namespace tdmahangup
