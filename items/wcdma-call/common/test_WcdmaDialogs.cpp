// The shared cell dialog routines driven through a dialog session over a small block: coupling, band changes, warnings, AMR boxes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "WcdmaDialogs.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"

namespace {

using namespace kav::wcdma;
namespace dlg = kav::dlg;

struct Cell {
  int32_t band;
  uint32_t downlink;
  uint32_t uplink;
  uint32_t amrSet;
  double levels[8];  // P-CPICH, P-SCH, S-SCH, P-CCPCH, S-CCPCH, PICH, AICH, DPDCH
};

// The block's rows, as an item declares them: the dialogs take their bindings from these.
constexpr kav::Field kCellRows[] = {
    KAV_FIELD(Cell, band, "Operating Band", 0),     KAV_FIELD(Cell, downlink, "Downlink Channel", 0),
    KAV_FIELD(Cell, uplink, "Uplink Channel", 0),   KAV_FIELD(Cell, amrSet, "AMR Selection", 0),
    KAV_FIELD(Cell, levels, "Channel Levels", 0),
};
dlg::Binding Field(const char* key) { return kav::Bind(kCellRows, key); }
dlg::Binding LevelField(int i) { return kav::BindAt(kCellRows, offsetof(Cell, levels) + sizeof(double) * i); }

const CellFields kFields{Field("Operating Band"), Field("Downlink Channel"), Field("Uplink Channel"),
                         LevelField(0),           LevelField(1),            LevelField(2),
                         LevelField(3),           LevelField(4),            LevelField(5),
                         LevelField(6),           LevelField(7)};
const int kLevelIds[8] = {IDC_PCPICH_LEVEL, IDC_PSCH_LEVEL, IDC_SSCH_LEVEL, IDC_PCCPCH_LEVEL,
                          IDC_SCCPCH_LEVEL, IDC_PICH_LEVEL, IDC_AICH_LEVEL, IDC_DPDCH_LEVEL};

Cell Defaults() { return {0, 10562, 9613, 0, {-3.3, -8.3, -8.3, -5.3, -5.3, -8.3, -8.3, -10.3}}; }

// A dialog of all cell controls with the OK check, as the item dialogs build it.
struct CellDialog {
  dlg::DialogModel model{nullptr, 1, 0, "cell"};
  CellControls cell{model, kFields};
  CellDialog() {
    cell.BandList();
    cell.DownlinkChannel();
    cell.DownlinkFrequency();
    cell.UplinkChannel();
    cell.UplinkFrequency();
    cell.DuplexSpace();
    cell.ChannelWarning();
    for (int i = 0; i < 8; ++i) cell.Level(kLevelIds[i], LevelField(i));
    cell.BudgetWarning();
    model.okGuard = [this](const dlg::DialogSession& s) { return cell.CheckOk(s); };
    model.OkCancel();
  }
};

struct BandChange {
  uint32_t downlink, uplink;
  int band;
  uint32_t newDownlink, newUplink;
};

// A band the pair does not fit moves the downlink channel and couples the uplink; a pair that
// fits stays, and so does a downlink channel that is valid by itself.
TEST(WcdmaCellDialog, BandChangeMovesOnlyPairsThatDoNotFit) {
  const BandChange cases[] = {
      {10562, 9613, 1, 9938, 9538},   // band I to II
      {10562, 9612, 0, 10562, 9612},  // fits: nothing moves
      {1600, 1, 3, 1600, 1375},       // band IV: valid downlink kept, uplink follows it
      {1800, 1, 3, 1738, 1513},
      {2570, 2345, 6, 2563, 2338},
      {420, 5, 1, 437, 37},
      {5000, 5, 4, 4458, 4233},
      {9000, 8000, 8, 9237, 8762},
  };
  for (const BandChange& c : cases) {
    CellDialog d;
    Cell block = Defaults();
    block.band = c.band == 0 ? 1 : 0;
    block.downlink = c.downlink;
    block.uplink = c.uplink;
    dlg::DialogSession s(d.model, &block, sizeof block);
    s.Select(IDC_BAND, c.band);
    EXPECT_EQ(s.GetText(IDC_DOWNLINK_CHANNEL), std::to_string(c.newDownlink)) << c.band << " " << c.downlink;
    EXPECT_EQ(s.GetText(IDC_UPLINK_CHANNEL), std::to_string(c.newUplink)) << c.band << " " << c.downlink;
    EXPECT_FALSE(s.IsVisible(IDC_CHANNEL_WARNING));
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(block.downlink, c.newDownlink);
    EXPECT_EQ(block.uplink, c.newUplink);
  }
}

TEST(WcdmaCellDialog, ChannelEditsCoupleAndFrequenciesHideForInvalidChannels) {
  CellDialog d;
  Cell block = Defaults();
  dlg::DialogSession s(d.model, &block, sizeof block);
  EXPECT_EQ(s.GetText(IDC_DOWNLINK_FREQUENCY), "2112.4");
  EXPECT_EQ(s.GetText(IDC_UPLINK_FREQUENCY), "1922.6");
  EXPECT_EQ(s.GetText(IDC_DUPLEX_SPACE), "190");
  s.SetText(IDC_DOWNLINK_CHANNEL, "10700");
  EXPECT_EQ(s.GetText(IDC_UPLINK_CHANNEL), "9750");
  s.SetText(IDC_UPLINK_CHANNEL, "9888");
  EXPECT_EQ(s.GetText(IDC_DOWNLINK_CHANNEL), "10838");
  // An empty edit couples nothing; an invalid channel leaves its partner and hides its frequency.
  s.SetText(IDC_DOWNLINK_CHANNEL, "");
  EXPECT_EQ(s.GetText(IDC_UPLINK_CHANNEL), "9888");
  s.SetText(IDC_DOWNLINK_CHANNEL, "10839");
  EXPECT_EQ(s.GetText(IDC_UPLINK_CHANNEL), "9888");
  EXPECT_FALSE(s.IsVisible(IDC_DOWNLINK_FREQUENCY));
  EXPECT_TRUE(s.IsVisible(IDC_UPLINK_FREQUENCY));
  EXPECT_TRUE(s.IsVisible(IDC_CHANNEL_WARNING));
  EXPECT_FALSE(s.Ok());
  EXPECT_TRUE(s.LastError().empty());  // the icon says why
  // So does an uplink channel outside the band: its frequency hides, the downlink's stays as it was.
  s.SetText(IDC_UPLINK_CHANNEL, "9889");
  EXPECT_FALSE(s.IsVisible(IDC_UPLINK_FREQUENCY));
  EXPECT_FALSE(s.IsVisible(IDC_DOWNLINK_FREQUENCY));
  s.SetText(IDC_UPLINK_CHANNEL, "9888");
  EXPECT_TRUE(s.IsVisible(IDC_UPLINK_FREQUENCY));
  s.SetText(IDC_DOWNLINK_CHANNEL, "10838");
  EXPECT_FALSE(s.IsVisible(IDC_CHANNEL_WARNING));
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block.downlink, 10838u);
}

