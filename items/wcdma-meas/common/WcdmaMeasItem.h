// The item class the WCDMA measurement items derive from: their name and description from the string table, the attenuations as common settings, and the cell, input and power-control commands they send alike.
#pragma once
#include <span>

#include "WcdmaCall.h"
#include "WcdmaMeasDialog.h"
#include "WcdmaMeasSteps.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

// The rows of the eight downlink channel levels, in the order and with the defaults the WCDMA items
// store them (the HSDPA items keep their own defaults).
#define KAV_WMEAS_LEVEL_ROWS(P)                                                                             \
  KAV_FIELD(P, AichLevel, "AICH Level", -8.3), KAV_FIELD(P, DpdchLevel, "DPDCH Level", -10.3),               \
      KAV_FIELD(P, PccpchLevel, "Primary CCPCH Level", -5.3), KAV_FIELD(P, CpichLevel, "CPICH Level", -3.3), \
      KAV_FIELD(P, PschLevel, "Primary SCH Level", -8.3), KAV_FIELD(P, PichLevel, "PICH Level", -8.3),       \
      KAV_FIELD(P, SccpchLevel, "Secondary CCPCH Level", -5.3),                                              \
      KAV_FIELD(P, SschLevel, "Secondary SCH Level", -8.3)

namespace kav::wmeas {

// The parameter block keeps the attenuations and the description; `nameId` and `descriptionId` are
// the item's name and its default description in the library's string table.
template <class P, class M>
class MeasItem : public kav::FramedItem<P, M, kav::Takes::Attenuations> {
public:
  using kav::FramedItem<P, M, kav::Takes::Attenuations>::FramedItem;

protected:
  // The levels of the channels every item sets, in the tester's order; DPDCH and the DPCCH offset
  // follow in each item's own order.
  void QueueCommonLevels(const P& p) {
    Level("%%i;CONF:BSS:PHYS:LEV:CPIC:PRIM %3.2f", p.CpichLevel);
    Level("%%i;CONF:BSS:PHYS:LEV:SCH:PRIM %3.2f", p.PschLevel);
    Level("%%i;CONF:BSS:PHYS:LEV:SCH:SEC %3.2f", p.SschLevel);
    Level("%%i;CONF:BSS:PHYS:LEV:CCPC:PRIM %3.2f", p.PccpchLevel);
    Level("%%i;CONF:BSS:PHYS:LEV:CCPC:SEC %3.2f", p.SccpchLevel);
  }

  // The input's level mode: autoranging or the stored manual maximum.
  void QueueLevelMode(const P& p) {
    kav::wcdma::QueueLevelMode(*this->Link, {p.Autoranging != 0, false, p.ManualLevel, 0.0, 0.0});
  }

  // The path losses of the item's connector; where they come from the table, they are first
  // taken from it at the downlink channel (and stay in the block for the report).
  void QueueLoss(P& p) {
    if (this->AttTakenFromTable(false))
      kav::wcdma::TakeTableLoss(*this->Link, p.DownlinkChannel, p.OperatingBandIndex + 1, p.AttenuationIn,
                                p.AttenuationOut);
    kav::wcdma::QueueLoss(*this->Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
  }

  // Closed-loop power control towards the UE target power, unless the item runs without one.
  void QueueTargetPower(const P& p) {
    if (p.NoTargetPowerSelected) return;
    kav::wmeas::Queue(*this->Link, "%i;CONF:BSS:TPC:PTYP CLOP");
    if (p.TargetPowerType == 0) kav::wmeas::Queue(*this->Link, "%i;CONF:UES:PCON:TPOW:REF TPOW");
    if (p.TargetPowerType == 1) kav::wmeas::Queue(*this->Link, "%i;CONF:UES:PCON:TPOW:REF DPCC");
    Level("%%i;CONF:UES:PCON:TPOW:VAL %3.1f", p.UeTargetPower);
  }

  // A command whose format takes the tester's address and one value.
  void Level(const char* format, double value) { kav::wmeas::Queue(*this->Link, kav::Format(format, value)); }

  // The band, channel and downlink levels under the keys every item of the family stores them.
  CellBindings Cell() const {
    auto bind = [this](const char* key) { return this->Bind(key); };
    return {bind("Operating Band Index"), bind("Downlink Channel"),      bind("AICH Level"),
            bind("DPDCH Level"),          bind("Primary CCPCH Level"),   bind("CPICH Level"),
            bind("Primary SCH Level"),    bind("PICH Level"),            bind("Secondary CCPCH Level"),
            bind("Secondary SCH Level")};
  }
};

}  // namespace kav::wmeas
