// "WCDMA Fading Tavex": the BLER of a WCDMA call whose downlink baseband runs through the fading generator, with its presets and dialog.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FadingFrame.h"
#include "ItemStrings.h"
#include "WcdmaFadingBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using wcdmafading::FadingMeas;
using wcdmafading::FadingParams;
using P = FadingParams;
using M = FadingMeas;
namespace fading = kav::fading;
using fading::Generator;
using fading::Tester;

// Control ids of this item's own fields. ConfigureTest passes them to the dialog model, while ids
// shared with other fading items come from the fading namespace.
enum : int {
  IDC_TEST = 7002, IDC_BAND = 7003, IDC_IOC = 7007, IDC_DATA_RATE = 7008, IDC_IOR_IOC = 7009, IDC_CHANNEL = 7010,
  IDC_DPCH = 7011, IDC_CABLE_DL = 7012, IDC_CABLE_UL = 7013, IDC_BLER_LIMIT = 7017, IDC_BLOCKS = 7018,
};

// Ties each parameter to its name and default. Not all of them are operator input: EvaluateResult
// fills RfFrequency, BasebandInputCrest, BasebandInputRms and BasebandRms during the run, and
// later steps read them back from here, so the parameter block must stay writable.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, IddType, "IDD Type", 0).Keep(),
    KAV_FIELD(P, TestNumber, "Test Number", 0),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", -60.0),
    KAV_FIELD(P, DpchEcIor, "Dedicated Packet Channel", -14.9),
    KAV_FIELD(P, BlerLimit, "BLER Limit", 1.0),
    KAV_FIELD(P, IorIoc, "Signal to Noise Ratio", 9.6),
    KAV_FIELD(P, TransmittedBlocks, "Transmitted Blocks", 2000),
    KAV_FLAG(P, NotANumber, "Not A Number", 0).Keep(),
    KAV_FIELD(P, DemoBlerBound, "Block Error Rate", 0).Keep(),
    KAV_TEXT(P, Name, "Name", nullptr).Keep(),
    KAV_TEXT(P, DataRate, "Information Data Rate", "12.2"),
    KAV_TEXT(P, DataCommand, "Information Data Command", "RMC12"),
    KAV_FIELD(P, RfChannel, "RF Channel", 10562),
    KAV_FIELD(P, Band, "Band Selection", 0),
    KAV_FIELD(P, RfFrequency, "RF Frequency", 2112.4),
    KAV_FIELD(P, UplinkCableLoss, "External Input Attenuation", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, InsertionLoss, "Insertion Loss", 0).Keep(),
    KAV_FIELD(P, CrestFactor, "Crest Factor", 0).Keep(),
    KAV_FIELD(P, BasebandInputRms, "Baseband Input RMS Level", 0).Keep(),
    KAV_FIELD(P, BasebandInputCrest, "Baseband Input Crest Factor", 0).Keep(),
    KAV_FIELD(P, BasebandRms, "Baseband RMS Level", 0).Keep(),
    KAV_FLAG(P, Calibration, "Baseband Input Calibration Flag", 0),
    KAV_FIELD(P, DownlinkCableLoss, "Dorn Downlink Cable Loss", 0.0),
    KAV_FLAG(P, UserDefined, "User Defined Parameters Flag", 0).Keep(),
    KAV_TEXT(P, OldDataCommand, "Old Information Data Command", nullptr).Keep(),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Bler, "BLER", 0),
    KAV_FLAG(M, Passed, "BLER Passed", 0),
    KAV_FIELD(M, Executed, "BLER Executed", 0),
};

