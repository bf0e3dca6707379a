// Tests of opening a file on the desktop: only with a display and never under CI, through the opener that is set.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kav/Desktop.h"

namespace {

// Sets the variables of one case and puts the old values back afterwards.
class Environment {
public:
  // Saves the values in the order of kNames, since the destructor pairs them by index.
  Environment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Copies the text because later setenv calls may invalidate getenv's pointer; nullopt keeps
      // unset apart from empty.
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~Environment() {
    for (size_t i = 0; i < saved_.size(); ++i) Put(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  // A copy would restore the variables a second time.
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // Null removes the variable, while "" sets it to empty; the cases need both.
  static void Put(const char* name, const char* value) {
    if (value == nullptr)
      ::unsetenv(name);
    else
      ::setenv(name, value, 1);
  }

  // A variable that a test changes must be listed here, or it is not restored.
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "CI"};

private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(Desktop, OpensOnlyWithADisplayAndNeverUnderCi) {
  struct Case {
    const char* name;
    const char* display;
    const char* wayland;
    const char* ci;
    bool opens;
  } cases[] = {
      {"X display", ":0", nullptr, nullptr, true},
      {"Wayland display", nullptr, "wayland-0", nullptr, true},
      {"no display", nullptr, nullptr, nullptr, false},
      {"empty display", "", "", nullptr, false},
      {"display under CI", ":0", nullptr, "true", false},
      {"empty CI counts as none", ":0", nullptr, "", true},
  };
  Environment environment;
  std::vector<std::string> opened;
  // This opener reports success, so a false from OpenWithDesktop cannot come from it.
  kav::SetDesktopOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    Environment::Put("DISPLAY", c.display);
    Environment::Put("WAYLAND_DISPLAY", c.wayland);
    Environment::Put("CI", c.ci);
    EXPECT_EQ(kav::DesktopAvailable(), c.opens);
    EXPECT_EQ(kav::OpenWithDesktop("/tmp/Report.xlsx"), c.opens);
    // Where opening is refused, the opener must not even have been called.
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{"/tmp/Report.xlsx"} : std::vector<std::string>{});
  }
  // No path, nothing to open.
  Environment::Put("DISPLAY", ":0");
  // With a display set and CI cleared, only the empty path can cause the refusal.
  Environment::Put("CI", nullptr);
  opened.clear();
  EXPECT_FALSE(kav::OpenWithDesktop(""));
  EXPECT_TRUE(opened.empty());
  // The lambda refers to the local vector opened, so it must be taken out before the test returns.
  kav::SetDesktopOpener(nullptr);
}

}  // namespace
