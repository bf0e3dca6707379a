// "Bluetooth Sensitivity": the bit and packet error rates of the device's receiver at a set transmit level, on three
// channel pairs or once under the tester's hopping, judged against upper limits, with a dirty transmitter on demand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "BtCommon.h"
#include "BtReceiver.h"
#include "BtRxSensBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btrxsens;
using kav::Format;

// The result answer holds BER and PER in its first two parts.
constexpr size_t kResultParts = 2;

// The key texts are repeated in the Bind calls of ConfigureTest, so a key has to be spelled alike
// in both places, "Ebnable" included. The defaults belong together: hopping scheme 2 selects the
// channel pairs, and 7408 packets is the count the dialog sets for packet type 0.
constexpr auto kParamFields = kav::JoinRows(
    std::array{
        KAV_FLAG(SensParams, BerSelected, "BER Selected", 1),
        KAV_FLAG(SensParams, LoopbackDelay, "Loopback Delay Ebnable", 0),
        KAV_FLAG(SensParams, PerSelected, "PER Selected", 0),
        KAV_FIELD(SensParams, DirtyTransmitter, "Dirty Transmitter", 0),
        KAV_FIELD(SensParams, HoppingScheme, "Hopping Scheme", 2),
        KAV_FIELD(SensParams, PacketType, "Packet Type", 0),
        KAV_FIELD(SensParams, Scenario, "Scenario", 0),
        KAV_FIELD(SensParams, LimitBer, "Limit BER", 0.1),
        KAV_LONG(SensParams, NumberOfBit, "Number of Bit", 0).Keep(),
        KAV_TEXT(SensParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
        KAV_LONG(SensParams, Packets, "Packets", 7408),
        KAV_FIELD(SensParams, LimitPer, "Limit PER", 100.0),
        KAV_LONG(SensParams, Rx1, "RX Frequency 1", 0),
        KAV_LONG(SensParams, Rx2, "RX Frequency 2", 39),
        KAV_LONG(SensParams, Rx3, "RX Frequency 3", 78),
        KAV_LONG(SensParams, Tx1, "TX Frequency 1", 78),
        KAV_LONG(SensParams, Tx2, "TX Frequency 2", 0),
        KAV_LONG(SensParams, Tx3, "TX Frequency 3", 0),
        KAV_FIELD(SensParams, TxLevel, "TX Level", -70.0),
    },
    kav::bt::DirtyTransmitterRows<SensParams>(1));

constexpr auto kMeasFields = kav::bt::RateRows<SensMeas>();

using kav::bt::RxOf;
using kav::bt::TxOf;
// The pair a measuring step stores (8, and with the pairs 10 and 12), or -1.
int MeasuredPair(const SensParams& p, int step) {
  // Step 8 stores index 0 under any hopping scheme, because a hopping run is measured once. Steps
  // 10 and 12 give 1 and 2 with scheme 2 only. ExecuteTest, EvaluateResult and DemoResult all ask
  // here, so the steps that query a result are the same ones that store it.
  if (step == 8) return 0;
  if (p.HoppingScheme != 2) return -1;
  return step == 10 ? 1 : step == 12 ? 2 : -1;
}

// StepNumber drives the sequence: steps 0 to 6 open and configure, odd steps 7 to 11 tune a pair,
// even steps 8 to 12 measure it, and step 13 shuts down. EvaluateResult and DemoResult fill the
// SensMeas entry that belongs to the step, and DisplayResult later prints these entries part by
// part.
class myTestItem : public kav::bt::DescribedItem<SensParams, SensMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override;

  // Queues the commands of one step. Steps that break out of the switch clear ItemDone at the end;
  // step 13, unknown steps and a failed opening return earlier and leave the flag as it was.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const SensParams*>(initset);
    SubModuleLink& l = *Link;
    const bool pairs = p->HoppingScheme == 2;
    const int step = l.StepNumber;
    switch (step) {
      case 0: case 1:
        if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
        break;
      case 2:
        kav::bt::QueueRxHopping(l, "CONF:RXQ:BER:TSET1", p->HoppingScheme);
        break;
      case 3:
        Queue(p->LoopbackDelay != 0 ? "CONF:RXQ:BER:TSET1:DEL ON" : "CONF:RXQ:BER:TSET1:DEL OFF");
        Queue(p->PatternType == 1 ? "CONF:RXQ:BER:TSET1:PATT DPRS" : "CONF:RXQ:BER:TSET1:PATT SPRS");
        // *OPC? makes the instrument answer once the commands before it have finished, so it sits
        // on the last command of the step.
        Queue(p->Whitening != 0 ? "CONF:RXQ:BER:TSET1:WHIT ON;*OPC?" : "CONF:RXQ:BER:TSET1:WHIT OFF;*OPC?");
        break;
      case 4:
        kav::bt::QueueBerLevelAndPacket(l, p->TxLevel, p->PacketType, kav::bt::PayloadLength(p->PacketType));
        break;
      case 5:
        kav::bt::QueueDirtyTransmitter(l, p->DirtyTransmitter, p->DtIndexSingle, p->DtOffsetSingle);
        break;
      case 6:
        kav::bt::QueueBerStatistics(l, p->Packets, pairs);
        break;
      // (step - 7) / 2 turns steps 7, 9 and 11 into pairs 0, 1 and 2. The channels are set one
      // step before the measurement that uses them. Under hopping nothing is queued here, but the
      // step still counts so that the numbering stays the same.
      case 7: case 9: case 11:
        if (pairs) {
          const int i = (step - 7) / 2;
          // The transmit channel goes first in this command, while the result line in
          // DisplayResult names the receive channel first.
          Queue(Format("CONF:RXQ:BER:TSET1:FREQ %iCH,%iCH;*OPC?", static_cast<int>(TxOf(*p, i)),
                       static_cast<int>(RxOf(*p, i))));
        }
        break;
      case 8: case 10: case 12:
        // With a hopping scheme, steps 10 and 12 queue nothing and simply pass on, so the sequence
        // still reaches the shutdown in step 13.
        if (MeasuredPair(*p, step) >= 0) {
          Queue("INIT:RXQ:BER");
          Queue("FETC:RXQ:BER?");
        }
        break;
      case 13:
        // Stops the measurement and turns the dirty transmitter off again, whatever was chosen,
        // then returns without clearing ItemDone.
        Queue("ABOR:RXQ:BER");
        kav::bt::QueueDirtyOff(l);
        return true;
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  // Reads the answer to the FETC query of a measuring step. On any other step, or when the answer
  // can't be split into the two needed parts, it returns before TakeRate, which reads parts 0 and
  // 1.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const SensParams*>(initset);
    auto* m = static_cast<SensMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int i = MeasuredPair(*p, l.StepNumber);
    if (i < 0) return true;
    if (!kav::bt::ReadResultParts(l, ModuleHandle, kResultParts, IDS_TOO_FEW_VALUES)) return true;
    const kav::StringList& parts = l.AnswerParts;
    // Both rates go through TakeRate even when one is deselected; the selection is handed over as
    // an argument instead of skipping the call.
    kav::bt::TakeRate(l, parts, 0, p->BerSelected != 0, p->LimitBer, m->Ber[i], m->BerPassed[i], m->BerExecuted[i]);
    kav::bt::TakeRate(l, parts, 1, p->PerSelected != 0, static_cast<double>(p->LimitPer), m->Per[i], m->PerPassed[i],
                      m->PerExecuted[i]);
    return true;
  }

  // Fills both rates without looking at the selection flags; DisplayResult leaves out the
  // deselected ones.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const SensParams*>(initset);
    auto* m = static_cast<SensMeas*>(measset);
    SubModuleLink& l = *Link;
    const int i = MeasuredPair(*p, l.StepNumber);
    if (i < 0) return true;
    kav::bt::DemoRate(l, p->LimitBer, m->Ber[i], m->BerPassed[i], m->BerExecuted[i]);
    kav::bt::DemoRate(l, static_cast<double>(p->LimitPer), m->Per[i], m->PerPassed[i], m->PerExecuted[i]);
    l.ItemDone = false;
    return true;
  }

  // Prints one part per call and returns true on the last: parts 0 to 2 are headers, parts 3 to 5
  // the results of pairs 0 to 2.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const SensParams*>(initset);
    const auto* m = static_cast<const SensMeas*>(measset);
    SubModuleLink& l = *Link;
    const bool pairs = p->HoppingScheme == 2;
    switch (part) {
      case 0: {
        // Pick's list has to follow the stored values, which are the same numbers the combo
        // entries in ConfigureTest assign: 0, 1 and 2.
        const std::string hop = Pick(p->HoppingScheme, {IDS_EUROPE_USA, IDS_FRANCE, IDS_SINGLE_FREQUENCY});
        const std::string packet = Pick(p->PacketType, {IDS_DH1, IDS_DH3, IDS_DH5});
        const std::string pattern = Pick(p->PatternType, {IDS_SPRS, IDS_DPRS});
        const std::string whitening = Text(p->Whitening != 0 ? IDS_ON : IDS_OFF);
        // The format text comes from the string resources, so its placeholders must match these
        // arguments in order and type. The temporary strings live until the whole call ends, which
        // keeps their c_str pointers valid.
        l.ShowTestSetHeader(Format(Text(IDS_HEADER_HOP).c_str(), hop.c_str(), packet.c_str(), pattern.c_str(),
                                   whitening.c_str()).c_str(),
                            true);
        return false;
      }
      case 1: {
        const std::string delay = Text(p->LoopbackDelay != 0 ? IDS_ON : IDS_OFF);
        const std::string dirty = Pick(p->DirtyTransmitter, {IDS_DIRTY_OFF, IDS_DIRTY_SINGLE});
        l.ShowTestSetHeader(Format(Text(IDS_HEADER_LEVEL).c_str(), p->TxLevel, static_cast<int>(p->Packets),
                                   delay.c_str(), dirty.c_str()).c_str(),
                            true);
        return false;
      }
      case 2:
        if (p->DirtyTransmitter == 1) {
          l.ShowTestSetHeader(Text(IDS_DIRTY_COLUMNS).c_str(), true);
          l.ShowTestSetHeader(
              Format(Text(IDS_DIRTY_VALUES).c_str(), p->DtOffsetSingle, p->DtIndexSingle, p->DtSymbolSingle).c_str(),
              true);
        }
        return false;
      case 3: case 4: case 5: {
        const int i = part - 3;
        // Under hopping only part 3 has results. Part 4 returns false and part 5 true, both
        // without printing, so the display ends at the same part in either mode.
        if (i > 0 && !pairs) return part == 5;
        // The condition stays empty under hopping, since no fixed channel pair applies.
        const std::string condition =
            pairs ? Format(Text(IDS_AT_CHANNELS).c_str(), static_cast<int>(RxOf(*p, i)), static_cast<int>(TxOf(*p, i)))
                  : std::string();
        bool written = false;
        if (p->BerSelected != 0) {
          kav::bt::ShowRateLine(l, ModuleHandle, IDS_BER, condition.c_str(), p->LimitBer, m->Ber[i], m->BerPassed[i],
                                m->BerExecuted[i]);
          written = true;
        }
        if (p->PerSelected != 0) {
          kav::bt::ShowRateLine(l, ModuleHandle, IDS_PER, condition.c_str(), static_cast<double>(p->LimitPer),
                                m->Per[i], m->PerPassed[i], m->PerExecuted[i]);
          written = true;
        }
        // The separator is printed only after at least one rate line, so a part with both rates
        // deselected leaves no stray line.
        if (written) l.ShowSingleLine();
        return part == 5;
      }
      default:
        return true;
    }
  }
};

