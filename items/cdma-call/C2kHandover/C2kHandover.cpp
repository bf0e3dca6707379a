// "CDMA 2000 Handoff": hands a running cdma2000 call over to AMPS or to a band class (within the running group
// or to another), with or without fallback, brings the call to the wanted service option and judges it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "C2kHandoverBlocks.h"
#include "CdmaCall.h"
#include "CdmaDialogs.h"
#include "CdmaHandoffItem.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

namespace cdma = kav::cdma;
namespace dlg = kav::dlg;
using c2khandover::HandoverMeas;
using c2khandover::HandoverParams;

constexpr int kAmpsTarget = 0;
constexpr int kTargetCount = 13;

// "Call Mode Index": the service options of the handoff. Those from 6 on are stored but never configured.
struct WantedOption {
  int number;        // what the tester reports
  const char* word;  // S02D ...
  const char* serviceClass;  // "LOOP" or "SPE" in the commands
  int nameId;
};
constexpr WantedOption kOptions[6] = {
    {2, "S02D", "LOOP", IDS_SO_LOOP2},       {9, "S09D", "LOOP", IDS_SO_LOOP9},
    {1, "S01D", "SPE", IDS_SO_SPEECH1},      {3, "S03D", "SPE", IDS_SO_SPEECH3},
    {17, "S17D", "SPE", IDS_SO_SPEECH17},    {32768, "SX8T", "SPE", IDS_SO_SPEECH8000},
};
const WantedOption* OptionAt(int index) { return index >= 0 && index < 6 ? &kOptions[index] : nullptr; }
// Options 2 and 3 and speech 1 and 3 take the first pair table, the others of the six the second.
bool FirstPairTable(int index) { return index == 0 || index == 2 || index == 3; }

constexpr const char* kFrameRates[4] = {"FULL", "HALF", "QUAR", "EIGH"};
constexpr int kFrameRateNames[4] = {IDS_FULL_RATE, IDS_HALF_RATE, IDS_QUARTER_RATE, IDS_EIGHTH_RATE};

// The band of a band-class target (1 to 12), null for AMPS and for an index outside the list.
const cdma::Band* TargetBand(int target) { return target >= 1 && target < kTargetCount ? cdma::BandAt(target - 1) : nullptr; }

const kav::Field kParamFields[] = {
    KAV_FIELD(HandoverParams, HandoffTarget, "Handoff Target", 0),
    KAV_FLAG(HandoverParams, WithFallback, "With Fallback", 0).Keep(),
    KAV_FIELD(HandoverParams, RadioConfigurationIndex, "Radio Configuration Index", 0).Keep(),
    KAV_LONG(HandoverParams, PNOffset, "PN Offset", 0),
    KAV_LONG(HandoverParams, FCHFrameOffset, "FCH Frame Offset", 0),
    KAV_LONG(HandoverParams, FCH, "FCH", 8),
    KAV_FIELD(HandoverParams, FCHLevel, "FCH Level", -14.0),
    KAV_LONG(HandoverParams, SCH0, "SCH0", 0).Keep(),
    KAV_FIELD(HandoverParams, SCH0Level, "SCH0 Level", 0).Keep(),
    KAV_LONG(HandoverParams, SCH0FrameOffset, "SCH0 Frame Offset", 0).Keep(),
    KAV_LONG(HandoverParams, SCH0Qof, "SCH0 Qof", 0).Keep(),
    KAV_LONG(HandoverParams, RFChannel, "RF Channel", 150),
    KAV_FIELD(HandoverParams, RFLevel, "RF Level", -70.0),
    KAV_FIELD(HandoverParams, PilotLevel, "Pilot Level", -7.0),
    KAV_FIELD(HandoverParams, SyncLevel, "Sync Level", -16.0),
    KAV_FLAG(HandoverParams, AWGNActive, "AWGN Active", 0),
    KAV_FIELD(HandoverParams, AWGNLevel, "AWGN Level", 1.0),
    KAV_FLAG(HandoverParams, OCNSActive, "OCNS Active", 1),
    KAV_FIELD(HandoverParams, FrequencyOffset, "Frequency Offset", 0.0),
    KAV_CDMA_HANDOFF_ROWS(HandoverParams, IDS_DESCRIPTION),
    KAV_FIELD(HandoverParams, ActiveServiceOption, "Active Service Option", 0).Keep(),
    KAV_FIELD(HandoverParams, CallModeIndex, "Call Mode Index", 2),
    KAV_FIELD(HandoverParams, FrameRate, "Frame Rate", 0),
    KAV_FIELD(HandoverParams, RadioConfigType1, "Radio Config Type1", 0),
    KAV_FIELD(HandoverParams, RadioConfigType2, "Radio Config Type2", 0),
    KAV_FIELD(HandoverParams, InBandChange, "In Band Change", 0).Keep(),
    KAV_FLAG(HandoverParams, CheckFrameRate, "Check Frame Rate", 0).Keep(),
    KAV_FIELD(HandoverParams, RadioConfigType3, "Radio Config Type3", 10),
    KAV_FIELD(HandoverParams, RadioConfigType4, "Radio Config Type4", 0),
    KAV_FLAG(HandoverParams, SCH0Enabled, "SCH0 Enabled", 0),
    KAV_FIELD(HandoverParams, FCHForwardPatternGeneration, "FCH Forward Pattern Generation", 0),
    KAV_FIELD(HandoverParams, FCHReversePatternGeneration, "FCH Reverse Pattern Generation", 0),
    KAV_FIELD(HandoverParams, SCH0ForwardPatternGeneration, "SCH0 Forward Pattern Generation", 0),
    KAV_FIELD(HandoverParams, SCH0ReversePatternGeneration, "SCH0 Reverse Pattern Generation", 0),
    KAV_FIELD(HandoverParams, SCH0ReverseFrameType, "SCH0 Reverse Frame Type", 0),
    KAV_FIELD(HandoverParams, FCHForwardCircularBufferFrames, "FCH Forward Circular Buffer Frames", 2),
    KAV_FIELD(HandoverParams, FCHReverseCircularBufferFrames, "FCH Reverse Circular Buffer Frames", 2),
    KAV_FIELD(HandoverParams, SCH0ForwardCircularBufferFrames, "SCH0 Forward Circular Buffer Frames", 2),
    KAV_FIELD(HandoverParams, SCH0ReverseCircularBufferFrames, "SCH0 Reverse Circular Buffer Frames", 2),
    KAV_FIELD(HandoverParams, FCHForwardPattern, "FCH Forward Pattern", 0xA5),
    KAV_FIELD(HandoverParams, FCHReversePattern, "FCH Reverse Pattern", 0xA5),
    KAV_FIELD(HandoverParams, SCH0ForwardPattern, "SCH0 Forward Pattern", 0xA5),
    KAV_FIELD(HandoverParams, SCH0ReversePattern, "SCH0 Reverse Pattern", 0xA5),
    KAV_FIELD(HandoverParams, FCHForwardTXOffPeriod, "FCH Forward TX Off Period", 0),
    KAV_FIELD(HandoverParams, FCHForwardTXOnPeriod, "FCH Forward TX On Period", 1),
    KAV_FIELD(HandoverParams, FCHReverseTXOffPeriod, "FCH Reverse TX Off Period", 0),
    KAV_FIELD(HandoverParams, FCHReverseTXOnPeriod, "FCH Reverse TX On Period", 1),
    KAV_FIELD(HandoverParams, SCH0ForwardTXOffPeriod, "SCH0 Forward TX Off Period", 0),
    KAV_FIELD(HandoverParams, SCH0ForwardTXOnPeriod, "SCH0 Forward TX On Period", 1),
    KAV_FIELD(HandoverParams, SCH0ReverseTXOffPeriod, "SCH0 Reverse TX Off Period", 0),
    KAV_FIELD(HandoverParams, SCH0ReverseTXOnPeriod, "SCH0 Reverse TX On Period", 1),
    KAV_FIELD(HandoverParams, SCH0ReverseMuxPDUs, "SCH0 Reverse Mux PDUs", 1),
    KAV_FLAG(HandoverParams, NoServiceOptionCheck, "No Service Option Check", 0),
    KAV_FLAG(HandoverParams, NoInterbandHandoff, "No Interband Handoff", 0).Keep(),
};
static_assert(std::size(kParamFields) == 66);