// A test of the list and the preset that choosing it writes. "STATIC" is never sent: static tests switch no
// fading on.
struct Test {
  // Text shown in the test list of the dialog.
  const char* entry;
  // Argument of the generator's FSIM:STAN command in step 4.
  const char* standard;
  // The two ratios are in dB and the limit is in percent, matching the unit labels of the dialog
  // rows they fill.
  double iorIoc, dpch, blerLimit;
  const char* dataRate;
};
// The position of a row is the value of TestNumber, so inserting or reordering rows changes which
// test a given number selects. The static rows must stay together at the front, because step 4
// tells them from the fading ones by index alone: rows 0 to 6 are static and row 7 is the first
// multi-path test.
const Test kTests[] = {
    {"7.2 Static         1", "STATIC", -0.7, -16.5, 1.0, "12.2"},
    {"7.2 Static         2a", "STATIC", -0.7, -13.0, 10.0, "64"},
    {"7.2 Static         2b", "STATIC", -0.7, -12.7, 1.0, "64"},
    {"7.2 Static         3a", "STATIC", -0.7, -9.8, 10.0, "144"},
    {"7.2 Static         3b", "STATIC", -0.7, -9.7, 1.0, "144"},
    {"7.2 Static         4a", "STATIC", -0.7, -5.5, 10.0, "384"},
    {"7.2 Static         4b", "STATIC", -0.7, -5.4, 1.0, "384"},
    {"7.3 Multi-path   1   (Case 1)", "G3UEC1", 9.6, -14.9, 1.0, "12.2"},
    {"7.3 Multi-path   2a (Case 1)", "G3UEC1", 9.6, -13.8, 10.0, "64"},
    {"7.3 Multi-path   2b (Case 1)", "G3UEC1", 9.6, -9.9, 1.0, "64"},
    {"7.3 Multi-path   3a (Case 1)", "G3UEC1", 9.6, -10.5, 10.0, "144"},
    {"7.3 Multi-path   3b (Case 1)", "G3UEC1", 9.6, -6.7, 1.0, "144"},
    {"7.3 Multi-path   4a (Case 1)", "G3UEC1", 9.6, -6.2, 10.0, "384"},
    {"7.3 Multi-path   4b (Case 1)", "G3UEC1", 9.6, -2.1, 1.0, "384"},
    {"7.3 Multi-path   5   (Case 2)", "G3UEC2", -2.4, -7.6, 1.0, "12.2"},
    {"7.3 Multi-path   6a (Case 2)", "G3UEC2", -2.4, -6.3, 10.0, "64"},
    {"7.3 Multi-path   6b (Case 2)", "G3UEC2", -2.4, -2.6, 1.0, "64"},
    {"7.3 Multi-path   7a (Case 2)", "G3UEC2", 3.6, -8.0, 10.0, "144"},
    {"7.3 Multi-path   7b (Case 2)", "G3UEC2", 3.6, -5.0, 1.0, "144"},
    {"7.3 Multi-path   8a (Case 2)", "G3UEC2", 6.6, -5.4, 10.0, "384"},
    {"7.3 Multi-path   8b (Case 2)", "G3UEC2", 6.6, -3.1, 1.0, "384"},
    {"7.3 Multi-path   9   (Case 3)", "G3UEC3", -2.4, -11.7, 1.0, "12.2"},
    {"7.3 Multi-path 10a (Case 3)", "G3UEC3", -2.4, -8.0, 10.0, "64"},
    {"7.3 Multi-path 10b (Case 3)", "G3UEC3", -2.4, -7.3, 1.0, "64"},
    {"7.3 Multi-path 10c (Case 3)", "G3UEC3", -2.4, -6.7, 0.1, "64"},
    {"7.3 Multi-path 11a (Case 3)", "G3UEC3", 3.6, -8.9, 10.0, "144"},
    {"7.3 Multi-path 11b (Case 3)", "G3UEC3", 3.6, -8.4, 1.0, "144"},
    {"7.3 Multi-path 11c (Case 3)", "G3UEC3", 3.6, -7.9, 0.1, "144"},
    {"7.3 Multi-path 12a (Case 3)", "G3UEC3", 6.6, -5.8, 10.0, "384"},
    {"7.3 Multi-path 12b (Case 3)", "G3UEC3", 6.6, -5.0, 1.0, "384"},
    {"7.3 Multi-path 12c (Case 3)", "G3UEC3", 6.6, -4.3, 0.1, "384"},
    {"7.3 Multi-path 17   (Case 6)", "G3UEC6", -2.4, -8.7, 1.0, "12.2"},
    {"7.3 Multi-path 18a (Case 6)", "G3UEC6", -2.4, -5.0, 10.0, "64"},
    {"7.3 Multi-path 18b (Case 6)", "G3UEC6", -2.4, -4.3, 1.0, "64"},
    {"7.3 Multi-path 18c (Case 6)", "G3UEC6", -2.4, -3.7, 0.1, "64"},
    {"7.3 Multi-path 19a (Case 6)", "G3UEC6", 3.6, -5.9, 10.0, "144"},
    {"7.3 Multi-path 19b (Case 6)", "G3UEC6", 3.6, -5.4, 1.0, "144"},
    {"7.3 Multi-path 19c (Case 6)", "G3UEC6", 3.6, -4.9, 0.1, "144"},
    {"7.3 Multi-path 20a (Case 6)", "G3UEC6", 6.6, -2.8, 10.0, "384"},
    {"7.3 Multi-path 20b (Case 6)", "G3UEC6", 6.6, -2.0, 1.0, "384"},
    {"7.3 Multi-path 20c (Case 6)", "G3UEC6", 6.6, -1.3, 0.1, "384"},
    {"7.4 Moving       1", "MP1", -0.4, -0.4, 1.0, "12.2"},
    {"7.4 Moving       2", "MP1", -0.4, -0.4, 1.0, "64"},
    {"7.5 Birth-Death 1", "BD1", -0.4, -0.4, 1.0, "12.2"},
    {"7.5 Birth-Death 2", "BD1", -0.4, -0.4, 1.0, "64"},
};
constexpr size_t kTestCount = sizeof kTests / sizeof kTests[0];
// Stops the build when a row is added or dropped, as a reminder to check kFirstFadingTest and the
// numbering along with the table.
static_assert(kTestCount == 45);
// The tests from here on fade; the static ones before leave the simulator as it is.
constexpr int32_t kFirstFadingTest = 7;
// Noise level in dBm that choosing any test writes, which is why the table has no column for it.
// It equals the default of AwgnLevel.
constexpr double kPresetIoc = -60.0;
// The generator's baseband is 3 dB under the level the tester's output correction refers to.
constexpr double kBasebandHeadroom = 3.0;
// Step that fetches the result. ExecuteTest reaches it through the default branch and sets
// ItemDone there; EvaluateResult and DemoResult produce the verdict in it. A step added earlier
// moves this number and the case labels of both switches.
constexpr int kLastStep = 13;
// The longest transport block interval of the reference measurement channels (12.2 to 144 kbps; 384 kbps
// has 10 ms): the BLER measurement lasts the blocks times this.
constexpr double kTransportBlockS = 0.020;

