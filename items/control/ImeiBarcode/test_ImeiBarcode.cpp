// "Compare IMEI to Scanner" through the item harness: code sources, cutting rules, verdicts, report lines, keys, dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImeiBarcodeBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using kav::test::Item;
using imeibarcode::ImeiMeas;
using imeibarcode::ImeiParams;
using kav::FieldText;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::SequenceHarness;
using kav::test::StandIn;

ImeiMeas MeasOf(const std::vector<uint8_t>& bytes) { return BlockAs<ImeiMeas>(bytes); }

// Starts from the item's defaults. The title is always written, so an empty one stays empty, but
// an empty description keeps the default text, which the input dialog then shows as nothing.
std::vector<uint8_t> Params(int32_t mode, int32_t source, const std::string& title = "",
                            const std::string& description = "") {
  auto p = kav::test::DefaultsAs<ImeiParams>(Item());
  p.CompareMode = mode;
  p.CodeSource = source;
  kav::CopyToField(p.InputTitle, title);
  if (!description.empty()) kav::CopyToField(p.Description, description);
  return BytesOf(p);
}

// The call set-up item before it: stores the identity the phone signalled.
StandIn CallSetup(const std::string& serial) {
  // The serial is captured by value: the lambda runs later, during the sequence, when the
  // parameter of this function no longer exists.
  return StandIn("Call Setup", [serial](SubModuleLink& l) { l.MsSerialNumber = serial; });
}

TEST(ImeiBarcode, NameAndDefaults) {
  EXPECT_EQ(Item().Name(), "Compare IMEI to Scanner");
  std::vector<uint8_t> p = Item().DefaultParams();
  ASSERT_EQ(p.size(), sizeof(ImeiParams));
  const auto defaults = BlockAs<ImeiParams>(p);
  // 1 is CompareImei, and the CodeSource of 0 below is CodeFromStart: a new block compares the
  // whole IMEI with the code scanned at the start.
  EXPECT_EQ(defaults.CompareMode, 1);
  EXPECT_EQ(FieldText(defaults.Description), "Enter your description here");
  EXPECT_EQ(FieldText(defaults.InputTitle), "");
  EXPECT_EQ(defaults.CodeSource, 0);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), static_cast<int32_t>(sizeof(ImeiMeas)));
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
}

// The stored numbers of CompareTac and CompareImei.
constexpr int32_t kTac = 0, kImei = 1;
// The CodeState of an invalid check, counted in NanCount and not as a failure.
constexpr uint8_t kNan = 0xFF;

// One scan against one identity. The two parts are the texts as stored, after dashes are dropped
// from the identity and both sides are cut; state 1 with `passed` false is a failed comparison.
struct CompareCase {
  const char* name;
  int32_t mode;
  std::string serial;  // MsSerialNumber as the call set-up item stored it
  std::string code;    // the code scanned at the start of the sequence
  std::string scannedPart, devicePart;
  uint8_t state;
  bool passed;
};