const kav::Field kMeasFields[] = {
    KAV_CDMA_HANDOFF_MEAS_ROWS(HandoverMeas),
    KAV_FIELD(HandoverMeas, OCNSLevel, "OCNS Level", 0),
    KAV_FLAG(HandoverMeas, OCNSMeasured, "OCNS Measured", 0),
    KAV_FLAG(HandoverMeas, ActiveServiceOptionKnown, "Active Service Option Known", 0),
};
static_assert(std::size(kMeasFields) == 6);

// ---------------------------------------------------------------- dialogs

constexpr int IDC_STATIC = -1;
// Dialog 7011.
constexpr int IDC_SERVICE = 7002, IDC_RC1 = 7012, IDC_RC2 = 7014, IDC_RC3 = 7013, IDC_RC4 = 7021;
constexpr int IDC_MORE = 19001, IDC_NO_SERVICE_CHECK = 24006, IDC_FRAME_RATE = 7015, IDC_RF_CHANNEL = 7001;
constexpr int IDC_RF_LEVEL = 7006, IDC_FCH = 7004, IDC_FCH_LEVEL = 7016, IDC_FRAME_OFFSET = 7008;
constexpr int IDC_PILOT_LEVEL = 7017, IDC_SYNC_LEVEL = 7019, IDC_PN_OFFSET = 7011, IDC_OCNS = 25001;
constexpr int IDC_FREQ_OFFSET = 7020, IDC_AWGN_LEVEL = 7018, IDC_AWGN = 25000;
// Dialog 9002: forward and reverse control of each row.
constexpr int IDC_FCH_PGEN[2] = {19002, 19001}, IDC_FCH_PATTERN[2] = {9043, 9032}, IDC_FCH_CBF[2] = {19004, 9031};
constexpr int IDC_FCH_TX_ON[2] = {9029, 9033}, IDC_FCH_TX_OFF[2] = {9030, 9034};
constexpr int IDC_SCH_MUX = 9041, IDC_SCH_FRAME_TYPE = 19010, IDC_SCH_PGEN[2] = {19008, 19007};
constexpr int IDC_SCH_PATTERN[2] = {19006, 9036}, IDC_SCH_CBF[2] = {19005, 9035}, IDC_SCH_TX_ON[2] = {9037, 9038};
constexpr int IDC_SCH_TX_OFF[2] = {9039, 9040}, IDC_SCH_ENABLED = 19009;

dlg::Binding Field(const char* key) { return kav::Bind(kParamFields, key); }

std::vector<dlg::Choice> Texts(const std::vector<std::string>& texts) {
  std::vector<dlg::Choice> choices;
  for (size_t i = 0; i < texts.size(); ++i) choices.push_back({0, texts[i], static_cast<int32_t>(i)});
  return choices;
}