TEST(WcdmaCellDialog, BudgetIsCheckedOnFinishedNumbersAndOnOk) {
  for (int i = 0; i < 8; ++i) {
    CellDialog d;
    Cell block = Defaults();
    dlg::DialogSession s(d.model, &block, sizeof block);
    const int id = kLevelIds[i];
    // Weighted channels exceed the budget at +3 dB; the two unweighted never do.
    const bool weighted = id != IDC_SCCPCH_LEVEL && id != IDC_AICH_LEVEL;
    s.SetText(id, "3");
    EXPECT_EQ(s.IsVisible(IDC_BUDGET_WARNING), weighted) << id;
    // Texts being typed leave the warning as it is.
    for (const char* typing : {"-", "", "-40."}) {
      s.SetText(id, typing);
      EXPECT_EQ(s.IsVisible(IDC_BUDGET_WARNING), weighted) << id << " " << typing;
    }
    s.SetText(id, "-40");
    EXPECT_FALSE(s.IsVisible(IDC_BUDGET_WARNING)) << id;
    EXPECT_TRUE(s.Ok()) << id;
  }
  // OK decides the budget anew, even when the last edit was not a finished number.
  CellDialog d;
  Cell block = Defaults();
  const Cell before = block;
  dlg::DialogSession s(d.model, &block, sizeof block);
  s.SetText(IDC_PCPICH_LEVEL, "0.");
  EXPECT_FALSE(s.IsVisible(IDC_BUDGET_WARNING));
  EXPECT_FALSE(s.Ok());
  EXPECT_TRUE(s.IsVisible(IDC_BUDGET_WARNING));
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
}

