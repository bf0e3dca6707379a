// "Extended Test End": the test end with an inspection signet and label fields with lines to write on in its report block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FinishExtBlocks.h"
#include "ItemStrings.h"
#include "Signet.h"
#include "TestEndItem.h"
#include "kav/Bitmap.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ReportSurface.h"

namespace {

using kav::FieldText;
using kav::control::FinishExtParams;

// After the shared keys, in stored order: "Description Field A Enabled" comes before the
// signet texts, unlike the layout.
constexpr auto kParamFields = kav::control::TestEndParamRows<FinishExtParams>(std::array{
    KAV_TEXT(FinishExtParams, BitmapFilename, "Bitmap Filename", nullptr),
    KAV_FLAG(FinishExtParams, BitmapActivated, "Bitmap Activated", 0),
    KAV_FLAG(FinishExtParams, SignetIfPassedOnly, "Signet if Passed Only", 0),
    KAV_TEXT(FinishExtParams, DescriptionFieldA, "Description Field A", "Label:"),
    KAV_TEXT(FinishExtParams, DescriptionField1, "Description Field 1", "Date:"),
    KAV_TEXT(FinishExtParams, DescriptionField2, "Description Field 2", "Ref. No.:"),
    KAV_TEXT(FinishExtParams, DescriptionField3, "Description Field 3", "Signature:"),
    KAV_FLAG(FinishExtParams, DescriptionFieldAEnabled, "Description Field A Enabled", 0),
    KAV_TEXT(FinishExtParams, SignetField1, "Signet Field 1", "Quality Check"),
    KAV_TEXT(FinishExtParams, SignetField2, "Signet Field 2", "Valid until:"),
});

// The pictures and the controls without a text of their own; the ids with texts come from the string tables.
constexpr int IDB_SIGNET = 29000;
constexpr int IDI_BROWSE = 156;
constexpr int IDC_ONLY_IF_PASSED = 30000;
constexpr int IDC_DESCRIPTION_A = 7014;
constexpr int IDC_DESCRIPTION_1 = 7011;
constexpr int IDC_DESCRIPTION_2 = 7012;
constexpr int IDC_DESCRIPTION_3 = 7013;
constexpr int IDC_SIGNET_1 = 7015;
constexpr int IDC_SIGNET_2 = 7016;
constexpr int IDC_PREVIEW = 1073;
constexpr int IDC_BROWSE = 1075;
// The browse handler puts its result into this control, not into the block. The name reaches
// BitmapFilename through the text bound to the same id, so both uses must agree.
constexpr int IDC_FILENAME = 7010;

constexpr int kFontSignetTop = 4;
constexpr int kFontLabels = 2;

// Extends the shared test end in two places: DisplayResult prints the extra block after the base
// call, and AddDialogControls offers the fields it is made from. A new field therefore needs the
// struct, kParamFields and usually both methods.
class myTestItem : public kav::control::TestEndItem<FinishExtParams> {
public:
  myTestItem() : TestEndItem("Extended Test End", kParamFields) {}

