// "1xEVDO Generator": claims the 1xEV-DO non-signalling group and sets up its generator, analyzer and simulated access terminals.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CdmaCall.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

#include "EvdoSignalBlocks.h"
#include "ItemStrings.h"

namespace {

using evdosignal::EvdoSignalMeas;
using evdosignal::EvdoSignalParams;
using evdosignal::kTerminals;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using P = EvdoSignalParams;
namespace cdma = kav::cdma;

// Shared by all labels, groups and pictures that no code needs to address later.
constexpr int IDC_STATIC = -1;
constexpr int IDC_PICTURE = 7005;
constexpr int IDC_AT_BUTTON = 3;
constexpr int IDB_PICTURE = 7001;
constexpr int IDC_AWGN = 24004;

// The length of the network name table and of the network list in the dialog. Both are indexed by
// the band class index and have to keep the same order.
constexpr int kNetworks = 12;
constexpr int kRates = 12;

// Writes one key for each of the four terminals, in the order AT1 to AT4. For AtMacIndex with "MAC
// Index" and 8, 16, 25, 50 it yields "AT1 MAC Index" with default 8 up to "AT4 MAC Index" with
// default 50. `type` is the type the value is stored as. The keys are made by joining literals, so
// `suffix` has to be a literal itself.
#define EVDOSIGNAL_AT_ROWS(member, type, suffix, d1, d2, d3, d4)             \
  KAV_ELEMENT(P, member, 0, "AT1 " suffix, d1).As(kav::ParamType::type),    \
      KAV_ELEMENT(P, member, 1, "AT2 " suffix, d2).As(kav::ParamType::type), \
      KAV_ELEMENT(P, member, 2, "AT3 " suffix, d3).As(kav::ParamType::type), \
      KAV_ELEMENT(P, member, 3, "AT4 " suffix, d4).As(kav::ParamType::type)

// In the order the files store them, which is not the order of the block.
const kav::Field kParamFields[] = {
    KAV_FLAG(P, AwgnActivated, "AWGN Activated", false),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", 0.0),
    KAV_FLAG(P, SyncMessageActivated, "Sync Message Activated", false),
    KAV_FIELD(P, GeneratorMode, "Generator Mode", 0),
    KAV_FIELD(P, BandClassIndex, "Band Class Index", 0),
    KAV_LONG(P, RxChannel, "RX Channel", 283),
    KAV_LONG(P, TxChannel, "TX Channel", 283),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, LongCodeMaskLsbI, "Long Code Mask LSB I", "00000000"),
    KAV_TEXT(P, LongCodeMaskLsbQ, "Long Code Mask LSB Q", "00000000"),
    KAV_TEXT(P, LongCodeMaskMsbI, "Long Code Mask MSB I", "000"),
    KAV_TEXT(P, LongCodeMaskMsbQ, "Long Code Mask MSB Q", "000"),
    KAV_LONG(P, FreeResources, "Free Resources", 5),
    KAV_LONG(P, PnOffset, "PN Offset", 0),
    KAV_FIELD(P, RabMacLevel, "RAB MAC Level", -12.0),
    KAV_LONG(P, RabOffset, "RAB Offset", 0),
    KAV_FIELD(P, RabState, "RAB State", 0),
    KAV_LONG(P, SyncPacketStartOffset, "Sync Packet Start Offset", 0),
    KAV_FIELD(P, TxLevel, "TX Level", -70.0),
    KAV_FIELD(P, Connector, "Connector", 1),
    KAV_LONG(P, RabLength, "RAB Length", 8),
    KAV_LONG(P, SyncDataRateIndex, "Sync Data Rate Index", 1),
    EVDOSIGNAL_AT_ROWS(AtEnabled, Bool, "Enabled", true, false, false, false),
    EVDOSIGNAL_AT_ROWS(AtPowerControlBits, Int32, "Power Control Bit Settings", 0, 0, 0, 0),
    EVDOSIGNAL_AT_ROWS(AtDrcLockLength, ULong, "DRC Lock Length", 1, 4, 8, 16),
    EVDOSIGNAL_AT_ROWS(AtDrcLockPeriod, ULong, "DRC Lock Period", 8, 8, 8, 16),
    EVDOSIGNAL_AT_ROWS(AtDrcLockState, Bool, "DRC Lock State", true, true, true, true),
    EVDOSIGNAL_AT_ROWS(AtDataRateIndex, Int32, "Data Rate Index", 0, 1, 2, 3),
    EVDOSIGNAL_AT_ROWS(AtMacLevel, Double, "MAC Level", -16.0, -16.0, -16.0, -16.0),
    EVDOSIGNAL_AT_ROWS(AtMacIndex, ULong, "MAC Index", 8, 16, 25, 50),
    KAV_FLAG(P, ShowHintWhenFinished, "Show Hint when finished", true),
};
#undef EVDOSIGNAL_AT_ROWS