// A pattern is one byte, shown as two hexadecimal digits.
dlg::Control& PatternEdit(dlg::DialogModel& m, int id, const char* key) {
  dlg::Control& c = m.Hex(id, Field(key), 2, 0xFF);
  c.format = "%02X";
  c.emptyKeeps = true;  // a text that reads as no number leaves the byte as it was
  return c;
}

// "Additional Settings" (dialog 9002): the test data settings of FCH and SCH0; only OK.
dlg::DialogModel FchSchDialog(kav::ModuleHandle module) {
  dlg::DialogModel m(module, IDD_FCH_SCH, IDD_FCH_SCH);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  const std::vector<dlg::Choice> generation = {{0, "Random", 0}, {0, "Fixed", 1}};
  const long enabledAt = Field("SCH0 Enabled").offset;
  const auto on = [enabledAt](const dlg::DialogSession& s) { return s.WorkingField<uint8_t>(enabledAt) != 0; };
  int y = 0;
  auto heading = [&]() {
    ++y;
    m.Label(IDC_STATIC, 0).y = y;
    m.Label(IDC_STATIC, 0, "Forward").y = y;
    m.Label(IDC_STATIC, 0, "Reverse").y = y;
  };
  auto label = [&](int textId, const char* text = "") {
    ++y;
    m.Label(IDC_STATIC, textId, text).y = y;
  };
  auto place = [&](dlg::Control& c) -> dlg::Control& {
    c.y = y;
    return c;
  };

  m.Group(IDC_STATIC, IDS_GROUP_FCH_CONF);
  heading();
  label(0, "Pattern Generation:");
  place(m.Combo(IDC_FCH_PGEN[0], Field("FCH Forward Pattern Generation"), generation));
  place(m.Combo(IDC_FCH_PGEN[1], Field("FCH Reverse Pattern Generation"), generation));
  label(0, "Pattern:");
  place(PatternEdit(m, IDC_FCH_PATTERN[0], "FCH Forward Pattern"));
  place(PatternEdit(m, IDC_FCH_PATTERN[1], "FCH Reverse Pattern"));
  label(IDS_CIRCULAR_BUFFER);
  place(m.Int(IDC_FCH_CBF[0], Field("FCH Forward Circular Buffer Frames"), 1, 255));
  place(m.Int(IDC_FCH_CBF[1], Field("FCH Reverse Circular Buffer Frames"), 1, 255));
  label(IDS_TX_ON);
  place(m.Int(IDC_FCH_TX_ON[0], Field("FCH Forward TX On Period"), 0, 255));
  place(m.Int(IDC_FCH_TX_ON[1], Field("FCH Reverse TX On Period"), 0, 255));
  label(IDS_TX_OFF);
  place(m.Int(IDC_FCH_TX_OFF[0], Field("FCH Forward TX Off Period"), 0, 255));
  place(m.Int(IDC_FCH_TX_OFF[1], Field("FCH Reverse TX Off Period"), 0, 255));

  m.Group(IDC_STATIC, IDS_CDMA_SCH0_GROUP);
  heading();
  label(0, "MuxPDUs / Layer:");
  m.Label(IDC_STATIC, 0).y = y;
  place(m.Int(IDC_SCH_MUX, Field("SCH0 Reverse Mux PDUs"), 1, 8)).enabled = on;
  label(IDS_CDMA_FRAME_TYPE);
  m.Label(IDC_STATIC, 0).y = y;
  place(m.Combo(IDC_SCH_FRAME_TYPE, Field("SCH0 Reverse Frame Type"), {{0, "Rate 1", 0}, {0, "Rate 2", 1}})).enabled = on;
  label(IDS_SCH_PATTERN_GENERATION);
  place(m.Combo(IDC_SCH_PGEN[0], Field("SCH0 Forward Pattern Generation"), generation)).enabled = on;
  place(m.Combo(IDC_SCH_PGEN[1], Field("SCH0 Reverse Pattern Generation"), generation)).enabled = on;
  label(IDS_SCH_PATTERN);
  place(PatternEdit(m, IDC_SCH_PATTERN[0], "SCH0 Forward Pattern")).enabled = on;
  place(PatternEdit(m, IDC_SCH_PATTERN[1], "SCH0 Reverse Pattern")).enabled = on;
  label(IDS_CIRCULAR_BUFFER);
  place(m.Int(IDC_SCH_CBF[0], Field("SCH0 Forward Circular Buffer Frames"), 1, 255)).enabled = on;
  place(m.Int(IDC_SCH_CBF[1], Field("SCH0 Reverse Circular Buffer Frames"), 1, 255)).enabled = on;
  label(IDS_TX_ON);
  place(m.Int(IDC_SCH_TX_ON[0], Field("SCH0 Forward TX On Period"), 0, 255)).enabled = on;
  place(m.Int(IDC_SCH_TX_ON[1], Field("SCH0 Reverse TX On Period"), 0, 255)).enabled = on;
  label(IDS_TX_OFF);
  place(m.Int(IDC_SCH_TX_OFF[0], Field("SCH0 Forward TX Off Period"), 0, 255)).enabled = on;
  place(m.Int(IDC_SCH_TX_OFF[1], Field("SCH0 Reverse TX Off Period"), 0, 255)).enabled = on;
  m.Check(IDC_SCH_ENABLED, 0, Field("SCH0 Enabled")).text = "Enabled";
  // Only OK: closing the dialog otherwise keeps what it opened with.
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  return m;
}

