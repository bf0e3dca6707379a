// "GPRS BER/DBLER Test": the receiver of a GPRS test-mode connection in BER mode (optionally with the tester's confidence verdict) or BLER mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GprsBerBlocks.h"
#include "GsmMeasCommon.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using gprsber::GprsBerMeas;
using gprsber::GprsBerParams;
using P = GprsBerParams;
using M = GprsBerMeas;

// The eight slot edits use IDC_SLOT0 + slot, that is 9024 to 9031. This run has to stay free of
// other controls; IDC_BER_LIMIT follows directly at 9032.
enum : int {
  IDC_RF_LEVEL = 9022, IDC_FRAMES = 9023, IDC_SLOT0 = 9024, IDC_BER_LIMIT = 9032, IDC_USF_LIMIT = 9033,
  IDC_DBLER_LIMIT = 9034, IDC_BLOCKS = 9035, IDC_BAD_DUT = 9036, IDC_MIN_TIME = 9037, IDC_BLER_LIMIT = 9038,
  IDC_CONF_FAIL = 7001, IDC_CONF_PASS = 7002, IDC_WINDOW = 7003, IDC_MODE = 10038, IDC_CONFIDENCE = 13000,
};

// The dialog texts every GSM measurement item shows, from this library's table.
constexpr kav::gsmmeas::DialogTexts kDialogTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION,
                                                 IDS_CANCEL};

// Each row ties a member of the parameter block to its stored key and default. Connector and
// TchChannel at the end are not operator settings: steps 2 and 3 of a run fill them from the
// tester's answers and step 4 uses them for the path losses.
const kav::Field kParamFields[] = {
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, Frames, "Frames", 100),
    KAV_FIELD(P, BerUpperLimit, "BER Upper Limit", 0.2),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, DblerUpperLimit, "DBLER Upper Limit", 10.0),
    KAV_FIELD(P, UsfBlerUpperLimit, "USF BLER Upper Limit", 1.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_ELEMENT(P, SlotLevel, 0, "Slot0 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 1, "Slot1 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 2, "Slot2 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 3, "Slot3 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 4, "Slot4 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 5, "Slot5 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 6, "Slot6 Level", 0.0),
    KAV_ELEMENT(P, SlotLevel, 7, "Slot7 Level", 0.0),
    KAV_FIELD(P, RfLevel, "RF Level", -85.0),
    KAV_LONG(P, BlockRate, "Block Rate", 2000),
    KAV_FIELD(P, BerMode, "BER Mode", 0),
    KAV_FIELD(P, BlerUpperLimit, "BLER Upper Limit", 10.0),
    KAV_FLAG(P, Confidence, "Confidence", false),
    KAV_FIELD(P, ConfidenceFailed, "Confidence Failed", 0),
    KAV_FIELD(P, ConfidencePassed, "Confidence Passed", 0),
    KAV_FIELD(P, ResultWindow, "Result Window", 0),
    KAV_FIELD(P, BadDut, "Bad DUT", 1.5),
    KAV_FIELD(P, MinimumTestTime, "Minimum Test Time", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_LONG(P, TchChannel, "TCH", 0).Keep(),
};

// Each measured value comes with its verdict and an "Executed" state, which the display receives
// together. "Confidence Passed" is the verdict here, while the same key in the parameter table
// holds the chosen confidence level.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Ber, "BER", 0),
    KAV_FLAG(M, BerPassed, "BER Passed", 0),
    KAV_FIELD(M, BerExecuted, "BER Executed", 0),
    KAV_FIELD(M, UsfBler, "USF BLER", 0),
    KAV_FLAG(M, UsfBlerPassed, "USFBLER Passed", 0),
    KAV_FIELD(M, UsfBlerExecuted, "USFBLER Executed", 0),
    KAV_FIELD(M, Dbler, "DBLER", 0),
    KAV_FLAG(M, DblerPassed, "DBLER Passed", 0),
    KAV_FIELD(M, DblerExecuted, "DBLER Executed", 0),
    KAV_FIELD(M, Crc, "CRC", 0),
    KAV_FLAG(M, CrcPassed, "CRC Passed", 0),
    KAV_FIELD(M, CrcExecuted, "CRC Executed", 0),
    KAV_FIELD(M, Bler, "BLER", 0),
    KAV_FLAG(M, BlerPassed, "BLER Passed", 0),
    KAV_FIELD(M, BlerExecuted, "BLER Executed", 0),
    KAV_TEXT(M, ConfidenceText, "Confidence Text", nullptr),
    KAV_FLAG(M, ConfidencePassedFlag, "Confidence Passed", 0),
    KAV_FLAG(M, ConfidenceEarly, "Confidence Early", 0),
    KAV_FIELD(M, ConfidenceExecuted, "Confidence Executed", 0),
};