// The code scanned at the start (UM_GET_SCANNED_CODE) against the signalled identity.
TEST(ImeiBarcode, ComparesTheScannedCodeWithTheDevice) {
  // Without its dashes this has 8 + 6 + 1 = 15 characters, the first eight being the TAC 12345678.
  const std::string serial = "12345678-123456-1";
  // In IMEI mode the length of the code decides the cut. 14 characters reach the limit, so the
  // device side is cut to 14 as well and the check digit drops out. 17 are cut to 15. 13 stay
  // below the limit: neither side is cut, and 13 against 15 characters cannot match.
  const CompareCase cases[] = {
      {"IMEI of 15 digits", kImei, serial, "123456781234561", "123456781234561", "123456781234561", 1, true},
      {"IMEI without check digit", kImei, serial, "12345678123456", "12345678123456", "12345678123456", 1, true},
      {"17 characters: first 15 compared", kImei, serial, "12345678123456199", "123456781234561", "123456781234561", 1,
       true},
      {"IMEI differs", kImei, serial, "123456781234562", "123456781234562", "123456781234561", 1, false},
      {"shorter than 14: compared uncut, fails", kImei, serial, "1234567812345", "1234567812345", "123456781234561",
       1, false},
      {"letters without regard to case", kImei, "AB345678-cd3456-1", "ab345678CD34561", "ab345678CD34561",
       "AB345678cd34561", 1, true},
      {"TAC: first eight differ", kTac, serial, "87654321123456", "87654321", "12345678", 1, false},
      {"TAC: rest does not matter", kTac, serial, "12345678999", "12345678", "12345678", 1, true},
      {"TAC: short code", kTac, serial, "1234", "1234", "12345678", 1, false},
      // Empty sides. Only nothing against nothing is invalid; one side missing is a failed
      // comparison, counted as failed so that the device cannot pass the test end.
      {"TAC: both empty: invalid", kTac, "", "", "", "", kNan, false},
      {"IMEI: both empty: invalid", kImei, "", "", "", "", kNan, false},
      {"TAC: scan empty: failed", kTac, serial, "", "", "12345678", 1, false},
      {"IMEI: scan empty: failed, identity uncut", kImei, serial, "", "", "123456781234561", 1, false},
      {"TAC: identity empty: failed", kTac, "", "12345678", "12345678", "", 1, false},
      {"IMEI: identity empty: failed", kImei, "", "123456781234561", "123456781234561", "", 1, false},
      {"identity of dashes only is empty: failed", kTac, "--", "12345678", "12345678", "", 1, false},
      {"TAC: scan and identity equal", kTac, serial, "12345678", "12345678", "12345678", 1, true},
      {"TAC: scan and identity differ", kTac, serial, "12345679", "12345679", "12345678", 1, false},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The harness gets a pointer to this object, so it has to live until the run is over.
    StandIn setup = CallSetup(c.serial);
    SequenceHarness h;
    int asked = 0;
    // Answers with a pointer into the case table, which outlives the run. An empty code is thus a
    // valid pointer to an empty text, unlike the answer 0 in NoMainWindowMeansNoCode.
    h.Port().SetHandler(kav::UM_GET_SCANNED_CODE, [&](kav::WPARAM w, kav::LPARAM l) {
      EXPECT_EQ(w, 0u);
      EXPECT_EQ(l, 0);
      ++asked;
      return reinterpret_cast<kav::LRESULT>(c.code.c_str());
    });
    // Must come before the item under test, which reads MsSerialNumber when it evaluates its
    // result.
    h.Add(&setup, nullptr, {});
    const int item = h.Add(Item(), Params(c.mode, 0));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(kav::test::StepNumbers(h, item), std::vector<int>{0});  // one step, one comparison
    EXPECT_EQ(asked, 1);
    // With the code taken from the start of the sequence, no input dialog may open.
    EXPECT_TRUE(h.Dialogs().Log().empty());
    const std::vector<uint8_t>& m = h.Meas(item);
    const ImeiMeas got = MeasOf(m);
    EXPECT_EQ(FieldText(got.ScannedPart), c.scannedPart);
    EXPECT_EQ(FieldText(got.DevicePart), c.devicePart);
    EXPECT_EQ(got.CodeState, c.state);
    EXPECT_EQ(got.CodePassed, c.passed ? 1 : 0);
    // Only the input dialog fills this field; a code scanned at the start shows up in ScannedPart
    // alone.
    EXPECT_EQ(FieldText(got.EnteredCode), "");
    // The three counters together show that each comparison is counted once: state 1 goes to
    // passed or failed, the invalid state to NanCount.
    EXPECT_EQ(h.Link().PassedCount, c.state == 1 && c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.state == 1 && !c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().NanCount, c.state == kNan ? 1 : 0);
    EXPECT_EQ(h.Steps().back().stepResult, 0);  // a failure does not stop the run by itself
    // The item compares stored texts and sends no command to any device.
    EXPECT_EQ(h.Steps().back().channel, kav::test::Channel::None);
  }
}

