// Tests of the language setting and the string lookup of module descriptors.
#include "kav/Module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

// Each entry holds an id, the English text and the German text. A null German text means there is
// no translation, and a German lookup then returns the English one, as for id 4. The ids have
// gaps, which the lookup tests probe.
const kav::StringEntry kStrings[] = {
    {4, "Loop End", nullptr},
    {18, "Description", "Beschreibung"},
    {22, "Loop Start", "Schleifenanfang"},
    {23, "Enter your description here", ""},
    {40, "", ""},
};
// The 5 is the number of entries in kStrings, written by hand, so it has to change together with
// the table.
const kav::ModuleDescriptor kModule{"LoopEnd", {1, 0, 0, 0}, kStrings, 5, nullptr, 0, 0};

// Keeps the process-wide language and the locale variables as they were.
class ModuleTest : public ::testing::Test {
protected:
  void TearDown() override {
    // An empty optional stands for a variable that did not exist before the test; it is removed
    // again rather than set to an empty value.
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    kav::SetLanguage(kav::LangEnglish);
  }
  void SetEnv(const char* name, const char* value) {
    // Only the first change of a name saves the old value. The language test sets LANG many times,
    // and saving each time would replace the original with a test value.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // The value is copied into a string because a later setenv() may invalidate the pointer that
      // getenv() returned.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(ModuleTest, LanguageSettingAndSystemLanguage) {
  EXPECT_EQ(kav::GetLanguage(), kav::LangEnglish);
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(kav::GetLanguage(), kav::LangGerman);

  // LC_ALL and LC_MESSAGES take precedence over LANG, so both must be gone for the LANG values in
  // the table to decide.
  SetEnv("LC_ALL", nullptr);
  SetEnv("LC_MESSAGES", nullptr);
  struct Case {
    const char* lang;
    int setting;
    int expected;
  } cases[] = {
      {"de_DE.UTF-8", 0, kav::LangGerman}, {"de_AT", 3, kav::LangGerman},  {"en_US.UTF-8", 0, kav::LangEnglish},
      {"C", -1, kav::LangEnglish},         {nullptr, 7, kav::LangEnglish}, {"de_DE", 1, kav::LangEnglish},
      {"en_GB", 2, kav::LangGerman},
  };
  // Settings 1 and 2 choose the language whatever LANG says: "de_DE" with 1 gives English, "en_GB"
  // with 2 gives German. The other settings in the table, 0, 3, -1 and 7, leave the choice to the
  // environment.
  for (const Case& c : cases) {
    SetEnv("LANG", c.lang);
    kav::SetLanguage(c.setting);
    EXPECT_EQ(kav::GetLanguage(), c.expected) << (c.lang ? c.lang : "(unset)") << " setting " << c.setting;
  }
  // The variable the C library gives precedence decides.
  SetEnv("LANG", "en_US");
  SetEnv("LC_ALL", "de_CH");
  kav::SetLanguage(0);
  EXPECT_EQ(kav::GetLanguage(), kav::LangGerman);
}

TEST_F(ModuleTest, FindStringLooksUpByIdWithGermanFallback) {
  EXPECT_STREQ(kav::FindString(&kModule, 22, kav::LangEnglish), "Loop Start");
  EXPECT_STREQ(kav::FindString(&kModule, 22, kav::LangGerman), "Schleifenanfang");
  EXPECT_STREQ(kav::FindString(&kModule, 4, kav::LangGerman), "Loop End");  // no German translation
  EXPECT_STREQ(kav::FindString(&kModule, 23, kav::LangGerman), "");        // a German text, empty
  EXPECT_STREQ(kav::FindString(&kModule, 23, kav::LangEnglish), "Enter your description here");
  EXPECT_STREQ(kav::FindString(&kModule, 40, kav::LangGerman), "");        // exists, empty in both
  // These ids lie below, between and above the existing ones, several of them right next to an
  // entry. An unknown id gives null, which keeps it distinct from an entry whose text is empty.
  for (int id : {0, 3, 5, 21, 24, 41}) EXPECT_EQ(kav::FindString(&kModule, id, kav::LangEnglish), nullptr) << id;
  EXPECT_EQ(kav::FindString(nullptr, 4, kav::LangEnglish), nullptr);
  const kav::ModuleDescriptor empty{"Empty", {}, nullptr, 0, nullptr, 0, 0};
  EXPECT_EQ(kav::FindString(&empty, 4, kav::LangEnglish), nullptr);
}

TEST_F(ModuleTest, LoadStringCutsToTheBufferAndAlwaysTerminates) {
  struct Case {
    int size;
    int expectedCount;
    const char* expectedText;  // null: the buffer is left untouched
  } cases[] = {
      {0, 0, nullptr}, {-5, 0, nullptr}, {1, 0, ""}, {2, 1, "L"}, {8, 7, "Loop En"}, {9, 8, "Loop End"}, {64, 8, "Loop End"},
  };
  // The size includes the terminator and the returned count does not: size 8 leaves room for the 7
  // characters "Loop En", and 9 is the first size that holds all 8 of "Loop End". Size 1 takes
  // just the terminator, and zero or a negative size writes nothing.
  for (const Case& c : cases) {
    char buffer[64];
    // The filler makes bytes that were not written recognisable in the checks below.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(kav::LoadString(&kModule, 4, buffer, c.size), c.expectedCount) << "size " << c.size;
    if (c.expectedText == nullptr) {
      EXPECT_EQ(buffer[0], 'x') << "size " << c.size;
    } else {
      EXPECT_STREQ(buffer, c.expectedText) << "size " << c.size;
      // Nothing written past the terminator.
      if (c.size < 63) {
        EXPECT_EQ(buffer[c.expectedCount + 1], 'x') << "size " << c.size;
      }
    }
  }
  EXPECT_EQ(kav::LoadString(&kModule, 4, nullptr, 10), 0);
}

TEST_F(ModuleTest, LoadStringOfAnUnknownIdGivesAnEmptyText) {
  char buffer[16] = "previous";
  // A failed lookup still writes the terminator, so the caller does not go on showing the previous
  // text.
  EXPECT_EQ(kav::LoadString(&kModule, 99, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  // The call above emptied the buffer, so it is filled again to give the null module something to
  // clear.
  std::strcpy(buffer, "previous");
  EXPECT_EQ(kav::LoadString(nullptr, 4, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(kav::LoadString(&kModule, 99), "");
}

TEST_F(ModuleTest, LoadStringFollowsTheLanguage) {
  char buffer[40];
  kav::SetLanguage(kav::LangGerman);
  // LoadString takes no language argument but uses the process-wide setting, in both its buffer
  // and its string form. The result 12 is the length of "Beschreibung".
  EXPECT_EQ(kav::LoadString(&kModule, 18, buffer, sizeof buffer), 12);
  EXPECT_STREQ(buffer, "Beschreibung");
  EXPECT_EQ(kav::LoadString(&kModule, 4), "Loop End");
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(kav::LoadString(&kModule, 18), "Description");
}

}  // namespace
