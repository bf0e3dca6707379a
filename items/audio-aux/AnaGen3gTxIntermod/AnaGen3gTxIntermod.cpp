// "WCDMA UE TX Intermod. (Tavex/Ordal+Lumx)": a CW interferer 5 and 10 MHz above the phone's carrier at maximum power, the third-order products' channel powers read by the analyzer against the carrier.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AnaGen3gTxIntermodBlocks.h"
#include "Analyzer3g.h"
#include "AuxItem.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using anagen3gtxintermod::IntermodMeas;
using anagen3gtxintermod::IntermodParams;
using P = IntermodParams;
using M = IntermodMeas;
namespace ana = kav::ana3g;
namespace rx = kav::rx3g;

const kav::Field kParamFields[] = {
    KAV_FIELD(P, GeneratorType, "GeneratorType", 1),
    KAV_FIELD(P, DlChannel, "DL Channel", 10700),
    KAV_FIELD(P, UlChannel, "UL Channel", 10700 - 950),
    KAV_FIELD(P, DlFrequency, "DL Frequency", 2140.0),
    KAV_FIELD(P, UlPower, "UL Power", 33.0),
    KAV_FIELD(P, GeneratorPathloss, "Generator Pathloss", 0.0),
    KAV_FIELD(P, AnalyzerPathLoss, "Analyzer PathLoss", 0.0),
    KAV_FIELD(P, InterfererLevel, "Interferer Level", -40.0),
    KAV_FIELD(P, Limit5MHz, "Limit 5 MHz Offset", -31.0),
    KAV_FIELD(P, Limit10MHz, "Limit 10 MHz Offset", -41.0),
    KAV_FIELD(P, Band, "Band", 1),
    KAV_FIELD(P, DuplexSpace, "Duplex Space", 190.0),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Below5MHz, "Below 5 MHz", 0.0),
    KAV_FIELD(M, Above5MHz, "Above 5 MHz", 0.0),
    KAV_FIELD(M, Centre, "Centre", 0.0),
    KAV_FIELD(M, Below10MHz, "Below 10 MHz", 0.0),
    KAV_FIELD(M, Above10MHz, "Above 10 MHz", 0.0),
    KAV_FLAG(M, Passed5Below, "Passed 5 MHz Below", 0),
    KAV_FLAG(M, Passed5Above, "Passed 5 MHz Above", 0),
    KAV_FLAG(M, Passed10Below, "Passed 10 MHz Below", 0),
    KAV_FLAG(M, Passed10Above, "Passed 10 MHz Above", 0),
    KAV_FIELD(M, Executed, "ACLR Executed", 0),
};

constexpr int IDC_STATIC = -1;
constexpr int IDC_GENERATOR_PICTURE = 23000;
constexpr int IDC_ANALYZER_PICTURE = 9002;
constexpr int IDB_GENERATOR = 21000;
constexpr int IDB_ANALYZER = 8007;
constexpr int IDC_GEN_PATH_LOSS = 7006;
constexpr int IDC_ANA_PATH_LOSS = 7011;
constexpr int IDC_INTERFERER = 7003;
constexpr int IDC_LIMIT_5 = 7007;
constexpr int IDC_LIMIT_10 = 7008;
constexpr int kLastStep = 6;
// 5 MHz in channel numbers.
constexpr int kChannels5MHz = 25;

// Uplink channel below the downlink channel of a band, in channel numbers (0: a band outside I to IX).
int32_t UplinkOffset(int32_t band) {
  static const int32_t kOffset[9] = {950, 400, 225, 225, 225, 225, 225, 225, 475};
  return band >= 1 && band <= 9 ? kOffset[band - 1] : 0;
}

// The uplink channel the report names follows the call's downlink channel and band.
void PlaceUplinkChannel(P& p) {
  if (const int32_t offset = UplinkOffset(p.Band)) p.UlChannel = p.DlChannel - offset;
}

// The phone's transmit frequency.
double Transmit(const P& p) { return p.DlFrequency - p.DuplexSpace; }

class myTestItem : public kav::audioaux::AuxItem<P, M, IDS_NAME> {
public:
  myTestItem() : AuxItem(kParamFields, kMeasFields) {}
  // Exported like every WCDMA item's own copy.
  double CalcRXFrequency(int band, int channel) { return rx::CalcRXFrequency(band, channel); }