// Builds the dialog and runs it on initset, which must point to a complete SensParams because its
// full size is passed along. The two dirty transmitter dialogs are built first and, as locals,
// exist until RunDialog has returned.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  using dlg::DialogSession;
  constexpr int IDC_STATIC = -1;
  constexpr int IDC_BER_BOX = 9005, IDC_PER_BOX = 9006, IDC_BER_LIMIT = 9036, IDC_PER_LIMIT = 9037;
  const std::span<const kav::Field> fields(kParamFields);
  const dlg::DialogModel single = kav::bt::DirtySingleDialog(ModuleHandle, fields, IDD_DIRTY_SINGLE, true);
  const dlg::DialogModel table = kav::bt::DirtyTableDialog(ModuleHandle, fields, IDD_DIRTY_TABLE);
  const dlg::Binding hopping = Bind("Hopping Scheme"), packet = Bind("Packet Type"), packets = Bind("Packets");
  // Tests the dialog's working value, not the stored parameters, so the channel boxes follow the
  // current hopping choice. The 2 is the same value ExecuteTest checks for pairs.
  const auto onPairs = [hopping](const DialogSession& s) { return s.WorkingField<int32_t>(hopping.offset) == 2; };

  dlg::DialogModel m(ModuleHandle, IDD_SENSITIVITY, IDD_SENSITIVITY);
  m.Picture(9002, 9001);
  m.Group(IDC_STATIC, kav::bt::IDS_RX_GROUP_TEST_MODE);
  m.Label(IDC_STATIC, kav::bt::IDS_RX_HOPPING);
  m.Combo(kav::bt::IDC_HOPPING, hopping, {{0, "Europe/USA", 0}, {0, "France", 1}, {0, "RX/TX on single", 2}});
  m.Label(IDC_STATIC, kav::bt::IDS_RX_PACKET);
  // Each packet type's count makes about 1.6 million bits.
  m.Combo(kav::bt::IDC_PACKET, packet,
          {{0, "DH1 ( 27 bytes )", 0}, {0, "DH3  ( 183 bytes )", 1}, {0, "DH5  ( 339 bytes )", 2}})
      .onChange = [packet, packets](DialogSession& s) {
    // Indexed by packet type: 7408 × 216 = 1,600,128 bits, 1093 × 1464 = 1,600,152 and 590 × 2712
    // = 1,600,080.
    static constexpr uint32_t kCounts[] = {7408, 1093, 590};
    const int32_t type = s.WorkingField<int32_t>(packet.offset);
    // The range check keeps an unexpected type from indexing past the table; the packet count is
    // then left alone. A valid change of type overwrites a count entered by hand.
    if (type >= 0 && type <= 2) s.SetWorkingField<uint32_t>(packets.offset, kCounts[type]);
  };
  m.Label(IDC_STATIC, kav::bt::IDS_RX_PATTERN);
  m.Combo(kav::bt::IDC_PATTERN, Bind("Pattern Type"),
          {{kav::bt::IDS_RX_STATIC_PRBS, {}, 0}, {kav::bt::IDS_RX_DYNAMIC_PRBS, {}, 1}});
  m.Check(kav::bt::IDC_LOOPBACK, kav::bt::IDS_RX_LOOPBACK, Bind("Loopback Delay Ebnable"));
  m.Check(kav::bt::IDC_WHITENING, kav::bt::IDS_RX_WHITENING, Bind("Whitening Enable"));
  m.Label(IDC_STATIC, IDS_DLG_TX_LEVEL);
  m.Double(kav::bt::IDC_TX_LEVEL, Bind("TX Level"));
  // The control numbers jump from 9035 to 9038 because 9036 and 9037 are the two limit boxes.
  const struct {
    int id, label;
    const char* key;
  } channels[] = {{9031, IDS_DLG_TX1, "TX Frequency 1"}, {9032, IDS_DLG_RX1, "RX Frequency 1"},
                  {9033, IDS_DLG_TX2, "TX Frequency 2"}, {9034, IDS_DLG_RX2, "RX Frequency 2"},
                  {9035, IDS_DLG_TX3, "TX Frequency 3"}, {9038, IDS_DLG_RX3, "RX Frequency 3"}};
  for (const auto& c : channels) {
    m.Label(IDC_STATIC, c.label);
    m.UInt(c.id, Bind(c.key)).enabled = onPairs;
  }
  m.Group(IDC_STATIC, kav::bt::IDS_RX_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, kav::bt::IDS_RX_BER);
  m.Check(IDC_BER_BOX, kav::bt::IDS_RX_BER, Bind("BER Selected"));
  m.Check(IDC_PER_BOX, kav::bt::IDS_RX_PER, Bind("PER Selected"));
  m.Group(IDC_STATIC, IDS_DLG_GROUP_LIMITS);
  m.Label(IDC_STATIC, IDS_DLG_BER_LIMIT);
  m.Double(IDC_BER_LIMIT, Bind("Limit BER"));
  m.Label(IDC_STATIC, IDS_DLG_PER_LIMIT);
  m.Double(IDC_PER_LIMIT, Bind("Limit PER"));
  m.Label(IDC_STATIC, kav::bt::IDS_RX_PACKETS);
  m.UInt(kav::bt::IDC_PACKETS, packets);
  m.Label(IDC_STATIC, kav::bt::IDS_RX_NUMBER_OF_BITS);
  m.Derived(kav::bt::IDC_NUMBER_OF_BITS, [packet, packets](const DialogSession& s) {
    const int32_t type = s.WorkingField<int32_t>(packet.offset);
    // Bits per packet are the payload bytes times 8: 27 gives 216, 183 gives 1464, and 339 gives
    // 2712, which also serves any type other than 0 and 1. The 64-bit type matters, since a large
    // 32-bit packet count times 2712 would overflow 32 bits.
    const uint64_t perPacket = type == 0 ? 216 : type == 1 ? 1464 : 2712;
    return std::to_string(perPacket * s.WorkingField<uint32_t>(packets.offset));
  });
  kav::bt::AddDirtyControls(m, fields, "Dirty Transmitter", single, table);
  kav::bt::AddRxDescriptionAndButtons(m, fields);
  dlg::RunDialog(m, initset, sizeof(SensParams));
}

}  // namespace

// The structures named here must be the ones the methods cast their void pointers to.
KAV_ITEM_LIBRARY(myTestItem, SensParams, SensMeas)
