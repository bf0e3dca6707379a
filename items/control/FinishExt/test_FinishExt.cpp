// "Extended Test End": its parameters and keys, the signet box and label fields of its report, the signet picture, its dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "FinishExtBlocks.h"
#include "TestEndItem.h"
#include "TestEndTestSupport.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/Tick.h"

namespace {

using kav::control::EndOfTestResult;
using kav::control::FinishExtParams;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::ItemOrNull;
using kav::test::ReportFixture;
using kav::test::ReportMode;
using kav::test::RunOutcomeItem;
using kav::test::SequenceHarness;

// The stored parameter bytes as the item's block.
FinishExtParams Block(const std::vector<uint8_t>& bytes) { return BlockAs<FinishExtParams>(bytes); }

// Changes the stored parameter bytes through the item's block.
template <class Change>
void Edit(std::vector<uint8_t>& bytes, Change change) {
  // The change works on a typed copy because the vector holds only raw bytes. The write-back
  // assigns the whole vector, so take `params.data()` after the last Edit, not before it.
  FinishExtParams p = Block(bytes);
  change(p);
  bytes = BytesOf(p);
}

// A text field up to its terminator (a full field has none).
template <size_t N>
std::string Text(const char (&field)[N]) {
  return kav::FieldText(field, N);
}

// A text field the way the dialog leaves it: cleared, then cut to leave room for the terminator.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  // Clearing the whole field first leaves nothing of a longer old text behind the new one, and the
  // copy stops at N - 1, so the last byte stays 0. A 40-byte field therefore keeps at most 39
  // characters.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Builds the result bytes of a finished run for the report tests. The serial number and the time
// are fixed because the expected texts rely on them: 12345 ms appears there as "12.3 Seconds".
// Fields not set here stay zero.
std::vector<uint8_t> MeasBlock(bool valid, int passed, int failed, int nan) {
  EndOfTestResult r{};
  r.Valid = valid;
  r.PassedTests = passed;
  r.FailedTests = failed;
  r.NanTests = nan;
  kav::CopyText(r.SerialNumber, sizeof r.SerialNumber, "SN-42");
  r.SequenceTime = 12345;
  return BytesOf(r);
}

// A folder of test files, removed at the end.
class TempFiles {
public:
  // An uncompressed 24-bit BMP of `width` x `height` grey pixels.
  std::string Bmp(const std::string& name, int width, int height) const {
    // BMP rows are padded to a multiple of four bytes. A width of 2 gives 6 data bytes and a
    // stride of 8, so the 2 x 3 picture has 24 image bytes.
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    std::string data = "BM";
    // Both helpers append the value in the machine's own byte order. BMP is little-endian, so this
    // builds a correct header on little-endian machines.
    auto u32 = [&data](uint32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&data](uint16_t v) { data.append(reinterpret_cast<const char*>(&v), 2); };
    // The pixels start after a 14-byte file header and a 40-byte info header, hence 54. The 2 x 3
    // picture makes a file of 54 + 24 = 78 bytes.
    u32(54 + imageSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(24);
    u32(0);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // One grey value fills pixels and row padding alike, so neither the row order nor the padding
    // shows in the picture.
    data.append(imageSize, '\x80');
    return Write(name, data);
  }
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string path = dir_.Path() + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A
    // reader can open the file as soon as the path is returned. Binary mode keeps the header bytes
    // from being translated.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  // Gives a path without creating anything. It stands for a missing file as long as the test
  // writes no "missing.bmp" of its own.
  std::string Missing() const { return dir_.Path() + "/missing.bmp"; }

private:
  // The directory goes away with this object, so the returned paths are of use only while it
  // lives. Tests declare it before the dialogs and reports that read from it.
  kav::test::TempDir dir_{"finishext"};
};

TEST(FinishExt, FixedNameSizesAndDefaults) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  EXPECT_EQ(ItemOrNull()->Name(), "Extended Test End");
  // The two sizes pin the stored blocks, which these tests read and write as whole structs. Adding
  // or resizing a field shows up here first.
  EXPECT_EQ(item->GetInitParamSize(), 508);
  EXPECT_EQ(item->GetMeasDataSize(nullptr), 276);
  const std::vector<uint8_t> p = ItemOrNull()->DefaultParams();
  const FinishExtParams d = Block(p);
  EXPECT_EQ(d.AutosaveActive, 1);
  EXPECT_EQ(d.AutoCloseDialog, 0);
  EXPECT_EQ(d.reserved1[0], 0);
  EXPECT_EQ(d.reserved1[1], 0);
  // Milliseconds, while the dialog shows and takes seconds: this default appears there as "3".
  EXPECT_EQ(d.CloseAfterTime, 3000u);
  EXPECT_EQ(d.NanCountsAsFailed, 0);
  EXPECT_EQ(Text(d.BitmapFilename), "");
  EXPECT_EQ(d.BitmapActivated, 0);
  EXPECT_EQ(d.SignetIfPassedOnly, 0);
  EXPECT_EQ(Text(d.DescriptionFieldA), "Label:");
  EXPECT_EQ(Text(d.DescriptionField1), "Date:");
  EXPECT_EQ(Text(d.DescriptionField2), "Ref. No.:");
  EXPECT_EQ(Text(d.DescriptionField3), "Signature:");
  EXPECT_EQ(Text(d.SignetField1), "Quality Check");
  EXPECT_EQ(Text(d.SignetField2), "Valid until:");
  EXPECT_EQ(d.DescriptionFieldAEnabled, 0);
  EXPECT_EQ(d.reserved2, 0);
  // The cast is needed because GetDescription takes a pointer to changeable bytes and `p` is
  // const. The expected null says that this item offers no description.
  EXPECT_EQ(item->GetDescription(const_cast<uint8_t*>(p.data())), nullptr);
}

// "Description Field A Enabled" comes before the signet texts, unlike the layout.
TEST(FinishExt, StoresItsKeysInOrder) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  SubModuleLink link;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  // Two values are moved off their defaults so that a swap of keys shows up: the enabled flag
  // becomes the only "1" besides the autosave flag.
  Edit(params, [](FinishExtParams& p) {
    SetText(p.BitmapFilename, "/signets/qc.bmp");
    p.DescriptionFieldAEnabled = 1;
  });
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags,
            (kav::StringList{"Autosave_Active", "Auto_Close_Dialog", "Close_After_Time", "NAN_Counts_As_Failed",
                             "Bitmap_Filename", "Bitmap_Activated", "Signet_if_Passed_Only", "Description_Field_A",
                             "Description_Field_1", "Description_Field_2", "Description_Field_3",
                             "Description_Field_A_Enabled", "Signet_Field_1", "Signet_Field_2"}));
  // Tags and values are matched by position. The flag set above is the twelfth entry in both
  // lists, between the signature label and the first signet text.
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1", "0", "3000", "0", "/signets/qc.bmp", "0", "0", "Label:", "Date:",
                                               "Ref. No.:", "Signature:", "1", "Quality Check", "Valid until:"}));

  // Texts are read with the field's size as limit; missing keys read as 0 or empty.
  link.ClearParams();
  link.ParamDefaults = true;
  // Both texts are longer than their fields. 300 characters are cut to 254 for the 255-byte file
  // name and 60 to 39 for the 40-byte signet text, leaving one byte for the terminator.
  link.AddParam("Bitmap_Filename", std::string(300, 'f'));
  link.AddParam("Signet_Field_2", std::string(60, 's'));
  std::vector<uint8_t> back(sizeof(FinishExtParams), 0);
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(Text(Block(back).BitmapFilename), std::string(254, 'f'));
  EXPECT_EQ(Text(Block(back).SignetField2), std::string(39, 's'));
  EXPECT_EQ(Text(Block(back).DescriptionFieldA), "");
  EXPECT_EQ(Block(back).CloseAfterTime, 0u);
}