// Runs the measurement as a numbered sequence: ExecuteTest queues the commands of a step and
// EvaluateResult takes in the answers under the same number. Steps 0 to 3 set up the call and read
// its frequency, 4 to 9 set up the generator and read its levels, 10 corrects the tester's output
// for them, and 11 to 13 measure the BLER.
class myTestItem : public fading::FadingItem<P, M> {
public:
  myTestItem() : FadingItem(kParamFields, kMeasFields) {}

  // Builds the dialog from top to bottom, with y carrying the current row. The test list starts at
  // 40, the four level rows follow at 54, 68, 82 and 96, the BLER rows at 116 and 130, and the
  // cable losses at 144 and 158. A row inserted in between moves those after it.
  void ConfigureTest(void* initset) override {
    using fading::IDC_STATIC;
    using kav::dlg::DialogSession;
    kav::dlg::DialogModel model(ModuleHandle, fading::IDD_TAVEX, fading::IDD_TAVEX);
    model.Picture(fading::IDC_PICTURE, fading::IDB_PICTURE);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);

    model.Group(IDC_STATIC, IDS_GROUP_DCH);
    int y = 40;
    model.Label(IDC_STATIC, IDS_TEST_NUMBER).y = y;
    std::vector<const char*> tests;
    for (const Test& t : kTests) tests.push_back(t.entry);
    auto& test = model.Combo(IDC_TEST, KAV_BIND(P, TestNumber), fading::Choices(tests.data(), tests.size()));
    test.y = y;
    test.w = 120;
    // Copies the chosen row of kTests into the working fields. Choosing "7.3 Multi-path   5
    // (Case 2)", for example, writes -2.4, -60.0, -7.6, a limit of 1.0 and the rate "12.2". An
    // index outside the table leaves the fields as they are.
    test.onChange = [](DialogSession& s) {
      const int32_t index = s.WorkingField<int32_t>(offsetof(P, TestNumber));
      if (!fading::Within(index, kTestCount)) return;
      const Test& t = kTests[index];
      s.SetWorkingField<double>(offsetof(P, IorIoc), t.iorIoc);
      s.SetWorkingField<double>(offsetof(P, AwgnLevel), kPresetIoc);
      s.SetWorkingField<double>(offsetof(P, DpchEcIor), t.dpch);
      s.SetWorkingField<double>(offsetof(P, BlerLimit), t.blerLimit);
      // Has the size of the DataRate member because WriteWorking below replaces that whole field
      // from it.
      char rate[sizeof(P::DataRate)];
      kav::CopyToField(rate, t.dataRate);
      s.WriteWorking(offsetof(P, DataRate), rate, sizeof rate);
      // The values are those of the preset again, so the mark for values of the user's own is
      // taken back.
      s.SetWorkingField<uint8_t>(offsetof(P, UserDefined), 0);
    };
    // Shown for information only: the box can't be clicked, and its state follows the preset
    // choice and the marked edits.
    model.Check(fading::IDC_USER_DEFINED, IDS_USER_DEF, KAV_BIND(P, UserDefined)).enabled =
        [](const DialogSession&) { return false; };
    const struct {
      int label, id;
      long offset;
      int unit;
    } rows[] = {
        {IDS_IOR_IOC, IDC_IOR_IOC, offsetof(P, IorIoc), IDS_DB},
        {IDS_IOC, IDC_IOC, offsetof(P, AwgnLevel), IDS_DBM},
        {IDS_DATA_RATE, IDC_DATA_RATE, offsetof(P, DataRate), IDS_KBPS},
        {IDS_DPCH, IDC_DPCH, offsetof(P, DpchEcIor), IDS_DB},
    };
    for (const auto& row : rows) {
      y += 14;
      model.Label(IDC_STATIC, row.label).y = y;
      kav::dlg::Control& edit =
          row.id == IDC_DATA_RATE ? model.Text(row.id, BindAt(row.offset)) : model.Double(row.id, BindAt(row.offset));
      edit.y = y;
      // The rate can't be typed, only set by choosing a test, since step 1 derives the channel
      // type from its text.
      if (row.id == IDC_DATA_RATE) edit.enabled = [](const DialogSession&) { return false; };
      // Ties the edit to the UserDefined flag, which the preset handler clears.
      fading::Marked(edit, offsetof(P, UserDefined));
      model.Label(IDC_STATIC, row.unit).y = y;
    }

