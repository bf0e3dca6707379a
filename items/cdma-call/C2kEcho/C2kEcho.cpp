// "CDMA 2000 Echotest": brings the running cdma2000 voice call to the configured channel settings where the tester holds others, sets path loss, levels and impairments, and asks the operator whether the phone passed the audio test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "C2kEchoBlocks.h"
#include "CdmaCall.h"
#include "CdmaCallItem.h"
#include "CdmaDialogs.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"

namespace {

namespace cdma = kav::cdma;
namespace dlg = kav::dlg;
using c2kecho::EchoMeas;
using c2kecho::EchoParams;

// Dialog controls.
constexpr int IDC_STATIC = -1;
constexpr int IDC_RF_CHANNEL = 7001, IDC_RF_LEVEL = 7006, IDC_FCH = 7004, IDC_FCH_LEVEL = 7005;
constexpr int IDC_FRAME_OFFSET = 7008, IDC_PILOT_LEVEL = 7012, IDC_PN_OFFSET = 7011, IDC_FREQ_OFFSET = 7020;
constexpr int IDC_AWGN_LEVEL = 7013, IDC_AWGN = 25000, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010, IDC_OCNS = 25001;
constexpr int IDC_DESCRIPTION = 9019;

// The last step: the operator's answer.
constexpr int kQuestionStep = 16;

// Every read takes 0 or an empty text for a missing key.
const kav::Field kParamFields[] = {
    KAV_LONG(EchoParams, PNOffset, "PN Offset", 0),
    KAV_LONG(EchoParams, FCHFrameOffset, "FCH Frame Offset", 0),
    KAV_LONG(EchoParams, FCH, "FCH", 8),
    KAV_FIELD(EchoParams, FCHLevel, "FCH Level", -14.0),
    KAV_LONG(EchoParams, SCH0, "SCH0", 0).Keep(),  // stored only
    KAV_FIELD(EchoParams, SCH0Level, "SCH0 Level", 0).Keep(),
    KAV_LONG(EchoParams, SCH0FrameOffset, "SCH0 Frame Offset", 0).Keep(),
    KAV_LONG(EchoParams, SCH0Qof, "SCH0 Qof", 0).Keep(),
    KAV_LONG(EchoParams, RFChannel, "RF Channel", 283),
    KAV_FIELD(EchoParams, RFLevel, "RF Level", -70.0),
    KAV_FIELD(EchoParams, PilotLevel, "Pilot Level", -7.0),
    KAV_FLAG(EchoParams, AWGNActive, "AWGN Active", false),
    KAV_FIELD(EchoParams, AWGNLevel, "AWGN Level", 1.0),
    KAV_FLAG(EchoParams, OCNSActive, "OCNS Active", true),
    KAV_FIELD(EchoParams, FrequencyOffset, "Frequency Offset", 0.0),
    KAV_FIELD(EchoParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(EchoParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(EchoParams, Description, "Description", nullptr).DefaultText(IDS_DESCRIPTION),
    KAV_FIELD(EchoParams, Connector, "Connector", 0).Keep(),  // the tester's, read at every run
    KAV_FIELD(EchoParams, BandClass, "Band Class", 0).Keep(),
};
// The count is fixed at 20 so that a row added to or dropped from the table stops the build
// instead of quietly changing the set of stored parameters.
static_assert(std::size(kParamFields) == 20);

// The OCNS level travels with its own flag, because 0.0 dB is a valid level and cannot also mean
// that none was measured.
const kav::Field kMeasFields[] = {
    KAV_FLAG(EchoMeas, EchotestPassed, "Echotest Passed", false),
    KAV_FLAG(EchoMeas, EchotestExecuted, "Echotest Executed", false),
    KAV_FIELD(EchoMeas, OCNSLevel, "OCNS Level", 0),
    KAV_FLAG(EchoMeas, OCNSLevelMeasured, "OCNS Level Measured", false),
};
static_assert(std::size(kMeasFields) == 4);

// Builds the configuration dialog from the parameter table. Each edit or box finds its row by the
// key text, so a key here must match the table's spelling exactly. fromTable is captured by value,
// which lets the enabling rules outlive this call.
dlg::DialogModel EchoDialog(kav::ModuleHandle module, bool fromTable) {
  const auto field = [](const char* key) { return kav::Bind(kParamFields, key); };
  dlg::DialogModel m(module, IDD_ECHO, IDD_ECHO);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL_LABEL);
  m.UInt(IDC_RF_CHANNEL, field("RF Channel"));
  m.Label(IDC_STATIC, IDS_LEVEL_DBM);
  m.Double(IDC_RF_LEVEL, field("RF Level"));
  m.Group(IDC_STATIC, 0, "Fundamental Channel");
  m.Label(IDC_STATIC, IDS_CHANNEL);
  m.UInt(IDC_FCH, field("FCH"));
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_FCH_LEVEL, field("FCH Level"));
  m.Label(IDC_STATIC, 0, "Frame Offset:");
  m.UInt(IDC_FRAME_OFFSET, field("FCH Frame Offset"));
  m.Group(IDC_STATIC, 0, "Pilot Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_PILOT_LEVEL, field("Pilot Level"));
  m.Group(IDC_STATIC, 0, "Parameter");
  m.Label(IDC_STATIC, 0, "PN Offset:");
  m.UInt(IDC_PN_OFFSET, field("PN Offset"));
  m.Group(IDC_STATIC, IDS_GROUP_IMPAIRMENTS);
  m.Label(IDC_STATIC, IDS_FREQ_OFFSET);
  m.Double(IDC_FREQ_OFFSET, field("Frequency Offset"));
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  // The rule asks the session's box, not the stored flag, so the edit follows a click at once. A
  // greyed level is still stored: 3.5 typed before the box is cleared stays 3.5.
  m.Double(IDC_AWGN_LEVEL, field("AWGN Level")).enabled = [](const dlg::DialogSession& s) {
    return s.GetCheck(IDC_AWGN);
  };
  m.Check(IDC_AWGN, IDS_AWGN_ACTIVE, field("AWGN Active"));
  // With the path loss from the phone table the run replaces the attenuations: the edits only show them.
  const auto own = [fromTable](const dlg::DialogSession&) { return !fromTable; };
  m.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  m.Label(IDC_STATIC, IDS_ATT_IN);
  m.Double(IDC_ATT_IN, field("Attenuation In")).enabled = own;
  m.Label(IDC_STATIC, IDS_ATT_OUT);
  m.Double(IDC_ATT_OUT, field("Attenuation Out")).enabled = own;
  m.Group(IDC_STATIC, 0, "OCNS");
  m.Check(IDC_OCNS, IDS_OCNS_ACTIVE, field("OCNS Active"));
  m.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  m.Text(IDC_DESCRIPTION, field("Description"));
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CDMA_CANCEL, kav::IDCANCEL);
  return m;
}

// Runs as a step sequence on Link->StepNumber: ExecuteTest queues the commands of a step, and
// EvaluateResult, or DemoResult in a demo, handles the same step number afterwards. A step added
// or moved must therefore change in all three. Connector and BandClass are learnt in steps 1 and
// 13 and kept in the parameter block for step 14.
class myTestItem : public cdma::DescribedItem<EchoParams, EchoMeas> {
public:
  // The description id given here is also the default text of the Description row, so an untouched
  // placeholder in the current language counts as no description.
  myTestItem() : DescribedItem(kParamFields, kMeasFields, IDS_NAME, IDS_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    const dlg::DialogModel model = EchoDialog(ModuleHandle, AttTakenFromTable(true));
    dlg::RunDialog(model, initset, sizeof(EchoParams));
  }

