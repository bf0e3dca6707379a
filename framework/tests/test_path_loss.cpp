// Tests of the path-loss lookup: which value pair a group, band and channel select, and what is sent to the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kav/Messages.h"
#include "kav/SubModuleLink.h"

namespace {

// Secondary addresses the fixture hands out; every other group stays -1 (not installed).
constexpr int kRf = 10, kGsm400 = 4, kGsm850 = 5, kGsm900 = 1, kGsm1800 = 6, kGsm1900 = 7, kWcdma = 2,
              kC2kCell = 3, kC2k450 = 9, kEvdo = 8;
// Entry values are their own index plus a base that tells the entries apart.
constexpr double kTac = 1000, kShortcut = 2000, kC2k = 3000;

// One apply message as the window received it. wParam is either a number or the address of a text,
// depending on mode and lParam, so the text is copied while the message is being handled.
struct Applied {
  unsigned message;
  kav::WPARAM wParam;
  kav::LPARAM lParam;
  std::string text;  // the shortcut text when one was passed
};

// The fixture plays the main window: it answers the question for the mode from a member and
// records the apply messages, so a test sets the mode, calls the link and compares.
class PathLoss : public ::testing::Test {
protected:
  void SetUp() override {
    // All installed groups get different addresses, so an address identifies exactly one group.
    link.SecAddressTable[SecAddrRFNSig] = kRf;
    link.SecAddressTable[SecAddrGSM400NSig] = kGsm400;
    link.SecAddressTable[SecAddrGSM850Sig] = kGsm850;
    link.SecAddressTable[SecAddrGSM900Sig] = kGsm900;
    link.SecAddressTable[SecAddrGSM1800NSig] = kGsm1800;
    link.SecAddressTable[SecAddrGSM1900Sig] = kGsm1900;
    link.SecAddressTable[SecAddrWCDMASig] = kWcdma;
    link.SecAddressTable[SecAddrCDMA2KCellSig] = kC2kCell;
    link.SecAddressTable[SecAddrCDMA2K450Sig] = kC2k450;
    link.SecAddressTable[SecAddrEVDONSig] = kEvdo;
    // 80 values are 40 pairs: pair p has its In value at index 2p and its Out value at 2p + 1. A
    // result therefore tells where it came from; 1011 is index 11 of the TAC entry, the Out value
    // of pair 5.
    for (int i = 0; i < 80; ++i) {
      link.TacEntry.Loss[i] = kTac + i;
      link.ShortcutEntry.Loss[i] = kShortcut + i;
    }
    // This entry is shorter: 24 values, or 12 pairs.
    for (int i = 0; i < 24; ++i) link.C2kEntry.Loss[i] = kC2k + i;
    link.CurrentShortcut = "PHONE-7";

    // The handler reads the member at the time of the call, so a test can change the mode after
    // SetUp and it counts from the next question on.
    port.SetHandler(kav::UM_GET_ATTENUATION_MODE, [this](kav::WPARAM, kav::LPARAM) { return mode; });
    for (unsigned message : {unsigned(kav::UM_APPLY_PHONE_ENTRY), unsigned(kav::UM_APPLY_PHONE_ENTRY_QUIET)}) {
      // The message number is captured by value, as the loop variable is gone by the time the
      // handler runs.
      port.SetHandler(message, [this, message](kav::WPARAM w, kav::LPARAM l) {
        // A text travels only in mode 2 or for the cdma2000 database; read it while the sender waits.
        const bool isText = l == 1 || mode == AttModeShortcut;
        // In mode 1 with lParam 0 wParam is a plain number; treating it as an address would read
        // invalid memory, hence the isText test.
        applied.push_back({message, w, l, isText ? std::string(reinterpret_cast<const char*>(w)) : std::string()});
        return kav::LRESULT(0);
      });
    }
    kav::SetMainWindowPort(&port);
  }
  // The port is a member of the fixture and is destroyed with it, so the global pointer has to be
  // reset before that.
  void TearDown() override { kav::SetMainWindowPort(nullptr); }

