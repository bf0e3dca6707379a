// What the fading items' tests share: a run behind a stand-in call set-up, the generator's script, the stops' text and the WCDMA band list of the dialogs.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AuxTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"

namespace kav::test::fading {

inline const char* const kNotInCall = "The Dorn must be in call state to perform this testitem !";

// A command of the fading generator.
inline Exchange Gen(std::string command, std::string answer = {}) {
  return {Channel::Aux1, std::move(command), std::move(answer)};
}

// One run of the item under test behind a stand-in call set-up named `callSetup`, which leaves the
// tester as `setUp` says; a test end follows. Hidden notices are counted.
struct FadingRun {
  SequenceHarness h;
  StandIn call;
  Marker end{"Test End"};
  int item = 0;
  int hides = 0;
  FadingRun(const char* callSetup, StandIn::SetUp setUp, std::vector<uint8_t> params)
      : call(callSetup, std::move(setUp)) {
    h.Add(&call, nullptr, {});
    item = h.Add(Item(), std::move(params));
    h.Add(&end, nullptr, {});
    h.Port().SetHandler(UM_HIDE_NOTICE, [this](WPARAM, LPARAM) {
      ++hides;
      return LRESULT{0};
    });
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& shown : h.Dialogs().Log()) texts.push_back(shown.text);
    return texts;
  }
};

// The dialog's WCDMA band list (control `bandId`): a band chosen moves a channel outside its range to the
// range's first and keeps one inside it.
template <class Params>
void ExpectChannelsFollowTheBand(const Params& start, int bandId) {
  const struct {
    const char* name;
    int band, channel, expected;
  } bands[] = {
      {"BandIIMovesIntoItsRange", 1, 10562, 9662}, {"BandIKeepsItsLast", 0, 10838, 10838},
      {"AboveBandI", 0, 10839, 10562},            {"BelowBandI", 0, 10561, 10562},
      {"BandVI", 5, 4413, 4413},
  };
  for (const auto& c : bands) {
    SCOPED_TRACE(c.name);
    Params p = start;
    p.Band = c.band == 0 ? 1 : 0;
    p.RfChannel = c.channel;
    const Params out = RunItemDialog(p, [&c, bandId](dlg::DialogSession& s) {
      s.Select(bandId, c.band);
      s.Click(IDOK);
    });
    EXPECT_EQ(out.RfChannel, c.expected);
    EXPECT_EQ(out.Band, c.band);
  }
}

}  // namespace kav::test::fading