  // Queues the commands of one step. The return value is true even when the run ends early, since
  // a wrong state is reported through Stop. Steps 3 to 12 are pairs, a query at the odd number and
  // its set command at the following even one.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<EchoParams*>(initset);
    Link->ItemDone = false;
    switch (Link->StepNumber) {
      // Checked before anything is queued, so a wrong group ends the run without a command
      // reaching the tester.
      case 0:
        // A group the tester lacks is -1 in the table: -1 is never the call's group.
        if (cdma::SignallingGroupOf(*Link, Link->CurrentSecAddress) < 0)
          Stop(IDS_WRONG_STATE);
        break;
      case 1: Queue("%i;INP:STAT?"); break;
      case 2: Queue("%i;SIGN:STAT?"); break;
      case 3: Queue("%i;PROC:BSS:CHAN?"); break;
      case 4: Queue("%i;PROC:BSS:CHAN %i", static_cast<int>(p.RFChannel)); break;
      case 5: Queue("%i;PROC:BSS:CHAN:FFCH?"); break;
      case 6: Queue("%i;PROC:BSS:CHAN:FFCH %i", static_cast<int>(p.FCH)); break;
      case 7:
      case 11: Queue("%i;PROC:BSS:FROF:FFCH?"); break;  // again after the PN offset, which may move it
      case 8:
      case 12: Queue("%i;PROC:BSS:FROF:FFCH %i", static_cast<int>(p.FCHFrameOffset)); break;
      case 9: Queue("%i;PROC:BSS:PROP:PNOF?"); break;
      case 10: Queue("%i;PROC:BSS:PROP:PNOF %i", static_cast<int>(p.PNOffset)); break;
      // Must come before step 14, where the phone table is looked up by band class.
      case 13: Queue("%i;CONF:NETW:STAN?"); break;
      case 14: PathLossAndOcns(p); break;
      case 15: LevelsAndImpairments(p); break;
      // At step 16 nothing is queued, but the step is still evaluated, and that is where the
      // question is asked.
      default: Link->ItemDone = true; break;  // the question, or no step beyond it
    }
    return true;
  }

