// Test support for the office exporters: the export folder settings, the library's automation host, the messages shown.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "kav/Ini.h"
#include "kav/automation/Dispatch.h"
#include "kav/automation/Host.h"

namespace kav::test {

// An office export in a fresh program folder: DatReport.INI sends the files to
// "<program folder>/out" and does not open them; the library's servers start afresh,
// registered, with the call log on.
class OfficeExportTest : public ExportTest {
protected:
  explicit OfficeExportTest(automation::Host& host) : host_(host) {}

  void SetUp() override {
    ExportTest::SetUp();
    SetOfficeSetting("Export Folder", "out");
    SetOfficeSetting("Open Exported Document", "0");
    host_.Reset();
    host_.SetAvailability("Excel.Application", automation::Availability::Registered);
    host_.SetAvailability("Word.Application", automation::Availability::Registered);
    host_.SetLogging(true);
  }
  void TearDown() override {
    host_.Reset();
    host_.SetLogging(false);
    ExportTest::TearDown();
  }

  void SetOfficeSetting(const char* key, const char* value) {
    ASSERT_TRUE(WritePrivateProfileString("Office Export", key, value, (programDir_ + "/DatReport.INI").c_str()));
  }
  std::string ExportFolder() const { return programDir_ + "/out"; }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs_.Log()) {
      if (shown.kind == "message") texts.push_back(shown.text);
    }
    return texts;
  }

  // The one file the export wrote.
  std::string OnlyWrittenFile() const {
    const auto files = host_.WrittenFiles();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : files.front();
  }

  // The log records of one member, in call order.
  std::vector<automation::CallRecord> Calls(const std::string& type, const std::string& member) const {
    std::vector<automation::CallRecord> out;
    for (auto& r : host_.CallLog()) {
      if (r.type == type && r.member == member) out.push_back(r);
    }
    return out;
  }

  automation::Host& host_;
};

// A value as the log shows it: its type and its text, e.g. "R8 32.51", "String Passed".
inline std::string Show(const automation::Variant& v) {
  using automation::VarType;
  std::string text = automation::VarTypeName(v.Type());
  switch (v.Type()) {
    case VarType::Bool: return text + (v.Bool() ? " true" : " false");
    case VarType::I2:
    case VarType::I4: return text + " " + std::to_string(v.Int());
    case VarType::R4:
    case VarType::R8: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, " %.10g", v.Real());
      return text + buffer;
    }
    case VarType::String: return text + " " + v.Text();
    default: return text;
  }
}

// Names of the parameters in the test names.
inline std::string FlagsName(const ::testing::TestParamInfo<uint32_t>& info) {
  return info.param == 0 ? "NoFlags" : info.param == 1 ? "VerdictOnly" : "NoLimits";
}
inline std::string AvailabilityName(const ::testing::TestParamInfo<automation::Availability>& info) {
  return info.param == automation::Availability::NotRegistered ? "NotRegistered" : "StartFails";
}

}  // namespace kav::test
