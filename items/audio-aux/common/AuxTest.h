// What the tests of every audio and auxiliary-instrument item share: the item's dialog driven on a block, and the report texts it draws.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"

namespace kav::test {

// Opens the item's dialog on `params`, lets `act` drive it (Cancel when it left it open), returns the block.
inline std::vector<uint8_t> RunItemDialog(std::vector<uint8_t> params,
                                          const std::function<void(dlg::DialogSession&)>& act) {
  ScopedDialogs host;
  host->QueueDialog([&act](dlg::DialogSession& s) {
    act(s);
    if (!s.Ended()) s.Click(IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  return params;
}
// The same for a parameter block of type `Params`.
template <class Params>
Params RunItemDialog(const Params& p, const std::function<void(dlg::DialogSession&)>& act) {
  return BlockAs<Params>(RunItemDialog(BytesOf(p), act));
}

// The report texts the item draws for these blocks (parts until it says it is done), without empty ones.
inline std::vector<std::string> ReportOf(std::vector<uint8_t> params, std::vector<uint8_t> meas) {
  RecordingCanvas canvas;
  for (int part = 0; part < 10; ++part)
    if (Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part)) break;
  std::vector<std::string> texts;
  for (const auto& t : ReportTexts(canvas.surface.Calls()))
    if (!t.empty()) texts.push_back(t);
  return texts;
}

}  // namespace kav::test
