// Test helpers of the cdma2000 measurement items: tester and generator exchanges, the receiver tests' scripts, the messages a run showed, the FER verdict of one evaluated step, the report's texts and what the dialog stores of a typed entry.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kav/ItemSteps.h"
#include "../../cdma-call/common/CdmaTestSupport.h"
#include "ItemHarness.h"
#include "FerBlocks.h"
#include "ItemTestKit.h"
#include "RxTest.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"

namespace kav::cdmameas::test {

// The call set-up's stand-ins every receiver test runs behind.
using cdma::test::CallRun;
using cdma::test::Groups;
using cdma::test::kC2kCell;
using cdma::test::Stage;

// A tester command as the cdma2000 cell's function group receives it.
inline std::string At(const std::string& command) { return "10;" + command; }
// An exchange with the auxiliary device on the first port: the generator of the receiver tests, the analyzer of
// the transmitter items.
inline kav::test::Exchange Genix(std::string command, std::string answer = {}) {
  return {kav::test::Channel::Aux1, std::move(command), std::move(answer)};
}
inline kav::test::Exchange Lumx(std::string command, std::string answer = {}) {
  return Genix(std::move(command), std::move(answer));
}
// The message boxes a run showed, in order.
inline std::vector<std::string> Messages(kav::test::SequenceHarness& h) {
  std::vector<std::string> texts;
  for (const auto& shown : h.Dialogs().Log())
    if (shown.kind == "message") texts.push_back(shown.text);
  return texts;
}

// The item's name and block sizes (the measurement block's for the defaults); returns what its defaults store.
inline kav::test::StoredValues StoredIdentity(const kav::test::LoadedItem& item, const char* name, int32_t paramSize,
                                              int32_t measSize) {
  EXPECT_EQ(item.Name(), name);
  EXPECT_EQ(item.Item()->GetInitParamSize(), paramSize);
  EXPECT_EQ(item.Item()->GetMeasDataSize(item.DefaultParams().data()), measSize);
  return kav::test::SavedParams(item, item.DefaultParams());
}

// The values of the call's check rows: what the tester answers, or what the item holds.
struct CallAnswers {
  std::string channel = "283", fch = "8", frameOffset = "0", pn = "0";
};

// The tester's side of a receiver test's call check: the input connector, the call state, then each query answered
// as in `held` and followed by its set command with the item's value (`want`) where the two differ.
inline std::vector<kav::test::Exchange> CallRows(const std::string& input, const CallAnswers& held,
                                                 const CallAnswers& want) {
  std::vector<kav::test::Exchange> s = {kav::test::Tester(At("INP:STAT?"), input),
                                        kav::test::Tester(At("SIGN:STAT?"), "CEST")};
  const auto row = [&s](const char* query, const std::string& answer, const std::string& set,
                        const std::string& value) {
    s.push_back(kav::test::Tester(At(query), answer));
    if (answer != value) s.push_back(kav::test::Tester(At(set + " " + value)));
  };
  row("PROC:BSS:CHAN?", held.channel, "PROC:BSS:CHAN", want.channel);
  row("PROC:BSS:CHAN:FFCH?", held.fch, "PROC:BSS:CHAN:FFCH", want.fch);
  row("PROC:BSS:FROF:FFCH?", held.frameOffset, "PROC:BSS:FROF:FFCH", want.frameOffset);
  row("PROC:BSS:PROP:PNOF?", held.pn, "PROC:BSS:PROP:PNOF", want.pn);
  row("PROC:BSS:FROF:FFCH?", held.frameOffset, "PROC:BSS:FROF:FFCH", want.frameOffset);
  return s;
}

// The call check of a tester that already holds every value of the item.
inline std::vector<kav::test::Exchange> CallRows(const std::string& input, const CallAnswers& held = {}) {
  return CallRows(input, held, held);
}

// The losses on the connector `port` ("1" or "2"), the OCNS level and the network standard the tester names.
inline std::vector<kav::test::Exchange> LossAndStandard(const std::string& port, const std::string& loss,
                                                        const std::string& standard) {
  return {kav::test::Tester(At("SENS:CORR:LOSS:INP" + port + " " + loss)),
          kav::test::Tester(At("SENS:CORR:LOSS:OUTP" + port + " " + loss)),
          kav::test::Tester(At("CONF:BSS:LEV:OCNS:ENAB ON")), kav::test::Tester(At("CONF:BSS:LEV:OCNS:VAL?"), "-3.0"),
          kav::test::Tester(At("CONF:NETW:STAN?"), standard)};
}

// A CW tone as the generator receives it, after a reset with `reset`.
inline std::vector<kav::test::Exchange> Tone(const std::string& frequency, const std::string& level,
                                             bool reset = false) {
  std::vector<kav::test::Exchange> s;
  if (reset) s.push_back(Genix("*rst"));
  for (const std::string& c : {frequency, level, std::string("OUTP ON")}) s.push_back(Genix(c));
  s.push_back(Genix("*OPC?", "1"));
  return s;
}

// The FER set-up on the default levels and 100 frames, with the item's limit and confidence level as sent.
inline std::vector<kav::test::Exchange> FerSetUp(const std::string& limit, const std::string& confidence) {
  std::vector<kav::test::Exchange> s;
  for (const std::string c :
       {"CONF:RXQ:FER:FSSC:TSET T1", "CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON", "CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA -101.0",
        "CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-15.6,-13.5", "CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100",
        "CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE"})
    s.push_back(kav::test::Tester(At(c)));
  s.push_back(kav::test::Tester(At("CONF:RXQ:FER:FCH:LIM:TSET1:MFER " + limit)));
  s.push_back(kav::test::Tester(At("CONF:RXQ:FER:FCH:LIM:TSET1:CLEV " + confidence)));
  return s;
}

// The FER read with the tester's answer.
inline std::vector<kav::test::Exchange> FerRead(const std::string& answer) {
  return {kav::test::Tester(At("READ:RXQ:FER:FCH?"), answer)};
}

// Opens the item's dialog on `params` and lets `script` work it; OK writes back into `params`.
inline void WorkDialog(const kav::test::LoadedItem& item, std::vector<uint8_t>& params,
                       kav::ScriptedDialogHost::DialogScript script) {
  kav::test::ScopedDialogs host;
  host->QueueDialog(std::move(script));
  item.Item()->ConfigureTest(params.data());
}

// Whether `texts` hold the line `t`.
inline bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// The texts of report parts 0 and 1 of a receiver test (part 1 is the last) in the view `viewMode`.
inline std::vector<std::string> FerReport(const kav::test::LoadedItem& item, std::vector<uint8_t> params,
                                          std::vector<uint8_t> meas, int32_t viewMode = 0) {
  kav::test::RecordingCanvas canvas;
  canvas.link.ViewMode = viewMode;
  EXPECT_FALSE(item.Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(item.Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
  return kav::test::ReportTexts(canvas.surface.Calls());
}

// A run on each function group of `groups` (the group current before the item) stops at the steps `steps` with the
// wrong-state message, after the commands of `script` and no others.
inline void CheckRefusedOffCdma2000(const kav::test::LoadedItem& item, std::initializer_list<int> groups,
                                    const std::vector<int>& steps,
                                    const std::vector<kav::test::Exchange>& script = {}) {
  for (const int current : groups) {
    SCOPED_TRACE(current);
    kav::test::SequenceHarness h;
    cdma::test::Stage before(cdma::test::Groups(current));
    h.Add(&before, nullptr, {});
    const int index = h.Add(item, item.DefaultParams());
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(kav::test::StepNumbers(h, index), steps);
    EXPECT_EQ(kav::test::SentCommands(h).size(), script.size());
    EXPECT_EQ(Messages(h), std::vector<std::string>{"This testitem does not support the current instrument state !"});
  }
}

// One step of a receiver test evaluated with `answer`, and what it leaves: the FER record's flags, the counts
// and the message that ends the item (null: it goes on).
struct FerVerdictCase {
  const char* name;
  int step;
  std::string answer;
  uint8_t passed, executed;
  int passedCount, failedCount, nanCount;
  const char* message = nullptr;
};

// Evaluates every case on the item's defaults and checks its FER values (the record's first three, which every FER
// item's block begins with), counts and message.
inline void CheckFerVerdicts(const kav::test::LoadedItem& item, std::initializer_list<FerVerdictCase> cases) {
  for (const FerVerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = item.DefaultParams();
    std::vector<uint8_t> meas(static_cast<size_t>(item.Item()->GetMeasDataSize(params.data())), 0);
    kav::test::ScopedDialogs host;
    SubModuleLink link;
    kav::test::EvaluateStep(item, link, c.step, c.answer, params, meas);
    const auto m = kav::test::BlockAs<kav::cdmafer::CdmaFerMeas>(meas);
    EXPECT_EQ(m.FerPassed, c.passed);
    EXPECT_EQ(m.FerExecuted, c.executed);
    EXPECT_EQ(link.PassedCount, c.passedCount);
    EXPECT_EQ(link.FailedCount, c.failedCount);
    EXPECT_EQ(link.NanCount, c.nanCount);
    EXPECT_EQ(link.StepResult == StepToTestEnd, c.message != nullptr);
    if (c.message != nullptr) {
      ASSERT_EQ(host->Log().size(), 1u);
      EXPECT_EQ(host->Log()[0].text, c.message);
    }
  }
}

// A rate the tester did not give at the rate step (`step`, the answer's second part `rest`) is judged as the rate's
// own reading takes it: "1e999" and the SCPI codes for no value and for infinity lie above every limit and fail;
// minus infinity and an empty part (0 %) would pass and are invalid. None is kept as a measured rate.
inline void CheckUnreadRates(const kav::test::LoadedItem& item, int step, const std::string& rest) {
  const struct {
    const char* name;
    const char* rate;
    bool fails;
  } cases[] = {
      {"too large to hold (+inf)", "1e999", true},
      {"SCPI code for no value", "9.91E37", true},
      {"SCPI code for infinity", "9.9E37", true},
      {"SCPI code for minus infinity", "-9.9E37", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = item.DefaultParams();
    std::vector<uint8_t> meas(static_cast<size_t>(item.Item()->GetMeasDataSize(params.data())), 0);
    kav::test::ScopedDialogs host;
    SubModuleLink link;
    kav::test::EvaluateStep(item, link, step, std::string(c.rate) + "," + rest, params, meas);
    const auto m = kav::test::BlockAs<kav::cdmafer::CdmaFerMeas>(meas);
    EXPECT_EQ(m.Fer, kav::kNoNumber);
    EXPECT_EQ(m.FerPassed, 0);
    EXPECT_EQ(m.FerExecuted, c.fails ? 1 : 0xFF);
    EXPECT_EQ(link.PassedCount, 0);
    EXPECT_EQ(link.FailedCount, c.fails ? 1 : 0);
    EXPECT_EQ(link.NanCount, c.fails ? 0 : 1);
  }
}

// A text typed into one edit of a receiver test's dialog and what OK makes of it: refused (the dialog stays open and
// Cancel leaves the block as it was), or stored, read back as text.
struct EntryCase {
  const char* name;
  int id;  // 7011 the PN offset, 7014 the device name, 9019 the description
  std::string typed;
  bool accepted;
  std::string stored;
};

// The entry rules the receiver dialogs follow, a set of cases each; every dialog's test names the sets of its rules.
using EntryCases = std::vector<EntryCase>;
// The PN offset a whole number: a decimal or negative entry is refused.
inline const EntryCases kPnWhole = {
    {"PN offset 12", 7011, "12", true, "12"},
    {"PN offset 12.7 refused", 7011, "12.7", false, ""},
    {"negative PN offset refused", 7011, "-1", false, ""},
};
// The PN offset typed as a decimal number and stored cut toward zero; a negative entry is refused, as it has no
// whole PN offset.
inline const EntryCases kPnCut = {
    {"PN offset 12.7 stored as 12", 7011, "12.7", true, "12"},
    {"PN offset 0.9 stored as 0", 7011, "0.9", true, "0"},
    {"PN offset 511", 7011, "511", true, "511"},
    {"negative PN offset refused", 7011, "-1.5", false, ""},
    {"PN offset not a number", 7011, "PN", false, ""},
};
// The PN offset kept as the decimal number typed.
inline const EntryCases kPnReal = {
    {"PN offset 12.7 kept", 7011, "12.7", true, "12.7"},
    {"PN offset not a number", 7011, "PN", false, ""},
};
// A device name of 40 characters keeps the 39 that fit before its terminator.
inline const EntryCases kNameCut = {
    {"device name of 40 keeps 39", 7014, std::string(40, 'G'), true, std::string(39, 'G')},
    {"device name of 39 kept", 7014, std::string(39, 'G'), true, std::string(39, 'G')},
};
// The device name takes at most 39 characters.
inline const EntryCases kNameUpToField = {
    {"device name of 39 kept", 7014, std::string(39, 'G'), true, std::string(39, 'G')},
    {"device name of 40 refused", 7014, std::string(40, 'G'), false, ""},
};
// The description takes at most 39 characters.
inline const EntryCases kDescriptionUpToField = {
    {"description of 39 kept", 9019, std::string(39, 'd'), true, std::string(39, 'd')},
    {"description of 40 refused", 9019, std::string(40, 'd'), false, ""},
};

// Types each case of the sets into the dialog opened on the item's defaults and checks what OK stores or that it
// refuses.
template <class P>
void CheckDialogEntries(const kav::test::LoadedItem& item, std::initializer_list<EntryCases> sets) {
  const auto stored = [](const P& p, int id) -> std::string {
    if (id == 7011) return kav::Format("%g", static_cast<double>(p.PnOffset));
    if (id == 7014) return kav::FieldText(p.AuxDeviceName);
    return kav::FieldText(p.Description);
  };
  for (const EntryCases& cases : sets) {
    for (const EntryCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<uint8_t> params = item.DefaultParams();
      bool ended = false;
      WorkDialog(item, params, [&](kav::dlg::DialogSession& s) {
        s.SetText(c.id, c.typed);
        s.Click(kav::IDOK);
        ended = s.Ended();
        if (!ended) s.Cancel();
        return s.Result();
      });
      EXPECT_EQ(ended, c.accepted);
      if (c.accepted)
        EXPECT_EQ(stored(kav::test::BlockAs<P>(params), c.id), c.stored);
      else
        EXPECT_EQ(params, item.DefaultParams());
    }
  }
}

}  // namespace kav::cdmameas::test
