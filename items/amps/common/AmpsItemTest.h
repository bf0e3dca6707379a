// What the AMPS measurement items' tests share: the harness names, the call-setup stand-in, one run in an AMPS call, the preparation's traffic, the stops and the multitone reads as tables, the dialogs' refusals, and the report and graph probes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

namespace kav::test::amps {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;
using Script = std::vector<Exchange>;

inline constexpr char kWrongGroup[] = "This testitem does not support the current instrument state !";
inline constexpr char kNoCall[] = "The Dorn must be in call state to perform this testitem !";
inline constexpr char kTooFew[] = "The number of return values was unexpected low !";
// What a level or tone without a ratio is stored as.
inline constexpr double kNoRatio = -999.99;

// The bus addresses the stand-in gives the AMPS and the IS-136 800 MHz signalling groups.
constexpr int kAmps = 12, kIs800 = 21;

// The call setup that ran before the item: `current` is the group it left chosen, `amps` the AMPS group's address.
inline StandIn CallSetup(int current, int amps = kAmps) {
  return GroupsStandIn("AMPS Call Setup", {{SecAddrAMPSSig, amps}, {SecAddrIS136800Sig, kIs800}}, current);
}

// A run of the test's library on `params` in an AMPS call, as a demo where `demo` says so: script and `Run()` its
// `h`, then read the item's blocks at `item`.
struct AmpsRun {
  explicit AmpsRun(std::vector<uint8_t> params, bool demo = false) {
    h.SetDemo(demo);
    h.Add(&before, nullptr, {});
    item = h.Add(Item(), std::move(params));
  }
  AmpsRun(const AmpsRun&) = delete;
  AmpsRun& operator=(const AmpsRun&) = delete;
  StandIn before = CallSetup(kAmps);
  SequenceHarness h;
  int item = 0;
};

// The preparation when the tester already holds the defaults (channel 1, VMAC 2, SCC 0) on RF1; `channel` is the
// tester's read-back of the channel.
inline Script Prepared(const char* channel = "1.0") {
  return {Tester("12;INP:STAT?", "RF1"),        Tester("12;SIGN:STAT?", "CEST"),
          Tester("12;PROC:SIGN:CHAN?", channel), Tester("12;PROC:SIGN:MAC?", "2"),
          Tester("12;PROC:SIGN:SAT:SCC?", "0"), Tester("12;PROC:BSS:LEV -50.0"),
          Tester("12;SENS:CORR:LOSS:INP1 0.0"), Tester("12;SENS:CORR:LOSS:OUTP1 0.0")};
}

// The level search of the transmitter items from the start level (V) toward the target and tolerance (Hz), as the
// tester gets them, and its answer.
inline Script LevelSearchCommands(const char* level, const char* target, const char* tolerance) {
  return {Tester(std::string("12;SOUR:AFG:SLEV ") + level), Tester("12;SOUR:AFG:FREQ 1004"),
          Tester(std::string("12;CONF:TXT:AFLS:CONT:TAPD ") + target),
          Tester(std::string("12;CONF:TXT:AFLS:CONT:TDER ") + tolerance)};
}
inline Script LevelSearch(const char* level, const char* target, const char* tolerance, const std::string& answer) {
  return LevelSearchCommands(level, target, tolerance) + Script{Tester("12;READ:TXT:AFLS?", answer)};
}

// A run that must stop with one message: the group the call setup left chosen (`amps` the AMPS group's address),
// the item's parameters, the traffic up to the stop and the text shown.
struct StopCase {
  const char* name;
  int current;
  std::vector<uint8_t> params;
  Script script;
  const char* message;
  int amps = kAmps;
};

// The call setups an item must refuse, with its `params`: no call set up (0), the IS-136 group, no AMPS group on
// the tester (-1), and its own group without an established call, where the tester answers the connector query
// with `connector` and the state query with `state`.
inline std::vector<StopCase> CallStops(const std::vector<uint8_t>& params, const std::string& connector,
                                       const std::string& state) {
  return {{"no call set up (0)", 0, params, {}, kWrongGroup},
          {"IS-136 group", kIs800, params, {}, kWrongGroup},
          {"-1 while the tester lacks AMPS", -1, params, {}, kWrongGroup, -1},
          {"own group, no call", kAmps, params,
           {Tester("12;INP:STAT?", connector), Tester("12;SIGN:STAT?", state)}, kNoCall}};
}

// Runs each case: it shows its one message, goes on at the test end and counts no verdict; `measured(k, meas)` checks
// the measurement block case k leaves.
inline void ExpectStopsEach(const LoadedItem& item, const std::vector<StopCase>& cases,
                            const std::function<void(size_t k, const std::vector<uint8_t>& meas)>& measured) {
  for (size_t k = 0; k < cases.size(); ++k) {
    const StopCase& c = cases[k];
    SCOPED_TRACE(c.name);
    auto before = CallSetup(c.current, c.amps);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int added = h.Add(item, c.params);
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
    measured(k, h.Meas(added));
  }
}
// The same where every case leaves the block alike, as `nothingMeasured` checks it.
inline void ExpectStops(const LoadedItem& item, const std::vector<StopCase>& cases,
                        const std::function<void(const std::vector<uint8_t>& meas)>& nothingMeasured) {
  ExpectStopsEach(item, cases, [&](size_t, const std::vector<uint8_t>& meas) { nothingMeasured(meas); });
}

// How the run of the item at `item` ended: stopped by a short answer (its one message, the test end next), or through
// to step `lastStep` without a message.
inline void ExpectStoppedOrThrough(SequenceHarness& h, int item, bool stopped, int lastStep) {
  if (stopped) {
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
  } else {
    EXPECT_TRUE(h.Dialogs().Log().empty());
    EXPECT_EQ(StepNumbers(h, item).back(), lastStep);
  }
}

// The item on `params` runs only in an AMPS call: every one of CallStops stops it.
inline void ExpectRunsOnlyInAnAmpsCall(const LoadedItem& item, const std::vector<uint8_t>& params,
                                       const std::string& connector, const std::string& state,
                                       const std::function<void(const std::vector<uint8_t>& meas)>& nothingMeasured) {
  ExpectStops(item, CallStops(params, connector, state), nothingMeasured);
}

// A multitone answer of a response item: `count` values, each `value(tone)` of the plan's tone, but tone `odd`
// (0-based) answers `oddValue`.
template <class Tone, size_t N, class Value>
std::string MultiToneAnswer(const Tone (&plan)[N], Value value, int count, int odd, const char* oddValue) {
  std::string answer;
  for (int i = 0; i < count; ++i) {
    if (i > 0) answer += ",";
    answer += i == odd ? std::string(oddValue) : Format("%.2f", value(plan[static_cast<size_t>(i)]));
  }
  return answer;
}

// A multitone read: the tester's answer, the one verdict it gives (counted as passed or failed), or a stop for
// too few values.
struct MultiToneCase {
  const char* name;
  std::string answer;
  int passed, failed;
  bool stopped;
  int nans = 0;  // no result of the AMPS items is ever invalid
};

// Runs each case on `params` in an AMPS call: the traffic `toRead` up to the multitone read, which gets the case's
// answer, then `after` unless the item stopped; one verdict counted or the stop's one message. `more` checks the
// rest of the run and the measurement block of type M.
template <class M>
void ExpectMultiTones(const std::vector<MultiToneCase>& cases, const std::vector<uint8_t>& params, const Script& toRead,
                      const Script& after,
                      const std::function<void(const MultiToneCase&, SequenceHarness&, int, const M&)>& more) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AmpsRun run(params);
    Script script = toRead;
    script.back().answer = c.answer;
    if (!c.stopped) script = script + after;
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<M>(run.h.Meas(run.item));
    EXPECT_EQ(m.MultiTonePassed, c.passed);
    EXPECT_EQ(m.MultiToneExecuted, c.stopped ? 0 : c.nans != 0 ? 0xFF : 1);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Link().NanCount, c.nans);
    EXPECT_EQ(run.h.Dialogs().Log().size(), c.stopped ? 1u : 0u);
    // Each tone kept as the tester gave it: a tone it gave no number for as none (its bar is left out).
    if (!c.stopped) {
      std::vector<std::string> parts(1);
      for (const char ch : c.answer) {
        if (ch == ',' || ch == ';') parts.emplace_back();
        else parts.back() += ch;
      }
      for (size_t i = 0; i < std::size(m.MultiTones) && i < parts.size(); ++i)
        EXPECT_EQ(m.MultiTones[i], ReadNumber(parts[i]).value_or(kNoNumber)) << "tone " << i + 1;
    }
    more(c, run.h, run.item, m);
  }
}