// The shared test end runs in this library too.
TEST(FinishExt, RunsTheTestEndSteps) {
  ASSERT_TRUE(ItemOrNull());
  // Stands in for the steps before the test end and leaves 7 passed, 0 failed and 1 NaN test for
  // it to collect. The harness gets its address, so it is declared first and outlives the harness.
  RunOutcomeItem outcome({kav::GetTickCount(), "SN-9", 7, 0, 1});
  SequenceHarness h;
  h.Add(&outcome, nullptr, {});
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  // No test failed in this run, so with this flag set the verdict hangs on the single NaN test.
  Edit(params, [&](FinishExtParams& p) { p.NanCountsAsFailed = 1; });
  const int end = h.Add(*ItemOrNull(), params);
  // Stays empty if the dialog never opens, so the colour check at the end fails instead of
  // comparing a default colour.
  std::optional<uint32_t> background;
  // The script must be queued before Run, because the dialog opens while the sequence runs.
  h.Dialogs().QueueDialog([&](kav::dlg::DialogSession& s) {
    background = s.Model().background(s);
    s.Click(1);
    return s.Result();
  });
  ASSERT_TRUE(h.Run());
  const EndOfTestResult r = BlockAs<EndOfTestResult>(h.Meas(end));
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.PassedTests, 7);
  EXPECT_EQ(r.NanTests, 1);
  EXPECT_STREQ(r.SerialNumber, "SN-9");
  EXPECT_TRUE(h.Link().AutosaveRequest);
  EXPECT_TRUE(h.Link().CountNanAsFailed);
  // An ASSERT, since the lines below index the log and must not run on a shorter one.
  ASSERT_EQ(h.Port().Log().size(), 2u);
  EXPECT_EQ(h.Port().Log()[0].message, kav::UM_SHOW_PICTURE);
  EXPECT_EQ(h.Port().Log()[1].message, kav::UM_COUNT_YIELD);
  EXPECT_EQ(h.Port().Log()[1].wParam, 1u);
  EXPECT_EQ(background, kav::Rgb(192, 0, 0));
}