    model.Group(IDC_STATIC, IDS_GROUP_BLER);
    y += 20;
    model.Label(IDC_STATIC, IDS_BLER_LIMIT).y = y;
    auto& limit = model.Double(IDC_BLER_LIMIT, KAV_BIND(P, BlerLimit));
    limit.y = y;
    fading::Marked(limit, offsetof(P, UserDefined));
    model.Label(IDC_STATIC, IDS_PERCENT).y = y;
    y += 14;
    model.Label(IDC_STATIC, IDS_TRANSPORT_BLOCKS).y = y;
    // The block count also sets the length of the measurement: at 0.020 s a block, the default of
    // 2000 takes 40 s and the upper limit of 50000 takes 1000 s.
    model.Int(IDC_BLOCKS, KAV_BIND(P, TransmittedBlocks), 1, 50000).y = y;

    DescriptionRows(model);
    WcdmaChannelRows(model, IDS_GROUP_TCH, IDS_BAND, IDC_CHANNEL, IDC_BAND);

    model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
    for (const auto& [label, id, offset] : {std::tuple{IDS_CABLE_DL, IDC_CABLE_DL, offsetof(P, DownlinkCableLoss)},
                                            std::tuple{IDS_CABLE_UL, IDC_CABLE_UL, offsetof(P, UplinkCableLoss)}}) {
      y += 14;
      model.Label(IDC_STATIC, label).y = y;
      model.Double(id, BindAt(offset)).y = y;
      model.Label(IDC_STATIC, IDS_DB).y = y;
    }

