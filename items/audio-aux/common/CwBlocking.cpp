// The out-of-band blocking items: the BER of a running WCDMA call while a CW interferer sweeps in 1 MHz steps, the frequencies where it fails kept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CwBlockingBlocks.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

#if !defined(KAV_CWBLOCKING_VARIANT) || KAV_CWBLOCKING_VARIANT < 1 || KAV_CWBLOCKING_VARIANT > 2
#error "KAV_CWBLOCKING_VARIANT must be 1 (CW generator) or 2 (signal generator)"
#endif

namespace {

using cwblocking::BlockingMeas;
using cwblocking::BlockingParams;
using P = BlockingParams;
using M = BlockingMeas;
namespace rx = kav::rx3g;

// What the two builds differ in: the generator they drive, where the sweep closes, and how a report without
// result lines judges.
struct Variant {
  const char* generator;
  int closeStep;
  bool demoMarksExecuted;
  bool fallbackPassesClean;
};
#if KAV_CWBLOCKING_VARIANT == 1
constexpr Variant kVariant{rx::kCwGenerator, 6, true, true};
#else
constexpr Variant kVariant{rx::kGenerator, 7, false, false};
#endif

enum : int {
  IDB_GENERATOR = 21000, IDC_IOR = 7005, IDC_LEVEL = 7006, IDC_PATH_LOSS = 7011, IDC_UE_POWER = 7012,
  IDC_START = 7015, IDC_STOP = 7016,
};

const kav::Field kParamFields[] = {
    KAV_FIELD(P, DornIorLevel, "Dorn Ior Level", -114.0),
    KAV_FIELD(P, UePower, "UE Power", 18.0),
    KAV_FIELD(P, InterfererLevel, "Interferer Level", -30.0),
    KAV_FIELD(P, InterfererPathLoss, "Interferer Path Loss", 0.0),
    KAV_FIELD(P, BerUpperLimit, "BER Upper Limit", 0.1),
    KAV_FIELD(P, NumberOfBlocks, "Number of Blocks", 50),
    KAV_FIELD(P, StartFrequency, "Start Frequency", 2025),
    KAV_FIELD(P, StopFrequency, "Stop Frequency", 2050),
    KAV_FIELD(P, CurrentFrequency, "Current Frequency", 0).Keep(),
    KAV_FIELD(P, LoopCounter, "Loop Counter", 0),
    KAV_FIELD(P, NumberOfLoops, "Number of Loops", 0),
    KAV_FIELD(P, NumberOfFailed, "Number of Failed Subtests", 0),
    KAV_FIELD(P, MaxFailed, "Maximal Number of Failed Subtests", cwblocking::kMaxFailed),
    KAV_FLAG(P, CallEstablished, "Call Established Flag", 0),
    KAV_FLAG(P, NanFlag, "NAN Flag", 0).Keep(),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Ber, "BER Results", 0),
    KAV_FLAG(M, Passed, "BER Results Passed", 0),
    KAV_FIELD(M, Frequency, "Frequency List", 0),
    KAV_FIELD(M, Executed, "BER Executed", 0),
};

const char* const kTooManyFailed = "25 subtests failed, measurements aborted.\n\n\n";
constexpr int kFirstLoopStep = 2;
constexpr int kLoopStep = 5;