  // Lists every logged message in order, including the questions for the mode, whereas applied
  // holds only the two apply messages.
  std::vector<unsigned> Sent() const {
    std::vector<unsigned> messages;
    for (const auto& r : port.Log()) messages.push_back(r.message);
    return messages;
  }

  SubModuleLink link;
  kav::HeadlessMessagePort port;
  kav::LRESULT mode = AttModeNone;
  std::vector<Applied> applied;
};

// ---------------------------------------------------------------- selection

struct Lookup {
  int mode;
  int secAddress;
  int band;
  int channel;
  double base;  // entry expected (0: no pair, the result is 0.0)
  int pair;     // index of the value pair in that entry
};

// Each row is checked for both values of its pair. The GSM 900 rows mark the range limits:
// channels 0 to 30 and 1000 give pair 5, 31 to 78 pair 6, 79 to 124 pair 7, and 125 none. For
// WCDMA the band decides as well: channel 437 is pair 17 in band 2 but nothing in band 1. The
// cdma2000 groups find values in mode 2 only.
TEST_F(PathLoss, SelectsTheValuePair) {
  const Lookup cases[] = {
      // GSM, band argument ignored
      {1, kGsm900, 0, 1000, kTac, 5},   {1, kGsm900, 7, 0, kTac, 5},      {1, kGsm900, 0, 30, kTac, 5},
      {1, kGsm900, 0, 31, kTac, 6},     {1, kGsm900, 0, 78, kTac, 6},     {1, kGsm900, 0, 79, kTac, 7},
      {1, kGsm900, 0, 124, kTac, 7},    {1, kGsm900, 0, 125, 0, 0},       {1, kGsm900, 0, 954, 0, 0},
      {2, kGsm900, 0, 1000, kShortcut, 5},
      {1, kGsm400, 0, 259, kTac, 0},    {1, kGsm400, 0, 340, kTac, 1},    {1, kGsm400, 0, 300, 0, 0},
      {1, kGsm850, 0, 128, kTac, 2},    {1, kGsm850, 0, 251, kTac, 4},
      {1, kGsm1800, 0, 512, kTac, 8},   {1, kGsm1800, 0, 885, kTac, 10},
      {2, kGsm1900, 0, 512, kShortcut, 11}, {2, kGsm1900, 0, 810, kShortcut, 13}, {2, kGsm1900, 0, 811, 0, 0},
      // WCDMA by operating band
      {2, kWcdma, 1, 10562, kShortcut, 14}, {2, kWcdma, 1, 10838, kShortcut, 16},
      {2, kWcdma, 2, 437, kShortcut, 17},   {2, kWcdma, 1, 437, 0, 0},          {2, kWcdma, 2, 687, kShortcut, 19},
      {2, kWcdma, 3, 1395, kShortcut, 21},  {2, kWcdma, 4, 2087, kShortcut, 25},
      {2, kWcdma, 5, 1087, kShortcut, 28},  {2, kWcdma, 5, 4400, kShortcut, 27}, {2, kWcdma, 5, 2000, 0, 0},
      {2, kWcdma, 5, 1037, kShortcut, 26},  {2, kWcdma, 6, 1062, kShortcut, 30}, {2, kWcdma, 6, 1037, kShortcut, 29},
      {2, kWcdma, 6, 4414, 0, 0},           {2, kWcdma, 7, 2600, kShortcut, 31}, {2, kWcdma, 7, 2912, kShortcut, 33},
      {2, kWcdma, 8, 3000, kShortcut, 35},  {2, kWcdma, 9, 9387, kShortcut, 39}, {1, kWcdma, 9, 9237, kTac, 37},
      {2, kWcdma, 0, 10600, 0, 0},          {2, kWcdma, 10, 10600, 0, 0},        {2, kWcdma, -1, 10600, 0, 0},
      // cdma2000 and 1xEV-DO by band class, mode 2 only
      {2, kC2kCell, 5, 600, kC2k, 0},   {2, kC2kCell, 3, 900, kC2k, 4},   {2, kC2kCell, 0, 1, kC2k, 3},
      {2, kC2kCell, 0, 0, 0, 0},        {2, kC2kCell, 0, 800, 0, 0},      {2, kC2kCell, 3, 1040, 0, 0},
      {2, kC2kCell, 3, 1200, 0, 0},     {2, kC2kCell, 2, 0, kC2k, 4},     {2, kC2kCell, 1, 1199, kC2k, 8},
      {2, kC2k450, 6, 0, kC2k, 9},      {2, kEvdo, 10, 919, kC2k, 5},     {2, kEvdo, 11, 100, 0, 0},
      {1, kC2kCell, 5, 600, 0, 0},
      // no table, an unknown answer, a group without a table, an address nobody has
      {0, kGsm900, 0, 1000, 0, 0},      {0, kWcdma, 2, 437, 0, 0},        {3, kGsm900, 0, 1000, 0, 0},
      {2, kRf, 0, 1000, 0, 0},          {1, 77, 0, 1000, 0, 0},
      // -1 is what every group that is not installed holds: it must select none of them
      {1, -1, 0, 259, 0, 0},            {2, -1, 5, 600, 0, 0},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " address " << c.secAddress << " band " << c.band
                                    << " channel " << c.channel);
    mode = c.mode;
    // For example, base 3000 and pair 9 give 3018 for In and, one index further, 3019 for Out.
    const double in = c.base == 0 ? 0.0 : c.base + 2 * c.pair;
    const double out = c.base == 0 ? 0.0 : c.base + 2 * c.pair + 1;
    // The arguments come in the order channel, address, band, unlike the columns of the table
    // above. All three are plain numbers, so a mix-up would compile.
    EXPECT_EQ(link.GetCurrentAttIn(c.channel, c.secAddress, c.band), in);
    EXPECT_EQ(link.GetCurrentAttOut(c.channel, c.secAddress, c.band), out);
  }
}