// ---- The report block

std::vector<std::string> Drawn(const kav::RecordingSurface& surface) {
  // Keeps the calls that put something on the page, in drawing order, and drops the rest.
  // Searching backwards from position 0 can match only at the start, which makes it a prefix test.
  // The space in each prefix keeps longer call names out.
  std::vector<std::string> drawn;
  for (const std::string& call : surface.Calls())
    if (call.rfind("text ", 0) == 0 || call.rfind("line ", 0) == 0 || call.rfind("bitmap ", 0) == 0 ||
        call.rfind("rect ", 0) == 0)
      drawn.push_back(call);
  return drawn;
}

// With the harness's layout: signet box side 180 at the right, label unit 112.
TEST(FinishExt, DrawsTheSignetBoxAndTheLabelFields) {
  ASSERT_TRUE(ItemOrNull());
  for (bool upperLabel : {true, false}) {
    SCOPED_TRACE(upperLabel ? "with the upper label" : "without the upper label");
    ReportFixture f(ReportMode::Screen);
    std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
    // The bool is stored as 0 or 1 in the flag.
    Edit(params, [&](FinishExtParams& p) { p.DescriptionFieldAEnabled = upperLabel; });
    std::vector<uint8_t> meas = MeasBlock(true, 5, 0, 0);
    EXPECT_TRUE(ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0));
    // The comparison is exact and ordered, so a changed drawing order fails too. The box runs from
    // x 460 to 640 and from y 120 to 300. The picture sits 4 units inside each edge, which gives
    // 464, 124 and a side of 180 - 2 * 4 = 172.
    std::vector<std::string> expected = {
        "rect 10 17 640 20 fill C0C0C0",
        "text 10 20 000000 \"MS Serial Number: SN-42\"",
        "text 10 40 000000 \"Result:\"",
        "text 392 40 000000 \"5 Tests passed / 0 Tests failed\"",
        "text 10 60 000000 \"(Execution Time: 12.3 Seconds)\"",
        "bitmap 464 124 172 172 (300x300)",
        "text 491 84 000000 \"Quality Check\"",
        "text 508 104 000000 \"Valid until:\"",
    };
    // The upper label comes after the signet texts and before the lower labels, so it has to be
    // added between the two fixed groups.
    if (upperLabel) expected.push_back("text 10 120 000000 \"Label:\"");
    for (const char* call :
         {"text 10 260 000000 \"Date:\"", "text 133 260 000000 \"Ref. No.:\"", "text 245 260 000000 \"Signature:\"",
          "line 10 300 111 300", "line 133 300 223 300", "line 245 300 447 300", "line 460 120 640 120",
          "line 640 120 640 300", "line 640 300 460 300", "line 460 300 460 120"})
      expected.push_back(call);
    // The upper label also brings two open brackets of three strokes each. They span y 120 to 160,
    // two text lines of 20, and are drawn last.
    if (upperLabel) {
      for (const char* call : {"line 133 120 122 120", "line 122 120 122 160", "line 122 160 133 160",
                               "line 446 120 458 120", "line 458 120 458 160", "line 458 160 446 160"})
        expected.push_back(call);
    }
    EXPECT_EQ(Drawn(f.surface), expected);
    EXPECT_EQ(f.link.Canvas.CurrentLine, 16);
  }
}