// The service option list in the order the dialog shows it, each storing its "Call Mode Index".
std::vector<dlg::Choice> ServiceChoices() {
  return {{0, "Test Loopback Service Option 2", 0},   {0, "Test Loopback Service Option 9", 1},
          {0, "Test Loopback Service Option 55", 6},  {0, "Speech Service Option 1", 2},
          {0, "Speech Service Option 3", 3},          {0, "Speech Service Option 17", 4},
          {0, "Speech Service Option 0x8000", 5},     {0, "Test Data Service Option 32", 7},
          {0, "Messaging (WMT) Service Option 6", 8}};
}

// The pair table the chosen option takes: 1 to 4 ("Radio Config Type1" ...).
int PairTableOf(int callMode) {
  switch (callMode) {
    case 1:
    case 4:
    case 5: return 2;
    case 7: return 3;
    case 8: return 4;
    default: return 1;  // 0, 2, 3, 6, and a value the list does not hold
  }
}

// "CDMA Configuration" (dialog 7011): the cdma2000 target; only OK.
dlg::DialogModel CdmaTargetDialog(kav::ModuleHandle module, const dlg::DialogModel& fchSch) {
  dlg::DialogModel m(module, IDD_CDMA_TARGET, IDD_CDMA_TARGET);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  const long modeAt = Field("Call Mode Index").offset;
  const auto shownFor = [modeAt](int table) {
    return [modeAt, table](const dlg::DialogSession& s) { return PairTableOf(s.WorkingField<int32_t>(modeAt)) == table; };
  };
  m.Group(IDC_STATIC, IDS_GROUP_CALL_MODE);
  m.Combo(IDC_SERVICE, Field("Call Mode Index"), ServiceChoices());
  // Four lists in one place: the one of the chosen option's table is shown.
  m.Group(IDC_STATIC, IDS_GROUP_RC);
  m.Combo(IDC_RC1, Field("Radio Config Type1"), Texts(cdma::RcTexts(cdma::RcTable::Type1))).visible = shownFor(1);
  m.Combo(IDC_RC2, Field("Radio Config Type2"), Texts(cdma::RcTexts(cdma::RcTable::Type2))).visible = shownFor(2);
  m.Combo(IDC_RC3, Field("Radio Config Type3"), Texts(cdma::RcTexts(cdma::RcTable::Type3))).visible = shownFor(3);
  m.Combo(IDC_RC4, Field("Radio Config Type4"), Texts(cdma::RcTexts(cdma::RcTable::Type4))).visible = shownFor(4);
  dlg::Control& more = m.Button(IDC_MORE, IDS_MORE_FCH_SCH, 0);
  more.enabled = shownFor(3);
  more.onClick = [&fchSch](dlg::DialogSession& s) { s.RunSubDialog(fchSch); };
  m.Check(IDC_NO_SERVICE_CHECK, IDS_NO_SERVICE_CHECK, Field("No Service Option Check"));
  m.Group(IDC_STATIC, IDS_GROUP_FRAME_RATE);
  m.Combo(IDC_FRAME_RATE, Field("Frame Rate"),
          {{IDS_FULL_RATE, "", 0}, {IDS_HALF_RATE, "", 1}, {IDS_QUARTER_RATE, "", 2}, {IDS_EIGHTH_RATE, "", 3}});
  m.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL_LABEL);
  m.UInt(IDC_RF_CHANNEL, Field("RF Channel"));
  m.Label(IDC_STATIC, IDS_RF_LEVEL_LABEL);
  m.Double(IDC_RF_LEVEL, Field("RF Level"));
  m.Group(IDC_STATIC, 0, "Fundamantal Channel (FCH)");
  m.Label(IDC_STATIC, IDS_CDMA_CHANNEL);
  m.UInt(IDC_FCH, Field("FCH"));
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_FCH_LEVEL, Field("FCH Level"));
  m.Label(IDC_STATIC, 0, "Frame Offset:");
  m.UInt(IDC_FRAME_OFFSET, Field("FCH Frame Offset"));
  m.Group(IDC_STATIC, 0, "Pilot Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_PILOT_LEVEL, Field("Pilot Level"));
  m.Group(IDC_STATIC, 0, "Sync Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_SYNC_LEVEL, Field("Sync Level"));
  m.Group(IDC_STATIC, 0, "Parameter");
  m.Label(IDC_STATIC, 0, "PN Offset:");
  m.UInt(IDC_PN_OFFSET, Field("PN Offset"));
  m.Group(IDC_STATIC, 0, "OCNS");
  m.Check(IDC_OCNS, IDS_OCNS_ACTIVE, Field("OCNS Active"));
  m.Group(IDC_STATIC, IDS_GROUP_IMPAIRMENTS);
  m.Label(IDC_STATIC, IDS_FREQ_OFFSET);
  m.Double(IDC_FREQ_OFFSET, Field("Frequency Offset"));
  m.Label(IDC_STATIC, IDS_AWGN_LEVEL);
  m.Double(IDC_AWGN_LEVEL, Field("AWGN Level"));
  m.Check(IDC_AWGN, IDS_AWGN_ACTIVE, Field("AWGN Active"));
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  return m;
}

std::vector<dlg::Choice> TargetChoices() {
  std::vector<dlg::Choice> targets = {{0, "AMPS", 0}};
  for (const dlg::Choice& band : cdma::BandChoices()) targets.push_back({0, band.text, band.code + 1});
  return targets;
}

void RunConfiguration(kav::ModuleHandle module, HandoverParams& params, bool fromTable) {
  const dlg::DialogModel fchSch = FchSchDialog(module);
  const dlg::DialogModel target = CdmaTargetDialog(module, fchSch);
  const dlg::DialogModel amps =
      cdma::AmpsHandoverDialog(module, kParamFields, IDD_AMPS, IDS_AUTO_RANGING, cdma::IDB_ITEM_PICTURE);
  const cdma::HandoffForm form{IDD_HANDOFF, IDS_TARGET_PARAMETER, cdma::IDB_ITEM_PICTURE, TargetChoices(), 1, true,
                               fromTable};
  const dlg::DialogModel main = cdma::HandoffDialog(module, kParamFields, form, amps, target);
  dlg::RunDialog(main, &params, sizeof params);
}

// ---------------------------------------------------------------- the item

class myTestItem : public kav::cdma::HandoffItem<HandoverParams, HandoverMeas> {
public:
  myTestItem() : HandoffItem(kParamFields, kMeasFields, IDS_NAME, IDS_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    RunConfiguration(ModuleHandle, *static_cast<HandoverParams*>(initset), AttTakenFromTable(true));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    const cdma::Band* band = TargetBand(p.HandoffTarget);
    const int target = TargetAddress(band);
    const bool amps = p.HandoffTarget == kAmpsTarget;
    const bool inBand = p.NoInterbandHandoff != 0;
    Link->ItemDone = false;
    switch (Link->StepNumber) {
      case 0: CheckGroups(p, band, target); break;
      case 1: Queue("%i;INP:STAT?"); break;
      case 2: Queue("%i;SIGN:STAT?"); break;
      case 3:
        if (amps) AmpsConfiguration(p);
        break;
      case 4:
        if (amps) {
          Queue(p.WithFallback != 0 ? "%i;CONF:HAND:TARG 'AMPSMSFallback'" : "%i;CONF:HAND:TARG 'AMPSMS'");
          KeepWayBack(p);
        }
        break;
      case 5:
        if (amps) {
          Queue("%i;PROC:SIGN:ACT HAND;*OPC?");
          Link->CurrentSecAddress = Link->SecAddressTable[SecAddrAMPSSig];
        }
        break;
      case 6:
        if (amps) Queue("%i;SIGN:STAT?");
        break;
      case 7:
        if (band != nullptr && !inBand) TargetConfiguration(p, target);
        break;
      case 8:
        if (band != nullptr && !inBand) NetworkAndPathLoss(p, *band, target);
        break;
      case 9:
        if (band != nullptr && !inBand) {
          const std::string word = cdma::HandoffTargetWord(band->group);
          Queue(p.WithFallback != 0 ? "%i;CONF:HAND:TARG '%sFallback'" : "%i;CONF:HAND:TARG '%s'",
                word.c_str());
          KeepWayBack(p);
          Queue("%i;PROC:SIGN:ACT HAND;*OPC?");
          Link->CurrentSecAddress = target;
        }
        break;
      case 10:
        if (band != nullptr && !inBand) Queue("%i;SIGN:STAT?");
        break;
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
      case 16:
      case 17:
      case 18:
      case 19:
      case 20:
        if (band != nullptr && inBand) InBandStep(p, *band);
        break;
      case 21:
      case 29: Queue("%i;CINF:SOPT?"); break;
      case 22: Queue("%i;CINF:FCH:RC?"); break;
      case 23:
      case 24:
      case 25:
        if (p.InBandChange == Link->StepNumber - 22) ServiceChange(p, Link->StepNumber - 22);
        break;
      case 26:
        if (p.CheckFrameRate != 0 && (p.CallModeIndex == 0 || p.CallModeIndex == 1))
          Queue("%i;PROC:SCON:SCL1:LOOP:%s:FCH:FRAT?", kOptions[p.CallModeIndex].word);
        break;
      case 27:
        if (p.CheckFrameRate != 0 && (p.CallModeIndex == 0 || p.CallModeIndex == 1)) FrameRate(p, p.CallModeIndex);
        break;
      case 28: Queue("%i;SIGN:STAT?"); break;
      case 30:
        Queue("%i;CINF:FCH:RC?");
        Link->ItemDone = true;
        break;
      default: Link->ItemDone = true; break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    auto& m = *static_cast<HandoverMeas*>(measset);
    const cdma::Band* band = TargetBand(p.HandoffTarget);
    const bool amps = p.HandoffTarget == kAmpsTarget;
    const bool inBand = p.NoInterbandHandoff != 0;
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1: p.Connector = answer == "RF1" ? 0 : 1; break;
      case 2:
        if (answer != "CEST") Stop(IDS_NOT_IN_CALL);
        break;
      case 4:
        if (amps) m.CallStartingTime = kav::GetTickCount();
        break;
      case 6:
        if (!amps) break;
        if (answer == "CEST") {
          Verdict(m, true);
          Link->ItemDone = true;
        } else if (!WaitForCall(m)) {
          // After an AMPS handoff the sequence goes on with the next item.
          Verdict(m, false);
          Link->ItemDone = true;
        }
        break;
      case 7:
        if (band != nullptr && !inBand && p.OCNSActive != 0)
          cdma::KeepOcnsLevel(answer, m.OCNSLevel, m.OCNSMeasured);
        break;
      case 9:
        if (band != nullptr && !inBand) m.CallStartingTime = kav::GetTickCount();
        break;
      case 10:
        if (band == nullptr || inBand || answer == "CEST") break;
        if (!WaitForCall(m)) {
          Verdict(m, false);
          Stop(IDS_CALL_DROPPED);
        }
        break;
      case 11:
        if (band != nullptr && inBand) SkipSetWhen(ReadsAs(answer, static_cast<double>(p.RFChannel)));
        break;
      case 13:
        if (band != nullptr && inBand) SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.FCH)));
        break;
      case 15:
        if (band != nullptr && inBand) SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.FCHFrameOffset)));
        break;
      case 17:
        if (band != nullptr && inBand) SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.PNOffset)));
        break;
      case 19:
        if (band != nullptr && inBand && p.OCNSActive != 0)
          cdma::KeepOcnsLevel(answer, m.OCNSLevel, m.OCNSMeasured);
        break;
      case 21:
      case 29: ReadServiceOption(p, m); break;
      case 22: {
        cdma::RcPair pair{};
        if (ReadPair(pair)) Classify(p, pair);
        break;
      }
      case 26:
        if (p.CheckFrameRate != 0 && p.FrameRate >= 0 && p.FrameRate < 4 && answer == kFrameRates[p.FrameRate])
          p.CheckFrameRate = 0;
        break;
      case 28:
        if (answer != "CEST") {
          Verdict(m, false);
          Link->ItemDone = true;
        }
        break;
      case 30: {
        cdma::RcPair pair{};
        if (!ReadPair(pair)) break;
        const bool good = p.NoServiceOptionCheck != 0 || ServiceAsWanted(p, pair);
        // An option the tester did not give reads as 0, which no wanted option is: a handoff is not shown as
        // the wanted service on that.
        const bool allRead = p.NoServiceOptionCheck != 0 ||
                             (serviceOptionRead_ && (OptionAt(p.CallModeIndex) == nullptr ||
                                                     (kav::ReadPart(Link->AnswerParts, 0) &&
                                                      kav::ReadPart(Link->AnswerParts, 1))));
        kav::RecordJudgement(*Link, good, allRead, m.HandoffPassed, m.HandoffExecuted);
        if (!good) kav::MessageBox(kav::LoadString(ModuleHandle, IDS_WRONG_SERVICE), "Kavro", kav::MB_OK);
        break;
      }
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    auto& m = *static_cast<HandoverMeas*>(measset);
    const bool amps = p.HandoffTarget == kAmpsTarget;
    const bool inBand = p.NoInterbandHandoff != 0;
    switch (Link->StepNumber) {
      case 1: p.Connector = 1; break;
      case 4:
        if (amps) m.CallStartingTime = kav::GetTickCount();
        break;
      case 9:
        if (!inBand) m.CallStartingTime = kav::GetTickCount();
        break;
      case 6:
        if (amps) {
          Verdict(m, true);
          Link->ItemDone = true;
        }
        break;
      case 7:
      case 19:
        if (p.OCNSActive != 0 && (Link->StepNumber == 19 || !inBand)) {
          m.OCNSLevel = -1.7;
          m.OCNSMeasured = 1;
        }
        break;
      case 21:
        p.ActiveServiceOption = 1;
        m.ActiveServiceOptionKnown = 1;
        break;
      case 22: Classify(p, cdma::RcPair{1, 1}); break;
      case 29:
        if (const WantedOption* o = OptionAt(p.CallModeIndex)) p.ActiveServiceOption = o->number;
        m.ActiveServiceOptionKnown = 1;
        break;
      case 30: Verdict(m, true); break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const HandoverParams*>(initset);
    const auto& m = *static_cast<const HandoverMeas*>(measset);
    const bool known = p.HandoffTarget >= 0 && p.HandoffTarget < kTargetCount;
    switch (part) {
      case 0:
        if (p.HandoffTarget == kAmpsTarget) AmpsLines(p, IDS_AMPS_LINE, IDS_AMPS_NETWORK_LINE);
        else if (known) NetworkLines(p, m);
        return false;
      case 1:
        // A target outside the list has no test name: its verdict line stands alone.
        if (known) {
          const int id = (p.WithFallback != 0 ? IDS_TEST_NAME_0_FALLBACK : IDS_TEST_NAME_0) + 2 * p.HandoffTarget;
          Link->ShowTestName(ModuleHandle, id, nullptr, nullptr);
        }
        kav::ShowVerdict(*Link, m.HandoffPassed != 0, m.HandoffExecuted);
        Link->ShowSingleLine();
        return true;
      default: return false;
    }
  }