// The report name of each network standard (its dialog text and tester word live in the lists below).
constexpr int kNetworkNames[kNetworks] = {IDS_NET_USC,  IDS_NET_KCEL, IDS_NET_NAPC, IDS_NET_TACS,
                                          IDS_NET_JTAC, IDS_NET_KPCS, IDS_NET_N45T, IDS_NET_IM2K,
                                          IDS_NET_NA7C, IDS_NET_B18M, IDS_NET_NA9C, IDS_NET_NA8S};
// The rate text of each data rate index.
constexpr int kRateTexts[kRates] = {IDS_RATE_38,  IDS_RATE_76,  IDS_RATE_153,  IDS_RATE_307,
                                    IDS_RATE_307, IDS_RATE_614, IDS_RATE_614,  IDS_RATE_921,
                                    IDS_RATE_1228, IDS_RATE_1228, IDS_RATE_1843, IDS_RATE_2457};
// Runs in parallel with kRateTexts: entry i of both stands for the data rate index i + 1. The
// numbers printed in the list are those the tester gets, not the stored ones.
constexpr const char* kRateList[kRates] = {" 1 (   38.4 kbit/s)", " 2 (   76.8 kbit/s)", " 3 (  153.6 kbit/s)",
                                           " 4 (  307.2 kbit/s)", " 5 (  307.2 kbit/s)", " 6 (  614.4 kbit/s)",
                                           " 7 (  614.4 kbit/s)", " 8 (  921.6 kbit/s)", " 9 ( 1228.8 kbit/s)",
                                           "10 ( 1228.8 kbit/s)", "11 ( 1843.2 kbit/s)", "12 ( 2457.6 kbit/s)"};
// Indexed by the stored power control value, in the same order as the texts below and the choices
// of the terminal dialog.
constexpr const char* kPowerControlWords[] = {"HOLD", "AUP", "ADOW"};
constexpr int kPowerControlTexts[] = {IDS_HOLD, IDS_ALL_UP, IDS_ALL_DOWN};

// Guards each table lookup by a stored index. The value comes from the parameter block and can be
// negative or too large, not only what the dialog offers.
bool InList(int32_t index, int count) { return index >= 0 && index < count; }

// A mask goes between quotes into a command: only hexadecimal digits may stand there.
bool IsHexText(const std::string& text) {
  // An empty text passes, as it holds no wrong character. The cast matters because std::isxdigit
  // is undefined for negative values, which a plain char above 0x7F can have.
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}
// The data rate index the tester and the report take: one more than the list index (wrapping, never overflowing).
int Dri(int32_t index) { return static_cast<int>(static_cast<uint32_t>(index) + 1u); }

// The four masks as texts, a full field without its terminator included.
struct Masks {
  std::string lsbI, lsbQ, msbI, msbQ;
  // The texts are copies, so the pointers taken from them for the commands stay valid as long as
  // this object lives.
  explicit Masks(const P& p)
      : lsbI(kav::FieldText(p.LongCodeMaskLsbI)),
        lsbQ(kav::FieldText(p.LongCodeMaskLsbQ)),
        msbI(kav::FieldText(p.LongCodeMaskMsbI)),
        msbQ(kav::FieldText(p.LongCodeMaskMsbQ)) {}
  // One wrong character in any of the four masks blocks them all. A quote inside a mask would end
  // the quoted text early and change the command.
  bool Sendable() const { return IsHexText(lsbI) && IsHexText(lsbQ) && IsHexText(msbI) && IsHexText(msbQ); }
};