class myTestItem : public rx::ReceiverItem<P, M> {
public:
  myTestItem() : ReceiverItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override {
    using rx::IDC_STATIC;
    using rx::Row;
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(rx::IDC_PICTURE, IDB_GENERATOR);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    int y = LevelRows(model, 40, IDS_GROUP_LEVELS, IDC_UE_POWER, IDS_DORN_LEVEL, IDC_IOR);
    Row(model, y += 12, IDS_INTERFERER_LEVEL, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_LEVEL, KAV_BIND(P, InterfererLevel)); });
    Row(model, y += 12, IDS_PATH_LOSS, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_PATH_LOSS, KAV_BIND(P, InterfererPathLoss)); });
    model.Group(IDC_STATIC, IDS_GROUP_FREQUENCIES);
    y += 12;
    Row(model, y += 12, IDS_START, IDS_MHZ, [&]() -> auto& { return model.Int(IDC_START, KAV_BIND(P, StartFrequency)); });
    Row(model, y += 12, IDS_STOP, IDS_MHZ, [&]() -> auto& { return model.Int(IDC_STOP, KAV_BIND(P, StopFrequency)); });
    RunSettings(model, y, initset);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    SubModuleLink& l = *Link;
    l.Aux1DeviceName = kVariant.generator;
    if (l.StepNumber == kLoopStep && p.LoopCounter < p.NumberOfLoops) {
      if (rx::EndOnLostSync(l, p.NanFlag)) return true;
      l.StepNumber = kFirstLoopStep;
    }
    switch (l.StepNumber) {
      case 0:
        p.LoopCounter = 0;
        // A sweep that ends before it begins measures nothing: the item is not performed.
        if (p.StopFrequency < p.StartFrequency) {
          l.ItemDone = true;
          return true;
        }
        p.NumberOfLoops = kav::SaturatedInt<int32_t>(int64_t{p.StopFrequency} - p.StartFrequency + 1);
        p.CurrentFrequency = p.StartFrequency;
        p.NumberOfFailed = 0;
        p.MaxFailed = cwblocking::kMaxFailed;
        l.Aux1Commands.push_back("*rst");
        l.Aux1Commands.push_back(kav::Format("SOUR:FREQ:CW %i MHz", p.CurrentFrequency));
        l.Aux1Commands.push_back(kav::Format("SOUR:POW:OFFS %3.1f dB", -p.InterfererPathLoss));
        l.Aux1Commands.push_back(kav::Format("SOUR:POW %3.1f dBm", p.InterfererLevel));
        l.Aux1Commands.push_back("outp:stat on");
        break;
      case 1: rx::QueueBerSetup(l, p.DornIorLevel, p.UePower, p.NumberOfBlocks, false); break;
      case 2: rx::QueueCallCheck(l); break;
      case 3:
        if (rx::EndOnLostCall(l, p.CallEstablished)) return true;
        l.Aux1Commands.push_back(kav::Format("SOUR:FREQ:CW %i MHz", p.CurrentFrequency));
        break;
      case 4: Ber(p); return true;
      default:
        // The sweep is done: the close waits for its own step.
        if (l.StepNumber >= kVariant.closeStep) {
          l.ItemDone = true;
          return true;
        }
        break;
    }
    GoOn();
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 0:
        p.NanFlag = 0;
        unread_ = false;
        break;
      case 2:
        rx::JudgeCallCheck(l, p.CallEstablished);
        if (p.CallEstablished == 0) p.NumberOfFailed = kav::SaturatedInt<int32_t>(int64_t{p.NumberOfFailed} + 1);
        break;
      case 4: Subtest(p, m); break;
      default:
        if (l.StepNumber == kVariant.closeStep) rx::CloseItem(l, {Clean(p)}, m.Executed, p.NanFlag, unread_);
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 0: p.NanFlag = 0; break;
      case 2: p.CallEstablished = 1; break;
      case 4:
        // One slot for the whole demo sweep, drawn where the limit admits it.
        Demo(p, m.Ber[0], m.Passed[0]);
        if (m.Passed[0] == 0) p.NumberOfFailed = 1;
        m.Frequency[0] = l.Randomize(static_cast<int>(p.StartFrequency), static_cast<int>(p.StopFrequency));
        p.CurrentFrequency = kav::SaturatedInt<int32_t>(int64_t{p.CurrentFrequency} + 1);
        p.LoopCounter = kav::SaturatedInt<int32_t>(int64_t{p.LoopCounter} + 1);
        if (kVariant.demoMarksExecuted) m.Executed = kav::kExecuted;
        break;
      default:
        if (l.StepNumber == kVariant.closeStep) rx::CloseItem(l, {Clean(p)}, m.Executed, p.NanFlag);
        break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const std::string header = kav::Format(
        "Start Frequency: %i MHz,   Stop Frequency: %i MHz,   Interferer Level: %5.1f dBm,   Dorn60 Level: %5.1f dBm",
        p.StartFrequency, p.StopFrequency, p.InterfererLevel, p.DornIorLevel);
    Link->ShowTestSetHeader(const_cast<char*>(header.c_str()), true);
    // A passed sweep shows its last subtest; a failed one every failed subtest, as many as the slots hold.
    const int shown = p.NumberOfFailed <= 0 ? 1 : std::min<int32_t>(p.NumberOfFailed, cwblocking::kSlots);
    std::vector<std::string> conditions;
    std::vector<rx::BerLine> lines;
    conditions.reserve(static_cast<size_t>(shown));
    for (int i = 0; i < shown; ++i) {
      conditions.push_back(kav::Format("%s%i%s", "  ", m.Frequency[i], " MHz, BER:"));
      lines.push_back({conditions.back().c_str(), m.Ber[i], m.Passed[i]});
    }
    rx::ShowBerLines(*Link, ModuleHandle, p.BerUpperLimit, lines, m.Executed, p.CallEstablished,
                     kVariant.fallbackPassesClean && m.Executed == kav::kExecuted && p.NumberOfFailed == 0);
    return true;
  }

private:
  static uint8_t Clean(const P& p) { return p.NumberOfFailed == 0 ? 1 : 0; }
  // Whether a subtest of this sweep passed only on an answer without a reading.
  bool unread_ = false;

  // One frequency of the sweep: a failed subtest keeps its slot, a passed one lends it to the next.
  void Subtest(P& p, M& m) {
    const int32_t slot = p.NumberOfFailed;
    if (slot < 0 || slot >= cwblocking::kSlots) {
      // The sweep stops at the 25th failure; a count beyond the slots has no place to keep a result.
      rx::HideNotice();
      p.LoopCounter = kav::SaturatedInt<int32_t>(int64_t{p.NumberOfLoops} + 1);
      return;
    }
    // A subtest that passes only on an answer without a reading lends its slot on like a passed one, as the
    // sweep reads it, and leaves the close invalid.
    const bool passedUnread = Judge(p, m.Ber[slot], m.Passed[slot], m.Executed);
    unread_ = unread_ || passedUnread;
    if (p.NanFlag != 0) {
      ++p.NumberOfFailed;
      return;
    }
    m.Frequency[slot] = p.CurrentFrequency;
    if (m.Passed[slot] == 0 && !passedUnread) ++p.NumberOfFailed;
    p.CurrentFrequency = kav::SaturatedInt<int32_t>(int64_t{p.CurrentFrequency} + 1);
    if (p.NumberOfFailed == p.MaxFailed) {
      p.LoopCounter = kav::SaturatedInt<int32_t>(int64_t{p.NumberOfLoops} + 1);
      kav::MessageBox(kTooManyFailed, "Kavro", kav::MB_OK);
    } else {
      p.LoopCounter = kav::SaturatedInt<int32_t>(int64_t{p.LoopCounter} + 1);
    }
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, cwblocking::BlockingParams, cwblocking::BlockingMeas)