// The part of the BER answer that holds the confidence word.
constexpr size_t kConfidencePart = 6;

// Any value but 0 counts as BLER mode, so the two modes exclude each other even if the block holds
// something other than the 0 and 1 of the dialog.
bool BerMode(const P& p) { return p.BerMode == 0; }

// A run goes step by step: ExecuteTest queues the commands of a step and EvaluateResult reads the
// answer under the same step number, so a step moved in one must move in the other. DemoResult
// fills in values without evaluating an answer, and DisplayResult prints what either left in the
// measurement block. The methods that get a link call Use(link) before they touch Link.
class myTestItem : public kav::gsmmeas::MeasItem<GprsBerParams, GprsBerMeas> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  // The controls are bound to places in the parameter block, so RunDialog gets the block and its
  // size at the end, after the whole model is built.
  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
    model.Label(IDC_STATIC, IDS_RF_LEVEL);
    model.Double(IDC_RF_LEVEL, KAV_BIND(P, RfLevel));
    model.Group(IDC_STATIC, IDS_GROUP_INDIVIDUAL);
    for (int slot = 0; slot < 8; ++slot) {
      model.Label(IDC_STATIC, IDS_SLOT0 + slot);
      // There is no member name for a single slot, so the place is computed: with 8-byte doubles
      // slot 3 lies 24 bytes after the start of SlotLevel. The label texts likewise rely on
      // consecutive ids from IDS_SLOT0.
      model.Double(IDC_SLOT0 + slot, BindAt(offsetof(P, SlotLevel) + slot * sizeof(double)));
    }
    AttenuationControls(model, kDialogTexts, true);
    model.GroupEnd();
    model.Label(IDC_STATIC, IDS_MODE);
    // The values 0 for BER and 1 for BLER are what BerMode tests, so they must not be swapped.
    model.Radio(IDC_MODE, KAV_BIND(P, BerMode), {{IDS_MODE_BER, {}, 0}, {IDS_MODE_BLER, {}, 1}});
    model.Group(IDC_STATIC, IDS_GROUP_BER);
    model.Label(IDC_STATIC, IDS_FRAMES_LABEL);
    model.UInt(IDC_FRAMES, KAV_BIND(P, Frames));
    model.Label(IDC_STATIC, IDS_GROUP_LIMITS);
    model.Label(IDC_STATIC, IDS_CLASS_II);
    model.Double(IDC_BER_LIMIT, KAV_BIND(P, BerUpperLimit));
    model.Label(IDC_STATIC, IDS_USF_BER);
    model.Double(IDC_USF_LIMIT, KAV_BIND(P, UsfBlerUpperLimit));
    model.Label(IDC_STATIC, IDS_DBLER_LIMIT);
    model.Double(IDC_DBLER_LIMIT, KAV_BIND(P, DblerUpperLimit));
    model.Group(IDC_STATIC, IDS_GROUP_CONFIDENCE);
    model.Check(IDC_CONFIDENCE, IDS_ENABLE_CONFIDENCE, KAV_BIND(P, Confidence));
    model.Label(IDC_STATIC, IDS_CONFIDENCE_FAIL);
    model.Combo(IDC_CONF_FAIL, KAV_BIND(P, ConfidenceFailed), kav::gsmmeas::ConfidenceLevelChoices());
    model.Label(IDC_STATIC, IDS_CONFIDENCE_PASS);
    model.Combo(IDC_CONF_PASS, KAV_BIND(P, ConfidencePassed), kav::gsmmeas::ConfidenceLevelChoices());
    model.Label(IDC_STATIC, IDS_BAD_DUT);
    // The field shows its value but cannot be edited, since the condition is false in every state
    // of the dialog. The confidence commands queued in Prepare do not use this value.
    model.Double(IDC_BAD_DUT, KAV_BIND(P, BadDut)).enabled = [](const kav::dlg::DialogSession&) { return false; };
    model.Label(IDC_STATIC, IDS_RESULT_WINDOW);
    model.Combo(IDC_WINDOW, KAV_BIND(P, ResultWindow), kav::gsmmeas::ResultWindowChoices());
    model.Label(IDC_STATIC, IDS_MIN_TEST_TIME);
    model.Double(IDC_MIN_TIME, KAV_BIND(P, MinimumTestTime));
    model.Group(IDC_STATIC, IDS_GROUP_BLER);
    model.Label(IDC_STATIC, IDS_RLC_BLOCKS);
    model.Int(IDC_BLOCKS, KAV_BIND(P, BlockRate));
    model.Label(IDC_STATIC, IDS_GROUP_LIMITS);
    model.Label(IDC_STATIC, IDS_BLER_LIMIT);
    model.Double(IDC_BLER_LIMIT, KAV_BIND(P, BlerUpperLimit));
    DescriptionAndButtons(model, kDialogTexts, kav::gsmmeas::DescriptionEntry::CutToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  // Steps 0 to 4 check the connection and prepare the tester; 5 measures in BER mode, 6 in BLER
  // mode; 7 ends the item.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    switch (Link->StepNumber) {
      case 0:
        // A refused run returns before ItemDone is cleared below, so no further step is asked for.
        if (!kav::gsmmeas::AcceptRun(*Link, ModuleHandle)) return true;
        break;
      case 1: Queue("%i;SENS:SIGN:PDAT:STAT?"); break;
      case 2: Queue("%i;INP:STAT?"); break;
      case 3: Queue("%i;PROC:SIGN:PDAT:MSL:CHAN?"); break;
      case 4: Prepare(p); break;
      case 5:
        // In BLER mode this step sends nothing but still counts as a step, so the run goes on to
        // step 6. Step 6 is skipped the same way in BER mode.
        if (BerMode(p)) {
          // The measurement has to be started before its result is fetched; the fetch comes last,
          // so the newest answer is the result.
          Queue("%i;INIT:RXQ:BER");
          Queue("%i;FETC:RXQ:BER?");
        }
        break;
      case 6:
        if (!BerMode(p)) {
          // The whole BLER set-up is sent here, just before the start, while the BER set-up is
          // already sent in step 4.
          Queue("%i;CONF:RXQ:BLER:CONT:REP SING,NONE,NONE");
          Add(kav::Format("%i;CONF:RXQ:BLER:CONT:RLBC %i", Address(), static_cast<int>(p.BlockRate)));
          Add(kav::Format("%i;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:RLEV %3.1f", Address(), p.RfLevel));
          Add(SlotLevels("%i;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:LEV:IND ", p));
          Queue("%i;INIT:RXQ:BLER");
          Queue("%i;FETC:RXQ:BLER?");
        }
        break;
      default:
        return true;  // 7: the item ends
    }
    // Clearing this flag asks for another step. Step 7 leaves through the default case without it,
    // and so the item ends.
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        kav::gsmmeas::RequirePacketTestMode(*Link, ModuleHandle, answer);
        break;
      case 2: p.Connector = kav::gsmmeas::ConnectorOf(answer); break;
      case 3:
        // If the answer has no part, TchChannel keeps the value it had.
        if (kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 1))
          p.TchChannel = kav::TruncatedUInt32(kav::PartNumber(Link->AnswerParts, 0));
        break;
      case 5:
        if (BerMode(p)) BerResults(p, m);
        break;
      case 6:
        // The rate is part 1, counted from 0, so at least two parts are needed.
        if (!BerMode(p) && kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 2)) {
          const kav::StringList& parts = Link->AnswerParts;
          m.Bler = kav::KeptPart(parts, 1);  // none where the tester gave no number; judged as the part reads
          // This is an upper limit: p.BlerUpperLimit decides, and the 0.0 fills the place of the
          // lower limit.
          JudgeAnswerPart(1, 1, kav::LimitTest::Upper, 0.0, p.BlerUpperLimit, m.BlerPassed, m.BlerExecuted);
        }
        break;
      default: break;
    }
    return true;
  }

  // Six results pass in demo mode, whatever the mode and the confidence setting.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case 2: p.Connector = 1; break;
      // All values are filled in at step 4, before the measuring steps, and for both modes.
      // DisplayResult later picks the lines that belong to the mode.
      case 4:
        // Drawing between 0 and the limit keeps the number in line with the pass recorded below:
        // with the default limit of 0.2 the display cannot show a failing rate marked as passed.
        m.Ber = Link->Randomize(0.0, p.BerUpperLimit);
        m.UsfBler = Link->Randomize(0.0, p.UsfBlerUpperLimit);
        m.Dbler = Link->Randomize(0.0, p.DblerUpperLimit);
        m.Crc = 0;
        m.Bler = Link->Randomize(0.0, p.BlerUpperLimit);
        kav::CopyToField(m.ConfidenceText, "EPAS");
        // Set to match the word "EPAS" above, so the display names the early condition with the
        // BER limit instead of the number of frames.
        m.ConfidenceEarly = 1;
        // The pairs hold pointers, so RecordVerdict writes into the measurement block itself and
        // not into copies.
        for (auto [passed, executed] : {std::pair{&m.BerPassed, &m.BerExecuted},
                                        std::pair{&m.UsfBlerPassed, &m.UsfBlerExecuted},
                                        std::pair{&m.DblerPassed, &m.DblerExecuted},
                                        std::pair{&m.CrcPassed, &m.CrcExecuted},
                                        std::pair{&m.BlerPassed, &m.BlerExecuted},
                                        std::pair{&m.ConfidencePassedFlag, &m.ConfidenceExecuted}}) {
          kav::RecordVerdict(*Link, true, *passed, *executed);
        }
        break;
      default: break;
    }
    return true;
  }

  // The result is printed in parts; false means that another part follows and true that this was
  // the last one. A part that does not fit the mode prints nothing but still returns its usual
  // value, so the sequence stays the same.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    switch (part) {
      case 0: {
        const double* s = p.SlotLevel;
        // The text needs eleven number fields in this order: the RF level, slots 0 to 7, then the
        // attenuation in and out. A translated text with another order would show numbers under
        // the wrong names.
        const std::string line = kav::Format(Text(IDS_CONDITIONS).c_str(), p.RfLevel, s[0], s[1], s[2], s[3], s[4],
                                             s[5], s[6], s[7], p.AttenuationIn, p.AttenuationOut);
        Link->ShowTestSetHeader(line.c_str(), true);
        return false;
      }
      case 1: {
        if (!BerMode(p)) return false;
        const std::string frames = kav::Format(Text(IDS_FRAMES).c_str(), static_cast<int>(p.Frames));
        Link->ShowTestName(ModuleHandle, IDS_BER, frames.c_str(), nullptr);
        kav::ShowNumberAtMost(*Link, p.BerUpperLimit, m.Ber, "%", m.BerPassed != 0, m.BerExecuted);
        Link->ShowTestName(ModuleHandle, IDS_USFBLER, frames.c_str(), nullptr);
        kav::ShowNumberAtMost(*Link, p.UsfBlerUpperLimit, m.UsfBler, "%", m.UsfBlerPassed != 0, m.UsfBlerExecuted);
        Link->ShowTestName(ModuleHandle, IDS_DBLER, frames.c_str(), nullptr);
        kav::ShowNumberAtMost(*Link, p.DblerUpperLimit, m.Dbler, "%", m.DblerPassed != 0, m.DblerExecuted);
        Link->ShowTestName(ModuleHandle, IDS_CRC, frames.c_str(), nullptr);
        kav::ShowWhole(*Link, m.Crc, "", m.CrcPassed != 0, m.CrcExecuted);
        // The verdict line depends on the setting and not on the data, because demo mode fills in
        // a confidence result even when the test is switched off.
        if (p.Confidence != 0) {
          const std::string condition =
              m.ConfidenceEarly != 0 ? kav::Format(Text(IDS_EARLY).c_str(), p.BerUpperLimit) : frames;
          Link->ShowTestName(ModuleHandle, IDS_CONFIDENCE, condition.c_str(), nullptr);
          kav::ShowVerdict(*Link, m.ConfidencePassedFlag != 0, m.ConfidenceExecuted);
        }
        Link->ShowSingleLine();
        return false;
      }
      default:
        if (!BerMode(p)) {
          const std::string blocks = kav::Format(Text(IDS_BLOCKS).c_str(), static_cast<int>(p.BlockRate));
          Link->ShowTestName(ModuleHandle, IDS_BLER, blocks.c_str(), nullptr);
          kav::ShowNumberAtMost(*Link, p.BlerUpperLimit, m.Bler, "%", m.BlerPassed != 0, m.BlerExecuted);
          Link->ShowSingleLine();
        }
        return true;
    }
  }