// No code at all against a signalled identity fails the device.
TEST(ImeiBarcode, NoMainWindowMeansNoCode) {
  StandIn setup = CallSetup("12345678-123456-1");
  SequenceHarness h;  // no handler: the message answers 0
  h.Add(&setup, nullptr, {});
  const int item = h.Add(Item(), Params(kTac, 0));
  ASSERT_TRUE(h.Run());
  const ImeiMeas got = MeasOf(h.Meas(item));
  // The answer 0 leaves the code empty, but the identity is cut to "12345678". One side is
  // present, so the check is valid, and 0 against 8 characters is a mismatch.
  EXPECT_EQ(got.CodeState, 1);
  EXPECT_EQ(got.CodePassed, 0);
  EXPECT_EQ(h.Link().FailedCount, 1);
  EXPECT_EQ(h.Link().NanCount, 0);
}

// One pass through the input dialog. `typed` is entered whichever button follows, and `entered` is
// what the block must hold afterwards, so the two differ where Skip discards the input.
struct DialogCase {
  const char* name;
  int32_t mode;
  bool demo;
  std::string title, description;
  int button;          // IDOK or IDCANCEL (Skip)
  std::string typed;   // what the operator enters
  std::string caption, shownDescription;
  std::string entered;
  uint8_t state;
  bool passed;
};

// The code asked for at this step: the run waits in the input dialog.
TEST(ImeiBarcode, AsksForTheCodeInItsDialog) {
  // An empty title gives the dialog's own caption "User Input". In the TAC case "12345678X" passes
  // because only eight characters are compared, yet all nine are stored as entered.
  const DialogCase cases[] = {
      {"OK with the right IMEI", kImei, false, "", "", kav::IDOK, "123456781234561", "User Input", "",
       "123456781234561", 1, true},
      {"own title and description", kTac, false, "Scan the box label", "Label on the box", kav::IDOK, "12345678X",
       "Scan the box label", "Label on the box", "12345678X", 1, true},
      {"Skip in IMEI mode: empty code, failed", kImei, false, "", "", kav::IDCANCEL, "123456781234561", "User Input",
       "", "", 1, false},
      {"Skip in TAC mode: empty code, failed", kTac, false, "", "", kav::IDCANCEL, "", "User Input", "", "", 1,
       false},
      {"a wrong code fails", kImei, false, "", "", kav::IDOK, "999999991234561", "User Input", "", "999999991234561", 1,
       false},
      {"demo mode asks too", kImei, true, "", "", kav::IDOK, "123456781234561", "User Input", "", "123456781234561", 1,
       true},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn setup = CallSetup("12345678-123456-1");
    SequenceHarness h;
    // DemoResult hands over to EvaluateResult, so the demo case must see the same dialog and the
    // same verdict.
    h.SetDemo(c.demo);
    int asked = 0;
    // The comma expression counts the call and then answers 0. The count must stay 0: with the
    // dialog as source, the main window is not asked.
    h.Port().SetHandler(kav::UM_GET_SCANNED_CODE, [&](kav::WPARAM, kav::LPARAM) { return ++asked, kav::LRESULT{0}; });
    std::string caption, shown, skipText;
    // Queued before Run, because the item opens the dialog while it evaluates its result. The
    // texts collected here are checked after the run.
    h.Dialogs().QueueDialog([&](kav::dlg::DialogSession& s) {
      caption = s.Model().Caption();
      shown = s.GetText(18000);
      skipText = s.GetText(kav::IDCANCEL);
      // The input starts empty on each call, so a code from an earlier device cannot be confirmed
      // by mistake.
      EXPECT_EQ(s.GetText(7016), "");
      s.SetText(7016, c.typed);
      // Any result other than IDOK makes the item drop the text, even if something was typed.
      s.Click(c.button);
      return s.Result();
    });
    h.Add(&setup, nullptr, {});
    const int item = h.Add(Item(), Params(c.mode, 1, c.title, c.description));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(shown, c.shownDescription);
    EXPECT_EQ(skipText, "Skip");
    // Exactly one dialog: the item asks once per run, also after Skip.
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    const std::vector<uint8_t>& m = h.Meas(item);
    const ImeiMeas got = MeasOf(m);
    EXPECT_EQ(FieldText(got.EnteredCode), c.entered);
    EXPECT_EQ(got.CodeState, c.state);
    EXPECT_EQ(got.CodePassed, c.passed ? 1 : 0);
    // Whatever the button, the device gets exactly one verdict. The next line tells whether it was
    // a failure.
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 1);
    EXPECT_EQ(h.Link().FailedCount, c.state == 1 && !c.passed ? 1 : 0);
  }
}