TEST(WcdmaCellDialog, NoBandLeavesChannelsAndFrequenciesAlone) {
  CellDialog d;
  Cell block = Defaults();
  block.band = -1;
  dlg::DialogSession s(d.model, &block, sizeof block);
  EXPECT_EQ(s.GetSelection(IDC_BAND), -1);
  EXPECT_EQ(s.GetText(IDC_DOWNLINK_FREQUENCY), "");
  EXPECT_TRUE(s.IsVisible(IDC_DOWNLINK_FREQUENCY));
  s.SetText(IDC_DOWNLINK_CHANNEL, "10700");
  EXPECT_EQ(s.GetText(IDC_UPLINK_CHANNEL), "9613");
  EXPECT_FALSE(s.IsVisible(IDC_CHANNEL_WARNING));
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block.band, -1);
}

TEST(WcdmaAmrDialog, BoxesShowTheSelectedSetsRates) {
  const dlg::DialogModel model = AmrDialog(nullptr, 0, Field("AMR Selection"));
  EXPECT_EQ(model.DialogId(), IDD_AMR);
  Cell block = Defaults();
  block.amrSet = 8;
  dlg::DialogSession s(model, &block, sizeof block);
  auto ticked = [&] {
    std::string boxes;
    for (int k = 0; k < 8; ++k) boxes += s.GetCheck(IDC_AMR_RATE_FIRST + k) ? 'x' : '.';
    return boxes;
  };
  EXPECT_EQ(s.GetText(IDC_AMR_SET), "AMR Selection M");
  EXPECT_EQ(ticked(), "x.x..x.x");  // 4.75, 5.90, 7.95, 12.20
  const char* expected[] = {".......x", "......x.", ".....x..", "....x...", "...x....",
                            "..x.....", ".x......", "x.......", "x.x..x.x"};
  for (int set = 0; set < 9; ++set) {
    s.Select(IDC_AMR_SET, set);
    EXPECT_EQ(ticked(), expected[set]) << set;
  }
  for (int k = 0; k < 8; ++k) {
    EXPECT_FALSE(s.IsEnabled(IDC_AMR_RATE_FIRST + k));
    EXPECT_EQ(s.GetText(IDC_AMR_RATE_FIRST + k), kAmrRateNames[k]);
  }
  s.Select(IDC_AMR_SET, 2);
  s.Cancel();
  EXPECT_EQ(block.amrSet, 8u);

  // No set selected: no box; OK keeps the stored value.
  block.amrSet = 9;
  dlg::DialogSession none(model, &block, sizeof block);
  EXPECT_EQ(none.GetSelection(IDC_AMR_SET), -1);
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(none.GetCheck(IDC_AMR_RATE_FIRST + k));
  ASSERT_TRUE(none.Ok());
  EXPECT_EQ(block.amrSet, 9u);
}