// One row of the picture rule: the stored flags, the run's counts and whether the picture is
// expected. The passed count is not part of it, as CheckSignetRule uses 3 throughout.
struct SignetCase {
  const char* name;
  bool valid;
  bool onlyIfPassed;
  int failed, nan;
  bool nanAsFailed;
  bool drawn;
};

// The two NaN rows differ in `nanAsFailed` alone: the same 2 NaN tests allow the picture in one
// and suppress it in the other. In the last row "only if passed" is off, so the missing valid
// result alone keeps the picture away.
const SignetCase kSignetCases[] = {
    {"FailedRunAlways", true, false, 1, 0, false, true},
    {"PassedRunOnlyIfPassed", true, true, 0, 0, false, true},
    {"FailedRunOnlyIfPassed", true, true, 1, 0, false, false},
    {"NanNotCountedOnlyIfPassed", true, true, 0, 2, false, true},
    {"NanCountedOnlyIfPassed", true, true, 0, 2, true, false},
    {"NotRun", false, false, 0, 0, false, false},
};

// Draws one row's report and checks the picture against the rule, then checks that the rest of the
// block is there whatever the rule said.
void CheckSignetRule(const SignetCase& c) {
  ReportFixture f(ReportMode::Screen);
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  Edit(params, [&](FinishExtParams& p) {
    p.SignetIfPassedOnly = c.onlyIfPassed;
    p.NanCountsAsFailed = c.nanAsFailed;
  });
  std::vector<uint8_t> meas = MeasBlock(c.valid, 3, c.failed, c.nan);
  ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0);
  EXPECT_EQ(f.surface.CallsStartingWith("bitmap ").size(), c.drawn ? 1u : 0u);
  const auto texts = kav::test::ReportTexts(f.surface.Calls());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Quality Check"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Signature:"), texts.end());
  // The top edge stands for the whole box. A count of exactly one also catches a box drawn twice.
  EXPECT_EQ(f.surface.CallsStartingWith("line 460 120 640 120").size(), 1u) << "the box";
  // The position moves on by the full box even without a picture, so what follows in the report
  // does not shift with the verdict.
  EXPECT_EQ(f.link.Canvas.CurrentLine, 16);
}

// The box, its texts and the label fields are drawn in any case; the picture only by the rule.
TEST(FinishExt, DrawsTheSignetPictureOnlyWhenTheRunAllowsIt) {
  ASSERT_TRUE(ItemOrNull());
  for (const SignetCase& c : kSignetCases) {
    SCOPED_TRACE(c.name);
    CheckSignetRule(c);
  }
}

// A file that cannot be loaded gives the built-in signet, without a message.
TEST(FinishExt, SignetPictureFromFileOrBuiltIn) {
  ASSERT_TRUE(ItemOrNull());
  TempFiles files;
  // The size at the end of the bitmap call tells which picture was used: 2x3 is the file, 300x300
  // the built-in signet. The damaged file begins with "BM", so checking that mark alone would not
  // reject it.
  const struct {
    std::string path;
    const char* size;
  } cases[] = {
      {files.Bmp("small.bmp", 2, 3), "(2x3)"},
      {"", "(300x300)"},
      {files.Missing(), "(300x300)"},
      {files.Write("damaged.bmp", "BM this is no bitmap"), "(300x300)"},
  };
  // Declared outside the loop so that it records over all four cases. The empty log at the end
  // then covers every fallback.
  kav::test::ScopedDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ReportFixture f(ReportMode::Screen);
    std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
    Edit(params, [&](FinishExtParams& p) { SetText(p.BitmapFilename, c.path); });
    std::vector<uint8_t> meas = MeasBlock(true, 1, 0, 0);
    ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0);
    // The target rectangle is the same for both pictures: a 2 x 3 file is stretched to 172 x 172
    // just like the built-in one.
    EXPECT_EQ(f.surface.CallsStartingWith("bitmap "),
              (std::vector<std::string>{std::string("bitmap 464 124 172 172 ") + c.size}));
  }
  EXPECT_TRUE(dialogs->Log().empty());
}