    BasebandRows(model);
    RunSettings(model, initset);
  }

  // Queues the commands of the current step. The order matters, since several steps send values
  // that EvaluateResult stored in the parameters after an earlier one: the frequency of step 2 is
  // used in step 4, and the levels of steps 8 and 9 in step 10.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    SubModuleLink& l = *Link;
    l.Aux1DeviceName = fading::kGenerator;
    l.CurrentSecAddress = l.SecAddressTable[SecAddrWCDMASig];
    // Set before the switch, so it also holds when step 0 returns early.
    l.ItemDone = l.StepNumber >= kLastStep;
    switch (l.StepNumber) {
      case 0:
        measurementPoll_.Reset();
        // An unknown test number ends the step before anything is queued, which is why
        // EvaluateResult repeats the range check before it looks at the call state.
        if (!fading::InList(l, ModuleHandle, p.TestNumber, kTestCount)) return true;
        Tester(l, "%i;CONF:IQIF:RXTX BYP");
        // Plain cable losses, valid while the baseband bypasses the generator. Step 10 replaces
        // the downlink value once the generator is in the path.
        fading::QueueCableLosses(l, p.DownlinkCableLoss, p.UplinkCableLoss);
        Tester(l, "%i;SIGN:STAT?");
        break;
      case 1: {
        Tester(l, "%i;CONF:BSS:LREF OPOW");
        // Total output power is the noise level plus the signal to noise ratio: -60.0 and 9.6 give
        // -50.4.
        Tester(l, "%i;CONF:BSS:OPOW %lf", p.AwgnLevel + p.IorIoc);
        Tester(l, "%i;CONF:BSS:PHYS:LEV:DPDC %0.1lf", p.DpchEcIor);
        // The limit goes out with one decimal, enough for the 0.1 of the tightest presets. The
        // verdict in the last step compares with the full value of BlerLimit.
        Tester(l, "%i; CONF:RXQ:BER:CURR:LIM:ASYM:UPP:VAL 0.1, %0.1lf, 1.0", p.BlerLimit);
        Tester(l, "%i;CONF:RXQ:BER:CONT:REP SING,NONE,NONE");
        Tester(l, "%i;CONF:RXQ:BER:CONT:TBL %d", p.TransmittedBlocks);
        Tester(l, "%i;CONF:BSS:DCH:TYPE RMC");
        // The field may fill its array without a terminating zero, so the length is bounded by the
        // array size.
        const std::string rate(p.DataRate, strnlen(p.DataRate, sizeof p.DataRate));
        // A rate without a known channel type leaves DataCommand untouched, and the command
        // already stored there is sent.
        if (const char* type = fading::ChannelTypeOf(rate.c_str())) kav::CopyToField(p.DataCommand, type);
        const std::string type(p.DataCommand, strnlen(p.DataCommand, sizeof p.DataCommand));
        Tester(l, "%i;CONF:BSS:DCH:RMC:TYPE %s", type.c_str());
        break;
      }
      case 2:
        Tester(l, "%i;UNIT:BSS:CHAN CH");
        // The channel is set by number and then queried with the unit switched to HZ, so the
        // tester itself converts channel to frequency. EvaluateResult stores the answer in
        // RfFrequency.
        Tester(l, "%i;CONF:BSS:CHAN %d", p.RfChannel);
        Tester(l, "%i;UNIT:BSS:CHAN HZ");
        Tester(l, "%i;CONF:BSS:CHAN?");
        break;
      // Puts the unit back to channel numbers after the frequency query.
      case 3: Tester(l, "%i;UNIT:BSS:CHAN CH"); break;
      case 4:
        Generator(l, "BBIN:STAT ON");
        Generator(l, "FSIM:ILOS:MODE NORM");
        // The upper bound protects the table access below; the lower one keeps the static rows,
        // whose "STATIC" entry is no argument for FSIM:STAN, out of this branch.
        if (p.TestNumber >= kFirstFadingTest && fading::Within(p.TestNumber, kTestCount)) {
          Generator(l, "FSIM ON");
          Generator(l, "FSIM:STAN %s", kTests[p.TestNumber].standard);
          Generator(l, "FSIM:FREQ %lf", p.RfFrequency);
          Generator(l, "FSIM:SDES BB");
        }
        Generator(l, "AWGN:STAT ON");
        Generator(l, "AWGN:POW:RMOD NOIS");
        Generator(l, "AWGN:BWID:RAT 1.5");
        // Noise level and ratio are the same two parameters whose sum is the tester's output power
        // in step 1, so a change to one place has to be made in the other.
        Generator(l, "AWGN:POW:NOIS %lf", p.AwgnLevel);
        Generator(l, "AWGN:CNR %lf", p.IorIoc);
        break;
      // Moves the baseband from the bypass of step 0 to the path through the generator, now that
      // the generator is set up. The *OPC? query is answered once the tester has finished the
      // switch.
      case 5: Tester(l, "%i;CONF:IQIF:RXTX FPAT;*OPC?"); break;
      case 6: fading::QueueCalibration(l, p.Calibration); break;
      case 7: fading::QueueCrestFactor(l); break;
      case 8: fading::QueuePeakLevel(l); break;
      case 9: fading::QueueBasebandRms(l); break;
      case 10:
        // Adds to the downlink loss what the level loses between generator input and output, plus
        // the headroom. With a cable loss of 1.0, an input RMS of -10.0 and an output RMS of -12.0
        // the result is 1.0 + 12.0 - 10.0 + 3.0 = 6.0. It needs the readings of steps 8 and 9.
        fading::QueueCableLosses(l, p.DownlinkCableLoss - p.BasebandRms + p.BasebandInputRms + kBasebandHeadroom,
                                 p.UplinkCableLoss);
        // Asks for the call state again, because the path and level changes since step 0 could
        // have dropped the call.
        Tester(l, "%i;SIGN:STAT?");
        break;
      case 11: Tester(l, "%i;INIT:RXQ:BER"); break;
      case 12: Tester(l, "%i;FETC:RXQ:BER:STAT?"); break;
      default: Tester(l, "%i;FETC:RXQ:BER?"); break;
    }
    return true;
  }

  // Stores the answers of the step ExecuteTest has just queued. Steps without a case here have no
  // answer that the item keeps.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 0:
        // A test outside the list stopped the item before it asked for the call.
        if (fading::Within(p.TestNumber, kTestCount)) fading::CheckCallState(l, ModuleHandle, fading::kInCall);
        break;
      case 10: fading::CheckCallState(l, ModuleHandle, fading::kInCall); break;
      case 2: p.RfFrequency = kav::ParseDouble(kav::NewestAnswer(l).c_str()); break;
      case 7: p.BasebandInputCrest = fading::GeneratorReadBack(l); break;
      // Uses the crest factor stored in step 7, so the two readings can't change places.
      case 8: p.BasebandInputRms = fading::InputRmsLevel(l, p.BasebandInputCrest); break;
      case 9: p.BasebandRms = fading::GeneratorReadBack(l); break;
      case 12:
        // Shares measurementPoll_ across calls; step 0 resets it so that a new run doesn't
        // continue the count of an earlier one. The bound grows with the number of blocks.
        fading::PollMeasurement(l, ModuleHandle, measurementPoll_,
                                fading::MeasurementBoundS(p.TransmittedBlocks, kTransportBlockS));
        break;
      case kLastStep: {
        const size_t parts = fading::SplitResult(l);
        // Part 1 of the split answer is the BLER. The same part feeds the stored value, the
        // comparison and the check that it can be read as a number.
        m.Bler = kav::KeptPart(l.AnswerParts, 1);
        // A BLER equal to the limit passes. The last argument reports whether part 1 held a
        // number, so that an unreadable answer isn't judged by the comparison alone.
        fading::JudgeResult(l, parts, 1, 2, kav::PartNumber(l.AnswerParts, 1) <= p.BlerLimit, p.NotANumber, m.Passed,
                            m.Executed, kav::ReadPart(l.AnswerParts, 1).has_value());
        break;
      }
      default: break;
    }
    return true;
  }

  // Produces a result without instrument answers, in the last step only. The draw ends at the
  // smaller of the two bounds: a DemoBlerBound of 5 with a limit of 1.0 draws between 0 and 1.0.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (Link->StepNumber != kLastStep) return true;
    // A drawn BLER the limit admits, so that a passed line never shows a value over its limit.
    m.Bler = Link->Randomize(0.0, std::min(p.DemoBlerBound, p.BlerLimit));
    kav::RecordVerdict(*Link, m.Bler <= p.BlerLimit, m.Passed, m.Executed);
    return true;
  }

  // The report has a single part: a line with the test name and its condition, then one with the
  // BLER against its limit. Any other part number returns false without showing anything.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const std::string condition = Condition(p);
    Link->ShowTestName(ModuleHandle, fading::kReportNameId, condition.c_str(), nullptr);
    kav::ShowNumberAtMost(*Link, p.BlerLimit, m.Bler, "%", m.Passed != 0, m.Executed);
    Link->ShowSingleLine();
    return true;
  }
};

}  // namespace

// The two structures named here must be those the methods above cast initset and measset to, as
// the casts from void* are unchecked.
KAV_ITEM_LIBRARY(myTestItem, wcdmafading::FadingParams, wcdmafading::FadingMeas)