  // Reads the answer to the step just sent: it stops the run, leaves out the next set command, or
  // stores a value.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<EchoParams*>(initset);
    auto& m = *static_cast<EchoMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      // Whatever is not exactly "RF1", an empty answer included, selects the second connector.
      case 1: p.Connector = answer == "RF1" ? 0 : 1; break;
      // Stopping here keeps the set commands from step 4 on away from a tester without a call;
      // "REG", for example, ends the run.
      case 2:
        if (answer != "CEST") Stop(IDS_NOT_IN_CALL);
        break;
      // Compared as numbers, not as text: with channel 283 configured, "283.0" skips step 4, while
      // "384" lets it send 283. An answer that is no number never matches, so an empty text does
      // not pass for a configured 0.
      case 3: SkipSetWhen(ReadsAs(answer, static_cast<double>(p.RFChannel))); break;
      case 5: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.FCH))); break;
      case 7:
      case 11: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.FCHFrameOffset))); break;
      case 9: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.PNOffset))); break;
      // A word the list lacks gives band class 0.
      case 13: p.BandClass = cdma::BandClassOfStandard(answer); break;
      // With OCNS off no level was queried in this step, so the newest answer is not a level and
      // must not be stored.
      case 14:
        if (p.OCNSActive != 0) cdma::KeepOcnsLevel(answer, m.OCNSLevel, m.OCNSLevelMeasured);
        break;
      case kQuestionStep: Ask(m); break;
      default: break;
    }
    return true;
  }

  // Stands in for the tester's answers with fixed values. Nothing is skipped or stopped here, so
  // the set commands of all the pairs go out.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<EchoParams*>(initset);
    auto& m = *static_cast<EchoMeas*>(measset);
    switch (Link->StepNumber) {
      case 1: p.Connector = 1; break;
      case 13: p.BandClass = 0; break;
      case 14:
        if (p.OCNSActive != 0) {
          m.OCNSLevel = 0.0;
          m.OCNSLevelMeasured = 1;
        }
        break;
      case kQuestionStep: Ask(m); break;
      default: break;
    }
    return true;
  }

  // Part 0 writes the settings, part 1 the verdict; the result is true for part 1 alone.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const EchoParams*>(initset);
    const auto& m = *static_cast<const EchoMeas*>(measset);
    const std::string none = kav::LoadString(ModuleHandle, IDS_NONE);
    switch (part) {
      case 0: {
        // Both conditions matter: a level left from an earlier run stays hidden once OCNS is
        // switched off.
        const std::string ocns =
            (p.OCNSActive != 0 && m.OCNSLevelMeasured != 0) ? kav::Format("%3.1f dB", m.OCNSLevel) : none;
        // The format text comes from the string resources, so the compiler cannot check it. Order
        // and types of the arguments must fit the text in each language, hence the casts of the
        // unsigned fields to int.
        Link->ShowTestSetHeader(kav::Format(kav::LoadString(ModuleHandle, IDS_SETTINGS_LINE).c_str(),
                                            static_cast<int>(p.RFChannel), p.RFLevel, static_cast<int>(p.FCH),
                                            p.FCHLevel, p.PilotLevel, ocns.c_str())
                                    .c_str(),
                                true);
        const std::string awgn = p.AWGNActive != 0 ? kav::Format("%3.1f dB", p.AWGNLevel) : none;
        const std::string offset = p.FrequencyOffset != 0.0 ? kav::Format("%3.1f kHz", p.FrequencyOffset) : none;
        Link->ShowTestSetHeader(kav::Format(kav::LoadString(ModuleHandle, IDS_NETWORK_LINE).c_str(),
                                            static_cast<int>(p.PNOffset), static_cast<int>(p.FCHFrameOffset),
                                            p.AttenuationIn, p.AttenuationOut, awgn.c_str(), offset.c_str())
                                    .c_str(),
                                true);
        Link->ShowSingleLine();
        return false;
      }
      case 1:
        Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
        // The executed flag tells a failed test from one that never reached the question, which is
        // shown as not performed.
        kav::ShowVerdict(*Link, m.EchotestPassed != 0, m.EchotestExecuted);
        Link->ShowSingleLine();
        return true;
      default: return false;
    }
  }

