// "Overwrite Report Settings" through the item harness: the two messages, the keys, the dialog and its enable rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Module.h"

#include "ReportOverrideBlocks.h"

namespace {

using kav::test::Item;
using kav::test::SequenceHarness;

using reportoverride::ReportOverrideParams;

constexpr size_t kParamSize = sizeof(ReportOverrideParams);

// A path that fills the field gets no terminator.
std::vector<uint8_t> Params(const std::string& path, uint32_t mode) {
  ReportOverrideParams p{};
  std::memcpy(p.AutoSavePath, path.data(), std::min(path.size(), sizeof p.AutoSavePath));
  p.ReportMode = mode;
  return kav::test::BytesOf(p);
}

uint32_t Mode(const std::vector<uint8_t>& p) { return kav::test::BlockAs<ReportOverrideParams>(p).ReportMode; }

std::string Path(const std::vector<uint8_t>& p) {
  const auto block = kav::test::BlockAs<ReportOverrideParams>(p);
  return std::string(block.AutoSavePath, strnlen(block.AutoSavePath, sizeof block.AutoSavePath));
}

TEST(ReportOverride, NameAndDefaultsInBothLanguages) {
  EXPECT_EQ(Item().Name(), "Overwrite Report Settings");
  EXPECT_EQ(Item().DefaultParams(), Params("Autosave", 0));
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(Item().Name(), "Overwrite Report Settings");
  EXPECT_EQ(Item().DefaultParams(), Params("Autosave", 0));
  kav::SetLanguage(kav::LangEnglish);
}

struct SendCase {
  const char* what;
  std::vector<uint8_t> params;
  bool demo;
  std::string sentPath;
  uint32_t sentMode;
};

// Whatever the block holds goes out in one step, path first, without a command and without report lines.
TEST(ReportOverride, SendsPathThenSettingsWordAtOnce) {
  std::string full(260, 'x');  // a damaged block: the path fills its field without terminator
  const std::vector<SendCase> cases = {
      {"defaults", Item().DefaultParams(), false, "Autosave", 0},
      {"autosave as XML, stop on fail", Params("D:\\Reports", 0x20 | 0x400 | 0x8), false, "D:\\Reports", 0x428},
      {"unknown bits go out unchanged", Params("R", 0xF0000001u | 0x40 | 0x200), false, "R", 0xF0000241u},
      {"empty path unchanged", Params("", 0x20), false, "", 0x20},
      {"demo mode sends the same", Params("Demo", 0x10 | 0x20), true, "Demo", 0x30},
      {"path filling its field", Params(full, 0x20), false, full, 0x20},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.what);
    SequenceHarness h;
    h.SetDemo(c.demo);
    std::vector<std::string> paths;
    std::vector<uint32_t> words;
    h.Port().SetHandler(kav::UM_SET_AUTOSAVE_PATH, [&](kav::WPARAM w, kav::LPARAM l) {
      EXPECT_EQ(l, 0);
      paths.emplace_back(reinterpret_cast<const char*>(w));  // the main window copies during the send
      return kav::LRESULT{0};
    });
    h.Port().SetHandler(kav::UM_SET_REPORT_SETTINGS, [&](kav::WPARAM w, kav::LPARAM l) {
      EXPECT_EQ(l, 0);
      EXPECT_EQ(paths.size(), 1u) << "the path arrives before the settings word";
      words.push_back(static_cast<uint32_t>(w));
      return kav::LRESULT{0};
    });
    const int index = h.Add(Item(), c.params);
    ASSERT_TRUE(h.Run());
    ASSERT_EQ(h.Steps().size(), 1u);
    EXPECT_TRUE(h.Steps()[0].itemDone);
    EXPECT_EQ(h.Steps()[0].stepResult, 0);
    EXPECT_TRUE(h.Steps()[0].commands.empty());
    ASSERT_EQ(h.Port().Log().size(), 2u);
    EXPECT_EQ(h.Port().Log()[0].message, kav::UM_SET_AUTOSAVE_PATH);
    EXPECT_EQ(h.Port().Log()[1].message, kav::UM_SET_REPORT_SETTINGS);
    EXPECT_FALSE(h.Port().Log()[0].posted || h.Port().Log()[1].posted);
    EXPECT_EQ(paths, std::vector<std::string>{c.sentPath});
    EXPECT_EQ(words, std::vector<uint32_t>{c.sentMode});
    EXPECT_EQ(h.Params(index), c.params) << "the block is not changed by a run";
    EXPECT_EQ(h.Meas(index), std::vector<uint8_t>(1, 0));
    EXPECT_TRUE(h.DrawReport().empty()) << "no lines in the report";
  }
}

TEST(ReportOverride, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Params("C:\\Auto Save", 0x8a0);
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Auto_Save_Path", "Report_Mode"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"C:\\Auto Save", "2208"}));
  std::vector<uint8_t> back(kParamSize, 0);
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(back, params);

  // The measurement block is neither written nor read.
  std::vector<uint8_t> meas = {0x5a};
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  EXPECT_TRUE(link.ParamTags.empty());
  link.AddParam("Anything", "1");
  item->LoadMeasdata(&link, params.data(), meas.data());
  EXPECT_EQ(meas, std::vector<uint8_t>{0x5a});
}

// Runs the dialog over `params` with `script`; returns the dialog's end code.
int RunDialog(std::vector<uint8_t>& params, kav::ScriptedDialogHost::DialogScript script) {
  kav::test::ScopedDialogs host;
  host->QueueDialog(std::move(script));
  Item().Item()->ConfigureTest(params.data());
  const auto log = host->Log();
  return log.empty() ? 0 : log.back().result;
}