class myTestItem : public kav::FramedItem<P, EvdoSignalMeas, kav::Takes::AttenuationsAndConnector> {
public:
  // The empty list stands where the result fields would go: the item stores parameters but no
  // measured values.
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME) {}

  // There are no result fields to load or save, so both calls only take over the link.
  void LoadMeasdata(void* link, void*, void*) override { Use(link); }
  void SaveMeasdata(void* link, void*, void*) override { Use(link); }
  bool DemoResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);  // the answers of the "*OPC?" steps only pace the run
    return true;
  }

  void ConfigureTest(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;

private:
  // Queues one command for the current group. The address is put in as the first argument, so each
  // format has to start with "%i;" and the caller passes only what follows. Step 0 has to set
  // CurrentSecAddress first, or the commands go to the wrong address. The arguments must fit the
  // placeholders, hence the casts to int at the calls.
  template <class... Args>
  void Q(const char* format, Args... args) {
    Link->TesterCommands.push_back(kav::Format(format, Link->CurrentSecAddress, args...));
  }
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  // A value outside its table is named by no text of the table.
  std::string TextIn(const int* ids, int count, int32_t index) const {
    return InList(index, count) ? Text(ids[index]) : Text(IDS_UNKNOWN);
  }
  // `n` counts the terminals from 0; the tester and the report count them from 1.
  void Terminal(const P& p, int n);
};

// ---------------------------------------------------------------- dialogs