TEST(ImeiBarcode, TheInputTakesAtMost254Characters) {
  // One character over the field and a scanner's long burst are both cut to 254.
  for (const size_t typed : {size_t{255}, size_t{308}}) {
    SCOPED_TRACE(typed);
    StandIn setup = CallSetup("12345678-123456-1");
    SequenceHarness h;
    h.Dialogs().QueueDialog([typed](kav::dlg::DialogSession& s) {
      // The eight digits plus typed - 8 zeros make exactly `typed` characters. Setting the text
      // triggers the onChange handler, which cuts it to 254, one less than the 255 bytes of the
      // field.
      s.SetText(7016, "12345678" + std::string(typed - 8, '0'));
      EXPECT_EQ(s.GetText(7016).size(), 254u);
      s.Click(kav::IDOK);
      return s.Result();
    });
    h.Add(&setup, nullptr, {});
    const int item = h.Add(Item(), Params(kTac, 1));
    ASSERT_TRUE(h.Run());
    const ImeiMeas got = MeasOf(h.Meas(item));
    // 8 + 246 = 254 characters, the same for both lengths typed.
    EXPECT_EQ(FieldText(got.EnteredCode), "12345678" + std::string(246, '0'));
    EXPECT_EQ(got.CodeState, 1);
    // The lost tail does not matter here, because TAC mode compares only the first eight
    // characters.
    EXPECT_EQ(got.CodePassed, 1);
  }
}

struct ReportCase {
  const char* name;
  std::vector<uint8_t> meas;
  std::vector<std::string> texts;
};

// Builds a measurement block by hand, so the report and key tests need no run. It starts zeroed,
// which keeps the bytes behind each text at 0 for the byte-wise comparison after loading.
std::vector<uint8_t> Meas(const std::string& scanned, const std::string& device, bool passed, uint8_t state,
                          const std::string& entered) {
  ImeiMeas m{};
  kav::CopyToField(m.ScannedPart, scanned);
  kav::CopyToField(m.DevicePart, device);
  m.CodePassed = passed ? 1 : 0;
  m.CodeState = state;
  kav::CopyToField(m.EnteredCode, entered);
  return BytesOf(m);
}

// Header entry, rule, test name with the two parts, the verdict, rule; drawn at the first of two calls.
TEST(ImeiBarcode, ReportLines) {
  // The condition text depends on CodeState, not on the parts: the invalid state is not 0, so two
  // empty parts still give " / ", while state 0 leaves it empty.
  const ReportCase cases[] = {
      {"passed from the dialog", Meas("123456781234561", "123456781234561", true, 1, "123456781234561"),
       {"Barcode:", "123456781234561", "TAC Compare:", "123456781234561 / 123456781234561", "passed"}},
      {"failed from the start code", Meas("87654321", "12345678", false, 1, ""),
       {"Barcode:", "", "TAC Compare:", "87654321 / 12345678", "failed"}},
      {"invalid: nothing on either side", Meas("", "", false, kNan, ""),
       {"Barcode:", "", "TAC Compare:", " / ", "NAN"}},
      {"not performed: empty condition", Meas("", "", false, 0, ""),
       {"Barcode:", "", "TAC Compare:", "", "not performed"}},
  };
  // Any valid block will do, since DisplayResult does not read the parameters.
  std::vector<uint8_t> p = Item().DefaultParams();
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::RecordingCanvas canvas;
    std::vector<uint8_t> m = c.meas;
    // False means that the item's part of the report goes on; the call with part 1 returns true
    // and ends it.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, p.data(), m.data(), 0));
    // Counted between the two calls, so that any drawing by the second one would show as a
    // difference.
    const size_t drawn = canvas.surface.Calls().size();
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, p.data(), m.data(), 1));
    EXPECT_EQ(canvas.surface.Calls().size(), drawn) << "the second call draws nothing";
    EXPECT_EQ(kav::test::ReportTexts(canvas.surface.Calls()), c.texts);
    // Rules across the report under the header entry and under the result line.
    std::vector<std::string> rules;
    for (const std::string& line : kav::test::ReportLines(canvas.surface.Calls()))
      if (line.rfind("line 10 ", 0) == 0) rules.push_back(line);
    EXPECT_EQ(rules, (std::vector<std::string>{"line 10 17 640 17", "line 10 37 640 37"}));
    EXPECT_EQ(canvas.link.Canvas.CurrentLine, 2);  // the header entry and the result line
  }
}

