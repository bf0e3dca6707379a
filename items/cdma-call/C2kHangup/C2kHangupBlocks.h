// The stored blocks of "CDMA 2000 Call Release" (parameters 12 bytes, measurements 8 bytes): those of the TDMA call release, whose demo and report it shares.
#pragma once
#include "TdmaRelease.h"

namespace c2khangup {

using HangupParams = kav::tdma::ReleaseParams;
using HangupMeas = kav::tdma::ReleaseMeas;

}  // namespace c2khangup
