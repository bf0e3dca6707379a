// Scenario entries whose answer depends on earlier commands, tried on an instrument in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../Instrument.h"
#include "../Scenario.h"

namespace {

using kav::testersim::Instrument;
using kav::testersim::Outcome;
using kav::testersim::Scenario;

struct Exchange {
  const char* line;
  const char* answer;  // null: no answer
};

// Sends each line in turn and compares the answers.
void Play(const std::string& text, const std::vector<Exchange>& exchanges) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.Parse(text, error)) << error;
  Instrument tester(Scenario::kTester, scenario.Section(Scenario::kTester));
  for (const Exchange& x : exchanges) {
    SCOPED_TRACE(x.line);
    const Outcome out = tester.Handle(x.line);
    if (x.answer == nullptr) {
      EXPECT_FALSE(out.hasAnswer) << out.answer;
    } else {
      EXPECT_TRUE(out.hasAnswer);
      EXPECT_EQ(out.answer, x.answer);
    }
  }
}

// The signalling state as a call scenario needs it: the state answer follows the last
// procedure started, whichever group it was started on.
TEST(ScenarioConditions, AnswerFollowsTheLastArgumentOfAnotherCommand) {
  Play(
      "GSM900MS_Sig: SIGN:STAT? {PROC:SIGN:ACT SON} => SYNC\n"
      "GSM900MS_Sig: SIGN:STAT? {PROC:SIGN:ACT MTC} => CEST\n"
      "GSM900MS_Sig: SIGN:STAT? => OFF\n"
      "WCDMA19UEFDD_Sig: SIGN:STAT? => OFF\n"
      "WCDMA19UEFDD_Sig: SIGN:STAT? {PROC:SIGN:ACT HAND} => CEST\n",
      {
          {"*CLS;SYST:REM:ADDR:SEC 2,\"GSM900MS_Sig\"", nullptr},
          {"SYST:REM:ADDR:SEC 3,\"WCDMA19UEFDD_Sig\"", nullptr},
          {"2;SIGN:STAT?", "OFF"},
          {"2;PROC:SIGN:ACT SON;*OPC?", "1"},
          {"2;SIGN:STAT?", "SYNC"},
          {"3;SIGN:STAT?", "OFF"},
          {"2;PROC:SIGN:ACT MTC;*OPC?", "1"},
          {"2;SIGN:STAT?", "CEST"},
          {"2;SIGN:STAT?", "CEST"},
          {"2;PROC:SIGN:ACT HAND;*OPC?", "1"},
          {"3;SIGN:STAT?", "CEST"},  // an entry with conditions that hold goes first, wherever it is written
          {"2;SIGN:STAT?", "OFF"},   // no entry for this procedure on this group: the plain one
      });
}

// Several files make one scenario: a later file's entries follow, its settings replace, and it
// starts in the tester's section even where the file before ended in an instrument's.
TEST(ScenarioFiles, ALaterFileAddsToTheEarlierOnes) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.Parse("options = A\nSIGN:STAT? => CEST\n[Genix]\nFREQ? => 1\n", error)) << error;
  ASSERT_TRUE(scenario.Parse("options = B\nSIGN:STAT? => SOFF\nPOW? => 3\n", error)) << error;
  EXPECT_EQ(scenario.Section(Scenario::kTester).options, "B");
  Instrument tester(Scenario::kTester, scenario.Section(Scenario::kTester));
  EXPECT_EQ(tester.Handle("SIGN:STAT?").answer, "CEST");
  EXPECT_EQ(tester.Handle("POW?").answer, "3");
  Instrument genix("Genix", scenario.Section("Genix"));
  EXPECT_EQ(genix.Handle("FREQ?").answer, "1");
  EXPECT_FALSE(genix.Handle("POW?").hasAnswer);
}

TEST(ScenarioConditions, SeveralConditionsWildcardsAndOrderWithinALine) {
  Play(
      "READ? {FREQ 935.4 MHz} {LEV:MODE MAN} => IOV\n"
      "READ? {FREQ 935.4 MHz} => -31\n"
      "READ? {FREQ 93*} => -80\n"
      "READ? => -112\n"
      "SET 5;GET? {SET 5} => five\n"
      "PING? {\\*RST} => reset seen\n"
      "PING? => no reset\n",
      {
          {"READ?", "-112"},
          {"FREQ 935.4 MHz", nullptr},
          {"READ?", "-31"},  // no level mode seen yet
          {"LEV:MODE MAN", nullptr},
          {"READ?", "IOV"},
          {"LEV:MODE AUT;READ?", "-31"},   // each command is remembered before the next is answered
          {"READ?;FREQ 936.0 MHz", "-31"}, // ... not before
          {"READ?", "-80"},
          {"FREQ 1805.2 MHz;READ?", "-112"},
          {"FREQ;READ?", "-112"},      // no argument matches only an empty one
          {"SET 5;GET?", "five"},      // a line answered whole sees all of its commands
          {"PING?", "no reset"},
          {"*RST", nullptr},
          {"PING?", "reset seen"},
      });
}

