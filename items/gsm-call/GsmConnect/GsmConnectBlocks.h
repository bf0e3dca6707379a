// The stored blocks of "GSM Call Setup" (parameters 2640 bytes, measurements 196 bytes) and what its item and dialogs share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ItemStrings.h"
#include "SlotKeys.h"
#include "kav/ItemKit.h"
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
  uint8_t EnableDownlinkSlot[8];  // flags
  uint8_t EnableUplinkSlot[8];    // flags
  uint8_t reserved132[4];
  double DownlinkLevelSlot[8];  // dB relative to the TCH level
  uint32_t PclUplinkSlot[8];
  int32_t MultislotMode;        // 0 "BCCH AND TCH", 1 "BCCH OR TCH"
  int32_t NetworkSupport;       // 0 GSM, 1 GPRS, 2 EGPRS
  int32_t SlotMode;             // 0 single slot, 1 multislot
  uint8_t SendSms;              // flag
  char AtCommand[2048];         // lines separated by line feeds
  uint8_t reserved2293[3];
  int32_t TrafficMode;          // 0 … 9
  int32_t BitStream;            // 0 … 6
  uint32_t Mcc;
  uint32_t Mnc;
  uint8_t UseAuxTx;             // flag
  char Description[40];
  uint8_t reserved2353[7];
  double CallStartingTime;      // run state: tick count when the call step ran
  uint8_t GprsOptionAvailable;  // flag: run state
  uint8_t SynchronizationFlag;  // flag: run state
  uint8_t CallPassed;           // flag: run result
  char AtCommandAfterLocationUpdate[255];
  uint8_t IncludingCheckDigit;  // flag
  uint8_t IncludingSoftwareVersion;// flag
  uint32_t MtcTimeout;          // s
  uint32_t DelayBeforeCall;     // ms
  uint8_t Autoranging;          // flag
  uint8_t SkipPositioningDialog;// flag
  uint8_t MncDigitsMode;        // flag: true: three-digit MNC
  uint8_t MtcTimeoutActive;     // flag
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
  uint8_t CallExecuted;         // flag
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
  uint8_t DialedNumberPassed;   // flag
  uint8_t DialedNumberExecuted; // flag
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

// A new item uses slot 3 alone, with downlink levels of 0 dB on slots 0 and 3 and -20 dB on the others.
inline constexpr double LevelBesideSlots0And3(int n) { return n == 0 || n == 3 ? 0.0 : -20.0; }
inline constexpr uint32_t Pcl15(int) { return 15; }