TEST(ImeiBarcode, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> p = Params(kTac, 1, "Scan", "Box");
  link.ClearParams();
  item->SaveParameter(&link, p.data());
  // Blanks in the key names of the field table become underscores in the tags, as in
  // "Including_Dialog".
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Mode", "Description", "Title", "Including_Dialog"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"0", "Box", "Scan", "1"}));

  // The remark is longer than the compared part on purpose: "12345678ABC" must be stored uncut
  // beside "12345678".
  std::vector<uint8_t> m = Meas("12345678", "12345678", true, 1, "12345678ABC");
  link.ClearParams();
  item->SaveMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Scanned_IMEI", "Detected_Signaled_IMEI", "Scanned_Code_Passed",
                                             "Scanned_Code_Executed", "Remark"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"12345678", "12345678", "1", "1", "12345678ABC"}));
  std::vector<uint8_t> back(sizeof(ImeiMeas), 0);
  link.ParamDefaults = true;
  item->LoadMeasdata(&link, p.data(), back.data());
  EXPECT_EQ(back, m);

  // A report without the keys reads 0 and empty texts.
  link.ClearParams();
  link.ParamDefaults = true;
  std::vector<uint8_t> params = p;
  item->LoadParameter(&link, params.data());
  // The block held real values before loading, so all 128 bytes being 0 shows that missing keys
  // overwrite the old contents. The title "Scan" and the source 1 are gone.
  EXPECT_EQ(params, std::vector<uint8_t>(sizeof(ImeiParams), 0));
}

TEST(ImeiBarcode, ConfigurationDialog) {
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> p = Item().DefaultParams();
  std::string caption, refused;
  // Runs inside ConfigureTest below; the first OK is refused and leaves the dialog open, the
  // second one stores the block.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetText(7017), "Enter your description here");
    EXPECT_EQ(s.GetText(7018), "");
    // Reads the text of the selected choice, here those of the default values 1 and 0.
    EXPECT_EQ(s.GetText(2002), "Compare IMEI");
    EXPECT_EQ(s.GetText(2004), "Use the barcode reader input, when the sequence was started");
    s.SetText(7018, std::string(80, 't'));  // one more than the caption holds
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(s.Focus(), 7018);
    refused = s.LastError();
    // Must replace the overlong title, or the second OK would be refused as well.
    s.SetText(7018, "Scan the label");
    s.SetText(7017, "Label check");
    // Choice 0 stores CompareTac and choice 1 of the next control CodeFromDialog, both the
    // opposite of the defaults, so an unstored choice would be noticed.
    s.Select(2002, 0);
    s.Select(2004, 1);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "Compare Barcode Reader Input with MS Info");
  EXPECT_EQ(refused, "Please enter no more than 79 characters.");
  // Compares the whole block: the shorter "Label check" must leave no rest of the default
  // description behind its terminator.
  EXPECT_EQ(p, Params(kTac, 1, "Scan the label", "Label check"));
}

}  // namespace
