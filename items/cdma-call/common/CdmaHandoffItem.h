// What the cdma2000, IS-95 and 1xEV-DO handoff items do alike beyond the frame of an item with a description: the verdict, the wait for the call after a handoff, the AMPS target and its report lines.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "CdmaCall.h"
#include "CdmaCallItem.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/Tick.h"

namespace kav::cdma {

template <class P, class M>
class HandoffItem : public DescribedItem<P, M> {
public:
  using DescribedItem<P, M>::DescribedItem;

protected:
  // M holds "Handoff Executed" and "Handoff Passed".
  void Verdict(M& m, bool passed) { this->Count(m.HandoffPassed, m.HandoffExecuted, passed); }

  // Whether the call may still come up after the handoff ("Call Starting Time" in M): the step is polled
  // again while 10 s have not passed.
  bool WaitForCall(const M& m) {
    if (GetTickCount() - m.CallStartingTime > kCallWaitMs) return false;
    this->PollAgain(kPollMs);
    return true;
  }

  // The AMPS group's settings of P on `amps`, without the RF path.
  void QueueAmpsTarget(int amps, const P& p) {
    this->QueueAllAt(amps, AmpsTargetCommands({p.AMPSControlChannel, p.AMPSControlMAC, p.AMPSControlLevel,
                                               p.AMPSVoiceChannel, p.AMPSVoiceMAC, p.AMPSVoiceLevel, p.AMPSSCC,
                                               p.AMPSSID1}));
  }

  // The report's lines of an AMPS target, from the library's formats `lineId` (channels and levels) and
  // `networkLineId` (SID, SCC and attenuations).
  void AmpsLines(const P& p, int lineId, int networkLineId) {
    SubModuleLink& link = *this->Link;
    link.ShowTestSetHeader(Format(this->Text(lineId).c_str(), static_cast<int>(p.AMPSControlChannel),
                                  static_cast<int>(p.AMPSControlMAC), p.AMPSControlLevel,
                                  static_cast<int>(p.AMPSVoiceChannel), static_cast<int>(p.AMPSVoiceMAC),
                                  p.AMPSVoiceLevel)
                               .c_str(),
                           true);
    link.ShowTestSetHeader(Format(this->Text(networkLineId).c_str(), static_cast<int>(p.AMPSSID1),
                                  static_cast<int>(p.AMPSSCC), p.AttenuationIn, p.AttenuationOut)
                               .c_str(),
                           true);
    link.ShowSingleLine();
  }

private:
  static constexpr uint32_t kCallWaitMs = 10000;
  static constexpr int kPollMs = 100;
};

}  // namespace kav::cdma

// The rows the cdma2000 and IS-95 handoffs store alike, in their order: the attenuations, the AMPS target (the
// AMPS dialog binds it by key), the tester's connector (read at every run, so defaults keep it) and the
// description with the library's placeholder `descriptionId`.
#define KAV_CDMA_HANDOFF_ROWS(P, descriptionId)                                          \
  KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0), KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0), \
      KAV_LONG(P, AMPSControlChannel, "AMPS Control Channel", 333),                      \
      KAV_LONG(P, AMPSControlMAC, "AMPS Control MAC", 0),                                \
      KAV_FIELD(P, AMPSControlLevel, "AMPS Control Level", -30.0),                       \
      KAV_LONG(P, AMPSVoiceChannel, "AMPS Voice Channel", 1),                            \
      KAV_LONG(P, AMPSVoiceMAC, "AMPS Voice MAC", 2),                                    \
      KAV_FIELD(P, AMPSVoiceLevel, "AMPS Voice Level", -30.0),                           \
      KAV_LONG(P, AMPSSCC, "AMPS SCC", 0), KAV_LONG(P, AMPSSID1, "AMPS SID1", 0),        \
      KAV_FLAG(P, AMPSAutoranging, "AMPS Autoranging", 1),                               \
      KAV_FIELD(P, Connector, "Connector", 0).Keep(),                                    \
      KAV_TEXT(P, Description, "Description", nullptr).DefaultText(descriptionId)

// The first rows of both measurement blocks: the verdict and the start of the wait for the call (Verdict and
// WaitForCall above).
#define KAV_CDMA_HANDOFF_MEAS_ROWS(M)                                                                     \
  KAV_FLAG(M, HandoffExecuted, "Handoff Executed", 0), KAV_FLAG(M, HandoffPassed, "Handoff Passed", 0), \
      KAV_LONG(M, CallStartingTime, "Call Starting Time", 0)