// The keys in the order the files store them; the last six are not in offset order. The call's start and
// verdict are run results that defaults leave; "MaximumTime" is "MTC Timeout" + 5.
inline constexpr kav::Field kParamFields[] = {
    KAV_FIELD(Params, Network, "Network", 2),
    KAV_LONG(Params, BcchChannel, "BCCH Channel", 30),
    KAV_FIELD(Params, BcchLevel, "BCCH Level", -85.0),
    KAV_LONG(Params, TchChannel, "TCH Channel", 62),
    KAV_FIELD(Params, TchLevel, "TCH Level", -85.0),
    KAV_TEXT(Params, DialedNumberReference, "Dialed Number Reference", nullptr),
    KAV_LONG(Params, CallProcedure, "Call Procedure", 1),
    KAV_FIELD(Params, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(Params, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(Params, Pcl, "PCL", 15),
    KAV_LONG(Params, TimeSlot, "Time Slot", 3),
    KAV_FIELD(Params, MaximumTime, "MaximumTime", 35.0),
    KAV_FIELD(Params, Connector, "Connector", 1),
    GSM_SLOT_FIELDS(Params, EnableDownlinkSlot, "Enable Downlink Slot", kav::ParamType::Bool, kav::gsmcall::OnlySlot3),
    GSM_SLOT_FIELDS(Params, EnableUplinkSlot, "Enable Uplink Slot", kav::ParamType::Bool, kav::gsmcall::OnlySlot3),
    GSM_SLOT_FIELDS(Params, DownlinkLevelSlot, "Downlink Level Slot", kav::ParamType::Double, LevelBesideSlots0And3),
    GSM_SLOT_FIELDS(Params, PclUplinkSlot, "PCL Uplink Slot", kav::ParamType::ULong, Pcl15),
    KAV_FIELD(Params, MultislotMode, "Multislot Mode", 0),
    KAV_FIELD(Params, NetworkSupport, "Network Support", 0),
    KAV_FIELD(Params, SlotMode, "Slot Mode", 0),
    KAV_FLAG(Params, SendSms, "Send SMS", false),
    KAV_TEXT(Params, AtCommand, "AT Command", nullptr).DefaultText(IDS_AT_DEFAULT),
    KAV_FIELD(Params, TrafficMode, "Traffic Mode", 0),
    KAV_FIELD(Params, BitStream, "Bit Stream", 2),
    KAV_LONG(Params, Mcc, "MCC", 1),
    KAV_LONG(Params, Mnc, "MNC", 1),
    KAV_FLAG(Params, UseAuxTx, "Use AuxTx", false),
    KAV_TEXT(Params, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(Params, CallStartingTime, "Call Starting Time", 0.0).Keep(),
    KAV_FLAG(Params, GprsOptionAvailable, "GPRS Option available", false),
    KAV_FLAG(Params, SynchronizationFlag, "Synchronization Flag", false),
    KAV_FLAG(Params, CallPassed, "Call Passed", false).Keep(),
    KAV_TEXT(Params, AtCommandAfterLocationUpdate, "AT Command after Location Update", nullptr),
    KAV_FLAG(Params, IncludingCheckDigit, "Including Check Digit", true),
    KAV_FLAG(Params, IncludingSoftwareVersion, "Including Software Version Number", false),
    KAV_LONG(Params, MtcTimeout, "MTC Timeout", 30),
    KAV_FLAG(Params, MtcTimeoutActive, "MTC Timeout Active", true),
    KAV_LONG(Params, DelayBeforeCall, "Delay before Call", 0),
    KAV_FLAG(Params, Autoranging, "Autoranging", false),
    KAV_FLAG(Params, SkipPositioningDialog, "Skip Positioning Dialog", false),
    KAV_FLAG(Params, MncDigitsMode, "MNC Digits Mode", true),
};
static_assert(std::size(kParamFields) == 13 + 32 + 24);

inline constexpr kav::Field kMeasFields[] = {
    KAV_TEXT(Meas, DialedNumber, "Dialed Number", nullptr),
    KAV_FLAG(Meas, CallExecuted, "Call Executed", false),
    KAV_LONG(Meas, Mcc, "MCC", 0),
    KAV_LONG(Meas, Mnc, "MNC", 0),
    KAV_TEXT(Meas, Msin, "MSIN", nullptr),
    KAV_LONG(Meas, Fac, "FAC", 0),
    KAV_LONG(Meas, Tac, "TAC", 0),
    KAV_LONG(Meas, Snr, "SNR", 0),
    KAV_LONG(Meas, Svn, "SVN", 0),
    KAV_TEXT(Meas, Revision, "Revision", nullptr),
    KAV_TEXT(Meas, TrafficMode, "Traffic Mode", nullptr),
    KAV_LONG(Meas, PowerClass, "Power Class", 0),
    KAV_FLAG(Meas, DialedNumberPassed, "Dialed Number Comparision Passed", false),
    KAV_FLAG(Meas, DialedNumberExecuted, "Dialed Number Comparision Executed", false),
};

// Whether a number may go into the AT command line "ATD%s" / "ATD %s;": a quote, a ';' or a line
// break would end the command or start another one.
inline bool DialableNumber(const std::string& number) { return number.find_first_of("\";\r\n") == std::string::npos; }

// The configuration dialogs (7011 with 7007, 9001 and 9002) over the block; it changes only on OK.
void Configure(kav::ModuleHandle module, Params& params, bool attFromTable);

}  // namespace gsmconnect
