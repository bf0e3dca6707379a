// The stored blocks of "GSM Call Setup" (parameters 2640 bytes, measurements 196 bytes) and what its item and dialogs share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/Module.h"

namespace gsmconnect {

struct Params {
  int32_t Network;              // 0 GSM 400 … 4 GSM 1900
  uint32_t BcchChannel;
  double BcchLevel;             // dBm
  uint32_t TchChannel;
  uint8_t reserved20[4];
  double TchLevel;              // dBm, the reference of the multislot levels
  char DialedNumberReference[40];
  uint32_t CallProcedure;       // 0 from the phone, 1 to the phone, 2 AT voice, 3 AT data
  uint8_t reserved76[4];
  double AttenuationIn;         // dB
  double AttenuationOut;        // dB
  uint32_t Pcl;
  uint32_t TimeSlot;
  double MaximumTime;           // s: "MTC Timeout" + 5
  int32_t Connector;            // 0 RF1, 1 RF2
  bool EnableDownlinkSlot[8];
  bool EnableUplinkSlot[8];
  uint8_t reserved132[4];
  double DownlinkLevelSlot[8];  // dB relative to the TCH level
  uint32_t PclUplinkSlot[8];
  int32_t MultislotMode;        // 0 "BCCH AND TCH", 1 "BCCH OR TCH"
  int32_t NetworkSupport;       // 0 GSM, 1 GPRS, 2 EGPRS
  int32_t SlotMode;             // 0 single slot, 1 multislot
  bool SendSms;
  char AtCommand[2048];         // lines separated by line feeds
  uint8_t reserved2293[3];
  int32_t TrafficMode;          // 0 … 9
  int32_t BitStream;            // 0 … 6
  uint32_t Mcc;
  uint32_t Mnc;
  bool UseAuxTx;
  char Description[40];
  uint8_t reserved2353[7];
  double CallStartingTime;      // run state: tick count when the call step ran
  bool GprsOptionAvailable;     // run state
  bool SynchronizationFlag;     // run state
  bool CallPassed;              // run result
  char AtCommandAfterLocationUpdate[255];
  bool IncludingCheckDigit;
  bool IncludingSoftwareVersion;
  uint32_t MtcTimeout;          // s
  uint32_t DelayBeforeCall;     // ms
  bool Autoranging;
  bool SkipPositioningDialog;
  bool MncDigitsMode;           // true: three-digit MNC
  bool MtcTimeoutActive;
};
static_assert(sizeof(Params) == 2640);
static_assert(offsetof(Params, BcchLevel) == 8);
static_assert(offsetof(Params, TchChannel) == 16);
static_assert(offsetof(Params, TchLevel) == 24);
static_assert(offsetof(Params, DialedNumberReference) == 32);
static_assert(offsetof(Params, CallProcedure) == 72);
static_assert(offsetof(Params, AttenuationIn) == 80);
static_assert(offsetof(Params, Pcl) == 96);
static_assert(offsetof(Params, MaximumTime) == 104);
static_assert(offsetof(Params, Connector) == 112);
static_assert(offsetof(Params, EnableDownlinkSlot) == 116);
static_assert(offsetof(Params, EnableUplinkSlot) == 124);
static_assert(offsetof(Params, DownlinkLevelSlot) == 136);
static_assert(offsetof(Params, PclUplinkSlot) == 200);
static_assert(offsetof(Params, MultislotMode) == 232);
static_assert(offsetof(Params, SlotMode) == 240);
static_assert(offsetof(Params, SendSms) == 244);
static_assert(offsetof(Params, AtCommand) == 245);
static_assert(offsetof(Params, TrafficMode) == 2296);
static_assert(offsetof(Params, Mcc) == 2304);
static_assert(offsetof(Params, UseAuxTx) == 2312);
static_assert(offsetof(Params, Description) == 2313);
static_assert(offsetof(Params, CallStartingTime) == 2360);
static_assert(offsetof(Params, GprsOptionAvailable) == 2368);
static_assert(offsetof(Params, CallPassed) == 2370);
static_assert(offsetof(Params, AtCommandAfterLocationUpdate) == 2371);
static_assert(offsetof(Params, IncludingCheckDigit) == 2626);
static_assert(offsetof(Params, MtcTimeout) == 2628);
static_assert(offsetof(Params, DelayBeforeCall) == 2632);
static_assert(offsetof(Params, Autoranging) == 2636);
static_assert(offsetof(Params, MtcTimeoutActive) == 2639);

struct Meas {
  char DialedNumber[40];        // quotes removed
  bool CallExecuted;
  uint8_t reserved41[3];
  uint32_t Mcc;
  uint32_t Mnc;
  char Msin[40];                // quotes removed
  uint32_t Fac;
  uint32_t Tac;
  uint32_t Snr;
  uint32_t Svn;
  char Revision[40];
  char TrafficMode[40];
  uint32_t PowerClass;
  bool DialedNumberPassed;
  bool DialedNumberExecuted;
  uint8_t reserved194[2];
};
static_assert(sizeof(Meas) == 196);
static_assert(offsetof(Meas, CallExecuted) == 40);
static_assert(offsetof(Meas, Mcc) == 44);
static_assert(offsetof(Meas, Msin) == 52);
static_assert(offsetof(Meas, Fac) == 92);
static_assert(offsetof(Meas, Tac) == 96);
static_assert(offsetof(Meas, Snr) == 100);
static_assert(offsetof(Meas, Svn) == 104);
static_assert(offsetof(Meas, Revision) == 108);
static_assert(offsetof(Meas, TrafficMode) == 148);
static_assert(offsetof(Meas, PowerClass) == 188);
static_assert(offsetof(Meas, DialedNumberPassed) == 192);
static_assert(offsetof(Meas, DialedNumberExecuted) == 193);

// Whether a number may go into the AT command line "ATD%s" / "ATD %s;": a quote, a ';' or a line
// break would end the command or start another one.
inline bool DialableNumber(const std::string& number) { return number.find_first_of("\";\r\n") == std::string::npos; }

// The configuration dialogs (7011 with 7007, 9001 and 9002) over the block; it changes only on OK.
void Configure(kav::ModuleHandle module, Params& params, bool attFromTable);

}  // namespace gsmconnect