  void ConfigureTest(void* initset) override {
    using rx::Row;
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(IDC_GENERATOR_PICTURE, IDB_GENERATOR);
    model.Picture(IDC_ANALYZER_PICTURE, IDB_ANALYZER);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    model.Label(IDC_STATIC, IDS_TESTER);
    model.Label(IDC_STATIC, IDS_ANALYZERS);
    model.Group(IDC_STATIC, IDS_GENERAL);
    int y = 40;
    Row(model, y += 12, IDS_GEN_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_GEN_PATH_LOSS, KAV_BIND(P, GeneratorPathloss)); });
    Row(model, y += 12, IDS_ANA_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_ANA_PATH_LOSS, KAV_BIND(P, AnalyzerPathLoss)); });
    Row(model, y += 12, IDS_INTERFERER, IDS_DBC,
        [&]() -> auto& { return model.Double(IDC_INTERFERER, KAV_BIND(P, InterfererLevel)); });
    rx::StdValuesButton(model, {{offsetof(P, InterfererLevel), -40.0},
                                {offsetof(P, Limit5MHz), -31.0},
                                {offsetof(P, Limit10MHz), -41.0}});
    model.Group(IDC_STATIC, IDS_LIMITS);
    y += 12;
    Row(model, y += 12, IDS_OFFSET_5, IDS_DBC, [&]() -> auto& { return model.Double(IDC_LIMIT_5, KAV_BIND(P, Limit5MHz)); });
    Row(model, y += 12, IDS_OFFSET_10, IDS_DBC,
        [&]() -> auto& { return model.Double(IDC_LIMIT_10, KAV_BIND(P, Limit10MHz)); });
    model.Button(kav::IDOK, IDS_OK, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    l.ItemDone = false;
    const double t = Transmit(p);
    switch (l.StepNumber) {
      case 0: rx::QueueChannelQuery(l); break;
      case 1: ana::QueueMaxPower(l, 10); break;
      case 2:
        rx::Generator(l, "*rst");
        rx::Generator(l, "SOUR:FREQ:CW %3.1f MHz", t + 5.0);
        rx::Generator(l, "SOUR:POW:OFFS %3.1f dB", -p.GeneratorPathloss);
        rx::Generator(l, "SOUR:POW %3.1f dBm", p.UlPower + p.InterfererLevel);
        rx::Generator(l, "outp:stat on");
        break;
      case 3:
        l.Aux1DeviceName = ana::kAnalyzer;
        ana::Analyzer(l, "*rst");
        ana::Analyzer(l, "init:cont off");
        ana::Analyzer(l, "freq:cent %3.1f MHz", t);
        ana::Analyzer(l, "display:trace1:y:rlevel:offset %3.1f dB", p.AnalyzerPathLoss);
        ana::Analyzer(l, "display:trace:y:rlevel %3.1f dBm", p.UlPower);
        for (const char* c : {"syst:disp:upd on", "sens:pow:ach:pres mcac", "calc:mark:func:pow:sel mcac",
                              "calc:mark:func:pow:pres rw3g", "sens:pow:ach:txch:coun 9", "sens:pow:ach:acp 0",
                              "sens:pow:ach:pres mcac", "swe:time 1s", "init;*wai", "calc:mark:func:pow:res? mcac"})
          ana::Analyzer(l, c);
        break;
      case 4:
        rx::Generator(l, "SOUR:FREQ:CW %3.1f MHz", t + 10.0);
        rx::Generator(l, "outp:stat on");
        break;
      case 5:
        l.Aux1DeviceName = ana::kAnalyzer;
        ana::Analyzer(l, "init:cont off");
        ana::Analyzer(l, "freq:cent %3.1f MHz", t);
        ana::Analyzer(l, "init;*wai");
        ana::Analyzer(l, "calc:mark:func:pow:res? mcac");
        break;
      default: l.ItemDone = true; break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    switch (l.StepNumber) {
      case 0: {
        allRead_ = true;
        rulePassed_ = true;
        ulRead_ = true;
        ulAsRead_ = p.UlPower;
        rx::ReadChannelAndBand(l, p.DlChannel, p.Band, p.DlFrequency);
        // Only a band the tester named sets the duplex distance; an unmatched text keeps both.
        const std::string& name = kav::PartAt(l.AnswerParts, 1);
        if (name.size() == 3 && name.compare(0, 2, "OB") == 0 && name[2] >= '1' && name[2] <= '9')
          p.DuplexSpace = ana::DuplexDistance(p.Band);
        PlaceUplinkChannel(p);
        break;
      }
      case 1: p.UlPower = ana::MaxPowerOf(l); break;
      case 3:
        // The carrier's channel lies in the middle of the nine.
        ana::SplitNewestAuxAnswer(l);
        // The carrier's power sets the products' ceilings as the rule reads it; the block keeps only what the
        // analyzer gave.
        ulRead_ = kav::ReadPart(l.AnswerParts, 4).has_value();
        ulAsRead_ = Read(l, 4);
        p.UlPower = Kept(l, 4);
        Judge(l, 3, ulAsRead_ + p.Limit5MHz, m.Below5MHz, m.Passed5Below);
        Judge(l, 6, ulAsRead_ + p.Limit5MHz, m.Above5MHz, m.Passed5Above);
        break;
      case 5:
        ana::SplitNewestAuxAnswer(l);
        Judge(l, 2, ulAsRead_ + p.Limit10MHz, m.Below10MHz, m.Passed10Below);
        Judge(l, 8, ulAsRead_ + p.Limit10MHz, m.Above10MHz, m.Passed10Above);
        break;
      case kLastStep: Close(l, m, rulePassed_, allRead_); break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    switch (l.StepNumber) {
      case 0:
        p.DlChannel = 10700;
        p.DlFrequency = p.DlChannel / 5.0;
        PlaceUplinkChannel(p);
        break;
      case 1: p.UlPower = 20.0; break;
      case 3:
        p.UlPower = 19.96;
        Demo(l, p.UlPower + p.Limit5MHz - 12.5, m.Below5MHz, m.Passed5Below);
        Demo(l, p.UlPower + p.Limit5MHz - 12.5, m.Above5MHz, m.Passed5Above);
        break;
      case 5:
        Demo(l, p.UlPower + p.Limit10MHz - 14.0, m.Below10MHz, m.Passed10Below);
        Demo(l, p.UlPower + p.Limit10MHz - 14.0, m.Above10MHz, m.Passed10Above);
        break;
      case kLastStep: Close(l, m, m.Passed5Below && m.Passed5Above && m.Passed10Below && m.Passed10Above, true); break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    const int32_t u = p.UlChannel;
    switch (part) {
      case 3:
        l.ShowTestSetHeader(kav::Format("Frequency Offset 5 MHz:      UE at chan %i, interferer at chan %i", u,
                                        u + kChannels5MHz)
                                .c_str(),
                            true);
        Line(l, p, u - kChannels5MHz, m.Below5MHz, p.Limit5MHz, m.Passed5Below, m.Executed);
        break;
      case 4: Line(l, p, u + 2 * kChannels5MHz, m.Above5MHz, p.Limit5MHz, m.Passed5Above, m.Executed); break;
      case 6:
        l.ShowSingleLine();
        l.ShowTestSetHeader(kav::Format("Frequency Offset 10 MHz:    UE at chan %i, interferer at chan %i", u,
                                        u + 2 * kChannels5MHz)
                                .c_str(),
                            true);
        Line(l, p, u - 2 * kChannels5MHz, m.Below10MHz, p.Limit10MHz, m.Passed10Below, m.Executed);
        break;
      case 7:
        Line(l, p, u + 4 * kChannels5MHz, m.Above10MHz, p.Limit10MHz, m.Passed10Above, m.Executed);
        l.ShowSingleLine();
        return true;
      default: break;
    }
    return false;
  }

private:
  // A product passes only below the carrier plus the limit; equal fails.
  // Product k judged as it reads against the ceiling as it reads; the block keeps the analyzer's number or no number
  // (a text, an infinity or an SCPI code is never kept or shown as a level). A pass that rests on a value the analyzer
  // did not give, the product's or the carrier's, is no pass of the product's line: the item's verdict is invalid
  // then, or failed where another product fails.
  void Judge(const SubModuleLink& l, size_t k, double ceiling, double& stored, uint8_t& passed) {
    const bool read = kav::ReadPart(l.AnswerParts, k).has_value();
    const bool below = Read(l, k) < ceiling;
    rulePassed_ = rulePassed_ && below;
    stored = Kept(l, k);
    passed = below && read && ulRead_ ? 1 : 0;
  }
  static double Kept(const SubModuleLink& l, size_t k) { return kav::KeptPart(l.AnswerParts, k); }
  // A demo product drawn below its ceiling, so it passes whatever limit is set.
  static void Demo(SubModuleLink& l, double ceiling, double& stored, uint8_t& passed) {
    stored = l.Randomize(std::min(-92.0, ceiling), ceiling);
    passed = 1;
  }
  // A part of the analyzer's answer as the rule reads it (0 for a text or a missing part); one the analyzer did
  // not give leaves no pass.
  double Read(const SubModuleLink& l, size_t k) {
    const std::optional<double> reading = kav::ReadPart(l.AnswerParts, k);
    allRead_ = allRead_ && reading.has_value();
    return kav::PartNumber(l.AnswerParts, k);
  }
  static void Close(SubModuleLink& l, M& m, bool passedAsRead, bool allRead) {
    uint8_t passed = 0;
    kav::RecordJudgement(l, passedAsRead, allRead, passed, m.Executed);
    l.ItemDone = true;
  }
  // Whether every value judged since step 0 was one the analyzer gave, whether every product passed as the rule
  // reads it, and whether the analyzer gave the carrier's power.
  bool allRead_ = true;
  bool rulePassed_ = true;
  bool ulRead_ = true;
  // The carrier's power of step 3 as the rule reads it, the ceilings' base.
  double ulAsRead_ = 0.0;
  void Line(SubModuleLink& l, const P& p, int32_t channel, double value, double limit, uint8_t passed,
            uint8_t executed) {
    l.ShowTestName(ModuleHandle, IDS_LABEL, kav::Format("  3rd order IP at chan %i", channel).c_str(), nullptr);
    // A product or a carrier power the analyzer gave no number for gives no ratio either.
    const bool ratio = !kav::IsNoNumber(value) && !kav::IsNoNumber(p.UlPower);
    kav::ShowNumberAtMost(l, limit, ratio ? value - p.UlPower : kav::kNoNumber, "dBc", passed, executed);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, IntermodParams, IntermodMeas)