TEST_F(PathLoss, WcdmaBandOneLowOutputIsIndex29) {
  mode = AttModeShortcut;
  // Given as an absolute index: pair 14 has its Out value at 2 * 14 + 1 = 29, so the result is
  // 2029.
  EXPECT_EQ(link.GetCurrentAttOut(10600, kWcdma, 1), kShortcut + 29);
}

// Two lookups must send two questions. A remembered answer would keep using the old table after
// the window changed its mode.
TEST_F(PathLoss, AsksTheModeOnEveryCall) {
  mode = AttModeTac;
  link.GetCurrentAttIn(1000, kGsm900, 0);
  link.GetCurrentAttOut(1000, kGsm900, 0);
  EXPECT_EQ(Sent(), (std::vector<unsigned>{kav::UM_GET_ATTENUATION_MODE, kav::UM_GET_ATTENUATION_MODE}));
}

TEST_F(PathLoss, OneArgumentFormsUseTheCurrentGroupAndBandZero) {
  mode = AttModeTac;
  link.CurrentSecAddress = kGsm900;
  EXPECT_EQ(link.GetCurrentAttIn(1000), kTac + 10);
  EXPECT_EQ(link.GetCurrentAttOut(1000), kTac + 11);
  // The short forms pass band 0, which selects no WCDMA pair. A WCDMA caller has to use the form
  // with three arguments to get a value.
  link.CurrentSecAddress = kWcdma;
  EXPECT_EQ(link.GetCurrentAttIn(10600), 0.0);
  EXPECT_EQ(link.GetCurrentAttOut(10600), 0.0);
}

TEST_F(PathLoss, NoWindowMeansNoTable) {
  // Without a port nobody can answer the question for the mode, so a lookup falls back to 0.0 and
  // the request for an entry does nothing.
  kav::SetMainWindowPort(nullptr);
  EXPECT_EQ(link.GetCurrentAttIn(1000, kGsm900, 0), 0.0);
  link.GetAttFromTable(12345678, false);  // must not crash
}