private:
  bool serviceOptionRead_ = false;  // the option of the call came as a number
  // The address of the target band's group, -1 for AMPS, a target outside the list or a group not installed.
  int TargetAddress(const cdma::Band* band) const { return band != nullptr ? Link->SecAddressTable[band->group] : -1; }

  void CheckGroups(HandoverParams& p, const cdma::Band* band, int target) {
    // -1 (a group the tester lacks) is never the call's group, nor the target's.
    p.NoInterbandHandoff = (band != nullptr && target >= 0 && Current() == target) ? 1 : 0;
    if (cdma::SignallingGroupOf(*Link, Current()) < 0) {
      Stop(IDS_WRONG_STATE);
    } else if (band != nullptr && target < 0) {
      Stop(IDS_NO_OPTION);
    } else if (band == nullptr && p.HandoffTarget != kAmpsTarget) {
      // A target outside the list (a block edited elsewhere) hands over to nothing and judges nothing.
      Link->ItemDone = true;
    }
  }

  // With fallback the source group stays as the way back.
  void KeepWayBack(const HandoverParams& p) {
    Link->SystemSwitched = p.WithFallback != 0;
    Link->SavedSecAddress = p.WithFallback != 0 ? Current() : -1;
  }

  void RfPath(const HandoverParams& p, int address, bool keepConnector) {
    QueueAllAt(address, cdma::RfPathCommands(p.Connector, keepConnector, p.AttenuationIn, p.AttenuationOut));
  }

  void AmpsConfiguration(const HandoverParams& p) {
    const int amps = Link->SecAddressTable[SecAddrAMPSSig];
    if (amps < 0) return Stop(IDS_NO_OPTION);
    QueueAmpsTarget(amps, p);
    RfPath(p, amps, false);
    QueueAt(amps, p.AMPSAutoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE MAN");
  }

  void Impairments(const HandoverParams& p, int address) {
    if (p.FrequencyOffset == 0.0) QueueAt(address, "%i;CONF:IMP:FOFF OFF");
    else QueueAt(address, "%i;CONF:IMP:FOFF ON;FOFF %3.1f", p.FrequencyOffset * 1000.0);  // the tester takes Hz
    if (p.AWGNActive != 0) QueueAt(address, "%i;CONF:IMP:LEV:AWGN ON;AWGN %3.1f", p.AWGNLevel);
    else QueueAt(address, "%i;CONF:IMP:LEV:AWGN OFF");
  }

  void Ocns(const HandoverParams& p, int address) {
    if (p.OCNSActive != 0) {
      QueueAt(address, "%i;CONF:BSS:LEV:OCNS:ENAB ON");
      QueueAt(address, "%i;CONF:BSS:LEV:OCNS:VAL?");
    } else {
      QueueAt(address, "%i;CONF:BSS:LEV:OCNS:ENAB OFF");
    }
  }

  void TargetConfiguration(const HandoverParams& p, int target) {
    QueueAt(target, "%i;CONF:BSS:CHAN %i", static_cast<int>(p.RFChannel));
    QueueAt(target, "%i;CONF:BSS:PROP:PNOF %i", static_cast<int>(p.PNOffset));
    QueueAt(target, "%i;CONF:BSS:POW:CDMA %3.1f", p.RFLevel);
    QueueAt(target, "%i;CONF:BSS:CHAN:FFCH %i", static_cast<int>(p.FCH));
    QueueAt(target, "%i;CONF:BSS:LEV:FFCH %3.1f", p.FCHLevel);
    QueueAt(target, "%i;CONF:BSS:LEV:FPIC %3.1f", p.PilotLevel);
    QueueAt(target, "%i;CONF:BSS:LEV:FSYN %3.1f", p.SyncLevel);
    QueueAt(target, "%i;CONF:BSS:FROF:FFCH %i", static_cast<int>(p.FCHFrameOffset));
    Impairments(p, target);
    Ocns(p, target);
  }

  // With the path loss from the phone table the attenuations are the table's for the target's band.
  void TakePathLoss(HandoverParams& p, const cdma::Band& band, int target) {
    if (!AttTakenFromTable(true)) return;
    const int channel = static_cast<int>(p.RFChannel);
    p.AttenuationIn = Link->GetCurrentAttIn(channel, target, band.bandClass);
    p.AttenuationOut = Link->GetCurrentAttOut(channel, target, band.bandClass);
  }

  void NetworkAndPathLoss(HandoverParams& p, const cdma::Band& band, int target) {
    QueueAt(target, "%i;CONF:NETW:STAN %s", band.word);
    TakePathLoss(p, band, target);
    RfPath(p, target, false);
  }

  void InBandStep(HandoverParams& p, const cdma::Band& band) {
    switch (Link->StepNumber) {
      case 11: Queue("%i;PROC:BSS:CHAN?"); break;
      case 12: Queue("%i;PROC:BSS:CHAN %i", static_cast<int>(p.RFChannel)); break;
      case 13: Queue("%i;PROC:BSS:CHAN:FFCH?"); break;
      case 14: Queue("%i;PROC:BSS:CHAN:FFCH %i", static_cast<int>(p.FCH)); break;
      case 15: Queue("%i;PROC:BSS:FROF:FFCH?"); break;
      case 16: Queue("%i;PROC:BSS:FROF:FFCH %i", static_cast<int>(p.FCHFrameOffset)); break;
      case 17: Queue("%i;PROC:BSS:PROP:PNOF?"); break;
      case 18: Queue("%i;PROC:BSS:PROP:PNOF %i", static_cast<int>(p.PNOffset)); break;
      case 19:
        Queue("%i;PROC:BSS:POW:CDMA %3.1f", p.RFLevel);
        Queue("%i;PROC:BSS:LEV:FFCH %3.1f", p.FCHLevel);
        Queue("%i;CONF:BSS:LEV:FPIC %3.1f", p.PilotLevel);
        Queue("%i;CONF:BSS:LEV:FSYN %3.1f", p.SyncLevel);
        TakePathLoss(p, band, Current());
        RfPath(p, Current(), true);
        Ocns(p, Current());
        break;
      case 20: Impairments(p, Current()); break;
      default: break;
    }
  }

  void FrameRate(const HandoverParams& p, int option) {
    if (p.FrameRate < 0 || p.FrameRate > 3) return;
    Queue("%i;PROC:SCON:SCL1:LOOP:%s:FCH:FRAT %s", kOptions[option].word, kFrameRates[p.FrameRate]);
  }

  // The wanted pair of the option's table; false for an option without one or an index outside its table.
  static bool WantedPair(const HandoverParams& p, cdma::RcPair& pair) {
    if (OptionAt(p.CallModeIndex) == nullptr) return false;
    return FirstPairTable(p.CallModeIndex) ? cdma::RcAt(cdma::RcTable::Type1, p.RadioConfigType1, &pair)
                                           : cdma::RcAt(cdma::RcTable::Type2, p.RadioConfigType2, &pair);
  }

  // Service option, radio configuration and service class commands of a change of kind 1 to 3.
  void ServiceChange(const HandoverParams& p, int kind) {
    const WantedOption* o = OptionAt(p.CallModeIndex);
    if (o == nullptr) return;
    const std::string sopt = kav::Format("%i;PROC:SCON:SCL1:%s:SOPT %s", Current(), o->serviceClass, o->word);
    std::string rc;
    cdma::RcPair pair{};
    if (WantedPair(p, pair))
      rc = kav::Format("%i;PROC:SCON:SCL1:%s:%s:FCH:RC %i,%i", Current(), o->serviceClass, o->word, pair.forward,
                       pair.reverse);
    const std::string serv = kav::Format("%i;PROC:SCON:SCL:SERV %s", Current(), o->serviceClass);
    auto add = [this](const std::string& c) {
      if (!c.empty()) Link->TesterCommands.push_back(c);
    };
    // Only loopback option 2 has its frame rate set with the service.
    const bool frameRate = p.CallModeIndex == 0;
    switch (kind) {
      case 1:
        add(sopt);
        add(rc);
        if (frameRate) FrameRate(p, 0);
        add(serv);
        break;
      case 2:
        add(rc);
        if (frameRate) FrameRate(p, 0);
        add(sopt);
        break;
      case 3:
        add(rc);
        if (frameRate) FrameRate(p, 0);
        break;
      default: break;
    }
  }


  void ReadServiceOption(HandoverParams& p, HandoverMeas& m) {
    if (kav::SplitNewestAnswer(*Link) < 2) {
      Stop(IDS_TOO_FEW_VALUES);
      return;
    }
    const std::string option = kav::WithoutQuotes(kav::PartAt(Link->AnswerParts, 1));
    p.ActiveServiceOption = kav::ParseInt(option.c_str());
    serviceOptionRead_ = kav::ReadNumber(option).has_value();
    m.ActiveServiceOptionKnown = 1;
  }

  bool ReadPair(cdma::RcPair& pair) {
    if (kav::SplitNewestAnswer(*Link) < 2) {
      Stop(IDS_TOO_FEW_VALUES);
      return false;
    }
    pair = {kav::PartInt(Link->AnswerParts, 0), kav::PartInt(Link->AnswerParts, 1)};
    return true;
  }

  // Which change brings the call from the option and pair it has to the wanted ones: 1 another of the six
  // options, 2 a swap between the loopback options 2 and 9, 3 only the radio configuration.
  static void Classify(HandoverParams& p, const cdma::RcPair& read) {
    const int w = p.CallModeIndex;
    int active = -1;
    for (int i = 0; i < 6; ++i)
      if (kOptions[i].number == p.ActiveServiceOption) active = i;
    p.InBandChange = 0;
    if (active >= 0 && OptionAt(w) != nullptr && w != active) p.InBandChange = (active <= 1 && w <= 1) ? 2 : 1;
    cdma::RcPair wanted{};
    if (p.InBandChange == 0 && OptionAt(w) != nullptr &&
        !(WantedPair(p, wanted) && wanted.forward == read.forward && wanted.reverse == read.reverse))
      p.InBandChange = 3;
    p.CheckFrameRate = (w < 2 || w > 5) ? 1 : 0;
  }

  static bool ServiceAsWanted(const HandoverParams& p, const cdma::RcPair& read) {
    const int w = p.CallModeIndex;
    for (int i = 0; i < 6; ++i)
      if (kOptions[i].number == p.ActiveServiceOption && w != i) return false;
    if (OptionAt(w) == nullptr) return true;
    cdma::RcPair wanted{};
    return WantedPair(p, wanted) && wanted.forward == read.forward && wanted.reverse == read.reverse;
  }

  void NetworkLines(const HandoverParams& p, const HandoverMeas& m) {
    const std::string none = Text(IDS_NONE);
    const std::string ocns =
        (p.OCNSActive != 0 && m.OCNSMeasured != 0) ? kav::Format("%3.1f dB", m.OCNSLevel) : none;
    Link->ShowTestSetHeader(kav::Format(Text(IDS_NETWORK_LINE).c_str(), static_cast<int>(p.RFChannel), p.RFLevel,
                                        static_cast<int>(p.FCH), p.FCHLevel, p.PilotLevel, p.SyncLevel, ocns.c_str())
                                .c_str(),
                            true);
    const std::string awgn = p.AWGNActive != 0 ? kav::Format("%3.1f dB", p.AWGNLevel) : none;
    const std::string offset = p.FrequencyOffset != 0.0 ? kav::Format("%3.1f kHz", p.FrequencyOffset) : none;
    Link->ShowTestSetHeader(kav::Format(Text(IDS_CELL_LINE).c_str(), static_cast<int>(p.PNOffset),
                                        static_cast<int>(p.FCHFrameOffset), p.AttenuationIn, p.AttenuationOut,
                                        awgn.c_str(), offset.c_str())
                                .c_str(),
                            true);
    const WantedOption* o = OptionAt(p.CallModeIndex);
    if (o != nullptr) {
      // A pair index outside its table shows no pair.
      cdma::RcPair pair{};
      WantedPair(p, pair);
      const std::string name = Text(o->nameId);
      if (p.CallModeIndex <= 1) {
        const std::string rate = (p.FrameRate >= 0 && p.FrameRate < 4) ? Text(kFrameRateNames[p.FrameRate]) : none;
        Link->ShowTestSetHeader(kav::Format(Text(IDS_LOOPBACK_LINE).c_str(), name.c_str(), pair.forward,
                                            pair.reverse, rate.c_str())
                                    .c_str(),
                                true);
      } else {
        Link->ShowTestSetHeader(
            kav::Format(Text(IDS_SERVICE_LINE).c_str(), name.c_str(), pair.forward, pair.reverse).c_str(), true);
      }
    }
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HandoverParams, HandoverMeas)