void myTestItem::ConfigureTest(void* initset) {
  const auto at = [](size_t offset) { return static_cast<long>(offset); };

  // Declared before the main model and kept alive until this function returns, because the button
  // of the main dialog holds a reference to it.
  DialogModel ats(ModuleHandle, IDD_AT, IDD_AT);
  ats.Picture(IDC_STATIC, IDB_PICTURE);
  static constexpr struct {
    int enable, macIndex, macLevel, rate, pcb, drcBit, drcPeriod, drcLength;
  } kAtIds[kTerminals] = {{4000, 10040, 10041, 10047, 10043, 4001, 4002, 4004},
                          {4003, 10044, 10045, 10051, 10046, 4005, 4006, 4007},
                          {4008, 10048, 10049, 10055, 10050, 4009, 4010, 4011},
                          {4012, 10052, 10053, 10056, 10054, 4013, 4014, 4015}};
  std::vector<kav::dlg::Choice> rates;
  // The text is given directly, with 0 as its resource id. The power control choices below do the
  // reverse and name a resource with an empty text.
  for (int i = 0; i < kRates; ++i) rates.push_back({0, kRateList[i], i});
  const std::vector<kav::dlg::Choice> pcb = {{IDS_HOLD, {}, 0}, {IDS_ALL_UP, {}, 1}, {IDS_ALL_DOWN, {}, 2}};
  for (size_t n = 0; n < kTerminals; ++n) {
    const auto& ids = kAtIds[n];
    // The enable flags are single bytes, so terminal n is found n bytes behind the first. The
    // offset is captured by value, since the lambda is called long after this pass of the loop.
    const long enabledAt = at(offsetof(P, AtEnabled) + n);
    const auto enabled = [enabledAt](const DialogSession& s) { return s.WorkingField<uint8_t>(enabledAt) != 0; };
    // Binds element n of an array member. `size` must be the size of one element: for AtMacLevel
    // and n = 2 the binding lies 16 bytes behind the start of the array.
    const auto element = [&](size_t offset, size_t size) { return BindAt(offset + n * size); };
    // Relies on the four group texts, and in the next line the four check box texts, having
    // consecutive resource ids.
    ats.Group(IDC_STATIC, IDS_GROUP_AT1 + static_cast<int>(n));
    ats.Check(ids.enable, IDS_CHK_AT1 + static_cast<int>(n), element(offsetof(P, AtEnabled), 1));
    ats.Label(IDC_STATIC, IDS_LBL_MAC_INDEX);
    // The fourth terminal's MAC index has no range of its own.
    if (n < 3) ats.UInt(ids.macIndex, element(offsetof(P, AtMacIndex), sizeof(uint32_t)), 5, 63).enabled = enabled;
    else ats.UInt(ids.macIndex, element(offsetof(P, AtMacIndex), sizeof(uint32_t))).enabled = enabled;
    ats.Label(IDC_STATIC, IDS_LBL_MAC_LEVEL);
    ats.Double(ids.macLevel, element(offsetof(P, AtMacLevel), sizeof(double))).enabled = enabled;
    ats.Label(IDC_STATIC, IDS_LBL_DRI);
    ats.Combo(ids.rate, element(offsetof(P, AtDataRateIndex), sizeof(int32_t)), rates).enabled = enabled;
    ats.Label(IDC_STATIC, IDS_LBL_PCB);
    ats.Combo(ids.pcb, element(offsetof(P, AtPowerControlBits), sizeof(int32_t)), pcb).enabled = enabled;
    ats.Label(IDC_STATIC, IDS_LBL_DRC_BIT);
    // The lock bit is typed as a number; any number but 0 sets it (made 1 by the rule on OK).
    kav::dlg::Binding drcBit = element(offsetof(P, AtDrcLockState), 1);
    // Changes only this copy of the binding. In the field table the lock state stays a Bool, so
    // the stored form is not affected.
    drcBit.type = kav::FieldType::UInt8;
    ats.UInt(ids.drcBit, drcBit).enabled = enabled;
    ats.Label(IDC_STATIC, IDS_LBL_DRC_PERIOD);
    ats.UInt(ids.drcPeriod, element(offsetof(P, AtDrcLockPeriod), sizeof(uint32_t)), 0, 16).enabled = enabled;
    ats.Label(IDC_STATIC, IDS_LBL_DRC_LENGTH);
    ats.UInt(ids.drcLength, element(offsetof(P, AtDrcLockLength), sizeof(uint32_t)), 1, 32).enabled = enabled;
  }
  ats.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
  model.Label(IDC_STATIC, IDS_LBL_NETWORK);
  std::vector<kav::dlg::Choice> networks;
  // The list texts need consecutive resource ids in the order of kNetworkNames, as the position in
  // the list is the stored band class index.
  for (int i = 0; i < kNetworks; ++i) networks.push_back({IDS_LIST_USC + i, {}, i});
  model.Combo(7000, Bind("Band Class Index"), networks);
  model.Label(IDC_STATIC, IDS_LBL_TX_LEVEL);
  model.Double(7014, Bind("TX Level"));
  model.Label(IDC_STATIC, IDS_LBL_TX_CHANNEL);
  model.UInt(7016, Bind("TX Channel"));
  model.Label(IDC_STATIC, IDS_LBL_PN_OFFSET);
  model.UInt(7015, Bind("PN Offset"), 0, 511);
  model.Label(IDC_STATIC, IDS_LBL_GEN_MODE);
  model.Combo(7012, Bind("Generator Mode"), {{IDS_MODE_NORMAL, {}, 0}, {IDS_MODE_PILOT, {}, 1}});
  model.Check(IDC_AWGN, IDS_CHK_AWGN, Bind("AWGN Activated"));
  const long awgn = at(offsetof(P, AwgnActivated));
  // The level can be edited only while the AWGN box is ticked. The flag is read from the working
  // copy, so the edit follows the box before OK is pressed.
  model.Double(7017, Bind("AWGN Level"), -20.0, 4.0).enabled = [awgn](const DialogSession& s) {
    return s.WorkingField<uint8_t>(awgn) != 0;
  };
  model.Group(IDC_STATIC, IDS_GROUP_SYNC);
  model.Check(24005, IDS_CHK_SYNC, Bind("Sync Message Activated"));
  model.Label(IDC_STATIC, IDS_LBL_SYNC_DRI);
  model.UInt(7018, Bind("Sync Data Rate Index"), 1, 2);
  model.Label(IDC_STATIC, IDS_LBL_SYNC_PSO);
  model.UInt(7019, Bind("Sync Packet Start Offset"), 0, 3);
  model.Group(IDC_STATIC, IDS_GROUP_RAB);
  model.Label(IDC_STATIC, IDS_LBL_RAB_STATE);
  // Takes any whole number. The command sends it as it stands, while the report shows any number
  // but 0 as one.
  model.Int(7020, Bind("RAB State"));
  model.Label(IDC_STATIC, IDS_LBL_RAB_LEVEL);
  model.Double(7021, Bind("RAB MAC Level"), -25.0, 7.0);
  model.Label(IDC_STATIC, IDS_LBL_RAB_OFFSET);
  model.UInt(7022, Bind("RAB Offset"), 0, 7);
  model.Label(IDC_STATIC, IDS_LBL_RAB_LENGTH);
  model.UInt(7023, Bind("RAB Length"), 0, 64);
  model.Label(IDC_STATIC, IDS_LBL_OTHER_ATS);
  model.UInt(7024, Bind("Free Resources"), 1, 55);
  model.Group(IDC_STATIC, IDS_GROUP_ANALYZER);
  // The masks stand in a grid: MSB and LSB columns, I and Q rows.
  constexpr int kHeadRow = 1, kIRow = 2, kQRow = 3;
  model.Label(IDC_STATIC, IDS_LBL_LCM);
  model.Label(IDC_STATIC, 0).y = kHeadRow;
  model.Label(IDC_STATIC, IDS_LBL_MSB).y = kHeadRow;
  model.Label(IDC_STATIC, IDS_LBL_LSB).y = kHeadRow;
  // Each mask edit keeps its text up to the first character that is no hexadecimal digit.
  const auto mask = [&model, this](int id, const char* key, int row) {
    const kav::dlg::Binding field = Bind(key);
    kav::dlg::Control& edit = model.Text(id, field);
    edit.y = row;
    // Captures the id and the binding by value, because it runs while the dialog is open, after
    // the call that set it up has returned.
    edit.onChange = [id, field](DialogSession& s) {
      const std::string text = s.GetText(id);
      std::string kept = cdma::HexPatternPrefix(text);
      // Nothing is written back while the text is still entirely hexadecimal.
      if (kept == text) return;
      // Filled with zeros to the full field, so nothing of the old text is left behind the new
      // end. Typing "12G4" leaves "12" followed by zeros.
      kept.resize(static_cast<size_t>(field.size), '\0');
      s.WriteWorking(field.offset, kept.data(), kept.size());
    };
  };
  model.Label(IDC_STATIC, IDS_LBL_I).y = kIRow;
  mask(7025, "Long Code Mask MSB I", kIRow);
  mask(7026, "Long Code Mask LSB I", kIRow);
  model.Label(IDC_STATIC, IDS_LBL_Q).y = kQRow;
  mask(7027, "Long Code Mask MSB Q", kQRow);
  mask(7028, "Long Code Mask LSB Q", kQRow);
  model.Label(IDC_STATIC, IDS_LBL_RX_CHANNEL);
  model.UInt(7029, Bind("RX Channel"));
  model.Group(IDC_STATIC, IDS_GROUP_RF);
  model.Label(IDC_STATIC, IDS_LBL_CONNECTOR);
  // Stores 0 for RF1 and 1 for RF2; step 1 turns this into the connector number of the tester.
  model.Radio(1008, Bind("Connector"), {{0, "RF1", 0}, {0, "RF2", 1}});
  model.Label(IDC_STATIC, IDS_LBL_ATT_IN);
  model.Double(7009, Bind("Attenuation In"));
  model.Label(IDC_STATIC, IDS_LBL_ATT_OUT);
  model.Double(7004, Bind("Attenuation Out"));
  model.Button(IDC_AT_BUTTON, IDS_AT_BUTTON, 0).onClick = [&ats](DialogSession& s) { s.RunSubDialog(ats); };
  model.Button(kav::IDOK, 0, kav::IDOK);
  model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  model.Check(24006, IDS_CHK_HINT, Bind("Show Hint when finished"));
  // Turns each lock bit typed as a number into 0 or 1 before the block is taken over, so a typed 5
  // is kept as 1.
  model.onOk = [](DialogSession& s) {
    for (size_t n = 0; n < kTerminals; ++n) {
      const long bitAt = static_cast<long>(offsetof(P, AtDrcLockState) + n);
      s.SetWorkingField<uint8_t>(bitAt, s.WorkingField<uint8_t>(bitAt) != 0 ? 1 : 0);
    }
  };
  kav::dlg::RunDialog(model, initset, sizeof(P));
}

