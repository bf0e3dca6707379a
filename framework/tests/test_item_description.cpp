// Tests of the description rule: the default text that means "none", the editor's text and the report part.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kav/ItemDescription.h"
#include "kav/ReportSurface.h"

namespace {

// Checks how the text in an item's 40-byte description field is told apart from the module's
// default. The tests follow that rule through three uses: the default cut to what a field can
// hold, the text or null handed to the editor, and the part drawn in the report. They share a
// small module with one default that fits a field and one that is too long. The default depends on
// the current language, which is global, so the fixture sets it to English before and after each
// test.
constexpr int IDS_DEFAULT = 18;
constexpr int IDS_LONG_DEFAULT = 19;

// The tests take entry 1 by position as the long default, so the order matters.
const kav::StringEntry kStrings[] = {
    {IDS_DEFAULT, "Enter your description here", "Geben Sie hier Ihre Beschreibung ein"},
    {IDS_LONG_DEFAULT, "A default description of more than forty characters", nullptr},
};
const kav::ModuleDescriptor kModule{"Described", {1, 0, 0, 0}, kStrings, std::size(kStrings), nullptr, 0, 0};

class Description : public ::testing::Test {
protected:
  void SetUp() override { kav::SetLanguage(kav::LangEnglish); }
  // Runs even when a failed ASSERT ends a test early, so German does not leak into the next one.
  void TearDown() override { kav::SetLanguage(kav::LangEnglish); }
  char field_[40] = {};
  // One byte more than the field, for the terminator of a text that fills all 40.
  char scratch_[41] = {};
};

TEST_F(Description, TheDefaultIsTheStringAsAFortyCharacterBufferHoldsIt) {
  EXPECT_EQ(kav::DefaultDescription(&kModule, IDS_DEFAULT), "Enter your description here");
  EXPECT_EQ(kav::DefaultDescription(&kModule, IDS_LONG_DEFAULT), std::string(kStrings[1].english, 39));
  // An id the module does not have gives an empty text.
  EXPECT_EQ(kav::DefaultDescription(&kModule, 99), "");
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(kav::DefaultDescription(&kModule, IDS_DEFAULT), "Geben Sie hier Ihre Beschreibung ein");
}

TEST_F(Description, TheEditorSeesNoneForTheDefaultAndNeverReadsBeyondTheField) {
  std::strcpy(field_, "Enter your description here");
  EXPECT_EQ(kav::DescriptionForEditor(&kModule, IDS_DEFAULT, field_, scratch_), nullptr);
  // The other language's default is a description of its own.
  kav::SetLanguage(kav::LangGerman);
  EXPECT_STREQ(kav::DescriptionForEditor(&kModule, IDS_DEFAULT, field_, scratch_), "Enter your description here");
  kav::SetLanguage(kav::LangEnglish);
  // A long default is compared as the 39 characters a field keeps of it.
  std::memset(field_, 0, sizeof field_);
  // The 39 bytes copied leave the last of the 40 at zero, which ends the text.
  std::memcpy(field_, kStrings[1].english, 39);
  EXPECT_EQ(kav::DescriptionForEditor(&kModule, IDS_LONG_DEFAULT, field_, scratch_), nullptr);
  std::strcpy(field_, "Roof antenna");
  // Compares pointers: a terminated text is handed out in place, without a copy.
  EXPECT_EQ(kav::DescriptionForEditor(&kModule, IDS_DEFAULT, field_, scratch_), field_);
  std::memset(field_, 'x', sizeof field_);  // a damaged file: no terminator
  const char* shown = kav::DescriptionForEditor(&kModule, IDS_DEFAULT, field_, scratch_);
  ASSERT_EQ(shown, scratch_);
  EXPECT_EQ(std::string(shown), std::string(40, 'x'));
  // A null pointer has no array size to deduce, so the size is passed explicitly.
  EXPECT_EQ(kav::DescriptionForEditor(&kModule, IDS_DEFAULT, nullptr, 40, scratch_), nullptr);
}

TEST_F(Description, TheReportShowsAnOwnDescriptionOnlyWhenAsked) {
  struct Case {
    const char* text;
    bool view;
    bool shown;
  };
  // Only an own text with the view switched on is drawn; the default stays hidden even then.
  const Case cases[] = {
      {"Set the generator", true, true},
      {"Set the generator", false, false},
      {"Enter your description here", true, false},
  };
  for (const Case& c : cases) {
    kav::RecordingSurface surface;
    SubModuleLink link;
    // The surface is declared before the link, so it outlives the pointer stored here.
    link.Canvas.ReportDC = &surface;
    // The cases share one field, so the bytes of the previous text are cleared first.
    std::memset(field_, 0, sizeof field_);
    std::strcpy(field_, c.text);
    kav::ShowDescriptionPart(link, &kModule, IDS_DEFAULT, c.view, field_, sizeof field_);
    const auto texts = surface.CallsStartingWith("text ");
    const auto lines = surface.CallsStartingWith("line ");
    if (!c.shown) {
      EXPECT_TRUE(texts.empty() && lines.empty()) << c.text << " " << c.view;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << c.text;
    // The quotes are part of the search, so a cut or extended text does not match.
    EXPECT_NE(texts[0].find(std::string("\"") + c.text + "\""), std::string::npos) << texts[0];
    EXPECT_EQ(lines.size(), 1u);  // the rule under it
  }
}

}  // namespace