// A call setup block: the cell first, then what the call setup pieces edit.
struct SetupBlock {
  Cell cell;
  double attenuationIn, attenuationOut;
  int32_t connector;
  uint32_t excludeCodes;
  uint32_t codes[3];
  double manualLevel;
  uint8_t follows, autoranging;
};
constexpr kav::Field kSetupRows[] = {
    KAV_FIELD(SetupBlock, attenuationIn, "Attenuation In", 0.0), KAV_FIELD(SetupBlock, attenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(SetupBlock, connector, "Connector", 0),            KAV_FIELD(SetupBlock, excludeCodes, "Exclude Code Setting", 0),
    KAV_FIELD(SetupBlock, codes, "Codes", 0),                    KAV_FIELD(SetupBlock, manualLevel, "Manual Level", 0.0),
    KAV_FLAG(SetupBlock, follows, "Follows", false),             KAV_FLAG(SetupBlock, autoranging, "Autoranging", false),
};
dlg::Binding SetupField(size_t offset) { return kav::BindAt(kSetupRows, offset); }

// The pieces the call setups and the GSM handover's target network dialog share: a block with a
// call setup on a running cell (bit 0x10) locks the PICH and AICH levels by it and shows its box;
// one without shows neither. The group captions are the caller's texts.
TEST(WcdmaDialogs, CallSetupPiecesFollowTheRunningCellBitAndTheCallersTexts) {
  const struct {
    uint32_t skipNetworkBit;
    bool boxShown, levelsLocked;
  } cases[] = {{0x10, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skipNetworkBit);
    dlg::DialogModel model{nullptr, 1, 0, "call setup"};
    CellControls cell{model, kFields};
    const CallSetupFields f{SetupField(offsetof(SetupBlock, attenuationIn)), SetupField(offsetof(SetupBlock, attenuationOut)),
                            SetupField(offsetof(SetupBlock, connector)),     SetupField(offsetof(SetupBlock, excludeCodes)),
                            0x1,                                        0x2,
                            0x4,                                        c.skipNetworkBit,
                            SetupField(offsetof(SetupBlock, codes)),         SetupField(offsetof(SetupBlock, codes) + 4),
                            SetupField(offsetof(SetupBlock, codes) + 8),     SetupField(offsetof(SetupBlock, manualLevel)),
                            SetupField(offsetof(SetupBlock, follows)),       SetupField(offsetof(SetupBlock, autoranging))};
    DialogTexts texts;
    texts.channelConfiguration = 23015;
    texts.analyzer = 23021;
    AddChannelLevelRows(model, cell, kFields, f, texts);
    AddOffsetAndRunningCell(model, cell, f, LevelField(7));
    AddAnalyzerGroup(model, f, texts);
    std::vector<int> groups;
    for (const dlg::Control& control : model.Controls())
      if (control.kind == dlg::ControlKind::Group) groups.push_back(control.textId);
    EXPECT_EQ(groups, (std::vector<int>{23015, 23021}));
    EXPECT_EQ(model.Find(IDC_ADDITIONAL_CALL_SETUP) != nullptr, c.boxShown);
    SetupBlock block{Defaults(), 0.0, 0.0, 0, 0x10, {0, 0, 0}, 0.0, 0, 1};
    dlg::DialogSession s(model, &block, sizeof block);
    EXPECT_EQ(s.IsEnabled(IDC_PICH_LEVEL), !c.levelsLocked);
    EXPECT_EQ(s.IsEnabled(IDC_AICH_LEVEL), !c.levelsLocked);
    EXPECT_TRUE(s.IsEnabled(IDC_SCCPCH_LEVEL));
  }
}

// The warnings' picture is 16 pixels square, row by row: clear corners, the blue disc, the white mark.
TEST(WcdmaDialogs, WarningIconRows) {
  const auto icon = WarningIcon();
  ASSERT_EQ(icon.width, 16);
  ASSERT_EQ(icon.height, 16);
  ASSERT_EQ(icon.pixels.size(), 256u);
  const struct {
    int x, y;
    uint32_t colour;
  } cases[] = {{0, 0, 0u}, {5, 0, 0xFF1E50C8u}, {6, 2, 0xFFFFFFFFu}, {10, 5, 0xFFFFFFFFu},
               {15, 5, 0xFF1E50C8u}, {7, 12, 0xFFFFFFFFu}, {15, 15, 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(icon.pixels[static_cast<size_t>(c.y * 16 + c.x)], c.colour);
  }
}

TEST(WcdmaDialogs, CallTypeListMapsToStoredValues) {
  const auto choices = CallTypeChoices();
  ASSERT_EQ(choices.size(), 14u);
  const int32_t codes[] = {0, 1, 6, 7, 2, 8, 3, 4, 5, 9, 10, 11, 12, 13};
  for (size_t i = 0; i < choices.size(); ++i) EXPECT_EQ(choices[i].code, codes[i]) << i;
  EXPECT_EQ(choices[3].text, "RMC 144 kbps DL/ 64 kbps UL ");
}

TEST(WcdmaDialogs, NumbersBeingTyped) {
  for (const char* typing : {"", "-", "3.", "-0."}) EXPECT_TRUE(IsNumberBeingTyped(typing)) << typing;
  for (const char* finished : {"3", "-3.2", "x", "--"}) EXPECT_FALSE(IsNumberBeingTyped(finished)) << finished;
}

}  // namespace
