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

// Keeps one constant table of rows and finds a row by its library name. A row in plain braces
// relies on the struct's defaults for whatever it leaves out, and a fifth value of true sets
// sendsNoQuery. Where a call such as OneUnreadPending follows, the row has to be written as
// MeasuringContext{...}, because each call returns a changed copy that the next one builds on, as
// in the WcdmaSuite row. The bound must exceed the waits the note adds up: HsdpaConnect has 600 s
// and 600 s, already 1200 s before the call's own wait, so it takes 1500 and not 900.
const MeasuringContext kContexts[] = {
    // amps
    {"AmpsConnect", SecAddrAMPSSig, 900, "signalling on: registration 600 s, the call Maximum Time"},
    {"AmpsHandover", SecAddrAMPSSig, 900, "sends no query in this context: no verdict of it rests on an answer", true},
    {"AmpsModulation", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"AmpsRxExpand", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    {"AmpsRxHum", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"AmpsRxResponse", SecAddrAMPSSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread tones are drawn as bars; with every box ticked an unread reference shows as "
                          "\"Reference 0.0 mV\" and the single tones as -999.99 dB"),
    {"AmpsSinad", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"AmpsTxCompress", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"AmpsTxDevLimit", SecAddrAMPSSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("with every box ticked: an unread deviation shows as \"Measured 0.00 kHz\", and the gain "
                          "found from it in the lines' conditions"),
    {"AmpsTxHum", SecAddrAMPSSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"AmpsTxResponse", SecAddrAMPSSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("with every box ticked: unread tones are drawn as bars, and the single tones on an unread "
                          "reference as -999.99 dB"),
    // audio-aux
    MeasuringContext{"Ana3gTxSpur1", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"Ana3gTxSpur2", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadDiffers("Power at",
                          "a band's highest level is taken over the markers that were read: with the first unread, the "
                          "highest lies at the next marker's frequency"),
    MeasuringContext{"AnaGen3gTxIntermod", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"AudioCheck2", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"AudioDistortion", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("a THD computed with an unread harmonic shows as a number"),
    {"AudioSnr2", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"C2kFading", SecAddrCDMA2KCellSig, 900, "the running measurement: 600 s and twice 2000 frames of 20 ms"},
    MeasuringContext{"CwBlockingA", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"CwBlockingB", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"Gen3gAcs", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"Gen3gBlocking", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"Gen3gRxIntermodA", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"Gen3gRxIntermodB", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"Gen3gSetup", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"HsdpaFading", SecAddrWCDMASig, 900, "the running measurement: 600 s and twice 2000 frames of 10 ms"},
    {"WcdmaFading", SecAddrWCDMASig, 900, "the running measurement: 600 s and twice 2000 blocks of 20 ms"},
    // bandscan
    MeasuringContext{"BandScan", kNoGroup, 900, "a scan of its channels, one reading each"},
    MeasuringContext{"BandScan2", kNoGroup, 1500, "a scan of its channels, one reading each"},
    MeasuringContext{"BandScan3", kNoGroup, 900, "a scan of its channels, one reading each"},
    // bluetooth
    MeasuringContext{"BtAdjPower", SecAddrBluetoothSig, 1500, "two bounded waits in sequence"},
    MeasuringContext{"BtBandwidth20", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("with every box ticked: unread spectrum trace points are kept as 0.0 and drawn, and the "
                          "subtitle shows the emission powers from them"),
    {"BtBer", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtBerSweep", SecAddrBluetoothSig, 1500, "two bounded waits in sequence (the search's state polls)"},
    MeasuringContext{"BtCarrierTol", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtConnect", SecAddrBluetoothSig, 900, "inquiry 600 s per state, paging Maximum Time"},
    MeasuringContext{"BtDrift", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtHangup", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtModeSwitch", SecAddrBluetoothSig, 900, "the sub-mode 5 s, the return from hold 600 s"},
    MeasuringContext{"BtModulation", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"BtOutputPower", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtRxSens", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"BtSuite", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    {"BtTxLevels", SecAddrBluetoothSig, 900, "no wait longer than the silent bound"},
    // cdma-call
    MeasuringContext{"C2kConnect", SecAddrCDMA2KCellSig, 900,
                     "reused connection: registration 600 s, the call Maximum Time"}
        .OneUnreadPending("an unread power class shows as \"Power Class: 0.0 dBm\", and a code as a protocol revision "
                          "(\"-1\", \"9\")"),
    {"C2kEcho", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kHandover", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kHangup", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kPushTalk", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"CdmaConnect", SecAddrCDMACellSig, 900,
                     "synchronisation max(Maximum Time, 300 s), the call Maximum Time"}
        .OneUnreadPending("an unread power class shows as \"Power Class: 0.0 dBm\", and a code as a protocol revision "
                          "(\"-1\", \"9\")"),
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
    MeasuringContext{"C2kBlocking2", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("an unread FER draws a line \"FER at 0 MHz\" with \"0.00 %\""),
    {"C2kFer", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"C2kFerSweep", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"}
        .OneUnreadDiffers("FER Search",
                          "the search steers on the rule's reading of an unread FER (0 %) and so ends at another "
                          "level, and its graph's axis follows the levels searched; the levels are ones the item set, "
                          "not readings"),
    {"C2kImSpur", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"C2kRxSpur", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("an unread marker level shows as \"0.00 dBm\""),
    {"C2kRxSpur2", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    {"C2kSingleTone", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"C2kSpurLimits", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"C2kSuite", SecAddrCDMA2KCellSig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread modulation results and FER show as 0.00; with every box ticked the sideband "
                          "suppressions too"),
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
    MeasuringContext{"GsmEdgeCall", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread 8PSK powers and origin offset show as 0.00"),
    {"GsmHandoff", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    {"GsmSlotReconfig", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    // gsm-meas
    {"GprsBer", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"GsmBerSweep", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"}
        .OneUnreadDiffers("BER Search",
                          "the search steers on the rule's reading of an unread BER (0 %) and so ends at another "
                          "level; the level shown is one the item set, not a reading"),
    {"GsmChanScan", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"GsmFullMeas", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("an unread average power shows as \"0.00 dBm\"; with every box ticked unread spectrum points "
                          "show as 0.00 and are drawn as bars at the placeholder level"),
    MeasuringContext{"GsmMultiSlot", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread slot powers show as \"0.00 dBm\""),
    MeasuringContext{"GsmPowerLevels", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("with every box ticked: an unread power stays 0 in the block and is drawn as a bar of the "
                          "power graph"),
    MeasuringContext{"GsmSuite", SecAddrGSM900Sig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread burst powers and timing error show as 0.00; the graphs' subtitle shows \"Reference "
                          "Power: 0.0 dBm\" and the template is drawn from it"),
    // tdma
    {"TdmaConnect", SecAddrIS136800Sig, 900, "signalling on: registration 600 s, the call Maximum Time"},
    {"TdmaEcho", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    {"TdmaHandover", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    {"TdmaHangup", SecAddrIS136800Sig, 900, "the release's Maximum Time; signalling off after a switch: 600 s"},
    MeasuringContext{"TdmaOutputPower", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"TdmaSuite", SecAddrIS136800Sig, 900, "no wait longer than the silent bound"},
    // wcdma-call
    MeasuringContext{"HsdpaConnect", SecAddrWCDMASig, 1500,
                     "signalling on: registration 600 s, attach 600 s, the PS call Maximum Time"}
        .OneUnreadPending("with every box ticked: the open loop power computed from an unread setting of the tester "
                          "shows as a number"),
    {"HsdpaHangup", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaCellSwitch", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    MeasuringContext{"WcdmaConnect", SecAddrWCDMASig, 2700,
                     "signalling on: registration tests and registration 600 s each, the call Maximum Time"}
        .OneUnreadPending("with every box ticked: the open loop power computed from an unread setting of the tester "
                          "shows as a number"),
    {"WcdmaEcho", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    {"WcdmaHangup", SecAddrWCDMASig, 900, "no wait longer than the silent bound"},
    // It files what it derived only after its third channel.
    MeasuringContext{"WcdmaLossFinder", SecAddrWCDMASig, 900,
                     "each unmeasured value asked for up to 600 s, 100 ms apart"}
        .GoodAnswers(100),
    // wcdma-meas
    MeasuringContext{"HsdpaCdpTrace", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("an unread trace point moves the graphs' axes (a placeholder level drawn)"),
    MeasuringContext{"WcdmaBerSweep", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadDiffers("BER Search",
                          "the search steers on the rule's reading of an unread BER (0 %) and so ends at another "
                          "level, and its graph's axis follows the levels searched; the levels are ones the item set, "
                          "not readings"),
    MeasuringContext{"WcdmaPatterns", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread level steps and accuracy errors show as \"0.00 dB\" (and at another index), and are "
                          "drawn as points of the pattern graphs"),
    MeasuringContext{"WcdmaPhaseJump", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("unread UE powers and phase discontinuity show as 0.00, and unread slots are drawn as points "
                          "(with every box ticked the EVM and frequency error graphs too)"),
    MeasuringContext{"WcdmaSuite", SecAddrWCDMASig, 900, "no wait longer than the silent bound"}
        .OneUnreadPending("with every box ticked: the TPC ramp curves and bars, the emission mask and the code domain "
                          "power graphs are drawn from unread answers")
        .OneUnreadDiffers("RF  Level",
                          "without the OCNS level the tester did not give, the header shows the RF level set in the "
                          "dialog instead of the one reported with OCNS"),
};

}  // namespace

// The adjacent literals join into one string with no break between them, so each literal that has
// another after it must end in its own comma: without the one after "J91" the list would hold
// "J91J92" and neither code would stand alone. The codes are parted by a single comma, with no
// spaces and none at the end. The pointer itself is const, which at namespace scope would keep it
// local to this source; it is the extern declaration in the included header that makes it visible
// to others.
const char* const kAllTesterOptions =
    "C10,C14,C20,C25,C36,C40,C80,C95,H51,J61,J62,J63,J64,J65,J66,J67,J68,J71,J72,J73,J74,J75,J76,J77,J78,J79,J91,"
    "J92,J93,J94,J95,J97,J98,K41,K42,K43,K44,K45,P10,P11,P20,P30,P40,P44,P50,P60,P70,P80,P90,U95";

// Walks the table from the top and stops at the first match, so the rows may stand in any order,
// but of two rows with the same name the later would never be found. The comparison is of whole
// names and minds case: "BandScan" does not find the "BandScan2" row, and a name that still
// carries ".so" finds none. Each row's lib must be a real string, since it is read as text for the
// comparison. The returned pointer leads into the constant table, so it stays valid while the
// program runs and the caller must not free it.
const MeasuringContext* FindMeasuringContext(std::string_view lib) {
  const auto* row = std::find_if(std::begin(kContexts), std::end(kContexts),
                                 [&](const MeasuringContext& c) { return lib == c.lib; });
  // When nothing matches, the search yields the position just past the last row, which must not be
  // read, so it is turned into null here and a caller has to test for that before using the row.
  // The table is a plain array, so a position in it is already a pointer to the row and can be
  // returned as it is.
  return row == std::end(kContexts) ? nullptr : row;
}
