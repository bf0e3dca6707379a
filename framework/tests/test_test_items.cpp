// Tests of the TestItems base: interface text, defaults an item inherits, the attenuation-mode question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/TestItems.h"

namespace {

TEST(VerificationString, CopiesLikeStrncpy) {
  const std::string text = "Q&N Pavix DLL Version 1.70";
  ASSERT_EQ(text.size(), 26u);
  struct Case {
    int length;
    std::string expected;  // the first `length` bytes
  } cases[] = {
      {80, text + std::string(54, '\0')},
      {27, text + std::string(1, '\0')},
      {26, text},
      {10, text.substr(0, 10)},
      {0, ""},
  };
  TestItems item;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    char buffer[96];
    std::memset(buffer, '#', sizeof(buffer));
    item.GetVerificationString(buffer, c.length);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(c.length)), c.expected);
    EXPECT_EQ(buffer[c.length], '#');  // nothing beyond the length, no terminator added
  }
}

TEST(BaseDefaults, AnItemThatOverridesNothing) {
  TestItems item;
  SubModuleLink link;
  unsigned char block[16];
  std::memset(block, 0xA5, sizeof(block));
  unsigned char copy[16];
  std::memcpy(copy, block, sizeof(block));

  EXPECT_EQ(item.GetMeasDataSize(block), 0);
  EXPECT_EQ(item.GetInitParamSize(), 0);
  char name[80];
  std::memset(name, '#', sizeof(name));
  item.GetName(name, sizeof(name));
  EXPECT_STREQ(name, "Undefined");
  EXPECT_EQ(name[79], '\0');  // strncpy fills the rest
  EXPECT_TRUE(item.ExecuteTest(&link, block));
  EXPECT_TRUE(item.EvaluateResult(&link, block, block));
  EXPECT_TRUE(item.DemoResult(&link, block, block));
  EXPECT_TRUE(item.DisplayResult(&link, block, block, 0));
  EXPECT_TRUE(item.DisplayGraphic(&link, block, block, 3));
  EXPECT_EQ(item.GetDescription(block), nullptr);
  item.ConfigureTest(block);
  item.LoadDefaults(block);
  item.CommonSettings(block, block);
  item.LoadParameter(&link, block);
  item.SaveParameter(&link, block);
  item.LoadMeasdata(&link, block, block);
  item.SaveMeasdata(&link, block, block);
  EXPECT_EQ(std::memcmp(block, copy, sizeof(block)), 0);
  EXPECT_TRUE(link.ParamTags.empty());
}

TEST(BaseDefaults, NameCutToTheBufferWithoutTerminator) {
  TestItems item;
  char name[8];
  std::memset(name, '#', sizeof(name));
  item.GetName(name, 4);
  EXPECT_EQ(std::string(name, 5), "Unde#");
  item.GetName(name, 0);
  item.GetName(nullptr, 10);  // must not crash
  EXPECT_EQ(std::string(name, 5), "Unde#");
}

TEST(SeparatePartsPointerForm, SplitsLikeTheLink) {
  TestItems item;
  kav::StringList parts = {"old"};
  std::string text = "1,2;;x";
  item.SeparateParts(&parts, &text);
  EXPECT_EQ(parts, (kav::StringList{"1", "2", "", "x"}));
  item.SeparateParts(nullptr, &text);
  item.SeparateParts(&parts, nullptr);
  EXPECT_EQ(parts.size(), 4u);
}

TEST(AttTakenFromTable, TruthTable) {
  kav::HeadlessMessagePort port;
  kav::LRESULT mode = 0;
  port.SetHandler(kav::UM_GET_ATTENUATION_MODE, [&mode](kav::WPARAM, kav::LPARAM) { return mode; });
  kav::SetMainWindowPort(&port);
  struct Case {
    int mode;
    bool ownValues;
    bool expected;
  } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, false},
               {2, false, true},  {2, true, true},  {3, false, false}, {-1, false, false}};
  TestItems item;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " own " << c.ownValues);
    mode = c.mode;
    EXPECT_EQ(item.AttTakenFromTable(c.ownValues), c.expected);
  }
  EXPECT_EQ(port.Log().size(), std::size(cases));
  kav::SetMainWindowPort(nullptr);
  EXPECT_FALSE(item.AttTakenFromTable(false));  // no window: no table
}

TEST(Framework, IdentityAndReportWords) {
  EXPECT_EQ(kav::FrameworkInterfaceTag(), kav::InterfaceTag());
  kav::ModuleHandle module = kav::FrameworkModule();
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->name, "KavFunc");
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(kav::LoadString(module, IDS_PASSED), "passed");
  EXPECT_EQ(kav::LoadString(module, IDS_NAN), "NAN");
}

TEST(SubModuleLinkConstruction, NoGroupHasAnAddress) {
  SubModuleLink link;
  for (int32_t address : link.SecAddressTable) EXPECT_EQ(address, -1);
  EXPECT_EQ(link.SavedSecAddress, -1);
  EXPECT_TRUE(link.RandomSeeded);
  EXPECT_TRUE(link.ParamTags.empty());
  EXPECT_STREQ(kFunctionGroupNames[SecAddrRFNSig], "RF_NSig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrGSM400Sig], "GSM400MS_Sig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrCDMACellNSig], "CDMA_Cell_MS_NSig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrWCDMANSig], "WCDMA19UEFDD_NSig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrEVDOSig], "EVDO1XAT_Sig");
}

}  // namespace