private:
  // Needs Connector from step 1 and BandClass from step 13. Table values overwrite the
  // attenuations in the block, so the report shows those really used.
  void PathLossAndOcns(EchoParams& p) {
    if (AttTakenFromTable(true)) {
      const int channel = static_cast<int>(p.RFChannel);
      p.AttenuationIn = Link->GetCurrentAttIn(channel, Link->CurrentSecAddress, p.BandClass);
      p.AttenuationOut = Link->GetCurrentAttOut(channel, Link->CurrentSecAddress, p.BandClass);
    }
    const bool rf1 = p.Connector == 0;
    Queue(rf1 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f", p.AttenuationIn);
    Queue(rf1 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f", p.AttenuationOut);
    // The level query goes last, after switching OCNS on, because step 14 is evaluated from the
    // newest answer.
    if (p.OCNSActive != 0) {
      Queue("%i;CONF:BSS:LEV:OCNS:ENAB ON");
      Queue("%i;CONF:BSS:LEV:OCNS:VAL?");
    } else {
      Queue("%i;CONF:BSS:LEV:OCNS:ENAB OFF");
    }
  }

  void LevelsAndImpairments(const EchoParams& p) {
    // The order is RF, FCH, pilot; the defaults give "-70.0, -14.0, -7.0".
    Queue("%i;CONF:OVER:MCQ:LEV %3.1f, %3.1f, %3.1f", p.RFLevel, p.FCHLevel, p.PilotLevel);
    // One command carries both impairments, AWGN first and offset second. It is sent even with
    // both off, as "OFF,OFF", so that an impairment set earlier does not stay on. AWGN 1.0 with
    // offset 2.5 gives "1.0,2.5"; an offset of -0.5 alone gives "OFF,-0.5".
    const bool offset = p.FrequencyOffset != 0.0;
    const bool awgn = p.AWGNActive != 0;
    if (offset && awgn) Queue("%i;CONF:OVER:MCQ:IMP %3.1f,%3.1f", p.AWGNLevel, p.FrequencyOffset);
    else if (offset) Queue("%i;CONF:OVER:MCQ:IMP OFF,%3.1f", p.FrequencyOffset);
    else if (awgn) Queue("%i;CONF:OVER:MCQ:IMP %3.1f,OFF", p.AWGNLevel);
    else Queue("%i;CONF:OVER:MCQ:IMP OFF,OFF");
  }

  // Yes or No both mark the test as executed and count it as passed or failed. A run stopped
  // earlier never gets here and leaves the executed flag unset.
  void Ask(EchoMeas& m) { Count(m.EchotestPassed, m.EchotestExecuted, cdma::AskPassed(ModuleHandle, IDS_QUESTION)); }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, EchoParams, EchoMeas)