// ---------------------------------------------------------------- steps

void myTestItem::Terminal(const P& p, int n) {
  const int at = n + 1;
  // A terminal that is switched off is actively ended, since the tester may still have it running
  // from an earlier setup. Its other settings are not sent.
  if (p.AtEnabled[n] == 0) {
    Q("%i;ABOR:RFG:AT%i:MAC:IND;*OPC?", at);
    return;
  }
  Q("%i;SOUR:RFG:AT%i:MAC:IND %i", at, static_cast<int>(p.AtMacIndex[n]));
  Q("%i;SOUR:RFG:AT%i:MAC:LEV %3.1f", at, p.AtMacLevel[n]);
  // The list index counts from 0 and the tester from 1: the stored 0 is sent as 1, which is 38.4
  // kbit/s.
  Q("%i;SOUR:RFG:AT%i:DRIN %i", at, Dri(p.AtDataRateIndex[n]));
  // A value outside the table sends no command at all, so the tester keeps the setting it has.
  if (InList(p.AtPowerControlBits[n], 3)) Q("%i;SOUR:RFG:AT%i:PCB %s", at, kPowerControlWords[p.AtPowerControlBits[n]]);
  Q("%i;SOUR:RFG:AT%i:DRCL:STAT %i", at, p.AtDrcLockState[n] != 0 ? 1 : 0);
  Q("%i;SOUR:RFG:AT%i:DRCL:PER %i", at, static_cast<int>(p.AtDrcLockPeriod[n]));
  Q("%i;SOUR:RFG:AT%i:DRCL:LENG %i", at, static_cast<int>(p.AtDrcLockLength[n]));
  Q("%i;INIT:RFG:AT%i:PSTR", at);
  // All settings come before the start commands. The query stands only on the last one: its answer
  // arrives when the tester has finished, which paces the next step.
  Q("%i;INIT:RFG:AT%i:MAC:IND;*OPC?", at);
}