  // The caller must pass at least sizeof(FinishExtParams), 508 bytes, in initset and an
  // EndOfTestResult in measset; neither pointer is tested for null here.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    TestEndItem::DisplayResult(link, initset, measset, part);
    FinishExtParams params;
    // Copying the bytes means initset need not be aligned for the uint32_t inside the block.
    std::memcpy(&params, initset, sizeof params);
    DrawSignetAndLabels(params, *static_cast<const kav::control::EndOfTestResult*>(measset));
    return true;
  }

protected:
  void AddDialogControls(kav::dlg::DialogModel& model) override {
    using kav::dlg::DialogSession;
    model.Group(0, IDS_GROUP_UPPER);
    model.Text(IDC_DESCRIPTION_A, KAV_BIND(FinishExtParams, DescriptionFieldA));
    model.Check(IDC_UPPER_ENABLED, IDC_UPPER_ENABLED, KAV_BIND(FinishExtParams, DescriptionFieldAEnabled));
    model.Group(0, IDS_GROUP_LOWER);
    model.Text(IDC_DESCRIPTION_1, KAV_BIND(FinishExtParams, DescriptionField1));
    model.Text(IDC_DESCRIPTION_2, KAV_BIND(FinishExtParams, DescriptionField2));
    model.Text(IDC_DESCRIPTION_3, KAV_BIND(FinishExtParams, DescriptionField3));
    model.Group(0, IDS_GROUP_SIGNET);
    model.Text(IDC_SIGNET_1, KAV_BIND(FinishExtParams, SignetField1));
    model.Text(IDC_SIGNET_2, KAV_BIND(FinishExtParams, SignetField2));
    // Shown from the start and after every change of the file name.
    model.Picture(IDC_PREVIEW, IDB_SIGNET).image = [](const DialogSession& s) {
      kav::Bitmap file;
      // The lambda has no declared return type, so it returns the bitmap by value. That copy is
      // needed: the reference may point to the local `file`, which ends with this call.
      return finish_ext::SignetPicture(FileNameOf(s), file);
    };
    kav::dlg::Control& browse = model.Button(IDC_BROWSE, 0, 0);
    browse.bitmapId = IDI_BROWSE;
    browse.tipId = IDS_BROWSE_TIP;
    browse.image = [](const DialogSession&) { return kav::FolderIcon(); };
    // Cancel empties the name, and so chooses the built-in signet.
    browse.onClick = [](DialogSession& s) {
      s.SetText(IDC_FILENAME, kav::OpenFileDialog("Bitmap Files (*.bmp)||", "BMP", "*.BMP"));
    };
    model.Check(IDC_SIGNET_ENABLED, IDC_SIGNET_ENABLED, KAV_BIND(FinishExtParams, BitmapActivated)).onClick =
        [](DialogSession& s) {
          // The report reads SignetIfPassedOnly without looking at BitmapActivated. A tick left
          // behind in the disabled box would still hold back the picture on failed runs.
          if (!s.GetCheck(IDC_SIGNET_ENABLED)) s.SetCheck(IDC_ONLY_IF_PASSED, false);
        };
    model.Check(IDC_ONLY_IF_PASSED, IDS_ONLY_IF_PASSED, KAV_BIND(FinishExtParams, SignetIfPassedOnly)).enabled =
        [](const DialogSession& s) { return s.GetCheck(IDC_SIGNET_ENABLED); };
    model.Group(0, IDS_GROUP_FILENAME);
    model.Text(IDC_FILENAME, KAV_BIND(FinishExtParams, BitmapFilename));
  }

private:
  static std::string FileNameOf(const kav::dlg::DialogSession& s) {
    // The working copy begins with the parameter block.
    const auto* params = reinterpret_cast<const FinishExtParams*>(s.Working());
    return FieldText(params->BitmapFilename, sizeof params->BitmapFilename);
  }

