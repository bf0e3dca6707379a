// The cdma2000 call items' shared tables and commands: bands and groups, service-option commands, the ESN's decimal form, the text rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CdmaCall.h"

namespace {

using namespace kav::cdma;
using Commands = std::vector<std::string>;

// Compares the shared cdma2000 call helpers with literal tables, so no tester or running item is
// needed. Lookups are checked in range, at the first index past the list and below zero. Tests of
// signalling groups fill a SubModuleLink by hand, because the helpers read its address table and
// may change its current address. Tests of service options build their settings from a Traffic
// object that owns the channel data, then compare the resulting command lists in order and text.
// SCOPED_TRACE names the table row when an expectation fails.
TEST(CdmaCall, BandsBelongToOneSignallingGroupEach) {
  const struct {
    int index;
    int group;
    // Not the same number as the list index: index 9 has band class 8, index 11 has class 10.
    int bandClass;
  } cases[] = {
      {0, SecAddrCDMA2KCellSig, 0},  {1, SecAddrCDMA2KCellSig, 0}, {2, SecAddrCDMA2KPCSSig, 1},
      {6, SecAddrCDMA2K450Sig, 5},   {7, SecAddrCDMA2KIMT2KSig, 6}, {9, SecAddrCDMA2KPCSSig, 8},
      {11, SecAddrCDMA2KCellSig, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer; a null here ends
    // the test instead of crashing it.
    ASSERT_NE(BandAt(c.index), nullptr);
    EXPECT_EQ(BandAt(c.index)->bandClass, c.bandClass);
    // Asks all four groups for each band, so a band served by a second group fails just as one
    // missing from its own does.
    for (int group : {SecAddrCDMA2KCellSig, SecAddrCDMA2KPCSSig, SecAddrCDMA2K450Sig, SecAddrCDMA2KIMT2KSig})
      EXPECT_EQ(GroupServesBand(group, c.index), group == c.group) << group;
  }
  // A band from outside the list indexes nothing and belongs to no group.
  for (int index : {-1, 12, 1000}) {
    EXPECT_EQ(BandAt(index), nullptr);
    EXPECT_FALSE(GroupServesBand(SecAddrCDMA2KCellSig, index));
  }
}

TEST(CdmaCall, SignallingGroupOfAnAddress) {
  SubModuleLink link;
  // With each slot at -1 first, only the two addresses set below can match, whatever the table
  // starts with.
  for (int& a : link.SecAddressTable) a = -1;
  link.SecAddressTable[SecAddrCDMA2KPCSSig] = 11;
  link.SecAddressTable[SecAddrCDMA2KPCSNSig] = 12;
  EXPECT_EQ(SignallingGroupOf(link, 11), SecAddrCDMA2KPCSSig);
  EXPECT_EQ(SignallingGroupOf(link, 12), -1);  // a non-signalling group
  EXPECT_EQ(SignallingGroupOf(link, -1), -1);  // the groups the tester lacks are -1: no match
  EXPECT_EQ(SignallingGroupOf(link, 0), -1);
}

// The tester's standard words name band classes; the cellular words, and any word the list lacks, are 0.
TEST(CdmaCall, BandClassOfTheStandardWord) {
  // The last two rows pin an exact match: lower-case "napc" and "NAPC " with a trailing blank both
  // give 0, not the 1 of "NAPC".
  const std::pair<const char*, int> cases[] = {{"USC", 0}, {"KCEL", 0}, {"NAPC", 1}, {"TACS", 2}, {"JTAC", 3},
                                               {"KPCS", 4}, {"N45T", 5}, {"IM2K", 6}, {"NA7C", 7}, {"B18M", 8},
                                               {"NA9C", 9}, {"NA8S", 10}, {"", 0}, {"napc", 0}, {"NAPC ", 0}};
  for (const auto& [word, bandClass] : cases) EXPECT_EQ(BandClassOfStandard(word), bandClass) << word;
}

// Step 0 of the call set-ups: the band's group, the running one when it serves the band, or why not.
TEST(CdmaCall, ChoosesTheSignallingGroupOfABand) {
  const struct {
    const char* name;
    int band;
    // The CurrentSecAddress before the call; 0 stands for no address in use yet, as the New and
    // Missing rows show.
    int current;
    bool pcsMissing;
    GroupChoice choice;
    // Changes only for New, where 0 becomes 11; Reuse and the three refusals leave the address as
    // it was.
    int address;  // CurrentSecAddress after it
  } cases[] = {
      {"new on PCS", 2, 0, false, GroupChoice::New, 11},
      {"PCS again", 5, 11, false, GroupChoice::Reuse, 11},
      {"BC8 is PCS", 9, 11, false, GroupChoice::Reuse, 11},
      {"Cell does not serve PCS", 2, 10, false, GroupChoice::Mismatch, 10},
      {"no cdma2000 group", 0, 5, false, GroupChoice::WrongState, 5},
      {"-1 while the tester lacks PCS", 2, -1, true, GroupChoice::WrongState, -1},
      {"PCS missing", 2, 0, true, GroupChoice::Missing, 0},
      {"band above the list", 12, 0, false, GroupChoice::Mismatch, 0},
      {"negative band", -1, 11, false, GroupChoice::Mismatch, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    for (int& a : link.SecAddressTable) a = -1;
    link.SecAddressTable[SecAddrCDMA2KCellSig] = 10;
    // Leaving the slot at -1 matters for the row whose current address is also -1: the two are
    // equal, yet this must give WrongState and not Reuse.
    if (!c.pcsMissing) link.SecAddressTable[SecAddrCDMA2KPCSSig] = 11;
    link.CurrentSecAddress = c.current;
    EXPECT_EQ(ChooseSignallingGroup(link, c.band), c.choice);
    EXPECT_EQ(link.CurrentSecAddress, c.address);
  }
}

TEST(CdmaCall, RfPathCommandsByConnector) {
  // Losses go out with one decimal, so 1.04 becomes 1.0. With false as second argument the two
  // STAT commands that select the connector come before the losses; with true they are left out.
  EXPECT_EQ(RfPathCommands(0, false, 1.04, -2.0),
            (std::vector<std::string>{"INP:STAT RF1", "OUTP:STAT RF1", "SENS:CORR:LOSS:INP1 1.0",
                                      "SENS:CORR:LOSS:OUTP1 -2.0"}));
  // Any connector but 0 is RF2; a kept connection keeps its connector.
  EXPECT_EQ(RfPathCommands(7, true, 0.0, 0.5),
            (std::vector<std::string>{"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.5"}));
}

TEST(CdmaCall, ServiceOptionsMapListPositionsAndNumbers) {
  // Indexed by option, holding its place in the list. Option 6 stands at position 2, which moves
  // options 2 to 5 one place down, to 3 to 6. The loop reads one entry per option, so this array
  // must grow with kServiceOptionCount.
  const int positions[] = {0, 1, 3, 4, 5, 6, 2, 7, 8, 9};
  for (int i = 0; i < kServiceOptionCount; ++i) {
    EXPECT_EQ(PositionOfServiceOption(i), positions[i]) << i;
    // The way back from position to option must undo the table above, and the option's number must
    // lead to the same index; two options sharing a number would fail here.
    EXPECT_EQ(ServiceOptionAtPosition(positions[i]), i) << i;
    EXPECT_EQ(ServiceOptionIndexOfNumber(ServiceOptionAt(i)->number), i) << i;
  }
  EXPECT_EQ(PositionOfServiceOption(10), -1);
  // The argument is a service option's number, not its index: 4 is a valid index but no number in
  // the list.
  EXPECT_EQ(ServiceOptionIndexOfNumber(4), -1);
  // Positions 0 to 19 are therefore valid, and the command tests use 19 as the last pair. Position
  // 10, checked next, is the default of Traffic::Settings and appears there as RC 3,3.
  EXPECT_EQ(RcTexts(RcTable::Type3).size(), 20u);
  EXPECT_EQ(RcTexts(RcTable::Type3)[10], "F 3 / R 3");
  EXPECT_EQ(RcTexts(RcTable::Type2)[1], "F 2 / R 4");
}

// Owns the data blocks that a ServiceSettings only points to. Tests change single fields and then
// build the settings, so each case states just what differs from the defaults.
struct Traffic {
  // These defaults give RAND, CBFR 2, TXON 1 and TXOF 0 in both directions; no PATT command
  // appears until a test sets a pattern generation to 1.
  FchTestData fch{0, 0, 2, 2, 165, 165, 0, 1, 0, 1};
  // Both channels start disabled, so each adds nothing but its ENAB OFF; the other values are sent
  // once ForwardEnable is 1.
  SchTestChannel sch[2] = {{0, 0, {}, {0, 0, 0, 0, 2, 2, 165, 165, 0, 1, 0, 1, 1, 1}},
                           {0, 0, {}, {0, 0, 0, 0, 2, 2, 165, 165, 0, 1, 0, 1, 1, 1}}};
  SchPacketChannel packet[2] = {{0, 0, {}, 0, 0, 1, 1}, {0, 0, {}, 0, 0, 1, 1}};
  // Sent as the forward IPAD, and the ms bytes below as the reverse one, in decimal with commas.
  uint8_t bs[4] = {192, 168, 1, 2};
  uint8_t ms[4] = {192, 168, 1, 1};
  // Which of the three RC positions counts depends on the option: the cases show rc1 for options
  // 0, 2 and 6, rc2 for option 1 and rc3 for options 7 and 8.
  ServiceSettings Settings(int option, int frameRate = 0, int rc1 = 0, int rc2 = 0, int rc3 = 10) const {
    // The result points into this object, which must outlive it.
    return {option, frameRate, {rc1, rc2, rc3, 0}, &fch, {&sch[0], &sch[1]}, {&packet[0], &packet[1]}, bs, ms};
  }
};

TEST(CdmaCall, ServiceOptionCommandsOfEachClass) {
  // Declared before the table because the settings in each row keep pointers to it.
  Traffic t;
  const std::string td = "CONF:SCON:SCL1:TDAT:S32D:";
  const std::string pd = "CONF:SCON:SCL1:PDAT:S33D:";
  // Frame rates 0 to 3 give FULL, HALF, QUAR and EIGH. A rate or RC position outside its table
  // drops that one command and keeps the rest, while an unknown option drops them all. A null
  // channel pointer leaves out that channel's commands entirely, even its ENAB OFF.
  const struct {
    const char* name;
    ServiceSettings settings;
    Commands commands;
  } cases[] = {
      {"speech 1, the defaults",
       t.Settings(2),
       {"CONF:SCON:SCL1:SERV SPE", "CONF:SCON:SCL1:SPE:SOPT S01D", "CONF:SCON:SCL1:SPE:S01D:FCH:RC 1,1"}},
      {"loopback 9 at half rate, second pair",
       t.Settings(1, 1, 0, 1),
       {"CONF:SCON:SCL1:SERV  LOOP", "CONF:SCON:SCL1:LOOP:SOPT S09D", "CONF:SCON:SCL1:LOOP:S09D:FCH:RC 2,4",
        "CONF:SCON:SCL1:LOOP:S09D:FCH:FRAT HALF"}},
      {"loopback 2 at full rate",
       t.Settings(0, 0),
       {"CONF:SCON:SCL1:SERV  LOOP", "CONF:SCON:SCL1:LOOP:SOPT S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1,1",
        "CONF:SCON:SCL1:LOOP:S02D:FCH:FRAT FULL"}},
      {"loopback 9 at eighth rate",
       t.Settings(1, 3),
       {"CONF:SCON:SCL1:SERV  LOOP", "CONF:SCON:SCL1:LOOP:SOPT S09D", "CONF:SCON:SCL1:LOOP:S09D:FCH:RC 2,2",
        "CONF:SCON:SCL1:LOOP:S09D:FCH:FRAT EIGH"}},
      {"loopback 55 at quarter rate",
       t.Settings(6, 2),
       {"CONF:SCON:SCL1:SERV  LOOP", "CONF:SCON:SCL1:LOOP:SOPT S55D", "CONF:SCON:SCL1:LOOP:S55D:FCH:RC 1,1",
        "CONF:SCON:SCL1:LOOP:S55D:FCH:FRAT QUAR"}},
      {"a frame rate below the list sends none",
       t.Settings(1, -1),
       {"CONF:SCON:SCL1:SERV  LOOP", "CONF:SCON:SCL1:LOOP:SOPT S09D", "CONF:SCON:SCL1:LOOP:S09D:FCH:RC 2,2"}},
      {"loopback 55 with a frame rate and a pair outside their tables",
       t.Settings(6, 4, 6),
       {"CONF:SCON:SCL1:SERV  LOOP", "CONF:SCON:SCL1:LOOP:SOPT S55D"}},
      {"messaging: the class alone", t.Settings(9), {"CONF:SCON:SCL1:SERV WMT"}},
      {"packet data without the first supplemental channel",
       {8, 0, {0, 0, 19, 0}, &t.fch, {&t.sch[0], &t.sch[1]}, {nullptr, &t.packet[1]}, t.bs, t.ms},
       {"CONF:SCON:SCL1:SERV PDAT", "CONF:SCON:SCL1:PDAT:SOPT S33D", pd + "FSC:RC 5,4", pd + "SCH:ONE:FORW:ENAB OFF",
        pd + "FORW:IPAD 192,168,1,2", pd + "REV:IPAD 192,168,1,1"}},
      {"an option outside the list sends nothing", t.Settings(10), {}},
      {"test data with the defaults",
       t.Settings(7),
       {"CONF:SCON:SCL1:SERV TDAT", "CONF:SCON:SCL1:TDAT:SOPT S32D", td + "FSC:RC 3,3", td + "FCH:FORW:PGEN RAND",
        td + "FCH:REV:PGEN RAND", td + "FCH:FORW:CBFR 2", td + "FCH:REV:CBFR 2", td + "FCH:FORW:TXON 1",
        td + "FCH:REV:TXON 1", td + "FCH:FORW:TXOF 0", td + "FCH:REV:TXOF 0", td + "SCH:ZERO:FORW:ENAB OFF",
        td + "SCH:ONE:FORW:ENAB OFF"}},
      {"packet data with the defaults",
       t.Settings(8, 0, 0, 0, 19),
       {"CONF:SCON:SCL1:SERV PDAT", "CONF:SCON:SCL1:PDAT:SOPT S33D", pd + "FSC:RC 5,4", pd + "SCH:ZERO:FORW:ENAB OFF",
        pd + "SCH:ONE:FORW:ENAB OFF", pd + "FORW:IPAD 192,168,1,2", pd + "REV:IPAD 192,168,1,1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole lists, so an extra, missing or reordered command fails, as does a changed
    // blank, such as the two before LOOP.
    EXPECT_EQ(ServiceOptionCommands(c.settings), c.commands);
  }
}

TEST(CdmaCall, TrafficSettingsOfTheSupplementalChannels) {
  const std::string td = "CONF:SCON:SCL1:TDAT:S32D:";
  const std::string pd = "CONF:SCON:SCL1:PDAT:S33D:";
  auto tail = [](const Commands& all, size_t from, size_t count) {
    // Clamping the end turns a list that is too short into a readable mismatch instead of a read
    // past its end: with 5 commands and from 11, the end is 5 and the result is empty.
    const size_t end = std::min(all.size(), from + count);
    return from < end ? Commands(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(end)) : Commands{};
  };
  {
    SCOPED_TRACE("a fixed forward pattern on the fundamental channel");
    Traffic t;
    t.fch.ForwardPatternGeneration = 1;
    // 90 is 5A in hexadecimal, the form PATT sends. The pattern follows its own direction's PGEN,
    // at index 3 after SERV, SOPT and FSC:RC.
    t.fch.ForwardPattern = 90;
    const Commands all = ServiceOptionCommands(t.Settings(7));
    EXPECT_EQ(tail(all, 3, 3), (Commands{td + "FCH:FORW:PGEN FIX", td + "FCH:FORW:PATT 5A", td + "FCH:REV:PGEN RAND"}));
  }
  {
    SCOPED_TRACE("SCH0 on: forward count on the reverse command first, a count of 3 sends nothing");
    Traffic t;
    t.sch[0].ForwardEnable = 1;
    t.sch[0].Data.ReversePatternGeneration = 1;
    t.sch[0].Data.ReversePattern = 0xA5;
    t.sch[0].Data.ForwardFrameType = 1;
    // Outside the frame types, so no REV:FRTY is expected, while the forward type 1 goes out as
    // FRTY 2, one higher than stored.
    t.sch[0].Data.ReverseFrameType = 7;
    t.sch[0].Data.ForwardMuxPdus = 4;
    t.sch[0].Data.ReverseMuxPdus = 3;
    const Commands all = ServiceOptionCommands(t.Settings(7));
    const std::string z = td + "SCH:ZERO:";
    // Index 11 is the first command after the three of the option and the eight of the fundamental
    // channel.
    EXPECT_EQ(tail(all, 11, 13),
              (Commands{z + "FORW:ENAB ON", z + "FORW:PGEN RAND", z + "REV:PGEN FIX", z + "REV:PATT A5",
                        z + "FORW:CBFR 2", z + "REV:CBFR 2", z + "FORW:TXON 1", z + "REV:TXON 1", z + "FORW:TXOF 0",
                        z + "REV:TXOF 0", z + "FORW:FRTY 2", z + "REV:MPPL 4", td + "SCH:ONE:FORW:ENAB OFF"}));
    // 11 commands before the window and 13 in it; tail cuts off anything later, so only this line
    // would notice a surplus command at the end.
    EXPECT_EQ(all.size(), 24u);
  }
  {
    SCOPED_TRACE("packet data SCH1 on");
    Traffic t;
    t.packet[1].ForwardEnable = 1;
    t.packet[1].ReverseFrameType = 1;
    t.packet[1].ForwardMuxPdus = 2;
    t.packet[1].ReverseMuxPdus = 8;
    const Commands all = ServiceOptionCommands(t.Settings(8));
    const std::string o = pd + "SCH:ONE:";
    // Index 4 follows SERV, SOPT, FSC:RC and the ENAB OFF of SCH0. The untouched forward frame
    // type 0 is sent as 1, and the reverse 1 as 2.
    EXPECT_EQ(tail(all, 4, 5), (Commands{o + "FORW:ENAB ON", o + "FORW:FRTY 1", o + "REV:FRTY 2", o + "REV:MPPL 2",
                                         o + "REV:MPPL 8"}));
  }
}

// The first two characters become a manufacturer code of three decimal digits, the rest a serial
// number padded to at least eight. A larger serial simply runs longer: FFFFFFFF gives ten digits
// after 255, 13 characters in all.
TEST(CdmaCall, Hex2DecGivesManufacturerAndSerialInDecimal) {
  const struct {
    const char* text;
    const char* decimal;
  } cases[] = {
      {"9F1A2B3C4D", "159439041101"},   // 9F, 1A2B3C4D
      {"00000001", "00000000001"},
      {"FFFFFFFFFF", "2554294967295"},  // the serial in 32 bits: no sign
      {"A5123456789", "165591751049"},    // only the last eight serial digits count
      {"9f1a", "00900000001"},          // lower case takes no digit position
      {"A010", "16000000016"},          // a zero takes its digit position
      {"A5", "16500000000"},             // a manufacturer code and an empty serial number
      {"A", ""},                         // no manufacturer code
      {"", ""},
      {"0123456789012345678901234567890123456789012345678901234567890123", ""},  // 64 characters
  };
  for (const auto& c : cases) EXPECT_EQ(Hex2Dec(c.text), c.decimal) << c.text;
}

TEST(CdmaCall, TextRules) {
  // Keeps the leading hexadecimal digits of either case and stops at the first other character, so
  // a bad first character leaves an empty text.
  EXPECT_EQ(HexPatternPrefix("1G"), "1");
  EXPECT_EQ(HexPatternPrefix("g5"), "");
  EXPECT_EQ(HexPatternPrefix("a5"), "a5");
  // An empty text passes, so a caller that needs a number has to test for emptiness itself.
  for (const char* ok : {"", "000000000001", "123456789012345"}) EXPECT_TRUE(IsDigitText(ok)) << ok;
  for (const char* bad : {"12'3", "12\"3", "12;3", "12\r", "12\n", "12A"}) EXPECT_FALSE(IsDigitText(bad)) << bad;
}

}  // namespace
