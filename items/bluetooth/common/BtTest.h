// Test helpers the Bluetooth items' tests share: the harness names they use, the tester's group, stop texts, a stage
// with the item on it, the transmitter items' opening traffic, their stop table, stored spectra, the dialog in both
// languages, and report and graph reading.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::test::bt {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::ScriptedClock;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;
using Script = std::vector<Exchange>;

// The Bluetooth signalling group's secondary address in every script ("12;" before each command).
inline constexpr int kBt = 12;
// A GSM group the stage also has, so that "another group" is one the tester knows.
inline constexpr int kGsm = 5;

inline constexpr char kWrongGroup[] = "This testitem does not support the current instrument state !";
inline constexpr char kNoCall[] = "The Dorn must be in call state to perform this testitem !";
inline constexpr char kShort[] = "The number of return values was unexpected low !";

// A run of one item behind a stage that chose group `current`.
struct Bench {
  SequenceHarness h;
  StandIn stage;
  int item = 0;
  template <class Params>
  explicit Bench(const Params& p, int current = kBt)
      : stage(GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, kGsm}}, current)) {
    h.Add(&stage, nullptr, {});
    item = h.Add(Item(), BytesOf(p));
  }
};

// What a transmitter item's run sends first: the connection check, the transmit level (the default -30 dBm), packet
// type `packet` with its payload `length`, hopping on one frequency, then the test-mode type and its payload
// `pattern`; loopback also switches whitening off.
inline Script TxOpening(int32_t scenario, const std::string& packet, int length, const std::string& pattern) {
  const std::string mode = scenario == 0 ? "TXT" : "LBT";
  Script s = {Tester("12;SIGN:STAT?", "CONN"),
              Tester("12;CONF:MSIG:TXL -30.0"),
              Tester("12;PROC:SSIG:TMOD:" + mode + ":PTYP " + packet),
              Tester("12;PROC:SSIG:TMOD:" + mode + ":LOTS:" + packet + "P " + std::to_string(length)),
              Tester("12;PROC:SIGN:HSCH RXTX;*OPC?", "1"),
              Tester("12;PROC:SSIG:TMOD:TMTY " + mode)};
  if (scenario == 0) return s + Script{Tester("12;PROC:SSIG:TMOD:TXT:PATT " + pattern + ";*OPC?", "1")};
  return s + Script{Tester("12;PROC:SSIG:TMOD:LBT:PATT " + pattern), Tester("12;PROC:SSIG:TMOD:LBT:WHIT OFF;*OPC?", "1")};
}

// A run that must stop before measuring: the group the stage chose, the traffic up to the stop and the text shown.
struct StopCase {
  const char* name;
  int current;
  Script script;
  const char* message;
};
// The stops an item on the connection makes: no group chosen yet and another group refuse at once, a tester in test
// mode rather than a call after the state query.
inline std::vector<StopCase> ConnectionStops() {
  return {{"no group chosen yet", 0, {}, kWrongGroup},
          {"another group", 3, {}, kWrongGroup},
          {"test mode is not a connection", kBt, {Tester("12;SIGN:STAT?", "TEST")}, kNoCall}};
}
// Runs each case with `params`: the item ends at once with its one text shown; `untouched` checks the measurement
// block the stopped run leaves.
template <class Params>
void ExpectStops(const Params& params, const std::vector<StopCase>& cases,
                 void (*untouched)(const std::vector<uint8_t>& meas) = nullptr) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(params, c.current);
    b.h.Expect(c.script);
    ASSERT_TRUE(b.h.Run()) << b.h.Errors().front();
    EXPECT_EQ(b.h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(b.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(b.h.Dialogs().Log()[0].text, c.message);
    if (untouched != nullptr) untouched(b.h.Meas(b.item));
  }
}

// With graphics the three spectra follow the measurement block from `at` on, `points` doubles each, and are stored
// after its own `keys` keys: the block grows to `size`, and the last value of the third comes back from its key.
template <class Params>
void ExpectSpectraStored(Params p, int32_t size, size_t at, size_t points, size_t keys) {
  p.GraphicsSelected = 1;
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), size);
  std::vector<uint8_t> meas(static_cast<size_t>(size));
  kav::test::Put(meas, at + (3 * points - 1) * sizeof(double), -12.25);
  const auto stored = kav::test::SavedMeas(Item(), BytesOf(p), meas);
  ASSERT_EQ(stored.tags.size(), keys + 3);
  EXPECT_EQ(stored.tags[keys], "Graphical_Spectrum_1");
  const std::string third = stored["Graphical Spectrum 3"];
  EXPECT_EQ(third.substr(third.rfind(';') + 1), "-12.250000");
}

// Runs the item's configuration dialog on `params` in English and in German: `work` drives it in the language it
// is given before OK is clicked, `check` looks at the block the dialog left. The language is English again after.
template <class Params>
void ConfigureInBothLanguages(const Params& params, const std::function<void(kav::dlg::DialogSession&, int)>& work,
                              const std::function<void(const Params&)>& check) {
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    ScopedDialogs host;
    kav::SetLanguage(language);
    Params p = params;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      work(s, language);
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    kav::SetLanguage(kav::LangEnglish);
    check(p);
  }
}

// ---------------------------------------------------------------- reading what was drawn

// What the report of one item shows in `language`: its texts in UTF-8, and the parameter block after drawing (a
// report may write fields of the report's copy).
struct DrawnReport {
  std::vector<std::string> texts;
  std::vector<uint8_t> params;
};
inline DrawnReport ReportIn(int language, std::vector<uint8_t> params, std::vector<uint8_t> meas,
                            bool withGraphics = true) {
  kav::SetLanguage(language);
  SequenceHarness h;
  const int item = h.Add(Item(), std::move(params));
  h.Meas(item) = std::move(meas);
  const auto calls = h.DrawReport(withGraphics);
  kav::SetLanguage(kav::LangEnglish);
  DrawnReport drawn;
  for (const auto& t : kav::test::ReportTexts(calls)) drawn.texts.push_back(kav::Cp1252ToUtf8(t));
  drawn.params = h.Params(item);
  return drawn;
}

inline bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}
// Each of `wanted` stands among `texts`; a missing one is reported with all the texts there are.
inline void ExpectShown(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
  std::string all;
  for (const auto& t : texts) all += t + "|";
  for (const auto& want : wanted) EXPECT_TRUE(Has(texts, want)) << want << "\n" << all;
}
// The lines drawn from the first solid pen of `colour` (as the recording surface writes it) on: an item's own lines
// in a graph; none where no such pen was chosen.
inline size_t LinesInPen(const std::vector<std::string>& calls, const char* colour) {
  const auto pen = std::find_if(calls.begin(), calls.end(), [colour](const std::string& s) {
    return s.rfind("pen solid", 0) == 0 && s.find(colour) != std::string::npos;
  });
  if (pen == calls.end()) return 0;
  return static_cast<size_t>(
      std::count_if(pen, calls.end(), [](const std::string& s) { return s.rfind("line ", 0) == 0; }));
}

}  // namespace kav::test::bt