private:
  // The head brings its own "%i" for the address, so it must come first and be the only field in
  // the head; the eight levels follow in slot order. With levels of 0 the command ends in
  // "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0".
  std::string SlotLevels(const char* head, const P& p) const {
    const double* s = p.SlotLevel;
    return kav::Format((std::string(head) + "%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f").c_str(), Address(), s[0],
                       s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
  }

  // Path losses of the connector the tester named, then in BER mode the measurement's set-up.
  void Prepare(P& p) {
    // This needs the connector from step 2 and the channel from step 3, which is why it cannot run
    // before step 4. It precedes the mode test because BLER mode needs the losses as well.
    TakeChannelLosses(p, p.TchChannel, p.Connector);
    if (!BerMode(p)) return;
    // Without the confidence test the tester repeats with no stop condition. With it, the stop
    // condition is the confidence level, and the tester then needs the minimum time, the BER limit
    // and the levels for its own verdict.
    if (p.Confidence == 0) {
      Queue("%i;CONF:RXQ:BER1:CONT:REP NONE,NONE");
    } else {
      Queue("%i;CONF:RXQ:BER1:CONT:REP CLEV,NONE");
      Add(kav::Format("%i;CONF:RXQ:CONT:CONF:MTT %3.1f", Address(), p.MinimumTestTime));
      Add(kav::Format("%i;CONF:RXQ:BER1:LIM:CLII %3.1f", Address(), p.BerUpperLimit));
      kav::gsmmeas::QueueConfidenceLevels(*Link, p.ConfidenceFailed, p.ConfidencePassed, p.ResultWindow);
    }
    // The cast makes the argument fit "%i"; the default of 100 frames gives "BDBL,100".
    Add(kav::Format("%i;CONF:RXQ:BER1:CONT BDBL,%i", Address(), static_cast<int>(p.Frames)));
    Add(kav::Format("%i;CONF:RXQ:BER1:CONT:PDAT:TCH:MSL:RLEV %3.1f", Address(), p.RfLevel));
    Add(SlotLevels("%i;CONF:RXQ:BER1:CONT:PDAT:TCH:MSL:LEV:IND ", p));
    Queue("%i;CONF:RXQ:BER:TSET T1");
  }

  // Parts 1 to 4: BER, USF BLER, DBLER, CRC; with the confidence verdict part 6 its word.
  void BerResults(const P& p, M& m) {
    const bool confidence = p.Confidence != 0;
    // Part 6 holds the word, so seven parts are needed with the confidence test and five without.
    // A shorter answer leaves the measurement block untouched.
    if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, confidence ? kConfidencePart + 1 : 5)) return;
    const kav::StringList& parts = Link->AnswerParts;
    // A rate the tester gave no number for is kept as none; the verdicts below read the part as the rule does.
    m.Ber = kav::KeptPart(parts, 1);
    m.UsfBler = kav::KeptPart(parts, 2);
    m.Dbler = kav::KeptPart(parts, 3);
    m.Crc = kav::PartInt(parts, 4);
    const std::string& word = kav::PartAt(parts, kConfidencePart);
    // The stored text is cut to four characters, as in "EPAS"; the verdict below is judged from
    // the full word.
    if (confidence) kav::CopyToField(m.ConfidenceText, std::string_view(word).substr(0, 4));
    JudgeAnswerPart(1, 1, kav::LimitTest::Upper, 0.0, p.BerUpperLimit, m.BerPassed, m.BerExecuted);
    JudgeAnswerPart(2, 2, kav::LimitTest::Upper, 0.0, p.UsfBlerUpperLimit, m.UsfBlerPassed, m.UsfBlerExecuted);
    JudgeAnswerPart(3, 3, kav::LimitTest::Upper, 0.0, p.DblerUpperLimit, m.DblerPassed, m.DblerExecuted);
    // The CRC has no limit: a value that came passes, a "NAN" fails and counts as not performed; a text in its
    // place is no value that came either: invalid, never passed.
    const bool crcCame = !kav::PartIsNan(parts, 4);
    // Three cases for part 4: "7" is a number and passes, whatever its size; "NAN" takes the other
    // branch, fails and counts as not performed; "ERR" came but cannot be read, so it is recorded
    // as judged and failed.
    if (crcCame && !kav::ReadPart(parts, 4)) {
      m.CrcPassed = 0;
      kav::RecordJudgement(*Link, true, false, m.CrcPassed, m.CrcExecuted);
    } else {
      m.CrcPassed = crcCame ? 1 : 0;
      m.CrcExecuted = crcCame ? kav::kExecuted : 0;
      // The verdict is counted for "NAN" too, as a failure, although CrcExecuted stays 0.
      kav::CountVerdict(*Link, crcCame);
    }
    // This is judged after the rates and the CRC, and a word that is not known adds nothing to the
    // count.
    if (confidence)
      kav::gsmmeas::JudgeConfidenceWord(*Link, word, m.ConfidencePassedFlag, m.ConfidenceEarly, m.ConfidenceExecuted,
                                        kav::gsmmeas::UnknownConfidenceWord::CountNothing);
  }
};

}  // namespace

// The two block types have to be the ones myTestItem passes to MeasItem, because its methods cast
// the untyped pointers they receive to exactly these.
KAV_ITEM_LIBRARY(myTestItem, gprsber::GprsBerParams, gprsber::GprsBerMeas)
