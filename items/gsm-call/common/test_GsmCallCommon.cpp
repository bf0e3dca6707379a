// Tables for the shared GSM/GPRS call code: IMEI check digits and serial forms, slot lists, bands, coding words, bars and the Multi Slot dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GsmCallCommon.h"
#include "SlotDialog.ids.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace {

using kav::dlg::DialogSession;
using kav::gsmcall::MultiSlotValues;
using kav::gsmcall::SlotDialogKind;
namespace slotid = kav::gsmcall::slotid;

// The expected digits follow the Luhn sum over the fourteen digits of tac, fac and snr: every
// second digit is doubled and the digits of the product are added. For 12345678123456 the doubled
// digits give 37 and the others 25, so 62 needs 8 to reach the next ten. For 12345678000001 the
// sum is 40, and the digit must then be 0, not 10.
TEST(GsmCallIdentity, CheckDigitsAndTheFourSerialForms) {
  struct Case {
    // The text pads tac to six digits, fac to two, snr to six and svn to two, so svn 5 reads "05".
    // The svn has no part in the check digit.
    uint32_t tac, fac, snr, svn;
    int checkDigit;
    const char* neither;
    const char* withCd;
    const char* withSvn;
    // With both parts asked for, the check digit stands before the svn: "12345678-123456-8-00".
    const char* both;
  } cases[] = {
      {123456, 78, 123456, 0, 8, "12345678-123456", "12345678-123456-8", "12345678-123456-00", "12345678-123456-8-00"},
      {123456, 78, 0, 5, 2, "12345678-000000", "12345678-000000-2", "12345678-000000-05", "12345678-000000-2-05"},
      // leading zeros of a small serial number count as digits
      {123456, 78, 1, 12, 0, "12345678-000001", "12345678-000001-0", "12345678-000001-12", "12345678-000001-0-12"},
      {490154, 20, 323751, 3, 8, "49015420-323751", "49015420-323751-8", "49015420-323751-03", "49015420-323751-8-03"},
      // wider than its six digits: the digit covers the first fourteen characters only
      {99999999, 99, 999999, 1, 4, "9999999999-999999", "9999999999-999999-4", "9999999999-999999-01",
       "9999999999-999999-4-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neither);
    // The last row tells whether the digit stops after fourteen characters: fourteen nines sum to
    // 126 and give 4, while all sixteen would sum to 144 and give 6.
    EXPECT_EQ(kav::gsmcall::ImeiCheckDigit(c.tac, c.fac, c.snr), c.checkDigit);
    EXPECT_EQ(kav::gsmcall::SerialNumberText(c.tac, c.fac, c.snr, c.svn, false, false), c.neither);
    EXPECT_EQ(kav::gsmcall::SerialNumberText(c.tac, c.fac, c.snr, c.svn, true, false), c.withCd);
    EXPECT_EQ(kav::gsmcall::SerialNumberText(c.tac, c.fac, c.snr, c.svn, false, true), c.withSvn);
    EXPECT_EQ(kav::gsmcall::SerialNumberText(c.tac, c.fac, c.snr, c.svn, true, true), c.both);
  }
}

// The first number is padded to three digits and the second to at least two, so 1 becomes "01"
// while 123 keeps its three digits.
TEST(GsmCallIdentity, SubscriberTextAndLookupCode) {
  EXPECT_EQ(kav::gsmcall::SubscriberIdText(262, 1, "123456789"), "262-01-123456789");
  EXPECT_EQ(kav::gsmcall::SubscriberIdText(0, 0, "1000000095"), "000-00-1000000095");
  // An empty subscriber number still leaves the dash in front of it.
  EXPECT_EQ(kav::gsmcall::SubscriberIdText(1, 123, ""), "001-123-");
  EXPECT_EQ(kav::gsmcall::TacLookupCode(123456, 78), 12345678L);
  // The lookup code is tac * 100 + fac, so 1 and 2 give 102 and the fac keeps two places even when
  // it is a single digit.
  EXPECT_EQ(kav::gsmcall::TacLookupCode(1, 2), 102L);
}

// A read-back skips a setting only when the tester gave the very value: "NAN", a text, an empty or missing part and a
// number that is not finite never match, not even a setting of 0.
TEST(GsmCallAnswers, ReadBackMatchesOnlyAGivenValue) {
  const struct {
    const char* name;
    kav::StringList parts;
    // The index counts from 0: in {"62", "NAN", "5"} index 2 picks "5", and index 1 of a one-part
    // answer is the missing part.
    size_t k;
    double set;
    // The two readings can differ for one answer: "3.7" against 3 fails as a number but matches as
    // an integer, because the fraction is cut off.
    bool asNumber, asInt;
  } cases[] = {
      {"the set value", {"-85.5"}, 0, -85.5, true, true},
      {"a slot as an integer", {"3"}, 0, 3, true, true},
      {"an integer read as atoi reads it", {"3.7"}, 0, 3, false, true},
      {"another value", {"4"}, 0, 3, false, false},
      {"zero given", {"0"}, 0, 0, true, true},
      {"NAN is no zero", {"NAN"}, 0, 0, false, false},
      {"a text is no zero", {"ERR"}, 0, 0, false, false},
      {"an empty part is no zero", {""}, 0, 0, false, false},
      {"a missing part is no zero", {"0"}, 1, 0, false, false},
      {"an infinite number is no zero", {"-1e999"}, 0, 0, false, false},
      {"the part asked for", {"62", "NAN", "5"}, 2, 5, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kav::gsmcall::ReadsBack(c.parts, c.k, c.set), c.asNumber);
    // The cast cuts the setting towards zero just as the integer reading cuts the answer, so the
    // row with -85.5 compares -85 with -85 and matches.
    EXPECT_EQ(kav::gsmcall::ReadsBackInt(c.parts, c.k, static_cast<int64_t>(c.set)), c.asInt);
  }
}

// The second argument of BcchModeSlotList says whether slots 0, 1 and 7 may be used. With false
// they read OFF whatever their flags hold; slots 2 to 6 follow their flags in both cases.
TEST(GsmCallSlots, OnOffListsAndTheControlChannelRule) {
  const uint8_t slot3[8] = {0, 0, 0, 1, 0, 0, 0, 0};
  const uint8_t all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const int32_t words[8] = {1, 5, 0, 1, 1, 0, 0, -1};  // any non-zero word is set
  const uint8_t bytes[8] = {2, 0, 0, 1, 0, 0, 1, 255};  // flag bytes: any non-zero byte is set
  // The remaining seven elements of the initialiser are zero, so just slot 0 may come out as ON.
  const uint8_t odd[8] = {2};  // a byte from a file that is neither 0 nor 1
  struct Case {
    const char* what;
    // The lists are built while the table is initialised, so the loop below has nothing left to do
    // but compare them.
    std::string list;
    const char* expected;
  } cases[] = {
      {"defaults", kav::gsmcall::OnOffList(slot3), "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF"},
      {"all, every slot as it stands", kav::gsmcall::OnOffList(all), "ON,ON,ON,ON,ON,ON,ON,ON"},
      {"words", kav::gsmcall::OnOffList(words), "ON,ON,OFF,ON,ON,OFF,OFF,ON"},
      {"a byte of 2", kav::gsmcall::OnOffList(odd), "ON,OFF,OFF,OFF,OFF,OFF,OFF,OFF"},
      {"BATC: slots 0, 1 and 7 off", kav::gsmcall::BcchModeSlotList(all, false), "OFF,OFF,ON,ON,ON,ON,ON,OFF"},
      {"not BATC: as the flags say", kav::gsmcall::BcchModeSlotList(all, true), "ON,ON,ON,ON,ON,ON,ON,ON"},
      {"words, BATC", kav::gsmcall::BcchModeSlotList(words, false), "OFF,OFF,OFF,ON,ON,OFF,OFF,OFF"},
      {"words, not BATC", kav::gsmcall::BcchModeSlotList(words, true), "ON,ON,OFF,ON,ON,OFF,OFF,ON"},
      {"defaults, BATC", kav::gsmcall::BcchModeSlotList(slot3, false), "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF"},
      {"flag bytes", kav::gsmcall::OnOffList(bytes), "ON,OFF,OFF,ON,OFF,OFF,ON,ON"},
      {"flag bytes, BATC", kav::gsmcall::BcchModeSlotList(bytes, false), "OFF,OFF,OFF,ON,OFF,OFF,ON,OFF"},
      {"flag bytes, not BATC", kav::gsmcall::BcchModeSlotList(bytes, true), "ON,OFF,OFF,ON,OFF,OFF,ON,ON"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.list, c.expected) << c.what;
}

// The index runs from 0 to 4 for GSM 400, 850, 900, 1800 and 1900. An index on either side of that
// range gives band number 0 and -1 for both channels.
TEST(GsmCallBands, BandToGroupNumberAndProposedChannels) {
  SubModuleLink link;
  // With -1 in the whole table first, a band without an address of its own can be told from the
  // two set below. Networks 0, 1 and 4 are expected to return -1.
  std::fill(std::begin(link.SecAddressTable), std::end(link.SecAddressTable), -1);
  link.SecAddressTable[SecAddrGSM900Sig] = 6;
  link.SecAddressTable[SecAddrGSM1800Sig] = 8;
  struct Case {
    int32_t network;
    int address;
    int number;
    int32_t bcch, tch;
  } cases[] = {
      {0, -1, 400, 270, 275}, {1, -1, 850, 162, 192}, {2, 6, 900, 32, 62}, {3, 8, 1800, 735, 740},
      {4, -1, 1900, 600, 610}, {5, -1, 0, -1, -1},    {-1, -1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    EXPECT_EQ(kav::gsmcall::GsmSignallingAddress(link, c.network), c.address);
    EXPECT_EQ(kav::gsmcall::GsmBandNumber(c.network), c.number);
    EXPECT_EQ(kav::gsmcall::ChannelsForBand(c.network).bcch, c.bcch);
    EXPECT_EQ(kav::gsmcall::ChannelsForBand(c.network).tch, c.tch);
  }
}

// Values 0 to 3 stand for CS1 to CS4 and 4 to 12 for MCS1 to MCS9, so the MCS number is the value
// less 3. A value outside 0 to 12 gives an empty word.
TEST(GsmCallCoding, CodingSchemeWords) {
  const std::vector<std::pair<int32_t, const char*>> cases = {
      {0, "CS1"}, {3, "CS4"}, {4, "MCS1"}, {5, "MCS2"}, {12, "MCS9"}, {13, ""}, {-1, ""}, {1000, ""}};
  for (const auto& [value, word] : cases) EXPECT_EQ(kav::gsmcall::CodingSchemeWord(value), word) << value;
}

// A downlink bar has 0 dB at its middle, position 50, and the largest magnitude among the eight
// levels at its ends. With 10 dB as the largest, 5 dB stands at 50 + 50 * 5 / 10 = 75; with 20 dB
// as the largest, -10 dB stands at 25.
TEST(GsmCallBars, DownlinkScaleAndUplinkLevels) {
  const double within[8] = {0.0, -10.0, 10.0, 5.0, -5.0, 0.0, 0.0, 0.0};
  const std::vector<std::pair<int, int32_t>> withinCases = {{0, 50}, {1, 0}, {2, 100}, {3, 75}, {4, 25}};
  for (const auto& [slot, position] : withinCases) EXPECT_EQ(kav::gsmcall::DownlinkBarPosition(within, slot), position);
  // One level of -20 dB widens the scale of all eight bars to ±20 dB.
  const double wide[8] = {0.0, -20.0, -10.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(kav::gsmcall::DownlinkBarPosition(wide, 1), 0);
  EXPECT_EQ(kav::gsmcall::DownlinkBarPosition(wide, 0), 50);
  EXPECT_EQ(kav::gsmcall::DownlinkBarPosition(wide, 2), 25);
  // A level that is not a number or is infinite must not reach the conversion to an integer
  // position, which C++ leaves undefined for such values. The expected result is position 0, as
  // for slot 8, which lies past the array.
  const double broken[8] = {NAN, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, INFINITY};  // from a damaged file
  EXPECT_EQ(kav::gsmcall::DownlinkBarPosition(broken, 0), 0);
  EXPECT_EQ(kav::gsmcall::DownlinkBarPosition(broken, 8), 0);

  // The rows fit dBm = 39 - 2 * pcl: 15 gives 9 dBm and 31 gives -23 dBm. The position may pass
  // 100, since pcl 0 with its 39 dBm stands at 101.
  struct Uplink {
    int32_t pcl;
    int32_t dbm;
    int32_t position;
  } uplinks[] = {{5, 29, 85}, {15, 9, 53}, {19, 1, 41}, {0, 39, 101}, {31, -23, 3}};
  for (const Uplink& u : uplinks) {
    SCOPED_TRACE(u.pcl);
    EXPECT_EQ(kav::gsmcall::UplinkDbm(u.pcl), u.dbm);
    EXPECT_EQ(kav::gsmcall::UplinkBarPosition(u.dbm), u.position);
  }
  // A fraction is used in full: 39 - 2 * 2.5 = 34. Cutting it to 2 first would give 35.
  EXPECT_EQ(kav::gsmcall::UplinkDbm(2.5), 34);
  EXPECT_EQ(kav::gsmcall::UplinkBarPosition(34), 93);
  // The plain result would be near -4000000000, below what 32 bits can hold, so the lowest 32-bit
  // integer is expected in place of a wrapped value.
  EXPECT_EQ(kav::gsmcall::UplinkDbm(2000000000), INT32_MIN) << "held within the integers";
}

// The common starting point of the slot and dialog tests: slot 3 is the main timeslot and the one
// slot switched on, and mode 0 locks slots 0, 1 and 7. The expected bar positions below rest on
// these numbers, so a change here moves them.
MultiSlotValues Defaults() {
  MultiSlotValues v;
  v.downlinkEnabled[3] = 1;
  v.uplinkEnabled[3] = 1;
  // The -20 dB entries set the scale to ±20 dB: slots 0 and 3 with 0 dB stand at 50, the others at
  // 0.
  const double levels[8] = {0.0, -20.0, -20.0, 0.0, -20.0, -20.0, -20.0, -20.0};
  std::copy(std::begin(levels), std::end(levels), v.downlinkLevel);
  // The two uplink arrays hold different settings on purpose, so a bar shows which one was read:
  // pcl 15 gives 9 dBm and position 53, gamma 3.0 gives 33 dBm and position 92.
  std::fill(std::begin(v.uplinkPcl), std::end(v.uplinkPcl), 15);
  std::fill(std::begin(v.uplinkGamma), std::end(v.uplinkGamma), 3.0);
  v.mainTimeslot = 3;
  v.trafficChannel = 62;
  v.referenceLevel = -85.0;
  v.multislotMode = 0;
  return v;
}

// The mode decides first for slots 0, 1 and 7, then the main timeslot, then the enable flag. In
// mode 0 of the multi slot dialogs slot 0 downlink has the BCCH colour, and the other bars of
// those slots tested here are gone even if the slot is switched on.
TEST(GsmCallBars, SlotColoursByModeMainTimeslotAndEnable) {
  using kav::dlg::kNoBar;
  using kav::gsmcall::kBcchSlotColor;
  using kav::gsmcall::kMainSlotColor;
  using kav::gsmcall::kSlotOffColor;
  using kav::gsmcall::kSlotOnColor;
  MultiSlotValues v = Defaults();
  // These three slots are switched on besides slot 3, so that the rows for slots 1 and 7 show the
  // mode hiding an enabled slot and the row for slot 5 shows the plain "on" colour.
  v.downlinkEnabled[1] = 1;
  v.uplinkEnabled[7] = 1;
  v.downlinkEnabled[5] = 1;
  struct Case {
    SlotDialogKind kind;
    int32_t mode;
    int slot;
    bool downlink;
    uint32_t color;
    // A disabled downlink slot keeps the height of its level, as slot 0 in mode 1 does with 50,
    // whereas a disabled uplink slot falls to 0.
    int32_t position;
  } cases[] = {
      {SlotDialogKind::GsmMultiSlot, 0, 0, true, kBcchSlotColor, 50},
      {SlotDialogKind::GsmMultiSlot, 0, 1, true, kNoBar, 0},
      {SlotDialogKind::GsmMultiSlot, 0, 7, false, kNoBar, 53},
      {SlotDialogKind::GsmMultiSlot, 0, 0, false, kNoBar, 0},
      {SlotDialogKind::GsmMultiSlot, 1, 0, true, kSlotOffColor, 50},
      {SlotDialogKind::GsmMultiSlot, 1, 1, true, kSlotOnColor, 0},
      {SlotDialogKind::GsmMultiSlot, 1, 7, false, kSlotOnColor, 53},
      {SlotDialogKind::GsmMultiSlot, -1, 1, true, kSlotOnColor, 0},
      {SlotDialogKind::GprsMultiSlot, 0, 0, true, kBcchSlotColor, 50},
      {SlotDialogKind::GsmMultiSlot, 0, 3, true, kMainSlotColor, 50},
      {SlotDialogKind::GsmMultiSlot, 0, 3, false, kMainSlotColor, 53},
      {SlotDialogKind::GsmMultiSlot, 0, 5, true, kSlotOnColor, 0},
      {SlotDialogKind::GsmMultiSlot, 0, 4, false, kSlotOffColor, 0},  // a disabled uplink has no height
      // the call change dialogs have no mode: slots 0, 1 and 7 always show their colour
      {SlotDialogKind::GsmCallChange, 0, 0, true, kSlotOffColor, 50},
      {SlotDialogKind::GprsCallChange, 0, 7, false, kSlotOnColor, 92},  // gamma 3.0: 33 dBm
      {SlotDialogKind::GprsCallChange, 0, 1, true, kSlotOnColor, 0},
      // no slot outside 0..7 has a bar
      {SlotDialogKind::GsmMultiSlot, 1, 8, true, kNoBar, 0},
      {SlotDialogKind::GsmMultiSlot, 1, -1, false, kNoBar, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " mode " + std::to_string(c.mode) + " slot " +
                 std::to_string(c.slot) + (c.downlink ? " down" : " up"));
    // The values are shared by the rows; the mode is the one member that changes between them, so
    // it is set anew before each bar is computed.
    v.multislotMode = c.mode;
    const kav::dlg::LevelBarState bar = kav::gsmcall::SlotBar(v, c.kind, c.slot, c.downlink);
    EXPECT_EQ(bar.color, c.color);
    EXPECT_EQ(bar.position, c.position);
  }
  v.mainTimeslot = 1;  // outside 2 to 6: no slot is forced or drawn as the main one
  EXPECT_EQ(kav::gsmcall::SlotBar(v, SlotDialogKind::GsmCallChange, 1, true).color, kSlotOnColor);
}

// The dialog of each kind, driven as the operator would.
class SlotDialogTest : public ::testing::Test {
protected:
  // The dialogs find their host through this registration, so it has to be in place before a test
  // runs one.
  void SetUp() override { kav::SetDialogHost(&host_); }
  // GoogleTest destroys the fixture after TearDown, and host_ with it; without this call the
  // registration would keep a pointer to a dead object.
  void TearDown() override { kav::SetDialogHost(nullptr); }
  kav::ScriptedDialogHost host_;
};

// Three of the four kinds share dialog id 9001, so the id does not tell which controls a dialog
// has; that depends on the kind.
TEST_F(SlotDialogTest, EachKindHasItsControls) {
  struct Case {
    SlotDialogKind kind;
    int dialogId;
    // A dialog has either the mode list or the traffic channel field. The third flag covers both
    // the network list and the description, which come together.
    bool modeList, trafficChannel, gprsLists, cancel;
  } cases[] = {
      {SlotDialogKind::GsmMultiSlot, 7007, true, false, false, false},
      {SlotDialogKind::GprsMultiSlot, 9001, true, false, false, false},
      {SlotDialogKind::GprsCallChange, 9001, false, true, true, true},
      {SlotDialogKind::GsmCallChange, 9001, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialogId);
    const kav::dlg::DialogModel m = kav::gsmcall::MultiSlotDialog(nullptr, c.kind);
    EXPECT_EQ(m.DialogId(), c.dialogId);
    EXPECT_EQ(m.Find(slotid::kMultislotMode) != nullptr, c.modeList);
    EXPECT_EQ(m.Find(slotid::kTrafficChannel) != nullptr, c.trafficChannel);
    EXPECT_EQ(m.Find(slotid::kNetwork) != nullptr, c.gprsLists);
    EXPECT_EQ(m.Find(slotid::kDescription) != nullptr, c.gprsLists);
    EXPECT_EQ(m.Find(kav::IDCANCEL) != nullptr, c.cancel);
    for (int slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(m.Find(slotid::kDownlinkBar + slot)->kind, kav::dlg::ControlKind::LevelBar);
      EXPECT_EQ(m.Find(slotid::kUplinkBar + slot)->kind, kav::dlg::ControlKind::LevelBar);
      // The mode-list dialogs take the uplink value as an integer and the call change dialogs as a
      // decimal number, so "2.5" is refused in the first and accepted in the second.
      EXPECT_EQ(m.Find(slotid::kUplinkValue[slot])->kind,
                c.modeList ? kav::dlg::ControlKind::Int : kav::dlg::ControlKind::Double);
    }
  }
}

// The two directions are frames inside the MultiSlot frame; the description frame after them stands beside it.
TEST_F(SlotDialogTest, DownlinkAndUplinkStandInsideTheMultiSlotFrame) {
  for (SlotDialogKind kind : {SlotDialogKind::GsmMultiSlot, SlotDialogKind::GprsMultiSlot, SlotDialogKind::GprsCallChange,
                              SlotDialogKind::GsmCallChange}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const kav::dlg::DialogModel m = kav::gsmcall::MultiSlotDialog(nullptr, kind);
    MultiSlotValues values = Defaults();
    kav::dlg::DialogSession s(m, &values, sizeof values);
    // The frame holding a frame, by the frame's place among the controls.
    const auto outside = [&](const kav::dlg::Control* frame) -> const kav::dlg::Control* {
      if (frame == nullptr) return nullptr;
      // FrameAt wants a place in the control list and FrameOf returns a pointer, so the place is
      // found by comparing addresses. A negative answer from FrameAt means that no frame surrounds
      // the control.
      for (size_t i = 0; i < m.Controls().size(); ++i)
        if (&m.Controls()[i] == frame) return s.FrameAt(i) < 0 ? nullptr : &m.Controls()[static_cast<size_t>(s.FrameAt(i))];
      return nullptr;
    };
    // The first downlink box and the last uplink box are taken, so a frame that ends too early
    // would show up on the uplink side.
    const kav::dlg::Control* downlink = s.FrameOf(slotid::kDownlinkCheck);
    const kav::dlg::Control* uplink = s.FrameOf(slotid::kUplinkCheck + 7);
    // The texts are read through both pointers next, so the test has to stop here if one is null.
    ASSERT_TRUE(downlink != nullptr && uplink != nullptr);
    EXPECT_EQ(downlink->textId, IDS_MULTISLOT_DOWNLINK);
    EXPECT_EQ(uplink->textId, IDS_MULTISLOT_UPLINK);
    for (const kav::dlg::Control* direction : {downlink, uplink}) {
      const kav::dlg::Control* multiSlot = outside(direction);
      ASSERT_NE(multiSlot, nullptr);
      EXPECT_EQ(multiSlot->textId, IDS_MULTISLOT_GROUP);
      EXPECT_EQ(outside(multiSlot), nullptr);
    }
    // The description exists in the GPRS call change dialog; for the kinds without it the lookup
    // gives null and the block is skipped.
    if (const kav::dlg::Control* description = s.FrameOf(slotid::kDescription)) {
      EXPECT_EQ(description->textId, IDS_MULTISLOT_DESCRIPTION);
      EXPECT_EQ(outside(description), nullptr);
    }
    EXPECT_EQ(s.FrameOf(slotid::kMainTimeslot), nullptr);
  }
}

// Slots 2 to 6 can be the main timeslot. Entering one switches both of its boxes on and greys
// them; leaving it greys nothing any more but does not switch the slot off again.
TEST_F(SlotDialogTest, TheMainTimeslotIsForcedOnAndItsBoxesCannotBeCleared) {
  MultiSlotValues values = Defaults();
  values.uplinkEnabled[3] = 0;  // as a file may hold it
  const kav::dlg::DialogModel m = kav::gsmcall::MultiSlotDialog(nullptr, SlotDialogKind::GsmCallChange);
  DialogSession s(m, &values, sizeof values);
  EXPECT_TRUE(s.GetCheck(slotid::kUplinkCheck + 3)) << "forced when the dialog opens";
  EXPECT_FALSE(s.IsEnabled(slotid::kDownlinkCheck + 3));
  EXPECT_FALSE(s.IsEnabled(slotid::kUplinkCheck + 3));
  EXPECT_EQ(s.GetLevelBar(slotid::kUplinkBar + 3).color, kav::gsmcall::kMainSlotColor);
  s.SetText(slotid::kMainTimeslot, "5");
  EXPECT_TRUE(s.GetCheck(slotid::kDownlinkCheck + 5));
  EXPECT_TRUE(s.GetCheck(slotid::kUplinkCheck + 5));
  EXPECT_TRUE(s.IsEnabled(slotid::kDownlinkCheck + 3)) << "the old main timeslot is free again";
  EXPECT_TRUE(s.GetCheck(slotid::kDownlinkCheck + 3)) << "and stays switched on";
  // The level edit depends on whether the slot is on, not on whether its box can be clicked, so it
  // stays open for the main timeslot.
  EXPECT_TRUE(s.IsEnabled(slotid::kDownlinkLevel[5]));
  s.SetText(slotid::kMainTimeslot, "6");  // the last slot that can be the main one
  EXPECT_TRUE(s.GetCheck(slotid::kDownlinkCheck + 6));
  EXPECT_TRUE(s.GetCheck(slotid::kUplinkCheck + 6));
  s.SetText(slotid::kMainTimeslot, "7");  // forces nothing
  EXPECT_FALSE(s.GetCheck(slotid::kDownlinkCheck + 7));
  EXPECT_FALSE(s.GetCheck(slotid::kUplinkCheck + 7));
  s.SetText(slotid::kMainTimeslot, "1");  // forces nothing
  EXPECT_FALSE(s.GetCheck(slotid::kDownlinkCheck + 1));
  EXPECT_TRUE(s.IsEnabled(slotid::kDownlinkCheck + 5));
  // Slot 5 can be cleared now because the main timeslot moved to 1, a value that locks no slot.
  s.SetCheck(slotid::kDownlinkCheck + 5, false);
  EXPECT_FALSE(s.IsEnabled(slotid::kDownlinkLevel[5])) << "a level edit follows its slot";
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(values.mainTimeslot, 1);
  EXPECT_EQ(values.downlinkEnabled[5], 0);
  // The two directions are independent: clearing the downlink box of slot 5 leaves its uplink
  // switched on.
  EXPECT_EQ(values.uplinkEnabled[5], 1);
  // The file held 0 here. The box forced on at opening is what OK stores.
  EXPECT_EQ(values.uplinkEnabled[3], 1);
}

TEST_F(SlotDialogTest, BcchAndTchLocksSlotsZeroOneAndSevenOnlyInTheDialogsWithAModeList) {
  struct Case {
    SlotDialogKind kind;
    int32_t mode;
    bool edgeEditable;
  } cases[] = {
      {SlotDialogKind::GsmMultiSlot, 0, false}, {SlotDialogKind::GsmMultiSlot, 1, true},
      {SlotDialogKind::GprsMultiSlot, 0, false}, {SlotDialogKind::GprsMultiSlot, -1, true},
      {SlotDialogKind::GprsCallChange, 0, true}, {SlotDialogKind::GsmCallChange, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " mode " + std::to_string(c.mode));
    MultiSlotValues values = Defaults();
    values.multislotMode = c.mode;
    // The edge slots are switched on in both directions, so a greyed level edit can come from the
    // mode alone and not from a slot that is off.
    for (int slot : {0, 1, 7}) values.downlinkEnabled[slot] = values.uplinkEnabled[slot] = 1;
    const kav::dlg::DialogModel m = kav::gsmcall::MultiSlotDialog(nullptr, c.kind);
    DialogSession s(m, &values, sizeof values);
    for (int slot : {0, 1, 7}) {
      EXPECT_EQ(s.IsEnabled(slotid::kDownlinkCheck + slot), c.edgeEditable) << slot;
      EXPECT_EQ(s.IsEnabled(slotid::kUplinkCheck + slot), c.edgeEditable) << slot;
      EXPECT_EQ(s.IsEnabled(slotid::kDownlinkLevel[slot]), c.edgeEditable) << slot;
      EXPECT_EQ(s.IsEnabled(slotid::kUplinkValue[slot]), c.edgeEditable) << slot;
    }
    EXPECT_EQ(s.GetLevelBar(slotid::kDownlinkBar).color,
              c.edgeEditable ? kav::gsmcall::kSlotOnColor : kav::gsmcall::kBcchSlotColor);
    if (c.kind == SlotDialogKind::GsmMultiSlot && c.mode == 0) {
      s.Select(slotid::kMultislotMode, 1);  // "BCCH OR TCH" frees them at once
      EXPECT_TRUE(s.IsEnabled(slotid::kDownlinkCheck + 7));
      EXPECT_EQ(s.GetLevelBar(slotid::kUplinkBar + 7).color, kav::gsmcall::kSlotOnColor);
    }
  }
}

// The dialog redraws its bars on each edit but checks the number format at OK. Cancelling after a
// refused OK must leave the caller's values as they were.
TEST_F(SlotDialogTest, BarsFollowTheEditsAndBadNumbersAreRefused) {
  MultiSlotValues values = Defaults();
  // The copy is taken before the session exists, so the byte comparison at the end would also
  // notice a write made while the dialog opened.
  const MultiSlotValues original = values;
  const kav::dlg::DialogModel m = kav::gsmcall::MultiSlotDialog(nullptr, SlotDialogKind::GsmMultiSlot);
  DialogSession s(m, &values, sizeof values);
  EXPECT_EQ(s.GetText(slotid::kReferenceLevel), "-85");
  EXPECT_FALSE(s.IsEnabled(slotid::kReferenceLevel));
  EXPECT_EQ(s.GetLevelBar(slotid::kDownlinkBar + 4).position, 0);  // -20 dB on a ±20 dB scale
  s.SetText(slotid::kUplinkValue[3], "5");
  EXPECT_EQ(s.GetLevelBar(slotid::kUplinkBar + 3).position, 85);
  // The position of slot 4 changes although its own level does not: -20 dB of 40 dB is 50 - 25 =
  // 25, where it was 0 before.
  s.SetText(slotid::kDownlinkLevel[3], "-40");  // the scale widens to ±40 dB for every bar
  EXPECT_EQ(s.GetLevelBar(slotid::kDownlinkBar + 3).position, 0);
  EXPECT_EQ(s.GetLevelBar(slotid::kDownlinkBar + 4).position, 25);
  s.SetText(slotid::kUplinkValue[3], "2.5");
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.LastError(), "Please enter an integer.");
  // The focus goes to the field that was refused, so the operator lands on the value to correct.
  EXPECT_EQ(s.Focus(), slotid::kUplinkValue[3]);
  s.Click(kav::IDCANCEL);  // Escape: the dialog has no Cancel button of its own
  EXPECT_EQ(s.Result(), kav::IDCANCEL);
  EXPECT_EQ(std::memcmp(&values, &original, sizeof values), 0);
}

TEST_F(SlotDialogTest, TheGprsCallChangeDialogTakesNumbersWithDecimalsBandCodingAndDescription) {
  MultiSlotValues values = Defaults();
  values.networkIndex = 2;
  values.codingSchemeIndex = 0;
  std::strcpy(values.description, "Enter your description here");
  // The script is queued first and runs inside the RunMultiSlotDialog call below; its return is
  // what lets that call come back. The checks on control texts belong in here, because the session
  // ends with the dialog.
  host_.QueueDialog([](DialogSession& s) {
    EXPECT_EQ(s.GetText(slotid::kNetwork), "GSM 900");
    EXPECT_EQ(s.GetText(slotid::kCodingScheme), "CS1");
    EXPECT_EQ(s.GetText(slotid::kTrafficChannel), "62");
    s.SetText(slotid::kUplinkValue[3], "2.5");
    // Gamma 2.5 gives 34 dBm and position 93.
    EXPECT_EQ(s.GetLevelBar(slotid::kUplinkBar + 3).position, 93);
    s.Select(slotid::kNetwork, 3);
    // Entry 12 is the last coding scheme, MCS9.
    s.Select(slotid::kCodingScheme, 12);
    s.SetText(slotid::kTrafficChannel, "740");
    s.SetText(slotid::kDescription, "A description that is longer than thirty-nine characters");
    s.Click(kav::IDOK);
    return 0;
  });
  EXPECT_EQ(kav::gsmcall::RunMultiSlotDialog(nullptr, SlotDialogKind::GprsCallChange, values), kav::IDOK);
  EXPECT_EQ(values.uplinkGamma[3], 2.5) << "the caller truncates when it stores";
  EXPECT_EQ(values.networkIndex, 3);
  EXPECT_EQ(values.codingSchemeIndex, 12);
  EXPECT_EQ(values.trafficChannel, 740);
  EXPECT_STREQ(values.description, "A description that is longer than thirty-nine characters");

  // The second run starts from the values the first one stored, so cancelling has to keep those
  // and not the defaults.
  const MultiSlotValues before = values;
  host_.QueueDialog([](DialogSession& s) {
    s.SetText(slotid::kTrafficChannel, "1");
    s.Click(kav::IDCANCEL);
    return 0;
  });
  EXPECT_EQ(kav::gsmcall::RunMultiSlotDialog(nullptr, SlotDialogKind::GprsCallChange, values), kav::IDCANCEL);
  EXPECT_EQ(std::memcmp(&values, &before, sizeof values), 0);
}

// Flags are brought to 0 or 1 in both directions: the byte 7 becomes the value 1, and the value -3
// becomes the byte 1. Casting -3 to a byte would store 253 instead.
TEST(GsmCallSlots, FlagsBetweenBlocksAndValues) {
  uint8_t flags[8] = {};
  flags[2] = 7;
  flags[5] = 1;
  int32_t values[8] = {};
  kav::gsmcall::FlagsToValues(flags, values);
  EXPECT_EQ(std::vector<int32_t>(values, values + 8), (std::vector<int32_t>{0, 0, 1, 0, 0, 1, 0, 0}));
  values[6] = -3;
  uint8_t back[8] = {};
  kav::gsmcall::ValuesToFlags(values, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 8), (std::vector<uint8_t>{0, 0, 1, 0, 0, 1, 1, 0}));

  // A call setup block's slots into the dialog's values and back.
  const double levels[8] = {0, -1, -2, -3, -4, -5, -6, -7};
  const uint32_t pcls[8] = {5, 6, 7, 8, 9, 10, 11, 12};
  // The same flags serve for downlink and uplink. Main timeslot 4 and mode 1 differ from the
  // defaults, so an argument that is dropped or swapped would be noticed.
  MultiSlotValues v = kav::gsmcall::SetupSlotValues(flags, flags, levels, pcls, 4, 1);
  EXPECT_EQ(v.uplinkEnabled[2], 1);
  EXPECT_EQ(v.uplinkPcl[7], 12);
  EXPECT_EQ(v.mainTimeslot, 4);
  v.uplinkPcl[0] = 19;
  v.downlinkLevel[1] = 3.5;
  v.multislotMode = -1;
  uint8_t dl[8], ul[8];
  double lv[8];
  uint32_t pc[8];
  // It starts at 0 so that the -1 expected below can come from the store call alone.
  int32_t mode = 0;
  // The main timeslot has no output here, so a caller has to store that member itself.
  kav::gsmcall::StoreSetupSlotValues(v, dl, ul, lv, pc, mode);
  EXPECT_TRUE(dl[2] && ul[5] && !dl[0]);
  EXPECT_EQ(lv[1], 3.5);
  EXPECT_EQ(pc[0], 19u);
  EXPECT_EQ(mode, -1);

  // The same with flag bytes, as the blocks store them: a byte of 2 is set, and set flags go back as 1.
  const uint8_t bytes[8] = {0, 2, 1, 0, 0, 0, 0, 255};
  MultiSlotValues fromBytes = kav::gsmcall::SetupSlotValues(bytes, bytes, levels, pcls, 3, 0);
  EXPECT_EQ(std::vector<int32_t>(fromBytes.downlinkEnabled, fromBytes.downlinkEnabled + 8),
            (std::vector<int32_t>{0, 1, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(fromBytes.uplinkEnabled[7], 1);
  // A change in one downlink slot must not reach the uplink: slot 4 becomes 1 in the first list
  // below and stays 0 in the second.
  fromBytes.downlinkEnabled[4] = -3;
  uint8_t dlBytes[8], ulBytes[8];
  kav::gsmcall::StoreSetupSlotValues(fromBytes, dlBytes, ulBytes, lv, pc, mode);
  EXPECT_EQ(std::vector<uint8_t>(dlBytes, dlBytes + 8), (std::vector<uint8_t>{0, 1, 1, 0, 1, 0, 0, 1}));
  EXPECT_EQ(std::vector<uint8_t>(ulBytes, ulBytes + 8), (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 0, 1}));
  // The variable still held -1 from the first store, so 0 shows that it was written again.
  EXPECT_EQ(mode, 0);
}

}  // namespace