// `calls` is the complete list expected from the exporter, so an extra entry fails as well.
// `endLine` is where the canvas must stand afterwards.
struct ExportCase {
  const char* name;
  ReportMode mode;
  std::vector<std::string> calls;
  int endLine;
};

const ExportCase kExportCases[] = {
    {"TextExport",
     ReportMode::TextExport,
     {"name 1 MS Serial Number: SN-42", "header 2 Result:=5 Tests passed / 0 failed / 2 with NAN",
      "name 4 (Execution Time: 12.3 Seconds)"},
     17},
    {"XmlExport",
     ReportMode::XmlExport,
     {"header 1 MS Serial Number:=SN-42", "header 3 Tests passed=5", "header 4 Tests failed=0",
      "header 5 Tests with NANs=2", "header 7 Execution Time=12.3"},
     21},
    {"ExportWithoutSwitch", ReportMode::ExportWithoutSwitch, {}, 16},
};

void CheckExport(const ExportCase& c) {
  ReportFixture f(c.mode);
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  // The upper label is switched on so that it would show up in the export if labels were carried
  // over.
  Edit(params, [&](FinishExtParams& p) { p.DescriptionFieldAEnabled = 1; });
  // The 2 NaN tests bring the NaN part into the expected result. With 0 of them the screen test's
  // result text has no such part.
  std::vector<uint8_t> meas = MeasBlock(true, 5, 0, 2);
  EXPECT_TRUE(ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0));
  EXPECT_EQ(f.exporter.calls, c.calls);
  EXPECT_TRUE(f.surface.Calls().empty());
  EXPECT_EQ(f.link.Canvas.CurrentLine, c.endLine);
}

// Exports carry the serial number, the result and the execution time only; the
// signet's lines are counted as on screen.
TEST(FinishExt, ExportsTheSummaryAndCountsTheSignetLines) {
  ASSERT_TRUE(ItemOrNull());
  for (const ExportCase& c : kExportCases) {
    SCOPED_TRACE(c.name);
    CheckExport(c);
  }
}