bool myTestItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  SubModuleLink& l = *Link;
  // Each call handles one step and queues its commands. Steps that break out of the switch reach
  // the end, where ItemDone is cleared to ask for the next step; the stops and the final step
  // return before that.
  switch (l.StepNumber) {
    case 0: {
      const int32_t nsig = l.SecAddressTable[SecAddrEVDONSig];
      // An address of 0 means that no group is claimed yet. A run that already holds this group
      // may set it up again; one that holds another group is stopped.
      if (l.CurrentSecAddress != 0 && l.CurrentSecAddress != nsig) {
        kav::StopItemWithMessage(l, ModuleHandle, IDS_WRONG_STATE);
        return true;
      }
      // -1 in the address table means that the tester lacks the group. The check above lets this
      // through when the current address is 0 or itself -1, so it has to be tested separately.
      if (nsig == -1) {
        kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_OPTION);
        return true;
      }
      // From here on Q() addresses this group, and so can the items that follow.
      l.CurrentSecAddress = nsig;
      break;
    }
    case 1: {
      // Only a stored 1 selects RF2; any other value falls back to RF1. The same number then picks
      // the input and output whose loss is set.
      const int rf = p.Connector == 1 ? 2 : 1;
      Q("%i;INP:STAT RF%i", rf);
      Q("%i;OUTP:STAT RF%i", rf);
      Q("%i;SENS:CORR:LOSS:INP%i %3.1f", rf, p.AttenuationIn);
      Q("%i;SENS:CORR:LOSS:OUTP%i %3.1f", rf, p.AttenuationOut);
      break;
    }
    case 2: {
      const Masks masks(p);
      // Checked before the first command of this step is queued, so a bad mask stops the run
      // without a half-sent setup.
      if (!masks.Sendable()) {
        kav::StopItemWithMessage(l, ModuleHandle, IDS_BAD_MASK);
        return true;
      }
      // A band class index outside the list yields no band, and the network command is left out.
      if (const cdma::Band* band = cdma::BandAt(p.BandClassIndex)) Q("%i;CONF:NETW:STAN %s", band->word);
      // The unit comes before the frequency, so that the number is taken as a channel. The
      // generator below follows the same order.
      Q("%i;RFAN:FREQ:UNIT CH");
      Q("%i;RFAN:FREQ %i", static_cast<int>(p.RxChannel));
      Q("%i;RFAN:LCM:I:LSB '%s'", masks.lsbI.c_str());
      Q("%i;RFAN:LCM:Q:LSB '%s'", masks.lsbQ.c_str());
      Q("%i;RFAN:LCM:I:MSB '%s'", masks.msbI.c_str());
      Q("%i;RFAN:LCM:Q:MSB '%s'", masks.msbQ.c_str());
      Q("%i;SOUR:RFG:FREQ:UNIT CH");
      Q("%i;SOUR:RFG:FREQ %i", static_cast<int>(p.TxChannel));
      Q("%i;SOUR:RFG:POW:OUTP %3.1f", p.TxLevel);
      Q("%i;SOUR:RFG:PROP:PNOF %i", static_cast<int>(p.PnOffset));
      if (p.GeneratorMode == 0) Q("%i;SOUR:RFG:MODE NORM");
      else if (p.GeneratorMode == 1) Q("%i;SOUR:RFG:MODE CPIL");
      // The noise is switched off explicitly, otherwise a level from an earlier setup would stay
      // on.
      if (p.AwgnActivated != 0) Q("%i;SOUR:IMP:LEV:AWGN %3.1f", p.AwgnLevel);
      else Q("%i;SOUR:IMP:LEV:AWGN OFF");
      // The generator is started after all of its settings, and the query holds the run until that
      // is done.
      Q("%i;INIT:RFG;*OPC?");
      break;
    }
    case 3:
      Q("%i;SOUR:RFG:SNCM:PSOF %i", static_cast<int>(p.SyncPacketStartOffset));
      // Sent as stored, without the step of one that the terminals' rate index gets: this field
      // already counts from 1, as its range of 1 to 2 in the dialog shows.
      Q("%i;SOUR:RFG:SNCM:DRIN %i", static_cast<int>(p.SyncDataRateIndex));
      if (p.SyncMessageActivated != 0) Q("%i;INIT:RFG:SNCM;*OPC?");
      else Q("%i;ABOR:RFG:SNCM;*OPC?");
      break;
    case 4:
      Q("%i;SOUR:RFG:RAB:MAC:LEV %3.1f", p.RabMacLevel);
      Q("%i;SOUR:RFG:RAB:STAT %i", p.RabState);
      Q("%i;SOUR:RFG:RAB:OFFS %i", static_cast<int>(p.RabOffset));
      Q("%i;SOUR:RFG:RAB:LENG %i", static_cast<int>(p.RabLength));
      Q("%i;SOUR:RFG:OAT:COUN %i", static_cast<int>(p.FreeResources));
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      // Steps 5 to 8 serve the terminals 0 to 3, one for each call, so each terminal's query is
      // answered before the next one is set up.
      Terminal(p, l.StepNumber - 5);
      break;
    default:
      // Reached with step 9, after the last terminal. Returning here leaves ItemDone as it is,
      // which ends the item.
      if (p.ShowHintWhenFinished != 0) kav::MessageBox(Text(IDS_SWITCH_ON), "Kavro", kav::MB_OK);
      return true;  // the item ends
  }
  l.ItemDone = false;
  return true;
}

