// The measuring context and the wait bound of every item plug-in, for the conformance check.
//
// A bound is the item's longest run in clock time on answers that never become ready: the sum of its
// silent waits (each its own "Maximum Time" from the defaults, else kav::kSilentWaitLimitS, 600 s) and
// its fixed pauses. Call set-ups run with their group already current, as on a repeated set-up, where
// no notice asks the operator to switch the phone on.
#include "MeasuringContexts.h"

#include <algorithm>
#include <iterator>

namespace {

const MeasuringContext kContexts[] = {
    // amps
    {"AmpsConnect", SecAddrAMPSSig, 900, "signalling on: registration 600 s, the call Maximum Time"},
    {"AmpsHandover", SecAddrAMPSSig, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"AmpsModulation", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsRxExpand", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsRxHum", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsRxResponse", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsSinad", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsTxCompress", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsTxDevLimit", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsTxHum", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsTxResponse", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    // audio-aux
    {"Ana3gTxSpur1", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Ana3gTxSpur2", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"AnaGen3gTxIntermod", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"AudioCheck2", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"AudioDistortion", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"AudioSnr2", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"C2kFading", SecAddrCDMA2KCellSig, 900, "the running measurement: 600 s and twice 2000 frames of 20 ms"},
    {"CwBlockingA", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"CwBlockingB", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Gen3gAcs", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Gen3gBlocking", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Gen3gRxIntermodA", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Gen3gRxIntermodB", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Gen3gSetup", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"HsdpaFading", SecAddrWCDMASig, 900, "the running measurement: 600 s and twice 2000 frames of 10 ms"},
    {"WcdmaFading", SecAddrWCDMASig, 900, "the running measurement: 600 s and twice 2000 blocks of 20 ms"},
    // bandscan
    {"BandScan", kNoGroup, 900, "a scan of its channels, one reading each"},
    {"BandScan2", kNoGroup, 1500, "a scan of its channels, one reading each"},
    {"BandScan3", kNoGroup, 900, "a scan of its channels, one reading each"},
    // bluetooth
    {"BtAdjPower", SecAddrBluetoothSig, 1500, "two bounded waits in sequence"},
    {"BtBandwidth20", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtBer", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtBerSweep", SecAddrBluetoothSig, 1500, "two bounded waits in sequence (the search's state polls)"},
    {"BtCarrierTol", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtConnect", SecAddrBluetoothSig, 900, "inquiry 600 s per state, paging Maximum Time"},
    {"BtDrift", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtHangup", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtModeSwitch", SecAddrBluetoothSig, 900, "the sub-mode 5 s, the return from hold 600 s"},
    {"BtModulation", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtOutputPower", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtRxSens", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtSuite", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtTxLevels", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    // cdma-call
    {"C2kConnect", SecAddrCDMA2KCellSig, 900, "reused connection: registration 600 s, the call Maximum Time"},
    {"C2kEcho", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kHandover", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kHangup", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kPushTalk", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"CdmaConnect", SecAddrCDMACellSig, 900, "synchronisation max(Maximum Time, 300 s), the call Maximum Time"},
    {"CdmaHandover", SecAddrCDMACellSig, 900, "no wait longer than the silent bound"},
    {"EvdoConnect", SecAddrEVDOSig, 900, "session max(Maximum Time, 300 s) unchecked, the call Maximum Time"},
    {"EvdoHandover", SecAddrEVDOSig, 900, "no wait longer than the silent bound"},
    {"EvdoHangup", SecAddrEVDOSig, 900, "no wait longer than the silent bound"},
    {"EvdoMeas", SecAddrEVDOSig, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"EvdoSignal", SecAddrEVDOSig, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    // cdma-meas
    {"C2kAcs", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kBandwidth", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kBlocking", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kBlocking2", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kFer", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kFerSweep", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kImSpur", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kRxSpur", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kRxSpur2", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kSingleTone", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kSpurLimits", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kSuite", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kTable4512", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"CdmaFer", SecAddrCDMACellSig, 900, "no wait longer than the silent bound"},
    // control
    {"EndOfTest", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"FinishExt", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"GpibAuxCmd", kNoGroup, 900, "no wait longer than the silent bound"},
    {"ImeiBarcode", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"LoopBegin", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"LoopFinish", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"LossOverride", kNoGroup, 900, "no wait longer than the silent bound"},
    {"PowerSupply", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"ReportOverride", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"ReportPrint", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"RfPortSwap", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"SerialRawAux", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"ShieldLid", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"StartupInit", kNoGroup, 900, "no wait longer than the silent bound"},
    {"TimeMark", kNoGroup, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    // gsm-call
    {"GprsConnect", SecAddrGSM900Sig, 900,
     "attach: its own limit when checked, else the silent bound; test state: Maximum Time"},
    {"GprsHangup", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GprsReconfig", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmAmrCall", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmConnect", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmEdgeCall", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmHandoff", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmSlotReconfig", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    // gsm-meas
    {"GprsBer", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmBerSweep", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmChanScan", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmFullMeas", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmMultiSlot", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmPowerLevels", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmSuite", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    // tdma
    {"TdmaConnect", SecAddrIS136800Sig, 900, "signalling on: registration 600 s, the call Maximum Time"},
    {"TdmaEcho", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    {"TdmaHandover", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    {"TdmaHangup", SecAddrIS136800Sig, 900, "the release's Maximum Time; signalling off after a switch: 600 s"},
    {"TdmaOutputPower", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    {"TdmaSuite", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    // wcdma-call
    {"HsdpaConnect", SecAddrWCDMASig, 1500,
     "signalling on: registration 600 s, attach 600 s, the PS call Maximum Time"},
    {"HsdpaHangup", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaCellSwitch", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaConnect", SecAddrWCDMASig, 2700,
     "signalling on: registration tests and registration 600 s each, the call Maximum Time"},
    {"WcdmaEcho", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaHangup", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    // It files what it derived only after its third channel.
    MeasuringContext{"WcdmaLossFinder", SecAddrWCDMASig, 900,
                     "each unmeasured value asked for up to 600 s, 100 ms apart"}
        .GoodAnswers(100),
    // wcdma-meas
    {"HsdpaCdpTrace", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaBerSweep", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaPatterns", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaPhaseJump", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaSuite", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
};

}  // namespace

const char* const kAllTesterOptions =
    "C10,C14,C20,C25,C36,C40,C80,C95,H51,J61,J62,J63,J64,J65,J66,J67,J68,J71,J72,J73,J74,J75,J76,J77,J78,J79,J91,"
    "J92,J93,J94,J95,J97,J98,K41,K42,K43,K44,K45,P10,P11,P20,P30,P40,P44,P50,P60,P70,P80,P90,U95";

const MeasuringContext* FindMeasuringContext(std::string_view lib) {
  const auto* row = std::find_if(std::begin(kContexts), std::end(kContexts),
                                 [&](const MeasuringContext& c) { return lib == c.lib; });
  return row == std::end(kContexts) ? nullptr : row;
}