// A canvas without line height (nothing prepared) draws no box and divides by nothing.
TEST(FinishExt, UnpreparedCanvasDrawsNoSignetBox) {
  ASSERT_TRUE(ItemOrNull());
  ReportFixture f(ReportMode::Screen);
  // Set after the fixture has prepared the canvas, which would otherwise supply a line height
  // again.
  f.link.Canvas.LineHeight = 0;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  std::vector<uint8_t> meas = MeasBlock(true, 1, 0, 0);
  EXPECT_TRUE(ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(f.surface.CallsStartingWith("bitmap ").empty());
  // The report stops 9 lines short of the usual 16. That is the box's share: 180 units at 20 a
  // line.
  EXPECT_EQ(f.link.Canvas.CurrentLine, 7);
}

// ---- The configuration dialog

const kav::dlg::Control* ControlOf(const kav::dlg::DialogSession& s, int id) { return s.Model().Find(id); }

// Asks the preview control for its picture at the moment of the call, so it follows edits made
// earlier in the same script. Without the control or its picture function the result is a default
// bitmap, and the size checks fail instead of a null call crashing.
kav::Bitmap PreviewOf(const kav::dlg::DialogSession& s) {
  const kav::dlg::Control* preview = ControlOf(s, 1073);
  return preview && preview->image ? preview->image(s) : kav::Bitmap{};
}

// The preview of a dialog opened on the default parameters (no file): the built-in signet.
kav::Bitmap BuiltInSignetOfTheDialog() {
  // ConfigureTest runs the queued script before it returns, so `signet` is filled by then. Cancel
  // closes the dialog without storing. If the dialog never opened, the bitmap stays at its default
  // and the callers' size checks stop the test.
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  kav::Bitmap signet;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    signet = PreviewOf(s);
    return kav::IDCANCEL;
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  return signet;
}

TEST(FinishExt, DialogStoresTheLabelAndSignetFields) {
  ASSERT_TRUE(ItemOrNull());
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  std::string caption, seconds;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    // Read before anything is edited: the stored 3000 ms must show as 3 seconds.
    seconds = s.GetText(30009);
    s.SetText(7014, "Inspected by:");
    s.SetCheck(30002, true);
    s.SetText(7011, "Datum:");
    s.SetText(7012, "Ref.:");
    s.SetText(7013, "Sign:");
    s.SetText(7015, "QC");
    s.SetText(7016, "Until 12/2031");
    // The signet has to be enabled before "only if passed" is ticked. In the other order the
    // second box is still disabled and the tick is ignored.
    s.SetCheck(30001, true);
    s.SetCheck(30000, true);
    s.SetText(30009, "5");
    s.SetCheck(30008, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "Configure Test End");
  EXPECT_EQ(seconds, "3");
  EXPECT_EQ(Text(Block(params).DescriptionFieldA), "Inspected by:");
  EXPECT_EQ(Block(params).DescriptionFieldAEnabled, 1);
  EXPECT_EQ(Text(Block(params).DescriptionField1), "Datum:");
  EXPECT_EQ(Text(Block(params).DescriptionField2), "Ref.:");
  EXPECT_EQ(Text(Block(params).DescriptionField3), "Sign:");
  EXPECT_EQ(Text(Block(params).SignetField1), "QC");
  EXPECT_EQ(Text(Block(params).SignetField2), "Until 12/2031");
  EXPECT_EQ(Block(params).BitmapActivated, 1);
  EXPECT_EQ(Block(params).SignetIfPassedOnly, 1);
  EXPECT_EQ(Block(params).CloseAfterTime, 5000u);
  EXPECT_EQ(Block(params).AutoCloseDialog, 1);
  // The script never touches autosave, so its default has to survive the store.
  EXPECT_EQ(Block(params).AutosaveActive, 1);
}

// "Only if Passed" is enabled only while the signet is enabled, and clearing the
// signet's "Enabled" clears it.
TEST(FinishExt, DialogOnlyIfPassedFollowsTheSignetsEnabledBox) {
  ASSERT_TRUE(ItemOrNull());
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_FALSE(s.IsEnabled(30000));
    // The tick is tried while the box is disabled, to show that it is refused and not just
    // displayed as disabled.
    s.SetCheck(30000, true);
    EXPECT_FALSE(s.GetCheck(30000)) << "a disabled box cannot be ticked";
    s.SetCheck(30001, true);
    EXPECT_TRUE(s.IsEnabled(30000));
    s.SetCheck(30000, true);
    EXPECT_TRUE(s.GetCheck(30000));
    s.Click(30001);  // clears "Enabled"
    EXPECT_FALSE(s.GetCheck(30001));
    EXPECT_FALSE(s.GetCheck(30000));
    EXPECT_FALSE(s.IsEnabled(30000));
    s.Click(kav::IDOK);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(Block(params).BitmapActivated, 0);
  EXPECT_EQ(Block(params).SignetIfPassedOnly, 0);
}

// The built-in signet's month ring as an inspector reads it: 1 at one o'clock round to 12 at the top, each
// number in the 5 x 7 digit font at three pixels a dot. A wrong dot in a digit, or a digit drawn off its place,
// gives a number the inspector cannot read.
const char* const kDigitRows[10][7] = {
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
};

// The rows of `digits` side by side, one blank column between digits.
std::vector<std::string> ExpectedRows(const std::string& digits) {
  // Builds seven rows of text. Two digits give 5 + 1 + 5 = 11 columns, the same count ReadRows
  // produces. The input must consist of decimal digits, as each character indexes the table
  // directly.
  std::vector<std::string> rows(7);
  for (size_t i = 0; i < digits.size(); ++i)
    for (int r = 0; r < 7; ++r) rows[r] += (i > 0 ? " " : "") + std::string(kDigitRows[digits[i] - '0'][r]);
  return rows;
}

// What stands in the picture where `count` digits centred on (cx, cy) at `scale` would be: '#' for ink.
std::vector<std::string> ReadRows(const kav::Bitmap& b, size_t count, int cx, int cy, int scale) {
  // A digit takes six columns including its gap, and the gap after the last one is taken off
  // again. Two digits at scale 3 are 2 * 18 - 3 = 33 pixels wide, four at scale 6 are 138.
  const int width = static_cast<int>(count) * 6 * scale - scale;
  const int left = cx - width / 2;
  const int top = cy - 7 * scale / 2;
  std::vector<std::string> rows(7);
  for (int r = 0; r < 7; ++r) {
    for (int col = 0; col < static_cast<int>(count) * 6 - 1; ++col) {
      // One pixel near the middle of each dot is sampled: offset 1 at scale 3, offset 3 at scale
      // 6. A dot of the wrong size can pass here, which is why the month test also checks the
      // pixels next to the digits.
      const int x = left + col * scale + scale / 2;
      const int y = top + r * scale + scale / 2;
      // A position outside the picture counts as blank, so a number that runs off the edge reads
      // wrong instead of reading past the pixel data. Anything but pure white counts as ink.
      const bool ink = x >= 0 && y >= 0 && x < b.width && y < b.height &&
                       b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)] !=
                           0xFFFFFFFFu;
      rows[r] += ink ? '#' : ' ';
    }
  }
  return rows;
}