  // The signet box with its picture and two lines above it at the right, the label
  // fields with lines to write on at the left. Exports only count its lines.
  void DrawSignetAndLabels(const FinishExtParams& p, const kav::control::EndOfTestResult& result) {
    ReportCanvas& c = Link->Canvas;
    // Makes room for the two signet texts, which are later drawn at line - 2 and line - 1,
    // directly above the box.
    c.CurrentLine += 2;
    const int lh = c.LineHeight;
    const int right = c.ResultColumnX[4];
    // An unprepared canvas (no line height) has no room for the box.
    const int g = lh > 0 ? ((right - c.ResultColumnX[2]) / lh) * lh : 0;
    // A quarter of the space left of column 2; j, a tenth of it, is the gap at the stroke ends.
    // With HeaderNameX 40 and column 2 at 400, s is 90 and j is 9, so the three writing lines run
    // 40 to 121, 139 to 211 and 229 to 391.
    const int s = (c.ResultColumnX[2] - c.HeaderNameX) / 4;
    const int j = s / 10;
    // Both changes of CurrentLine stay outside this branch, so whatever follows lands on the same
    // line whether or not anything was drawn.
    if (!c.ExportMode && c.ReportDC != nullptr) {
      kav::ReportSurface& dc = *c.ReportDC;
      const int line = c.CurrentLine;
      auto y = [lh](int n) { return n * lh; };
      const int x0 = c.HeaderNameX;

      // An invalid result never gets the picture, even without the passed-only flag. The limit of
      // 8 keeps the stretched size g - 8 above zero.
      if (result.Valid != 0 && (p.SignetIfPassedOnly == 0 || kav::control::RunPassed(result, p.NanCountsAsFailed != 0)) &&
          g > 8) {
        // A file that cannot be loaded gives the built-in signet, without a message.
        kav::Bitmap file;
        // May refer to `file`, which must therefore stay in scope until the stretch below is done.
        const kav::Bitmap& picture =
            finish_ext::SignetPicture(FieldText(p.BitmapFilename, sizeof p.BitmapFilename), file);
        dc.StretchBitmap(picture, right - g + 4, y(line) + 4, g - 8, g - 8);
      }

      // Measures after selecting the font, because the width depends on it, and then puts the old
      // font back. A text 100 wide in a box of 288 starts 94 from the box's left edge; one as wide
      // as the box or wider starts at that edge and runs past it to the right.
      auto centred = [&](const char* field, size_t size, int font, int top) {
        const std::string text = FieldText(field, size);
        const kav::ReportFont* old = dc.SelectFont(c.Fonts[font]);
        const int width = dc.GetTextExtent(text).cx;
        dc.TextOut(width < g ? right - g + (g - width) / 2 : right - g, top, text);
        dc.SelectFont(old);
      };
      centred(p.SignetField1, sizeof p.SignetField1, kFontSignetTop, y(line - 2) + 4);
      centred(p.SignetField2, sizeof p.SignetField2, kFontLabels, y(line - 1) + 4);

      const kav::ReportFont* old = dc.SelectFont(c.Fonts[kFontLabels]);
      if (p.DescriptionFieldAEnabled != 0)
        dc.TextOut(x0, y(line), FieldText(p.DescriptionFieldA, sizeof p.DescriptionFieldA));
      const int labelY = y(line - 2) + g;
      dc.TextOut(x0, labelY, FieldText(p.DescriptionField1, sizeof p.DescriptionField1));
      dc.TextOut(x0 + s + j, labelY, FieldText(p.DescriptionField2, sizeof p.DescriptionField2));
      dc.TextOut(x0 + 2 * s + j, labelY, FieldText(p.DescriptionField3, sizeof p.DescriptionField3));
      dc.SelectFont(old);

      auto stroke = [&dc](int x1, int y1, int x2, int y2) {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
      };
      const int writeY = y(line) + g;
      stroke(x0, writeY, x0 + s - j, writeY);
      stroke(x0 + s + j, writeY, x0 + 2 * s - j, writeY);
      stroke(x0 + 2 * s + j, writeY, x0 + 4 * s - j, writeY);
      // The frame is drawn outside the picture's condition, so a failed or invalid run can show an
      // empty box.
      dc.MoveTo(right - g, y(line));
      dc.LineTo(right, y(line));
      dc.LineTo(right, y(line) + g);
      dc.LineTo(right - g, y(line) + g);
      dc.LineTo(right - g, y(line));

      // Two facing brackets, two lines high, mark the upper field from x0 + s to x0 + 4 * s; their
      // short arms point inwards by a tenth of s. The label stands in the free first quarter.
      if (p.DescriptionFieldAEnabled != 0) {
        const int top = y(line);
        const int bottom = y(line + 2);
        const int leftEnd = static_cast<int>(x0 + 1.1 * s);
        const int rightEnd = static_cast<int>(x0 + 3.9 * s);
        dc.MoveTo(leftEnd, top);
        dc.LineTo(x0 + s, top);
        dc.LineTo(x0 + s, bottom);
        dc.LineTo(leftEnd, bottom);
        dc.MoveTo(rightEnd, top);
        dc.LineTo(x0 + 4 * s, top);
        dc.LineTo(x0 + 4 * s, bottom);
        dc.LineTo(rightEnd, bottom);
      }
    }
    // Moves past the box and one line more: g 288 at height 16 adds 19. The test on lh avoids a
    // division by zero on an unprepared canvas.
    c.CurrentLine += (lh > 0 ? g / lh : 0) + 1;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, kav::control::FinishExtParams, kav::control::EndOfTestResult)