// A header anchored at the root (":CONF...") is the same command as without the colon, in the
// sent line, in an entry and in a condition.
TEST(ScenarioConditions, ALeadingColonNamesTheSameCommand) {
  Play(
      "CONF:NETW:OBAN? => OB1\n"
      ":STAT:OPER:SYMB? {:LEV:MODE MAN} => NONE,IOV\n"
      "STAT:OPER:SYMB? => NONE,NONE\n",
      {
          {":CONF:NETW:OBAN?", "OB1"},
          {"CONF:NETW:OBAN?", "OB1"},
          {"STAT:OPER:SYMB?", "NONE,NONE"},
          {"LEV:MODE MAN", nullptr},
          {":STAT:OPER:SYMB?", "NONE,IOV"},
          {"STAT:OPER:SYMB?", "NONE,IOV"},
      });
}

TEST(ScenarioConditions, Parsing) {
  struct Case {
    const char* text;
    const char* error;  // null: parses
  } cases[] = {
      {"{PROC:SIGN:ACT SON} => x\n", "line 1: the command is empty"},
      {"X? { } => 1\n", "line 1: a condition is written {HEADER ARGUMENT}"},
      {"X? A} => 1\n", "line 1: a '}' without its '{'"},
      {"X? {A \\q} => 1\n", "line 1: unknown escape \\q"},
      {"X? \\{A B\\} => 1\n", nullptr},
      {"GSM900MS_Sig: X? {A: B} {C} => 1\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Scenario scenario;
    std::string error;
    const bool parsed = scenario.Parse(c.text, error);
    EXPECT_EQ(parsed, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // A literal brace is part of the command, not a condition.
  Play("X? \\{A B\\} => braces\n", {{"X? {A B}", "braces"}});
}

// A counter answers a rising number for as long as it is asked, after the fixed answers before it, and each
// entry counts on its own; a counter with anything else in its answer is a mistake in the file.
TEST(ScenarioCounters, RiseWithEveryUse) {
  Play(
      "RREP:COUN? => 7 | <count 101>\n"
      "FRAM? => <delay 0> <count 0 50>\n"
      "BIG? => <count 999999999999 999999999999>\n",
      {
          {"RREP:COUN?", "7"},
          {"RREP:COUN?", "101"},
          {"FRAM?", "0"},
          {"RREP:COUN?", "102"},
          {"RREP:COUN?;FRAM?", "103;50"},
          {"BIG?", "999999999999"},
          {"BIG?", "1999999999998"},
      });
  const struct {
    const char* text;
    bool parses;
  } cases[] = {
      {"X? => <count 5>\n", true},
      {"X? => <count 5 0>\n", false},
      {"X? => <count>\n", false},
      {"X? => <count -1>\n", false},
      {"X? => <count 5> units\n", false},
      {"X? => <drop> <count 5>\n", false},
      {"X? => <count 1000000000000>\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Scenario scenario;
    std::string error;
    EXPECT_EQ(scenario.Parse(c.text, error), c.parses) << error;
  }
}

// A series answers its list of values, the same at every use; several series make one list. Each value has the
// decimals its FROM or STEP has, negative values keep their sign across zero, and a mistake names the form.
TEST(ScenarioSeries, AnswersALongListOfValues) {
  Play(
      "FLAT? => <series 4 -5.5>\n"
      "RAMP? => <series 5 -0.5 0.25>\n"
      "DOWN? => 1 | <delay 0> <series 3 10 -10>\n"
      "BURST? => <series 2 -60 30> <series 3 0> <series 2 0 -30>\n"
      "FINE? => <series 2 0.000001 -0.000002>\n"
      "WIDE? => <series 2 999999999999 -999999999999.999999>\n",
      {
          {"FLAT?", "-5.5,-5.5,-5.5,-5.5"},
          {"FLAT?", "-5.5,-5.5,-5.5,-5.5"},
          {"RAMP?", "-0.50,-0.25,0.00,0.25,0.50"},
          {"DOWN?", "1"},
          {"DOWN?", "10,0,-10"},
          {"DOWN?", "10,0,-10"},
          {"BURST?", "-60,-30,0,0,0,0,-30"},
          {"FINE?", "0.000001,-0.000001"},
          {"WIDE?", "999999999999.000000,-0.999999"},
          {"FLAT?;RAMP?", "-5.5,-5.5,-5.5,-5.5;-0.50,-0.25,0.00,0.25,0.50"},
      });
  // 2500 values as a trace answers them.
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.Parse("TRACE? => <series 100 -60 0.6> <series 2300 0> <series 100 0 -0.6>\n", error)) << error;
  Instrument tester(Scenario::kTester, scenario.Section(Scenario::kTester));
  const std::string trace = tester.Handle("TRACE?").answer;
  EXPECT_EQ(std::count(trace.begin(), trace.end(), ','), 2499);
  EXPECT_EQ(trace.substr(0, 18), "-60.0,-59.4,-58.8,");
  EXPECT_EQ(trace.substr(trace.size() - 11), "-58.8,-59.4");

  const struct {
    const char* text;
    const char* error;  // null: parses
  } cases[] = {
      {"X? => <series 100000 0>\n", nullptr},
      {"X? => <series 1 -999999999999.999999>\n", nullptr},
      {"X? => <series 0 1>\n", "line 1: <series N FROM [STEP]> needs a count N from 1 to 100000"},
      {"X? => <series 100001 1>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 1 2 3>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series -5 1>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 1e3>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 +1>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 .5>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 5.>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 1 0.0000001>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 5 1000000000000>\n", "line 1: <series N FROM [STEP]> needs a count N"},
      {"X? => <series 3 999999999999 1>\n", "line 1: <series N FROM [STEP]>: its last value has more than 12"},
      {"X? => <series 100000 0> <series 1 0>\n", "line 1: the series of one answer hold more than 100000 values"},
      {"X? => <series 5 1> NAN\n", "line 1: <series N FROM [STEP]> is the whole answer"},
      {"X? => <series 5 1> <count 1>\n", "line 1: <series N FROM [STEP]> is the whole answer"},
      {"X? => <reject> <series 5 1>\n", "line 1: <series N FROM [STEP]> is the whole answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Scenario parsed;
    const bool ok = parsed.Parse(c.text, error);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error != nullptr && !ok) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

// The GSM 900 band scan scenario: the level follows the tuned frequency, and the strongest
// carrier overranges the manual input level once.
TEST(ScenarioFiles, BandScanGsm900) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.Load(std::string(TESTERSIM_SCENARIOS) + "/bandscan-gsm900.scn", error)) << error;
  Instrument tester(Scenario::kTester, scenario.Section(Scenario::kTester));
  const std::string read = "1;READ:NPOW?;:STAT:OPER:SYMB?";
  const struct {
    std::string line;
    const char* answer;
  } exchanges[] = {
      {"*CLS;SYST:REM:ADDR:SEC 1,\"RF_NSig\"", nullptr},
      {"1;LEV:MODE MAN", nullptr},
      {"1;RFAN:FREQ 935.2 MHz", nullptr},
      {read, "0,0,0,0,0,-71.25;NONE,NONE"},
      {"1;RFAN:FREQ 935.4 MHz", nullptr},
      {read, "0,0,0,0,0,-112.50;NONE,NONE"},
      {"1;RFAN:FREQ 947.4 MHz", nullptr},
      {read, "0,0,0,0,0,-31.75;NONE,IOV"},
      {"1;LEV:MODE AUT", nullptr},
      {"1;RFAN:FREQ 947.4 MHz", nullptr},
      {read, "0,0,0,0,0,-31.75;NONE,NONE"},
      {"1;LEV:MODE MAN", nullptr},
      {"1;RFAN:FREQ 947.6 MHz", nullptr},
      {read, "0,0,0,0,0,-112.50;NONE,NONE"},
  };
  for (const auto& x : exchanges) {
    SCOPED_TRACE(x.line);
    const Outcome out = tester.Handle(x.line);
    EXPECT_EQ(out.hasAnswer, x.answer != nullptr);
    if (x.answer) {
      EXPECT_EQ(out.answer, x.answer);
    }
    EXPECT_TRUE(out.notes.empty() || out.notes[0].rfind("assigned", 0) == 0) << out.notes[0];
  }
}

// The GSM call scenario's signalling state follows the procedures the items start.
TEST(ScenarioFiles, GsmCallStatesFollowTheProcedures) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.Load(std::string(TESTERSIM_SCENARIOS) + "/gsm-call.scn", error)) << error;
  Instrument tester(Scenario::kTester, scenario.Section(Scenario::kTester));
  const struct {
    std::string line;
    const char* answer;
  } exchanges[] = {
      {"*CLS;SYST:REM:ADDR:SEC 6,\"GSM900MS_Sig\"", nullptr},
      {"*CLS;SYST:REM:ADDR:SEC 33,\"WCDMA19UEFDD_Sig\"", nullptr},
      {"6;SIGN:STAT?", "SOFF"},
      {"6;PROC:SIGN:ACT SON;*OPC?", "1"},
      {"6;SIGN:STAT?", "SYNC"},
      {"6;PROC:SIGN:ACT MTC;*OPC?", "1"},
      {"6;SIGN:STAT?", "ALER"},
      {"6;SIGN:STAT?", "CEST"},
      {"33;SIGN:STAT?", "SOFF"},
      {"6;PROC:SIGN:ACT HAND;*OPC?", "1"},
      {"33;SIGN:STAT?", "CEST"},
  };
  for (const auto& x : exchanges) {
    SCOPED_TRACE(x.line);
    const Outcome out = tester.Handle(x.line);
    EXPECT_EQ(out.hasAnswer, x.answer != nullptr);
    if (x.answer) {
      EXPECT_EQ(out.answer, x.answer);
    }
  }
}

}  // namespace