struct OpenCase {
  const char* what;
  uint32_t stored;
  int format;    // selection of the format radio group
  int variant;   // selection of the print variant group
  uint32_t afterOk;
};

// The radio groups are derived from the stored word; OK rebuilds the word from the controls alone.
TEST(ReportOverride, DialogOpensFromTheWordAndOkRebuildsIt) {
  const std::vector<OpenCase> cases = {
      {"nothing", 0, 0, 0, 0},
      {"text and HTML: text wins", 0x10 | 0x800 | 0x20, 1, 0, 0x30},
      {"XML and HTML: XML wins", 0x400 | 0x800, 2, 0, 0x400},
      {"HTML", 0x800, 3, 0, 0x800},
      {"summary and no annex: the last wins", 0x80 | 0x200 | 0x40, 0, 3, 0x240},
      {"summary and failed", 0x80 | 0x100, 0, 2, 0x100},
      {"bits outside the table are cleared", 0xF0000000u | 0x1 | 0x8 | 0x4 | 0x2, 0, 0, 0xe},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> params = Params("P", c.stored);
    int format = -2, variant = -2;
    int result = RunDialog(params, [&](kav::dlg::DialogSession& s) {
      format = s.GetSelection(1091);
      variant = s.GetSelection(1092);
      s.Click(kav::IDOK);
      return s.Result();
    });
    EXPECT_EQ(result, kav::IDOK);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(variant, c.variant);
    EXPECT_EQ(Mode(params), c.afterOk);
    EXPECT_EQ(Path(params), "P");
  }
}

TEST(ReportOverride, DialogEnablesTheOptionsWithTheirCheckBoxes) {
  std::vector<uint8_t> params = Params("Autosave", 0);
  std::string caption;
  RunDialog(params, [&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    for (int id : {1049, 1046, 1091, 1092}) EXPECT_FALSE(s.IsEnabled(id)) << id;
    for (int id : {1042, 1050, 1051, 1047}) EXPECT_TRUE(s.IsEnabled(id)) << id;
    s.Click(1050);  // "Autosave File ..."
    for (int id : {1049, 1046, 1091}) EXPECT_TRUE(s.IsEnabled(id)) << id;
    EXPECT_FALSE(s.IsEnabled(1092));
    s.Click(1051);  // "Print the generated report ..."
    EXPECT_TRUE(s.IsEnabled(1092));
    s.Click(1050);
    for (int id : {1049, 1046, 1091}) EXPECT_FALSE(s.IsEnabled(id)) << id;
    EXPECT_EQ(s.GetText(1091), "... as Measurement Report File");
    s.Cancel();
    return s.Result();
  });
  EXPECT_EQ(caption, "Overwrite Report Settings");
  EXPECT_EQ(params, Params("Autosave", 0)) << "Cancel leaves the block unchanged";
}

TEST(ReportOverride, DialogOkWithChangedValuesAndRefusal) {
  std::vector<uint8_t> params = Params("Autosave", 0);
  std::string refused;
  int result = RunDialog(params, [&](kav::dlg::DialogSession& s) {
    s.SetCheck(1050, true);
    s.SetCheck(1049, true);
    s.SetCheck(1046, true);
    s.Select(1091, 2);  // "... als XML File"
    s.SetCheck(1051, true);
    s.Select(1092, 1);  // "... only a summary"
    s.SetCheck(1047, true);
    s.SetText(1042, std::string(260, 'a'));  // one character more than the field keeps
    EXPECT_FALSE(s.Ok());
    refused = s.LastError();
    EXPECT_EQ(s.Focus(), 1042);
    s.SetText(1042, "/data/reports");
    s.Click(kav::IDOK);
    return s.Result();
  });
  EXPECT_EQ(result, kav::IDOK);
  EXPECT_EQ(refused, "Please enter no more than 259 characters.");
  EXPECT_EQ(Path(params), "/data/reports");
  EXPECT_EQ(Mode(params), 0x8u | 0x2 | 0x4 | 0x40 | 0x20 | 0x400 | 0x80);
  EXPECT_EQ(params[259], 0);
}

TEST(ReportOverride, DialogCutsAStoredPathThatFillsItsField) {
  // A block from a file may hold a path without a terminator: the dialog shows what an OK can keep.
  std::vector<uint8_t> params = Params(std::string(260, 'p'), 0x2);
  std::string shown;
  int result = RunDialog(params, [&](kav::dlg::DialogSession& s) {
    shown = s.GetText(1042);
    s.Click(kav::IDOK);
    return s.Result();
  });
  EXPECT_EQ(shown, std::string(259, 'p'));
  EXPECT_EQ(result, kav::IDOK);
  EXPECT_EQ(Path(params), std::string(259, 'p'));
  EXPECT_EQ(params[259], 0);
  EXPECT_EQ(Mode(params), 0x2u);
}

TEST(ReportOverride, OptionsUnderAClearedBoxStayInTheWord) {
  // A greyed option keeps its state and is stored, as the data exchange takes disabled controls too.
  std::vector<uint8_t> params = Params("A", 0x20 | 0x4 | 0x800);
  RunDialog(params, [&](kav::dlg::DialogSession& s) {
    s.SetCheck(1050, false);
    s.Click(kav::IDOK);
    return s.Result();
  });
  EXPECT_EQ(Mode(params), 0x4u | 0x800);
}

}  // namespace
