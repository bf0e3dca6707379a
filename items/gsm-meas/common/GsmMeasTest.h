// What the GSM measurement items' tests share: a run behind a stand-in call setup, the captions of a dialog, the report texts of a part, the language of a case.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"
#include "kav/Module.h"

namespace kav::test {

// The group the runs stand on, and the stop of an answer with too few parts.
constexpr int kGsm900 = 3;
inline const char* const kTooFew = "The number of return values was unexpected low !";

// One run of the item under test with `Params`: a stand-in call setup `setup` leaves the current group
// `current` of `groups`, then the item, then a test-end marker.
template <class Params, class Meas>
struct MeasRun {
  SequenceHarness h;
  StandIn call;
  Marker end{"Test End"};
  int item = 0;
  explicit MeasRun(const Params& p, std::vector<std::pair<int, int>> groups = {{SecAddrGSM900Sig, kGsm900}},
                   int current = kGsm900, const char* setup = "GSM Call Setup")
      : call(GroupsStandIn(setup, std::move(groups), current)) {
    h.Add(&call, nullptr, {});
    item = h.Add(Item(), BytesOf(p));
    h.Add(&end, nullptr, {});
  }
  Meas M() { return BlockAs<Meas>(h.Meas(item)); }
  Params P() { return BlockAs<Params>(h.Params(item)); }
};

// The captions of every control of the open dialog, in the current language.
inline std::vector<std::string> ControlCaptions(const dlg::DialogSession& s) {
  std::vector<std::string> captions;
  for (const auto& control : s.Model().Controls()) captions.push_back(s.Model().CaptionOf(control));
  return captions;
}
inline bool Contains(const std::vector<std::string>& captions, const std::string& text) {
  return std::find(captions.begin(), captions.end(), text) != captions.end();
}

// Opens the item's dialog on `params` under each attenuation mode of the program (0: the item's own
// values, 1 and 2: the phone table's): the attenuation edits are editable in mode 0 only. `more` adds
// the item's checks and ends the dialog; `after` checks the block the dialog left.
inline void ExpectAttenuationEditsFollowThePhoneTable(
    const std::vector<uint8_t>& params, const std::function<void(dlg::DialogSession&)>& more,
    const std::function<void(const std::vector<uint8_t>&)>& after = {}) {
  for (LRESULT mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ScopedDialogs host;
    ScopedPort port;
    port->SetHandler(UM_GET_ATTENUATION_MODE, [mode](WPARAM, LPARAM) { return mode; });
    std::vector<uint8_t> block = params;
    host->QueueDialog([mode, &more](dlg::DialogSession& s) {
      EXPECT_EQ(s.IsEnabled(9020), mode == 0);
      EXPECT_EQ(s.IsEnabled(9021), mode == 0);
      more(s);
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    if (after) after(block);
  }
}

// The description edit (9019) of the item's dialog over a field of `size` bytes at `offset`: a text that
// fills the field, one character more and a text far longer are all taken on OK and stored cut to the
// field's `size` - 1 characters, terminated.
inline void ExpectLongDescriptionsStoredCut(const std::vector<uint8_t>& params, size_t offset, size_t size) {
  const struct {
    const char* name;
    size_t length;
  } cases[] = {{"fills the field", size - 1}, {"one character more", size}, {"far longer", size + 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block = params;
    ScopedDialogs host;
    host->QueueDialog([&c](dlg::DialogSession& s) {
      s.SetText(9019, std::string(c.length, 'x'));
      s.Click(IDOK);
      EXPECT_EQ(s.LastError(), "");
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    std::vector<uint8_t> field(size, 'x');
    field.back() = 0;
    const auto at = block.begin() + static_cast<long>(offset);
    EXPECT_EQ(std::vector<uint8_t>(at, at + static_cast<long>(size)), field);
  }
}

// Opens the item's dialog on `params` and cancels it once `check` has looked at it.
inline void LookAtDialog(std::vector<uint8_t> params, const std::function<void(dlg::DialogSession&)>& check) {
  ScopedDialogs host;
  host->QueueDialog([&check](dlg::DialogSession& s) {
    check(s);
    s.Click(IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
}

// The texts report part `part` of the item under test draws for these blocks.
inline std::vector<std::string> ReportTextsOfPart(std::vector<uint8_t> params, std::vector<uint8_t> meas, int part) {
  RecordingCanvas canvas;
  Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
  return ReportTexts(canvas.surface.Calls());
}

// The report of an item that draws its header in part 0 (asking for more) and all the rest in part 1 (the
// last), without the empty texts.
inline std::vector<std::string> ShownReport(std::vector<uint8_t> params, std::vector<uint8_t> meas) {
  RecordingCanvas canvas;
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
  std::vector<std::string> texts;
  for (const auto& t : ReportTexts(canvas.surface.Calls()))
    if (!t.empty()) texts.push_back(t);
  return texts;
}

// A case's language for as long as it lasts; English again afterwards, as every other test expects.
class ScopedLanguage {
public:
  explicit ScopedLanguage(int language) { SetLanguage(language); }
  ~ScopedLanguage() { SetLanguage(LangEnglish); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

}  // namespace kav::test
