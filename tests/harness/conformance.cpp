// Conformance test of one item plug-in (or, with --all, of every plug-in in a folder): what the program relies on.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/Module.h"

namespace {

std::string g_path;
std::string g_folder;
std::string g_loadError;
kav::test::LoadedItem* g_item = nullptr;

std::vector<std::string> PluginsIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 && name.rfind("lib", 0) != 0)
        paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  return paths;
}

class Conformance : public ::testing::Test {
protected:
  void SetUp() override {
    if (!g_item) GTEST_SKIP() << "no item loaded";
    item = g_item->Item();
  }
  TestItems* item = nullptr;
  SubModuleLink link;
};

TEST(ConformanceLoad, LoadsLikeTheProgramAndCarriesTheInterfaceTag) {
  if (!g_folder.empty()) GTEST_SKIP();
  ASSERT_TRUE(g_item) << g_loadError;
  kav::test::LoadedItem* loaded = g_item;
  ASSERT_NE(loaded->Module(), nullptr);
  EXPECT_EQ(loaded->Module()->interfaceTag, kav::InterfaceTag()) << "built against another framework layout";
  EXPECT_EQ(loaded->Module()->interfaceTag, kav::FrameworkInterfaceTag());
  ASSERT_NE(loaded->Layout(), nullptr) << "no KavItemLayout: build the library with KAV_ITEM_LIBRARY";
  char text[80];
  std::memset(text, 'x', sizeof text);
  loaded->Item()->GetVerificationString(text, 80);
  EXPECT_STREQ(text, kav::kInterfaceText);
}

TEST_F(Conformance, NameIsPresentShortAndInBothLanguages) {
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    char name[81];
    std::memset(name, 0, sizeof name);
    item->GetName(name, 80);
    size_t length = strnlen(name, 80);
    EXPECT_GT(length, 0u) << "language " << language;
    EXPECT_LT(length, 80u) << "language " << language;
  }
  kav::SetLanguage(kav::LangEnglish);
}

TEST_F(Conformance, BlockSizesMatchTheDeclaredLayouts) {
  ASSERT_NE(g_item->Layout(), nullptr);
  std::vector<uint8_t> params = g_item->DefaultParams();
  EXPECT_EQ(item->GetInitParamSize(), g_item->Layout()->paramSize);
  EXPECT_EQ(item->GetMeasDataSize(params.data()), g_item->Layout()->measSize);
}

// Defaults -> store -> a zeroed block must give the same bytes, for sequence files
// (missing keys keep the block) and for reports (missing keys take defaults).
TEST_F(Conformance, ParametersSurviveTheStore) {
  std::vector<uint8_t> params = g_item->DefaultParams();
  for (bool defaults : {false, true}) {
    link.ClearParams();
    item->SaveParameter(&link, params.data());
    kav::StringList tags = link.ParamTags, values = link.ParamValues;
    ASSERT_EQ(tags.size(), values.size());
    link.ClearParams();
    link.ParamDefaults = defaults;
    for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
    std::vector<uint8_t> back(params.size(), 0);
    item->LoadParameter(&link, back.data());
    EXPECT_EQ(back, params) << "ParamDefaults " << defaults;
  }
}

TEST_F(Conformance, MeasurementsSurviveTheStore) {
  std::vector<uint8_t> params = g_item->DefaultParams();
  std::vector<uint8_t> meas(static_cast<size_t>(std::max(0, item->GetMeasDataSize(params.data()))), 0);
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  link.ParamDefaults = true;
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  std::vector<uint8_t> back(meas.size(), 0);
  item->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

TEST_F(Conformance, DisplayOfAZeroedBlockEnds) {
  std::vector<uint8_t> params = g_item->DefaultParams();
  std::vector<uint8_t> meas(static_cast<size_t>(std::max(0, item->GetMeasDataSize(params.data()))), 0);
  kav::RecordingSurface surface;
  kav::ReportFont fonts[8];
  kav::test::PrepareCanvas(link, &surface, fonts);
  bool ended = false;
  for (int part = 0; part < 1000 && !ended; ++part) ended = item->DisplayResult(&link, params.data(), meas.data(), part);
  EXPECT_TRUE(ended) << "DisplayResult never returned true";
  ended = false;
  for (int part = 0; part < 1000 && !ended; ++part) ended = item->DisplayGraphic(&link, params.data(), meas.data(), part);
  EXPECT_TRUE(ended) << "DisplayGraphic never returned true";
}

TEST_F(Conformance, CancelledConfigurationLeavesTheBlockUnchanged) {
  kav::ScriptedDialogHost host;  // no script queued: every dialog is cancelled
  kav::DialogHost* old = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  std::vector<uint8_t> params = g_item->DefaultParams();
  std::vector<uint8_t> before = params;
  item->ConfigureTest(params.data());
  kav::SetDialogHost(old);
  EXPECT_EQ(params, before);
}

TEST(ConformanceAll, ItemNamesAreUniqueAcrossTheBuild) {
  if (g_folder.empty()) GTEST_SKIP();
  std::map<std::string, std::string> seen;
  static std::vector<std::unique_ptr<kav::test::LoadedItem>> kept;
  int loaded = 0;
  for (const std::string& path : PluginsIn(g_folder)) {
    std::string error;
    auto item = kav::test::LoadedItem::Load(path, &error);
    if (!item) continue;  // not an item library
    ++loaded;
    std::string name = item->Name();
    auto [it, fresh] = seen.emplace(name, path);
    EXPECT_TRUE(fresh) << "\"" << name << "\" in " << path << " and " << it->second;
    kept.push_back(std::move(item));  // libraries and items stay, as in the program
  }
  EXPECT_GT(loaded, 0) << "no item library in " << g_folder;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--all") {
    g_folder = argv[2];
    ::testing::GTEST_FLAG(filter) = "ConformanceAll.*";
  } else if (argc == 2) {
    g_path = argv[1];
    ::testing::GTEST_FLAG(filter) = "-ConformanceAll.*";
    // Loaded once, before any test, and kept loaded like the program keeps its items.
    g_item = kav::test::LoadedItem::Load(g_path, &g_loadError).release();
  } else {
    fprintf(stderr, "usage: kav_conformance <item.so> | --all <folder>\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