// A value typed into a control of the configuration dialog that its OK must refuse; `error`, where given, is the
// message it must show.
struct Refusal {
  const char* name;
  int id;
  const char* text;
  const char* error = nullptr;
};

// Opens the configuration dialog of the test's library on `params` once for each refusal: `prepare` may first set
// what enables the control; OK keeps the dialog open with a message and Cancel leaves the block as it was. A
// `caption` other than null is the dialog's.
inline void ExpectDialogRefuses(ScopedDialogs& host, std::vector<uint8_t>& params, const char* caption,
                                const std::vector<Refusal>& refusals,
                                const std::function<void(dlg::DialogSession&, const Refusal&)>& prepare = {}) {
  const std::vector<uint8_t> before = params;
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    host->QueueDialog([&](dlg::DialogSession& s) {
      if (caption != nullptr) {
        EXPECT_EQ(s.Model().Caption(), caption);
      }
      if (prepare) prepare(s, c);
      s.SetText(c.id, c.text);
      s.Click(IDOK);
      EXPECT_FALSE(s.Ended());
      if (c.error != nullptr) {
        EXPECT_EQ(s.LastError(), c.error);
      } else {
        EXPECT_FALSE(s.LastError().empty());
      }
      s.Click(IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
    EXPECT_EQ(params, before);
  }
}

// The button that opens an item's limits dialog.
inline constexpr int kLimitsButton = 4;

// Opens the configuration dialog of the test's library on `params`: `main` runs on it, then its limits button opens
// the limits dialog, where `limits` runs (its OK closes it), and `result` closes the configuration dialog.
inline void ConfigureWithLimits(ScopedDialogs& host, std::vector<uint8_t>& params,
                                const std::function<void(dlg::DialogSession&)>& limits,
                                const std::function<void(dlg::DialogSession&)>& main = {}, int result = IDOK) {
  host->QueueDialog([&](dlg::DialogSession& s) {
    if (main) main(s);
    s.Click(kLimitsButton);
    s.Click(result);
    return s.Result();
  });
  host->QueueDialog([&](dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Limits");
    limits(s);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
}

// The same closed with Cancel: the limits dialog's edits go with it and the block stays as it was.
inline void ExpectCancelDropsLimits(ScopedDialogs& host, std::vector<uint8_t>& params,
                                    const std::function<void(dlg::DialogSession&)>& limits,
                                    const std::function<void(dlg::DialogSession&)>& main = {}) {
  const std::vector<uint8_t> before = params;
  ConfigureWithLimits(host, params, limits, main, IDCANCEL);
  EXPECT_EQ(params, before);
}

// A report of the test's library drawn on a recording surface: every call, and the texts among them.
struct Drawn {
  std::vector<std::string> calls, texts;
};
// Draws the report of `params` and `meas` in `language` (English again after it): result part k must return
// `results[k]` (true for the last part), graph part k `graphics[k]`; `exporting` draws it as an export does.
inline Drawn DrawReport(int language, std::vector<uint8_t> params, std::vector<uint8_t> meas,
                        const std::vector<bool>& results, const std::vector<bool>& graphics = {},
                        bool exporting = false) {
  SetLanguage(language);
  RecordingCanvas canvas;
  canvas.link.Canvas.ExportMode = exporting;
  for (size_t k = 0; k < results.size(); ++k)
    EXPECT_EQ(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), static_cast<int>(k)), results[k])
        << "result part " << k;
  for (size_t k = 0; k < graphics.size(); ++k)
    EXPECT_EQ(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), static_cast<int>(k)),
              graphics[k])
        << "graph part " << k;
  SetLanguage(LangEnglish);
  Drawn drawn;
  drawn.calls = canvas.surface.Calls();
  drawn.texts = ReportTexts(drawn.calls);
  return drawn;
}

// Whether the report shows `want` (UTF-8), whatever code page the text was drawn in.
inline bool Has(const std::vector<std::string>& texts, const std::string& want) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t == want || Cp1252ToUtf8(t) == want; });
}

// The lines drawn with the dark red mask pen of a sweep or response graph, up to the next pen.
inline long MaskLines(const std::vector<std::string>& calls) {
  const auto pen = std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
    return s.rfind("pen solid", 0) == 0 && s.find("000080") != std::string::npos;
  });
  if (pen == calls.end()) return 0;
  const auto next = std::find_if(pen + 1, calls.end(), [](const std::string& s) { return s.rfind("pen ", 0) == 0; });
  return std::count_if(pen, next, [](const std::string& s) { return s.rfind("line ", 0) == 0; });
}

}  // namespace kav::test::amps