TEST(FinishExt, TheBuiltInSignetsMonthRingReadsOneToTwelve) {
  ASSERT_TRUE(ItemOrNull());
  const kav::Bitmap signet = BuiltInSignetOfTheDialog();
  // The edge checks below index the pixels with a fixed row length of 300 and without a bounds
  // test, so a picture of another size must end the test here.
  ASSERT_EQ(signet.width, 300);
  ASSERT_EQ(signet.height, 300);
  const double pi = std::acos(-1.0);
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    const std::string digits = std::to_string(month);
    // The angle runs clockwise from the top, 30 degrees a month. Month 3 is at 90 degrees, which
    // puts its centre at (271, 150), and month 12 at 360 degrees gives (150, 29). The cosine is
    // subtracted because y grows downwards.
    const double a = month * 30.0 * pi / 180.0;
    const int cx = static_cast<int>(std::lround(150 + 121 * std::sin(a)));
    const int cy = static_cast<int>(std::lround(150 - 121 * std::cos(a)));
    EXPECT_EQ(ReadRows(signet, digits.size(), cx, cy, 3), ExpectedRows(digits));
    // Each dot is three pixels high: the line right under the digits' bottom row stays white.
    const int width = static_cast<int>(digits.size()) * 18 - 3;
    // Uses the same integer halving as ReadRows. For month 12 the digits start at 29 - 10 = 19 and
    // cover 21 rows, so row 40 is the first one below them.
    const int below = cy - 21 / 2 + 21;
    for (int x = cx - width / 2; x < cx - width / 2 + width; ++x)
      EXPECT_EQ(signet.pixels[static_cast<size_t>(below) * 300 + static_cast<size_t>(x)], 0xFFFFFFFFu) << x;
    // And three pixels wide: the column right after the last digit stays white.
    const int right = cx - width / 2 + width;
    for (int y = cy - 21 / 2; y < cy - 21 / 2 + 21; ++y)
      EXPECT_EQ(signet.pixels[static_cast<size_t>(y) * 300 + static_cast<size_t>(right)], 0xFFFFFFFFu) << y;
  }
}

// Browse: OK takes the chosen file, Cancel empties the name (the built-in signet);
// the preview follows the name from the start.
TEST(FinishExt, DialogBrowsesForTheSignetAndPreviewsIt) {
  ASSERT_TRUE(ItemOrNull());
  TempFiles files;
  const std::string small = files.Bmp("small.bmp", 2, 3);
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  // Starting from a missing file makes the first preview show the fallback before anything is
  // clicked.
  Edit(params, [&](FinishExtParams& p) { SetText(p.BitmapFilename, files.Missing()); });
  // The answers are used in the order queued: the first browse returns the file, and the empty
  // name stands for a cancelled one.
  dialogs->QueueOpenFileName(small);
  dialogs->QueueOpenFileName("");
  std::vector<std::string> names;
  std::vector<std::pair<int, int>> previews;
  int iconId = 0;
  std::pair<int, int> iconSize;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    // The size alone identifies the picture: 2 x 3 for the file, 300 x 300 for the built-in
    // signet.
    auto preview = [&] {
      const kav::Bitmap b = PreviewOf(s);
      previews.emplace_back(b.width, b.height);
    };
    preview();  // a missing file: the built-in signet
    s.Click(1075);
    names.push_back(s.GetText(7010));
    preview();
    s.Click(1075);  // cancelled
    names.push_back(s.GetText(7010));
    preview();
    // A typed path has to work like a browsed one. It also refills the name that the cancelled
    // browse emptied, and this is the text OK stores.
    s.SetText(7010, small);  // typed
    preview();
    const kav::dlg::Control* browse = ControlOf(s, 1075);
    // If the button is missing, the id stays 0 and the size 0 x 0, so the checks below fail
    // without a null access.
    if (browse) {
      iconId = browse->bitmapId;
      const kav::Bitmap icon = browse->image ? browse->image(s) : kav::Bitmap{};
      iconSize = {icon.width, icon.height};
    }
    s.Click(kav::IDOK);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(names, (std::vector<std::string>{small, ""}));
  EXPECT_EQ(previews, (std::vector<std::pair<int, int>>{{300, 300}, {2, 3}, {300, 300}, {2, 3}}));
  EXPECT_EQ(iconId, 156);
  EXPECT_EQ(iconSize, (std::pair<int, int>{16, 16}));
  EXPECT_EQ(Text(Block(params).BitmapFilename), small);
  const auto log = dialogs->Log();
  ASSERT_EQ(log.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(log[i].kind, "open");
    EXPECT_EQ(log[i].text, "Bitmap Files (*.bmp)||");
    EXPECT_EQ(log[i].caption, "*.BMP");
  }
  EXPECT_EQ(log[0].result, kav::IDOK);
  EXPECT_EQ(log[1].result, kav::IDCANCEL);
}

