// The item tests' kit: block fields at the block's edges, the notices shown, the stand-in clocks, loading once, folders, report texts.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ItemTestKit.h"
#include "kav/Tick.h"

namespace {

using kav::test::Get;
using kav::test::Put;
using kav::test::PutText;
using kav::test::TextAt;

TEST(ItemTestKit, FieldsInsideTheBlockAreReadAndWritten) {
  std::vector<uint8_t> block(12, 0xAB);
  Put(block, 8, uint32_t{0x01020304});
  EXPECT_EQ(Get<uint32_t>(block, 8), 0x01020304u);
  EXPECT_EQ(block[7], 0xAB);
  Put(block, 0, -2.5);
  EXPECT_EQ(Get<double>(block, 0), -2.5);
}

// A field past the block's end is a fault of the test: it fails and touches nothing.
TEST(ItemTestKit, FieldsPastTheBlockEndFailTheTest) {
  std::vector<uint8_t> block(6, 0xAB);
  uint32_t read = 1;
  EXPECT_NONFATAL_FAILURE(read = Get<uint32_t>(block, 3), "outside the block of 6 bytes");
  EXPECT_EQ(read, 0u);
  EXPECT_NONFATAL_FAILURE(Put(block, 4, uint32_t{0}), "outside the block");
  EXPECT_NONFATAL_FAILURE(Put(block, static_cast<size_t>(-2), uint32_t{0}), "outside the block");
  EXPECT_EQ(block, std::vector<uint8_t>(6, 0xAB));
  EXPECT_NONFATAL_FAILURE(PutText(block, 2, 5, "abc"), "outside the block");
  EXPECT_EQ(block, std::vector<uint8_t>(6, 0xAB));
}

TEST(ItemTestKit, TextFieldsEndAtTheTerminatorTheFieldOrTheBlock) {
  std::vector<uint8_t> block(10, 'x');
  PutText(block, 2, 4, "ab");
  EXPECT_EQ(block, (std::vector<uint8_t>{'x', 'x', 'a', 'b', 0, 0, 'x', 'x', 'x', 'x'}));
  EXPECT_EQ(TextAt(block, 2, 4), "ab");
  PutText(block, 2, 4, "abcdef");  // fills the field: no terminator
  EXPECT_EQ(TextAt(block, 2, 4), "abcd");
  EXPECT_EQ(block[6], 'x');
  EXPECT_EQ(TextAt(block, 6, 100), "xxxx") << "never past the block";
  EXPECT_EQ(TextAt(block, 10, 4), "");
}

// Shows keep their picture and a copy of the text (the sender's string is gone after the send), hides are -1;
// other messages are not notices. As lines, each show names its text and picture in its place among the hides.
TEST(ItemTestKit, NoticeRecorderKeepsShowsAndHidesInOrder) {
  kav::HeadlessMessagePort port;
  kav::test::NoticeRecorder notices(port);
  const struct {
    unsigned message;
    const char* text;
    kav::LPARAM picture;
  } sent[] = {
      {kav::UM_SHOW_NOTICE, "Please switch the phone off and on !", 1},
      {kav::UM_REFRESH_MAIN_WINDOW, "not a notice", 7},
      {kav::UM_HIDE_NOTICE, nullptr, 0},
      {kav::UM_SHOW_NOTICE, "", 0},
      {kav::UM_HIDE_NOTICE, nullptr, 5},
  };
  for (const auto& m : sent) {
    auto text = std::make_unique<std::string>(m.text != nullptr ? m.text : "");
    port.Send(m.message, m.text != nullptr ? reinterpret_cast<kav::WPARAM>(text.get()) : 0, m.picture);
  }
  EXPECT_EQ(notices.events, (std::vector<int>{1, -1, 0, -1}));
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"Please switch the phone off and on !", ""}));
  EXPECT_EQ(notices.Lines(),
            (std::vector<std::string>{"show Please switch the phone off and on ! #1", "hide", "show  #0", "hide"}));
}

TEST(ItemTestKit, ScriptedClockGivesItsCountsThenKeepsTheLast) {
  {
    kav::test::ScriptedClock clock({10, 0xFFFFFFFFu, 5});
    std::vector<uint32_t> read;
    for (int i = 0; i < 5; ++i) read.push_back(kav::GetTickCount());
    EXPECT_EQ(read, (std::vector<uint32_t>{10, 0xFFFFFFFFu, 5, 5, 5}));
    EXPECT_EQ(kav::test::ScriptedClock::Reads(), 5u);
  }
  kav::test::ScriptedClock empty({});
  EXPECT_EQ(kav::GetTickCount(), 0u);
}