// ---------------------------------------------------------------- report

bool myTestItem::DisplayResult(void* link, void* initset, void*, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  SubModuleLink& l = *Link;
  const auto header = [&l](const std::string& text) { l.ShowTestSetHeader(text.c_str(), true); };
  // The format comes from the string resources, so the arguments at each call have to match the
  // placeholders of that text in number, order and type, in every language.
  const auto format = [this](int id, auto... args) { return kav::Format(Text(id).c_str(), args...); };
  if (part == 0) {
    const std::string network = TextIn(kNetworkNames, kNetworks, p.BandClassIndex);
    const int modes[] = {IDS_MODE_NORMAL, IDS_MODE_CONTINUOUS};
    // An index outside the two modes prints the text for unknown, while step 2 sends no mode
    // command for it.
    const std::string mode = TextIn(modes, 2, p.GeneratorMode);
    header(format(IDS_LINE_NETWORK, network.c_str(), static_cast<int>(p.TxChannel), static_cast<int>(p.RxChannel),
                  p.TxLevel, p.AttenuationIn, p.AttenuationOut));
    const int pn = static_cast<int>(p.PnOffset);
    const Masks m(p);
    // Two separate texts are needed, because the last placeholder is a number with the noise on
    // and a text with it off.
    if (p.AwgnActivated != 0)
      header(format(IDS_LINE_MASK_AWGN, m.msbI.c_str(), m.lsbI.c_str(), m.msbQ.c_str(), m.lsbQ.c_str(), pn,
                    mode.c_str(), p.AwgnLevel));
    else
      header(format(IDS_LINE_MASK, m.msbI.c_str(), m.lsbI.c_str(), m.msbQ.c_str(), m.lsbQ.c_str(), pn, mode.c_str(),
                    Text(IDS_OFF).c_str()));
    const int others = static_cast<int>(p.FreeResources);
    if (p.SyncMessageActivated != 0)
      header(format(IDS_LINE_SYNC, others, Text(IDS_ENABLE).c_str(), static_cast<int>(p.SyncDataRateIndex),
                    static_cast<int>(p.SyncPacketStartOffset)));
    else
      header(format(IDS_LINE_NO_SYNC, others, Text(IDS_OFF).c_str()));
    header(format(IDS_LINE_RAB, Text(p.RabState != 0 ? IDS_ONE : IDS_ZERO).c_str(), p.RabMacLevel,
                  static_cast<int>(p.RabOffset), static_cast<int>(p.RabLength)));
    l.ShowSingleLine();
    // False asks for another part: the terminals follow as part 1.
    return false;
  }
  if (part == 1) {
    for (int n = 0; n < kTerminals; ++n) {
      if (p.AtEnabled[n] == 0) {
        // A terminal that is off still gets its line, so the report accounts for all four.
        header(format(IDS_LINE_AT_OFF, n + 1));
        continue;
      }
      // The rate is looked up by the stored index, while the number beside it is one higher: index
      // 3 prints as 4 with the text for 307.2 kbit/s.
      const std::string rate = TextIn(kRateTexts, kRates, p.AtDataRateIndex[n]);
      const std::string control = TextIn(kPowerControlTexts, 3, p.AtPowerControlBits[n]);
      header(format(IDS_LINE_AT, n + 1, static_cast<int>(p.AtMacIndex[n]), p.AtMacLevel[n], Dri(p.AtDataRateIndex[n]),
                    rate.c_str(), control.c_str(), Text(p.AtDrcLockState[n] != 0 ? IDS_ONE : IDS_ZERO).c_str(),
                    static_cast<int>(p.AtDrcLockPeriod[n]), static_cast<int>(p.AtDrcLockLength[n])));
    }
    l.ShowSingleLine();
    // True marks the last part; a higher part number prints nothing and gets false.
    return true;
  }
  return false;
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, EvdoSignalParams, EvdoSignalMeas)