// The built-in signet is a drawn picture, not an empty square.
TEST(FinishExt, BuiltInSignetIsDrawn) {
  ASSERT_TRUE(ItemOrNull());
  const kav::Bitmap signet = BuiltInSignetOfTheDialog();
  ASSERT_EQ(signet.width, 300);
  ASSERT_EQ(signet.height, 300);
  // The corner lies outside the round signet, so its colour serves as the background that ink is
  // counted against.
  const uint32_t corner = signet.pixels.front();
  size_t inked = 0;
  for (uint32_t p : signet.pixels) inked += p != corner;
  // The picture has 90000 pixels, so the limits are about 6 % and one half. They are wide because
  // the amount of ink changes with the digits of the year.
  EXPECT_GT(inked, 5000u) << "rings, month numbers and the year";
  EXPECT_LT(inked, 45000u);
  // Row 150, column 2, counted row by row from the top.
  EXPECT_NE(signet.pixels[150 * 300 + 2], corner) << "the outer ring crosses the left edge's middle";
  // The year in the middle, six pixels a dot: this year's (or last year's, drawn before New Year's midnight).
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  const int year = local.tm_year + 1900;
  // Four digits at scale 6 are 138 x 42 pixels, so the year is read from (81, 129) onwards.
  const std::vector<std::string> read = ReadRows(signet, 4, 150, 150, 6);
  // Comparing through a bool hides the values from the failure message, so the rows read are
  // printed explicitly.
  EXPECT_TRUE(read == ExpectedRows(std::to_string(year)) || read == ExpectedRows(std::to_string(year - 1)))
      << ::testing::PrintToString(read);
}

TEST(FinishExt, DialogRefusesTextsLongerThanTheirFields) {
  ASSERT_TRUE(ItemOrNull());
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  const std::vector<uint8_t> before = params;
  std::vector<std::pair<int, std::string>> refusals;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    // Each text is exactly one character too long: 40 for fields that take 39, and 255 for the
    // file name, which takes 254.
    for (const auto& [id, length] : std::vector<std::pair<int, size_t>>{{7014, 40}, {7016, 40}, {7010, 255}}) {
      const std::string old = s.GetText(id);
      s.SetText(id, std::string(length, 'x'));
      // A refused OK leaves the dialog open, so the script can go on to the next field.
      EXPECT_FALSE(s.Ok());
      refusals.emplace_back(s.Focus(), s.LastError());
      // The old text is put back so that the next round has a single faulty field, and the focus
      // and message belong to that one.
      s.SetText(id, old);
    }
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(refusals, (std::vector<std::pair<int, std::string>>{{7014, kav::dlg::MsgMaxChars(39)},
                                                                 {7016, kav::dlg::MsgMaxChars(39)},
                                                                 {7010, kav::dlg::MsgMaxChars(254)}}));
  // Three refused OKs and the final Cancel must leave the stored bytes exactly as they were.
  EXPECT_EQ(params, before);
}

}  // namespace