TEST(ItemTestKit, ManualClockStandsOrMovesOnPerRead) {
  kav::test::ManualClock clock(0xFFFFFFFEu, 1);
  EXPECT_EQ(kav::GetTickCount(), 0xFFFFFFFEu);
  EXPECT_EQ(kav::GetTickCount(), 0xFFFFFFFFu);
  EXPECT_EQ(kav::GetTickCount(), 0u) << "wraps like the tick count";
  clock.Set(500);
  EXPECT_EQ(kav::GetTickCount(), 500u);
  kav::test::ManualClock still(7);
  EXPECT_EQ(kav::GetTickCount(), 7u);
  EXPECT_EQ(kav::GetTickCount(), 7u);
}

// A library that cannot be loaded is tried once: its reason is given the first time only.
TEST(ItemTestKit, LoadsOnceAndSaysWhyOnlyTheFirstTime) {
  kav::test::TempDir dir("itemkit");
  const std::string path = dir.Path() + "/NoItem.so";
  std::ofstream(path) << "not a library";
  std::string error;
  EXPECT_EQ(kav::test::LoadOnce(path, &error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(kav::test::LoadOnce(path, &error), nullptr);
  EXPECT_TRUE(error.empty());
  const std::string other = dir.Path() + "/Missing.so";
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(kav::test::ItemOrFailure(other), nullptr), "Missing.so");
  EXPECT_EQ(kav::test::ItemOrFailure(other), nullptr);  // no second failure
}

TEST(ItemTestKit, TempDirGoesWithAllItHolds) {
  std::string path;
  {
    kav::test::TempDir dir("itemkit");
    path = dir.Path();
    ASSERT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::create_directories(path + "/sub");
    std::ofstream(path + "/sub/file") << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ItemTestKit, ReportTextsAndLines) {
  const std::vector<std::string> calls = {"font Arial 10 400", "text 10 0 000000 \"Result: \"a\"\"",
                                          "line 10 17 640 17", "text 300 0 008000 no quotes",
                                          "rect 10 17 640 20 fill C0C0C0"};
  EXPECT_EQ(kav::test::ReportTexts(calls), (std::vector<std::string>{"Result: \"a\"", ""}));
  EXPECT_EQ(kav::test::ReportLines(calls), (std::vector<std::string>{calls[1], calls[2], calls[3]}));
}

// Frames with and without a caption, one inside another, an end, a label with its field, a second
// control of an id and the closing buttons.
TEST(ItemTestKit, FramesOfNamesTheFrameOfEveryControl) {
  struct Values {
    int32_t a, b, c, d, e;
  };
  kav::dlg::DialogModel model(nullptr, 1, 0, "Frames");
  model.Int(10, offsetof(Values, a));
  model.Group(-1, 0, "Outer");
  model.Label(-1, 0, "A:");
  model.Int(20, offsetof(Values, b));
  model.Group(30, 0, "Inner").nesting = 1;
  model.Int(40, offsetof(Values, c));
  model.GroupEnd();
  model.Int(50, offsetof(Values, d));
  model.GroupEnd();
  model.Group(-1, 0);
  model.Int(60, offsetof(Values, e));
  model.Int(60, offsetof(Values, a));
  model.GroupEnd();
  model.Button(70, 0, 0, "More");
  model.OkCancel();
  Values block{};
  const kav::dlg::DialogSession s(model, &block, sizeof block);
  EXPECT_EQ(kav::test::FramesOf(s), "10:- 20:Outer 40:Inner 50:Outer 60:(untitled) 70:-");
}

// A walker that notes the captions of the dialogs handed to it.
class CaptionWalker : public kav::test::DialogWalker {
public:
  using DialogWalker::DialogWalker;
  std::vector<std::string> opened;

protected:
  void Opened(kav::dlg::DialogSession& session) override { opened.push_back(session.Model().Caption()); }
};

// A dialog only a choice opens: "More" opens the settings of the option chosen, and only for the two
// options that have any; a button that opens the same dialog under every choice is walked once.
TEST(ItemTestKit, DialogWalkerReachesTheDialogsAChoiceOpens) {
  struct Values {
    int32_t option;
    int32_t value;
  };
  kav::dlg::DialogModel traffic(nullptr, 2, 0, "Option 32");
  traffic.Int(10, offsetof(Values, value));
  traffic.OkCancel();
  kav::dlg::DialogModel packets(nullptr, 3, 0, "Option 33");
  packets.Int(10, offsetof(Values, value));
  packets.OkCancel();
  kav::dlg::DialogModel limits(nullptr, 4, 0, "Limits");
  limits.Int(10, offsetof(Values, value));
  limits.OkCancel();
  kav::dlg::DialogModel main(nullptr, 1, 0, "Call Setup");
  main.Combo(20, offsetof(Values, option), kav::dlg::FieldType::Int32,
             {{0, "Speech", 0}, {0, "Data 32", 1}, {0, "Packet 33", 2}});
  kav::dlg::Control& more = main.Button(30, 0, 0, "More");
  more.enabled = [](const kav::dlg::DialogSession& s) { return s.GetSelection(20) != 0; };
  more.onClick = [&](kav::dlg::DialogSession& s) { s.RunSubDialog(s.GetSelection(20) == 1 ? traffic : packets); };
  main.Button(40, 0, 0, "Limits").onClick = [&](kav::dlg::DialogSession& s) { s.RunSubDialog(limits); };
  main.OkCancel();
  for (const auto choices : {kav::test::DialogWalker::Choices::AsOpened, kav::test::DialogWalker::Choices::Each}) {
    CaptionWalker walker(3, choices);
    kav::DialogHost* const before = kav::GetDialogHost();
    kav::SetDialogHost(&walker);
    Values block{0, 5};
    EXPECT_EQ(kav::dlg::RunDialog(main, &block, sizeof block), kav::IDCANCEL);
    kav::SetDialogHost(before);
    if (choices == kav::test::DialogWalker::Choices::AsOpened) {
      EXPECT_EQ(walker.opened, (std::vector<std::string>{"Call Setup", "Limits"}));
    } else {
      EXPECT_EQ(walker.opened, (std::vector<std::string>{"Call Setup", "Limits", "Option 32", "Option 33"}));
    }
    EXPECT_EQ(block.option, 0) << "cancelled";
  }
  // Tried in a session, the choice goes back to the one the dialog opened with.
  CaptionWalker walker(3, kav::test::DialogWalker::Choices::Each);
  kav::DialogHost* const before = kav::GetDialogHost();
  kav::SetDialogHost(&walker);
  Values block{2, 5};
  kav::dlg::DialogSession session(main, &block, sizeof block);
  walker.RunModal(session);
  kav::SetDialogHost(before);
  EXPECT_EQ(session.GetSelection(20), 2);
  EXPECT_EQ(walker.opened, (std::vector<std::string>{"Call Setup", "Option 33", "Limits", "Option 32"}));
}

}  // namespace

// A library's pictures as the renderer finds them: listed under their id, below the program folder
// (or at an absolute path), in a file that loads; a picture the item computes needs no bitmap.
TEST(ItemTestKit, MissingPicturesNamesEveryPictureThatWouldStayEmpty) {
  kav::test::TempDir dir("itemkit");
  // One pixel, 24 bits.
  const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                               1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0x10, 0x20, 0x30, 0};
  std::filesystem::create_directories(dir.Path() + "/res/Lib");
  std::ofstream(dir.Path() + "/res/Lib/good.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  std::ofstream(dir.Path() + "/res/Lib/bad.bmp") << "not a picture";
  const std::string absolute = dir.Path() + "/res/Lib/good.bmp";
  const kav::BitmapEntry bitmaps[] = {
      {1, "res/Lib/good.bmp"}, {2, "res/Lib/gone.bmp"}, {3, "res/Lib/bad.bmp"}, {4, ""}, {5, absolute.c_str()}};
  const kav::ModuleDescriptor module{"Lib", {1, 0, 0, 0}, nullptr, 0, bitmaps, std::size(bitmaps), 0};
  const kav::ModuleDescriptor bare{"Bare", {1, 0, 0, 0}, nullptr, 0, nullptr, 0, 0};
  struct Case {
    const char* name;
    const kav::ModuleDescriptor* module;
    int bitmapId;
    bool computed;
    const char* missing;  // what the line says, null when the picture shows
  };
  const Case cases[] = {
      {"listed and loading", &module, 1, false, nullptr},
      {"at an absolute path", &module, 5, false, nullptr},
      {"not listed", &module, 7001, false, "bitmap 7001 is not among the library's bitmaps"},
      {"listed without a file", &module, 4, false, "bitmap 4 is not among the library's bitmaps"},
      {"in a library without bitmaps", &bare, 1, false, "bitmap 1 is not among the library's bitmaps"},
      {"listed, its file gone", &module, 2, false, "bitmap 2 does not load from "},
      {"listed, its file no picture", &module, 3, false, "bitmap 3 does not load from "},
      {"computed in code", &bare, 9, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kav::dlg::DialogModel model(c.module, 7000, 0, "Pictures");
    kav::dlg::Control& picture = model.Picture(9002, c.bitmapId);
    if (c.computed) picture.image = [](const kav::dlg::DialogSession&) { return kav::Bitmap{}; };
    model.OkCancel();
    const std::vector<std::string> missing = kav::test::MissingPictures(model, dir.Path());
    if (c.missing == nullptr) {
      EXPECT_TRUE(missing.empty()) << missing.front();
      continue;
    }
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("dialog 7000 \"Pictures\", picture 9002: "), std::string::npos) << missing[0];
    EXPECT_NE(missing[0].find(c.missing), std::string::npos) << missing[0];
  }
}