// ---------------------------------------------------------------- asking for the phone's entry

TEST_F(PathLoss, CdmaGroupSendsTheShortcutWhateverTheMode) {
  // For the cdma2000 groups the number passed in is not sent. The message carries the current
  // shortcut, and lParam 1 marks it as meant for their own database.
  link.CurrentSecAddress = kC2kCell;
  for (int m : {0, 1, 2}) {
    SCOPED_TRACE(m);
    mode = m;
    // Both records grow with every message, so they are emptied before each round; otherwise the
    // size check would fail in the second one.
    applied.clear();
    port.ClearLog();
    link.GetAttFromTable(35123456, false);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].message, kav::UM_APPLY_PHONE_ENTRY);
    EXPECT_EQ(applied[0].lParam, 1);
    EXPECT_EQ(applied[0].text, "PHONE-7");
    EXPECT_EQ(Sent(), (std::vector<unsigned>{kav::UM_APPLY_PHONE_ENTRY}));  // the mode is not asked
  }
  link.CurrentSecAddress = kEvdo;
  applied.clear();
  // The second argument only chooses between the normal and the quiet message; lParam stays 1.
  link.GetAttFromTable(35123456, true);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].message, kav::UM_APPLY_PHONE_ENTRY_QUIET);
  EXPECT_EQ(applied[0].lParam, 1);
}

// Mode 1 sends the number itself, mode 2 the shortcut text. Mode 0 and the unknown answer 5 end
// after the question, with no apply message.
TEST_F(PathLoss, OtherGroupsFollowTheMode) {
  struct Case {
    int mode;
    bool quiet;
    std::vector<unsigned> sent;
  } cases[] = {
      {0, false, {kav::UM_GET_ATTENUATION_MODE}},
      {1, false, {kav::UM_GET_ATTENUATION_MODE, kav::UM_APPLY_PHONE_ENTRY}},
      {1, true, {kav::UM_GET_ATTENUATION_MODE, kav::UM_APPLY_PHONE_ENTRY_QUIET}},
      {2, false, {kav::UM_GET_ATTENUATION_MODE, kav::UM_APPLY_PHONE_ENTRY}},
      {2, true, {kav::UM_GET_ATTENUATION_MODE, kav::UM_APPLY_PHONE_ENTRY_QUIET}},
      {5, false, {kav::UM_GET_ATTENUATION_MODE}},
  };
  link.CurrentSecAddress = kGsm900;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " quiet " << c.quiet);
    mode = c.mode;
    applied.clear();
    port.ClearLog();
    link.GetAttFromTable(35123456, c.quiet);
    EXPECT_EQ(Sent(), c.sent);
    if (c.mode == AttModeTac) {
      ASSERT_EQ(applied.size(), 1u);
      EXPECT_EQ(applied[0].wParam, kav::WPARAM(35123456));
      EXPECT_EQ(applied[0].lParam, 0);
    } else if (c.mode == AttModeShortcut) {
      ASSERT_EQ(applied.size(), 1u);
      EXPECT_EQ(applied[0].text, "PHONE-7");
      // lParam 0 is what sets this shortcut apart from one sent for a cdma2000 group, which
      // carries 1.
      EXPECT_EQ(applied[0].lParam, 0);
    }
  }
}

TEST_F(PathLoss, UnassignedAddressIsNotTakenForACdmaGroup) {
  // Run start state: no group assigned, no group current.
  for (int32_t& address : link.SecAddressTable) address = -1;
  // The current address now equals the -1 in every table slot, including those of the cdma2000
  // groups. A bare comparison would match and send the shortcut.
  link.CurrentSecAddress = -1;
  mode = AttModeNone;
  link.GetAttFromTable(35123456, false);
  // The question for the mode proves that the path of the other groups was taken, since a cdma2000
  // group would skip it.
  EXPECT_EQ(Sent(), (std::vector<unsigned>{kav::UM_GET_ATTENUATION_MODE}));
  EXPECT_TRUE(applied.empty());
}

}  // namespace
